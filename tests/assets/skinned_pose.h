// Evaluates a skinned character the way the game draws it: the first animation sampled at a
// time, node walk from the root, final = inverse(root) * global * offset, four weights per
// vertex. The asset checks use it to see where a character's vertices really end up.
#pragma once

#include <assimp/scene.h>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace assetcheck {

// Results of poseAt: positions holds the posed vertices mesh by mesh, in the order collectMeshes
// finds the meshes. dominantBone runs parallel to positions. boneIndexByName numbers each bone
// name in the order it is first met across those meshes, and the same index addresses the offset
// and final matrices.
struct SkinnedPose {
    std::vector<aiVector3D> positions;     // every vertex of every mesh, posed
    std::vector<unsigned> dominantBone;    // bone index with the largest weight per vertex
    std::map<std::string, unsigned> boneIndexByName;
};

// Needs n >= 2, which every caller checks. It returns the first k whose next key is later than t,
// and sets f to t's fraction of the way through that segment. For example, with keys at 0, 10 and
// 20 and t = 15, k = 1 is the first match, so f = (15 - 10) / 10 = 0.5.
template <typename Key> unsigned keySegment(const Key *keys, unsigned n, float t, float &f) {
    unsigned i = 0;
    for (unsigned k = 0; k + 1 < n; ++k) {
        if (static_cast<float>(keys[k + 1].mTime) > t) {
            i = k;
            break;
        }
    }
    f = (t - static_cast<float>(keys[i].mTime)) /
        static_cast<float>(keys[i + 1].mTime - keys[i].mTime);
    return i;
}

inline aiQuaternion normalised(aiQuaternion q) {
    float l = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    // A zero quaternion comes back unchanged rather than being divided by zero.
    if (l > 0) {
        q.w /= l, q.x /= l, q.y /= l, q.z /= l;
    }
    return q;
}

// Each track starts from its first key, so a track with one key stays constant. Position and scale
// are interpolated linearly. Rotation uses a normalised linear blend. The same f is reused, and
// each keySegment call overwrites it before its track reads it.
inline aiMatrix4x4 channelMatrix(const aiNodeAnim *ch, float t) {
    aiVector3D pos = ch->mPositionKeys[0].mValue, scl = ch->mScalingKeys[0].mValue;
    aiQuaternion rot = ch->mRotationKeys[0].mValue;
    float f = 0;
    if (ch->mNumPositionKeys > 1) {
        unsigned i = keySegment(ch->mPositionKeys, ch->mNumPositionKeys, t, f);
        pos = ch->mPositionKeys[i].mValue +
              f * (ch->mPositionKeys[i + 1].mValue - ch->mPositionKeys[i].mValue);
    }
    if (ch->mNumScalingKeys > 1) {
        unsigned i = keySegment(ch->mScalingKeys, ch->mNumScalingKeys, t, f);
        scl = ch->mScalingKeys[i].mValue +
              f * (ch->mScalingKeys[i + 1].mValue - ch->mScalingKeys[i].mValue);
    }
    if (ch->mNumRotationKeys > 1) {
        unsigned i = keySegment(ch->mRotationKeys, ch->mNumRotationKeys, t, f);
        aiQuaternion a = normalised(ch->mRotationKeys[i].mValue);
        aiQuaternion b = normalised(ch->mRotationKeys[i + 1].mValue);
        float d = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
        // q and -q are the same rotation, so with a negative dot product b is blended as -b and
        // the result takes the shorter arc.
        float s = d < 0 ? -f : f;
        rot = normalised(aiQuaternion((1 - f) * a.w + s * b.w, (1 - f) * a.x + s * b.x,
                                      (1 - f) * a.y + s * b.y, (1 - f) * a.z + s * b.z));
    }
    // This builds rotation * scale and then writes the position into the fourth column, giving
    // translate * rotate * scale.
    aiMatrix4x4 m(aiMatrix3x3(rot.GetMatrix()));
    aiMatrix4x4 s;
    aiMatrix4x4::Scaling(scl, s);
    m = m * s;
    m.a4 = pos.x, m.b4 = pos.y, m.c4 = pos.z;
    return m;
}

