/*
 * Builds the meshes and pictures of vehicles in code from a ModelDesc, and the game objects that
 * show them. MakeVehicleModel picks a layout by style, hands a painter to MakeTexture and lets
 * ShellBuilder append faces whose texture coordinates point into that same layout, so picture and
 * mesh must be changed together. Positions are in the vehicle's own frame: x to its right, y up
 * from the ground, z forwards, with the front end at z = desc.front and the back end one length
 * behind it. BuildVehicleModel, MakeWheelLook and BuildWheel turn the results into objects, and
 * BuildShowroomModel runs the whole chain for a vehicle standing on its own.
 */
#include "platform/vehicles/vehicle_models.h"

#include <algorithm>
#include <cmath>

#include "platform/image/painter.h"

namespace platform::vehicles {
namespace {

constexpr float kPi = 3.14159265f;

// A factor above 1 lightens, and each channel stops at 1: 0.95 times 1.08 would be 1.026 and gives
// 1. Alpha is kept as it is.
Color Shade(Color c, float k) { return {std::min(c.r * k, 1.0f), std::min(c.g * k, 1.0f), std::min(c.b * k, 1.0f), c.a}; }

const Color kGlassTop{0.42f, 0.55f, 0.66f, 1}, kGlassBottom{0.1f, 0.14f, 0.2f, 1};
const Color kTrim{0.12f, 0.12f, 0.13f, 1};
const Color kRubber{0.06f, 0.06f, 0.07f, 1};
const Color kHeadlight{1.0f, 0.97f, 0.85f, 1};
const Color kTailLight{0.85f, 0.08f, 0.06f, 1};
const Color kChrome{0.72f, 0.73f, 0.75f, 1};

// A rectangle of the picture, pixels from its top left.
struct Region {
    // y grows downwards here, while heights and texture v grow upwards; Face and the painters' Y()
    // do the flipping.
    float x0, y0, x1, y1;
    float w() const { return x1 - x0; }
    float h() const { return y1 - y0; }
};

// ---- mesh ------------------------------------------------------------------

struct ShellBuilder {
    // Appends to the mesh it refers to, so that mesh must outlive the builder. texW and texH must
    // be the size of the picture the regions were laid out for, since they turn pixels into
    // texture coordinates.
    Mesh& mesh;
    float texW, texH;

    // A face seen from outside, corners from the bottom left as a viewer in
    // front of it sees them, showing `r` of the picture.
    void Face(glm::vec3 bl, glm::vec3 br, glm::vec3 tr, glm::vec3 tl, Region r) {
        // Up times right points at the viewer with these axes: on the right side (0,1,0) x (0,0,1)
        // = (1,0,0), outwards. Corners given in another order turn the normal inwards and reverse
        // the winding.
        const glm::vec3 n = glm::normalize(glm::cross(tl - bl, br - bl));
        // Taken before the four vertices go in, so the indices below count from this face's first
        // corner. Faces share no vertices, which keeps edges hard and lets each face read its own
        // region.
        const auto base = static_cast<uint32_t>(mesh.vertices.size());
        // Half a texel in, so that neighbours in the picture do not bleed.
        const float u0 = (r.x0 + 0.5f) / texW, u1 = (r.x1 - 0.5f) / texW;
        // v runs up from the bottom of the picture, so the region's lower edge (y1) gives the
        // smaller v and lands on the face's bottom corners.
        const float v0 = 1 - (r.y1 - 0.5f) / texH, v1 = 1 - (r.y0 + 0.5f) / texH;
        mesh.vertices.insert(mesh.vertices.end(), {bl, br, tr, tl});
        mesh.normals.insert(mesh.normals.end(), {n, n, n, n});
        mesh.uvs.insert(mesh.uvs.end(), {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}});
        // Two triangles, bottom left, top right, bottom right and bottom left, top left, top
        // right: both run clockwise as the viewer in front sees them.
        mesh.indices.insert(mesh.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    }

    struct Faces {
        Region left, right, front, back, top, bottom;
    };

    // A box from `lo` to `hi` whose top is drawn in by `inset` metres on the
    // sides (x), the front (z+) and the back (z-): a car's glasshouse, or
    // (with no inset) a bus.
    void Prism(glm::vec3 lo, glm::vec3 hi, glm::vec3 inset, const Faces& f, bool bottom = true) {
        const float x0 = lo.x, x1 = hi.x, y0 = lo.y, y1 = hi.y, z0 = lo.z, z1 = hi.z;
        const float tx0 = x0 + inset.x, tx1 = x1 - inset.x, tz0 = z0 + inset.z, tz1 = z1 - inset.y;
        // Each face starts at the corner that is bottom left from outside. Facing the right side
        // the front is at the viewer's right, facing the left side at the viewer's left;
        // SidePainter lays its pictures out the same way.
        Face({x1, y0, z0}, {x1, y0, z1}, {tx1, y1, tz1}, {tx1, y1, tz0}, f.right);
        Face({x0, y0, z1}, {x0, y0, z0}, {tx0, y1, tz0}, {tx0, y1, tz1}, f.left);
        Face({x1, y0, z1}, {x0, y0, z1}, {tx0, y1, tz1}, {tx1, y1, tz1}, f.front);
        Face({x0, y0, z0}, {x1, y0, z0}, {tx1, y1, tz0}, {tx0, y1, tz0}, f.back);
        // The top has the back edge at the bottom of its region and the front edge at the top, the
        // way round in which PaintBus draws the roof.
        Face({tx0, y1, tz0}, {tx1, y1, tz0}, {tx1, y1, tz1}, {tx0, y1, tz1}, f.top);
        if (bottom) Face({x1, y0, z0}, {x0, y0, z0}, {x0, y0, z1}, {x1, y0, z1}, f.bottom);
    }

