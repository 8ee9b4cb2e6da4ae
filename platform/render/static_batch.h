#pragma once
// Static batching: the renderers of a part of the scene that never moves
// (the city's roads, kerbs, facades, poles) are merged into a few large
// meshes, one per material and per square cell of the ground, so that a
// frame draws the city in tens of draws instead of thousands and the cells
// out of view are still culled whole.
//
// The merged renderers go: a renderer alone on a childless object takes
// its object with it; otherwise only the renderer is removed (the object
// keeps its colliders and children). Transparent materials and disabled
// renderers, or renderers on inactive objects, are left as they are. Meshes
// are copied into the batches in the root's frame, so the root itself may
// stand anywhere, but nothing under it may move afterwards.
#include "platform/core/game_object.h"

namespace platform {

struct StaticBatchResult {
    int renderersMerged = 0;
    int batches = 0;
};

/// Merges under `root`; `cellSize` metres per cell side (x and z of the
/// world). The batches are children of `root` named "Batch <material>".
StaticBatchResult CombineStatic(GameObject* root, float cellSize = 120);

}  // namespace platform
