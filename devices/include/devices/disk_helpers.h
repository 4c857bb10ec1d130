// Facts about the file system that the jobs and the project page need: free space where the
// work path lives, whether a file exists, the sizes of a title file sequence and the size of a
// prepared DVD folder. Sizes shown to the user are whole MiB (1,048,576 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

// Free and total space of the file system that holds `path` (the current directory when
// `path` is null or empty; a path that does not exist yet counts as part of the file system
// of its nearest existing parent). Returns 1 with both in whole MiB, or 0 and leaves both
// places untouched. `totalMiB` may be null.
int QueryFreeSpace(const char* path, std::uint32_t* freeMiB, std::uint32_t* totalMiB = nullptr);

// True when a regular, not hidden (no leading dot) file matches `path`. The last component
// may hold the wildcards '*' (any run of characters) and '?' (any one character).
bool FileExists(const char* path);

// Stores the byte sizes of the first file of a title file sequence and of the members that
// follow it (VTS_01_1.VOB, VTS_01_2.VOB, ...) into `sizes`, up to `maxCount` files, and
// returns how many consecutive members exist. A name outside any sequence gives 1 when the
// file exists; a missing first file gives 0.
int SequenceSizes(const char* firstName, int maxCount, std::uint64_t* sizes);

// Size of everything below the directory in whole MiB; each directory level rounds its own
// remainder to the nearest MiB before it is added to its parent. Symbolic links and hidden
// entries are neither followed nor counted; a directory that cannot be read counts as empty.
std::uint32_t DirectoryTreeSize(const char* directory);
