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

/// How the roads are laid out, for their paint.
struct RoadPaint {
    float laneWidth = 3.5f;
    int lanesPerDirection = 2;
    float sidewalkWidth = 3;
    /// Metres of road one repeat of the lane lines covers (a dash and a gap).
    float dashRepeat = 8;
    /// Metres from the junction's edge that a crossing piece covers: the
    /// zebra over the pavement's width, then the stop line.
    float crossingLength() const { return sidewalkWidth + 1; }
};

struct CityLook {
    /// `asphalt` is bare (junctions), `lanes` has the lane lines painted on
    /// (a repeat every RoadPaint::dashRepeat metres along, the road's width
    /// across), `crossing` the zebra and the stop line.
    std::shared_ptr<Material> grass, asphalt, lanes, crossing, paving, kerb, pole, roof, trim, crown, trunk;
    /// Window facades: sand, brick, glass, white, grey.
    std::vector<std::shared_ptr<Material>> facades;
};

/// The materials, built once per call (their textures are shared by nothing
/// else). Floors draw after what stands on them.
CityLook MakeCityLook(const RoadPaint& roads);

/// A box of `size` centred on the origin whose side faces repeat the texture
/// every `tile.x` metres across and `tile.y` metres up, and whose top and
/// bottom repeat it every `tile.x` metres both ways. With `sidesOnly`, no
/// top or bottom face.
std::shared_ptr<Mesh> TiledBox(const glm::vec3& size, glm::vec2 tile, bool sidesOnly = false);
/// A flat rectangle in the XZ plane facing +Y, centred on the origin, whose
/// texture repeats every `tile` metres.
std::shared_ptr<Mesh> TiledPlane(glm::vec2 size, float tile);
/// A flat piece of road `length` long along `along` (horizontal, unit) and
/// `width` wide, centred on the origin, facing up: the texture's u runs
/// across from the left to the right of someone looking along `along`, its
/// v along from the start, `repeats` times over the length.
std::shared_ptr<Mesh> RoadPieceMesh(const glm::vec3& along, float length, float width, float repeats);
/// The four walls of a building of `size` (centred on the origin), showing
/// whole facade bays and floors.
std::shared_ptr<Mesh> FacadeMesh(const glm::vec3& size);

}  // namespace platform::vehicles
