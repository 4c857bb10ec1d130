// Where the cells of an authored DVD-Video folder lie in an image of it, read by other means
// than the program under test: the cell address tables through libdvdread, the files' extents
// in the image through isoinfo (genisoimage). And a small folder with many cells to read.
//
//   std::string error;
//   ASSERT_TRUE(testsupport::MakeManyCellDvd(dir / "MyDvd", &error)) << error;
//   const std::vector<std::uint64_t> cells = testsupport::ImageCellStarts(dir / "MyDvd", image, &error);
//
// Only tests that link burndeck_dvd_test_support (and so libdvdread) may include this header.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// Authors `folder` (it must not exist yet) with ffmpeg and dvdauthor: one PAL title set of
// fifty seconds with a chapter, and so a cell, every half second. False with a reason when a
// tool fails; the tests that call it need ffmpeg and dvdauthor.
bool MakeManyCellDvd(const std::string& folder, std::string* error);

// The first sector of every title cell of title set `titleSet`, relative to its VTS_nn_1.VOB,
// as libdvdread reads VTS_C_ADT; empty with a reason on failure.
std::vector<std::uint64_t> TitleCellSectors(const std::string& folder, int titleSet, std::string* error);

// A chapter of a title as a player lists it: the first sector of its first cell (relative to
// VTS_nn_1.VOB) and its playing time in frames, the sum of its cells' times.
struct Chapter {
    std::uint64_t sector = 0;
    std::uint64_t frames = 0;
    bool operator==(const Chapter&) const = default;
};
// The chapters of title set `titleSet`'s first title, from its chapter table (VTS_PTT_SRPT)
// and its program chain through libdvdread; empty with a reason on failure.
std::vector<Chapter> TitleChapters(const std::string& folder, int titleSet, std::string* error);

// The language codes of the menu language units of `folder`'s VMGM (titleSet 0) or of a title
// set's VTSM, as libdvdread reads the menu program chain table (PGCI_UT): "fr", one a unit;
// "  " stands for a unit without a language. Empty with a reason when there is no such table.
std::vector<std::string> MenuLanguageCodes(const std::string& folder, int titleSet, std::string* error);

// Every file of the image with its first block, from "isoinfo -l": full ISO 9660 names without
// the version ("/VIDEO_TS/VTS_01_1.VOB"). Empty with a reason on failure.
std::map<std::string, std::uint64_t> ImageExtents(const std::string& image, std::string* error);

// The image blocks at which the title cells of `folder` begin in `image` (made from that
// folder), sorted. Title VOBs are assumed to be one file each (VTS_nn_1.VOB), as every small
// fixture is.
std::vector<std::uint64_t> ImageCellStarts(const std::string& folder, const std::string& image, std::string* error);

}  // namespace testsupport
