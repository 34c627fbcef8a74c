/*
 * Names keys from code ranges plus one table: letters and digits by their ASCII character, F1 to
 * F25 and the keypad digits by computed names, and the rest by table lookup. Reading a name back
 * scans every GLFW key code and compares its computed name. A name therefore parses exactly when
 * keyFileName produces it for some key, in any letter case.
 */
#include "app/input/KeyNames.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <cctype>

namespace {
struct NamedKey {
    int key;
    const char* fileName;
    const char* label;
};

constexpr NamedKey kNamedKeys[] = {
    {GLFW_KEY_SPACE, "SPACE", "Space"},
    {GLFW_KEY_APOSTROPHE, "APOSTROPHE", "'"},
    {GLFW_KEY_COMMA, "COMMA", ","},
    {GLFW_KEY_MINUS, "MINUS", "-"},
    {GLFW_KEY_PERIOD, "PERIOD", "."},
    {GLFW_KEY_SLASH, "SLASH", "/"},
    {GLFW_KEY_SEMICOLON, "SEMICOLON", ";"},
    {GLFW_KEY_EQUAL, "EQUAL", "="},
    {GLFW_KEY_LEFT_BRACKET, "LEFT_BRACKET", "["},
    {GLFW_KEY_BACKSLASH, "BACKSLASH", "\\"},
    {GLFW_KEY_RIGHT_BRACKET, "RIGHT_BRACKET", "]"},
    {GLFW_KEY_GRAVE_ACCENT, "GRAVE_ACCENT", "`"},
    {GLFW_KEY_ESCAPE, "ESCAPE", "Escape"},
    {GLFW_KEY_ENTER, "ENTER", "Enter"},
    {GLFW_KEY_TAB, "TAB", "Tab"},
    {GLFW_KEY_BACKSPACE, "BACKSPACE", "Backspace"},
    {GLFW_KEY_INSERT, "INSERT", "Insert"},
    {GLFW_KEY_DELETE, "DELETE", "Delete"},
    {GLFW_KEY_RIGHT, "RIGHT", "Right"},
    {GLFW_KEY_LEFT, "LEFT", "Left"},
    {GLFW_KEY_DOWN, "DOWN", "Down"},
    {GLFW_KEY_UP, "UP", "Up"},
    {GLFW_KEY_PAGE_UP, "PAGE_UP", "Page Up"},
    {GLFW_KEY_PAGE_DOWN, "PAGE_DOWN", "Page Down"},
    {GLFW_KEY_HOME, "HOME", "Home"},
    {GLFW_KEY_END, "END", "End"},
    {GLFW_KEY_CAPS_LOCK, "CAPS_LOCK", "Caps Lock"},
    {GLFW_KEY_KP_DECIMAL, "KP_DECIMAL", "Keypad ."},
    {GLFW_KEY_KP_DIVIDE, "KP_DIVIDE", "Keypad /"},
    {GLFW_KEY_KP_MULTIPLY, "KP_MULTIPLY", "Keypad *"},
    {GLFW_KEY_KP_SUBTRACT, "KP_SUBTRACT", "Keypad -"},
    {GLFW_KEY_KP_ADD, "KP_ADD", "Keypad +"},
    {GLFW_KEY_KP_ENTER, "KP_ENTER", "Keypad Enter"},
    {GLFW_KEY_KP_EQUAL, "KP_EQUAL", "Keypad ="},
    {GLFW_KEY_LEFT_SHIFT, "LEFT_SHIFT", "Left Shift"},
    {GLFW_KEY_LEFT_CONTROL, "LEFT_CONTROL", "Left Ctrl"},
    {GLFW_KEY_LEFT_ALT, "LEFT_ALT", "Left Alt"},
    {GLFW_KEY_RIGHT_SHIFT, "RIGHT_SHIFT", "Right Shift"},
    {GLFW_KEY_RIGHT_CONTROL, "RIGHT_CONTROL", "Right Ctrl"},
    {GLFW_KEY_RIGHT_ALT, "RIGHT_ALT", "Right Alt"},
};

// Goes through unsigned char, since std::toupper is undefined for negative char values.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}
} // namespace

std::string keyFileName(int key) {
    // Example: GLFW_KEY_Q gives "Q", GLFW_KEY_F1 + 11 gives "F12", and GLFW_KEY_KP_0 + 4 gives
    // "KP_4".
    if ((key >= GLFW_KEY_0 && key <= GLFW_KEY_9) || (key >= GLFW_KEY_A && key <= GLFW_KEY_Z)) {
        return std::string(1, static_cast<char>(key)); // GLFW codes these as their ASCII
    }
    if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F25) {
        return "F" + std::to_string(key - GLFW_KEY_F1 + 1);
    }
    if (key >= GLFW_KEY_KP_0 && key <= GLFW_KEY_KP_9) {
        return "KP_" + std::to_string(key - GLFW_KEY_KP_0);
    }
    for (const NamedKey& named : kNamedKeys) {
        if (named.key == key) {
            return named.fileName;
        }
    }
    return "";
}

int keyFromFileName(const std::string& name) {
    const std::string wanted = upper(name);
    // Refused before the scan, because keyFileName returns an empty name for every unnamed key and
    // the first such code would match.
    if (wanted.empty()) {
        return -1;
    }
    // Linear over the whole code range, calling keyFileName for each. All names it produces are
    // upper case, so "f2" or "kp_enter" is found once upper-cased.
    for (int key = GLFW_KEY_SPACE; key <= GLFW_KEY_LAST; ++key) {
        if (keyFileName(key) == wanted) {
            return key;
        }
    }
    return -1;
}

std::string keyLabel(int key) {
    // Checked before the table and the file name, since the file name would read "KP_3" rather
    // than "Keypad 3".
    if (key >= GLFW_KEY_KP_0 && key <= GLFW_KEY_KP_9) {
        return "Keypad " + std::to_string(key - GLFW_KEY_KP_0);
    }
    for (const NamedKey& named : kNamedKeys) {
        if (named.key == key) {
            return named.label;
        }
    }
    // Letters, digits and F keys show their file name, such as "F2"; a key with no name shows as
    // "Key " followed by its code.
    const std::string name = keyFileName(key);
    return name.empty() ? "Key " + std::to_string(key) : name;
}
