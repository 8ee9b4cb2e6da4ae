#pragma once
// The box round what an object shows, in the object's own frame: what a
// camera frames and what a marker on screen outlines.
#include "platform/physics/collider.h"

namespace platform {
class Transform;
}

namespace platform::vehicles {

/// The bounds of the enabled, non-empty meshes on `t` and its active
/// children, in `t`'s frame; with `opaqueOnly`, transparent ones (glass, a
/// shadow blob) are left out. False, with `out` untouched, when none counts.
bool LocalMeshBounds(const Transform& t, bool opaqueOnly, Bounds& out);

}  // namespace platform::vehicles
