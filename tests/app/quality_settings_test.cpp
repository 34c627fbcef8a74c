// The quality presets as numbers and as a setting: design is the full frame, each cheaper preset
// costs no more than the one before it in any pass, the scaled sizes never reach zero, the shadow
// cube is drawn again often enough at any frame rate, and
// `[graphics] quality` is read from the settings file (with a warning for a word it does not know)
// and written back by the menu's save.
#include "app/input/InputState.h"
#include "app/options/PlayerOptions.h"
#include "app/options/Settings.h"
#include "app/options/SettingsFile.h"
#include "render/BloomTargets.h"
#include "render/QualityPreset.h"
#include "render/lighting/ShadowMap.h"
#include "render/lighting/ShadowRefresh.h"
#include "support/TestUtil.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

TEST(QualityPreset, DesignIsTheFullFrameAndEachCheaperPresetCostsNoMore) {
    const QualityPreset& design = qualityPreset(Quality::Design);
    EXPECT_EQ(design.renderScale, 1.0f);
    EXPECT_EQ(design.bloomDivisor, 1);
    EXPECT_EQ(design.blurPasses, kBlurPasses);
    EXPECT_EQ(design.shadowMapSize, kShadowMapSize);
    EXPECT_EQ(design.shadowTaps, kShadowTaps);
    for (size_t i = 1; i < std::size(kQualities); ++i) {
        const QualityPreset& before = qualityPreset(kQualities[i - 1]);
        const QualityPreset& p = qualityPreset(kQualities[i]);
        SCOPED_TRACE(qualityName(kQualities[i]));
        // Pixels of the scene, of the blur times its passes, texels of the cube, taps.
        const float scenePixels = p.renderScale * p.renderScale;
        const float beforePixels = before.renderScale * before.renderScale;
        const float blurWork = scenePixels * static_cast<float>(p.blurPasses) /
                               static_cast<float>(p.bloomDivisor * p.bloomDivisor);
        const float beforeBlur = beforePixels * static_cast<float>(before.blurPasses) /
                                 static_cast<float>(before.bloomDivisor * before.bloomDivisor);
        EXPECT_LE(scenePixels, beforePixels);
        EXPECT_LT(blurWork, beforeBlur);
        EXPECT_LE(p.shadowMapSize, before.shadowMapSize);
        EXPECT_LE(p.shadowTaps, before.shadowTaps);
        // The shadows cost less too: a smaller cube, or fewer taps over fewer pixels.
        EXPECT_TRUE(p.shadowMapSize < before.shadowMapSize ||
                    scenePixels * static_cast<float>(p.shadowTaps) <
                        beforePixels * static_cast<float>(before.shadowTaps));
        // What the targets and the shaders can take: a blur that ends on the composite's input,
        // taps the shaders have, a cube the shader's texel size is computed for.
        EXPECT_GT(p.renderScale, 0.0f);
        EXPECT_TRUE(p.bloomDivisor == 1 || p.bloomDivisor == 2 || p.bloomDivisor == 4);
        EXPECT_EQ(p.blurPasses % 2, 0);
        EXPECT_GE(p.blurPasses, 2);
        EXPECT_TRUE(p.shadowTaps == 2 || p.shadowTaps == 4 || p.shadowTaps == 8);
        EXPECT_GE(p.shadowMapSize, 256u);
    }
}

TEST(QualityPreset, ScaledSizesFollowTheWindowAndNeverReachZero) {
    struct Case {
        Quality quality;
        std::pair<int, int> window, scene, blur;
    };
    const Case cases[] = {
        {Quality::Design, {1600, 900}, {1600, 900}, {1600, 900}},
        {Quality::Design, {1, 1}, {1, 1}, {1, 1}},
        {Quality::Design, {8192, 8192}, {8192, 8192}, {8192, 8192}},
        {Quality::High, {1280, 720}, {1280, 720}, {640, 360}},
        {Quality::High, {1, 1}, {1, 1}, {1, 1}},
        {Quality::Medium, {1600, 900}, {800, 450}, {400, 225}},
        {Quality::Medium, {1366, 768}, {683, 384}, {341, 192}},
        {Quality::Medium, {1, 3}, {1, 2}, {1, 1}},
        {Quality::Low, {1280, 720}, {320, 180}, {160, 90}},
        {Quality::Low, {1, 1}, {1, 1}, {1, 1}},
        {Quality::Low, {8192, 4320}, {2048, 1080}, {1024, 540}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(qualityName(c.quality)) + " " + std::to_string(c.window.first) +
                     "x" + std::to_string(c.window.second));
        const QualityPreset& preset = qualityPreset(c.quality);
        const std::pair<int, int> scene = sceneSize(c.window, preset);
        EXPECT_EQ(scene, c.scene);
        EXPECT_EQ(bloomSize(scene, preset), c.blur);
    }
}

