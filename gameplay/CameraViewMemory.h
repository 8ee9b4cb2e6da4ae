#pragma once
// Remembers the camera view the player chose last, in the progress store
// under "CAMVIEW" (the view index, 0 = the chase view): the next level
// starts in it. Sits on the gameplay camera, reads the store once when the
// level starts and writes it only when the view changes (the camera
// button, C, a gamepad, or the options panel through SetCameraDefault).
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/vehicles/vehicle_camera.h"

namespace gameplay {

class CameraViewMemory : public platform::Behaviour {
public:
    platform::Ref<platform::vehicles::VehicleCamera> camera;

    /// The stored view for a camera with `viewCount` switchable views: 0 to
    /// viewCount (the overhead view); 0 when nothing is stored, and 0 with
    /// one warning naming the key when something out of that range is.
    static int StoredView(int viewCount);
    /// The options panel's "camera default": stores `viewIndex` (clamped to
    /// the views there are) and switches a camera in play to it.
    static void SetCameraDefault(int viewIndex);
    /// The views' names in index order, for an options list: "Chase",
    /// "Far", "Driver", "Overhead".
    static std::vector<std::string> ViewNames();

    void Awake() override;
    void Start() override;
    void LateUpdate() override;

private:
    static inline platform::Ref<CameraViewMemory> live_;
    int stored_ = -1;
};

}  // namespace gameplay
