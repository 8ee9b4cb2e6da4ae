/*
 * Drives the engine through scene building, activation, destruction, scene loads and cloning, and
 * checks which callbacks run, in what order and in which frame. Probe components append to one
 * shared call log, which the fixture empties before each of its tests and the tests empty again
 * between phases, so an expectation covers a single phase. The tests outside the fixture make
 * their own Engine and check type names, component lookup and transform maths against hand-worked
 * poses or the full matrix.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/event.h"
#include "tests/support/engine_fixture.h"

using namespace platform;
using citybus::test::EngineTest;

namespace {

// One log for all probes, so the order between different objects shows as well as the order within
// one.
std::vector<std::string> g_calls;

class Probe : public Behaviour {
public:
    std::string id;
    // Off by default, because an entry for every frame would break the tests that compare the
    // whole log after running frames.
    bool tick = false;
    void Awake() override { g_calls.push_back(id + ".Awake"); }
    void OnEnable() override { g_calls.push_back(id + ".OnEnable"); }
    void Start() override { g_calls.push_back(id + ".Start"); }
    void Update() override {
        if (tick) g_calls.push_back(id + ".Update");
    }
    void OnDisable() override { g_calls.push_back(id + ".OnDisable"); }
    void OnDestroy() override { g_calls.push_back(id + ".OnDestroy"); }
};

Probe* AddProbe(GameObject* go, const std::string& id) {
    auto* p = go->AddComponent<Probe>();
    // The id is set after the component is added, so the probe must go onto an object that has not
    // woken yet. Otherwise its Awake would be logged without a name.
    p->id = id;
    return p;
}

// Looks at another object while waking: it must already exist.
class Finder : public Behaviour {
public:
    bool sawOther = false;
    void Awake() override { sawOther = GameObject::Find("Later") != nullptr; }
};

class CoreLifecycle : public EngineTest {
protected:
    // The log is a global and outlives each test, so entries left by the previous one must go
    // before the engine does anything.
    void SetUp() override { g_calls.clear(); }
};

TEST_F(CoreLifecycle, SceneIsBuiltWholeThenWokenThenStartedBeforeFirstUpdate) {
    Finder* finder = nullptr;
    engine.BuildScene("S", [&](Scene&) {
        auto* a = GameObject::Create("A");
        // Finder sits on the first object built and "Later" is the last, so the lookup succeeds
        // only if waking waits for the whole scene.
        finder = a->AddComponent<Finder>();
        AddProbe(a, "a");
        auto* child = GameObject::Create("Child", a->transform());
        AddProbe(child, "child");
        AddProbe(GameObject::Create("Later"), "later");
        EXPECT_TRUE(g_calls.empty()) << "nothing wakes while the scene is being built";
    });
    EXPECT_TRUE(finder->sawOther);
    // Objects wake one by one, parent before child: each gets Awake and then OnEnable at once,
    // rather than every Awake running before the first OnEnable.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Awake", "a.OnEnable", "child.Awake", "child.OnEnable",
                                                 "later.Awake", "later.OnEnable"}));
    g_calls.clear();
    Frames(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Start", "child.Start", "later.Start"}));
}

TEST_F(CoreLifecycle, InactiveObjectWakesOnFirstActivationAndStartsBeforeItsFirstUpdate) {
    GameObject* sleeper = nullptr;
    Probe* p = nullptr;
    engine.BuildScene("S", [&](Scene&) {
        sleeper = GameObject::CreateInactive("Sleeper");
        p = AddProbe(sleeper, "s");
        p->tick = true;
    });
    // The probe has tick set, so an empty log after three frames shows that an inactive object is
    // neither woken nor updated.
    Frames(3);
    EXPECT_TRUE(g_calls.empty());
    sleeper->SetActive(true);
    // No frame runs between SetActive and this check, so waking happens inside the call, while
    // Start waits for the next frame.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"s.Awake", "s.OnEnable"}));
    g_calls.clear();
    Frames(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"s.Start", "s.Update"}));
}

// Activates another object from its Update: the other one wakes at once and
// starts before its first Update, on the next frame.
class Activator : public Behaviour {
public:
    GameObject* target = nullptr;
    void Update() override {
        // The activeSelf test makes this fire once. Without it "activate" would be logged again in
        // the second frame, which expects only the target's own calls.
        if (target && !target->activeSelf()) {
            g_calls.push_back("activate");
            target->SetActive(true);
        }
    }
};

TEST_F(CoreLifecycle, MidFrameActivation) {
    engine.BuildScene("S", [&](Scene&) {
        auto* target = GameObject::CreateInactive("Target");
        AddProbe(target, "t")->tick = true;
        GameObject::Create("Driver")->AddComponent<Activator>()->target = target;
    });
    Frames(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"activate", "t.Awake", "t.OnEnable"}));
    g_calls.clear();
    Frames(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"t.Start", "t.Update"}));
}

TEST_F(CoreLifecycle, DeactivatingAParentDisablesTheSubtreeAndDestroyRunsAtTheEndOfTheFrame) {
    GameObject* parent = nullptr;
    engine.BuildScene("S", [&](Scene&) {
        parent = GameObject::Create("P");
        AddProbe(parent, "p");
        AddProbe(GameObject::Create("C", parent->transform()), "c");
    });
    Frames(1);
    g_calls.clear();
    parent->SetActive(false);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p.OnDisable", "c.OnDisable"}));
    // Only the parent was switched off, so the child's state here is inherited from above.
    EXPECT_FALSE(parent->transform()->GetChild(0)->gameObject()->activeInHierarchy());

    g_calls.clear();
    Ref<GameObject> ref(parent);
    // Taken while the parent still exists, since the child can't be reached through it afterwards.
    // A Ref turns false once its object is destroyed, which a raw pointer could not show.
    Ref<GameObject> childRef(parent->transform()->GetChild(0)->gameObject());
    Object::Destroy(parent);
    EXPECT_TRUE(ref) << "destroy is deferred to the end of the frame";
    Frames(1);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef);
    // OnDisable does not appear a second time, because both probes were already disabled when the
    // destroy was carried out.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p.OnDestroy", "c.OnDestroy"}));
}

TEST_F(CoreLifecycle, DelayedDestroyCountsScaledTime) {
    GameObject* go = nullptr;
    engine.BuildScene("S", [&](Scene&) { go = GameObject::Create("Doomed"); });
    Ref<GameObject> ref(go);
    // The delay is used up in two parts: 0.9 s, then nothing during 2 s at scale 0, then 0.2 s
    // more. That makes 1.1 s of scaled time, just past the 1 s asked for.
    Object::Destroy(go, 1.0f);
    RunSeconds(0.9);
    EXPECT_TRUE(ref);
    Time::SetTimeScale(0);
    RunSeconds(2);
    EXPECT_TRUE(ref) << "no scaled time passes at time scale 0";
    Time::SetTimeScale(1);
    RunSeconds(0.2);
    EXPECT_FALSE(ref);
}

class Keeper : public Behaviour {
public:
    // Static, so it counts wakes over all instances. A second Keeper, or a second wake of the kept
    // one, would show as 2.
    static int awakes;
    void Awake() override {
        ++awakes;
        DontDestroyOnLoad(gameObject());
    }
};
int Keeper::awakes = 0;

TEST_F(CoreLifecycle, DontDestroyOnLoadSurvivesSceneLoadsAndLoadIsAppliedAtTheEndOfTheFrame) {
    // A static keeps its value if the tests are repeated in one process, so it is reset here.
    Keeper::awakes = 0;
    Ref<GameObject> kept, local;
    engine.RegisterScene("First", [&](Scene&) {
        kept = GameObject::Create("Root");
        kept->AddComponent<Keeper>();
        local = GameObject::Create("Local");
    });
    engine.RegisterScene("Second", [&](Scene&) { GameObject::Create("Other"); });
    ASSERT_TRUE(engine.LoadSceneImmediate("First"));
    // DontDestroyOnLoad, called from Awake, has already moved the object out of "First" and into
    // the persistent scene, which is why the next load leaves it alone.
    EXPECT_EQ(kept->scene(), &engine.persistentScene());

    SceneManager::LoadScene("Second");
    EXPECT_EQ(engine.activeScene().name(), "First") << "applied at the end of the frame";
    Frames(1);
    EXPECT_EQ(engine.activeScene().name(), "Second");
    EXPECT_TRUE(kept);
    EXPECT_FALSE(local);
    EXPECT_EQ(Keeper::awakes, 1);
    EXPECT_NE(GameObject::Find("Root"), nullptr);
    EXPECT_NE(GameObject::Find("Other"), nullptr);

    SceneManager::LoadScene("Missing");
    // An unknown scene name is reported during the call itself, as no frame runs before the log is
    // checked.
    EXPECT_TRUE(log->Contains("Scene 'Missing' couldn't be loaded"));
}

class Counter : public Behaviour {
public:
    int count = 0;
};

TEST_F(CoreLifecycle, FindObjectOfTypeSkipsInactiveObjects) {
    Counter* visible = nullptr;
    engine.BuildScene("S", [&](Scene&) {
        // The hidden object is created first, so a search that ignored the active state could
        // return its Counter instead.
        GameObject::CreateInactive("Hidden")->AddComponent<Counter>();
        visible = GameObject::Create("Shown")->AddComponent<Counter>();
    });
    EXPECT_EQ(FindObjectOfType<Counter>(), visible);
    visible->gameObject()->SetActive(false);
    EXPECT_EQ(FindObjectOfType<Counter>(), nullptr);
}

TEST_F(CoreLifecycle, InstantiateBuildsACopyAtThePoseAndWakesIt) {
    engine.BuildScene("S", [](Scene&) {});
    Prefab prefab{"Walker", [](GameObject& root) {
                      AddProbe(&root, "clone");
                      GameObject::Create("Body", root.transform());
                  }};
    // A yaw of 90 degrees turns forward from +z to +x, hence the check on forward().x below.
    GameObject* copy = Instantiate(prefab, {1, 2, 3}, EulerToQuat({0, 90, 0}));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, "Walker(Clone)");
    EXPECT_EQ(copy->transform()->childCount(), 1);
    EXPECT_NEAR(copy->transform()->position().x, 1, 1e-5);
    EXPECT_NEAR(copy->transform()->forward().x, 1, 1e-5);
    // The copy wakes inside Instantiate, but only after the prefab's builder has run, so the probe
    // already has its id.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"clone.Awake", "clone.OnEnable"}));
}

TEST(CoreObject, ShortTypeName) {
    Engine engine;
    auto* go = GameObject::Create("X");
    auto* counter = go->AddComponent<Counter>();
    EXPECT_EQ(go->GetTypeName(), "GameObject");
    EXPECT_EQ(go->transform()->GetTypeName(), "Transform");
    // Counter is declared in an unnamed namespace, and none of that may show in the name.
    EXPECT_EQ(counter->GetTypeName(), "Counter");
}

TEST(CoreTransform, WorldPoseThroughParentsAndEulerRoundTrip) {
    Engine engine;
    auto* parent = GameObject::Create("P");
    auto* child = GameObject::Create("C", parent->transform());
    parent->transform()->SetPosition({10, 0, 0});
    parent->transform()->SetEulerAngles({0, 90, 0});
    child->transform()->SetLocalPosition({0, 0, 1});
    const glm::vec3 p = child->transform()->position();
    // The parent's 90 degree yaw turns the child's local offset (0, 0, 1) into world (1, 0, 0),
    // which added to the parent's x of 10 gives 11.
    EXPECT_NEAR(p.x, 11, 1e-5);
    EXPECT_NEAR(p.z, 0, 1e-5);

    // Reparenting keeps the world pose.
    child->transform()->SetParent(nullptr);
    EXPECT_NEAR(child->transform()->position().x, 11, 1e-5);
    EXPECT_NEAR(child->transform()->eulerAngles().y, 90, 1e-3);

    for (glm::vec3 e : {glm::vec3(10, 20, 30), glm::vec3(350, 5, 180), glm::vec3(0, 270, 45)}) {
        const glm::vec3 back = QuatToEuler(EulerToQuat(e));
        const glm::quat a = EulerToQuat(e), b = EulerToQuat(back);
        // Different Euler angles can describe one rotation, and q and -q are the same rotation
        // too. So the quaternions are compared, and a dot product of either 1 or -1 passes.
        EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5) << e.x << "," << e.y << "," << e.z;
    }

    child->transform()->SetPosition({0, 0, 0});
    child->transform()->LookAt(glm::vec3(0, 0, -5));
    EXPECT_NEAR(child->transform()->forward().z, -1, 1e-5);
    // The child was detached above, so index 3 is out of range, which must give null.
    EXPECT_EQ(parent->transform()->GetChild(3), nullptr);
}

TEST(CoreTransform, SiblingIndexMovesAChildWhereAsked) {
    Engine engine;
    auto* parent = GameObject::Create("P");
    for (const char* n : {"A", "B", "C", "D"}) GameObject::Create(n, parent->transform());
    auto order = [&] {
        std::string s;
        for (Transform* t : parent->transform()->children()) s += t->gameObject()->name;
        return s;
    };
    // A leaf (no children of its own) moved to the middle, then past the end.
    parent->transform()->Find("D")->SetSiblingIndex(1);
    EXPECT_EQ(order(), "ADBC");
    // Index 10 is beyond the four children and is treated as the last place, so "ADBC" becomes
    // "DBCA".
    parent->transform()->Find("A")->SetSiblingIndex(10);
    EXPECT_EQ(order(), "DBCA");
    EXPECT_EQ(parent->transform()->Find("B")->GetSiblingIndex(), 1);
}

// Points, poses and their inverses must agree with the full matrix chain,
// also under rotated non-uniform scale and in hierarchies deeper than the
// inline stack the inverse walk uses.
TEST(CoreTransform, PointsAndPosesAgreeWithTheMatrixChain) {
    struct Case {
        const char* name;
        int depth;
        glm::vec3 scale;
    };
    const Case cases[] = {{"one level", 1, {1, 1, 1}}, {"scaled", 4, {2, 0.5f, 1.5f}}, {"deep", 40, {1, 1, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        Transform* t = nullptr;
        for (int i = 0; i < c.depth; ++i) {
            // Each object is parented to the one before. The first gets a null parent and becomes
            // the root, and t ends up as the deepest.
            t = GameObject::Create("L" + std::to_string(i), t)->transform();
            t->SetLocalPosition({0.3f * static_cast<float>(i % 5), 1.0f, -0.7f});
            t->SetLocalRotation(EulerToQuat({7.0f * static_cast<float>(i % 3), 11.0f * static_cast<float>(i), 5}));
            // Only odd levels take the case's scale, so in the "scaled" case stretched levels
            // alternate with unscaled ones, each with its own rotation. This is where a shortcut
            // using a single combined scale would drift from the matrix.
            t->SetLocalScale(i % 2 ? c.scale : glm::vec3(1));
        }
        const glm::mat4 m = t->localToWorldMatrix();
        const glm::vec3 point(1.5f, -2, 0.25f);
        const glm::vec3 world(m * glm::vec4(point, 1));
        const glm::vec3 got = t->TransformPoint(point);
        // Float error grows with distance from the origin, so the tolerance does too: a point 99
        // units out is allowed 0.01.
        const float tol = 1e-4f * (1 + glm::length(world));
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], world[k], tol);
        const glm::vec3 back = t->InverseTransformPoint(world);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], point[k], 1e-3f);
        // Several points taken back at once come out as each one alone.
        std::vector<glm::vec3> batch = {world, got, glm::vec3(0), glm::vec3(m[3])};
        // The batch call overwrites its argument, so the inputs are kept for the one-by-one
        // comparison.
        const std::vector<glm::vec3> inputs = batch;
        t->InverseTransformPoints(batch);
        // Exact equality is meant: the batch must give the same floats as the single call, not
        // just close ones.
        for (size_t j = 0; j < batch.size(); ++j) EXPECT_EQ(batch[j], t->InverseTransformPoint(inputs[j])) << j;
        // glm matrices are stored by column, and the fourth column is the translation, which is
        // the object's world origin.
        const glm::vec3 origin(m[3]);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(t->position()[k], origin[k], tol);

        // Setting a world position lands there, whatever the parents do.
        t->SetPosition({4, 5, 6});
        EXPECT_NEAR(glm::distance(t->position(), glm::vec3(4, 5, 6)), 0, 1e-3f);
        const glm::quat q = EulerToQuat({10, 20, 30});
        t->SetRotation(q);
        EXPECT_NEAR(std::abs(glm::dot(t->rotation(), q)), 1, 1e-4f);
    }
}

// A sealed class is looked up by its exact type, others through the hierarchy.
TEST(CoreObject, GetComponentFindsSealedAndDerivedTypes) {
    struct Base : Behaviour {};
    struct Derived : Base {};
    struct Sealed final : Behaviour {};
    Engine engine;
    auto* go = GameObject::Create("X");
    auto* derived = go->AddComponent<Derived>();
    // Asked for while only a Derived is attached, so the exact-type lookup must miss rather than
    // return another Behaviour.
    EXPECT_EQ(go->GetComponent<Sealed>(), nullptr);
    auto* sealed = go->AddComponent<Sealed>();
    EXPECT_EQ(go->GetComponent<Base>(), derived);
    EXPECT_EQ(go->GetComponent<Sealed>(), sealed);
    // The count is 2 because the object's Transform is a component but not a Behaviour, as the
    // AsBehaviour check below confirms.
    EXPECT_EQ(go->GetComponents<Behaviour>().size(), 2u);
    EXPECT_EQ(go->transform()->AsBehaviour(), nullptr);
    EXPECT_EQ(sealed->AsBehaviour(), sealed);
}

}  // namespace
