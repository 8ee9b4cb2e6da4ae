#pragma once
// A map of the street grid seen from above, north (+Z) up and +X to the
// right, with the player (turned to its heading), what the guidance arrow
// points at (the next checkpoint or target) and the current parking bay.
// A dot beyond the mapped area waits at the map's border.
#include <memory>
#include <optional>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/image/texture.h"
#include "platform/ui/ui.h"
#include "platform/vehicles/road_network.h"
#include "platform/vehicles/vehicle_entry.h"

namespace gameplay {

class Minimap : public platform::Behaviour {
public:
    /// The map's square; the dots are its children, anchored at its bottom left.
    platform::Ref<platform::RectTransform> map;
    /// The world area the map shows: x and z, metres.
    glm::vec2 worldMin{-260, -260};
    glm::vec2 worldMax{260, 260};
    platform::Ref<platform::RectTransform> playerDot;
    platform::Ref<platform::RectTransform> goalDot;
    platform::Ref<platform::RectTransform> bayDot;
    /// The player on foot; while seated the map shows the vehicle instead
    /// (the rider sits however the seat has it).
    platform::Ref<platform::Transform> player;
    platform::Ref<platform::vehicles::VehicleEntry> entry;

    /// The streets of `network` (its lane links) in grey on a
    /// transparent `size` x `size` picture of the area worldMin..worldMax.
    static std::shared_ptr<platform::Texture2D> DrawStreets(const platform::vehicles::RoadNetwork& network,
                                                           glm::vec2 worldMin, glm::vec2 worldMax, int size);
    /// Where `world` lies on the map, map units from its bottom left,
    /// clamped to the map.
    glm::vec2 MapPoint(const glm::vec3& world) const;

    void LateUpdate() override;

private:
    glm::vec2 MapPoint(const glm::vec3& world, const platform::Rect& onMap) const;

    // What the dots showed last: they move only when it changes.
    struct Shown {
        bool player = false, goal = false, bay = false;
        glm::vec3 playerAt{0}, playerForward{0}, goalAt{0}, bayAt{0};
        glm::vec2 canvas{0};
        bool operator==(const Shown&) const = default;
    };
    std::optional<Shown> shown_;
    platform::Ref<platform::Canvas> canvas_;
};

}  // namespace gameplay
