/*
 * Makes a DVD folder with ffmpeg and dvdauthor, and reads DVD structures back with libdvdread and
 * isoinfo: cell sectors, chapters, menu languages and file positions in an image. The libdvdread
 * readers open the folder, then one IFO, copy what they need into a container and close both.
 * Failures are described in the caller's error string, which is written on failure but never
 * cleared, so it should start out empty. ImageCellStarts joins two of the readers, turning
 * title-relative sectors into blocks of the image.
 */
#include "testsupport/dvd_layout.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>

namespace testsupport {

namespace {

// Makes one shell word of the text. A single quote cannot be escaped inside single quotes, so each
// one closes the quoting, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool Run(const std::string& command, std::string* error)
{
    // The result is a wait status, not an exit code: a command exiting with 1 gives 256 on Linux,
    // hence the unpacking below. A command ended by a signal is reported as -1.
    const int status = std::system(command.c_str());
    if (status == 0)
        return true;
    *error = "failed (" + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "): " + command;
    return false;
}

}  // namespace

bool MakeManyCellDvd(const std::string& folder, std::string* error)
{
    const std::string sample = folder + ".mpg";
    std::string chapters;
    for (int i = 0; i < 99; ++i) {
        char point[16];
        // Points lie half a second apart: i = 0, 1, 2 give "0.0,0.5,1.0" and i = 98 gives ",49.0",
        // still inside the 50 seconds of video encoded below.
        std::snprintf(point, sizeof point, "%s%d.%d", i ? "," : "", i / 2, i % 2 * 5);
        chapters += point;
    }
    // The order matters: dvdauthor needs the encoded sample, and -T builds the disc's table of
    // contents from the title sets already in the folder. The first failing step ends the chain.
    return Run("ffmpeg -loglevel error -f lavfi -i testsrc=size=720x576:rate=25 -t 50 -target pal-dvd -b:v 1500k "
               "-an -y " +
                   Quoted(sample),
               error) &&
        Run("VIDEO_FORMAT=PAL dvdauthor -o " + Quoted(folder) + " -t -c " + chapters + " " + Quoted(sample) +
                " >/dev/null 2>&1",
            error) &&
        Run("VIDEO_FORMAT=PAL dvdauthor -o " + Quoted(folder) + " -T >/dev/null 2>&1", error) &&
        std::remove(sample.c_str()) == 0;
}

std::vector<std::uint64_t> TitleCellSectors(const std::string& folder, int titleSet, std::string* error)
{
    std::vector<std::uint64_t> sectors;
    dvd_reader_t* reader = DVDOpen(folder.c_str());
    if (!reader) {
        *error = "libdvdread cannot open " + folder;
        return sectors;
    }
    ifo_handle_t* ifo = ifoOpen(reader, titleSet);
    if (!ifo || !ifo->vts_c_adt) {
        *error = "libdvdread reads no cell address table of title set " + std::to_string(titleSet);
    } else {
        const c_adt_t* table = ifo->vts_c_adt;
        // last_byte is the offset of the table's final byte, so one more is its size. With an
        // 8-byte header and 12-byte entries, 1195 gives (1196 - 8) / 12 = 99 entries.
        const std::size_t count = (table->last_byte + 1 - C_ADT_SIZE) / sizeof(cell_adr_t);
        for (std::size_t i = 0; i < count; ++i)
            sectors.push_back(table->cell_adr_table[i].start_sector);
        // A start sector may be listed more than once, and unique drops only adjacent duplicates,
        // so sorting comes first.
        std::sort(sectors.begin(), sectors.end());
        sectors.erase(std::unique(sectors.begin(), sectors.end()), sectors.end());
    }
    if (ifo)
        ifoClose(ifo);
    DVDClose(reader);
    return sectors;
}

namespace {

// Each hex digit is a decimal digit: 0x59 gives 5 * 10 + 9 = 59.
unsigned FromBcd(std::uint8_t value) { return (value >> 4) * 10u + (value & 0x0F); }

// A cell's playing time in frames: hours, minutes, seconds and frames in BCD, the frame rate in
// the top bits of the frames byte (1: 25, 3: 30 frames a second).
std::uint64_t PlaybackFrames(const dvd_time_t& time)
{
    const unsigned rate = (time.frame_u >> 6) == 1 ? 25 : 30;
    const std::uint64_t seconds = FromBcd(time.hour) * 3600ull + FromBcd(time.minute) * 60ull + FromBcd(time.second);
    // The mask removes the rate bits. One second with a frames byte of 0x52 has rate 25 and BCD
    // 12, so 25 + 12 = 37 frames.
    return seconds * rate + FromBcd(time.frame_u & 0x3F);
}

}  // namespace

// Lists the chapters of the title set's first title, each with its first cell's sector and the
// summed playing time of its cells.
std::vector<Chapter> TitleChapters(const std::string& folder, int titleSet, std::string* error)
{
    std::vector<Chapter> chapters;
    dvd_reader_t* reader = DVDOpen(folder.c_str());
    if (!reader) {
        *error = "libdvdread cannot open " + folder;
        return chapters;
    }
    ifo_handle_t* ifo = ifoOpen(reader, titleSet);
    if (!ifo || !ifo->vts_ptt_srpt || !ifo->vts_pgcit || ifo->vts_ptt_srpt->nr_of_srpts == 0) {
        *error = "libdvdread reads no chapter table of title set " + std::to_string(titleSet);
    } else {
        const ttu_t& title = ifo->vts_ptt_srpt->title[0];
        for (int i = 0; i < title.nr_of_ptts; ++i) {
            const ptt_info_t& ptt = title.ptt[i];
            // Chain numbers count from 1, so 0 would index before the array. One bad chapter
            // empties the whole list, leaving no partial result.
            if (ptt.pgcn == 0 || ptt.pgcn > ifo->vts_pgcit->nr_of_pgci_srp) {
                *error = "a chapter names no program chain";
                chapters.clear();
                break;
            }
            const pgc_t* pgc = ifo->vts_pgcit->pgci_srp[ptt.pgcn - 1].pgc;
            const int first = pgc->program_map[ptt.pgn - 1];
            // program_map holds each program's first cell, counted from 1, and next is an
            // exclusive end. With a map of 1, 3 and four cells, program 1 covers cells 1 and 2;
            // program 2 has no successor and runs to 5, covering 3 and 4.
            const int next = ptt.pgn < pgc->nr_of_programs ? pgc->program_map[ptt.pgn] : pgc->nr_of_cells + 1;
            Chapter chapter;
            chapter.sector = pgc->cell_playback[first - 1].first_sector;
            for (int cell = first; cell < next; ++cell)
                chapter.frames += PlaybackFrames(pgc->cell_playback[cell - 1].playback_time);
            chapters.push_back(chapter);
        }
    }
    if (ifo)
        ifoClose(ifo);
    DVDClose(reader);
    return chapters;
}

std::vector<std::string> MenuLanguageCodes(const std::string& folder, int titleSet, std::string* error)
{
    std::vector<std::string> codes;
    dvd_reader_t* reader = DVDOpen(folder.c_str());
    if (!reader) {
        *error = "libdvdread cannot open " + folder;
        return codes;
    }
    ifo_handle_t* ifo = ifoOpen(reader, titleSet);
    pgci_ut_t* table = ifo == nullptr ? nullptr : ifo->pgci_ut;
    if (table == nullptr || table->nr_of_lus == 0) {
        *error = "libdvdread reads no menu language unit in " + std::string(titleSet == 0 ? "the VMGM" : "a VTSM");
    } else {
        for (int i = 0; i < table->nr_of_lus; ++i) {
            const std::uint16_t code = table->lu[i].lang_code;
            // The code packs two letters, high byte first: 0x656E is "en". A zero code would end
            // the string at once, so two spaces stand for it.
            const char text[3] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF), '\0'};
            codes.push_back(code == 0 ? std::string("  ") : std::string(text));
        }
    }
    if (ifo)
        ifoClose(ifo);
    DVDClose(reader);
    return codes;
}

