/*
 * Turns level files in JSON into LevelDef values and gathers what is wrong with them as
 * diagnostics, going on after a bad field instead of stopping. LoadLevelFiles reads the numbered
 * files and passes their text to ParseLevelFile, which pulls fields out through a Reader, uses
 * ReadLeg for the legs and then checks fields against one another. The Reader appends to the
 * caller's list, so messages of several files collect in one place. A malformed field usually
 * keeps its default, so a returned level can look complete and still have errors: callers need
 * both `loaded` and the diagnostics.
 */
#include "scenes/level_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <sstream>

#include "frontend/ControlNames.h"
#include "platform/core/regular_file.h"
#include "platform/json/findings.h"
#include "platform/json/json.h"

namespace scenes {
namespace {

using platform::JsonValue;

// Where a field is: as the messages name it ("levelthing[1].Player") and as
// a JSON pointer ("/levelthing/1/Player").
struct Path {
    std::string dotted;
    std::string pointer;

    // Returns a new Path and leaves this one alone, so one parent can serve many fields. At the
    // top `dotted` is empty and no dot is put in front: "time", not ".time".
    Path Key(std::string_view key) const {
        return {dotted.empty() ? std::string(key) : dotted + "." + std::string(key), platform::PointerChild(pointer, key)};
    }
    Path Index(size_t i) const { return {dotted + "[" + std::to_string(i) + "]", platform::PointerChild(pointer, i)}; }
};

// Reads typed fields out of one document, reporting "<file>: <field>: <why>"
// and keeping the default for anything malformed.
class Reader {
public:
    Reader(const std::string& file, std::vector<LevelDiagnostic>& out) : file_(file), out_(out) {}

    // Errors and warnings differ just in the flag stored with them; neither stops the reading.
    void Error(const Path& path, const std::string& why) { Add(true, path, why); }
    void Warning(const Path& path, const std::string& why) { Add(false, path, why); }

    static Path Join(const Path& path, std::string_view key) { return path.Key(key); }

    /// Warns about members that no field reads: a misspelt key would
    /// otherwise leave its field at the default without a word.
    void CheckKnown(const JsonValue& object, const Path& path, std::initializer_list<std::string_view> keys) {
        // The list must be kept in step with the reads: a field that is read but not listed would
        // still be reported as ignored. The comparison is exact, so upper and lower case matter.
        for (const auto& member : object.Members())
            if (std::find(keys.begin(), keys.end(), member.key) == keys.end())
                Warning(Join(path, member.key), "unknown field, ignored");
    }

    bool Bool(const JsonValue& object, const Path& path, std::string_view key, bool fallback = false) {
        const JsonValue v = object[key];
        // The readers share this pattern: an absent member takes the fallback silently, while one
        // of the wrong type takes it with an error.
        if (!v.Exists()) return fallback;
        if (!v.IsBool()) {
            Error(Join(path, key), "expected true or false");
            return fallback;
        }
        return v.AsBool();
    }

    float Number(const JsonValue& object, const Path& path, std::string_view key, float fallback = 0,
                 float min = 0) {
        const JsonValue v = object[key];
        if (!v.Exists()) return fallback;
        if (!v.IsNumber()) {
            Error(Join(path, key), "expected a number");
            return fallback;
        }
        const float value = v.AsFloat(fallback);
        // Infinity would pass the comparison with min, hence the separate test. The default min of
        // 0 refuses negative numbers. For botBudgetSeconds min is 1, so 0.5 is reported and the
        // default stays. The fallback itself is not checked.
        if (!std::isfinite(value) || value < min) {
            Error(Join(path, key), "expected a number of at least " + Format(min));
            return fallback;
        }
        return value;
    }

    int Count(const JsonValue& object, const Path& path, std::string_view key) {
        const JsonValue v = object[key];
        if (!v.Exists()) return 0;
        // The value counts, not how it is written: 3.0 passes as 3, while 2.5 and -1 are refused.
        // Absent and malformed both give 0, so a caller with another default has to test for the
        // member first.
        if (!v.IsNumber() || v.AsFloat() < 0 || v.AsFloat() != std::floor(v.AsFloat())) {
            Error(Join(path, key), "expected a whole number of at least 0");
            return 0;
        }
        return v.AsInt();
    }

    std::string String(const JsonValue& object, const Path& path, std::string_view key) {
        const JsonValue v = object[key];
        // null counts as absent here and gives an empty text without a message.
        if (!v.Exists() || v.IsNull()) return {};
        if (!v.IsString()) {
            Error(Join(path, key), "expected a text");
            return {};
        }
        return v.Text();
    }

