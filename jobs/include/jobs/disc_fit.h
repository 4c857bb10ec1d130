// Whether a created disc structure fits the disc the settings name (DiscSize).
#pragma once

#include "jobs/project_record.h"

#include <cstdint>

class JobEngine;

// The disc's size in bytes: DiscSize MiB, a single-layer disc when that is 0.
std::uint64_t DiscBytes(const ProjectRecord& record);
// Bytes of the disc structure in the project folder `folder`: the files of its VIDEO_TS and
// AUDIO_TS folders (0 when there are none).
std::uint64_t DiscStructureBytes(const char* folder);
// Whole MiB, a part of one counting as one.
std::uint64_t MiBRoundedUp(std::uint64_t bytes);

// When the disc structure in `folder` is larger than the disc: logs "DECK: The disc structure
// needs N MiB, more than the M MiB of the disc !" (with ": nothing is burnt" before the " !"
// when `burning`) and returns false.
bool DiscStructureFits(JobEngine& engine, const char* folder, bool burning);
