/*
 * Keeps the tree of scene objects and ties components and behaviours to their object and to the
 * current engine. Ownership runs downward: a scene holds its roots, and an object holds its
 * components and children, while the transforms keep a parallel list of raw child pointers. A new
 * object is first given to its owner, then takes its active state from it, and is marked for a
 * later wake if a build is open. Prefab copies take the same path inside one build bracket. The
 * engine is looked up on each call, since it may be absent.
 */
#include "platform/core/game_object.h"

#include <algorithm>
#include <utility>

#include "platform/core/debug.h"
#include "platform/core/engine.h"

namespace platform {

// ---- Component -------------------------------------------------------------

const std::string& Component::name() const { return gameObject_->name; }
const std::string& Component::tag() const { return gameObject_->tag; }
bool Component::CompareTag(const std::string& t) const { return gameObject_->tag == t; }

// ---- Behaviour -------------------------------------------------------------

Behaviour::~Behaviour() {
    // Runs for every behaviour, whichever hooks it has already left through SkipHook, so no engine
    // list is left naming a destroyed behaviour. Without an engine there is nothing to leave.
    if (Engine* e = Engine::Current()) {
        e->StopRoutinesOf(this);
        e->DropFromUpdate(this);
        e->DropFromLateUpdate(this);
        e->DropFromFixedUpdate(this);
        e->DropFromGui(this);
    }
}

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (Engine* e = Engine::Current()) e->RefreshBehaviour(this);
}

namespace {

// A hook left at its default is called once: the behaviour marks it skipped
// and leaves the engine's list for it, so a frame costs nothing for it.
void SkipHook(Behaviour* b, bool& skip, void (Engine::*drop)(Behaviour*)) {
    // An override that calls the base version of its hook lands here too, and so takes itself off
    // the engine's list.
    skip = true;
    if (Engine* e = Engine::Current()) (e->*drop)(b);
}

}  // namespace

void Behaviour::FixedUpdate() { SkipHook(this, skipFixedUpdate_, &Engine::DropFromFixedUpdate); }
void Behaviour::Update() { SkipHook(this, skipUpdate_, &Engine::DropFromUpdate); }
void Behaviour::LateUpdate() { SkipHook(this, skipLateUpdate_, &Engine::DropFromLateUpdate); }
void Behaviour::OnGUI() { SkipHook(this, skipGui_, &Engine::DropFromGui); }

Coroutine Behaviour::StartCoroutine(Routine routine) {
    // A refused routine never runs any of its body: it is lazy, and the by-value parameter
    // destroys its frame on return. The empty Coroutine handed back tests false.
    if (!gameObject() || !gameObject()->activeInHierarchy() || IsDestroyRequested()) {
        Debug::LogError("Coroutine couldn't be started because the game object '" +
                        (gameObject() ? gameObject()->name : std::string("?")) + "' is inactive");
        return {};
    }
    Engine* e = Engine::Current();
    if (!e) return {};
    return e->StartRoutine(this, std::move(routine));
}

void Behaviour::StopCoroutine(Coroutine coroutine) {
    if (Engine* e = Engine::Current()) e->StopRoutine(coroutine);
}

void Behaviour::StopAllCoroutines() {
    if (Engine* e = Engine::Current()) e->StopRoutinesOf(this);
}

// ---- GameObject ------------------------------------------------------------

GameObject::GameObject(std::string n) : name(std::move(n)) {
    // The transform is made here, not through AddComponent, so it is always components_[0]; the
    // destructor relies on that place.
    auto t = std::make_unique<Transform>();
    t->gameObject_ = this;
    t->transform_ = t.get();
    transform_ = t.get();
    components_.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Children first, newest first, then components; handles turn false as
    // each object goes.
    while (!ownedChildren_.empty()) ownedChildren_.pop_back();
    // These raw pointers named the children just destroyed. The loop below stops at one component,
    // so the transform outlives the others and their destructors can still reach it.
    transform_->children_.clear();
    while (components_.size() > 1) components_.pop_back();
}

