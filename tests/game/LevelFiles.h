/*
 * Lists the level's model files and collision models, and the line a loader prints for each. The
 * tests use the list order as the order expected in the start-up log, and the animated flag
 * chooses both the loader a test uses and the prefix of the line.
 */
#pragma once
// The level's model files in the order the game loads them, and the collision-only stand-ins
// it loads after the physics world is up.
#include <string>
#include <vector>

// The path is relative to the game's data directory. animated selects AnimatedModel rather than
// Model in the load tests and the "anim-File " prefix in loadLine.
struct LevelFile {
    std::string path;
    bool animated; // a skinned character rather than a static model
};

// expectedStartUp emits one load line per entry in this order, so reordering changes the expected
// log.
inline const std::vector<LevelFile> kLevelModels = {
    {"Models/Floor/Path01.obj", false},
    {"Models/Floor/Path02.obj", false},
    {"Models/Floor/Path03.obj", false},
    {"Models/Floor/FloorRoom.obj", false},
    {"Models/Walls/Wall01.obj", false},
    {"Models/Walls/Wall02.obj", false},
    {"Models/Walls/Wall03.obj", false},
    {"Models/Walls/Wall04.obj", false},
    {"Models/Walls/Wall05.obj", false},
    {"Models/Walls/Wall06.obj", false},
    {"Models/Single Elements/Rock/Rocks.obj", false},
    {"Models/Single Elements/woodenElements.obj", false},
    {"Models/Lights/MultipleLights.obj", false},
    {"Models/Single Elements/Container/container.obj", false},
    {"Models/Single Elements/Debris/debris2.obj", false},
    {"Models/Single Elements/MineCart/mineCart.obj", false},
    {"Models/Single Elements/MineCart/rails.obj", false},
    {"Models/Single Elements/Fence/fence.obj", false},
    {"Models/Single Elements/Box/box01.obj", false},
    {"Models/Single Elements/Box/box02.obj", false},
    {"Models/Single Elements/Box/box03.obj", false},
    {"Models/Single Elements/Box/box04.obj", false},
    {"Models/Single Elements/Box/normalCube.obj", false},
    {"Models/Single Elements/MoveableRocks/smallRock01.obj", false},
    {"Models/Single Elements/MoveableRocks/smallRock02.obj", false},
    {"Models/Single Elements/MoveableRocks/smallRock03.obj", false},
    {"Animation/Cowboy/model.dae", true},
    {"Models/Single Elements/Cubes/cube.obj", false},
    {"Models/Single Elements/Food/Food.obj", false},
    {"Animation/Player/bear.fbx", true},
    {"Animation/Oskra/oskra.fbx", true},
    {"Models/GUI/gameOver.obj", false},
    {"Models/GUI/Win.obj", false},
    {"Models/GUI/lifeBar.obj", false},
    {"Models/GUI/gameOverFell.obj", false},
    {"Models/GUI/gameOverHazard.obj", false},
    {"Models/GUI/gameOverCowboy.obj", false},
    {"Models/Lights/wayMarks.obj", false},
};

// Loaded after the character controller is created. They are always passed as non-animated.
inline const std::vector<std::string> kCollisionModels = {
    "PhysX/Collision/OtherElems/containerCube.obj",
    "PhysX/Collision/OtherElems/debris.obj",
};

// The line a loader prints once the file is done.
inline std::string loadLine(const LevelFile& file) {
    // For example, the Oskra entry gives "anim-File Animation/Oskra/oskra.fbx loaded".
    return (file.animated ? "anim-File " : "obj-File ") + file.path + " loaded";
}