    std::optional<std::string> OptionalString(const JsonValue& object, const Path& path, std::string_view key) {
        const JsonValue v = object[key];
        // A missing member reads as null too, so both give nullopt. An empty text is still a
        // value, which String could not tell from an absent one.
        if (v.IsNull()) return std::nullopt;
        if (!v.IsString()) {
            Error(Join(path, key), "expected a text or null");
            return std::nullopt;
        }
        return v.Text();
    }

    std::vector<std::string> Strings(const JsonValue& object, const Path& path, std::string_view key) {
        std::vector<std::string> out;
        const JsonValue v = object[key];
        if (v.IsNull()) return out;
        if (!v.IsArray()) {
            Error(Join(path, key), "expected an array of texts");
            return out;
        }
        // Entries that are not texts are dropped and later ones move up: ["a", 5, "b"] gives "a"
        // and "b". The error names index 1, the position in the file.
        for (size_t i = 0; i < v.Size(); ++i) {
            if (v[i].IsString()) out.push_back(v[i].Text());
            else Error(Join(path, key).Index(i), "expected a text");
        }
        return out;
    }

    // Writes `out` after all three numbers have passed, so on failure the caller's default stays
    // whole rather than half overwritten.
    bool Vec3(const JsonValue& v, const Path& path, glm::vec3& out) {
        if (!v.IsArray() || v.Size() != 3 || !v[0].IsNumber() || !v[1].IsNumber() || !v[2].IsNumber()) {
            Error(path, "expected an array of 3 numbers");
            return false;
        }
        const glm::vec3 value{v[0].AsFloat(), v[1].AsFloat(), v[2].AsFloat()};
        // JSON numbers beyond the float range read as infinities, which no
        // position, rotation or size survives in the physics.
        if (!std::isfinite(value.x) || !std::isfinite(value.y) || !std::isfinite(value.z)) {
            Error(path, "expected an array of 3 numbers within the float range (about 3.4e38)");
            return false;
        }
        out = value;
        return true;
    }

    /// {"position": [x, y, z], "rotation": [x, y, z]} (rotation optional), or
    /// just [x, y, z].
    Pose ReadPose(const JsonValue& v, const Path& path, std::initializer_list<std::string_view> extraKeys = {}) {
        // Parts that are not read keep the defaults of Pose; the plain array form therefore leaves
        // the rotation at its default.
        Pose pose;
        if (v.IsArray()) {
            Vec3(v, path, pose.position);
            return pose;
        }
        if (!v.IsObject()) {
            Error(path, "expected a pose: {\"position\": [x, y, z], \"rotation\": [x, y, z]} or [x, y, z]");
            return pose;
        }
        // A missing position is an error, a missing rotation is not.
        if (v["position"].Exists()) Vec3(v["position"], Join(path, "position"), pose.position);
        else Error(Join(path, "position"), "missing");
        if (v["rotation"].Exists()) Vec3(v["rotation"], Join(path, "rotation"), pose.rotation);
        // Joins the caller's keys to the two read here. extraKeys are members of the same object
        // that the caller reads itself, such as "children" or "tag"; without them they would be
        // warned about as unknown.
        std::vector<std::string_view> keys{"position", "rotation"};
        keys.insert(keys.end(), extraKeys.begin(), extraKeys.end());
        for (const auto& member : v.Members())
            if (std::find(keys.begin(), keys.end(), member.key) == keys.end())
                Warning(Join(path, member.key), "unknown field, ignored");
        return pose;
    }

    // A value means that the member is there, not that it is right: a malformed pose is reported
    // and comes back with defaults. The later "missing while ..." checks thus do not add a second
    // message for it.
    std::optional<Pose> OptionalPose(const JsonValue& object, const Path& path, std::string_view key) {
        const JsonValue v = object[key];
        if (v.IsNull()) return std::nullopt;
        return ReadPose(v, Join(path, key));
    }

    Pose RequiredPose(const JsonValue& object, const Path& path, std::string_view key,
                      std::initializer_list<std::string_view> extraKeys = {}) {
        const JsonValue v = object[key];
        if (v.IsNull()) {
            Error(Join(path, key), "missing");
            return {};
        }
        return ReadPose(v, Join(path, key), extraKeys);
    }

