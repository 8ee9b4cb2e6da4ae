#pragma once
// The engine: scenes, the frame loop, time, routines and deferred destroys.
// One engine is current at a time (tests make one per case); the static
// facades (Time, SceneManager, Destroy, FindObjectOfType) reach it.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/core/routine_state.h"
#include "platform/core/timer_wheel.h"
#include "platform/core/scene.h"

namespace platform {

/// A module of the engine layer that takes part in the frame (physics,
/// input, audio, rendering, network polling). Registered with AddSystem;
/// the engine does not own it.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    /// Start of the frame: poll devices.
    virtual void OnFrameStart(Engine&) {}
    /// After FixedUpdate, once per fixed step of `dt` seconds: simulate and
    /// deliver trigger and collision callbacks.
    virtual void OnFixedStep(Engine&, float /*dt*/) {}
    /// After routines and LateUpdate.
    virtual void OnLateFrame(Engine&) {}
    /// End of the frame, after destroys and the scene load: draw.
    virtual void OnRender(Engine&) {}
    /// A scene is about to be unloaded.
    virtual void OnSceneUnload(Engine&, Scene&) {}
};

struct TimeState {
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1;
    double time = 0;           // scaled, since start
    double unscaledTime = 0;   // frame time, since start
    double realtimeStart = 0;  // wall clock at engine creation
    int64_t frameCount = 0;
    bool inFixedStep = false;
};

class Time {
public:
    /// Seconds of scaled time of this frame (the fixed step inside FixedUpdate).
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);
    static float timeScale();
    /// 0 stops fixed steps and every scaled wait.
    static void SetTimeScale(float scale);
    /// Scaled seconds since start.
    static double time();
    static double unscaledTime();
    /// Wall-clock seconds since the engine was created.
    static double realtimeSinceStartup();
    static int64_t frameCount();
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* Current();
    /// Unique per engine made in this process (addresses may be reused).
    uint64_t serial() const { return serial_; }

    // Scenes.
    void RegisterScene(const std::string& name, SceneBuilder builder);
    bool HasScene(const std::string& name) const { return builders_.count(name) > 0; }
    /// Builds and wakes the scene now, replacing the active one. For start-up
    /// and tests; game code uses LoadScene.
    bool LoadSceneImmediate(const std::string& name);
    /// Applied at the end of the current frame.
    void LoadScene(const std::string& name);
    Scene& activeScene() { return *active_; }
    Scene& persistentScene() { return *persistent_; }
    /// Builds objects into a fresh, empty active scene named `name` with
    /// `build`, then wakes them (a scene without registration; for tests).
    void BuildScene(const std::string& name, const std::function<void(Scene&)>& build);

    /// One frame of `unscaledDt` seconds.
    void Tick(double unscaledDt);
    void RunFrames(int frames, double dt);
    int maxFixedStepsPerFrame = 8;

    TimeState& time() { return time_; }

    void AddSystem(EngineSystem* system);
    void RemoveSystem(EngineSystem* system);

    // Application notifications to every active, enabled behaviour.
    void NotifyApplicationPause(bool paused);
    void NotifyApplicationFocus(bool focused);
    void NotifyApplicationQuit();

    /// Walks every object of every scene, roots first, depth-first.
    void ForEachObject(const std::function<void(GameObject&)>& fn, bool includeInactive = false);
    /// Where ForEachObject meets `go`, as a key that sorts in that order
    /// (scene, root, then the child's place at each level down); empty when
    /// `go` is in none of this engine's scenes. For putting the few objects
    /// a list of components holds in walk order, without a walk.
    std::vector<size_t> WalkOrderKey(const GameObject& go) const;

    /// Work the main thread can do while it would otherwise only wait (the
    /// start-up downloads block the first frame): tasks that prepare what a
    /// later frame needs anyway, such as pictures painted into a cache, so
    /// that running them or not changes nothing but when the work is done.
    /// Main thread; run oldest first, each once.
    void AddIdleWork(std::function<void()> task) { idleWork_.push_back(std::move(task)); }
    /// Runs the oldest idle task; false when there is none.
    bool RunIdleWork();

    // Used by the object model.
    void RequestDestroy(Object* object, float delaySeconds);
    void DontDestroyOnLoad(GameObject* object);
    void OnComponentAttached(Behaviour* behaviour);
    void RefreshBehaviour(Behaviour* behaviour);
    void OnActivationChanged(GameObject* object);
    void AddToTickLists(Behaviour* b);
    void RemoveFromTickLists(Behaviour* b);
    void DropFromUpdate(Behaviour* b);
    void DropFromLateUpdate(Behaviour* b);
    void DropFromFixedUpdate(Behaviour* b);
    void DropFromGui(Behaviour* b);
    Scene* SceneForNewObjects();
    bool IsBuilding() const { return building_ > 0; }
    void BeginBuild() { ++building_; }
    /// Wakes everything built since the matching BeginBuild.
    void EndBuild();
    void WakeTree(GameObject* root);
    void NoteBuiltRoot(GameObject* go) { builtRoots_.push_back(go); }

    // Routines.
    Coroutine StartRoutine(Behaviour* owner, Routine routine);
    void StopRoutine(Coroutine c);
    void StopRoutinesOf(Behaviour* owner);
    bool IsRoutineRunning(Coroutine c) const;
    int liveRoutineCount() const { return liveRoutines_; }
    void WaitSeconds(detail::RoutineState* s, float seconds, bool realtime);
    void WaitNextFrame(detail::RoutineState* s);
    void WaitUntilTrue(detail::RoutineState* s, std::function<bool()> predicate);
    void FinishRoutine(detail::RoutineState* s);

    /// Calls OnGUI of every live behaviour; the UI backend calls it while it
    /// draws.
    void RunOnGUI();

