#pragma once
// Reading a model file through the importer, as both model loaders do: in a child process within
// the bounds of IsolatedImport.h, with the import's failures (a crash of the importer included)
// reported as one "ERROR::ASSIMP:: " line, and with the imported scene mended so that every bone
// belongs to one mesh once.
#include <string>

struct aiScene;
namespace Assimp {
class Importer;
}

// The scene the importer now owns, or null after printing the error line (the importer then holds
// no scene).
const aiScene* importScene(Assimp::Importer& importer, const std::string& path, unsigned int flags);

// Assimp 5.2's FBX reader hands the same bone object to a mesh twice when two of the file's bones
// share a name, and the scene's destructor then frees it twice. Drops every repeat from the mesh's
// bone list (its weights are the first entry's own); a bone found again in a later mesh becomes
// that mesh's own copy. Returns how many entries it changed.
unsigned int ownBonesOnce(aiScene& scene);
