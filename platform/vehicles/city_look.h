#pragma once
// What the city is dressed in: its materials with their pictures, made in
// code (asphalt, paving, kerb stone, road paint, gravel roofs and five
// window facades), and the meshes whose texture coordinates are in metres
// so that those pictures repeat at their real size.
//
// A facade picture holds 2 x 2 window bays of `kFacadeBay` x `kFacadeFloor`
// metres; a building's walls show whole bays and whole floors (their count
// rounded from its size) from the ground up.
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/render.h"

namespace platform::vehicles {

inline constexpr float kFacadeBay = 3.6f;
inline constexpr float kFacadeFloor = 3.3f;

struct CityLook {
    std::shared_ptr<Material> grass, asphalt, paving, kerb, paint, pole, roof, trim, crown, trunk;
    /// Window facades: sand, brick, glass, white, grey.
    std::vector<std::shared_ptr<Material>> facades;
};

/// The materials, built once per call (their textures are shared by nothing else).
CityLook MakeCityLook();

/// A box of `size` centred on the origin whose side faces repeat the texture
/// every `tile.x` metres across and `tile.y` metres up, and whose top and
/// bottom repeat it every `tile.x` metres both ways. With `sidesOnly`, no
/// top or bottom face.
std::shared_ptr<Mesh> TiledBox(const glm::vec3& size, glm::vec2 tile, bool sidesOnly = false);
/// A flat rectangle in the XZ plane facing +Y, centred on the origin, whose
/// texture repeats every `tile` metres.
std::shared_ptr<Mesh> TiledPlane(glm::vec2 size, float tile);
/// The four walls of a building of `size` (centred on the origin), showing
/// whole facade bays and floors.
std::shared_ptr<Mesh> FacadeMesh(const glm::vec3& size);

}  // namespace platform::vehicles