private:
    std::deque<std::function<void()>> idleWork_;
    struct FrameWait {
        uint32_t slot;
        uint32_t generation;
        int64_t frame;
        std::function<bool()> predicate;
    };
    struct DelayedDestroy {
        double due;
        Ref<Object> object;
    };

    void RunFixedSteps();
    void RunStarts();
    void RunRoutines();
    void ResumeRoutine(detail::RoutineState* s);
    void ReleaseRoutine(detail::RoutineState* s);
    detail::RoutineState* StateOf(uint32_t slot, uint32_t generation) const;
    void ProcessDestroys();
    void DestroyNow(Object* object);
    void DestroyGameObjectNow(GameObject* go);
    void NotifyDestroyTree(GameObject* go);
    void DetachBehaviour(Behaviour* b);
    void CompactLists();
    void UnloadScene(Scene& scene);
    void ApplyPendingLoad();
    void WakeObject(GameObject* go);
    template <class Fn>
    void ForEachLiveBehaviour(Fn&& fn);

    TimeState time_;
    double fixedAccumulator_ = 0;
    std::map<std::string, SceneBuilder> builders_;
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    Scene* buildTarget_ = nullptr;
    std::string pendingLoad_;
    bool hasPendingLoad_ = false;
    int building_ = 0;
    std::vector<GameObject*> builtRoots_;

    std::vector<Behaviour*> update_, lateUpdate_, fixedUpdate_, gui_;
    bool listsDirty_ = false;
    std::vector<Ref<Behaviour>> pendingStart_;

    std::deque<detail::RoutineState> routines_;  // stable addresses
    std::vector<uint32_t> freeSlots_;
    detail::RoutineState* runningRoutine_ = nullptr;
    int liveRoutines_ = 0;
    detail::TimerWheel scaledWaits_, realtimeWaits_;
    std::vector<FrameWait> frameWaits_;

    std::vector<Ref<Object>> destroyQueue_;
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<EngineSystem*> systems_;
    Engine* previous_ = nullptr;
    uint64_t serial_ = 0;
};

template <class T>
T* FindObjectOfType() {
    Engine* e = Engine::Current();
    if (!e) return nullptr;
    T* found = nullptr;
    e->ForEachObject([&](GameObject& go) {
        if (!found) found = go.GetComponent<T>();
    });
    return found;
}

template <class T>
std::vector<T*> FindObjectsOfType() {
    std::vector<T*> out;
    if (Engine* e = Engine::Current())
        e->ForEachObject([&](GameObject& go) {
            for (auto* t : go.GetComponents<T>()) out.push_back(t);
        });
    return out;
}

}  // namespace platform
