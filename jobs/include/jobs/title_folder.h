// Where title files come from: the folder Add's file dialog opens in, and the title files of a
// folder the user hands over as a whole.
#pragma once

#include <string>
#include <vector>

// The folder Add's dialog opens in: `lastOpenPath` when it is a folder that exists (other than
// the default "."), else the user's videos folder, else the home folder, else ".".
std::string AddStartFolder(const char* lastOpenPath);

// Whether the name ends in one of the video files' extensions (".mp4", ".vob", ... in any case).
bool IsVideoFileName(const std::string& name);

// The video files directly in `folder` as full names, in byte order of their names: regular
// files (or links to them; no hidden ones) with a video extension, each title file sequence by
// its first member only (VTS_01_2.VOB is left out when VTS_01_1.VOB is there).
std::vector<std::string> VideoFilesIn(const std::string& folder);
