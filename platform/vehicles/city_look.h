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
    /// Metres of lane lines between the two crossings of a block's side.
    float blockSize = 60;
    float middleLength() const {
        return blockSize - 2 * laneWidth * static_cast<float>(lanesPerDirection) - 2 * crossingLength();
    }
};

/// Where a piece of road finds its picture in the road material: from v0
/// at its start to v1 at its end, u across the whole road.
struct RoadRegion {
    float v0 = 0, v1 = 1;
};

/// Colours of the props drawn with the one `props` material.
enum class Prop { Pole, Trim, Crown, Trunk };

struct CityLook {
    /// One picture for every road surface, so that a block's roads are one
    /// draw: the bare junction square, the crossing piece (the zebra over
    /// the pavement's width, then the stop line, seen walking away from the
    /// junction) and the lane lines between two crossings.
    std::shared_ptr<Material> road;
    RoadRegion junction, crossing, lanes;
    /// Poles, roof trim and trees in one material of flat colours (Prop).
    std::shared_ptr<Material> props;
    std::shared_ptr<Material> grass, paving, kerb, roof;
    /// Window facades: sand, brick, glass, white, grey.
    std::vector<std::shared_ptr<Material>> facades;
};

/// The materials, built once per call (their textures are shared by nothing
/// else). Floors draw after what stands on them.
CityLook MakeCityLook(const RoadPaint& roads);

/// Which faces of a box are made: the hidden ones cost triangles too.
enum class BoxFaces { All, NoBottom, SidesOnly };
/// A box of `size` centred on the origin whose side faces repeat the texture
/// every `tile.x` metres across and `tile.y` metres up, and whose top and
/// bottom repeat it every `tile.x` metres both ways.
std::shared_ptr<Mesh> TiledBox(const glm::vec3& size, glm::vec2 tile, BoxFaces faces = BoxFaces::All);
/// A low wall `height` high and `thickness` thick round the edge of a roof
/// `size.x` by `size.y`, standing on the origin: outside, top and inside.
std::shared_ptr<Mesh> ParapetMesh(glm::vec2 size, float thickness, float height);
/// A flat rectangle in the XZ plane facing +Y, centred on the origin, whose
/// texture repeats every `tile` metres.
std::shared_ptr<Mesh> TiledPlane(glm::vec2 size, float tile);
/// A flat piece of road `length` long along `along` (horizontal, unit) and
/// `width` wide, centred on the origin, facing up: the texture's u runs
/// across from the left to the right of someone looking along `along`, its
/// v along from `region.v0` at the start to `region.v1` at the end.
std::shared_ptr<Mesh> RoadPieceMesh(const glm::vec3& along, float length, float width, RoadRegion region);
/// `mesh` drawn in one colour of CityLook::props.
std::shared_ptr<Mesh> InProps(const std::shared_ptr<Mesh>& mesh, Prop colour);
/// The four walls of a building of `size` (centred on the origin), showing
/// whole facade bays and floors.
std::shared_ptr<Mesh> FacadeMesh(const glm::vec3& size);

}  // namespace platform::vehicles
