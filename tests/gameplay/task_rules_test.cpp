// The completion rules of a level's task flags, the capped counting rule and
// the HUD task rows.
#include <gtest/gtest.h>

#include "frontend/PlayerPrefz.h"
#include "tests/gameplay/gameplay_fixture.h"

namespace citybus::test {
namespace {

using gameplay::SessionManager;
using gameplay::Tasktype;

// Task flags as letters: B bike, C car, U bus, P punch, T catch, S snatch,
// K the catch-and-throw button flag.
struct Flags {
    std::string letters;
    // The order of the letters does not matter here, and an empty string means no flags.
    bool Has(char c) const { return letters.find(c) != std::string::npos; }
};

// Writes every flag, true or false, so a definition can be reused with another set of letters. All
// targets are 2, the value that Meet puts into the counters.
void SetFlags(scenes::LevelDef& def, const Flags& f) {
    def.usehitBike = f.Has('B');
    def.usehitCar = f.Has('C');
    def.usehitBus = f.Has('U');
    def.usepublicPunch = f.Has('P');
    def.usepublicCatch = f.Has('T');
    def.useSnatchCar = f.Has('S');
    def.CatchPublic = f.Has('K');
    def.bikehits = def.carhits = def.bushits = def.publicpunch = def.publicCatch = def.Snatching = 2;
}

// Sets the counters of the letters in `met` to their target (2).
void Meet(const Flags& met) {
    // Writes the session counters directly, bypassing CountTask, so the rules are tested apart
    // from the counting. K has no counter of its own. Counters whose letter is absent are left
    // alone, so the tests rely on level start having cleared them.
    const std::pair<char, int*> counters[] = {{'B', &SessionManager::hitbik}, {'C', &SessionManager::hitcar},
                                              {'U', &SessionManager::hitBus}, {'P', &SessionManager::publicpunch},
                                              {'T', &SessionManager::publicCatch}, {'S', &SessionManager::CarSnatch}};
    for (auto [letter, counter] : counters)
        if (met.Has(letter)) *counter = 2;
}

// Reads the flags from the running level, where a completed task clears its own. The output order
// is fixed as B, C, U, P, T, S, so expected strings must follow it: catch, snatch, car and bus
// left over read "CUTS". K is not reported.
std::string FlagsLeft(const gameplay::Level& l) {
    std::string out;
    if (l.usehitBike) out += 'B';
    if (l.usehitCar) out += 'C';
    if (l.usehitBus) out += 'U';
    if (l.usepublicPunch) out += 'P';
    if (l.usepublicCatch) out += 'T';
    if (l.useSnatchCar) out += 'S';
    return out;
}

class TaskRules : public GameplayTest {
protected:
    // Completion requests so far: the first one pays, later ones are refused.
    int Completions() {
        return log->Count("Next Level Unlocked") + log->Count("Level already ended; level complete ignored");
    }
};

TEST_F(TaskRules, EachRuleSelectsAndCompletesAsTheTableSays) {
    struct Case {
        const char* what;
        const char* flags;
        const char* met;
        int completions;
        const char* left;
    };
    // The first rule whose flags fit decides alone, and while it is unmet no single task may
    // complete. "UKSCT" and "USCT" differ just in K: with it the car count alone completes
    // nothing, without it the car task completes and leaves "UTS". With "PTS" two single tasks are
    // met at once, giving two requests, one paid and one refused.
    const Case cases[] = {
        {"rule 1 met", "CBPS", "CBPS", 1, ""},
        {"rule 1 selected, car unmet: nothing, not even bike alone", "CBPS", "BPS", 0, "BCPS"},
        {"rule 2 (car false)", "BPS", "BPS", 1, ""},
        {"rule 3 selected by K, counts the catch", "UKSC", "UTSC", 1, ""},
        {"rule 3 with catch unmet", "UKSCT", "USC", 0, "CUTS"},
        {"without K the same flags fall to single tasks", "USCT", "C", 1, "UTS"},
        {"rule 4", "CBPT", "CBPT", 1, ""},
        {"rule 5", "CBUP", "CBUP", 1, ""},
        {"rule 5 selected, bus unmet", "CBUP", "CBP", 0, "BCUP"},
        {"rule 6 (punch false)", "CBU", "CBU", 1, ""},
        {"rule 6 leaves snatch", "CBUS", "CBU", 1, "S"},
        {"rule 7 (bus false)", "CB", "CB", 1, ""},
        {"rule 7 leaves catch", "CBT", "CB", 1, "T"},
        {"rule 8: a single task", "P", "P", 1, ""},
        {"rule 8: each met task completes once", "PTS", "PS", 2, "T"},
        {"rule 8: bus alone completes", "U", "U", 1, ""},
        {"rule 8: unmet", "B", "", 0, "B"},
        {"no flags never complete", "", "BCUPTS", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scenes::LevelDef def = SimpleLevel();
        SetFlags(def, {c.flags});
        Play(def);
        // Cleared after the level has started, so what is counted below was caused by the counters
        // set next.
        log->Clear();
        Meet({c.met});
        // More than one frame, so a rule that failed to clear its flags would complete again and
        // raise the count.
        Frames(3);
        EXPECT_EQ(Completions(), c.completions);
        EXPECT_EQ(FlagsLeft(CurrentLevel()), c.left);
        EXPECT_EQ(Manager().HasLevelEnded(), c.completions > 0);
    }
}

TEST_F(TaskRules, SingleTasksCompleteOncePerTaskButPayOnce) {
    scenes::LevelDef def = SimpleLevel();
    SetFlags(def, {"BP"});
    Play(def);
    Meet({"B"});
    Frames(2);
    EXPECT_EQ(FlagsLeft(CurrentLevel()), "P");
    // The level has already ended, but its remaining task is still evaluated 6 s later. That
    // produces the second request, which must be refused.
    RunSeconds(6);
    Meet({"P"});
    Frames(2);
    EXPECT_EQ(FlagsLeft(CurrentLevel()), "");
    EXPECT_EQ(Completions(), 2);
    // 200 is a single payment, and one ad request goes with it, although two completions were
    // asked for.
    EXPECT_EQ(frontend::PlayerPrefz::GetTotalCash(), 200);
    EXPECT_EQ(Requests(ads::PlaceholderName::GamePlayComplete), 1);
}

TEST_F(TaskRules, CountingIsCappedAtTheTargetAndNotifiesOnce) {
    struct Case {
        int target;
        int units;
        int counter;
        bool doneMark;
    };
    // A target of 0 counts nothing and is not shown as done, even though 0 of 0 might seem
    // complete. With target 2, five units stop at 2.
    for (const Case c : {Case{0, 3, 0, false}, Case{2, 1, 1, false}, Case{2, 2, 2, true}, Case{2, 5, 2, true}}) {
        SCOPED_TRACE("target " + std::to_string(c.target) + ", " + std::to_string(c.units) + " units");
        scenes::LevelDef def = SimpleLevel();
        def.useSnatchCar = true;
        def.Snatching = c.target;
        def.usehitCar = true;  // no rule completes with the car count unmet
        def.carhits = 5;
        Play(def);
        for (int i = 0; i < c.units; ++i) CurrentLevel().CountTask(Tasktype::snatchvehicle);
        Frames(1);
        EXPECT_EQ(SessionManager::CarSnatch, c.counter);
        platform::GameObject* row = Hud().TextSnatch.Get();
        // The row is addressed by position: child 3 is the done mark, RowText 0 the target and
        // RowText 1 the count. Reordering the row's children breaks this.
        EXPECT_EQ(row->transform()->GetChild(3)->gameObject()->activeSelf(), c.doneMark);
        // Compares two booleans, so the completion colour must be present when the task is done
        // and absent when it is not.
        EXPECT_EQ(row->GetComponent<platform::Image>()->color == CurrentLevel()._ColorHitCompletion, c.doneMark);
        EXPECT_EQ(gameplay::UIManager::RowText(row, 1)->text, std::to_string(c.counter));
        EXPECT_EQ(gameplay::UIManager::RowText(row, 0)->text, std::to_string(c.target));
    }
}

TEST_F(TaskRules, OnlyTheRowsOfTheLevelsTasksAreShown) {
    scenes::LevelDef def = SimpleLevel();
    Play(def);
    for (const char* row : {"TextBusHit", "TextCarhit", "TextBikeHit", "TextPunch", "TextCatch", "TextSnatch"})
        EXPECT_FALSE(Active(std::string("HUD/GamePlayPanel/TaskRows/") + row)) << row;

    // The same definition is played again with flags, so rows hidden by the level before have to
    // be shown again.
    SetFlags(def, {"UPT"});
    Play(def);
    EXPECT_TRUE(Active("HUD/GamePlayPanel/TaskRows/TextBusHit"));
    EXPECT_TRUE(Active("HUD/GamePlayPanel/TaskRows/TextPunch"));
    EXPECT_TRUE(Active("HUD/GamePlayPanel/TaskRows/TextCatch"));
    EXPECT_FALSE(Active("HUD/GamePlayPanel/TaskRows/TextCarhit"));
    // The counter is set without CountTask, so the row has to pick up the new value from the
    // session within a frame and not wait for a notification.
    SessionManager::publicpunch = 1;
    Frames(1);
    EXPECT_EQ(TextAt("HUD/GamePlayPanel/TaskRows/TextPunch/Count"), "1");
    EXPECT_EQ(TextAt("HUD/GamePlayPanel/TaskRows/TextPunch/Target"), "2");
}

}  // namespace
}  // namespace citybus::test
