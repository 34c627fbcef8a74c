#include "model/texture/TextureUnits.h"

#include <algorithm>
#include <glad/gl.h>
#include <utility>

namespace {
// The lit and unlit programs read their 2D maps from units 0 to 3: the numbered samplers from
// the mesh's own units, the samplers fixed at start-up ("specular", "normalMap") by unit number.
constexpr size_t kMapUnits = 4;

// The first sampler of each map type: a program may read any of them whatever the mesh brings.
const char* const kDiffuseSampler = "texture_diffuse1";
const char* const kSpecularSampler = "texture_specular1";
const char* const kFirstMapSamplers[] = {kDiffuseSampler, kSpecularSampler, "texture_normal1",
                                         "texture_height1"};
} // namespace

void bindMeshTextures(uint32_t programId, const std::vector<Texture>& textures,
                      const std::vector<std::string>& numberedTypes, SamplerOrder order) {
    // Units the mesh leaves empty hold no texture, which GL reads as black (0, 0, 0, 1): never
    // what an earlier draw, frame or pass (the bloom's last blur) left bound there. Missing maps
    // read the unit past both the map units and the mesh's own: the programs fix other textures
    // on map units (the shadow cube on unit 1), and a 2D sampler on the cube's unit fails the draw.
    const size_t firstEmpty = textures.size();
    const size_t missingMapUnit = std::max(kMapUnits, firstEmpty);
    for (size_t unit = firstEmpty; unit <= missingMapUnit; ++unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    // The counters restart on every draw, so each mesh's first diffuse map is texture_diffuse1.
    std::vector<int> nextNumber(numberedTypes.size(), 1);
    std::vector<std::string> samplersSet;
    for (size_t i = 0; i < textures.size(); ++i) {
        const Texture& texture = textures[i];
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        std::string name = texture.type;
        for (size_t k = 0; k < numberedTypes.size(); ++k) {
            if (texture.type == numberedTypes[k]) {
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
        samplersSet.push_back(std::move(name));
    }

    // A first map sampler the mesh did not set must not keep the unit an earlier mesh gave it.
    // Without a specular mask the diffuse map stands in (highlights follow the surface's own
    // brightness, as in the shadowed programs); any other missing map reads an empty unit.
    const auto unitOf = [&samplersSet](const std::string& sampler) {
        return static_cast<size_t>(std::find(samplersSet.begin(), samplersSet.end(), sampler) -
                                   samplersSet.begin());
    };
    const size_t diffuseUnit = unitOf(kDiffuseSampler);
    for (const char* sampler : kFirstMapSamplers) {
        if (unitOf(sampler) < samplersSet.size()) {
            continue;
        }
        const bool maskFromDiffuse =
            std::string(sampler) == kSpecularSampler && diffuseUnit < samplersSet.size();
        glUniform1i(glGetUniformLocation(programId, sampler),
                    static_cast<GLint>(maskFromDiffuse ? diffuseUnit : missingMapUnit));
    }
}

void unbindMeshTextures(size_t count) {
    for (size_t i = 0; i < count; ++i) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}
