// The real game binary as a player meets it: started in a copy of its data with a small window,
// it reports its start-up in order and without failures, shows the lit mine with the life bar,
// frees and captures the cursor on the right mouse button and ends cleanly on Escape.
#include "LevelFiles.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const kShaderFiles[] = {
    "Shader/basic.shader",
    "Shader/depth.shader",
    "Shader/multipleLight.shader",
    "Shader/multipleLightsNormalMap.shader",
    "Shader/multipleLightShadow.shader",
    "Shader/blur.shader",
    "Shader/bloom_final.shader",
    "Shader/multipleLightShadowBones.shader",
    "Shader/Test.shader",
    "Shader/hud.shader",
};

// Drives the game inside one X server: waits for the window and for the level to be built, lets
// frames be presented, takes the screenshot, clicks the right button twice and presses Escape.
const char* const kScript = R"sh(
waitfor() {
    n=0
    while [ "$(grep -c -- "$1" game.log)" -lt "$2" ] && [ $n -lt 3000 ]; do
        sleep 0.1
        n=$((n + 1))
    done
}
SDL_AUDIODRIVER=dummy timeout 900 ')sh" OSKRA_GAME_EXE R"sh(' > game.log 2> /dev/null &
GAME=$!
WID=$(timeout 300 xdotool search --sync --onlyvisible --name '^Oskra$' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$WID")"
echo "geometry=${WIDTH}x${HEIGHT}"
waitfor 'Physx Static Model created!' 18
# Frames are drawn once the level is built: wait until the window shows more than its clear colour.
n=0
while [ $n -lt 600 ]; do
    import -window root screen.png
    [ "$(convert screen.png -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" -format '%k' info:)" -gt 100 ] && break
    sleep 0.5
    n=$((n + 1))
done
sleep 1
import -window root screen.png
convert screen.png -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage window.ppm
xdotool mousemove --window "$WID" 160 90 click 3
waitfor 'cursor true' 1
xdotool click 3
waitfor 'cursor false' 1
n=0
while kill -0 $GAME 2>/dev/null && [ $n -lt 600 ]; do
    xdotool key Escape
    sleep 0.5
    n=$((n + 1))
done
wait $GAME
echo "status=$?"
)sh";

const char* const kSettings = "[window]\n"
                              "width = 320\n"
                              "height = 180\n"
                              "fullscreen = false\n"
                              "\n"
                              "[shader]\n"
                              "brightness = 0.1\n"
                              "normalMap = true\n"
                              "shadow = true\n";

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// A binary PPM as ImageMagick writes it: "P6", width, height, 255, one whitespace, pixels.
Image readPpm(const std::string& path) {
    Image image;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> image.width >> image.height >> maxValue;
    in.get();
    if (magic != "P6" || maxValue != 255 || image.width <= 0 || image.height <= 0) {
        return Image{};
    }
    image.rgb.resize(size_t(image.width) * size_t(image.height) * 3);
    in.read(reinterpret_cast<char*>(image.rgb.data()), std::streamsize(image.rgb.size()));
    return in ? image : Image{};
}

// The lines each shader file makes the game print, one per section header, in file order.
std::vector<std::string> detectionLines(const std::string& shaderFile) {
    std::vector<std::string> lines;
    std::ifstream in(shaderFile);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("#shader") == std::string::npos) {
            continue;
        }
        for (const char* kind : {"vertex", "fragment", "geometry"}) {
            if (line.find(kind) != std::string::npos) {
                std::string word = kind;
                std::transform(word.begin(), word.end(), word.begin(), ::toupper);
                lines.push_back(word + " Shader detected");
                break;
            }
        }
    }
    return lines;
}

std::vector<std::string> expectedStartUp(const std::string& dataDir) {
    std::vector<std::string> lines;
    for (const char* shader : kShaderFiles) {
        const std::vector<std::string> detected = detectionLines(dataDir + "/" + shader);
        lines.insert(lines.end(), detected.begin(), detected.end());
    }
    for (const LevelFile& model : kLevelModels) {
        lines.push_back(loadLine(model));
    }
    lines.insert(lines.end(), {"Physx Foundation created!", "Physx Main Object created!",
                               "Physx Cooking created!", "Player Character Controller created!"});
    for (const std::string& collision : kCollisionModels) {
        lines.push_back(loadLine({collision, false}));
    }
    lines.insert(lines.end(), 18, "Physx Static Model created!");
    return lines;
}

bool startsWith(const std::string& line, const std::string& prefix) {
    return line.compare(0, prefix.size(), prefix) == 0;
}