    // Takes the value itself instead of a key, so that ReadLeg can first treat null as "no route".
    std::vector<Pose> Poses(const JsonValue& v, const Path& path) {
        std::vector<Pose> out;
        if (v.IsNull()) return out;
        if (!v.IsArray()) {
            Error(path, "expected an array of poses");
            return out;
        }
        // A malformed entry stays in the list as a default pose, unlike in Strings, so positions
        // match those in the file.
        for (size_t i = 0; i < v.Size(); ++i) out.push_back(ReadPose(v[i], path.Index(i)));
        return out;
    }

    PropKind Kind(const JsonValue& object, const Path& path, PropKind fallback) {
        const JsonValue v = object["kind"];
        if (!v.Exists()) return fallback;
        // Anything but a text becomes an empty one, which matches no kind and so reaches the same
        // error as a misspelt name.
        const std::string text = v.IsString() ? v.Text() : std::string();
        if (text == "bus") return PropKind::Bus;
        if (text == "car") return PropKind::Car;
        if (text == "bike") return PropKind::Bike;
        if (text == "prop") return PropKind::Prop;
        Error(Join(path, "kind"), "expected \"bus\", \"car\", \"bike\" or \"prop\"");
        return fallback;
    }

    VehicleDef Vehicle(const JsonValue& v, const Path& path, PropKind fallback) {
        VehicleDef def;
        // An array pose has no room for a "kind", so [x, y, z] takes the fallback. In the object
        // form ReadPose is told about "kind", which was read here already.
        def.kind = v.IsObject() ? Kind(v, path, fallback) : fallback;
        def.pose = ReadPose(v, path, {"kind"});
        return def;
    }

    platform::Color Colour(const JsonValue& object, const Path& path, std::string_view key,
                           platform::Color fallback) {
        const JsonValue v = object[key];
        if (!v.Exists()) return fallback;
        bool ok = v.IsArray() && v.Size() == 4;
        // `ok` in the condition stops at the first bad channel and keeps v[i] from being read when
        // the array has the wrong length. One bad channel rejects the whole colour: [1, 0, 0]
        // lacks alpha, and 255 is out of range.
        for (size_t i = 0; ok && i < 4; ++i) ok = v[i].IsNumber() && v[i].AsFloat() >= 0 && v[i].AsFloat() <= 1;
        if (!ok) {
            Error(Join(path, key), "expected [r, g, b, a], each from 0 to 1");
            return fallback;
        }
        return {v[0].AsFloat(), v[1].AsFloat(), v[2].AsFloat(), v[3].AsFloat()};
    }

private:
    // Stores the full sentence for people, and the pointer and bare reason apart for callers that
    // locate the field themselves. A leg without a player gives "level_03.json:
    // levelthing[1].Player: missing".
    void Add(bool error, const Path& path, const std::string& why) {
        out_.push_back({error, file_ + ": " + path.dotted + ": " + why, path.pointer, why});
    }

    static std::string Format(float value) {
        std::ostringstream s;
        // A stream prints 1 as "1", where std::to_string would give "1.000000".
        s << value;
        return s.str();
    }

