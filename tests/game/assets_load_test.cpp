// Every model and character of the level through the game's own loaders, with a real GL context:
// nothing fails to import or to read a texture, and each character brings its skeleton and a
// playable first animation.
#include "LevelFiles.h"
#include "model/Model.h"
#include "model/animation/AnimatedModel.h"
#include "support/GlContext.h"
#include "support/TestUtil.h"

#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Must equal the character loader's first line exactly.
constexpr const char* kNodesLine = "The following nodes have been found: ";
// This indent of eight spaces is cut off to leave the bone's name.
constexpr const char* kBoneIndent = "        ";

bool startsWith(const std::string& line, const std::string& prefix) {
    return line.compare(0, prefix.size(), prefix) == 0;
}

// Non-fatal checks report every failing line, and the list is narrower than failureLines in
// GameProcess.cpp.
void expectNoFailureLines(const std::vector<std::string>& lines, const std::string& path) {
    for (const std::string& line : lines) {
        for (const char* failure : {"ERROR", "Texture failed to load", "Failed"}) {
            EXPECT_EQ(line.find(failure), std::string::npos) << path << ": " << line;
        }
    }
}

class LevelAssets : public GlTest {};

// Collision models first, then every non-animated level model. Each load has its own capture, so
// the lines belong to one file only.
TEST_F(LevelAssets, StaticModelsLoadWithTheirTextures) {
    std::vector<std::string> paths = kCollisionModels;
    for (const LevelFile& file : kLevelModels) {
        if (!file.animated) {
            paths.push_back(file.path);
        }
    }
    for (const std::string& path : paths) {
        CaptureStdout console;
        const Model model(path);
        const std::vector<std::string> lines = console.lines();
        expectNoFailureLines(lines, path);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), loadLine({path, false}));
        EXPECT_FALSE(model.meshes.empty()) << path;
        EXPECT_FALSE(model.textureCache.empty()) << path << " has no texture to show";
    }
}

TEST_F(LevelAssets, CharactersBringTheirBonesAndAnAnimation) {
    for (const LevelFile& file : kLevelModels) {
        if (!file.animated) {
            continue;
        }
        CaptureStdout console;
        const AnimatedModel character(file.path);
        const std::vector<std::string> lines = console.lines();
        expectNoFailureLines(lines, file.path);

        // The bone list follows its header, one indented name per line, before the load line.
        ASSERT_GE(lines.size(), 3u) << file.path;
        EXPECT_EQ(lines.front(), kNodesLine) << file.path;
        EXPECT_EQ(lines.back(), loadLine(file));
        std::set<std::string> listed;
        // Every line between the header and the load line must be indented; the first line that is
        // not indented stops the test.
        for (size_t i = 1; i + 1 < lines.size(); ++i) {
            ASSERT_TRUE(startsWith(lines[i], kBoneIndent)) << file.path << ": " << lines[i];
            listed.insert(lines[i].substr(std::string(kBoneIndent).size()));
        }
        std::set<std::string> table;
        for (const auto& entry : character.boneIndexByName) {
            table.insert(entry.first);
        }
        EXPECT_FALSE(listed.empty()) << file.path;
        // Set comparison ignores order and repeated names.
        EXPECT_EQ(listed, table) << file.path;
        // boneCount must equal the number of distinct bone names.
        EXPECT_EQ(character.boneCount, table.size());

        ASSERT_NE(character.scene, nullptr) << file.path;
        // Both the animation and its tick rate are needed for the first animation to play.
        EXPECT_GT(character.scene->mNumAnimations, 0u) << file.path;
        EXPECT_GT(character.ticksPerSecond, 0.0f) << file.path;
        EXPECT_FALSE(character.meshes.empty()) << file.path;
    }
}

} // namespace