// The milestones of start-up, leaving out texture names and bone lists.
std::vector<std::string> startUpMilestones(const std::vector<std::string>& log) {
    std::vector<std::string> kept;
    for (const std::string& line : log) {
        const bool detected = line.find(" Shader detected") != std::string::npos;
        if (detected || startsWith(line, "obj-File ") || startsWith(line, "anim-File ") ||
            startsWith(line, "Physx ") || startsWith(line, "Player Character Controller")) {
            kept.push_back(line);
        }
    }
    return kept;
}

class GameBinary : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch_ = new ScratchDir();
        for (const char* folder : {"Shader", "Models", "Animation", "PhysX", "Assets"}) {
            fs::copy(sourcePath(folder), fs::path(scratch_->path()) / folder,
                     fs::copy_options::recursive);
        }
        scratch_->write("Assets/settings.ini", kSettings);
        scratch_->write("play.sh", kScript);
        script_ = new std::string();
        runCommand("cd '" + scratch_->path() + "' && " + xvfbRun("-screen 0 640x480x24") +
                       " sh play.sh 2>&1",
                   *script_);
        std::ifstream log(scratch_->path() + "/game.log");
        log_ = new std::vector<std::string>(
            splitLines(std::string(std::istreambuf_iterator<char>(log), {})));
    }
    static void TearDownTestSuite() {
        delete log_;
        delete script_;
        delete scratch_;
    }

    static ScratchDir* scratch_;
    static std::string* script_; // what the driving script printed
    static std::vector<std::string>* log_;
};

ScratchDir* GameBinary::scratch_ = nullptr;
std::string* GameBinary::script_ = nullptr;
std::vector<std::string>* GameBinary::log_ = nullptr;

TEST_F(GameBinary, ReportsItsStartUpInOrderWithoutFailures) {
    EXPECT_EQ(startUpMilestones(*log_), expectedStartUp(scratch_->path()));
    for (const std::string& line : *log_) {
        for (const char* failure :
             {"Failed", "ERROR", "failed to load", "not found", "Not a valid file",
              "Could not start engine", "Framebuffer not complete"}) {
            EXPECT_EQ(line.find(failure), std::string::npos) << line;
        }
    }
}

TEST_F(GameBinary, ShowsTheLitMineWithTheLifeBar) {
    ASSERT_NE(script_->find("geometry=320x180"), std::string::npos) << *script_;
    const Image image = readPpm(scratch_->path() + "/window.ppm");
    ASSERT_EQ(image.width, 320) << *script_;
    ASSERT_EQ(image.height, 180);

    std::set<std::tuple<uint8_t, uint8_t, uint8_t>> colours;
    double brightness = 0.0;
    size_t warm = 0;
    size_t lifeBarGreen = 0;
    const size_t pixels = size_t(image.width) * size_t(image.height);
    for (size_t i = 0; i < pixels; ++i) {
        const int r = image.rgb[3 * i], g = image.rgb[3 * i + 1], b = image.rgb[3 * i + 2];
        colours.insert({uint8_t(r), uint8_t(g), uint8_t(b)});
        brightness += (r + g + b) / 3.0;
        // Lamp light on rock and wood: red clearly above blue.
        warm += (r > 40 && r > b + 15) ? 1 : 0;
        const size_t x = i % size_t(image.width), y = i / size_t(image.width);
        const bool bottomLeft = x < size_t(image.width) / 2 && y > size_t(image.height) / 2;
        lifeBarGreen += (bottomLeft && g > r + 40 && g > b + 40) ? 1 : 0;
    }
    brightness /= double(pixels);
    // A grey or black clear alone gives one colour and nothing warm.
    EXPECT_GT(colours.size(), 500u);
    EXPECT_GT(brightness, 15.0);
    EXPECT_LT(brightness, 180.0);
    EXPECT_GT(warm, pixels / 10) << "mean brightness " << brightness;
    EXPECT_GT(lifeBarGreen, 100u);
}

TEST_F(GameBinary, RightButtonFreesAndCapturesTheCursorAndEscapeQuits) {
    std::vector<std::string> cursorLines;
    std::copy_if(log_->begin(), log_->end(), std::back_inserter(cursorLines),
                 [](const std::string& line) { return startsWith(line, "cursor "); });
    EXPECT_EQ(cursorLines, (std::vector<std::string>{"cursor true", "cursor false"}));
    EXPECT_NE(script_->find("status=0"), std::string::npos) << *script_;
}

} // namespace
