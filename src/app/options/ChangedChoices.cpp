/*
 * Keeps, per section and key, the value a choice had before its first change this session, and
 * filters the current choices down to those that now differ from it. ChoiceChange takes a snapshot
 * of every choice when built and notes the differences when destroyed, so a change is recorded
 * only if it happens while one lives.
 */
#include "app/options/ChangedChoices.h"

#include "app/options/PlayerOptions.h"
#include "app/options/Settings.h"

void ChangedChoices::note(const std::vector<ChoiceLine>& before,
                          const std::vector<ChoiceLine>& after) {
    // Lines are paired by index, so both lists must hold the same choices in the same order.
    for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
        if (!(before[i] == after[i])) {
            // The first change's earlier value is the session's start value; later ones keep it.
            startValues_.emplace(std::make_pair(before[i].section, before[i].key), before[i].value);
        }
    }
}

std::vector<ChoiceLine> ChangedChoices::linesToSave(const std::vector<ChoiceLine>& now) const {
    std::vector<ChoiceLine> lines;
    for (const ChoiceLine& line : now) {
        const auto start = startValues_.find({line.section, line.key});
        if (start != startValues_.end() && start->second != line.value) {
            lines.push_back(line);
        }
    }
    return lines;
}

ChoiceChange::ChoiceChange(Settings& settings)
    : settings_(settings), before_(playerChoiceLines(settings)) {}

ChoiceChange::~ChoiceChange() {
    // Noting happens here, after the last change made within the object's scope.
    settings_.changed.note(before_, playerChoiceLines(settings_));
}
