#pragma once
// Which of the player's choices this session changed. The save writes exactly those, merged into
// the file as it is on disk, so another copy of the game that saved other choices meanwhile keeps
// them. The menu and the hotkeys make every change of theirs inside a ChoiceChange, which notes
// the keys whose values it changed.
#include <map>
#include <string>
#include <utility>
#include <vector>

struct Settings;

// One choice as the file holds it.
struct ChoiceLine {
    std::string section;
    std::string key;
    std::string value;
    bool operator==(const ChoiceLine& other) const {
        return section == other.section && key == other.key && value == other.value;
    }
};

class ChangedChoices {
public:
    // Notes each key whose value differs between `before` and `after` (every choice, in the
    // file's order, as playerChoiceLines gives them), with its value before its first change.
    void note(const std::vector<ChoiceLine>& before, const std::vector<ChoiceLine>& after);
    // Of every choice as it is now, the lines of the changed ones. A choice set back to its value
    // at the session's start is not among them: the file's value, perhaps another copy's, stays.
    std::vector<ChoiceLine> linesToSave(const std::vector<ChoiceLine>& now) const;

private:
    std::map<std::pair<std::string, std::string>, std::string> startValues_;
};

// Notes in the record every choice that changes while it lives.
class ChoiceChange {
public:
    explicit ChoiceChange(Settings& settings);
    ~ChoiceChange();
    ChoiceChange(const ChoiceChange&) = delete;
    ChoiceChange& operator=(const ChoiceChange&) = delete;

private:
    Settings& settings_;
    std::vector<ChoiceLine> before_;
};
