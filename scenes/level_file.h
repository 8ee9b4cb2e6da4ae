#pragma once
// Level files: one JSON document per level (assets/levels/level_NN.json),
// parsed once into these records when the gameplay scene is first built.
// Keys are the names of the level fields; positions are world metres
// (+X right, +Y up, +Z forward), rotations Euler degrees. See
// assets/levels/README.md for the format.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "gameplay/LegSettings.h"
#include "gameplay/LevelEntry.h"
#include "gameplay/LevelSettings.h"

namespace platform {
class Findings;
}

namespace scenes {

/// World position and Euler rotation (degrees).
struct Pose {
    glm::vec3 position{0};
    glm::vec3 rotation{0};
};

/// What placeholder a vehicle or extra object gets.
enum class PropKind { Bus, Car, Bike, Prop };

struct VehicleDef {
    PropKind kind = PropKind::Bus;
    Pose pose;
};

struct StartPointDef {
    Pose pose;
    /// Poses of the start point's children, where extrathings[i] go.
    std::vector<Pose> children;
};

/// A trigger zone of the level, e.g. a tutorial zone ("Touchpoint",
/// "tagpunch"): a box of `size` metres standing on its pose.
struct ZoneDef {
    std::string tag;
    Pose pose;
    glm::vec3 size{8, 4, 8};
};

/// A leg: its values are those of the gameplay's leg record.
struct LegDef : gameplay::LegSettings {
    VehicleDef Player;
    StartPointDef StartingPoint;
    Pose ParkingPoint;
    /// Absent: the leg has no checkpoint parent and ignores route zones.
    std::optional<std::vector<Pose>> Prntcheckpoints;
    std::optional<Pose> Cutscene;
    std::vector<VehicleDef> extrathings;
};

/// A level: its values are those of the gameplay's level list entry and of
/// its `Level`; the rest places the level's objects.
struct LevelDef : gameplay::LevelEntry, gameplay::LevelSettings {
    /// File name the record came from, for diagnostics.
    std::string file;
    /// False when the file could not be read or parsed at all.
    bool loaded = false;

    /// The closing cutscene of the level list entry.
    std::optional<Pose> Cutscene;
    /// Text of the tutorial overlay; absent for no overlay.
    std::optional<std::string> Tutorial;
    // Tutorial cue objects; absent ones are not built.
    std::optional<Pose> Indications, Indications2, IndicationKick, IndicationCatch, IndicationPunch,
        IndicationSnatch;
    std::vector<LegDef> levelthing;
    bool useUpperStands = false;
    std::optional<Pose> UpperStand;
    bool KillEnemy = false;
    std::vector<Pose> Enemies;
    /// Per leg, the index of the leg whose vehicle the arrow points at.
    std::vector<int> CVehicle;

    /// Trigger zones placed in the level (tutorial zones).
    std::vector<ZoneDef> zones;
    /// Live AI vehicles and pedestrians the traffic keeps around the player.
    int trafficVehicles = 30;
    int trafficPedestrians = 60;
    /// How often each kind turns up in the traffic (relative weights).
    struct TrafficMix {
        int car = 2, bus = 1, bike = 2;
    } trafficMix;

    /// Simulated seconds the driver bot is given to finish the level.
    float botBudgetSeconds = 120;
};

/// The tutorial cues in the record, each with its key, which also names its
/// object in the scene.
struct CueKey {
    std::optional<Pose> LevelDef::*pose;
    const char* key;
};
inline constexpr CueKey kCueKeys[] = {
    {&LevelDef::Indications, "Indications"},         {&LevelDef::Indications2, "Indications2"},
    {&LevelDef::IndicationKick, "IndicationKick"},   {&LevelDef::IndicationCatch, "IndicationCatch"},
    {&LevelDef::IndicationPunch, "IndicationPunch"}, {&LevelDef::IndicationSnatch, "IndicationSnatch"},
};

struct LevelDiagnostic {
    bool error = true;
    /// "level_04.json: levelthing[1].StartingPoint.position: expected ..."
    std::string message;
    /// The field as a JSON pointer ("/levelthing/1/StartingPoint/position");
    /// empty for the file as a whole.
    std::string pointer;
    /// The message without the file and the field ("expected ...").
    std::string why;
};

/// Parses one level document. Field errors are reported and the field keeps
/// its default; a text that is not JSON gives a record with `loaded` false.
/// Keys an object repeats (read at their last value) go to `repeatedKeys`
/// when it is given.
LevelDef ParseLevelFile(std::string_view text, const std::string& fileName, std::vector<LevelDiagnostic>& out,
                        platform::Findings* repeatedKeys = nullptr);

/// Reads level_00.json .. level_<count-1>.json from `directory`; a missing or
/// unreadable file gives a record with `loaded` false and an error.
std::vector<LevelDef> LoadLevelFiles(const std::filesystem::path& directory, int count,
                                     std::vector<LevelDiagnostic>& out);

/// "level_07.json".
std::string LevelFileName(int index);

}  // namespace scenes