GameObject* GameObject::CreateImpl(std::string name, Transform* parent, bool active) {
    Engine* engine = Engine::Current();
    if (!engine) {
        Debug::LogError("GameObject '" + name + "' created without an engine");
        return nullptr;
    }
    auto owned = std::unique_ptr<GameObject>(new GameObject(std::move(name)));
    GameObject* go = owned.get();
    go->activeSelf_ = active;
    // Ownership moves into the parent or scene here; `go` stays usable as a plain pointer. A scene
    // is chosen only for a root, since a child takes its parent's.
    go->AttachToOwner(std::move(owned), parent, parent ? nullptr : engine->SceneForNewObjects());
    // Both halves must hold: an object created active under an inactive parent has activeSelf_
    // true but activeInHierarchy_ false.
    go->activeInHierarchy_ = active && (!parent || parent->gameObject()->activeInHierarchy());
    if (engine->IsBuilding()) {
        // Only the top of a newly built subtree is noted. If A is built under an awake parent and
        // B under A, A is noted and B is not, because A is already pending.
        const bool parentPending = parent && parent->gameObject()->pendingWake_;
        go->pendingWake_ = true;
        if (!parentPending) engine->NoteBuiltRoot(go);
    }
    return go;
}

GameObject* GameObject::Create(std::string n, Transform* parent) { return CreateImpl(std::move(n), parent, true); }
GameObject* GameObject::CreateInactive(std::string n, Transform* parent) {
    return CreateImpl(std::move(n), parent, false);
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (Engine* e = Engine::Current()) e->OnActivationChanged(this);
}

void GameObject::Attach(std::unique_ptr<Component> component, bool takesContacts) {
    Component* c = component.get();
    // The back-pointers are set after the component's constructor has run, and before
    // RefreshBehaviour, so whatever that sets off can use name() or the transform.
    c->gameObject_ = this;
    c->transform_ = transform_;
    components_.push_back(std::move(component));
    if (auto* b = c->AsBehaviour()) {
        b->takesContacts_ = takesContacts;
        if (takesContacts) contactTakers_.push_back(b);
        if (Engine* e = Engine::Current()) e->RefreshBehaviour(b);
    }
}

// The caller must keep the result: dropping it destroys the object and its subtree. scene_ is left
// as it was, which lets AttachToOwner fall back to it when given no parent or scene.
std::unique_ptr<GameObject> GameObject::DetachFromOwner() {
    std::unique_ptr<GameObject> self;
    if (Transform* p = transform_->parent_) {
        GameObject* pg = p->gameObject();
        for (size_t i = 0; i < pg->ownedChildren_.size(); ++i) {
            if (pg->ownedChildren_[i].get() == this) {
                self = std::move(pg->ownedChildren_[i]);
                pg->ownedChildren_.erase(pg->ownedChildren_.begin() + static_cast<long>(i));
                break;
            }
        }
        // The child leaves both lists, as ownedChildren_ and children_ must keep the same order.
        std::erase(p->children_, transform_);
        transform_->parent_ = nullptr;
    } else if (scene_) {
        auto& roots = scene_->roots_;
        for (size_t i = 0; i < roots.size(); ++i) {
            if (roots[i].get() == this) {
                self = std::move(roots[i]);
                roots.erase(roots.begin() + static_cast<long>(i));
                break;
            }
        }
    }
    return self;
}

void GameObject::AttachToOwner(std::unique_ptr<GameObject> self, Transform* parent, Scene* rootScene) {
    if (parent) {
        GameObject* pg = parent->gameObject();
        pg->ownedChildren_.push_back(std::move(self));
        parent->children_.push_back(transform_);
        transform_->parent_ = parent;
        // The whole subtree follows the parent's scene, which matters when it comes from another
        // one.
        SetSceneRecursive(pg->scene_);
    } else {
        Scene* target = rootScene ? rootScene : scene_;
        if (!target) return;
        target->roots_.push_back(std::move(self));
        SetSceneRecursive(target);
    }
}

void GameObject::SetSceneRecursive(Scene* s) {
    scene_ = s;
    for (auto& c : ownedChildren_) c->SetSceneRecursive(s);
}

