#pragma once
// The bones that move one skinned vertex, as stored in the influence buffer: four bone indices
// (integer attribute 3) and their weights (attribute 4). A slot is free while its weight is
// exactly 0, so a zero weight is stored but the next bone reaching the vertex takes its slot.
#include <cstdint>

struct BoneInfluence {
    int32_t boneIds[4] = {0, 0, 0, 0};
    float weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    // Puts the bone into the first free slot; returns false, storing nothing, when all four are
    // taken (the weights are not renormalised).
    bool add(int32_t boneId, float weight) {
        for (int k = 0; k < 4; ++k) {
            if (weights[k] == 0.0f) {
                boneIds[k] = boneId;
                weights[k] = weight;
                return true;
            }
        }
        return false;
    }
};

static_assert(sizeof(BoneInfluence) == 32, "the influence buffer is 32 bytes per vertex");
