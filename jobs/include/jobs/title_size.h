// The size of a title set as the project shows it: its file sequence in whole MiB.
#pragma once

#include <cstdint>

// Whole MiB of a file sequence, halves rounded up, without overflow for any total.
std::uint32_t SequenceSizeMiB(const std::uint64_t* sizes, int count);

// Whole MiB of the title set whose first file is `firstFile`: that file and the members of its
// title file sequence that follow it, up to as many files as the project has room for title sets.
std::uint32_t TitleSetSizeMiB(const char* firstFile);
