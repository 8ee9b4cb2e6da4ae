/*
 * Runs one level from its creation to its completion. Awake places the first leg, Start fills the
 * HUD rows, and each Update refreshes those rows, moves the dialogue on and tests the completion
 * rules. The counters live in SessionManager and outside callers raise them through CountTask; the
 * `use` flags and targets belong to the level, and kTasks ties the two together. The current leg
 * is looked up through SessionManager::VehicleNo, so that must be advanced before SetNextPOsitions
 * is called.
 */
#include "gameplay/Level.h"

#include <algorithm>

#include "gameplay/ArrowLookAt.h"
#include "gameplay/GamePlayManager.h"
#include "gameplay/ObjConvo.h"
#include "gameplay/SessionManager.h"
#include "gameplay/UIManager.h"
#include "platform/core/debug.h"

namespace gameplay {
namespace {

using platform::GameObject;
using platform::Ref;
using platform::Transform;

// What the level keeps per task: whether it asks for it, its target and the
// session counter that counts it. Indexed by Tasktype.
struct TaskSlot {
    bool Level::*use;
    int Level::*target;
    int* counter;
};
// Slot, Bit and the HUD arrays all use a task's enum value as its row here, so the rows must stay
// in the order of Tasktype.
const std::array<TaskSlot, 6> kTasks{{
    {&Level::usehitBike, &Level::bikehits, &SessionManager::hitbik},
    {&Level::usehitCar, &Level::carhits, &SessionManager::hitcar},
    {&Level::usehitBus, &Level::bushits, &SessionManager::hitBus},
    {&Level::usepublicPunch, &Level::publicpunch, &SessionManager::publicpunch},
    {&Level::usepublicCatch, &Level::publicCatch, &SessionManager::publicCatch},
    {&Level::useSnatchCar, &Level::Snatching, &SessionManager::CarSnatch},
}};

// The order in which the HUD rows are filled and refreshed.
constexpr std::array<Tasktype, 6> kRowOrder{Tasktype::bushit, Tasktype::carhit, Tasktype::bikehit,
                                            Tasktype::punch, Tasktype::catchnthrow, Tasktype::snatchvehicle};

const TaskSlot& Slot(Tasktype t) { return kTasks[static_cast<size_t>(t)]; }

// Task flags as bits, one per Tasktype, plus the catch-and-throw button flag.
constexpr unsigned Bit(Tasktype t) { return 1u << static_cast<unsigned>(t); }
constexpr unsigned B = Bit(Tasktype::bikehit), C = Bit(Tasktype::carhit), U = Bit(Tasktype::bushit),
                   P = Bit(Tasktype::punch), T = Bit(Tasktype::catchnthrow), S = Bit(Tasktype::snatchvehicle);
// Lies above the six task bits, so it can help select a rule but is never counted as met and never
// cleared.
constexpr unsigned K = 1u << 6;
constexpr unsigned kAllTasks = B | C | U | P | T | S;

// The combined completion rules, tried in order; the first whose selecting
// flags hold is the only one looked at in a frame, met or not.
struct CombinedRule {
    // Flags that must all be set for the rule to be selected; further flags do not matter unless
    // whenClear names them.
    unsigned whenSet;
    // Flags of which none may be set.
    unsigned whenClear;
    // Tasks whose counters must have reached their targets before the level completes.
    unsigned countsMet;
    // Tasks whose `use` flags are dropped on completion, so that the rule is not selected again in
    // the next frame.
    unsigned clears;
};
// Order matters, as a level can fit several rows. One asking for car, bike, bus and punch stops at
// the fifth row; the sixth and seventh keep themselves apart from it through whenClear. The third
// row is selected by the catch button flag K but checks the catch count T.
constexpr std::array<CombinedRule, 7> kCombinedRules{{
    {C | B | P | S, 0, S | B | C | P, kAllTasks},
    {B | P | S, C, B | P | S, kAllTasks},
    {U | K | S | C, 0, U | T | S | C, kAllTasks},
    {C | B | P | T, 0, B | C | P | T, kAllTasks},
    {C | B | U | P, 0, B | C | U | P, B | C | U | P},
    {C | B | U, P, B | C | U, U | B | C},
    {C | B, U, B | C, U | B | C},
}};

// Without a combined rule each task completes by itself, in this order. The
// bus task is among them: a level that asks only for bus hits completes when
// they are done.
constexpr std::array<Tasktype, 6> kSingleOrder{Tasktype::bikehit, Tasktype::carhit, Tasktype::bushit,
                                               Tasktype::punch, Tasktype::catchnthrow, Tasktype::snatchvehicle};

void CopyPose(Transform& to, const Transform& from) { to.SetPositionAndRotation(from.position(), from.rotation()); }

}  // namespace

void Level::ConfigError(const std::string& message) { report_.Error("Level " + std::to_string(levelIndex_), message); }

// The pointer leads into the levelthing vector, so it holds only while that vector is not resized.
// A negative leg is ruled out before the cast, which would turn it into a huge index.
Level::CarsData* Level::getlevelThings() {
    const int leg = SessionManager::VehicleNo;
    if (leg >= 0 && static_cast<size_t>(leg) < levelthing.size()) return &levelthing[static_cast<size_t>(leg)];
    ConfigError("leg " + std::to_string(leg) + " is outside levelthing (" + std::to_string(levelthing.size()) +
                " legs)");
    return nullptr;
}

// ---- Creation --------------------------------------------------------------

void Level::Awake() {
    instance = this;
    // Read before anything that can log, since ConfigError puts this number in its messages.
    levelIndex_ = SessionManager::CurrentLevel;
    SessionManager::ResetLevelProgress();
    // A dialogue line left open when the previous scene ended must not hold
    // back this level's dialogue.
    objconv = false;
    PlaceFirstLeg();
    SessionManager::TotolVehicleInLevel = static_cast<int>(levelthing.size());
    platform::Debug::Log("TotalVehicleInLevel:" + std::to_string(SessionManager::TotolVehicleInLevel));
    platform::Debug::Log(std::to_string(levelIndex_));
}

// The steps do not depend on each other: a missing vehicle or start point still lets the parking
// marker be placed. Only a missing leg stops them all.
void Level::PlaceFirstLeg() {
    CarsData* leg = getlevelThings();
    if (!leg) return;
    if (!leg->Player) ConfigError("levelthing[0].Player is missing; vehicle not placed");
    else if (!leg->StartingPoint) ConfigError("levelthing[0].StartingPoint is missing; vehicle not placed");
    else CopyPose(*leg->Player->transform(), *leg->StartingPoint->transform());

    if (!ParkingSprite) ConfigError("ParkingSprite is missing; parking marker not placed");
    else if (!leg->ParkingPoint) ConfigError("levelthing[0].ParkingPoint is missing; parking marker not placed");
    else CopyPose(*ParkingSprite->transform(), *leg->ParkingPoint->transform());

    if (!UseTutorial && leg->useMoveExtrathings) MoveExtraThings(*leg);
}

void Level::MoveExtraThings(const CarsData& leg) {
    if (leg.extrathings.empty()) return;
    if (!leg.StartingPoint) {
        ConfigError("levelthing[0].StartingPoint is missing; extra objects not moved");
        return;
    }
    Transform* start = leg.StartingPoint->transform();
    const int poses = start->childCount();
    const int things = static_cast<int>(leg.extrathings.size());
    if (poses < things)
        ConfigError("start point has " + std::to_string(poses) + " children but extrathings has " +
                    std::to_string(things) + "; extra objects not moved");
    // Pairs by index up to the shorter list. With 3 poses and 5 things the first 3 are moved and
    // the last 2 stay; spare poses are ignored without an error.
    for (int i = 0; i < std::min(poses, things); ++i) {
        const Ref<GameObject>& thing = leg.extrathings[static_cast<size_t>(i)];
        if (!thing) {
            ConfigError("levelthing[0].extrathings[" + std::to_string(i) + "] is missing; not moved");
            // Skips this entry alone; later things keep the pose of their own index.
            continue;
        }
        CopyPose(*thing->transform(), *start->children()[static_cast<size_t>(i)]);
    }
}

// ---- Before the first frame ------------------------------------------------

void Level::Start() {
    GamePlayManager* manager = GamePlayManager::Instance.Get();
    if (!manager) ConfigError("GamePlayManager is missing; tutorial controls and task rows not set");
    if (UseTutorial) {
        if (manager) manager->AllControlSet(punchpublic, Carhit, CatchPublic, jump, VehicleDriveActive);
        if (Tutorial) Tutorial->SetActive(true);
    } else {
        // The switch outlives the scene: a tutorial played on foot must not
        // keep the levels after it from letting the player in.
        GamePlayManager::allowEnteringVehicles = true;
    }
    if (useUpperStands) {
        if (UpperStand) UpperStand->SetActive(false);
        else ConfigError("UpperStand is missing; nothing hidden");
    }
    SessionManager::TotolVehicleInLevel = static_cast<int>(levelthing.size());
    noObjs = 0;

    CarsData* leg = getlevelThings();
    // RunDialogue waits while the leg's cutscene object is active, so one left on in the scene but
    // not used would hold back the dialogue.
    if (leg && !leg->useCutscene && leg->Cutscene) leg->Cutscene->gameObject()->SetActive(false);

    if (KillEnemy) {
        SessionManager::TotalEnemy = static_cast<int>(Enemies.size());
        // The number of kills serves as the index of the next enemy: with none killed the arrow
        // takes Enemies[0], after two it takes Enemies[2].
        const int next = SessionManager::killedEnemy;
        if (next < 0 || static_cast<size_t>(next) >= Enemies.size() || !Enemies[static_cast<size_t>(next)])
            ConfigError("Enemies[" + std::to_string(next) + "] is missing; arrow not pointed at an enemy");
        else if (!ArrowLookAt::instance)
            ConfigError("the guidance arrow is missing; arrow not pointed at an enemy");
        else
            ArrowLookAt::instance->Target = Enemies[static_cast<size_t>(next)];
    }

    if (leg && leg->useCutscene && !leg->playCutscenelast) StartCoroutine(CutscenePlay());

    // FillTaskRows uses the manager without testing it, so this check has to stay.
    if (manager) FillTaskRows();
}

void Level::FillTaskRows() {
    UIManager* ui = GamePlayManager::Instance->mUImanager.Get();
    if (!ui) {
        ConfigError("GamePlayManager.mUImanager is missing; task rows not filled");
        return;
    }
    for (Tasktype task : kRowOrder) {
        const TaskSlot& slot = Slot(task);
        const size_t i = static_cast<size_t>(task);
        // Emptied first, so that a row skipped below stays null and Update passes over it.
        countTexts_[i] = nullptr;
        GameObject* row = ui->TaskRow(task);
        if (!row) {
            // A missing row is an error only if the level asks for that task.
            if (this->*slot.use) ConfigError(std::string(UIManager::TaskRowName(task)) + " row is missing; not shown");
            continue;
        }
        const bool used = this->*slot.use;
        row->SetActive(used);
        if (!used) continue;
        platform::Text* target = UIManager::RowText(row, 0);
        platform::Text* count = UIManager::RowText(row, 1);
        if (!target || !count) {
            ConfigError(std::string(UIManager::TaskRowName(task)) + " row lacks its target or count text");
            continue;
        }
        target->text = std::to_string(this->*slot.target);
        count->text = std::to_string(*slot.counter);
        countTexts_[i] = count;
        shownCounts_[i] = *slot.counter;
    }
}

// ---- Every frame -----------------------------------------------------------

void Level::Update() {
    // Runs before the completion rules, which clear the `use` flags. The other way round, a task's
    // last count would never reach its row, because unused tasks are skipped here.
    for (Tasktype task : kRowOrder) {
        const size_t i = static_cast<size_t>(task);
        const TaskSlot& slot = Slot(task);
        if (!(this->*slot.use) || !countTexts_[i]) continue;
        if (shownCounts_[i] == *slot.counter) continue;
        shownCounts_[i] = *slot.counter;
        countTexts_[i]->text = std::to_string(*slot.counter);
    }

    RunDialogue();

    if (KillEnemy) {
        if (CarsData* leg = getlevelThings()) {
            // Set again in each frame, so a route hidden by other code on a kill level is back at
            // the next Update.
            if (leg->Prntcheckpoints) leg->Prntcheckpoints->gameObject()->SetActive(true);
            else ConfigError("leg " + std::to_string(SessionManager::VehicleNo) +
                             " has no Prntcheckpoints to show on a kill level");
        }
    }

    ApplyCompletionRules();
}

// Opens at most one line per call and only when nothing else holds the screen: no running
// cutscene, no open line and no open objective panel. The line index moves on as soon as a line is
// shown, so closing the panel is enough to let the next one through.
void Level::RunDialogue() {
    GamePlayManager* manager = GamePlayManager::Instance.Get();
    // Once the level has ended its remaining lines would pause the end panel.
    if (!manager || manager->HasLevelEnded()) return;
    CarsData* leg = getlevelThings();
    if (!leg || !leg->useObjBefore) return;
    if (leg->Cutscene && leg->Cutscene->gameObject()->activeSelf()) return;
    if (noObjs >= static_cast<int>(leg->Objectives.size()) || objconv) return;
    UIManager* ui = manager->mUImanager.Get();
    if (!ui || !ui->ObjectivePanel) {
        ConfigError("the objective panel is missing; dialogue not shown");
        return;
    }
    if (ui->ObjectivePanel->activeSelf()) return;
    ui->ShowObjective(leg->Objectives[static_cast<size_t>(noObjs)]);
    ++noObjs;
    if (ObjConvo::instance) ObjConvo::instance->ShowPics(userpic);
    else ConfigError("ObjConvo is missing; dialogue portraits not switched");
    // Flips once per line and is not reset between legs. After a first leg of three lines (true,
    // false, true) the second leg opens with false.
    userpic = !userpic;
    objconv = true;
}

// Gathers what the level asks for and which counts are reached as two bit sets, then looks for the
// first combined rule that fits. Single tasks are tried only if no combined rule is selected.
void Level::ApplyCompletionRules() {
    unsigned flags = 0;
    unsigned met = 0;
    for (size_t i = 0; i < kTasks.size(); ++i) {
        const Tasktype task = static_cast<Tasktype>(i);
        if (this->*kTasks[i].use) flags |= Bit(task);
        // Tested for unused tasks too. A target of 0 is met from the start (0 >= 0), so a rule may
        // check a task the level does not ask for without being held back by it.
        if (*kTasks[i].counter >= this->*kTasks[i].target) met |= Bit(task);
    }
    if (CatchPublic) flags |= K;

    auto complete = [] {
        if (GamePlayManager* manager = GamePlayManager::Instance.Get()) manager->OnLevelComplete();
    };
    auto clear = [this](unsigned bits) {
        for (size_t i = 0; i < kTasks.size(); ++i)
            if (bits & Bit(static_cast<Tasktype>(i))) this->*kTasks[i].use = false;
    };

    for (const CombinedRule& rule : kCombinedRules) {
        // The first test wants all of whenSet present, the second none of whenClear. With car,
        // bike and bus set, the last row is refused because U is set.
        if ((flags & rule.whenSet) != rule.whenSet || (flags & rule.whenClear) != 0) continue;
        if ((met & rule.countsMet) == rule.countsMet) {
            complete();
            clear(rule.clears);
        }
        // Returns even when the counts are not met. Otherwise a car and bike level with only its
        // car hits done would fall through to the single tasks and complete too early.
        return;
    }
    for (Tasktype task : kSingleOrder) {
        if ((flags & Bit(task)) && (met & Bit(task))) {
            complete();
            clear(Bit(task));
        }
    }
}

// ---- Legs, routines, counting ----------------------------------------------

void Level::SetNextPOsitions() {
    // Both are reset before the leg is looked up, so the dialogue and checkpoints start from the
    // beginning even if VehicleNo turns out to be out of range.
    noObjs = 0;
    SessionManager::Checkpoint = 0;
    CarsData* leg = getlevelThings();
    if (leg) {
        if (Transform* route = leg->Prntcheckpoints.Get()) {
            // Taking the front of an empty list is undefined, so the count is tested first. A leg
            // without any route object is allowed and logs nothing.
            if (route->childCount() == 0)
                ConfigError("leg " + std::to_string(SessionManager::VehicleNo) + " has no checkpoints");
            else if (!ArrowLookAt::instance)
                ConfigError("the guidance arrow is missing; arrow not pointed at the route");
            else
                ArrowLookAt::instance->Target = route->children().front();
            route->gameObject()->SetActive(true);
        }
        // Only the position is moved here, while PlaceFirstLeg also copies the rotation; the
        // marker keeps the rotation it already has.
        if (!ParkingSprite) ConfigError("ParkingSprite is missing; parking marker not moved");
        else if (!leg->ParkingPoint)
            ConfigError("levelthing[" + std::to_string(SessionManager::VehicleNo) +
                        "].ParkingPoint is missing; parking marker not moved");
        else
            ParkingSprite->transform()->SetPosition(leg->ParkingPoint->transform()->position());
    }
    platform::Debug::Log(std::to_string(SessionManager::VehicleNo));
}

platform::Routine Level::CutscenePlay() {
    CarsData* leg = getlevelThings();
    if (!leg) co_return;
    // Hide what was shown, even if the leg has changed meanwhile.
    Ref<Transform> cutscene = leg->Cutscene;
    // Copied before the wait, as `leg` must not be relied on once the routine resumes.
    const float seconds = leg->CutsCenetime;
    if (!cutscene) {
        ConfigError("leg " + std::to_string(SessionManager::VehicleNo) + " uses a cutscene but has none");
        co_return;
    }
    cutscene->gameObject()->SetActive(true);
    co_await platform::WaitForSeconds{seconds};
    // Tested again because the object may have been destroyed during the wait.
    if (cutscene) cutscene->gameObject()->SetActive(false);
}

platform::Routine Level::HoldButtonIndication() {
    co_await platform::WaitForSeconds{3};
    if (IndicationCatch) IndicationCatch->SetActive(true);
}

// Counts up first and then compares. With a target of 3, the third call gives 3 and sends the
// notice; a fourth gives 4 and is taken back to 3. With a target of 0 the count goes to 1 and back
// to 0, with no notice. The level itself completes later, when Update finds the count reached.
void Level::CountTask(Tasktype task) {
    const size_t i = static_cast<size_t>(task);
    // Keeps out a value that has no row in kTasks; a negative one becomes a huge index in the cast
    // and is refused as well.
    if (i >= kTasks.size()) return;
    int& counter = *kTasks[i].counter;
    const int target = this->*kTasks[i].target;
    ++counter;
    if (counter == target) {
        if (GamePlayManager* manager = GamePlayManager::Instance.Get()) manager->_OnTaskComplete(task);
    } else if (target < counter) {
        --counter;
    }
}

}  // namespace gameplay
