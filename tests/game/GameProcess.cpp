/*
 * Builds what the game-process tests compare against and the tools they use to watch the game.
 * expectedStartUp derives the start-up log from the shader files and the level lists: shader
 * lines, model loads, physics lines, collision loads, then static-model lines. startUpMilestones
 * filters a captured log with the same prefixes, so the two lists compare directly, and
 * failureLines picks out error reports. drivingScript writes window.ppm, which readPpm and
 * frameStats then read.
 */
#include "GameProcess.h"

#include "LevelFiles.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <tuple>

namespace {

// expectedStartUp emits the detection lines in this order.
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

// The lines each shader file makes the game print, one per section header, in file order.
std::vector<std::string> detectionLines(const std::string& shaderFile) {
    // Only lines containing "#shader" count. The first of vertex, fragment and geometry found in
    // the line names the section, so "#shader fragment" gives "FRAGMENT Shader detected". A
    // missing file yields no lines.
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

bool startsWith(const std::string& line, const std::string& prefix) {
    // A line shorter than the prefix compares unequal.
    return line.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

Image readPpm(const std::string& path) {
    Image image;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> image.width >> image.height >> maxValue;
    // This consumes the single whitespace byte that separates the header from the pixel data.
    in.get();
    if (magic != "P6" || maxValue != 255 || image.width <= 0 || image.height <= 0) {
        return Image{};
    }
    // Three bytes per pixel, so a 2 x 3 image reads 18 bytes. A short read returns an empty image.
    image.rgb.resize(size_t(image.width) * size_t(image.height) * 3);
    in.read(reinterpret_cast<char*>(image.rgb.data()), std::streamsize(image.rgb.size()));
    return in ? image : Image{};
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
    // The count 18 matches the script's wait for 18 such lines.
    lines.insert(lines.end(), 18, "Physx Static Model created!");
    return lines;
}

std::vector<std::string> startUpMilestones(const std::vector<std::string>& log) {
    std::vector<std::string> kept;
    for (const std::string& line : log) {
        // Detection lines match anywhere in the line; the others match only as prefixes.
        const bool detected = line.find(" Shader detected") != std::string::npos;
        if (detected || startsWith(line, "obj-File ") || startsWith(line, "anim-File ") ||
            startsWith(line, "Physx ") || startsWith(line, "Player Character Controller")) {
            kept.push_back(line);
        }
    }
    return kept;
}

std::vector<std::string> failureLines(const std::vector<std::string>& log) {
    std::vector<std::string> failures;
    for (const std::string& line : log) {
        // The break records a line once, even when several patterns match it.
        for (const char* failure :
             {"Failed", "ERROR", "failed to load", "not found", "Not a valid file",
              "Could not start engine", "Framebuffer not complete"}) {
            if (line.find(failure) != std::string::npos) {
                failures.push_back(line);
                break;
            }
        }
    }
    return failures;
}

// Calls waitfor, which drivingScript defines, so it only works as that script's actions.
const char* const kMuteFromTheMenu = R"sh(
xdotool key 2
sleep 2
xdotool key Down Down Return
sleep 1
xdotool key Return
sleep 1
xdotool key Down Down Down Return
sleep 1
xdotool key BackSpace
waitfor 'save the settings\|Settings saved' 1
)sh";

// The command is spliced in as shell text. waitfor compares grep's count of matching lines with
// its second argument and gives up after 3000 x 0.1 s. The window search uses the same budget, and
// the frame wait checks for more than 100 distinct colours, 600 times at 0.5 s.
std::string drivingScript(const std::string& command, const std::string& actions) {
    // Every wait also ends when the game does: a game that stops at start-up ends the script at
    // once with the reason it printed, instead of the waits running into the test's time limit.
    return R"sh(
alive() {
    kill -0 $GAME 2>/dev/null
}
waitfor() {
    n=0
    while alive && [ "$(grep -c -- "$1" game.log)" -lt "$2" ] && [ $n -lt 3000 ]; do
        sleep 0.1
        n=$((n + 1))
    done
}
SDL_AUDIODRIVER=dummy timeout 900 )sh" +
           command + R"sh( > game.log 2> game.err &
GAME=$!
# Named before it is mapped: only a mapped window has its place and takes keys.
WID=""
n=0
while [ -z "$WID" ] && alive && [ $n -lt 3000 ]; do
    WID=$(xdotool search --onlyvisible --name '^Oskra$' 2>/dev/null | head -n 1)
    [ -n "$WID" ] || sleep 0.1
    n=$((n + 1))
done
eval "$(xdotool getwindowgeometry --shell "$WID")"
echo "geometry=${WIDTH}x${HEIGHT}"
waitfor 'Physx Static Model created!' 18
# Frames are drawn once the level is built, later on a busy machine: wait until the window shows
# more than its clear colour.
n=0
while alive && [ $n -lt 600 ]; do
    import -window root screen.png
    [ "$(convert screen.png -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" -format '%k' info:)" -gt 100 ] && break
    sleep 0.5
    n=$((n + 1))
done
sleep 1
import -window root screen.png
convert screen.png -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage window.ppm
)sh" + actions +
           R"sh(
# A key pressed before the window has the focus goes nowhere: press Escape until the game ends.
n=0
while alive && [ $n -lt 600 ]; do
    xdotool key Escape
    sleep 0.5
    n=$((n + 1))
done
wait $GAME
status=$?
echo "status=$status"
if [ $status -ne 0 ]; then
    echo "the game's last error lines:"
    tail -n 20 game.err
fi
)sh";
}

// Expects rgb to hold width * height * 3 bytes, which readPpm gives or returns an empty image. A
// pixel with r = 60 and b = 40 counts as warm, since 60 > 55. Rows run top to bottom, so y >
// height / 2 is the lower half.
FrameStats frameStats(const Image& image) {
    FrameStats stats;
    std::set<std::tuple<uint8_t, uint8_t, uint8_t>> colours;
    stats.pixels = size_t(image.width) * size_t(image.height);
    for (size_t i = 0; i < stats.pixels; ++i) {
        const int r = image.rgb[3 * i], g = image.rgb[3 * i + 1], b = image.rgb[3 * i + 2];
        colours.insert({uint8_t(r), uint8_t(g), uint8_t(b)});
        stats.brightness += (r + g + b) / 3.0;
        stats.warm += (r > 40 && r > b + 15) ? 1 : 0;
        const size_t x = i % size_t(image.width), y = i / size_t(image.width);
        const bool bottomLeft = x < size_t(image.width) / 2 && y > size_t(image.height) / 2;
        stats.lifeBarGreen += (bottomLeft && g > r + 40 && g > b + 40) ? 1 : 0;
    }
    stats.colours = colours.size();
    if (stats.pixels > 0) {
        stats.brightness /= double(stats.pixels);
    }
    return stats;
}
