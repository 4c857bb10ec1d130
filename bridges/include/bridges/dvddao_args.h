// The command lines of burndeck-dvddao:
//   -d ADDR -n [-s N] [-D]                        drive and medium check
//   -d ADDR ... -v N --blank fast|full            blank a DVD-RW
//   -d ADDR ... -v N --format dvd+rw              format a DVD+RW
//   -d ADDR ... -b N -S Ns [-L B] [-e] -          write a track of N blocks from standard input,
//                                                 a double-layer disc's layer 1 from block B on
#pragma once

#include <cstddef>
#include <cstdint>

enum class DvddaoMode { kCheck, kBlank, kFormat, kWrite };

struct DvddaoRequest {
    DvddaoMode mode = DvddaoMode::kCheck;
    char address[16] = {};
    unsigned speed = 0;  // 0: the drive's choice
    bool dummy = false;
    bool eject = false;
    unsigned verbosity = 0;
    char blankType[16] = {};
    char formatType[16] = {};
    unsigned bufferQuarters = 0;  // the FIFO size in units of 256 KiB; 0: the writer's default
    std::uint64_t trackBlocks = 0;
    std::uint64_t layerBreak = 0;  // the first block of layer 1; 0: the writer's choice
};

// Fills `request`; on failure writes a one-line reason into `error`.
bool ParseDvddaoArgs(int argc, const char* const* argv, DvddaoRequest* request, char* error, std::size_t errorSize);
