// The pack-by-pack repair of a program stream (and of the title file sequence it starts).
#pragma once

#include <cstddef>
#include <cstdio>

namespace vobmend {

// Where a run writes: the repaired stream (filter mode) and its messages.
struct RepairChannels {
    int output = 1;
    std::FILE* messages = stderr;
};

enum class RepairOutcome {
    Completed,    // the run went through, whatever it found in the stream
    OpenFailed,   // the input file, or a later file of its title, could not be opened
    NotSeekable,  // in-place repair of input that has no offsets to write back to (a pipe)
    WriteFailed,  // the output or a write-back in place failed
    ReadFailed,   // a file of the title could not be read to its end
};

// Packs read (and written) per system call.
constexpr std::size_t kDefaultBlockPacks = 256;

// Repairs `inputName` and the files that follow it in its title file sequence.
// filter: write the repaired stream to channels.output; otherwise repair in place.
// removePadding: drop padding-only packs (filter mode only).
// blockPacks: size of the read buffer in packs; 1 reads pack by pack. What the run reads,
// writes and reports does not depend on it.
RepairOutcome RepairStream(const char* inputName, bool filter, bool removePadding, const RepairChannels& channels = {},
                           std::size_t blockPacks = kDefaultBlockPacks);

}  // namespace vobmend
