#pragma once
// Names of keyboard keys: the word the settings file stores ("SPACE", "F2", "RIGHT_BRACKET") and
// the label the menu shows ("Space", "F2", "]"). Fixed tables, independent of the keyboard layout.
#include <string>

// The settings file's name of a key; empty for a key without one.
std::string keyFileName(int key);
// The key a settings file's name stands for (any case); -1 for an unknown name.
int keyFromFileName(const std::string& name);
// The label the menu shows for a key.
std::string keyLabel(int key);
