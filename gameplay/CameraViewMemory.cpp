/*
 * Carries the chosen camera view over between sessions. Start applies the stored view to the
 * camera, and LateUpdate saves a view changed on the camera itself. SetCameraDefault sets it from
 * outside, with or without a live camera. stored_ mirrors the saved index, so the store is written
 * on a change and not every frame.
 */
#include "gameplay/CameraViewMemory.h"

#include <algorithm>

#include "frontend/Constants.h"
#include "platform/prefs/player_prefs.h"

namespace gameplay {
namespace {

int DefaultViewCount() { return static_cast<int>(platform::vehicles::VehicleCamera::DefaultViews().size()); }

}  // namespace

int CameraViewMemory::StoredView(int viewCount) {
    // A view index is a choice: outside its range it reads as the chase
    // view, with the store's one warning naming the key.
    return platform::PlayerPrefs::GetIntInRange(frontend::Constants::CAMVIEW, 0, 0, std::max(viewCount, 0),
                                                platform::Outside::Default);
}

void CameraViewMemory::SetCameraDefault(int viewIndex) {
    CameraViewMemory* live = live_.Get();
    platform::vehicles::VehicleCamera* cam = live ? live->camera.Get() : nullptr;
    const int count = cam ? static_cast<int>(cam->views.size()) : DefaultViewCount();
    // The upper bound is count itself, not count - 1: ViewNames lists the overhead view after the
    // default ones, so with 3 views the indexes run from 0 to 3.
    const int v = std::clamp(viewIndex, 0, count);
    platform::PlayerPrefs::SetInt(frontend::Constants::CAMVIEW, v);
    if (cam) {
        cam->viewIndex = v;
        // Kept equal to viewIndex, or LateUpdate would save the same value again.
        live->stored_ = v;
    }
}

std::vector<std::string> CameraViewMemory::ViewNames() {
    std::vector<std::string> names;
    for (const auto& view : platform::vehicles::VehicleCamera::DefaultViews()) names.push_back(view.name);
    names.push_back(platform::vehicles::VehicleCamera::OverheadView().name);
    return names;
}

void CameraViewMemory::Awake() { live_ = this; }

void CameraViewMemory::Start() {
    if (platform::vehicles::VehicleCamera* cam = camera.Get()) {
        stored_ = StoredView(static_cast<int>(cam->views.size()));
        cam->viewIndex = stored_;
        cam->Snap();
    }
}

void CameraViewMemory::LateUpdate() {
    platform::vehicles::VehicleCamera* cam = camera.Get();
    if (!cam || cam->viewIndex == stored_) return;
    stored_ = cam->viewIndex;
    platform::PlayerPrefs::SetInt(frontend::Constants::CAMVIEW, stored_);
}

}  // namespace gameplay