// Depth-first walk. A node's local transform is replaced by the first matching channel of the
// first animation only, and global accumulates parent * local. Bones that no node names keep the
// default-constructed matrix in finals, which is the identity.
inline void visit(const aiScene *scene, const aiNode *node, float t, const aiMatrix4x4 &parent,
                  const std::map<std::string, unsigned> &index,
                  const std::vector<aiMatrix4x4> &offsets, const aiMatrix4x4 &globalInverse,
                  std::vector<aiMatrix4x4> &finals) {
    aiMatrix4x4 local = node->mTransformation;
    if (scene->mNumAnimations > 0) {
        const aiAnimation *anim = scene->mAnimations[0];
        for (unsigned c = 0; c < anim->mNumChannels; ++c) {
            if (anim->mChannels[c]->mNodeName == node->mName) {
                local = channelMatrix(anim->mChannels[c], t);
                break;
            }
        }
    }
    aiMatrix4x4 global = parent * local;
    auto it = index.find(node->mName.C_Str());
    if (it != index.end()) {
        finals[it->second] = globalInverse * global * offsets[it->second];
    }
    for (unsigned k = 0; k < node->mNumChildren; ++k) {
        visit(scene, node->mChildren[k], t, global, index, offsets, globalInverse, finals);
    }
}

// Pre-order walk. A mesh that two nodes reference is collected twice. The node transforms of mesh
// nodes are not applied to its vertices.
inline void collectMeshes(const aiScene *scene, const aiNode *node,
                          std::vector<const aiMesh *> &out) {
    for (unsigned k = 0; k < node->mNumMeshes; ++k) {
        out.push_back(scene->mMeshes[node->mMeshes[k]]);
    }
    for (unsigned k = 0; k < node->mNumChildren; ++k) {
        collectMeshes(scene, node->mChildren[k], out);
    }
}

// Poses the model at animation time `ticks` (in the file's ticks).
inline SkinnedPose poseAt(const aiScene *scene, float ticks) {
    SkinnedPose pose;
    std::vector<aiMatrix4x4> offsets;
    std::vector<const aiMesh *> meshes;
    collectMeshes(scene, scene->mRootNode, meshes);
    // The first mesh to name a bone supplies its offset matrix; later meshes reuse that index and
    // offset.
    for (const aiMesh *m : meshes) {
        for (unsigned b = 0; b < m->mNumBones; ++b) {
            std::string name = m->mBones[b]->mName.C_Str();
            if (!pose.boneIndexByName.count(name)) {
                pose.boneIndexByName[name] = static_cast<unsigned>(offsets.size());
                offsets.push_back(m->mBones[b]->mOffsetMatrix);
            }
        }
    }
    // The inverse of the root's transform cancels the root's placement in every final matrix.
    aiMatrix4x4 globalInverse = scene->mRootNode->mTransformation;
    globalInverse.Inverse();
    std::vector<aiMatrix4x4> finals(offsets.size());
    visit(scene, scene->mRootNode, ticks, aiMatrix4x4(), pose.boneIndexByName, offsets,
          globalInverse, finals);
    for (const aiMesh *m : meshes) {
        // Four slots per vertex. A slot counts as free while its weight is zero, and weights
        // beyond the fourth are dropped.
        std::vector<std::array<std::pair<unsigned, float>, 4>> infl(m->mNumVertices);
        for (auto &v : infl) {
            v.fill({0u, 0.0f});
        }
        for (unsigned b = 0; b < m->mNumBones; ++b) {
            // Every bone name was registered above, so this lookup never inserts a new entry.
            unsigned idx = pose.boneIndexByName[m->mBones[b]->mName.C_Str()];
            for (unsigned w = 0; w < m->mBones[b]->mNumWeights; ++w) {
                auto &slots = infl[m->mBones[b]->mWeights[w].mVertexId];
                for (auto &s : slots) {
                    if (s.second == 0.0f) {
                        s = {idx, m->mBones[b]->mWeights[w].mWeight};
                        break;
                    }
                }
            }
        }
        // The weights are blended as stored, without being renormalised. A vertex with no weights
        // ends at the origin with dominant bone 0, because its first empty slot still beats -1. On
        // a tie, the earlier slot stays dominant.
        for (unsigned v = 0; v < m->mNumVertices; ++v) {
            aiVector3D p(0, 0, 0);
            unsigned best = 0;
            float bestW = -1;
            for (auto &s : infl[v]) {
                if (s.second > 0) {
                    p += s.second * (finals[s.first] * m->mVertices[v]);
                }
                if (s.second > bestW) {
                    bestW = s.second, best = s.first;
                }
            }
            pose.positions.push_back(p);
            pose.dominantBone.push_back(best);
        }
    }
    return pose;
}

} // namespace assetcheck
