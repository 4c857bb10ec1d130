// Where the program keeps its settings file and, by default, its work folder.
#pragma once

#include <cstddef>

// Room a program directory leaves in its buffer for a file name (an 8.3 name such as BURNDECK.INI).
constexpr std::size_t kFileNameRoom = 12;

// The directory of the running executable when it may be written to (a build tree, a
// portable copy) and leaves kFileNameRoom in `size`; otherwise $XDG_DATA_HOME/burndeck
// (default ~/.local/share/burndeck), made with its missing parents (mode 0700) on demand.
// Returns false, with `out` empty, when no such directory fits into `size` or can be made and
// written to; `problem` (when given) then names the folder and the cause.
bool DetermineProgramDir(char* out, std::size_t size, char* problem = nullptr, std::size_t problemSize = 0);

// The directory part of `exePath` (cut at its last '/', the separator removed); "." when
// there is none. Returns false when it does not fit.
bool DirectoryOfPath(const char* exePath, char* out, std::size_t size);
