// Playing an AnimatedModel's first animation: posing the skeleton at a clock reading, uploading
// the bone matrices and drawing the meshes. Nothing is kept between draws but the final matrices,
// the clock reading they were posed at and the one asked for next.
#include "model/animation/AnimatedModel.h"

#include "model/animation/KeyFrameSampling.h"
#include "render/shader/Shader.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <assimp/scene.h>
#include <cmath>
#include <glad/gl.h>
#include <glm/gtc/type_ptr.hpp>
#include <string>
#include <string_view>

void AnimatedModel::refreshBoneLocations(const Shader& shader) {
    for (uint32_t i = 0; i < kMaxBones; ++i) {
        const std::string name = "bones[" + std::to_string(i) + "]";
        boneLocations[i] = glGetUniformLocation(shader.programId, name.c_str());
    }
}

void AnimatedModel::draw(const Shader& shader, const glm::mat4& modelMatrix) {
    evaluatePose(glfwGetTime());
    drawHeldPose(shader, modelMatrix);
}

void AnimatedModel::settlePose() {
    if (wantedPose && (!posed || *wantedPose != posedAt)) {
        evaluatePose(*wantedPose);
    }
    wantedPose.reset();
}

void AnimatedModel::drawHeldPose(const Shader& shader, const glm::mat4& modelMatrix) {
    settlePose();
    if (!posed) {
        evaluatePose(glfwGetTime()); // never posed yet: the pose of the moment
    }
    glUniformMatrix4fv(glGetUniformLocation(shader.programId, "model"), 1, GL_FALSE,
                       glm::value_ptr(modelMatrix));
    const uint32_t uploaded = std::min(boneCount, kMaxBones);
    for (uint32_t i = 0; i < uploaded; ++i) {
        // The importer's matrices are row-major; GL transposes them on upload.
        glUniformMatrix4fv(boneLocations[i], 1, GL_TRUE, &bones[i].final.a1);
    }
    for (const RiggedMesh& mesh : meshes) {
        mesh.drawMesh(shader);
    }
}

float AnimatedModel::animationTime(double seconds) const {
    if (scene == nullptr || scene->mNumAnimations == 0) {
        return 0.0f;
    }
    const double duration = scene->mAnimations[0]->mDuration;
    // fmod by a zero or broken duration would give NaN and with it a NaN pose.
    if (!(duration > 0.0)) {
        return 0.0f;
    }
    const double ticks = static_cast<double>(ticksPerSecond) * seconds;
    return static_cast<float>(std::fmod(ticks, duration));
}

void AnimatedModel::evaluatePose(double seconds) {
    if (scene == nullptr) {
        return;
    }
    const aiAnimation* animation = scene->mNumAnimations > 0 ? scene->mAnimations[0] : nullptr;
    visitNode(animationTime(seconds), scene->mRootNode, aiMatrix4x4(), animation);
    posed = true;
    posedAt = seconds;
    wantedPose.reset();
}

void AnimatedModel::visitNode(float time, const aiNode* node, const aiMatrix4x4& parentMatrix,
                              const aiAnimation* animation) {
    const aiNodeAnim* channel =
        animation != nullptr ? findChannel(*animation, node->mName) : nullptr;
    const aiMatrix4x4 global =
        parentMatrix * (channel != nullptr ? sampleChannel(*channel, time) : node->mTransformation);
    const auto bone = boneIndexByName.find(std::string_view(node->mName.data, node->mName.length));
    if (bone != boneIndexByName.end()) {
        BoneRecord& record = bones[bone->second];
        record.final = globalInverse * global * record.offset;
    }
    for (unsigned int i = 0; i < node->mNumChildren; ++i) {
        visitNode(time, node->mChildren[i], global, animation);
    }
}
