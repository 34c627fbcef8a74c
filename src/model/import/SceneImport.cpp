/*
 * Turns a model file into a scene owned by the caller's importer: importInChild imports it with
 * the flags in a helper, and importScene only parses the assbin bytes that come back.
 */
#include "model/import/SceneImport.h"

#include "model/import/IsolatedImport.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <iostream>
#include <set>

unsigned int ownBonesOnce(aiScene& scene) {
    // `seen` spans all meshes, so a bone met in an earlier mesh is copied; `inMesh` restarts per
    // mesh and drops null and repeated entries.
    std::set<const aiBone*> seen;
    unsigned int changed = 0;
    for (unsigned int m = 0; scene.mMeshes != nullptr && m < scene.mNumMeshes; ++m) {
        aiMesh* mesh = scene.mMeshes[m];
        if (mesh == nullptr || mesh->mBones == nullptr) {
            continue;
        }
        std::set<const aiBone*> inMesh;
        unsigned int kept = 0;
        for (unsigned int b = 0; b < mesh->mNumBones; ++b) {
            aiBone* bone = mesh->mBones[b];
            if (bone == nullptr || !inMesh.insert(bone).second) {
                ++changed;
                continue;
            }
            if (!seen.insert(bone).second) {
                bone = new aiBone(*bone);
                ++changed;
            }
            // Entries are written back at `kept`, never past the read position, so a mesh list [A,
            // A, B] becomes [A, B] with mNumBones 2 and changed 1.
            mesh->mBones[kept++] = bone;
        }
        mesh->mNumBones = kept;
    }
    return changed;
}

const aiScene* importScene(Assimp::Importer& importer, const std::string& path,
                           unsigned int flags) {
    const IsolatedImport isolated = importInChild(path, flags);
    const aiScene* scene = nullptr;
    if (isolated.imported) {
        // The child already ran the post-processing steps the flags ask for; the scene comes back
        // as it left the child.
        scene =
            importer.ReadFileFromMemory(isolated.scene.data(), isolated.scene.size(), 0, "assbin");
    }
    if (scene == nullptr || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0 ||
        scene->mRootNode == nullptr) {
        // A refusal in the helper prints the helper's reason; bytes that came back but failed to
        // parse print the importer's own error string.
        std::cout << "ERROR::ASSIMP:: "
                  << (isolated.imported ? importer.GetErrorString() : isolated.error) << std::endl;
        importer.FreeScene();
        return nullptr;
    }
    return scene;
}
