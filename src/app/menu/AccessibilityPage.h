#pragma once
// The Accessibility page of the options menu: captions and their backing, the text size and the
// hit flash. Its rows and what choosing, turning or sliding them does; the menu adds its reset
// and Back rows and saves the changes as it saves every page's.
#include "app/menu/GameMenu.h"
#include "app/options/AccessibilityOptions.h"

#include <vector>

std::vector<MenuItem> accessibilityItems(const AccessibilityOptions& options);

// Choosing a row (direction 0) or turning it left (-1) or right (+1). False when the row is not
// one of this page's.
bool actOnAccessibility(int id, int direction, AccessibilityOptions& options);

// A slider of the page dragged to `value`. False when the row is not one of this page's.
bool slideAccessibility(int id, float value, AccessibilityOptions& options);
