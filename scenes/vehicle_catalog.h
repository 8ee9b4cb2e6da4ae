#pragma once
// The vehicles of the garage (assets/vehicles.json): their names, prices,
// handling values and preview looks, read once. The garage builds one
// preview and one set of buttons per entry; the entry's index is the
// vehicle's index in the progress store.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/color.h"

namespace scenes {

struct GarageVehicle {
    /// Object name of the vehicle's preview and model ("Coach").
    std::string name;
    /// Shown to the player ("Double Decker").
    std::string title;
    float unlockCash = 500;
    float maxSteeringAngle = 40;
    float clutchInertia = 0.5f;
    float maxSpeed = 160;
    /// Preview box, metres.
    glm::vec3 size{2.6f, 3.2f, 11};
    platform::Color color{0.95f, 0.75f, 0.1f, 1};
};

/// Parses a catalog document. Field errors are logged and keep the
/// default; a document without a usable vehicle gives the fallback.
std::vector<GarageVehicle> ParseVehicleCatalog(std::string_view text, const std::string& fileName);
/// The one free vehicle used when the catalog cannot be read.
std::vector<GarageVehicle> FallbackVehicleCatalog();

/// Where the catalog is read from: assets/vehicles.json of the source tree
/// unless set. Setting it drops the parsed catalog.
void SetVehicleCatalogPath(const std::filesystem::path& path);
/// The parsed catalog, read on first use (problems logged then).
const std::vector<GarageVehicle>& VehicleCatalog();

}  // namespace scenes