// Maps each file's full path in the image to its starting block, parsed from isoinfo's listing.
std::map<std::string, std::uint64_t> ImageExtents(const std::string& image, std::string* error)
{
    std::map<std::string, std::uint64_t> extents;
    FILE* listing = popen(("isoinfo -l -i " + Quoted(image) + " 2>/dev/null").c_str(), "r");
    if (!listing) {
        *error = "isoinfo cannot be started";
        return extents;
    }
    std::string text;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, listing)) > 0;)
        text.append(buffer, got);
    const int status = pclose(listing);
    // "Directory listing of /VIDEO_TS/" and then one line per entry, its extent in brackets:
    // "----------   0    0    0   5744640 Dec 31 2026 [    318 00]  VTS_01_1.VOB;1 "
    static const std::regex directory(R"(^Directory listing of (\S+)$)");
    // The leading dash admits plain files and leaves out directories, whose lines begin with d.
    // The version suffix is dropped, so the sample line above yields "/VIDEO_TS/VTS_01_1.VOB" with
    // 318.
    static const std::regex entry(R"(^-\S*\s.*\[\s*(\d+)\s+\d+\]\s+([^;\s]+)(;\d+)?\s*$)");
    // Carried from one directory heading to the entries below it, so lines must be handled in
    // listing order.
    std::string folder = "/";
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        std::smatch match;
        if (std::regex_match(line, match, directory))
            folder = match[1];
        else if (std::regex_match(line, match, entry))
            extents[folder + match[2].str()] = std::strtoull(match[1].str().c_str(), nullptr, 10);
    }
    // Entries parsed before isoinfo failed are still returned, so the error string tells a
    // complete listing from a partial one.
    if (status != 0 || extents.empty())
        *error = "isoinfo lists no files of " + image;
    return extents;
}

// Gives the sorted image blocks where title cells start. The folder must be the one the image was
// made from, as sectors come from its IFO files and extents from the image.
std::vector<std::uint64_t> ImageCellStarts(const std::string& folder, const std::string& image, std::string* error)
{
    std::vector<std::uint64_t> blocks;
    const std::map<std::string, std::uint64_t> extents = ImageExtents(image, error);
    for (int titleSet = 1; titleSet <= 99; ++titleSet) {
        char name[32];
        std::snprintf(name, sizeof name, "/VIDEO_TS/VTS_%02d_1.VOB", titleSet);
        const auto vob = extents.find(name);
        // The first absent title set ends the search, so sets are expected to be numbered without
        // gaps.
        if (vob == extents.end())
            break;
        // Cell sectors count from the start of the set's first title VOB: extent 318 and sector
        // 1200 give block 1518. For cells in later VOBs this relies on the parts lying back to
        // back in the image.
        for (std::uint64_t sector : TitleCellSectors(folder, titleSet, error))
            blocks.push_back(vob->second + sector);
    }
    std::sort(blocks.begin(), blocks.end());
    // A more specific message from one of the readers is kept.
    if (blocks.empty() && error->empty())
        *error = "no title cells in " + image;
    return blocks;
}

}  // namespace testsupport
