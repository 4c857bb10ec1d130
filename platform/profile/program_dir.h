// Where the program keeps its settings file and, by default, its work folder.
#pragma once

#include <cstddef>

// The directory of the running executable when it may be written to (a build tree, a
// portable copy); otherwise $XDG_DATA_HOME/burndeck (default ~/.local/share/burndeck),
// created on demand. Returns false when no directory fits into `size` or can be made.
bool DetermineProgramDir(char* out, std::size_t size);

// The directory part of `exePath` (cut at its last '/', the separator removed); "." when
// there is none. Returns false when it does not fit.
bool DirectoryOfPath(const char* exePath, char* out, std::size_t size);
