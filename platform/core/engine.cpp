/*
 * Carries an engine from scene construction to teardown. A built scene is woken once its outermost
 * build ends; RefreshBehaviour then turns active and enabled flags into Awake, OnEnable and a
 * queued Start, and a started behaviour enters the tick lists that Tick walks. Destroys and scene
 * loads requested during a frame wait until its updates and routines have run. User callbacks can
 * change these structures in the middle of a loop, so many loops swap their batch out first, hold
 * Ref handles or walk by index. Coroutines live in reused slots, where a generation number tells a
 * current handle from a stale one.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <chrono>

#include "platform/core/debug.h"
#include "platform/core/routine_state.h"

namespace platform {
namespace {

// Top of a chain of engines linked through previous_: the constructor puts the new engine here and
// the destructor restores the one before it, so nested engines must be destroyed in reverse order
// of creation.
Engine* g_current = nullptr;

// Taken from the steady clock, so the value means nothing as a date and is useful for differences.
double WallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Blanks the entry instead of erasing it, so other behaviours keep their slots and a loop walking
// the list by index neither skips nor repeats one. CompactLists closes the gaps later. A slot of
// -1 means not listed.
void DropSlot(std::vector<Behaviour*>& list, int& slot, bool& dirty) {
    if (slot >= 0 && static_cast<size_t>(slot) < list.size()) list[static_cast<size_t>(slot)] = nullptr;
    slot = -1;
    dirty = true;
}

// A behaviour that already has a slot is left where it is, so repeated calls cannot list it twice.
// push_back may move the storage, so a loop that runs callbacks must index the list and not hold
// iterators.
void Append(std::vector<Behaviour*>& list, int& slot, Behaviour* b) {
    if (slot >= 0) return;
    slot = static_cast<int>(list.size());
    list.push_back(b);
}


}  // namespace

// ---- Time ------------------------------------------------------------------

float Time::deltaTime() {
    Engine* e = Engine::Current();
    if (!e) return 0;
    // RunFixedSteps sets inFixedStep around FixedUpdate and OnFixedStep, so helpers shared with
    // Update get the matching step from the same call.
    return e->time().inFixedStep ? e->time().fixedDeltaTime : e->time().deltaTime;
}
float Time::unscaledDeltaTime() { return Engine::Current() ? Engine::Current()->time().unscaledDeltaTime : 0; }
float Time::fixedDeltaTime() { return Engine::Current() ? Engine::Current()->time().fixedDeltaTime : 0.02f; }
void Time::SetFixedDeltaTime(float seconds) {
    // Zero and negative values are ignored: RunFixedSteps subtracts this amount per step and could
    // not work through its accumulator with them.
    if (Engine* e = Engine::Current(); e && seconds > 0) e->time().fixedDeltaTime = seconds;
}
float Time::timeScale() { return Engine::Current() ? Engine::Current()->time().timeScale : 1; }
void Time::SetTimeScale(float scale) {
    // Negative scales become 0, so scaled time can stop but not run backwards.
    if (Engine* e = Engine::Current()) e->time().timeScale = std::max(0.0f, scale);
}
double Time::time() { return Engine::Current() ? Engine::Current()->time().time : 0; }
double Time::unscaledTime() { return Engine::Current() ? Engine::Current()->time().unscaledTime : 0; }
double Time::realtimeSinceStartup() {
    // Reads the clock at the moment of the call, so it advances within a frame, unlike
    // unscaledTime, which Tick moves once.
    return Engine::Current() ? WallSeconds() - Engine::Current()->time().realtimeStart : 0;
}
int64_t Time::frameCount() { return Engine::Current() ? Engine::Current()->time().frameCount : 0; }

// ---- Engine ----------------------------------------------------------------

Engine::Engine()
    : active_(std::make_unique<Scene>("Untitled")), persistent_(std::make_unique<Scene>("DontDestroyOnLoad")) {
    static uint64_t serials = 0;
    serial_ = ++serials;
    time_.realtimeStart = WallSeconds();
    previous_ = g_current;
    g_current = this;
}

Engine::~Engine() {
    // The scenes go while g_current still points here, so OnDisable and OnDestroy can use the
    // static facades. Systems still registered are called from here, so they must outlive the
    // engine or be removed first.
    UnloadScene(*active_);
    UnloadScene(*persistent_);
    // Unloading has stopped the routines owned by the scenes' behaviours; this ends those that are
    // left, such as routines started without an owner.
    for (auto& s : routines_)
        if (s.inUse) ReleaseRoutine(&s);
    g_current = previous_;
}

Engine* Engine::Current() { return g_current; }

void Engine::AddSystem(EngineSystem* system) {
    // Registration order is the order in which systems are called within each phase.
    if (std::find(systems_.begin(), systems_.end(), system) == systems_.end()) systems_.push_back(system);
}
void Engine::RemoveSystem(EngineSystem* system) { std::erase(systems_, system); }

// Frame order, the one place it is written down:
//   1. systems' OnFrameStart (input devices)
//   2. Start of behaviours that became live, then fixed steps on scaled time
//      (none while the time scale is 0, at most maxFixedStepsPerFrame):
//      FixedUpdate, then each system's OnFixedStep (physics, triggers,
//      collisions)
//   3. Start of behaviours that became live since
//   4. Update
//   5. routines whose wait is over
//   6. LateUpdate, then systems' OnLateFrame
//   7. deferred destroys, then a pending scene load
//   8. systems' OnRender (render and UI; the UI system calls RunOnGUI)
void Engine::Tick(double unscaledDt) {
    if (unscaledDt < 0) unscaledDt = 0;
    ++time_.frameCount;
    time_.unscaledDeltaTime = static_cast<float>(unscaledDt);
    // Example: a frame of 0.016 s at time scale 0.5 gives a deltaTime of 0.008, so unscaledTime
    // moves by 0.016 and time by 0.008.
    time_.deltaTime = static_cast<float>(unscaledDt) * time_.timeScale;
    time_.unscaledTime += unscaledDt;
    time_.time += time_.deltaTime;

    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnFrameStart(*this);

    RunStarts();
    RunFixedSteps();
    // Fixed steps may have activated behaviours; starting them here lets them take part in the
    // Update pass of this same frame.
    RunStarts();

    // The size is taken before the loop, so a behaviour listed during the pass gets its first
    // Update next frame. One dropped during the pass leaves a null, which is skipped.
    const size_t updates = update_.size();
    for (size_t i = 0; i < updates; ++i) {
        if (Behaviour* b = update_[i]) b->Update();
    }

    RunRoutines();

    const size_t lates = lateUpdate_.size();
    for (size_t i = 0; i < lates; ++i) {
        if (Behaviour* b = lateUpdate_[i]) b->LateUpdate();
    }
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnLateFrame(*this);

    // Compaction follows the destroys and the load, at a point where none of the tick-list loops
    // in Tick is running and slots can be renumbered.
    ProcessDestroys();
    ApplyPendingLoad();
    CompactLists();

    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnRender(*this);
}

void Engine::RunFrames(int frames, double dt) {
    for (int i = 0; i < frames; ++i) Tick(dt);
}

// Example: 0.05 s of scaled time with a fixed step of 0.02 runs two steps and carries 0.01 over to
// the next frame.
void Engine::RunFixedSteps() {
    const float fixedDt = time_.fixedDeltaTime;
    fixedAccumulator_ += time_.deltaTime;
    int steps = 0;
    // The small tolerance keeps rounding from putting off a step that is due. The time scale is
    // tested before each step, so a FixedUpdate that sets it to 0 prevents further steps.
    while (fixedAccumulator_ >= fixedDt - 1e-7 && time_.timeScale > 0) {
        // With a cap of 8 and a step of 0.02, a frame of one second simulates 0.16 s and discards
        // the other 0.84.
        if (steps >= maxFixedStepsPerFrame) {
            fixedAccumulator_ = 0;  // drop what cannot be caught up
            break;
        }
        fixedAccumulator_ -= fixedDt;
        ++steps;
        time_.inFixedStep = true;
        const size_t count = fixedUpdate_.size();
        for (size_t i = 0; i < count; ++i) {
            if (Behaviour* b = fixedUpdate_[i]) b->FixedUpdate();
        }
        for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnFixedStep(*this, fixedDt);
        time_.inFixedStep = false;
    }
}

// A Start may activate more behaviours; they land in the emptied pendingStart_ and get their turn
// in the next round. Sixteen rounds bound an endless chain, and what remains waits for the next
// call.
void Engine::RunStarts() {
    for (int round = 0; round < 16 && !pendingStart_.empty(); ++round) {
        std::vector<Ref<Behaviour>> batch;
        batch.swap(pendingStart_);
        for (auto& ref : batch) {
            Behaviour* b = ref.Get();
            if (!b) continue;
            // Cleared even if the behaviour is no longer live: it loses its place here, and
            // RefreshBehaviour queues it again when it next becomes live.
            b->startQueued_ = false;
            if (b->live_ && !b->started_) {
                // Set before the call, so if Start switches the behaviour off and on again,
                // RefreshBehaviour lists it directly and does not queue a second Start.
                b->started_ = true;
                b->Start();
                if (b->live_) AddToTickLists(b);
            }
        }
    }
}

void Engine::RunOnGUI() {
    const size_t count = gui_.size();
    for (size_t i = 0; i < count; ++i) {
        if (Behaviour* b = gui_[i]) b->OnGUI();
    }
}

// The tick lists hold exactly the behaviours that are live and started, so
// the frame loop calls without testing; a behaviour whose base callback ran
// once is never listed for it again.
void Engine::AddToTickLists(Behaviour* b) {
    // Entries go to the end, so a behaviour that was disabled and enabled again may be called
    // later in the order than before.
    if (!b->skipUpdate_) Append(update_, b->updateSlot_, b);
    if (!b->skipLateUpdate_) Append(lateUpdate_, b->lateUpdateSlot_, b);
    if (!b->skipFixedUpdate_) Append(fixedUpdate_, b->fixedUpdateSlot_, b);
    if (!b->skipGui_) Append(gui_, b->guiSlot_, b);
}

void Engine::RemoveFromTickLists(Behaviour* b) {
    DropSlot(update_, b->updateSlot_, listsDirty_);
    DropSlot(lateUpdate_, b->lateUpdateSlot_, listsDirty_);
    DropSlot(fixedUpdate_, b->fixedUpdateSlot_, listsDirty_);
    DropSlot(gui_, b->guiSlot_, listsDirty_);
}

// These four take a behaviour off a single list and leave live_ alone, so its other callbacks
// continue.
void Engine::DropFromUpdate(Behaviour* b) { DropSlot(update_, b->updateSlot_, listsDirty_); }
void Engine::DropFromLateUpdate(Behaviour* b) { DropSlot(lateUpdate_, b->lateUpdateSlot_, listsDirty_); }
void Engine::DropFromFixedUpdate(Behaviour* b) { DropSlot(fixedUpdate_, b->fixedUpdateSlot_, listsDirty_); }
void Engine::DropFromGui(Behaviour* b) { DropSlot(gui_, b->guiSlot_, listsDirty_); }

void Engine::CompactLists() {
    if (!listsDirty_) return;
    listsDirty_ = false;
    // Keeps the order of the survivors: [A, null, C] becomes [A, C], and C's slot goes from 2 to
    // 1. Slot and index must agree, or a later DropSlot would blank another behaviour's entry.
    auto compact = [](std::vector<Behaviour*>& list, int Behaviour::*slot) {
        size_t out = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            if (!list[i]) continue;
            list[out] = list[i];
            list[out]->*slot = static_cast<int>(out);
            ++out;
        }
        list.resize(out);
    };
    compact(update_, &Behaviour::updateSlot_);
    compact(lateUpdate_, &Behaviour::lateUpdateSlot_);
    compact(fixedUpdate_, &Behaviour::fixedUpdateSlot_);
    compact(gui_, &Behaviour::guiSlot_);
}

// ---- Activation ------------------------------------------------------------

void Engine::OnComponentAttached(Behaviour* behaviour) { RefreshBehaviour(behaviour); }

// Brings a behaviour in line with its flags; a call with nothing changed has no effect. Objects
// with pendingWake_ set are left for WakeTree, and a behaviour that has had its destroy notice is
// not revived.
void Engine::RefreshBehaviour(Behaviour* b) {
    GameObject* go = b->gameObject();
    if (!go || go->pendingWake_ || b->destroyedNotified_) return;
    // Awake depends on the object being active, not on enabled_, so a disabled behaviour still
    // wakes, and does so once.
    if (go->activeInHierarchy_ && !b->awoken_) {
        b->awoken_ = true;
        b->Awake();
    }
    // Worked out after Awake, which may itself have disabled the behaviour or deactivated its
    // object.
    const bool want = go->activeInHierarchy_ && b->enabled_ && b->awoken_ && !b->destroyedNotified_;
    if (want && !b->live_) {
        // The flag changes before OnEnable runs, so a nested call from that callback sees the
        // current state. Start is queued, not called, and therefore comes after OnEnable.
        b->live_ = true;
        if (!b->started_ && !b->startQueued_) {
            b->startQueued_ = true;
            pendingStart_.emplace_back(b);
        }
        if (b->started_) AddToTickLists(b);
        b->OnEnable();
    } else if (!want && b->live_) {
        b->live_ = false;
        RemoveFromTickLists(b);
        b->OnDisable();
    }
}

void Engine::OnActivationChanged(GameObject* object) {
    // Recompute the flags of the whole subtree first, so that callbacks see a
    // consistent hierarchy, then notify in depth-first order.
    std::vector<GameObject*> changed;
    std::vector<GameObject*> stack{object};
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        Transform* p = go->transform_->parent_;
        // A parent is handled before its children are pushed, so its activeInHierarchy_ is already
        // up to date here.
        const bool now = go->activeSelf_ && (!p || p->gameObject()->activeInHierarchy_);
        if (now != go->activeInHierarchy_) {
            go->activeInHierarchy_ = now;
            // Objects not yet woken get the new flag but no callbacks; WakeTree reads the flag
            // when their turn comes.
            if (!go->pendingWake_) changed.push_back(go);
        } else if (go != object) {
            continue;  // nothing changes below an unchanged child
        }
        auto& kids = go->transform_->children_;
        for (size_t i = kids.size(); i-- > 0;) stack.push_back(kids[i]->gameObject());
    }
    // A callback may destroy an object further down the list, so Refs replace the raw pointers
    // before the first callback runs.
    std::vector<Ref<GameObject>> refs(changed.begin(), changed.end());
    for (auto& ref : refs) {
        GameObject* go = ref.Get();
        if (!go) continue;
        // Components may be added by the callbacks; walk by index.
        for (size_t i = 0; i < go->components_.size(); ++i) {
            auto* b = go->components_[i]->AsBehaviour();
            if (!b) continue;
            // Deactivating an object ends its behaviours' routines ahead of OnDisable. Disabling
            // just a behaviour goes through RefreshBehaviour alone, which leaves its routines
            // running.
            if (!go->activeInHierarchy_) StopRoutinesOf(b);
            RefreshBehaviour(b);
        }
    }
}

void Engine::WakeObject(GameObject* go) {
    for (size_t i = 0; i < go->components_.size(); ++i)
        if (auto* b = go->components_[i]->AsBehaviour()) RefreshBehaviour(b);
}

void Engine::WakeTree(GameObject* root) {
    // Clear the pending marks of the whole batch first: a behaviour woken
    // early may activate or look into objects further down.
    std::vector<GameObject*> order;
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        go->pendingWake_ = false;
        order.push_back(go);
        auto& kids = go->transform_->children_;
        for (size_t i = kids.size(); i-- > 0;) stack.push_back(kids[i]->gameObject());
    }
    // Inactive objects are passed over below, but their mark is already cleared, so a later
    // activation wakes them through OnActivationChanged.
    std::vector<Ref<GameObject>> refs(order.begin(), order.end());
    for (auto& ref : refs)
        if (GameObject* go = ref.Get(); go && go->activeInHierarchy_) WakeObject(go);
}

void Engine::EndBuild() {
    // Builds nest: objects of an inner build stay asleep until the outermost one ends and the
    // count reaches 0.
    if (building_ > 0) --building_;
    if (building_ > 0) return;
    std::vector<Ref<GameObject>> roots(builtRoots_.begin(), builtRoots_.end());
    // Emptied before waking starts, because an Awake may run a build of its own and note new
    // roots.
    builtRoots_.clear();
    for (auto& r : roots)
        if (GameObject* go = r.Get()) WakeTree(go);
}

Scene* Engine::SceneForNewObjects() { return buildTarget_ ? buildTarget_ : active_.get(); }

// ---- Scenes ----------------------------------------------------------------

void Engine::RegisterScene(const std::string& name, SceneBuilder builder) { builders_[name] = std::move(builder); }

bool Engine::RunIdleWork() {
    if (idleWork_.empty()) return false;
    // Taken off first: a task may queue another.
    std::function<void()> task = std::move(idleWork_.front());
    idleWork_.pop_front();
    task();
    return true;
}

void Engine::LoadScene(const std::string& name) {
    if (!builders_.count(name)) {
        Debug::LogError("Scene '" + name + "' couldn't be loaded because it is not registered");
        return;
    }
    // A later request in the same frame replaces an earlier one, while an unknown name leaves the
    // earlier one standing.
    pendingLoad_ = name;
    hasPendingLoad_ = true;
}

void Engine::ApplyPendingLoad() {
    if (!hasPendingLoad_) return;
    // Cleared before the load, so a LoadScene called while the new scene wakes is kept for the
    // next frame and not wiped.
    hasPendingLoad_ = false;
    LoadSceneImmediate(pendingLoad_);
}

bool Engine::LoadSceneImmediate(const std::string& name) {
    auto it = builders_.find(name);
    if (it == builders_.end()) {
        Debug::LogError("Scene '" + name + "' couldn't be loaded because it is not registered");
        return false;
    }
    SceneBuilder builder = it->second;  // the builder may register scenes
    BuildScene(name, [&](Scene& s) { builder(s); });
    return true;
}

void Engine::BuildScene(const std::string& name, const std::function<void(Scene&)>& build) {
    // The old scene is still the active one while its objects get their last callbacks. Replacing
    // active_ then frees it, so references obtained from activeScene() do not survive a load.
    // Waking waits for EndBuild, after build has returned, so an Awake can find objects built
    // later than its own.
    UnloadScene(*active_);
    active_ = std::make_unique<Scene>(name);
    buildTarget_ = active_.get();
    BeginBuild();
    build(*active_);
    buildTarget_ = nullptr;
    EndBuild();
}

void Engine::UnloadScene(Scene& scene) {
    // Systems are told before the objects are notified, while the scene's contents are still in
    // place.
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnSceneUnload(*this, scene);
    // Callbacks of the dying objects may create or destroy others; repeat
    // until the scene is empty.
    for (int round = 0; round < 8 && !scene.roots_.empty(); ++round) {
        std::vector<Ref<GameObject>> roots;
        for (auto& r : scene.roots_) roots.emplace_back(r.get());
        // Trees are notified first and freed afterwards, so an OnDestroy can still reach objects
        // under another root of the scene.
        for (auto& r : roots)
            if (GameObject* go = r.Get()) NotifyDestroyTree(go);
        std::vector<std::unique_ptr<GameObject>> dying;
        dying.swap(scene.roots_);
        dying.clear();
    }
    scene.roots_.clear();
}

void Engine::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    GameObject* root = object->transform_->root()->gameObject();
    if (root != object) Debug::LogWarning("DontDestroyOnLoad only works for root objects; keeping " + root->name);
    if (root->scene_ == persistent_.get()) return;
    // Ownership passes through this local pointer, and the whole tree moves with its root.
    // BuildScene unloads just the active scene, so the tree then lives until the engine's
    // destructor.
    std::unique_ptr<GameObject> owned = root->DetachFromOwner();
    if (owned) root->AttachToOwner(std::move(owned), nullptr, persistent_.get());
}

void Engine::ForEachObject(const std::function<void(GameObject&)>& fn, bool includeInactive) {
    // fn may destroy objects that are still waiting on the stack; held as Refs, they come back
    // null and are skipped.
    std::vector<Ref<GameObject>> stack;
    for (Scene* s : {active_.get(), persistent_.get()}) {
        for (size_t r = 0; r < s->roots_.size(); ++r) {
            stack.clear();
            stack.emplace_back(s->roots_[r].get());
            while (!stack.empty()) {
                GameObject* go = stack.back().Get();
                stack.pop_back();
                if (!go || (!includeInactive && !go->activeInHierarchy_)) continue;
                fn(*go);
                auto& kids = go->transform_->children_;
                for (size_t i = kids.size(); i-- > 0;) stack.emplace_back(kids[i]->gameObject());
            }
        }
    }
}

// Example: for the third child of the active scene's second root, the climb pushes 2, then root 1
// and scene 0 follow, and reversing gives {0, 1, 2}. Vectors compare element by element and a
// prefix sorts first, so the parent, {0, 1}, comes before its child as in the walk.
std::vector<size_t> Engine::WalkOrderKey(const GameObject& go) const {
    std::vector<size_t> key;
    const Transform* t = go.transform();
    for (; t->parent(); t = t->parent()) {
        const auto& siblings = t->parent()->children();
        key.push_back(static_cast<size_t>(std::find(siblings.begin(), siblings.end(), t) - siblings.begin()));
    }
    const GameObject* root = t->gameObject();
    const Scene* scenes[] = {active_.get(), persistent_.get()};
    for (size_t s = 0; s < 2; ++s) {
        const auto& roots = scenes[s]->roots_;
        for (size_t r = 0; r < roots.size(); ++r)
            if (roots[r].get() == root) {
                key.push_back(r);
                key.push_back(s);
                std::reverse(key.begin(), key.end());
                return key;
            }
    }
    return {};
}

template <class Fn>
void Engine::ForEachLiveBehaviour(Fn&& fn) {
    // Collected first and called afterwards, so callbacks cannot disturb the walk. A behaviour
    // destroyed or switched off by an earlier callback fails the second test.
    std::vector<Ref<Behaviour>> live;
    ForEachObject([&](GameObject& go) {
        for (auto& c : go.components_)
            if (auto* b = c->AsBehaviour(); b && b->live_) live.emplace_back(b);
    });
    for (auto& r : live)
        if (Behaviour* b = r.Get(); b && b->live_) fn(b);
}

void Engine::NotifyApplicationPause(bool paused) {
    ForEachLiveBehaviour([&](Behaviour* b) { b->OnApplicationPause(paused); });
}
void Engine::NotifyApplicationFocus(bool focused) {
    ForEachLiveBehaviour([&](Behaviour* b) { b->OnApplicationFocus(focused); });
}
void Engine::NotifyApplicationQuit() {
    ForEachLiveBehaviour([&](Behaviour* b) { b->OnApplicationQuit(); });
}

// ---- Destroy ---------------------------------------------------------------

void Engine::RequestDestroy(Object* object, float delaySeconds) {
    if (!object) return;
    if (delaySeconds > 0) {
        // Due on the scaled clock, so a time scale of 0 holds it back. destroyRequested_ stays
        // unset, so an immediate request can overtake this one.
        delayedDestroys_.push_back({time_.time + delaySeconds, Ref<Object>(object)});
        return;
    }
    if (object->destroyRequested_) return;
    object->destroyRequested_ = true;
    destroyQueue_.emplace_back(object);
}

void Engine::ProcessDestroys() {
    for (auto it = delayedDestroys_.begin(); it != delayedDestroys_.end();) {
        if (time_.time + 1e-9 >= it->due) {
            // A delay of 0 sends the object to destroyQueue_, so delayedDestroys_ and the iterator
            // into it are not disturbed.
            if (Object* o = it->object.Get()) RequestDestroy(o, 0);
            it = delayedDestroys_.erase(it);
        } else {
            ++it;
        }
    }
    // Destroys requested by OnDisable or OnDestroy are handled in a further round of the same
    // frame; whatever is left after sixteen waits for the next.
    for (int round = 0; round < 16 && !destroyQueue_.empty(); ++round) {
        std::vector<Ref<Object>> batch;
        batch.swap(destroyQueue_);
        for (auto& r : batch)
            if (Object* o = r.Get()) DestroyNow(o);
    }
}

void Engine::DestroyNow(Object* object) {
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        DestroyGameObjectNow(go);
        return;
    }
    auto* c = dynamic_cast<Component*>(object);
    if (!c) return;
    if (dynamic_cast<Transform*>(c)) {
        Debug::LogError("Destroying the Transform of '" + c->gameObject()->name + "' is not permitted");
        return;
    }
    // The callbacks run while the component is still attached. Its index is searched for
    // afterwards, since they may have changed the component list.
    if (auto* b = c->AsBehaviour()) DetachBehaviour(b);
    GameObject* go = c->gameObject();
    for (size_t i = 0; i < go->components_.size(); ++i) {
        if (go->components_[i].get() == c) {
            // owned keeps the component alive to the end of this block, so it can still be read
            // below and its destructor runs after both lists have dropped it.
            auto owned = std::move(go->components_[i]);
            go->components_.erase(go->components_.begin() + static_cast<long>(i));
            if (Behaviour* b = c->AsBehaviour(); b && b->takesContacts_) std::erase(go->contactTakers_, b);
            break;
        }
    }
}

// OnDisable comes first if the behaviour is live, then OnDestroy if it ever woke.
// destroyedNotified_ is set between them, so RefreshBehaviour ignores whatever OnDestroy does to
// the flags.
void Engine::DetachBehaviour(Behaviour* b) {
    if (b->destroyedNotified_) return;
    StopRoutinesOf(b);
    if (b->live_) {
        b->live_ = false;
        RemoveFromTickLists(b);
        b->OnDisable();
    }
    b->destroyedNotified_ = true;
    if (b->awoken_) b->OnDestroy();
    StopRoutinesOf(b);  // OnDisable/OnDestroy may have started some
    // The tick lists hold raw pointers, so no entry may still name the behaviour when it is freed.
    DropFromUpdate(b);
    DropFromLateUpdate(b);
    DropFromFixedUpdate(b);
    DropFromGui(b);
}

// Notifies a parent before its children and frees nothing. The mark on each object turns a later
// immediate RequestDestroy for it into a no-op.
void Engine::NotifyDestroyTree(GameObject* go) {
    go->destroyRequested_ = true;
    for (size_t i = 0; i < go->components_.size(); ++i)
        if (auto* b = go->components_[i]->AsBehaviour()) DetachBehaviour(b);
    auto& kids = go->transform_->children_;
    for (size_t i = 0; i < kids.size(); ++i) NotifyDestroyTree(kids[i]->gameObject());
}

void Engine::DestroyGameObjectNow(GameObject* go) {
    // Shows after the callbacks whether one of them has already freed the object.
    Ref<GameObject> ref(go);
    NotifyDestroyTree(go);
    if (!ref) return;
    std::unique_ptr<GameObject> owned = go->DetachFromOwner();
    owned.reset();
}

// ---- Routines --------------------------------------------------------------

detail::RoutineState* Engine::StateOf(uint32_t slot, uint32_t generation) const {
    if (slot >= routines_.size()) return nullptr;
    detail::RoutineState* s = const_cast<detail::RoutineState*>(&routines_[slot]);
    // Example: handle {3, 5} stops matching once slot 3 is released and moves to generation 6,
    // even if a new routine then occupies the slot.
    return (s->inUse && s->generation == generation) ? s : nullptr;
}

Coroutine Engine::StartRoutine(Behaviour* owner, Routine routine) {
    if (!routine.Valid()) return {};
    uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<uint32_t>(routines_.size());
        routines_.emplace_back();
        routines_.back().slot = slot;
    }
    detail::RoutineState* s = &routines_[slot];
    s->engine = this;
    s->owner = owner;
    s->inUse = true;
    s->done = s->failed = s->stopRequested = s->running = false;
    Routine::Handle h = routine.Release();
    h.promise().state = s;
    s->frames.clear();
    s->frames.push_back(h);
    s->top = h;
    ++liveRoutines_;
    // Copied before the first resume, because the routine runs right here up to its first wait. If
    // it finishes at once, its slot is released, and the caller gets a handle that
    // IsRoutineRunning reports as not running.
    const Coroutine id{slot, s->generation};
    if (owner) owner->routines_.push_back(id);
    ResumeRoutine(s);
    return id;
}

void Engine::ResumeRoutine(detail::RoutineState* s) {
    if (!s->top) {
        ReleaseRoutine(s);
        return;
    }
    // A running routine may start another, so the outer one is remembered and restored afterwards.
    detail::RoutineState* previous = runningRoutine_;
    runningRoutine_ = s;
    s->running = true;
    s->top.resume();
    s->running = false;
    runningRoutine_ = previous;
    if (s->done || s->failed || s->stopRequested) ReleaseRoutine(s);
}

void Engine::ReleaseRoutine(detail::RoutineState* s) {
    if (!s->inUse) return;
    // A coroutine may be destroyed only while suspended, so a routine that stops itself is just
    // marked here, and ResumeRoutine releases it once control returns.
    if (s->running) {
        s->stopRequested = true;
        return;
    }
    // Innermost first: each frame's locals die before those of its caller.
    while (!s->frames.empty()) {
        std::coroutine_handle<> h = s->frames.back();
        s->frames.pop_back();
        h.destroy();
    }
    s->top = {};
    if (s->owner) std::erase(s->owner->routines_, Coroutine{s->slot, s->generation});
    s->owner = nullptr;
    s->inUse = false;
    // Waits still queued for this routine are not searched for; the new generation makes them miss
    // in StateOf.
    ++s->generation;
    freeSlots_.push_back(s->slot);
    --liveRoutines_;
}

void Engine::StopRoutine(Coroutine c) {
    if (!c) return;
    if (detail::RoutineState* s = StateOf(c.slot, c.generation)) ReleaseRoutine(s);
}

void Engine::StopRoutinesOf(Behaviour* owner) {
    if (!owner || owner->routines_.empty()) return;
    std::vector<Coroutine> ids;
    ids.swap(owner->routines_);  // released routines need not search the list
    for (const Coroutine& c : ids) {
        detail::RoutineState* s = StateOf(c.slot, c.generation);
        if (!s) continue;
        // The release below merely marks a running routine, so its owner goes on listing it until
        // ResumeRoutine releases it.
        if (s->running) owner->routines_.push_back(c);  // ends when it yields
        ReleaseRoutine(s);
    }
}

bool Engine::IsRoutineRunning(Coroutine c) const { return c && StateOf(c.slot, c.generation) != nullptr; }

void Engine::FinishRoutine(detail::RoutineState* s) { ReleaseRoutine(s); }

void Engine::WaitSeconds(detail::RoutineState* s, float seconds, bool realtime) {
    if (s->stopRequested) return;
    const double now = realtime ? time_.unscaledTime : time_.time;
    // Example: 0.5 s requested at time 10 is due at 10.5. Comparing due with now also catches a
    // NaN and a wait too small to change the sum.
    const double due = now + static_cast<double>(seconds);
    // A wait that is already over still lasts until the next frame.
    if (!(due > now)) {
        WaitNextFrame(s);
        return;
    }
    (realtime ? realtimeWaits_ : scaledWaits_).Add({due, s->slot, s->generation});
}

void Engine::WaitNextFrame(detail::RoutineState* s) {
    if (s->stopRequested) return;
    // Stamped with the current frame, which RunRoutines must have moved past: a wait made during
    // Update in frame 7 ends in frame 8.
    frameWaits_.push_back({s->slot, s->generation, time_.frameCount, nullptr});
}

void Engine::WaitUntilTrue(detail::RoutineState* s, std::function<bool()> predicate) {
    if (s->stopRequested) return;
    frameWaits_.push_back({s->slot, s->generation, time_.frameCount, std::move(predicate)});
}

void Engine::RunRoutines() {
    // Every timed wait ends strictly after the time it was registered at, so
    // a routine resumed here cannot come due again in this frame.
    auto resume = [this](const detail::TimedEntry& w) {
        if (detail::RoutineState* s = StateOf(w.slot, w.generation)) ResumeRoutine(s);
    };
    scaledWaits_.Expire(time_.time, resume);
    realtimeWaits_.Expire(time_.unscaledTime, resume);

    if (!frameWaits_.empty()) {
        std::vector<FrameWait> waits;
        waits.swap(frameWaits_);
        std::vector<FrameWait> keep;
        for (auto& w : waits) {
            // Looked up entry by entry, because a routine resumed earlier in this loop may have
            // stopped this one.
            detail::RoutineState* s = StateOf(w.slot, w.generation);
            if (!s) continue;
            // The frame test comes first, so a predicate is not called in the frame that
            // registered it; after that it is tried once a frame until it holds.
            if (w.frame >= time_.frameCount || (w.predicate && !w.predicate())) {
                keep.push_back(std::move(w));
                continue;
            }
            ResumeRoutine(s);
        }
        // Waits registered by the resumed routines are already in frameWaits_.
        for (auto& w : keep) frameWaits_.push_back(std::move(w));
    }
}

}  // namespace platform
