// The texts on the title menu's pages: which label each title set gets and the heading, and how
// they are fitted into the room the layout gives them, measured with the font that draws them.
#pragma once

#include "jobs/project_record.h"

#include <cstdint>
#include <string>
#include <string_view>

// `text` as one line of a menu: control characters as spaces, blanks at either end removed.
std::string MenuLine(std::string_view text);
// The label of title set `index`: the one the user gave, else its file name without folder
// and extension; "Title <n>" when nothing is left of either.
std::string TitleSetLabel(const ProjectRecord& record, std::uint32_t index);
// The menu's heading: the MenuTitle setting, else the project name.
std::string MenuHeading(const ProjectRecord& record);
