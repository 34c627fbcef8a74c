/*
 * Opens the GLFW window with a GL 3.3 core context, stores the game's InputState as the window's
 * user pointer, and wires GLFW callbacks that each recover that InputState and pass the event to
 * the input handling functions. createWindow must run before any callback or pollGamepad, since
 * all of them read that pointer. GlfwWindowControl wraps the window so key routing and pad
 * handling can close it or switch full screen without calling GLFW themselves.
 */
#include "app/Window.h"

#include "app/Game.h"
#include "app/input/GlfwKeyPoller.h"
#include "app/input/InputHandling.h"
#include "app/input/KeyBindings.h"
#include "app/input/KeyRouting.h"
#include "app/input/PadPoller.h"
#include "app/menu/GameMenu.h"
#include "app/menu/MenuRenderer.h"
#include "app/options/StartupProblems.h"

#include <GLFW/glfw3.h>
#include <cstdlib>
#include <glad/gl.h>
#include <iostream>

namespace {
// Assumes the user pointer holds the InputState that createWindow stored.
InputState& inputOf(GLFWwindow* window) {
    return *static_cast<InputState*>(glfwGetWindowUserPointer(window));
}

class GlfwWindowControl : public WindowControl {
public:
    explicit GlfwWindowControl(GLFWwindow* window) : window_(window) {}
    void requestClose() override { glfwSetWindowShouldClose(window_, GLFW_TRUE); }
    // A null monitor puts the window back in windowed mode at the top-left corner with the given
    // size.
    void setFullscreen(bool fullscreen, int width, int height) override {
        glfwSetWindowMonitor(window_, fullscreen ? glfwGetPrimaryMonitor() : nullptr, 0, 0, width,
                             height, 0);
    }

private:
    GLFWwindow* window_;
};

[[noreturn]] void failGlLoading() {
    std::cout << "Failed to initialize GLAD" << std::endl;
    std::exit(1);
}
} // namespace

void Game::createWindow() {
    const bool initialised = glfwInit() == GLFW_TRUE;
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    // No multisampling: the scene is drawn into a target of its own and reaches the window as one
    // full-window quad, which samples would only make slower (a resolve on every buffer swap).
    glfwWindowHint(GLFW_SAMPLES, 0);
    // GLFW uses this hint only for a full-screen window.
    glfwWindowHint(GLFW_REFRESH_RATE, settings.refreshRate);
    if (!initialised) {
        std::cout << "ERROR: GLFW not Initialized!" << std::endl;
        // The usual cause is a missing display, so the line is built from DISPLAY, which is null
        // when that variable is unset.
        std::cout << noDisplayLine(std::getenv("DISPLAY")) << std::endl;
        std::exit(1);
    }
    GLFWmonitor* monitor = settings.fullscreen ? glfwGetPrimaryMonitor() : nullptr;
    window = glfwCreateWindow(settings.width, settings.height, "Oskra", monitor, nullptr);
    if (window == nullptr) {
        std::cout << "No Window was crated" << std::endl;
        glfwTerminate();
        // Without a window there is no context to load GL functions from.
        failGlLoading();
    }
    glfwMakeContextCurrent(window);
    // Either failure, whether the loader finding no functions or a context with no version string,
    // ends the process the same way.
    if (gladLoadGL(glfwGetProcAddress) == 0 || glGetString(GL_VERSION) == nullptr) {
        failGlLoading();
    }
    // Every callback registered below depends on this pointer, so it is set before any of them.
    glfwSetWindowUserPointer(window, &input);
    // Hides and captures the cursor so mouse motion turns the camera instead of moving a pointer.
    glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_DISABLED);
    glfwSetFramebufferSizeCallback(window, onFramebufferSize);
    // The picture follows the drawable size, which full screen or a tiling desktop may have
    // made other than the size asked for.
    glfwGetFramebufferSize(window, &input.framebufferWidth, &input.framebufferHeight);
    glfwSetCursorPosCallback(window, onCursorPos);
    glfwSetScrollCallback(window, onScroll);
    glfwSetWindowFocusCallback(window, onWindowFocus);
    // Needs the context made current above; GL state belongs to the current context.
    enableSceneDrawing();
}

void enableSceneDrawing() {
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glEnable(GL_MULTISAMPLE);
}

void onFramebufferSize(GLFWwindow* window, int width, int height) {
    // The input state keeps the drawable size so later drawing can use the real framebuffer and
    // not the requested window size.
    glViewport(0, 0, width, height);
    InputState& input = inputOf(window);
    input.framebufferWidth = width;
    input.framebufferHeight = height;
}

void onCursorPos(GLFWwindow* window, double xpos, double ypos) {
    handleCursor(inputOf(window), xpos, ypos);
}

void onScroll(GLFWwindow* window, double, double yoffset) {
    handleScroll(inputOf(window), yoffset);
}

void onKey(GLFWwindow* window, int key, int, int action, int) {
    InputState& input = inputOf(window);
    // Uses the window that onMouseButton recorded in the input state when there is one, and
    // otherwise the window that sent the event.
    const GlfwKeyPoller keyboard(input.window != nullptr ? input.window : window);
    GlfwWindowControl control(window);
    routeKeyEvent(input, key, action, keyboard, control);
}

void onMouseButton(GLFWwindow* window, int button, int action, int mods) {
    InputState& input = inputOf(window);
    // An open menu sees the click first, but the game's own button handling below still runs.
    if (input.menu != nullptr && input.menu->isOpen()) {
        menuMouseButton(button, action, mods);
    }
    input.window = window;
    // When it reports a change, the cursor is shown or captured again to match input.cursorFree.
    if (handleMouseButton(input, button, action, std::cout)) {
        glfwSetInputMode(window, GLFW_CURSOR,
                         input.cursorFree ? GLFW_CURSOR_NORMAL : GLFW_CURSOR_DISABLED);
    }
}

void onWindowFocus(GLFWwindow* window, int) {
    handleFocus(inputOf(window));
}

void pollGamepad(GLFWwindow* window, float deltaTime) {
    InputState& input = inputOf(window);
    const GlfwKeyPoller keyboard(window);
    // The pad handling reads the keyboard through the player's own key bindings, not the raw keys.
    const ReboundKeys rebound(keyboard, input.options.keys);
    GlfwWindowControl control(window);
    handlePad(input, GlfwPadPoller(), rebound, control, deltaTime);
}