    // Both members are references: the file name and the list passed in must outlive the Reader.
    const std::string& file_;
    std::vector<LevelDiagnostic>& out_;
};

LegDef ReadLeg(Reader& r, const JsonValue& v, const Path& path) {
    LegDef leg;
    // The default leg is still added by the caller, so later legs keep their index in the file,
    // which CVehicle refers to.
    if (!v.IsObject()) {
        r.Error(path, "expected an object");
        return leg;
    }
    r.CheckKnown(v, path,
                 {"Name", "Player", "StartingPoint", "ParkingPoint", "Prntcheckpoints", "useObjBefore", "Objectives",
                  "useCutscene", "CutsCenetime", "playCutscenelast", "Cutscene", "useMoveExtrathings", "extrathings"});
    leg.Name = r.String(v, path, "Name");
    // The last argument is the kind used when the file names none: a player is a bus, while the
    // extrathings below are cars.
    if (v["Player"].IsNull()) r.Error(Reader::Join(path, "Player"), "missing");
    else leg.Player = r.Vehicle(v["Player"], Reader::Join(path, "Player"), PropKind::Bus);
    leg.StartingPoint.pose = r.RequiredPose(v, path, "StartingPoint", {"children"});
    // The children sit in the same object as the pose. If StartingPoint is missing, this lookup
    // finds nothing and the list is empty; the error was reported by the line above.
    leg.StartingPoint.children =
        r.Poses(v["StartingPoint"]["children"], path.Key("StartingPoint").Key("children"));
    leg.ParkingPoint = r.RequiredPose(v, path, "ParkingPoint");
    // null or absent leaves the optional unset, meaning a leg without a route. An empty array is
    // something else: it is stored and then reported by ParseLevelFile.
    if (!v["Prntcheckpoints"].IsNull())
        leg.Prntcheckpoints = r.Poses(v["Prntcheckpoints"], Reader::Join(path, "Prntcheckpoints"));
    leg.useObjBefore = r.Bool(v, path, "useObjBefore");
    leg.Objectives = r.Strings(v, path, "Objectives");
    leg.useCutscene = r.Bool(v, path, "useCutscene");
    leg.CutsCenetime = r.Number(v, path, "CutsCenetime");
    leg.playCutscenelast = r.Bool(v, path, "playCutscenelast");
    leg.Cutscene = r.OptionalPose(v, path, "Cutscene");
    leg.useMoveExtrathings = r.Bool(v, path, "useMoveExtrathings");
    const JsonValue extras = v["extrathings"];
    if (!extras.IsNull() && !extras.IsArray()) r.Error(Reader::Join(path, "extrathings"), "expected an array");
    // The error above does not end the function, so the loop tests IsArray() as well, whatever
    // Size() says of other types.
    for (size_t i = 0; i < extras.Size() && extras.IsArray(); ++i)
        leg.extrathings.push_back(
            r.Vehicle(extras[i], Reader::Join(path, "extrathings").Index(i), PropKind::Car));
    // A pose without the flag is accepted; the flag without a pose is not.
    if (leg.useCutscene && !leg.Cutscene) r.Error(Reader::Join(path, "Cutscene"), "missing while useCutscene is true");
    return leg;
}

}  // namespace

// Counts from 0, so index 0 is "level_00.json". The 2 is a minimum width: 100 gives
// "level_100.json". The buffer has room for any int.
std::string LevelFileName(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "level_%02d.json", index);
    return name;
}

