/*
 * Lists the Assist rows from the player's assist choices and changes one choice per turn or
 * choice. Game speed and damage taken step through fixed lists, wrapping round; hazard hints and
 * hold to walk flip whatever the direction. turnAssist answers false for ids not its own, so the
 * menu can hand the id to other handlers.
 */
#include "app/menu/AssistPage.h"

#include <algorithm>
#include <iterator>

namespace {
// Ids count up from kFirstAssistRow in the order the rows are listed, so the cases of turnAssist
// match the rows of assistItems.
enum Row { kGameSpeed = kFirstAssistRow, kDamage, kHazardHints, kHoldToWalk };

std::string percentText(int percent) {
    return std::to_string(percent) + " %";
}

MenuItem row(int id, ItemKind kind, std::string label, std::string value) {
    MenuItem item;
    item.id = id;
    item.kind = kind;
    item.label = std::move(label);
    item.value = std::move(value);
    return item;
}

MenuItem toggleRow(int id, std::string label, bool on) {
    MenuItem item = row(id, ItemKind::Toggle, std::move(label), on ? "On" : "Off");
    item.on = on;
    return item;
}

// The next value of a list the menu offers, wrapping round; choosing steps right.
template <size_t N> void stepThrough(const int (&offered)[N], int& value, int direction) {
    const int count = static_cast<int>(N);
    const int at = static_cast<int>(std::find(std::begin(offered), std::end(offered), value) -
                                    std::begin(offered));
    // A value missing from the list is taken as standing at the first entry. Adding count before
    // the modulo wraps a left turn from the first entry to the last: with three entries, (0 - 1 +
    // 3) % 3 = 2.
    value = offered[((at == count ? 0 : at) + (direction != 0 ? direction : 1) + count) % count];
}
} // namespace

std::vector<MenuItem> assistItems(const AssistOptions& assist, const std::string& walkKey) {
    // Short labels: the value column starts just past the middle of the panel.
    return {row(kGameSpeed, ItemKind::Choice, "Game speed", percentText(assist.gameSpeed)),
            row(kDamage, ItemKind::Choice, "Damage taken", percentText(assist.damageTaken)),
            toggleRow(kHazardHints, "Hazard hints", assist.hazardHints),
            toggleRow(kHoldToWalk, "Toggle walk (" + walkKey + ")", assist.holdToWalk)};
}

// Both toggles flip on any direction, so left, right and choosing all change them.
bool turnAssist(AssistOptions& assist, int id, int direction) {
    switch (id) {
    case kGameSpeed:
        stepThrough(kGameSpeeds, assist.gameSpeed, direction);
        return true;
    case kDamage:
        stepThrough(kDamageShares, assist.damageTaken, direction);
        return true;
    case kHazardHints:
        assist.hazardHints = !assist.hazardHints;
        return true;
    case kHoldToWalk:
        assist.holdToWalk = !assist.holdToWalk;
        return true;
    default:
        return false;
    }
}
