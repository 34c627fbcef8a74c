// Collision from models: the level's fixed triangle meshes and the movable convex bodies, all
// placed at the identity so their shapes sit where the models' own coordinates put them.
#include "model/Model.h"
#include "physics/Physx.h"

#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>
#include <LinearMath/btDefaultMotionState.h>
#include <algorithm>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>
#include <iostream>

namespace {
const Material kBodyMaterial{1.0f, 0.5f, 0.1f};
const FilterData kMovableBodyFilter{2, 1, 0, 0};
// Every move longer than this is swept, so slow shoves against a wall are caught too.
constexpr btScalar kCcdMotionThreshold = 1e-3f;

// Radius of the largest sphere round the centre of mass inside the hull.
btScalar inscribedRadius(const btConvexHullShape& hull) {
    const btConvexPolyhedron* polyhedron = hull.getConvexPolyhedron();
    btScalar radius = BT_LARGE_FLOAT;
    for (int f = 0; polyhedron != nullptr && f < polyhedron->m_faces.size(); ++f) {
        radius = std::min(radius, -polyhedron->m_faces[f].m_plane[3]);
    }
    return radius < BT_LARGE_FLOAT ? std::max(radius, btScalar(0)) : btScalar(0);
}

std::vector<float> packedPositions(const Mesh& mesh) {
    std::vector<float> positions;
    positions.reserve(mesh.vertices.size() * 3);
    for (const Vertex& v : mesh.vertices) {
        positions.insert(positions.end(), {v.position.x, v.position.y, v.position.z});
    }
    return positions;
}

void applyMaterial(btCollisionObject& object, const Material& material) {
    // Bullet keeps one friction per object: the sliding one is what pushing a rock meets.
    object.setFriction(material.dynamicFriction);
    object.setRestitution(material.restitution);
}
} // namespace

void Physx::createStaticCollision(const std::vector<Model>& models) {
    std::vector<const Model*> list;
    for (const Model& model : models) {
        list.push_back(&model);
    }
    createStaticCollision(list);
}

void Physx::createStaticCollision(const std::vector<const Model*>& models) {
    if (!scene) {
        return;
    }
    for (const Model* model : models) {
        // A model whose import failed has nothing to collide with; the rest still get collision.
        if (model == nullptr || model->meshes.empty()) {
            continue;
        }
        const Mesh& mesh = model->meshes.front();
        std::unique_ptr<CookedTriangleMesh> cooked =
            cooking->cookTriangleMesh(packedPositions(mesh), mesh.indices, model->faceCount);
        if (!cooked) {
            std::cout << "Cooking Error" << std::endl;
            return;
        }
        PhysicsActor& actor = newActor();
        actor.material = kBodyMaterial;
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(cooked->shape.get());
        object->setCollisionFlags(object->getCollisionFlags() |
                                  btCollisionObject::CF_STATIC_OBJECT |
                                  btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
        applyMaterial(*object, actor.material);
        object->setUserPointer(&actor);
        actor.triangles = std::move(cooked);
        actor.object = std::move(object);
        scene->addCollisionObject(actor.object.get(), CollisionGroup::Level,
                                  CollisionGroup::Body | CollisionGroup::Query);
        std::cout << "Physx Static Model created!" << std::endl;
    }
}

btRigidBody* Physx::createMovableBody(const Model& model, float mass) {
    if (!scene) {
        return nullptr;
    }
    std::unique_ptr<CookedConvexMesh> cooked =
        model.meshes.empty() ? nullptr
                             : cooking->cookConvexMesh(packedPositions(model.meshes.front()));
    if (!cooked) {
        std::cout << "Cooking Error" << std::endl;
        return nullptr;
    }
    PhysicsActor& actor = newActor();
    actor.material = kBodyMaterial;
    actor.filter = kMovableBodyFilter;
    actor.principal = cooked->principal;
    actor.motionState = std::make_unique<btDefaultMotionState>(cooked->principal);
    btRigidBody::btRigidBodyConstructionInfo info(mass, actor.motionState.get(),
                                                  cooked->shape.get(), cooked->unitInertia * mass);
    auto body = std::make_unique<btRigidBody>(info);
    applyMaterial(*body, actor.material);
    // Continuous collision with a sphere inside the body: however the body is shoved, that
    // sphere never passes a wall's face, so the body cannot be squeezed through a thin wall.
    body->setCcdSweptSphereRadius(inscribedRadius(*cooked->shape));
    body->setCcdMotionThreshold(kCcdMotionThreshold);
    body->setUserPointer(&actor);
    btRigidBody* result = body.get();
    actor.hull = std::move(cooked);
    actor.object = std::move(body);
    scene->addRigidBody(result, CollisionGroup::Body,
                        CollisionGroup::Level | CollisionGroup::Body | CollisionGroup::Player |
                            CollisionGroup::Trigger | CollisionGroup::Query);
    return result;
}

void Physx::applySpeedLimits(const std::vector<btRigidBody*>& bodies) {
    struct Cap {
        float mass;
        SpeedLimit limit;
    };
    // Heavier bodies move slower: angular first, then linear.
    static const Cap caps[] = {{2.0f, {2.0f, 5.0f}}, {3.0f, {1.5f, 3.0f}}, {5.0f, {1.0f, 2.0f}}};
    for (btRigidBody* body : bodies) {
        PhysicsActor* actor = actorOf(body);
        if (actor == nullptr) {
            continue;
        }
        for (const Cap& cap : caps) {
            if (std::abs(bodyMass(body) - cap.mass) < 1e-4f) {
                actor->speedLimit = cap.limit;
            }
        }
    }
}

float Physx::bodyMass(const btRigidBody* body) const {
    return body != nullptr && body->getInvMass() > 0 ? 1.0f / body->getInvMass() : 0.0f;
}

glm::mat4 Physx::globalPose(const btRigidBody* body) const {
    const PhysicsActor* actor = actorOf(body);
    const btTransform pose = body->getWorldTransform() * actor->principal.inverse();
    glm::mat4 matrix(1.0f);
    pose.getOpenGLMatrix(glm::value_ptr(matrix));
    return matrix;
}

void Physx::setGlobalPose(btRigidBody* body, const glm::mat4& pose) {
    const PhysicsActor* actor = actorOf(body);
    btTransform placed;
    placed.setFromOpenGLMatrix(glm::value_ptr(pose));
    const btTransform centreOfMass = placed * actor->principal;
    body->setWorldTransform(centreOfMass);
    body->setInterpolationWorldTransform(centreOfMass);
    if (btMotionState* motion = body->getMotionState()) {
        motion->setWorldTransform(centreOfMass);
    }
    body->activate(true);
}