TEST(ShadowRefresh, DrawsTheCubeOnTheFirstFrameThenEveryIntervalthAtEveryFrameRate) {
    // Counted in frames: a moving shadow trails its caster by at most interval - 1 frames, which
    // at the slowest frame rate a player plays at must stay under a tenth of a second.
    constexpr double kLongestTrailSeconds = 0.1;
    for (Quality q : kQualities) {
        const int interval = qualityPreset(q).shadowInterval;
        for (int fps : {20, 30, 60, 144, 500, 2000}) {
            SCOPED_TRACE(std::string(qualityName(q)) + " at " + std::to_string(fps) + " fps");
            ShadowRefresh refresh;
            EXPECT_TRUE(refresh.due(interval, false)); // nothing in the cube yet
            int drawn = 1, since = 0, longest = 0;
            for (int frame = 1; frame < 2 * fps; ++frame) {
                if (refresh.due(interval, false)) {
                    ++drawn;
                    since = 0;
                } else {
                    longest = std::max(longest, ++since);
                }
            }
            EXPECT_EQ(drawn, (2 * fps + interval - 1) / interval);
            EXPECT_EQ(longest, interval - 1);
            EXPECT_LE(double(longest) / double(fps), kLongestTrailSeconds);
        }
    }
    EXPECT_EQ(qualityPreset(Quality::Design).shadowInterval, 1);
    EXPECT_EQ(qualityPreset(Quality::High).shadowInterval, 1);
}

TEST(ShadowRefresh, ACubeMadeAnewOrAnotherIntervalIsDrawnAtOnce) {
    struct Frame {
        int interval;
        bool cubeRemade;
        bool due;
    };
    const Frame frames[] = {
        {3, false, true},  {3, false, false}, {3, true, true}, // a resized cube is empty
        {3, false, false}, {3, false, false}, {3, false, true},  {3, false, false},
        {2, false, true}, // another quality: its own rhythm from this frame
        {2, false, false}, {2, false, true},  {2, true, true},   {2, false, false},
        {1, false, true},  {1, false, true},  {0, false, true}, // never less than every frame
        {-5, false, true}, {4, false, true},  {4, false, false}, {4, false, false},
        {4, false, false}, {4, false, true},
    };
    ShadowRefresh refresh;
    for (size_t i = 0; i < std::size(frames); ++i) {
        EXPECT_EQ(refresh.due(frames[i].interval, frames[i].cubeRemade), frames[i].due)
            << "frame " << i;
    }
}

TEST(QualityPreset, NamesReadBackInAnyCaseAndNothingElseIsAQuality) {
    for (Quality q : kQualities) {
        Quality read = Quality::Design;
        EXPECT_TRUE(qualityFromName(qualityName(q), read));
        EXPECT_EQ(read, q);
    }
    Quality read = Quality::Medium;
    EXPECT_TRUE(qualityFromName("LOW", read));
    EXPECT_EQ(read, Quality::Low);
    for (const char* word : {"", "ultra", "lowest", " low", "0", "hi"}) {
        Quality untouched = Quality::High;
        EXPECT_FALSE(qualityFromName(word, untouched)) << word;
        EXPECT_EQ(untouched, Quality::High);
    }
}

TEST(QualitySetting, IsReadFromTheFileWithAWarningForAWordItDoesNotKnow) {
    struct Case {
        const char* file;
        Quality expected;
        const char* warning;
    };
    const Case cases[] = {
        {"", Quality::Design, ""},
        {"[graphics]\nquality = design\n", Quality::Design, ""},
        {"[graphics]\nquality = high\n", Quality::High, ""},
        {"[graphics]\nquality = medium\n", Quality::Medium, ""},
        {"[GRAPHICS]\nQuality = Low\n", Quality::Low, ""},
        {"[graphics]\nquality = ultra\n", Quality::Design,
         "WARNING: [graphics] quality = ultra cannot be used! Using design instead.\n"},
        {"[graphics]\nquality =\n", Quality::Design,
         "WARNING: [graphics] quality =  cannot be used! Using design instead.\n"},
        {"[graphics]\nquality = 2\n", Quality::Design,
         "WARNING: [graphics] quality = 2 cannot be used! Using design instead.\n"},
        // The key belongs to its own section.
        {"[shader]\nquality = low\n", Quality::Design, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ScratchDir dir;
        std::ostringstream out;
        const Settings s = loadSettings(dir.write("settings.ini", c.file), out);
        EXPECT_EQ(s.quality, c.expected);
        EXPECT_EQ(out.str(), c.warning);
    }
}

TEST(QualitySetting, TheMenusSaveWritesItAndTheNextStartReadsIt) {
    for (Quality q : kQualities) {
        SCOPED_TRACE(qualityName(q));
        SettingsFile file;
        file.lines = {"# mine", "[graphics]", "quality = medium"};
        Settings settings;
        settings.quality = q;
        writePlayerChoices(file, settings);
        ScratchDir dir;
        std::ostringstream out;
        EXPECT_EQ(loadSettings(dir.write("settings.ini", file.text()), out).quality, q);
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(file.lines.front(), "# mine");
    }
}

} // namespace
