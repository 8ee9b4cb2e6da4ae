#pragma once
// Pedestrians: a walking character with a kind, a navigation agent that
// steers it to a destination, an AI that picks sidewalk destinations, and a
// ragdoll (limb bodies joined by joints) it collapses into when knocked down.
#include <memory>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/vehicles/character.h"
#include "platform/vehicles/road_network.h"

namespace platform::vehicles {

/// Steers the WalkingCharacter on its object straight to `destination`.
class NavAgent final : public Behaviour {
public:
    /// 0..1 of the character's run speed (0.3 is a stroll).
    float speed = 0.3f;
    /// Metres from the destination at which it counts as reached.
    float stoppingDistance = 0.6f;
    bool isStopped = false;

    void SetDestination(const glm::vec3& p);
    bool hasDestination() const { return has_; }
    glm::vec3 destination() const { return destination_; }
    /// Within stoppingDistance of the destination (or none set).
    bool arrived() const;
    void FixedUpdate() override;
    void OnDisable() override;

private:
    glm::vec3 destination_{0};
    bool has_ = false;
    Ref<WalkingCharacter> character_;
};

/// Walks the sidewalk graph: at each node picks a next one (not back, unless
/// it must), and waits at a crossing while its signal group is not red.
class PedestrianAI final : public Behaviour {
public:
    std::shared_ptr<RoadNetwork> network;
    int node = -1;      // heading for this node
    int previous = -1;  // came from here
    uint64_t seed = 1;

    void Start() override;
    void FixedUpdate() override;

private:
    void Pick();
    Rng rng_{1};
    int waitingGroup_ = -1;
};

/// The limb bodies of a figure, disabled until it collapses.
class Ragdoll final : public Behaviour {
public:
    std::vector<Ref<Rigidbody>> parts;
    bool active() const { return active_; }
    /// Switches the limb bodies, colliders and joints on (true) or off.
    void SetRagdoll(bool on);

private:
    bool active_ = false;
};

/// A pedestrian's identity and its knock-down.
class Pedestrian final : public Behaviour {
public:
    /// The game's pedestrian kind, 0..5.
    int kind = 0;
    std::vector<std::shared_ptr<AudioClip>> deathClips;
    /// Seconds a knocked-down pedestrian stays before it is removed.
    float removeAfter = 10;

    bool knockedDown() const { return knockedDown_; }
    /// Turns the pedestrian into a lifeless ragdoll: removes its AI and its
    /// navigation agent, makes its body kinematic and its capsule a trigger,
    /// disables its animator and walking character, switches the ragdoll on,
    /// removes the whole object after `removeAfter` seconds and, when
    /// `playSound`, plays one death clip chosen at random. A second call does
    /// nothing.
    void KnockDown(bool playSound = true);

private:
    bool knockedDown_ = false;
};

}  // namespace platform::vehicles
