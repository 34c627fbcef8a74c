// The follow camera's view of the physics world: its own walls along the floors' open edges, and
// the small sphere it sweeps along its arm to keep the eye (and the near plane round it) clear of
// every surface.
#include "model/Model.h"
#include "physics/Physx.h"
#include "physics/ProbeCallbacks.h"
#include "physics/camera/CameraBounds.h"

#include <algorithm>
#include <cmath>

namespace {
// The probe stops this far short of the surface it meets.
constexpr float kProbeGap = 0.005f;
// A probe put down inside surfaces is pushed out of the deepest one at a time, this often at most;
// an overlap this shallow is left (the probe is that much larger than what it must keep clear).
constexpr int kPushOutTries = 3;
constexpr float kShallowOverlap = 0.01f;
// Group and mask of every camera query: level, bodies and the camera's own walls.
constexpr int kProbeMask =
    CollisionGroup::Level | CollisionGroup::Body | CollisionGroup::CameraBounds;

btTransform translation(const glm::vec3& at) {
    btTransform t = btTransform::getIdentity();
    t.setOrigin(btVector3(at.x, at.y, at.z));
    return t;
}

} // namespace

void Physx::createCameraBounds(const std::vector<const Model*>& floors) {
    if (!scene) {
        return;
    }
    std::vector<glm::vec3> triangles;
    for (const Model* model : floors) {
        if (model == nullptr || model->meshes.empty()) {
            continue;
        }
        // The mesh the floor's own collision is cooked from.
        const Mesh& mesh = model->meshes.front();
        const size_t count = std::min<size_t>(model->faceCount, mesh.indices.size() / 3);
        for (size_t t = 0; t < count; ++t) {
            const uint32_t* corner = &mesh.indices[3 * t];
            if (std::max({corner[0], corner[1], corner[2]}) < mesh.vertices.size()) {
                for (int k = 0; k < 3; ++k) {
                    triangles.push_back(mesh.vertices[corner[k]].position);
                }
            }
        }
    }
    CurtainMesh curtains = cameraCurtains(triangles);
    const size_t count = curtains.indices.size() / 3;
    std::unique_ptr<CookedTriangleMesh> cooked =
        cooking->cookTriangleMesh(std::move(curtains.positions), curtains.indices, count);
    if (!cooked) {
        return; // no open edge: nothing to add
    }
    PhysicsActor& actor = newActor();
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(cooked->shape.get());
    object->setCollisionFlags(object->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT |
                              btCollisionObject::CF_NO_CONTACT_RESPONSE);
    object->setUserPointer(&actor);
    actor.triangles = std::move(cooked);
    actor.object = std::move(object);
    scene->addCollisionObject(actor.object.get(), CollisionGroup::CameraBounds,
                              CollisionGroup::Query);
}

btSphereShape& Physx::probeOfRadius(float radius) {
    if (cameraProbe_.getRadius() != radius) {
        cameraProbe_.setUnscaledRadius(radius);
    }
    return cameraProbe_;
}

glm::vec3 Physx::probeStart(const glm::vec3& at, float radius) {
    if (!scene) {
        return at;
    }
    btCollisionObject probe;
    probe.setCollisionShape(&probeOfRadius(radius));
    glm::vec3 start = at;
    for (int i = 0; i < kPushOutTries; ++i) {
        probe.setWorldTransform(translation(start));
        DeepestOverlap overlap(&probe, CollisionGroup::Query, kProbeMask);
        scene->contactTest(&probe, overlap);
        if (overlap.depth <= kShallowOverlap) {
            break;
        }
        const float push = overlap.depth + kProbeGap;
        start += push * glm::vec3(overlap.out.x(), overlap.out.y(), overlap.out.z());
    }
    return start;
}

float Physx::probeClearance(const glm::vec3& origin, const glm::vec3& direction, float length,
                            float radius) {
    if (!scene || !(length > 0.0f)) {
        return std::max(length, 0.0f);
    }
    const glm::vec3 target = origin + length * direction;
    const btVector3 from(origin.x, origin.y, origin.z);
    const btVector3 to(target.x, target.y, target.z);
    OpposingHit hit(from, to, CollisionGroup::Query, kProbeMask);
    scene->convexSweepTest(&probeOfRadius(radius), translation(origin), translation(target), hit,
                           0);
    if (!hit.hasHit()) {
        return length;
    }
    return std::max(0.0f, hit.m_closestHitFraction * length - kProbeGap);
}
