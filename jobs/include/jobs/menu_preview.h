// The title menu's pages drawn as pictures before anything is made: the drawing the menu step
// does, kept on square pixels, with the highlight a player shows on the first button. Nothing
// is converted; ffmpeg reads one picture of each title set.
#pragma once

#include "jobs/menu_streams.h"
#include "jobs/menu_text.h"
#include "jobs/project_record.h"
#include "jobs/scratch_folder.h"
#include "jobs/title_menu.h"
#include "process/arg_vector.h"

#include <string>
#include <vector>

// The menu's layout for the project, as the menu step lays it out: with the "Audio and
// subtitles" page when its title sets have streams to choose (into `streams`, when given).
MenuLayout LayOutProjectMenu(const ProjectRecord& record, MenuStreams* streams = nullptr);
// A page's drawing inputs: 0 the background, then each of the page's title sets, a tenth in
// (with the menu step).
void AddPageInputs(ArgVector& args, const ProjectRecord& record, const MenuLayout& layout, const MenuPage& page);
// Writes the text of each line of page `p` (from 0) to a file in `work` and names it in the line.
bool WritePageTexts(const ScratchFolder& work, unsigned p, std::vector<MenuTextLine>& texts);

// Draws every page of the project's menu as `<folder>/<stem>-menu<N>.png` (N from 1) and lists
// the files in page order; an existing file of that name is replaced. False, with `error` saying
// why, when there is no title set, no ffmpeg, or ffmpeg failed.
bool DrawMenuPreview(const ProjectRecord& record, const std::string& folder, const std::string& stem,
                     std::vector<std::string>* files, std::string* error);
