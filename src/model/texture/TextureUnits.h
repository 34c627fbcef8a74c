#pragma once
// Binding a mesh's textures for one draw: texture i goes to unit i, and its sampler uniform is
// named after its type, numbered per type from 1 (texture_diffuse1, texture_diffuse2,
// texture_specular1, ...). Static and skinned meshes number different sets of types.
// A draw reads nothing another draw, frame or pass left behind: the map units its mesh leaves
// empty read black, and so does the first sampler of each map type it lacks, except a missing
// specular mask, which reads the mesh's diffuse map.
#include "model/texture/Texture.h"

#include <cstdint>
#include <string>
#include <vector>

// Per texture, after its unit is selected: static meshes set the sampler before binding the
// texture, skinned meshes bind first. GL ends in the same state either way.
enum class SamplerOrder { SamplerThenTexture, TextureThenSampler };

// Binds every texture to the unit of its position and sets its sampler on the current program
// (`programId` is only used to look the names up), empties the map units after the last one and
// points the first samplers of the missing map types. Types outside `numberedTypes` get their
// bare type name as sampler name.
void bindMeshTextures(uint32_t programId, const std::vector<Texture>& textures,
                      const std::vector<std::string>& numberedTypes, SamplerOrder order);

// Unbinds units 0 to count - 1; the last of them stays the active unit.
void unbindMeshTextures(size_t count);
