// Where the program keeps its settings file and, by default, its work folder.
#pragma once

#include <cstddef>

// Room a program directory leaves in its buffer for a file name (an 8.3 name such as BURNDECK.INI).
constexpr std::size_t kFileNameRoom = 12;

// The directory of the running executable when it is a portable copy or a build tree: the user
// running it owns it and may write to it, it is no installed program's folder
// (InstalledProgramFolder) and it leaves kFileNameRoom in `size`. Otherwise the per-user data
// folder $XDG_DATA_HOME/burndeck (default ~/.local/share/burndeck), made with its missing
// parents (mode 0700) on demand; `perUser` (when given) tells which it is. Returns false, with
// `out` empty, when no such directory fits into `size` or can be made and written to; `problem`
// (when given) then names the folder and the cause.
bool DetermineProgramDir(char* out, std::size_t size, char* problem = nullptr, std::size_t problemSize = 0,
                         bool* perUser = nullptr);

// Whether `folder` (a path without a trailing '/') lies in a system folder: /usr, /usr/local or
// /opt, or below one of them.
bool IsSystemFolder(const char* folder);

// Whether a program in `folder` is an installed copy, whose folder is no place for settings:
// a system folder, a folder that another user owns (root's own included, for anyone else) or
// the bin folder of an installed tree, which has share/burndeck beside it.
bool InstalledProgramFolder(const char* folder);

// The user's videos folder: XDG_VIDEOS_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (default
// ~/.config/user-dirs.dirs), else ~/Videos. False when there is no home or it does not fit.
bool UserVideosFolder(char* out, std::size_t size);

// The work path to use when the settings name none: the videos folder's BurnDeck when the
// settings live in the per-user data folder, else the program directory itself. False when it
// does not fit into `size` (or there is no home).
bool DefaultWorkPath(const char* programDir, bool perUser, char* out, std::size_t size);

// Makes `path` with its missing parents (mode 0755 before the umask); true when it is a folder
// afterwards.
bool MakeFolderPath(const char* path);

// The directory part of `exePath` (cut at its last '/', the separator removed); "." when
// there is none. Returns false when it does not fit.
bool DirectoryOfPath(const char* exePath, char* out, std::size_t size);
