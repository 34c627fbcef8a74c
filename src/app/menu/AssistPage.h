#pragma once
// The Options menu's Assist page: game speed, damage taken, hazard hints and hold to walk, all off
// by default. Its rows, and what turning or choosing one does to the player's assist choices; the
// menu adds its reset and back rows and saves the choices as it does every page's.
#include "app/menu/GameMenu.h"
#include "app/options/AssistOptions.h"

#include <string>
#include <vector>

// The ids of the page's own rows start here, clear of the menu's other rows.
inline constexpr int kFirstAssistRow = 400;

// `walkKey` names the key that walks forward, as the player has it bound.
std::vector<MenuItem> assistItems(const AssistOptions& assist, const std::string& walkKey);
// Left (-1), Right (+1) or choosing (0) on the row `id`: true when the row is the page's own.
bool turnAssist(AssistOptions& assist, int id, int direction);
