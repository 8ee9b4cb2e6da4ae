#include "platform/vehicles/city_look.h"

#include <array>
#include <cmath>

#include "platform/image/painter.h"
#include "platform/vehicles/road_network.h"

namespace platform::vehicles {
namespace {

// A face seen from outside, corners from the bottom left as a viewer in
// front of it sees them; uvs from (0, 0) to `uv`.
void AddFace(Mesh& m, glm::vec3 bl, glm::vec3 br, glm::vec3 tr, glm::vec3 tl, glm::vec3 n, glm::vec2 uv) {
    const auto base = static_cast<uint32_t>(m.vertices.size());
    m.vertices.insert(m.vertices.end(), {bl, br, tr, tl});
    m.normals.insert(m.normals.end(), {n, n, n, n});
    m.uvs.insert(m.uvs.end(), {{0, 0}, {uv.x, 0}, uv, {0, uv.y}});
    m.indices.insert(m.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
}

// The four walls of a box; `uvFor(width, height)` gives each face's repeat.
template <class F>
void AddWalls(Mesh& m, const glm::vec3& size, F uvFor) {
    const glm::vec3 h = size * 0.5f;
    const glm::vec3 normals[4] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const glm::vec3& n : normals) {
        const glm::vec3 right = glm::cross(n, glm::vec3(0, 1, 0));
        const float halfWidth = std::abs(glm::dot(right, h));
        const glm::vec3 centre = n * std::abs(glm::dot(n, h));
        const glm::vec3 r = right * halfWidth, up(0, h.y, 0);
        AddFace(m, centre - r - up, centre + r - up, centre + r + up, centre - r + up, n, uvFor(2 * halfWidth, size.y));
    }
}

Color Shade(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

std::shared_ptr<Material> Textured(const char* name, std::shared_ptr<Texture2D> texture) {
    auto m = Material::Create(name, Color::White());
    m->mainTexture = std::move(texture);
    return m;
}

// ---- pictures ----------------------------------------------------------------

const Color kAsphalt{0.2f, 0.2f, 0.22f, 1};
const Color kPaint{0.92f, 0.92f, 0.88f, 1};

// Grain, darker patches and a few cracks, so that the repeat does not show.
void Weather(Painter& p, uint64_t seed) {
    p.Grain(0.12f, seed);
    Rng rng(seed + 2);
    const float w = static_cast<float>(p.width()), h = static_cast<float>(p.height());
    for (int i = 0; i < 6; ++i)
        p.Circle(rng.Uniform(0, w), rng.Uniform(0, h), rng.Uniform(6, 18), {0.12f, 0.12f, 0.13f, 0.18f});
    for (int i = 0; i < 3; ++i) {
        const glm::vec2 a(rng.Uniform(0, w), rng.Uniform(0, h));
        p.Line(a, a + glm::vec2(rng.Uniform(-30, 30), rng.Uniform(-30, 30)), 1.2f, {0.1f, 0.1f, 0.1f, 0.5f});
    }
}

// The road picture: u across the whole road, kerb to kerb; rows from the
// top, the junction square first, then the crossing piece, then the lane
// lines, each starting at its region's bottom (mesh v runs up).
struct RoadPicture {
    std::shared_ptr<Texture2D> texture;
    RoadRegion junction, crossing, lanes;
};

void PaintRoads(Painter& p, const RoadPaint& r, float half, float pxPerM, const std::array<float, 3>& lengths,
                const std::array<float, 3>& bottoms) {
    constexpr int kW = 256;
    Weather(p, 5);
    // Paint between `a0` and `a1` across (metres from the centre line, to
    // the right) and `l0` to `l1` along region k.
    auto rect = [&](size_t k, float a0, float a1, float l0, float l1) {
        p.SetClip(0, bottoms[k] - lengths[k] * pxPerM, kW, bottoms[k]);
        p.Rect((a0 + half) * pxPerM, bottoms[k] - l1 * pxPerM, (a1 + half) * pxPerM, bottoms[k] - l0 * pxPerM, kPaint);
    };
    const float line = 0.14f;
    // Crossing: the zebra across the whole road, the stop line across the
    // lanes coming in (on the left: traffic keeps right), then the centre
    // and edge lines begin.
    const float length = r.crossingLength(), walk = r.sidewalkWidth;
    for (float a = -half + 0.6f; a + 0.5f <= half - 0.4f; a += 1.1f) rect(1, a, a + 0.5f, walk * 0.1f, walk * 0.9f);
    rect(1, -half + 0.1f, -0.1f, walk + 0.2f, walk + 0.6f);
    for (float o : {-0.12f, 0.12f}) rect(1, o - 0.06f, o + 0.06f, walk + 0.2f, length);
    for (float o : {-(half - 0.3f), half - 0.3f}) rect(1, o - line * 0.5f, o + line * 0.5f, walk + 0.2f, length);
    // Lanes: the centre and edge lines all along, dashes between the lanes.
    const float middle = r.middleLength();
    for (float o : {-0.12f, 0.12f}) rect(2, o - 0.06f, o + 0.06f, 0, middle);
    for (float o : {-(half - 0.3f), half - 0.3f}) rect(2, o - line * 0.5f, o + line * 0.5f, 0, middle);
    for (int k = 1; k < r.lanesPerDirection; ++k)
        for (float side : {-1.0f, 1.0f})
            for (float t = 1; t + 3 <= middle; t += r.dashRepeat) {
                const float a = side * r.laneWidth * static_cast<float>(k);
                rect(2, a - line * 0.5f, a + line * 0.5f, t, t + 3);
            }
    p.ClearClip();
}

RoadPicture RoadsPicture(const RoadPaint& r) {
    const float half = r.laneWidth * static_cast<float>(r.lanesPerDirection);
    constexpr int kW = 256;
    const float pxPerM = kW / (2 * half);
    const float lengths[3] = {2 * half, r.crossingLength(), r.middleLength()};
    int height = 1;
    const float total = (lengths[0] + lengths[1] + lengths[2]) * pxPerM;
    while (static_cast<float>(height) < total) height *= 2;
    RoadPicture out;
    // Region k spans rows [top, top + length * pxPerM); its start (metre 0) is its bottom row.
    float top = 0;
    RoadRegion* regions[3] = {&out.junction, &out.crossing, &out.lanes};
    std::array<float, 3> bottoms{};
    for (int k = 0; k < 3; ++k) {
        const float rows = lengths[k] * pxPerM;
        bottoms[static_cast<size_t>(k)] = top + rows;
        regions[k]->v0 = 1 - (top + rows - 0.5f) / static_cast<float>(height);
        regions[k]->v1 = 1 - (top + 0.5f) / static_cast<float>(height);
        top += rows;
    }
    out.texture = MakeTexture(kW, height, kAsphalt, [r, half, pxPerM, lengths = std::to_array(lengths), bottoms](Painter& p) {
        PaintRoads(p, r, half, pxPerM, lengths, bottoms);
    });
    return out;
}


// Flat colours, a 4 x 4 block each so that the first mip levels keep them
// apart (a prop's uvs are all at its colour's centre, so it samples level 0).
constexpr int kPropColours = 4;
std::shared_ptr<Texture2D> PropsPicture() {
    const Color colours[kPropColours] = {{0.25f, 0.27f, 0.3f, 1}, {0.55f, 0.54f, 0.52f, 1}, {0.25f, 0.45f, 0.2f, 1},
                                         {0.35f, 0.25f, 0.17f, 1}};
    return MakeTexture(16, 16, colours[0], [colours](Painter& p) {
        for (int i = 0; i < kPropColours; ++i) p.Rect(static_cast<float>(i * 4), 0, static_cast<float>(i * 4 + 4), 16, colours[i]);
    });
}

std::shared_ptr<Material> Floor(std::shared_ptr<Material> m, int queue = Material::kFloorQueue) {
    m->renderQueue = queue;
    return m;
}

std::shared_ptr<Texture2D> Paving() {
    // 2 x 2 slabs with joints.
    return MakeTexture(64, 64, {0.36f, 0.36f, 0.35f, 1}, [](Painter& p) {
        const Color slab{0.66f, 0.65f, 0.62f, 1};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                p.Rect(x * 32.0f + 1, y * 32.0f + 1, x * 32.0f + 31, y * 32.0f + 31, Shade(slab, 0.94f + 0.04f * ((x + y) % 2)));
        p.Grain(0.06f, 7);
    });
}

std::shared_ptr<Texture2D> Kerb() {
    return MakeTexture(32, 32, {0.75f, 0.74f, 0.72f, 1}, [](Painter& p) {
        p.Rect(0, 0, 1, 32, {0.45f, 0.45f, 0.44f, 1});
        p.Grain(0.05f, 11);
    });
}

std::shared_ptr<Texture2D> Grass() {
    return MakeTexture(64, 64, {0.33f, 0.45f, 0.26f, 1}, [](Painter& p) { p.Grain(0.18f, 13); });
}

std::shared_ptr<Texture2D> Gravel() {
    return MakeTexture(64, 64, {0.42f, 0.41f, 0.4f, 1}, [](Painter& p) { p.Grain(0.22f, 17); });
}

struct FacadeStyle {
    const char* name;
    Color wall;
    Color glassTop, glassBottom;
    Color frame;
    // Window inside a 64 x 64 bay, pixels.
    float x0, y0, x1, y1;
    int kind;  // 0 plain wall, 1 brick, 2 curtain glass, 3 ribbon windows
};

void PaintFacade(Painter& p, const FacadeStyle& s, uint64_t seed) {
    Rng rng(seed);
    if (s.kind == 1) {
        // Courses of bricks, every other one offset by half a brick.
        for (int row = 0; row < 32; ++row)
            for (int col = -1; col < 9; ++col) {
                const float x = col * 16.0f + (row % 2 ? 8.0f : 0.0f), y = row * 4.0f;
                p.Rect(x + 0.5f, y + 0.5f, x + 15.5f, y + 3.5f, Shade(s.wall, rng.Uniform(0.88f, 1.08f)));
            }
    } else {
        p.Grain(0.05f, seed);
    }
    for (int by = 0; by < 2; ++by)
        for (int bx = 0; bx < 2; ++bx) {
            const float ox = bx * 64.0f, oy = by * 64.0f;
            if (s.kind == 3) {
                // One band of glass across the bay, the floor slab under it.
                p.VerticalGradient(ox, oy + s.y0, ox + 64, oy + s.y1, s.glassTop, s.glassBottom);
                p.Rect(ox + 31, oy + s.y0, ox + 33, oy + s.y1, s.frame);
                continue;
            }
            const float x0 = ox + s.x0, y0 = oy + s.y0, x1 = ox + s.x1, y1 = oy + s.y1;
            p.Rect(x0 - 2, y0 - 2, x1 + 2, y1 + 2, s.frame);
            // Each pane a little different: blinds half down, a lit room.
            const float k = rng.Uniform(0.85f, 1.15f);
            p.VerticalGradient(x0, y0, x1, y1, Shade(s.glassTop, k), Shade(s.glassBottom, k));
            const float blind = rng.Uniform(0, 1);
            if (blind < 0.3f) p.Rect(x0, y0, x1, y0 + (y1 - y0) * rng.Uniform(0.2f, 0.6f), {0.85f, 0.82f, 0.72f, 0.85f});
            if (s.kind == 2) {
                p.Rect((x0 + x1) * 0.5f - 1, y0, (x0 + x1) * 0.5f + 1, y1, s.frame);
                p.Rect(x0, (y0 + y1) * 0.5f - 1, x1, (y0 + y1) * 0.5f + 1, s.frame);
            } else {
                p.Rect((x0 + x1) * 0.5f - 1, y0, (x0 + x1) * 0.5f + 1, y1, s.frame);
                p.Rect(x0 - 4, y1 + 2, x1 + 4, y1 + 5, Shade(s.wall, 1.12f));  // sill
            }
        }
}

}  // namespace

CityLook MakeCityLook(const RoadPaint& roads) {
    CityLook l;
    const RoadPicture picture = RoadsPicture(roads);
    l.road = Floor(Textured("Road", picture.texture));
    l.junction = picture.junction;
    l.crossing = picture.crossing;
    l.lanes = picture.lanes;
    l.grass = Floor(Textured("Ground", Grass()), Material::kGroundQueue);
    l.paving = Floor(Textured("Sidewalk", Paving()));
    l.kerb = Floor(Textured("Kerb", Kerb()));
    l.props = Textured("Props", PropsPicture());
    l.roof = Textured("Roof", Gravel());
    const Color glassTop{0.55f, 0.68f, 0.8f, 1}, glassBottom{0.16f, 0.22f, 0.3f, 1};
    const FacadeStyle styles[] = {
        {"FacadeSand", {0.78f, 0.7f, 0.56f, 1}, glassTop, glassBottom, {0.92f, 0.9f, 0.85f, 1}, 16, 14, 48, 46, 0},
        {"FacadeBrick", {0.6f, 0.32f, 0.25f, 1}, glassTop, glassBottom, {0.9f, 0.88f, 0.84f, 1}, 18, 12, 46, 46, 1},
        {"FacadeGlass", {0.3f, 0.36f, 0.42f, 1}, {0.5f, 0.7f, 0.85f, 1}, {0.2f, 0.32f, 0.45f, 1}, {0.3f, 0.33f, 0.36f, 1},
         2, 2, 62, 62, 2},
        {"FacadeWhite", {0.86f, 0.86f, 0.83f, 1}, glassTop, glassBottom, {0.35f, 0.35f, 0.38f, 1}, 10, 16, 54, 44, 0},
        {"FacadeGrey", {0.52f, 0.52f, 0.54f, 1}, glassTop, glassBottom, {0.3f, 0.3f, 0.32f, 1}, 0, 18, 64, 46, 3},
    };
    uint64_t seed = 21;
    for (const FacadeStyle& s : styles) {
        l.facades.push_back(Textured(s.name, MakeTexture(128, 128, s.wall, [s, seed](Painter& p) { PaintFacade(p, s, seed); })));
        ++seed;
    }
    return l;
}

std::shared_ptr<Mesh> TiledBox(const glm::vec3& size, glm::vec2 tile, BoxFaces faces) {
    auto m = std::make_shared<Mesh>();
    m->name = "TiledBox";
    tile = glm::max(tile, glm::vec2(1e-3f));
    AddWalls(*m, size, [&](float w, float h) { return glm::vec2(w / tile.x, h / tile.y); });
    const glm::vec3 h = size * 0.5f;
    const glm::vec2 uv(size.x / tile.x, size.z / tile.x);
    if (faces != BoxFaces::SidesOnly)
        AddFace(*m, {-h.x, h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, {0, 1, 0}, uv);
    if (faces == BoxFaces::All)
        AddFace(*m, {-h.x, -h.y, h.z}, {h.x, -h.y, h.z}, {h.x, -h.y, -h.z}, {-h.x, -h.y, -h.z}, {0, -1, 0}, uv);
    m->RecalculateBounds();
    return m;
}

std::shared_ptr<Mesh> ParapetMesh(glm::vec2 size, float thickness, float height) {
    auto m = std::make_shared<Mesh>();
    m->name = "Parapet";
    const float ox = size.x * 0.5f, oz = size.y * 0.5f, ix = ox - thickness, iz = oz - thickness;
    // Corners of the outer and inner rectangles, going round clockwise seen from above.
    const glm::vec2 outer[4] = {{-ox, -oz}, {-ox, oz}, {ox, oz}, {ox, -oz}};
    const glm::vec2 inner[4] = {{-ix, -iz}, {-ix, iz}, {ix, iz}, {ix, -iz}};
    auto at = [](glm::vec2 p, float y) { return glm::vec3(p.x, y, p.y); };
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        const glm::vec2 e = outer[j] - outer[i];
        const glm::vec3 out = glm::normalize(glm::vec3(-e.y, 0, e.x));
        const float len = glm::length(e);
        // Outside: seen from outside, the corner j is on the viewer's left.
        AddFace(*m, at(outer[j], 0), at(outer[i], 0), at(outer[i], height), at(outer[j], height), out, {len / 2, height / 2});
        // Inside, facing the roof.
        AddFace(*m, at(inner[i], 0), at(inner[j], 0), at(inner[j], height), at(inner[i], height), -out, {len / 2, height / 2});
        // Top.
        AddFace(*m, at(inner[i], height), at(inner[j], height), at(outer[j], height), at(outer[i], height), {0, 1, 0},
                {len / 2, thickness / 2});
    }
    m->RecalculateBounds();
    return m;
}

std::shared_ptr<Mesh> TiledPlane(glm::vec2 size, float tile) {
    auto m = std::make_shared<Mesh>();
    m->name = "TiledPlane";
    tile = std::max(tile, 1e-3f);
    const float x = size.x * 0.5f, z = size.y * 0.5f;
    AddFace(*m, {-x, 0, -z}, {x, 0, -z}, {x, 0, z}, {-x, 0, z}, {0, 1, 0}, {size.x / tile, size.y / tile});
    m->RecalculateBounds();
    return m;
}

std::shared_ptr<Mesh> RoadPieceMesh(const glm::vec3& along, float length, float width, RoadRegion region) {
    auto m = std::make_shared<Mesh>();
    m->name = "RoadPiece";
    const glm::vec3 a = glm::normalize(glm::vec3(along.x, 0, along.z)) * (length * 0.5f);
    const glm::vec3 side = glm::vec3(a.z, 0, -a.x) / (length * 0.5f) * (width * 0.5f);  // to the right
    AddFace(*m, -a - side, -a + side, a + side, a - side, {0, 1, 0}, {1, 1});
    for (glm::vec2& uv : m->uvs) uv.y = region.v0 + (region.v1 - region.v0) * uv.y;
    m->RecalculateBounds();
    return m;
}

std::shared_ptr<Mesh> InProps(const std::shared_ptr<Mesh>& mesh, Prop colour) {
    auto m = std::make_shared<Mesh>(*mesh);
    m->gpuVao = m->gpuVbo = m->gpuIbo = 0;
    const float u = (static_cast<float>(colour) * 4 + 2) / 16.0f;
    for (glm::vec2& uv : m->uvs) uv = {u, 0.5f};
    return m;
}

std::shared_ptr<Mesh> FacadeMesh(const glm::vec3& size) {
    auto m = std::make_shared<Mesh>();
    m->name = "Facade";
    // The picture holds two bays and two floors.
    const float floors = std::max(1.0f, std::round(size.y / kFacadeFloor));
    AddWalls(*m, size, [&](float w, float) {
        return glm::vec2(std::max(1.0f, std::round(w / kFacadeBay)) * 0.5f, floors * 0.5f);
    });
    m->RecalculateBounds();
    return m;
}

}  // namespace platform::vehicles