LevelDef ParseLevelFile(std::string_view text, const std::string& fileName, std::vector<LevelDiagnostic>& out,
                        platform::Findings* repeatedKeys) {
    LevelDef level;
    // Set before parsing, so that a level that fails still tells which file it came from.
    level.file = fileName;
    Reader r(fileName, out);
    const platform::JsonDocument document = platform::JsonDocument::Parse(text, repeatedKeys);
    if (!document.IsValid()) {
        const std::string why = "not valid JSON (" + document.Error() + "); level not built";
        // Added directly because the Reader would put an empty field name between its colons. An
        // empty JSON pointer means the whole document.
        out.push_back({true, fileName + ": " + why, "", why});
        return level;
    }
    const JsonValue v = document.Root();
    if (!v.IsObject()) {
        out.push_back({true, fileName + ": expected an object at the top; level not built", "",
                       "expected an object at the top; level not built"});
        return level;
    }
    // Says that the text was a JSON object, not that its fields are right; errors found below
    // leave it true.
    level.loaded = true;
    const Path top;
    // A key added to kCueKeys has to be listed here as well, or it would be read and yet warned
    // about.
    r.CheckKnown(v, top,
                 {"Name", "botBudgetSeconds", "useTime", "time", "useObjective", "Objective", "HaveCutscene",
                  "Cutscene", "CutsceneTime", "PlayOnLast", "UseTutorial", "VehicleDriveActive", "jump",
                  "CatchPublic", "Carhit", "punchpublic", "usehitBike", "usehitCar", "usehitBus", "usepublicPunch",
                  "usepublicCatch", "useSnatchCar", "bikehits", "carhits", "bushits", "publicpunch", "publicCatch",
                  "Snatching", "_ColorHitCompletion", "Tutorial", "Indications", "Indications2", "IndicationKick",
                  "IndicationCatch", "IndicationPunch", "IndicationSnatch", "levelthing", "useUpperStands",
                  "UpperStand", "KillEnemy", "Enemies", "CVehicle", "zones", "trafficVehicles",
                  "trafficPedestrians", "trafficMix"});

    level.Name = r.String(v, top, "Name");
    // Passing the level's own value as the fallback keeps the default in LevelDef instead of
    // repeating it here.
    level.botBudgetSeconds = r.Number(v, top, "botBudgetSeconds", level.botBudgetSeconds, 1);
    level.useTime = r.Bool(v, top, "useTime");
    level.time = r.Number(v, top, "time");
    level.useObjective = r.Bool(v, top, "useObjective");
    level.Objective = r.String(v, top, "Objective");
    level.HaveCutscene = r.Bool(v, top, "HaveCutscene");
    level.Cutscene = r.OptionalPose(v, top, "Cutscene");
    level.CutsceneTime = r.Number(v, top, "CutsceneTime");
    level.PlayOnLast = r.Bool(v, top, "PlayOnLast");

    level.UseTutorial = r.Bool(v, top, "UseTutorial");
    level.VehicleDriveActive = r.Bool(v, top, "VehicleDriveActive");
    level.jump = r.Bool(v, top, "jump");
    level.CatchPublic = r.Bool(v, top, "CatchPublic");
    level.Carhit = r.Bool(v, top, "Carhit");
    level.punchpublic = r.Bool(v, top, "punchpublic");
    level.usehitBike = r.Bool(v, top, "usehitBike");
    level.usehitCar = r.Bool(v, top, "usehitCar");
    level.usehitBus = r.Bool(v, top, "usehitBus");
    level.usepublicPunch = r.Bool(v, top, "usepublicPunch");
    level.usepublicCatch = r.Bool(v, top, "usepublicCatch");
    level.useSnatchCar = r.Bool(v, top, "useSnatchCar");
    level.bikehits = r.Count(v, top, "bikehits");
    level.carhits = r.Count(v, top, "carhits");
    level.bushits = r.Count(v, top, "bushits");
    level.publicpunch = r.Count(v, top, "publicpunch");
    level.publicCatch = r.Count(v, top, "publicCatch");
    level.Snatching = r.Count(v, top, "Snatching");
    level._ColorHitCompletion = r.Colour(v, top, "_ColorHitCompletion", level._ColorHitCompletion);
    level.Tutorial = r.OptionalString(v, top, "Tutorial");
    // Looks for names in the tutorial text that match no control. This is a warning because the
    // text can still be shown.
    if (level.Tutorial)
        for (const std::string& token : frontend::ControlNames::UnknownTokens(*level.Tutorial))
            r.Warning(Reader::Join(top, "Tutorial"), token + " names no control; shown as written");
    // Each table row pairs a JSON key with a pointer to the LevelDef member it fills, so the key
    // and its field are kept together in one place.
    for (const CueKey& cue : kCueKeys) level.*cue.pose = r.OptionalPose(v, top, cue.key);

    const JsonValue legs = v["levelthing"];
    if (!legs.IsArray() || legs.Size() == 0) r.Error(top.Key("levelthing"), "expected an array of at least one leg");
    // One leg is pushed per entry, malformed or not, so positions here equal those in the file.
    for (size_t i = 0; i < legs.Size() && legs.IsArray(); ++i)
        level.levelthing.push_back(ReadLeg(r, legs[i], top.Key("levelthing").Index(i)));

    level.useUpperStands = r.Bool(v, top, "useUpperStands");
    level.UpperStand = r.OptionalPose(v, top, "UpperStand");
    level.KillEnemy = r.Bool(v, top, "KillEnemy");
    level.Enemies = r.Poses(v["Enemies"], top.Key("Enemies"));
    const JsonValue arrowLegs = v["CVehicle"];
    if (!arrowLegs.IsNull() && !arrowLegs.IsArray()) r.Error(top.Key("CVehicle"), "expected an array of leg indices");
    // Has to run after the legs are read, since their number sets the allowed range. With two
    // legs, 0 and 1 are kept; 2 is reported and left out.
    for (size_t i = 0; i < arrowLegs.Size() && arrowLegs.IsArray(); ++i) {
        const JsonValue e = arrowLegs[i];
        // Anything that is not a number becomes -1 and fails the range test below, so both cases
        // share one message.
        const int leg = e.IsNumber() ? e.AsInt(-1) : -1;
        // The sign is tested first, because -1 cast to size_t would be a huge number.
        if (leg < 0 || static_cast<size_t>(leg) >= level.levelthing.size())
            r.Error(top.Key("CVehicle").Index(i), "expected the index of a leg (0 to " +
                                                              std::to_string(level.levelthing.size()) + " - 1)");
        else
            level.CVehicle.push_back(leg);
    }

    const JsonValue zones = v["zones"];
    if (!zones.IsNull() && !zones.IsArray()) r.Error(top.Key("zones"), "expected an array of zones");
    for (size_t i = 0; i < zones.Size() && zones.IsArray(); ++i) {
        const Path path = top.Key("zones").Index(i);
        const JsonValue z = zones[i];
        ZoneDef zone;
        // Pose, tag and size lie in one object, so ReadPose is told to accept the two it does not
        // read.
        zone.pose = r.ReadPose(z, path, {"tag", "size"});
        zone.tag = r.String(z, path, "tag");
        // The zone is added even without a tag; the error is what marks it. A bad or absent size
        // leaves the default of ZoneDef.
        if (zone.tag.empty()) r.Error(path.Key("tag"), "missing");
        if (z["size"].Exists()) r.Vec3(z["size"], path.Key("size"), zone.size);
        level.zones.push_back(zone);
    }
    // Tested here because Count gives 0 for an absent field, which would replace the level's
    // default with no traffic at all. A malformed value is reported and does become 0.
    if (v["trafficVehicles"].Exists()) level.trafficVehicles = r.Count(v, top, "trafficVehicles");
    if (v["trafficPedestrians"].Exists()) level.trafficPedestrians = r.Count(v, top, "trafficPedestrians");
    const JsonValue mix = v["trafficMix"];
    if (mix.Exists() && !mix.IsNull()) {
        if (!mix.IsObject()) {
            r.Error(top.Key("trafficMix"), "expected {\"car\": n, \"bus\": n, \"bike\": n}");
        } else {
            const Path at = top.Key("trafficMix");
            r.CheckKnown(mix, at, {"car", "bus", "bike"});
            // Once a mix is given, a kind left out weighs 0 instead of keeping its default:
            // {"car": 3} means cars alone. Without trafficMix, or with null, the whole default mix
            // stays.
            level.trafficMix.car = mix["car"].Exists() ? r.Count(mix, at, "car") : 0;
            level.trafficMix.bus = mix["bus"].Exists() ? r.Count(mix, at, "bus") : 0;
            level.trafficMix.bike = mix["bike"].Exists() ? r.Count(mix, at, "bike") : 0;
            if (level.trafficMix.car + level.trafficMix.bus + level.trafficMix.bike == 0)
                r.Error(at, "every weight is 0; no traffic would drive");
        }
    }

    // Inconsistencies the level would only meet in play.
    if (level.useTime && level.time <= 0) r.Error(top.Key("time"), "must be above 0 on a timed level (useTime)");
    // These checks compare fields, so they wait until everything is read. They report and change
    // nothing: the flag stays on even if its data is missing.
    if (level.useObjective && level.Objective.empty()) r.Error(top.Key("Objective"), "empty while useObjective is true");
    if (level.HaveCutscene && !level.Cutscene) r.Error(top.Key("Cutscene"), "missing while HaveCutscene is true");
    if (level.useUpperStands && !level.UpperStand) r.Error(top.Key("UpperStand"), "missing while useUpperStands is true");
    if (level.KillEnemy && level.Enemies.empty()) r.Error(top.Key("Enemies"), "empty on a kill level (KillEnemy)");
    // With useMoveExtrathings on, a leg needs at least as many child poses as extrathings: three
    // for two pass, one for two is an error. Spare poses are accepted.
    for (size_t i = 0; i < level.levelthing.size(); ++i) {
        const LegDef& leg = level.levelthing[i];
        const Path path = top.Key("levelthing").Index(i);
        if (leg.useMoveExtrathings && leg.StartingPoint.children.size() < leg.extrathings.size())
            r.Error(path.Key("StartingPoint").Key("children"),
                    "has " + std::to_string(leg.StartingPoint.children.size()) + " poses but extrathings has " +
                        std::to_string(leg.extrathings.size()));
        if (leg.Prntcheckpoints && leg.Prntcheckpoints->empty())
            r.Error(path.Key("Prntcheckpoints"), "empty; use null for a leg without a route");
    }
    return level;
}

std::vector<LevelDef> LoadLevelFiles(const std::filesystem::path& directory, int count,
                                     std::vector<LevelDiagnostic>& out) {
    std::vector<LevelDef> levels;
    // A negative count is raised to 0, since the cast would otherwise turn it into a size that
    // reserve refuses with an exception. The loop then does not run and the result is empty.
    levels.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        const std::string name = LevelFileName(i);
        std::string text;
        // An empty result means the file was read; otherwise it holds the reason.
        if (const std::string error = platform::ReadRegularFile(directory / name, text); !error.empty()) {
            const std::string why = error + " (" + (directory / name).string() + "); level not built";
            out.push_back({true, name + ": " + why, "", why});
            LevelDef missing;
            missing.file = name;
            levels.push_back(std::move(missing));
            continue;
        }
        levels.push_back(ParseLevelFile(text, name, out));
    }
    return levels;
}

}  // namespace scenes
