#include "model/SceneImport.h"

#include "model/ImportBudget.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <iostream>
#include <set>

unsigned int ownBonesOnce(aiScene& scene) {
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
            mesh->mBones[kept++] = bone;
        }
        mesh->mNumBones = kept;
    }
    return changed;
}

const aiScene* importScene(Assimp::Importer& importer, const std::string& path,
                           unsigned int flags) {
    const aiScene* scene = nullptr;
    bool refused = false;
    {
        const ImportBudget budget(kModelImportLimit);
        scene = importer.ReadFile(path, flags);
        // Some readers catch the refusal themselves and return a scene without the part they
        // could not read: a file that hit the bound is refused whole.
        refused = budget.exceeded();
    }
    if (scene == nullptr || refused || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0 ||
        scene->mRootNode == nullptr) {
        std::cout << "ERROR::ASSIMP:: "
                  << (refused ? ImportTooLarge().what() : importer.GetErrorString()) << std::endl;
        importer.FreeScene();
        return nullptr;
    }
    // The importer hands the scene out read-only, but it is its caller's to fix before reading.
    ownBonesOnce(*const_cast<aiScene*>(scene));
    return scene;
}
