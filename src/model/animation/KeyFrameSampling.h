#pragma once
// Sampling one node channel of an imported animation at a time in ticks: pure math on the
// importer's key arrays, no GL. Keys blend linearly between neighbours; rotations take a
// normalised linear blend along the shorter arc.
//
// The segment rule is deliberately unclamped: a time before the first key extrapolates backwards
// along segment 0, and a time at or after the last key also falls back to segment 0 with a factor
// above 1. A channel whose keys span the whole animation meets neither case within a loop.
#include <assimp/anim.h>
#include <assimp/matrix4x4.h>
#include <assimp/quaternion.h>
#include <assimp/types.h>
#include <cstdint>

struct KeySegment {
    uint32_t index = 0; // the segment runs from key `index` to key `index + 1`
    float factor = 0.0f;
};

// The segment of `count` (at least 2) keys that `time` falls into and the blend factor inside it.
template <typename Key> KeySegment findKeySegment(const Key* keys, uint32_t count, float time) {
    KeySegment segment;
    for (uint32_t k = 0; k + 1 < count; ++k) {
        if (static_cast<float>(keys[k + 1].mTime) > time) {
            segment.index = k;
            break;
        }
    }
    const Key& from = keys[segment.index];
    const Key& to = keys[segment.index + 1];
    const auto span = static_cast<float>(to.mTime - from.mTime);
    // Two keys at one time would divide by zero and turn the whole pose into NaN.
    segment.factor = span != 0.0f ? (time - static_cast<float>(from.mTime)) / span : 0.0f;
    return segment;
}

// A kind with no keys gives the neutral value (no offset, no turn, unit scale); one key holds its
// value, as stored, for the whole animation.
aiVector3D sampleTranslation(const aiNodeAnim& channel, float time);
aiQuaternion sampleRotation(const aiNodeAnim& channel, float time);
aiVector3D sampleScaling(const aiNodeAnim& channel, float time);

// Translation x rotation x scale of the channel at `time`; the node's own transformation does not
// enter it.
aiMatrix4x4 sampleChannel(const aiNodeAnim& channel, float time);

// The first channel animating the node of exactly this name, or null.
const aiNodeAnim* findChannel(const aiAnimation& animation, const aiString& nodeName);
