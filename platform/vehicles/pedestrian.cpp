/*
 * Walks pedestrians over a graph of walkway nodes and collapses them when they are knocked down.
 * Each fixed step PedestrianAI picks the next node and hands NavAgent a target and a stop flag,
 * and NavAgent turns those into Move or Stop orders for the WalkingCharacter. KnockDown takes that
 * chain apart before it switches on the Ragdoll, so the limbs are no longer posed or steered once
 * physics owns them.
 */
#include "platform/vehicles/pedestrian.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"

namespace platform::vehicles {

namespace {
// Drops the height, so a node above or below the figure's origin can still be the nearest one or
// be reached.
glm::vec3 Flat(const glm::vec3& v) { return glm::vec3(v.x, 0, v.z); }
}  // namespace

// ---- RoadNetwork -----------------------------------------------------------

int RoadNetwork::NearestLane(const glm::vec3& p) const {
    // Stays -1 when there are no lanes. On equal distances the lower index wins, because the
    // comparison is strict.
    int best = -1;
    float bestD = 1e30f;
    for (size_t i = 0; i < lanes.size(); ++i) {
        const glm::vec3 d = Flat(lanes[i].position - p);
        const float dd = glm::dot(d, d);
        if (dd < bestD) {
            bestD = dd;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Compares squared ground distances, which saves the root and keeps the order. An empty graph
// gives -1, which PedestrianAI takes as having nowhere to go.
int RoadNetwork::NearestWalk(const glm::vec3& p) const {
    int best = -1;
    float bestD = 1e30f;
    for (size_t i = 0; i < walkways.size(); ++i) {
        const glm::vec3 d = Flat(walkways[i].position - p);
        const float dd = glm::dot(d, d);
        if (dd < bestD) {
            bestD = dd;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// ---- NavAgent --------------------------------------------------------------

void NavAgent::SetDestination(const glm::vec3& p) {
    destination_ = p;
    has_ = true;
}

bool NavAgent::arrived() const {
    // With no target the agent counts as arrived, so FixedUpdate keeps the character stopped.
    if (!has_) return true;
    const glm::vec3 d = Flat(destination_ - transform()->position());
    return glm::length(d) <= stoppingDistance;
}

void NavAgent::OnDisable() {
    if (auto* ch = GetComponent<WalkingCharacter>()) ch->Stop();
}

void NavAgent::FixedUpdate() {
    // Looked up once: this runs every step for every pedestrian.
    if (!character_ || character_->IsDestroyRequested()) character_ = GetComponent<WalkingCharacter>();
    WalkingCharacter* ch = character_.Get();
    if (!ch || !ch->IsEnabled()) return;
    // The target survives a stop, so clearing isStopped resumes the same walk.
    if (isStopped || arrived()) {
        ch->Stop();
        return;
    }
    ch->faceMoveDirection = true;
    ch->Move(destination_ - transform()->position(), speed);
}

// ---- PedestrianAI ----------------------------------------------------------

void PedestrianAI::Start() {
    rng_ = Rng(seed);
    // A node set before Start is kept and must already be a valid index, since it is used just
    // below without a range check.
    if (network && node < 0) node = network->NearestWalk(transform()->position());
    if (auto* agent = GetComponent<NavAgent>(); agent && network && node >= 0)
        agent->SetDestination(network->walkways[static_cast<size_t>(node)].position);
}

// Needs a network and a node in range, which FixedUpdate checks first. A node without edges
// changes nothing, so the pedestrian stays there.
void PedestrianAI::Pick() {
    const WalkNode& here = network->walkways[static_cast<size_t>(node)];
    if (here.edges.empty()) return;
    std::vector<const WalkEdge*> choices;
    for (const WalkEdge& e : here.edges)
        if (e.to != previous) choices.push_back(&e);
    // Reached from node 2 with edges to 2, 5 and 7, the choice is between 5 and 7. With an edge to
    // 2 alone the list is empty and the first edge leads back.
    const WalkEdge* pick = choices.empty() ? &here.edges[0] : choices[static_cast<size_t>(rng_.Range(static_cast<int>(choices.size())))];
    waitingGroup_ = pick->signalGroup;
    previous = node;
    node = pick->to;
}

void PedestrianAI::FixedUpdate() {
    auto* agent = GetComponent<NavAgent>();
    if (!agent || !network || node < 0 || node >= static_cast<int>(network->walkways.size())) return;
    // The target is still the node already reached while waiting; it moves on to the new node once
    // the signal lets the pedestrian go.
    if (waitingGroup_ >= 0) {
        // Cross only while the cars that cross this way are held at red.
        const bool go = network->signal(waitingGroup_) == SignalColor::Red;
        agent->isStopped = !go;
        if (!go) return;
        waitingGroup_ = -1;
        agent->SetDestination(network->walkways[static_cast<size_t>(node)].position);
    }
    if (agent->arrived()) {
        Pick();
        // For an edge with a signal group the target is left alone, and the block above sends the
        // agent off in a later step.
        if (waitingGroup_ < 0) agent->SetDestination(network->walkways[static_cast<size_t>(node)].position);
    }
}

// ---- Ragdoll ---------------------------------------------------------------

void Ragdoll::SetRagdoll(bool on) {
    active_ = on;
    for (auto& ref : parts) {
        Rigidbody* rb = ref.Get();
        // A limb body that has been destroyed is skipped.
        if (!rb) continue;
        GameObject* go = rb->gameObject();
        rb->isKinematic = false;
        rb->SetEnabled(on);
        for (auto* c : go->GetComponents<Collider>()) c->SetEnabled(on);
        for (auto* j : go->GetComponents<Joint>()) j->SetEnabled(on);
    }
}

// ---- Pedestrian ------------------------------------------------------------

void Pedestrian::KnockDown(bool playSound) {
    if (knockedDown_) return;
    knockedDown_ = true;
    GameObject* go = gameObject();
    if (auto* ai = go->GetComponent<PedestrianAI>()) Object::Destroy(ai);
    // Otherwise the upright capsule would push against the limbs falling inside it.
    if (auto* rb = go->GetComponent<Rigidbody>()) rb->isKinematic = true;
    if (auto* c = go->GetComponent<Collider>()) c->isTrigger = true;
    for (auto* a : go->GetComponentsInChildren<Animator>()) a->SetEnabled(false);
    if (auto* agent = go->GetComponent<NavAgent>()) Object::Destroy(agent);
    if (auto* ch = go->GetComponent<WalkingCharacter>()) {
        ch->Stop();
        ch->SetEnabled(false);
    }
    if (auto* rag = go->GetComponent<Ragdoll>()) rag->SetRagdoll(true);
    // The removal is delayed, so the audio source below can still be used.
    Object::Destroy(go, removeAfter);
    if (playSound && !deathClips.empty()) {
        if (auto* src = go->GetComponent<AudioSource>()) {
            // Seeded by the object so a replay is the same; still uniform over the list.
            Rng rng(go->GetInstanceID());
            src->PlayOneShot(deathClips[static_cast<size_t>(rng.Range(static_cast<int>(deathClips.size())))]);
        }
    }
}

}  // namespace platform::vehicles