    // The same region goes on each of the six faces, which suits plain areas of one colour.
    void Box(glm::vec3 centre, glm::vec3 size, Region r) {
        Prism(centre - size * 0.5f, centre + size * 0.5f, glm::vec3(0), {r, r, r, r, r, r});
    }
};

// ---- pictures ---------------------------------------------------------------

// Paints one side of a shell: z (vehicle frame) runs along the picture, the
// front at the left end on the vehicle's left side and at the right end on
// its right side; y (metres above the ground) runs up.
struct SidePainter {
    Painter& p;
    Region r;
    float front, length, bottom, top;
    bool leftSide;

    // The share of the length behind the front decides the pixel, mirrored for the right side. On
    // a 12 m bus 512 pixels long, a point 3 m behind the front lies at 128 on the left side and at
    // 384 on the right.
    float X(float z) const {
        const float t = (front - z) / length;
        return leftSide ? r.x0 + t * r.w() : r.x1 - t * r.w();
    }
    float Y(float y) const { return r.y1 - (y - bottom) / (top - bottom) * r.h(); }
    // Pixels per metre along the length, about 42.7 for 12 m on 512 pixels. Heights have a scale
    // of their own in Y(), so a circle in the picture is only as round on the vehicle as the two
    // scales agree.
    float Scale() const { return r.w() / length; }
    // Ends may come in either order. Which of them has the smaller pixel x depends on the side,
    // and the greater height has the smaller pixel y, hence the sorting.
    void Rect(float zA, float zB, float yA, float yB, Color c, float radius = 0) const {
        p.RoundedRect(std::min(X(zA), X(zB)), Y(std::max(yA, yB)), std::max(X(zA), X(zB)), Y(std::min(yA, yB)),
                      radius * Scale(), c);
    }
    void Glass(float zA, float zB, float yA, float yB) const {
        const float x0 = std::min(X(zA), X(zB)), x1 = std::max(X(zA), X(zB));
        p.VerticalGradient(x0, Y(std::max(yA, yB)), x1, Y(std::min(yA, yB)), kGlassTop, kGlassBottom);
    }
    // The wheel's centre is one radius above the ground, and the opening is 10 cm wider than the
    // wheel all round. The circle therefore reaches below the body's lower edge, and the clip set
    // by the caller cuts it off there.
    void Arch(float z, float radius) const {
        p.Circle(X(z), Y(radius), (radius + 0.1f) * Scale(), kRubber);
    }
};

// Front or back: x runs across (the viewer's left is the vehicle's right on
// the front, its left on the back), y up.
struct EndPainter {
    Painter& p;
    Region r;
    float halfWidth, bottom, top;
    // Not mirrored between front and back: u is counted from the viewer's left on both, as the
    // corners in Prism are. Something meant for one side of the vehicle needs the opposite sign of
    // u on the two ends.
    float X(float u) const { return r.x0 + (u + halfWidth) / (2 * halfWidth) * r.w(); }  // u: -half..half, left to right
    float Y(float y) const { return r.y1 - (y - bottom) / (top - bottom) * r.h(); }
    float Scale() const { return r.w() / (2 * halfWidth); }
    void Rect(float uA, float uB, float yA, float yB, Color c, float radius = 0) const {
        p.RoundedRect(X(std::min(uA, uB)), Y(std::max(yA, yB)), X(std::max(uA, uB)), Y(std::min(yA, yB)),
                      radius * Scale(), c);
    }
    void Glass(float uA, float uB, float yA, float yB) const {
        p.VerticalGradient(X(std::min(uA, uB)), Y(std::max(yA, yB)), X(std::max(uA, uB)), Y(std::min(yA, yB)), kGlassTop,
                           kGlassBottom);
    }
};

// Set before painting a region: shapes such as wheel arches run over the edge and would otherwise
// show up on the part that lies next to it in the picture.
void Clip(Painter& p, Region r) { p.SetClip(r.x0, r.y0, r.x1, r.y1); }

// Side windows from `zFront` back to `zRear` between heights y0 and y1, in
// panes about `pane` metres long with pillars between.
void WindowBand(const SidePainter& s, float zFront, float zRear, float y0, float y1, float pane, Color pillar) {
    const float span = zFront - zRear;
    // Also catches a negative span, which comes up when the doors of a short bus leave no room
    // between them.
    if (span <= 0.2f) return;
    // The pane length is adjusted to fill the span evenly: 9.65 m with panes of 1.45 m gives 6.66,
    // so 7 panes of about 1.38 m and 6 pillars.
    const int n = std::max(1, static_cast<int>(std::round(span / pane)));
    // The order makes the picture: a dark frame 6 cm larger all round, the glass over it, then the
    // pillars over the glass.
    s.Rect(zFront + 0.06f, zRear - 0.06f, y0 - 0.06f, y1 + 0.06f, kTrim, 0.1f);
    s.Glass(zFront, zRear, y0, y1);
    for (int i = 1; i < n; ++i) {
        const float z = zFront - span * static_cast<float>(i) / static_cast<float>(n);
        s.Rect(z + 0.05f, z - 0.05f, y0, y1, pillar);
    }
}

// zFront is the door's front edge, and the width runs back from there. For 1.2 m the two panes lie
// 0.05 to 0.57 m and 0.63 to 1.15 m behind it, and the dark ground between them reads as the split
// between the leaves.
void Door(const SidePainter& s, float zFront, float width, float y0, float y1) {
    s.Rect(zFront + 0.05f, zFront - width - 0.05f, y0 - 0.02f, y1 + 0.05f, kTrim, 0.06f);
    s.Glass(zFront - 0.05f, zFront - width * 0.5f + 0.03f, y0 + 0.1f, y1 - 0.05f);
    s.Glass(zFront - width * 0.5f - 0.03f, zFront - width + 0.05f, y0 + 0.1f, y1 - 0.05f);
}

// Regions for a picture of 512 by 512, the size given to MakeTexture and ShellBuilder for buses.
// They must not overlap, except where two parts are meant to share their paint.
struct BusLayout {
    Region left{0, 0, 512, 128}, right{0, 128, 512, 256};
    Region front{0, 256, 208, 512}, back{208, 256, 416, 512};
    Region roof{416, 256, 496, 512}, trim{496, 256, 512, 512};
};

// Draws only what differs from the body colour, which MakeTexture has already laid over the
// picture. Later shapes cover earlier ones, so the order of the steps within a region matters.
// `axles` has to include the extra axles, or their wheels would stand before an unbroken side.
void PaintBus(Painter& p, const ModelDesc& d, const BusLayout& at, const std::vector<float>& axles) {
    const float L = d.size.z, H = d.size.y, W = d.size.x, rear = d.front - L, bottom = d.clearance;
    const ModelStyle style = d.style;
    const Color skirt = Shade(d.paint, 0.75f);
    const Color pillar = style == ModelStyle::Coach ? kTrim : Shade(d.paint, 0.9f);
    const float joint = d.front - L * 0.6f;  // articulated: the bellows
    for (bool leftSide : {true, false}) {
        const Region r = leftSide ? at.left : at.right;
        Clip(p, r);
        const SidePainter s{p, r, d.front, L, bottom, H, leftSide};
        s.Rect(d.front, rear, bottom, bottom + 0.3f, skirt);
        // Foot and top of the main row of windows, in metres above the ground. The double-decker's
        // top is a fixed 2.15 so that the row stays in the lower deck, clear of the upper one that
        // starts at 2.75.
        float w0 = 1.35f, w1 = H - 0.4f;
        if (style == ModelStyle::Coach) w0 = 1.75f, w1 = H - 0.3f;
        if (style == ModelStyle::SchoolBus) w0 = 1.45f, w1 = H - 0.55f;
        if (style == ModelStyle::DoubleDecker) w0 = 1.3f, w1 = 2.15f;
        // Livery under the windows.
        if (style == ModelStyle::CityBus || style == ModelStyle::ArticulatedBus)
            s.Rect(d.front, rear, w0 - 0.22f, w0 - 0.12f, {0.95f, 0.95f, 0.93f, 1});
        if (style == ModelStyle::SchoolBus)
            for (float y : {w0 - 0.25f, 1.0f}) s.Rect(d.front, rear, y, y + 0.08f, kRubber);
        // A darker wedge, 0.6 m high at the back end and running to a point 15% of the length
        // behind the front. It stays below the coach's windows, which start at 1.75.
        if (style == ModelStyle::Coach)
            p.Polygon({{s.X(rear), s.Y(1.55f)}, {s.X(rear), s.Y(0.95f)}, {s.X(d.front - L * 0.3f), s.Y(0.95f)},
                       {s.X(d.front - L * 0.15f), s.Y(1.2f)}},
                      Shade(d.paint, 0.6f));
        // Windows, the driver's at the front left; on the right the doors
        // break the band.
        const float firstPane = d.front - 0.25f;
        if (leftSide) {
            WindowBand(s, firstPane, d.front - 1.7f, w0, w1, 1.4f, pillar);
            WindowBand(s, d.front - 1.85f, rear + 0.5f, w0, w1, 1.45f, pillar);
        } else {
            const float door1 = d.front - 0.3f, doorW = 1.2f;
            // Front edge of the second door. Adding half the door's width centres it on the middle
            // of the bus: at 12 m it runs from 5.4 to 6.6 m behind the front. The coach has it
            // further back, starting at 55% of the length.
            const float door2 = style == ModelStyle::Coach ? d.front - L * 0.55f : d.front - L * 0.5f + doorW * 0.5f;
            // The limit of 0.35 m below the roof matters for the coach, whose windows end only 0.3
            // m below it.
            Door(s, door1, doorW, bottom + 0.25f, std::min(w1, H - 0.35f));
            WindowBand(s, door1 - doorW - 0.15f, door2 + 0.15f, w0, w1, 1.45f, pillar);
            Door(s, door2, doorW, bottom + 0.25f, std::min(w1, H - 0.35f));
            WindowBand(s, door2 - doorW - 0.15f, rear + 0.5f, w0, w1, 1.45f, pillar);
            // Painted over the window band just drawn. It starts 1 m behind the joint, and the
            // bellows end at 0.6 m, so they do not cover it when they are painted below.
            if (style == ModelStyle::ArticulatedBus) Door(s, joint - 1.0f, doorW, bottom + 0.25f, std::min(w1, H - 0.35f));
        }
        if (style == ModelStyle::DoubleDecker) WindowBand(s, d.front - 0.3f, rear + 0.4f, 2.75f, H - 0.35f, 1.5f, pillar);
        if (style == ModelStyle::ArticulatedBus) {
            // Comes after the windows, since the bellows have to hide the glass on both sides of
            // the joint over the full height.
            s.Rect(joint + 0.6f, joint - 0.6f, bottom, H, {0.18f, 0.18f, 0.2f, 1});
            for (float z = joint - 0.5f; z <= joint + 0.5f; z += 0.2f) s.Rect(z + 0.04f, z - 0.04f, bottom, H, {0.3f, 0.3f, 0.32f, 1});
        }
        // After skirt, windows and doors, so that the openings cut into whatever is above the
        // wheels.
        for (float z : axles) s.Arch(z, d.wheelRadius);
        // Indicator lamps at the corners.
        s.Rect(d.front - 0.05f, d.front - 0.35f, bottom + 0.35f, bottom + 0.5f, {1, 0.6f, 0.1f, 1}, 0.05f);
    }

    {  // front
        Clip(p, at.front);
        const EndPainter e{p, at.front, W * 0.5f, bottom, H};
        const float hw = W * 0.5f;
        e.Rect(-hw, hw, bottom, bottom + 0.35f, kTrim);  // bumper
        float s0 = 1.15f, s1 = H - 0.55f;
        if (style == ModelStyle::DoubleDecker) s1 = 2.3f;
        if (style == ModelStyle::Coach) s0 = 1.35f, s1 = H - 0.35f;
        e.Rect(-hw + 0.08f, hw - 0.08f, s0 - 0.06f, s1 + 0.06f, kTrim, 0.12f);
        e.Glass(-hw + 0.14f, hw - 0.14f, s0, s1);
        e.Rect(-0.03f, 0.03f, s0, s1, kTrim);  // the wiper post between the two panes
        if (style == ModelStyle::DoubleDecker) {
            e.Rect(-hw + 0.1f, hw - 0.1f, 2.7f, H - 0.4f, kTrim, 0.1f);
            e.Glass(-hw + 0.16f, hw - 0.16f, 2.76f, H - 0.46f);
        }
        // Destination sign over the windscreen.
        const float signTop = style == ModelStyle::DoubleDecker ? H - 0.05f : H - 0.08f;
        if (style != ModelStyle::Coach) {
            // The sign fits between the glass and the roof edge. On a single-decker the windscreen
            // ends 0.55 m below the roof, so the sign runs from 0.45 to 0.13 m below it; on a
            // double-decker it starts at 0.38 m, just above the upper window's frame.
            const float sy0 = style == ModelStyle::DoubleDecker ? H - 0.38f : s1 + 0.1f;
            e.Rect(-hw + 0.3f, hw - 0.3f, sy0, std::min(signTop, sy0 + 0.32f), kRubber, 0.04f);
            for (int i = 0; i < 6; ++i) {
                // Six amber blocks stand in for lettering. Each has a sixth of the width to itself
                // and fills two thirds of that, which leaves the gaps.
                const float u = -hw + 0.55f + static_cast<float>(i) * (W - 1.1f) / 6;
                e.Rect(u, u + (W - 1.1f) / 9, sy0 + 0.09f, sy0 + 0.23f, {1, 0.62f, 0.1f, 1});
            }
        }
        for (float side : {-1.0f, 1.0f}) {
            const float u = side * (hw - 0.38f);
            e.Rect(u - 0.22f, u + 0.22f, bottom + 0.45f, bottom + 0.66f, kHeadlight, 0.06f);
            e.Rect(u - 0.22f, u + 0.22f, bottom + 0.7f, bottom + 0.8f, {1, 0.6f, 0.1f, 1}, 0.03f);
        }
        if (style == ModelStyle::SchoolBus) e.Rect(-hw, hw, bottom + 0.35f, bottom + 0.42f, kRubber);
    }
    {  // back
        Clip(p, at.back);
        const EndPainter e{p, at.back, W * 0.5f, bottom, H};
        const float hw = W * 0.5f;
        e.Rect(-hw, hw, bottom, bottom + 0.35f, kTrim);
        // The double-decker's back window belongs to the upper deck, which leaves a taller panel
        // below it.
        const float r0 = style == ModelStyle::DoubleDecker ? 2.8f : 1.9f;
        e.Rect(-hw + 0.25f, hw - 0.25f, r0, H - 0.45f, kTrim, 0.1f);
        e.Glass(-hw + 0.3f, hw - 0.3f, r0 + 0.05f, H - 0.5f);
        // Slats every 12 cm up to 0.3 m below the window. With the body starting at 0.3 and the
        // window at 1.9 they run from 0.8 to 1.52, seven in all.
        for (float y = bottom + 0.5f; y < r0 - 0.3f; y += 0.12f) e.Rect(-hw + 0.4f, hw - 0.4f, y, y + 0.05f, Shade(d.paint, 0.7f));
        for (float side : {-1.0f, 1.0f}) {
            const float u = side * (hw - 0.22f);
            e.Rect(u - 0.12f, u + 0.12f, bottom + 0.45f, bottom + 0.95f, kTailLight, 0.05f);
        }
    }
    {  // roof: x across, the front at the top of the region
        Clip(p, at.roof);
        const Region& r = at.roof;
        p.Rect(r.x0, r.y0, r.x1, r.y1, Shade(d.paint, 1.08f));
        // Hides nothing but the vertical mapping of the roof: the front end lands on the region's
        // top row, to match the top face in Prism.
        auto Y = [&](float z) { return r.y0 + (d.front - z) / L * r.h(); };
        if (style != ModelStyle::DoubleDecker) {
            const float z = d.front - L * 0.35f;
            p.RoundedRect(r.x0 + r.w() * 0.2f, Y(z + 1.2f), r.x1 - r.w() * 0.2f, Y(z - 1.2f), 4, {0.72f, 0.72f, 0.74f, 1});
        }
        // On a 12 m bus the patches lie 2, 5.6 and 9.2 m behind the front. A bus of 3 m or less
        // gets none, as the first one would already be past the limit.
        for (float z = d.front - 2; z > rear + 1; z -= L * 0.3f)
            p.Rect(r.x0 + r.w() * 0.35f, Y(z + 0.4f), r.x1 - r.w() * 0.35f, Y(z - 0.4f), Shade(d.paint, 0.8f));
    }
    Clip(p, at.trim);
    p.Rect(at.trim.x0, at.trim.y0, at.trim.x1, at.trim.y1, {0.14f, 0.14f, 0.15f, 1});
    p.ClearClip();
}

// Regions for a picture of 256 by 256. PaintCar leaves `roof` alone, so it keeps the body colour;
// the tops of both the body and the glasshouse read it.
struct CarLayout {
    Region bodyLeft{0, 0, 256, 48}, bodyRight{0, 48, 256, 96};
    Region cabinLeft{0, 96, 160, 144}, cabinRight{0, 144, 160, 192};
    Region bodyFront{160, 96, 256, 144}, bodyBack{160, 144, 256, 192};
    Region windscreen{0, 192, 96, 256}, rearWindow{96, 192, 192, 256};
    Region roof{192, 192, 240, 256}, trim{240, 192, 256, 256}, hood{192, 192, 240, 256};
};

struct CarShape {
    float bodyTop, cabinTop, cabinFront, cabinRear;  // heights and z of the glasshouse's foot
    glm::vec3 inset;                                 // sides, front, back
};

// Used by PaintCar and by MakeVehicleModel, so that painted seams and windows meet the edges of
// the mesh. A car 4.5 m long and 1.5 m high with 0.2 m clearance has its body top at 0.85, and a
// glasshouse starting 1.35 m and ending 3.78 m behind the front.
CarShape ShapeOf(const ModelDesc& d) {
    CarShape c;
    const float L = d.size.z;
    c.bodyTop = d.clearance + (d.size.y - d.clearance) * 0.5f;
    c.cabinTop = d.size.y;
    c.cabinFront = d.front - L * 0.3f;
    c.cabinRear = d.front - L * 0.84f;
    c.inset = {0.1f, 0.45f, 0.3f};
    return c;
}

void PaintCar(Painter& p, const ModelDesc& d, const CarLayout& at, const std::vector<float>& axles) {
    const CarShape c = ShapeOf(d);
    const float L = d.size.z, W = d.size.x, rear = d.front - L;
    for (bool leftSide : {true, false}) {
        const Region r = leftSide ? at.bodyLeft : at.bodyRight;
        Clip(p, r);
        const SidePainter s{p, r, d.front, L, d.clearance, c.bodyTop, leftSide};
        s.Rect(d.front, rear, d.clearance, d.clearance + 0.12f, Shade(d.paint, 0.7f));
        // Three dark seams, 3 cm wide, mark the front, middle and rear edges of the doors.
        for (float z : {c.cabinFront + 0.1f, (c.cabinFront + c.cabinRear) * 0.5f, c.cabinRear + 0.15f})
            s.Rect(z + 0.015f, z - 0.015f, d.clearance + 0.12f, c.bodyTop, Shade(d.paint, 0.6f));
        for (float z : {c.cabinFront - 0.25f, (c.cabinFront + c.cabinRear) * 0.5f - 0.25f})
            s.Rect(z, z - 0.2f, c.bodyTop - 0.15f, c.bodyTop - 0.1f, kChrome);
        for (float z : axles) s.Arch(z, d.wheelRadius);
        // The glasshouse: two windows with the pillar between.
        const Region g = leftSide ? at.cabinLeft : at.cabinRight;
        Clip(p, g);
        // The glasshouse has a painter of its own, measured along its foot. The mesh narrows
        // towards the roof, and the picture is squeezed in with it.
        const SidePainter cs{p, g, c.cabinFront, c.cabinFront - c.cabinRear, c.bodyTop, c.cabinTop, leftSide};
        const float mid = (c.cabinFront + c.cabinRear) * 0.5f;
        // The two panes stop 6 cm either side of the middle, so the pillar is simply body colour
        // left showing.
        cs.Glass(c.cabinFront - 0.35f, mid + 0.06f, c.bodyTop + 0.06f, c.cabinTop - 0.08f);
        cs.Glass(mid - 0.06f, c.cabinRear + 0.25f, c.bodyTop + 0.06f, c.cabinTop - 0.08f);
    }
    {
        Clip(p, at.bodyFront);
        const EndPainter e{p, at.bodyFront, W * 0.5f, d.clearance, c.bodyTop};
        const float hw = W * 0.5f;
        e.Rect(-hw, hw, d.clearance, d.clearance + 0.12f, kTrim);
        e.Rect(-0.4f, 0.4f, d.clearance + 0.16f, c.bodyTop - 0.12f, kTrim, 0.05f);
        for (float side : {-1.0f, 1.0f}) e.Rect(side * (hw - 0.28f) - 0.18f, side * (hw - 0.28f) + 0.18f, c.bodyTop - 0.24f, c.bodyTop - 0.08f, kHeadlight, 0.05f);
    }
    {
        Clip(p, at.bodyBack);
        const EndPainter e{p, at.bodyBack, W * 0.5f, d.clearance, c.bodyTop};
        const float hw = W * 0.5f;
        e.Rect(-hw, hw, d.clearance, d.clearance + 0.12f, kTrim);
        for (float side : {-1.0f, 1.0f}) e.Rect(side * (hw - 0.22f) - 0.16f, side * (hw - 0.22f) + 0.16f, c.bodyTop - 0.22f, c.bodyTop - 0.06f, kTailLight, 0.04f);
        e.Rect(-0.25f, 0.25f, d.clearance + 0.16f, d.clearance + 0.26f, {0.9f, 0.9f, 0.85f, 1});
    }
    for (Region r : {at.windscreen, at.rearWindow}) {
        Clip(p, r);
        p.Rect(r.x0, r.y0, r.x1, r.y1, kTrim);
        // The frame is 3 pixels wide, not a width in metres.
        p.VerticalGradient(r.x0 + 3, r.y0 + 3, r.x1 - 3, r.y1 - 3, kGlassTop, kGlassBottom);
    }
    Clip(p, at.trim);
    p.Rect(at.trim.x0, at.trim.y0, at.trim.x1, at.trim.y1, {0.14f, 0.14f, 0.15f, 1});
    p.ClearClip();
}

// Bike: small swatches of colour, one per part.
struct BikeLayout {
    Region paint{0, 0, 16, 16}, black{16, 0, 32, 16}, chrome{32, 0, 48, 16}, light{48, 0, 64, 16};
};

// The `paint` swatch is not drawn: it keeps the colour the picture was filled with.
void PaintBike(Painter& p, const BikeLayout& at) {
    p.Rect(at.black.x0, at.black.y0, at.black.x1, at.black.y1, kRubber);
    p.Rect(at.chrome.x0, at.chrome.y0, at.chrome.x1, at.chrome.y1, kChrome);
    p.Rect(at.light.x0, at.light.y0, at.light.x1, at.light.y1, kHeadlight);
}

}  // namespace

// Matches exactly, including case. Any other name, an empty one too, gives a city bus.
ModelStyle BusStyleNamed(const std::string& name) {
    if (name == "Coach") return ModelStyle::Coach;
    if (name == "DoubleDecker") return ModelStyle::DoubleDecker;
    if (name == "SchoolBus") return ModelStyle::SchoolBus;
    if (name == "ArticulatedBus") return ModelStyle::ArticulatedBus;
    return ModelStyle::CityBus;
}

// Works on a copy of the description, which is returned in the model with its size corrected. Mesh
// and material are shared pointers or handles made once here, so build the model once and pass it
// to BuildVehicleModel for each object.
VehicleModel MakeVehicleModel(const ModelDesc& desc) {
    VehicleModel m;
    m.desc = desc;
    ModelDesc& d = m.desc;
    d.size = glm::max(d.size, glm::vec3(0.3f));
    const float L = d.size.z, W = d.size.x, H = d.size.y, rear = d.front - L;
    if (!d.axles.empty()) {
        // Long models carry a trailing axle of their own.
        const float last = *std::min_element(d.axles.begin(), d.axles.end());
        // More than 5 m of body behind the rearmost axle gets another axle 2.6 m from the back
        // end. An 18 m bus whose second axle is 8.5 m behind the front has 9.5 m left and gets one
        // at 15.4 m. Without any axles given, none is added.
        if (last - rear > 5.0f) m.extraAxles.push_back(rear + 2.6f);
    }
    // Arches are painted for the given and the added axles alike; whoever places wheels has to use
    // both lists too, as BuildShowroomModel does.
    std::vector<float> arches = d.axles;
    arches.insert(arches.end(), m.extraAxles.begin(), m.extraAxles.end());

    m.shell = std::make_shared<Mesh>();
    m.material = Material::Create("Paint", Color::White());
    std::shared_ptr<Texture2D> picture;
    if (d.style == ModelStyle::Car) {
        const CarLayout at;
        // The lambda takes copies, so it does not depend on this function's locals when it is run.
        picture = MakeTexture(256, 256, d.paint, [d, at, arches](Painter& p) { PaintCar(p, d, at, arches); });
        m.shell->name = "CarShell";
        ShellBuilder b{*m.shell, 256, 256};
        const CarShape c = ShapeOf(d);
        const float hw = W * 0.5f;
        b.Prism({-hw, d.clearance, rear}, {hw, c.bodyTop, d.front}, glm::vec3(0),
                {at.bodyLeft, at.bodyRight, at.bodyFront, at.bodyBack, at.roof, at.trim});
        // Set in 5 cm from each side of the body and without an underside, which the body's top
        // would hide.
        b.Prism({-hw + 0.05f, c.bodyTop, c.cabinRear}, {hw - 0.05f, c.cabinTop, c.cabinFront}, c.inset,
                {at.cabinLeft, at.cabinRight, at.windscreen, at.rearWindow, at.roof, at.trim}, false);
        // Seen from the driver's seat: the dashboard under the windscreen.
        b.Box({0, c.bodyTop + 0.08f, c.cabinFront - 0.25f}, {W - 0.3f, 0.16f, 0.3f}, at.trim);
        // Left of the middle, 20 cm above the top of the dashboard and 15 cm behind its rear edge,
        // so that the dashboard shows only low in the view.
        m.driverEye = {-0.35f, c.bodyTop + 0.36f, c.cabinFront - 0.55f};
    } else if (d.style == ModelStyle::Bike) {
        const BikeLayout at;
        picture = MakeTexture(64, 16, d.paint, [at](Painter& p) { PaintBike(p, at); });
        m.shell->name = "BikeShell";
        // No eye object is made for a bike, so VehicleCamera falls back to a point worked out from
        // the model's bounds.
        m.hasDriverEye = false;
        ShellBuilder b{*m.shell, 64, 16};
        // Heights are counted from the wheel's centre and lengths from the middle or the front, so
        // the parts move with the wheel size and the length but do not grow.
        const float mid = (d.front + rear) * 0.5f, r = d.wheelRadius;
        b.Box({0, r + 0.25f, mid + 0.15f}, {0.28f, 0.22f, 0.5f}, at.paint);          // tank
        b.Box({0, r + 0.22f, mid - 0.35f}, {0.26f, 0.1f, 0.55f}, at.black);          // seat
        b.Box({0, r + 0.0f, mid}, {0.22f, 0.28f, 0.45f}, at.chrome);                 // engine
        b.Box({0, r + 0.02f, mid - 0.55f}, {0.3f, 0.14f, 0.5f}, at.paint);           // tail
        b.Box({0, r + 0.1f, d.front - 0.45f}, {0.06f, 0.6f, 0.06f}, at.chrome);      // fork
        b.Box({0, r + 0.45f, d.front - 0.5f}, {0.7f, 0.04f, 0.04f}, at.black);       // handlebar
        b.Box({0, r + 0.32f, d.front - 0.35f}, {0.16f, 0.14f, 0.08f}, at.light);     // headlamp
        b.Box({0.12f, r - 0.12f, mid - 0.4f}, {0.08f, 0.08f, 0.7f}, at.chrome);      // exhaust
    } else {
        const BusLayout at;
        picture = MakeTexture(512, 512, d.paint, [d, at, arches](Painter& p) { PaintBus(p, d, at, arches); });
        m.shell->name = "BusShell";
        ShellBuilder b{*m.shell, 512, 512};
        const float hw = W * 0.5f;
        b.Prism({-hw, d.clearance, rear}, {hw, H, d.front}, glm::vec3(0),
                {at.left, at.right, at.front, at.back, at.roof, at.trim});
        // The driver's cab as the driver sees it: dashboard, the pillars at
        // the windscreen's sides and the sign box over it.
        const float eyeY = std::min(H - 0.85f, d.style == ModelStyle::Coach ? 2.6f : 2.25f);
        m.driverEye = {-hw + 0.75f, eyeY, d.front - 0.6f};
        b.Box({0, eyeY - 0.45f, d.front - 0.3f}, {W - 0.3f, 0.18f, 0.45f}, at.trim);
        const float pillarFoot = eyeY - 0.4f, pillarTop = H - 0.03f;
        for (float side : {-1.0f, 1.0f})
            b.Box({side * (hw - 0.1f), (pillarFoot + pillarTop) * 0.5f, d.front - 0.12f}, {0.12f, pillarTop - pillarFoot, 0.1f},
                  at.trim);
        b.Box({0, H - 0.18f, d.front - 0.15f}, {W - 0.2f, 0.28f, 0.14f}, at.trim);
    }
    // Has to come after the last Box or Prism, since parts added later would lie outside the
    // bounds.
    m.shell->RecalculateBounds();
    m.material->name = m.shell->name;
    m.material->mainTexture = picture;
    return m;
}

// `parent` must have the vehicle's frame, with its origin on the ground, because mesh and eye are
// placed in it unchanged. The name "DriverEye" is what VehicleCamera searches for under its
// target; renaming it here alone would lose the driver's viewpoint.
GameObject* BuildVehicleModel(const VehicleModel& model, Transform* parent, const std::string& name) {
    GameObject* go = GameObject::Create(name, parent);
    auto* r = go->AddComponent<MeshRenderer>();
    r->mesh = model.shell;
    r->sharedMaterial = model.material;
    if (model.hasDriverEye) {
        GameObject* eye = GameObject::Create("DriverEye", go->transform());
        eye->transform()->SetLocalPosition(model.driverEye);
    }
    return go;
}

// Makes one mesh and material for wheels of this radius and width, to be shared by the wheels
// built from it. The axle runs along x through the origin.
WheelLook MakeWheelLook(float radius, float width, Color rim) {
    // The picture: a black tyre round a rim with five spokes; the tread
    // reads a corner, which is tyre black too.
    auto t = MakeTexture(64, 64, kRubber, [rim](Painter& p) {
        // The rim takes 64% of the radius, about 20.5 of 32 pixels; what lies outside it stays
        // tyre black.
        const float c = 32, rr = 32 * 0.64f;
        p.Circle(c, c, rr, rim);
        p.Circle(c, c, rr * 0.78f, Shade(rim, 0.55f));
        for (int i = 0; i < 5; ++i) {
            const float a = 2 * kPi * static_cast<float>(i) / 5;
            // Spokes reach 85% of the rim's radius, past the dark disc at 78%, so that they join
            // the ring left around it.
            p.Line({c, c}, {c + std::cos(a) * rr * 0.85f, c + std::sin(a) * rr * 0.85f}, 5, rim);
        }
        p.Circle(c, c, rr * 0.25f, Shade(rim, 1.15f));
        p.Circle(c, c, rr * 0.1f, kTrim);
    });

    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Wheel";
    const int segments = 14;
    const float hx = width * 0.5f;
    const glm::vec2 tread(0.03f, 0.97f);
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2 * kPi * static_cast<float>(i) / segments, a1 = 2 * kPi * static_cast<float>(i + 1) / segments;
        const glm::vec3 p0(0, std::cos(a0) * radius, std::sin(a0) * radius), p1(0, std::cos(a1) * radius, std::sin(a1) * radius);
        // One normal for the whole strip, pointing out through its middle, so the tread is shaded
        // as 14 flat faces.
        const glm::vec3 n = glm::normalize(p0 + p1);
        const auto base = static_cast<uint32_t>(mesh->vertices.size());
        mesh->vertices.insert(mesh->vertices.end(), {p0 + glm::vec3(-hx, 0, 0), p0 + glm::vec3(hx, 0, 0),
                                                     p1 + glm::vec3(hx, 0, 0), p1 + glm::vec3(-hx, 0, 0)});
        mesh->normals.insert(mesh->normals.end(), {n, n, n, n});
        mesh->uvs.insert(mesh->uvs.end(), {tread, tread, tread, tread});
        mesh->indices.insert(mesh->indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    }
    for (float side : {-1.0f, 1.0f}) {
        const glm::vec3 n(side, 0, 0);
        const auto centre = static_cast<uint32_t>(mesh->vertices.size());
        mesh->vertices.push_back({side * hx, 0, 0});
        mesh->normals.push_back(n);
        mesh->uvs.push_back({0.5f, 0.5f});
        // One vertex more than there are segments: the last repeats the first, so the triangles
        // below can use a + 1 without wrapping round.
        for (int i = 0; i <= segments; ++i) {
            const float a = 2 * kPi * static_cast<float>(i) / segments;
            mesh->vertices.push_back({side * hx, std::cos(a) * radius, std::sin(a) * radius});
            mesh->normals.push_back(n);
            mesh->uvs.push_back({0.5f + std::sin(a) * 0.5f, 0.5f + std::cos(a) * 0.5f});
        }
        for (int i = 0; i < segments; ++i) {
            const auto a = centre + 1 + static_cast<uint32_t>(i);
            // The angle runs from the top towards the front, which is clockwise seen from the
            // right and anticlockwise from the left. The left disc swaps two corners to face
            // outwards as well.
            if (side > 0) mesh->indices.insert(mesh->indices.end(), {centre, a, a + 1});
            else mesh->indices.insert(mesh->indices.end(), {centre, a + 1, a});
        }
    }
    mesh->RecalculateBounds();
    WheelLook look;
    look.mesh = mesh;
    look.material = Material::Create("Wheel", Color::White());
    look.material->mainTexture = t;
    return look;
}

GameObject* BuildWheel(const WheelLook& look, Transform* parent, int index, const glm::vec3& centre, float width,
                       float bodyHalfWidth) {
    GameObject* w = GameObject::Create("Wheel" + std::to_string(index), parent);
    w->transform()->SetLocalPosition(centre);
    GameObject* mesh = GameObject::Create("Mesh", w->transform());
    // How far the mesh moves out so that its outer face stands 2 cm proud of the body, never
    // inwards. With a half width of 1.25, a centre at 1.08 and a wheel 0.3 wide it is 0.04, and
    // the face ends at 1.27. The wheel object itself stays on the given centre; only its child
    // moves.
    const float out = std::max(0.0f, bodyHalfWidth - std::abs(centre.x) - width * 0.5f + 0.02f);
    mesh->transform()->SetLocalPosition({centre.x < 0 ? -out : out, 0, 0});
    auto* r = mesh->AddComponent<MeshRenderer>();
    r->mesh = look.mesh;
    r->sharedMaterial = look.material;
    return w;
}

// Takes the description by value because it fills in missing axles. Axles passed by the caller are
// used as they are.
GameObject* BuildShowroomModel(ModelDesc desc, Transform* parent, const std::string& name) {
    const float L = desc.size.z, rear = desc.front - L;
    if (desc.axles.empty()) {
        if (desc.style == ModelStyle::Car) desc.axles = {desc.front - L * 0.18f, rear + L * 0.19f};
        else if (desc.style == ModelStyle::Bike) desc.axles = {desc.front - 0.3f, rear + 0.3f};
        else desc.axles = {desc.front - 2.4f, rear + std::min(3.2f, L * 0.25f)};
        // Over 14 m the second axle moves to 8.5 m behind the front. That leaves more than 5 m of
        // body behind it, so MakeVehicleModel adds the trailing axle: at 18 m the axles are 2.4,
        // 8.5 and 15.4 m behind the front.
        if (desc.style != ModelStyle::Car && desc.style != ModelStyle::Bike && L > 14) desc.axles.back() = desc.front - 8.5f;
    }
    const VehicleModel model = MakeVehicleModel(desc);
    GameObject* root = GameObject::Create(name, parent);
    BuildVehicleModel(model, root->transform(), "Body");
    const bool bike = desc.style == ModelStyle::Bike;
    const float width = bike ? 0.12f : (desc.style == ModelStyle::Car ? 0.25f : 0.3f);
    const WheelLook look = MakeWheelLook(desc.wheelRadius, width);
    GameObject* wheels = GameObject::Create("Wheels", root->transform());
    std::vector<float> axles = desc.axles;
    axles.insert(axles.end(), model.extraAxles.begin(), model.extraAxles.end());
    const float hw = desc.size.x * 0.5f, track = bike ? 0.0f : hw - width * 0.5f - 0.02f;
    // Numbers run on from axle to axle, left before right, so with two wheels to an axle Wheel0
    // and Wheel1 share the first axle in the list.
    int index = 0;
    for (float z : axles)
        for (float side : bike ? std::vector<float>{0.0f} : std::vector<float>{-1.0f, 1.0f})
            BuildWheel(look, wheels->transform(), index++, {side * track, desc.wheelRadius, z}, width, hw);
    return root;
}

}  // namespace platform::vehicles
