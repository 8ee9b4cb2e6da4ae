/*
 * Supplies the list of vehicles, read from a JSON file on the first call of VehicleCatalog and
 * kept until SetVehicleCatalogPath names another file. Errors are logged and cost as little as
 * possible: a bad field keeps its default, an entry that is not an object is dropped, and a file
 * that yields no vehicle is replaced by the single fallback one. The list VehicleCatalog returns
 * is therefore never empty.
 */
#include "scenes/vehicle_catalog.h"

#include "platform/core/debug.h"
#include "platform/core/regular_file.h"
#include "platform/json/json.h"

#ifndef CITYBUS_ASSETS_DIR
// Used when the build defines no directory; being relative, it depends on the working directory.
#define CITYBUS_ASSETS_DIR "assets"
#endif

namespace scenes {
namespace {

struct Catalog {
    std::filesystem::path path = std::filesystem::path(CITYBUS_ASSETS_DIR) / "vehicles.json";
    bool loaded = false;
    std::vector<GarageVehicle> vehicles;
};

// Built on first use, so callers don't depend on the order in which static objects are
// initialised.
Catalog& State() {
    static Catalog catalog;
    return catalog;
}

// Logs, for example, "vehicles.json: vehicles[2].maxSpeed: expected a number; default kept".
// Callers must leave the field untouched for that ending to hold.
void Warn(const std::string& fileName, const std::string& where, const std::string& what) {
    platform::Debug::LogError(fileName + ": " + where + ": " + what + "; default kept");
}

// A missing key is normal and stays silent; only a value of the wrong type is logged. In both
// cases `out` keeps what the caller put there.
void ReadFloat(const platform::JsonValue& v, const char* key, float& out, const std::string& fileName,
               const std::string& where) {
    const platform::JsonValue field = v[key];
    if (!field.Exists()) return;
    if (!field.IsNumber()) {
        Warn(fileName, where + "." + key, "expected a number");
        return;
    }
    out = field.AsFloat(out);
}

// Checks all three elements before writing, so [1, "a", 3] leaves `out` as it was.
bool ReadVec3(const platform::JsonValue& v, glm::vec3& out) {
    if (!v.IsArray() || v.Size() != 3) return false;
    for (size_t i = 0; i < 3; ++i)
        if (!v[i].IsNumber()) return false;
    // A bare 0 could also pass for a null pointer, and values are indexed by string keys too; the
    // typed zero can only mean the index.
    out = {v[size_t{0}].AsFloat(), v[1].AsFloat(), v[2].AsFloat()};
    return true;
}

}  // namespace

std::vector<GarageVehicle> FallbackVehicleCatalog() {
    GarageVehicle bus;
    bus.name = "CityBus";
    bus.title = "City Bus";
    bus.unlockCash = 0;
    return {bus};
}

std::vector<GarageVehicle> ParseVehicleCatalog(std::string_view text, const std::string& fileName) {
    const platform::JsonDocument doc = platform::JsonDocument::Parse(text);
    if (!doc.IsValid()) {
        platform::Debug::LogError(fileName + " is not JSON (" + doc.Error() + "); only the free vehicle is offered");
        return FallbackVehicleCatalog();
    }
    const platform::JsonValue list = doc.Root()["vehicles"];
    std::vector<GarageVehicle> out;
    if (!list.IsArray()) {
        platform::Debug::LogError(fileName + ": vehicles: expected an array; only the free vehicle is offered");
        return FallbackVehicleCatalog();
    }
    for (size_t i = 0; i < list.Size(); ++i) {
        const platform::JsonValue v = list[i];
        const std::string where = "vehicles[" + std::to_string(i) + "]";
        if (!v.IsObject()) {
            platform::Debug::LogError(fileName + ": " + where + ": expected an object; vehicle left out");
            continue;
        }
        GarageVehicle def;
        // The number is the position in the array, dropped entries included: a nameless third
        // entry becomes "Vehicle2" even if the second was left out.
        def.name = v["name"].IsString() && !v["name"].Text().empty() ? v["name"].Text() : "Vehicle" + std::to_string(i);
        def.title = v["title"].IsString() ? v["title"].Text() : def.name;
        ReadFloat(v, "unlockCash", def.unlockCash, fileName, where);
        ReadFloat(v, "maxSteeringAngle", def.maxSteeringAngle, fileName, where);
        ReadFloat(v, "clutchInertia", def.clutchInertia, fileName, where);
        ReadFloat(v, "maxSpeed", def.maxSpeed, fileName, where);
        if (v["size"].Exists() && !ReadVec3(v["size"], def.size)) Warn(fileName, where + ".size", "expected 3 numbers");
        // Left unset on purpose: it is read only after ReadVec3 has filled it.
        glm::vec3 rgb;
        if (v["color"].Exists()) {
            if (ReadVec3(v["color"], rgb)) def.color = {rgb.x, rgb.y, rgb.z, 1};
            else Warn(fileName, where + ".color", "expected 3 numbers");
        }
        out.push_back(std::move(def));
    }
    // Reached with an empty array, or when no entry was an object.
    if (out.empty()) {
        platform::Debug::LogError(fileName + ": no vehicles; only the free vehicle is offered");
        return FallbackVehicleCatalog();
    }
    return out;
}

// Empties the shared list at once, so references to its elements taken earlier become invalid; the
// new file is read at the next VehicleCatalog call.
void SetVehicleCatalogPath(const std::filesystem::path& path) {
    State().path = path;
    State().loaded = false;
    State().vehicles.clear();
}

const std::vector<GarageVehicle>& VehicleCatalog() {
    Catalog& c = State();
    if (!c.loaded) {
        std::string text;
        // An empty error string means the file was read.
        if (const std::string error = platform::ReadRegularFile(c.path, text); !error.empty()) {
            platform::Debug::LogError("Vehicle catalog " + c.path.string() + " " + error +
                                      "; only the free vehicle is offered");
            c.vehicles = FallbackVehicleCatalog();
        } else {
            c.vehicles = ParseVehicleCatalog(text, c.path.filename().string());
        }
        // Set after a failure too, so a bad file is read and logged once, not on every call.
        c.loaded = true;
    }
    return c.vehicles;
}

}  // namespace scenes
