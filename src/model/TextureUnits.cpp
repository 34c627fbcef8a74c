/*
 * Puts a mesh's textures on consecutive texture units and points the program's sampler uniforms at
 * them, then clears those units after the draw. Texture i always goes to unit i. A texture whose
 * type is listed in numberedTypes gets a per-type counter appended to its uniform name, and any
 * other type uses its bare type name.
 */
#include "model/TextureUnits.h"

#include <glad/gl.h>

// The order only decides whether glBindTexture comes before or after glUniform1i. Either way the
// unit ends up bound and the sampler set.
void bindMeshTextures(uint32_t programId, const std::vector<Texture>& textures,
                      const std::vector<std::string>& numberedTypes, SamplerOrder order) {
    // The counters restart on every draw, so each mesh's first diffuse map is texture_diffuse1.
    std::vector<int> nextNumber(numberedTypes.size(), 1);
    for (size_t i = 0; i < textures.size(); ++i) {
        const Texture& texture = textures[i];
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        std::string name = texture.type;
        for (size_t k = 0; k < numberedTypes.size(); ++k) {
            if (texture.type == numberedTypes[k]) {
                // With numberedTypes {texture_diffuse, texture_specular}, the textures diffuse,
                // specular and diffuse get the names texture_diffuse1, texture_specular1 and
                // texture_diffuse2 on units 0, 1 and 2.
                name += std::to_string(nextNumber[k]++);
                break;
            }
        }
        if (order == SamplerOrder::TextureThenSampler) {
            glBindTexture(GL_TEXTURE_2D, texture.id);
        }
        glUniform1i(glGetUniformLocation(programId, name.c_str()), static_cast<GLint>(i));
        if (order == SamplerOrder::SamplerThenTexture) {
            glBindTexture(GL_TEXTURE_2D, texture.id);
        }
    }
}

// Resets units 0 to count-1. Passing the texture count of the last bind clears each unit it used.
void unbindMeshTextures(size_t count) {
    for (size_t i = 0; i < count; ++i) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}
