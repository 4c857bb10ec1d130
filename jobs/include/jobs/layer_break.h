// Where a double-layer disc changes layers. A player jumps to the second layer without a
// visible pause only at the start of a cell, and the first layer must hold at least half of
// the data (the second runs back over the same radii), so the break goes at the first cell of
// the image that starts at or after its middle. Recorders take the break in whole ECC blocks.
//
// The image's layout comes from the image builder itself: its ISO 9660 directory precedes the
// file data, so the first blocks of its output tell where each file of VIDEO_TS lies; the cells
// come from the cell address tables (VTS_C_ADT) of the title sets' IFO files.
#pragma once

#include "jobs/project_record.h"

#include <cstdint>
#include <string>
#include <vector>

class JobEngine;

// Layer 0 of the smaller double-layer DVD (DVD-R DL: 4,171,712 blocks in all) in 2048-byte
// blocks; a DVD+R DL layer holds a little more.
constexpr std::uint64_t kLayerBlocks = 2085856;
// A layer break lies on an ECC block boundary: 16 blocks of 2048 bytes.
constexpr std::uint64_t kEccBlocks = 16;

// A DiscSize above a single layer plans a double-layer disc.
bool PlansDoubleLayer(const ProjectRecord& record);

// A file of the image's VIDEO_TS folder: its name without the version (";1"), its first block
// in the image and its length in bytes.
struct ImageFile {
    std::string name;
    std::uint64_t block = 0;
    std::uint64_t bytes = 0;
};

// The first blocks of an image, read from `fd` as they are needed (-1: only what `data`
// already holds).
class ImagePrefix {
public:
    explicit ImagePrefix(int fd, std::string data = {}) : fd_(fd), data_(std::move(data)) {}
    // Reads until `blocks` whole blocks are there; false when the input ends (or fails) first.
    bool Need(std::uint64_t blocks);
    // A block that Need made available; valid until the next Need.
    const unsigned char* Block(std::uint64_t block) const
    {
        return reinterpret_cast<const unsigned char*>(data_.data()) + block * 2048;
    }

private:
    int fd_;
    std::string data_;
};

// The files of VIDEO_TS from the image's primary volume descriptor and directories, which must
// lie within the first kMaxDirectoryBlocks blocks; false with a reason otherwise.
constexpr std::uint64_t kMaxDirectoryBlocks = 8192;
bool ReadVideoTsFiles(ImagePrefix& image, std::vector<ImageFile>* files, std::string* problem);

// The first sector of every title cell of a title set, relative to the start of its title VOBs
// (VTS_nn_1.VOB), from the bytes of its VTS_nn_0.IFO; sorted, each once.
bool ReadTitleCellSectors(const std::string& ifo, std::vector<std::uint64_t>* sectors, std::string* problem);

// The image block of `sector` of title set `titleSet`'s title VOBs (VTS_nn_1.VOB, VTS_nn_2.VOB,
// ... in that order, wherever the image puts each); false when the VOBs end before it.
bool TitleSectorBlock(const std::vector<ImageFile>& files, unsigned titleSet, std::uint64_t sector,
                      std::uint64_t* block);

// The image blocks at which the title cells of every title set in `target`/VIDEO_TS begin.
bool CellStartBlocks(const char* target, const std::vector<ImageFile>& files, std::vector<std::uint64_t>* blocks,
                     std::string* problem);

// The layer break for an image of `imageBlocks` blocks whose cells start at `cellBlocks`: the
// first cell start on an ECC block boundary at or after the middle, so that layer 0 holds at
// least as much as layer 1, and within the `layerBlocks` layer 0 has. 0: no cell fits.
std::uint64_t ChooseLayerBreak(const std::vector<std::uint64_t>& cellBlocks, std::uint64_t imageBlocks,
                               std::uint64_t layerBlocks);

// Runs the image builder as the burn will, reads the layout from its first blocks, chooses the
// layer break among the cells of the project folder `target` and logs it ("DECK: Layer break
// at block N"). 0, and a log line saying why, when there is none: the recorder places it then.
std::uint64_t PlanLayerBreak(JobEngine& engine, const char* target, std::uint64_t imageBlocks,
                             std::uint64_t layerBlocks = kLayerBlocks);
