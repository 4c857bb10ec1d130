// Where burndeck-cli makes its project when no settings file is named: in the folder it runs
// in, named after the first title file.
#pragma once

#include <string>
#include <vector>

struct ProjectRecord;

// The project name a title file gives: its name without folder and last extension
// ("/v/holiday.mp4" gives "holiday"), control characters as '_', cut to fit the project name's
// field without splitting a UTF-8 sequence. A name that could not be a project folder (empty,
// "." or "..") gives the default project name.
std::string ProjectNameOfFile(const std::string& path);

// FolderName becomes the name of the first title file, when there is one, and WorkPath the
// current folder; false, with WorkPath as it was, when the current folder cannot be told or does
// not fit the work path.
bool WorkInCurrentFolder(ProjectRecord& record, const std::vector<std::string>& titleFiles, std::string& error);
