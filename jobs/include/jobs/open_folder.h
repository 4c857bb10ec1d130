// Showing a folder in the user's file manager: through the desktop portal's OpenURI where a
// session bus offers one, else with xdg-open.
#pragma once

#include <string>

// "file://" and `path` with every byte but the unreserved ones and '/' percent-encoded.
std::string FileUri(const std::string& path);

// Hands `folder` to the file manager and returns at once; the opener runs and is reaped on a
// thread of its own. False, with `problem` saying why, when the folder is not there or there
// is neither a portal to ask nor an xdg-open on PATH.
bool OpenFolderInFileManager(const std::string& folder, std::string& problem);