static GameObject* FindByName(GameObject& go, std::string_view name) {
    // An inactive object hides its whole subtree from the search.
    if (!go.activeInHierarchy()) return nullptr;
    if (go.name == name) return &go;
    for (Transform* c : go.transform()->children())
        if (auto* hit = FindByName(*c->gameObject(), name)) return hit;
    return nullptr;
}

GameObject* GameObject::Find(std::string_view path) {
    Engine* e = Engine::Current();
    if (!e || path.empty()) return nullptr;
    // "/A/B" becomes "A/B": root "A" is matched, then "B" is looked up from its transform. "/A"
    // becomes "A", which has no slash left and so matches at any depth.
    if (path.front() == '/') path.remove_prefix(1);
    const size_t slash = path.find('/');
    GameObject* found = nullptr;
    for (Scene* s : {&e->activeScene(), &e->persistentScene()}) {
        for (GameObject* root : s->GetRootGameObjects()) {
            if (found) break;
            if (slash == std::string_view::npos) {
                found = FindByName(*root, path);
            } else if (root->name == path.substr(0, slash) && root->activeInHierarchy()) {
                Transform* t = root->transform()->Find(path.substr(slash + 1));
                // An inactive hit is passed over and the search goes on, so a later root of the
                // same name can still match.
                if (t && t->gameObject()->activeInHierarchy()) found = t->gameObject();
            }
        }
    }
    return found;
}

GameObject* GameObject::FindWithTag(std::string_view t) {
    Engine* e = Engine::Current();
    if (!e) return nullptr;
    GameObject* found = nullptr;
    e->ForEachObject([&](GameObject& go) {
        // The walk cannot be stopped from here, so the test on `found` keeps the first match.
        if (!found && go.tag == t) found = &go;
    });
    return found;
}

// ---- Prefabs ---------------------------------------------------------------

namespace {

// The clone is built, and placed when `placed` is given, inside one build
// bracket, so its Awake and OnEnable see it where it stands.
GameObject* Clone(const Prefab& prefab, Transform* parent, const std::pair<glm::vec3, glm::quat>* placed) {
    Engine* e = Engine::Current();
    if (!e || !prefab) {
        Debug::LogError("Instantiate: empty prefab '" + prefab.name + "'");
        return nullptr;
    }
    e->BeginBuild();
    GameObject* go = GameObject::Create(prefab.name + "(Clone)", parent);
    if (go) {
        // Children made by the builder have a pending parent, so the clone's root stands for them
        // all. Placing comes after, so the given pose overrides one the builder set on the root.
        prefab.build(*go);
        if (placed) go->transform()->SetPositionAndRotation(placed->first, placed->second);
    }
    e->EndBuild();
    return go;
}

}  // namespace

GameObject* Instantiate(const Prefab& prefab, Transform* parent) { return Clone(prefab, parent, nullptr); }

GameObject* Instantiate(const Prefab& prefab, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent) {
    const std::pair<glm::vec3, glm::quat> placed(position, rotation);
    return Clone(prefab, parent, &placed);
}

// ---- Scene -----------------------------------------------------------------

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    // A snapshot of non-owning pointers: roots added or removed while a caller loops do not
    // disturb the loop, but a destroyed root leaves its pointer stale.
    std::vector<GameObject*> out;
    out.reserve(roots_.size());
    for (auto& r : roots_) out.push_back(r.get());
    return out;
}

void SceneManager::RegisterScene(const std::string& name, SceneBuilder builder) {
    if (Engine* e = Engine::Current()) e->RegisterScene(name, std::move(builder));
}
void SceneManager::LoadScene(const std::string& name) {
    if (Engine* e = Engine::Current()) e->LoadScene(name);
}
void SceneManager::ReloadActiveScene() {
    if (Engine* e = Engine::Current()) e->LoadScene(e->activeScene().name());
}
// Needs a current engine, since a reference has no way to say there is none.
Scene& SceneManager::GetActiveScene() { return Engine::Current()->activeScene(); }

void DontDestroyOnLoad(GameObject* object) {
    if (Engine* e = Engine::Current()) e->DontDestroyOnLoad(object);
}

}  // namespace platform
