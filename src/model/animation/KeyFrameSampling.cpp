/*
 * Samples one animation channel's position, rotation and scaling keys at a time in ticks and
 * composes them into a node matrix. Vector keys blend linearly. Rotation keys use a normalised
 * linear blend of the two neighbouring quaternions. Both kinds use findKeySegment to pick the pair
 * of keys. visitNode calls findChannel for each node and samples the channel it returns.
 */
#include "model/animation/KeyFrameSampling.h"

#include <cmath>
#include <cstring>

namespace {
aiVector3D sampleVectorKeys(const aiVectorKey* keys, uint32_t count, float time,
                            const aiVector3D& neutral) {
    // A null key array counts as no keys, whatever the count says.
    if (count == 0 || keys == nullptr) {
        return neutral;
    }
    if (count == 1) {
        return keys[0].mValue;
    }
    const KeySegment s = findKeySegment(keys, count, time);
    const aiVector3D& from = keys[s.index].mValue;
    const aiVector3D& to = keys[s.index + 1].mValue;
    // With keys (0,0,0) at tick 0 and (2,0,0) at tick 10, time 5 gives factor 0.5 and the result
    // (1,0,0).
    return from + s.factor * (to - from);
}

// Divides by the length; a zero quaternion stays zero.
aiQuaternion normalised(const aiQuaternion& q) {
    const float length = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (length == 0.0f) {
        return q;
    }
    return aiQuaternion(q.w / length, q.x / length, q.y / length, q.z / length);
}
} // namespace

aiVector3D sampleTranslation(const aiNodeAnim& channel, float time) {
    return sampleVectorKeys(channel.mPositionKeys, channel.mNumPositionKeys, time,
                            aiVector3D(0.0f, 0.0f, 0.0f));
}

aiVector3D sampleScaling(const aiNodeAnim& channel, float time) {
    return sampleVectorKeys(channel.mScalingKeys, channel.mNumScalingKeys, time,
                            aiVector3D(1.0f, 1.0f, 1.0f));
}

aiQuaternion sampleRotation(const aiNodeAnim& channel, float time) {
    const aiQuatKey* keys = channel.mRotationKeys;
    // A null array is treated as zero keys regardless of mNumRotationKeys.
    const uint32_t count = keys == nullptr ? 0 : channel.mNumRotationKeys;
    if (count == 0) {
        return aiQuaternion();
    }
    if (count == 1) {
        // A single key is returned as stored, without normalising.
        return keys[0].mValue;
    }
    const KeySegment s = findKeySegment(keys, count, time);
    // Normalising both keys first makes the sign of the dot product a reliable test of which way
    // is shorter.
    const aiQuaternion q0 = normalised(keys[s.index].mValue);
    const aiQuaternion q1 = normalised(keys[s.index + 1].mValue);
    const float dot = q0.w * q1.w + q0.x * q1.x + q0.y * q1.y + q0.z * q1.z;
    // q and -q are the same turn: flipping the second key takes the shorter way round.
    const float a = 1.0f - s.factor;
    // With dot below zero and factor 0.25, the blend is 0.75 * q0 - 0.25 * q1, which runs toward
    // -q1, the same turn as q1.
    const float b = dot < 0.0f ? -s.factor : s.factor;
    // A linear blend of unit quaternions is shorter than unit length in between the keys, so the
    // result is normalised again.
    return normalised(aiQuaternion(a * q0.w + b * q1.w, a * q0.x + b * q1.x, a * q0.y + b * q1.y,
                                   a * q0.z + b * q1.z));
}

aiMatrix4x4 sampleChannel(const aiNodeAnim& channel, float time) {
    const aiVector3D t = sampleTranslation(channel, time);
    const aiMatrix3x3 r = sampleRotation(channel, time).GetMatrix();
    const aiVector3D s = sampleScaling(channel, time);
    // T x R x S written out: the scale multiplies R's columns, the translation fills column four.
    return aiMatrix4x4(r.a1 * s.x, r.a2 * s.y, r.a3 * s.z, t.x, //
                       r.b1 * s.x, r.b2 * s.y, r.b3 * s.z, t.y, //
                       r.c1 * s.x, r.c2 * s.y, r.c3 * s.z, t.z, //
                       0.0f, 0.0f, 0.0f, 1.0f);
}

// A null channel list, and any null entry in it, yields no match.
const aiNodeAnim* findChannel(const aiAnimation& animation, const aiString& nodeName) {
    if (animation.mChannels == nullptr) {
        return nullptr;
    }
    for (unsigned int i = 0; i < animation.mNumChannels; ++i) {
        const aiNodeAnim* channel = animation.mChannels[i];
        // Lengths are compared first and then the bytes, so names must match exactly and no
        // terminator is relied on. The first matching channel wins.
        if (channel != nullptr && channel->mNodeName.length == nodeName.length &&
            std::memcmp(channel->mNodeName.data, nodeName.data, nodeName.length) == 0) {
            return channel;
        }
    }
    return nullptr;
}
