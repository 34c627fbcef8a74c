#pragma once
// One bone of a skinned model, at the index the model gave it. Matrices are the importer's
// row-major ones (column vectors, translation in the fourth column), uploaded transposed.
#include <assimp/matrix4x4.h>
#include <assimp/matrix4x4.inl> // the matrix type's member definitions

struct BoneRecord {
    aiMatrix4x4 offset; // mesh space into the bone's space, from the file (identity until set)
    aiMatrix4x4 final;  // the skinning matrix of the pose last evaluated
};
