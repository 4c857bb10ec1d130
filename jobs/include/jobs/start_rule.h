// Whether the selected action may start now, and if not, the first condition that stops it.
// CanStart and the reason the pages show are the same rule, so they never disagree.
#pragma once

#include <cstdint>

struct Project;
struct ProjectRecord;
struct Settings;

// The first unmet condition, in the order the rule checks them.
enum class StartBlock {
    kNone,             // the action may start
    kRunning,          // an action is in progress
    kNoDevice,         // burning or preparing media without a device address
    kNoAction,         // no valid action chosen
    kNoTitleSet,       // creating without a title set
    kProbing,          // creating while a title set's probe has not ended
    kNoProjectName,    // creating or burning without a project name
    kBadProjectName,   // ".", ".." or a name with "/"
    kNoFileStructure,  // burning a project folder without VIDEO_TS/VIDEO_TS.IFO
};

// What the rule looks at; settings and project give it, the Tasks page gives it from its controls.
struct StartConditions {
    bool running;  // a run is going
    const char* devAddr;
    std::uint32_t actions;  // the project's SelectedActions
    std::uint32_t titleCount;
    const char* workPath;
    const char* folderName;
    std::uint32_t probing = 0;  // title sets whose probe has not ended
};

StartBlock FirstStartBlock(const StartConditions& conditions);
// `runGoing`: whether the engine has a run going (RunState::Going).
StartBlock FirstStartBlock(const Settings& settings, const Project& project, bool runGoing);
StartBlock FirstStartBlock(const ProjectRecord& record, bool runGoing);

// Whether the selected action may start now.
bool CanStart(const Settings& settings, const Project& project, bool runGoing);
bool CanStart(const ProjectRecord& record, bool runGoing);

// One short line telling the user what to do; nullptr for kNone and kRunning, which need none.
const char* StartBlockText(StartBlock block);
