#pragma once
// The visible models of vehicles: a car, a bike and five kinds of bus (city
// bus, coach, double-decker, school bus, articulated bus), each a painted
// shell whose windows, doors, lights and livery are drawn into one picture
// made in code, so that a whole vehicle body is one mesh and one draw, and
// wheels whose rims have spokes, so that their turning shows.
//
// Frame: the vehicle object's own; metres, +Z forward, +X right, the ground
// at y = 0. Traffic keeps right: buses open their doors on the right and
// are driven from the left, where the "DriverEye" marker sits (at the
// windscreen, behind a dashboard, so the driver's view shows the road and
// never the inside of the shell).
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/color.h"
#include "platform/core/game_object.h"
#include "platform/render/render.h"

namespace platform::vehicles {

enum class ModelStyle { Car, Bike, CityBus, Coach, DoubleDecker, SchoolBus, ArticulatedBus };

struct ModelDesc {
    ModelStyle style = ModelStyle::CityBus;
    /// Width, height from the ground and length, metres.
    glm::vec3 size{2.5f, 3.2f, 11};
    Color paint{0.95f, 0.75f, 0.1f, 1};
    /// z of the front end.
    float front = 5.5f;
    /// z of each axle (wheels of the simulation), front first; the shell
    /// shows wheel arches there. Long models get an extra trailing axle of
    /// their own, listed in VehicleModel::extraAxles.
    std::vector<float> axles;
    float wheelRadius = 0.5f;
    /// Height of the shell's bottom above the ground.
    float clearance = 0.45f;
    /// Seed of the small differences between copies of one kind (pictures).
    uint64_t seed = 1;
};

/// Meshes and materials of one model, made once and shared by every copy.
struct VehicleModel {
    ModelDesc desc;
    std::shared_ptr<Mesh> shell;
    std::shared_ptr<Material> material;
    /// Where the driver's eye is (absent on a bike).
    glm::vec3 driverEye{0};
    bool hasDriverEye = true;
    /// Axles the model adds behind the simulated ones (articulated bus).
    std::vector<float> extraAxles;
};

VehicleModel MakeVehicleModel(const ModelDesc& desc);

/// Builds the model under `parent`: an object `name` carrying the shell and,
/// as its child, the "DriverEye" marker.
GameObject* BuildVehicleModel(const VehicleModel& model, Transform* parent, const std::string& name);

/// A wheel: tread and two rims with five spokes; the axle along x.
struct WheelLook {
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material;
};
WheelLook MakeWheelLook(float radius, float width, Color rim = {0.78f, 0.78f, 0.8f, 1});

/// One wheel object "Wheel<index>" under `parent` with its centre at
/// `centre`; its "Mesh" child carries the look, pushed out along the axle
/// so that the tyre's face is flush with a body `bodyHalfWidth` wide.
GameObject* BuildWheel(const WheelLook& look, Transform* parent, int index, const glm::vec3& centre, float width,
                       float bodyHalfWidth);

/// A model standing still (a showroom's): the shell and its wheels, under
/// an object `name`. Without axles in `desc`, they go where a vehicle of
/// that length has them.
GameObject* BuildShowroomModel(ModelDesc desc, Transform* parent, const std::string& name);

/// The style of a garage vehicle by its object name ("Coach",
/// "DoubleDecker", ...); a city bus for names it does not know.
ModelStyle BusStyleNamed(const std::string& name);

}  // namespace platform::vehicles
