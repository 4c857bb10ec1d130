// The layer break of a double-layer disc: the image's layout read from the image builder's
// first blocks, the title cells from the IFO files, and the choice between them.
#include "jobs/layer_break.h"

#include "jobs/burn_steps.h"
#include "jobs/disc_plan.h"
#include "jobs/job_engine.h"
#include "jobs/step_tools.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

constexpr std::uint64_t kBlockBytes = 2048;
constexpr std::uint64_t kFirstDescriptor = 16;  // after the system area
constexpr std::uint64_t kMaxDescriptors = 64;
constexpr std::size_t kMaxIfoTitleSets = 99;
constexpr unsigned kMaxVobsPerTitleSet = 9;

// Each byte is widened to unsigned before the shift; a plain int shifted by 24 would overflow for
// bytes from 0x80 up. ISO 9660 stores its numbers in both byte orders with the little-endian half
// first, which is the half read here.
std::uint32_t Le32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The IFO files store their numbers big-endian, so the cell tables need this reader instead.
std::uint32_t Be32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
        static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

// Rounds up: 2048 bytes take one block, 2049 take two and an empty file takes none.
std::uint64_t BlocksOf(std::uint64_t bytes) { return (bytes + kBlockBytes - 1) / kBlockBytes; }

struct DirEntry {
    std::string name;
    std::uint64_t block = 0;
    std::uint64_t bytes = 0;
    bool directory = false;
    bool multiExtent = false;
};

// The records of a directory whose extent is `block`, `bytes` long. A record never crosses a
// block: the rest of a block after a zero length byte is padding.
bool ReadDirectory(ImagePrefix& image, std::uint64_t block, std::uint64_t bytes, std::vector<DirEntry>* entries,
                   std::string* problem)
{
    const std::uint64_t blocks = BlocksOf(bytes);
    // Bounds how much of the image may be requested, so a damaged size or position cannot make
    // Need read on through gigabytes.
    if (blocks == 0 || block + blocks > kMaxDirectoryBlocks) {
        *problem = "its directory does not lie within the image's first blocks";
        return false;
    }
    // Need counts from the start of the image, not from the directory, so the end block is what
    // must be asked for.
    if (!image.Need(block + blocks)) {
        *problem = "the image builder ended before its directory";
        return false;
    }
    for (std::uint64_t b = 0; b < blocks; ++b) {
        const unsigned char* data = image.Block(block + b);
        std::size_t at = 0;
        while (at < kBlockBytes && data[at] != 0) {
            const std::size_t length = data[at];
            const std::size_t nameLength = at + 33 <= kBlockBytes ? data[at + 32] : 0;
            // A record has 33 fixed bytes and at least one of name, hence the minimum of 34. The
            // minimum also guarantees that the loop advances, and the other tests keep the record
            // inside its block and the name inside its record.
            if (length < 34 || at + length > kBlockBytes || 33 + nameLength > length) {
                *problem = "a directory record is damaged";
                return false;
            }
            DirEntry entry;
            entry.block = Le32(data + at + 2);
            entry.bytes = Le32(data + at + 10);
            entry.directory = (data[at + 25] & 0x02) != 0;
            entry.multiExtent = (data[at + 25] & 0x80) != 0;
            entry.name.assign(reinterpret_cast<const char*>(data + at + 33), nameLength);
            // ISO names carry a version, so "VTS_01_1.VOB;1" is stored as "VTS_01_1.VOB" and
            // compares equal to the names built later.
            const std::size_t version = entry.name.find(';');
            if (version != std::string::npos)
                entry.name.erase(version);
            if (nameLength == 1 && (entry.name[0] == '\0' || entry.name[0] == '\1'))
                entry.name.clear();  // the folder itself and its parent
            if (!entry.name.empty())
                entries->push_back(entry);
            at += length;
        }
    }
    return true;
}

// "VTS_nn_k.VOB" or "VTS_nn_0.IFO": the title set number and the part; false for other names.
bool TitleSetName(const std::string& name, unsigned* titleSet, unsigned* part, const char* extension)
{
    unsigned set = 0, piece = 0;
    char ext[4] = {};
    int used = 0;
    // The %n count of 12 shows that the pattern consumed the whole name, so nothing can follow the
    // extension. Title set 0 is refused because numbering starts at 1.
    if (name.size() != 12 || std::sscanf(name.c_str(), "VTS_%2u_%1u.%3[A-Z]%n", &set, &piece, ext, &used) != 3 ||
        used != 12 || std::strcmp(ext, extension) != 0 || set == 0)
        return false;
    *titleSet = set;
    *part = piece;
    return true;
}

bool ReadWholeFile(const std::string& path, std::string* data)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

bool PlansDoubleLayer(const ProjectRecord& record) { return record.DiscSize > kSingleLayerMiB; }

// Makes sure that at least this many blocks from the start are in memory, reading only what is
// still missing. The source is read strictly forward, so everything read is kept for later calls.
// False means that the input ended or failed too early, or that there is no descriptor to read
// from.
bool ImagePrefix::Need(std::uint64_t blocks)
{
    const std::size_t bytes = static_cast<std::size_t>(blocks * kBlockBytes);
    std::size_t have = data_.size();
    if (have >= bytes || fd_ < 0)
        return have >= bytes;
    data_.resize(bytes);  // read straight into place
    while (have < bytes) {
        // A pipe often delivers less than was asked for, so reading goes on until the amount is
        // complete. An interrupted call is repeated; end of input and other errors stop the loop.
        const ssize_t got = read(fd_, data_.data() + have, bytes - have);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        have += static_cast<std::size_t>(got);
    }
    // Drops the part that was not filled. The size is what the next call takes as already read, so
    // zero bytes must not be left to pass for image data.
    data_.resize(have);
    return have >= bytes;
}

// Follows the image from its volume descriptors to the root directory and from there to VIDEO_TS.
// Each false return leaves a reason in problem, which PlanLayerBreak relies on instead of the
// result.
bool ReadVideoTsFiles(ImagePrefix& image, std::vector<ImageFile>* files, std::string* problem)
{
    files->clear();
    const unsigned char* primary = nullptr;
    for (std::uint64_t block = kFirstDescriptor; block < kFirstDescriptor + kMaxDescriptors; ++block) {
        if (!image.Need(block + 1)) {
            *problem = "the image builder ended before its volume descriptors";
            return false;
        }
        const unsigned char* descriptor = image.Block(block);
        if (std::memcmp(descriptor + 1, "CD001", 5) != 0) {
            *problem = "the image has no ISO 9660 volume descriptor";
            return false;
        }
        // Type 1 is the primary descriptor and 255 ends the set. Other types are passed over, up
        // to the limit of the loop.
        if (descriptor[0] == 1) {
            primary = descriptor;
            break;
        }
        if (descriptor[0] == 255)
            break;
    }
    if (primary == nullptr) {
        *problem = "the image has no primary volume descriptor";
        return false;
    }
    // The bytes 0 and 8 read as little-endian 0x0800, which is 2048. All block arithmetic here
    // assumes that size.
    if (primary[128] != 0 || primary[129] != 8) {  // logical block size, little-endian half
        *problem = "the image's blocks are not 2048 bytes";
        return false;
    }
    // The root's own directory record lies at offset 156 and has the same layout as the records in
    // ReadDirectory. Both values are copied out before the next Need, which may move the buffer
    // that primary points into.
    const std::uint64_t rootBlock = Le32(primary + 156 + 2);
    const std::uint64_t rootBytes = Le32(primary + 156 + 10);
    std::vector<DirEntry> root;
    if (!ReadDirectory(image, rootBlock, rootBytes, &root, problem))
        return false;
    const auto videoTs =
        std::find_if(root.begin(), root.end(), [](const DirEntry& e) { return e.directory && e.name == "VIDEO_TS"; });
    if (videoTs == root.end()) {
        *problem = "the image has no VIDEO_TS folder";
        return false;
    }
    std::vector<DirEntry> entries;
    if (!ReadDirectory(image, videoTs->block, videoTs->bytes, &entries, problem))
        return false;
    for (const DirEntry& entry : entries) {
        if (entry.directory)
            continue;
        // TitleSectorBlock adds an offset to a file's first block, which is right only when the
        // file lies in one unbroken run.
        if (entry.multiExtent) {
            *problem = "a file of VIDEO_TS is stored in several extents";
            return false;
        }
        files->push_back({entry.name, entry.block, entry.bytes});
    }
    return true;
}

bool ReadTitleCellSectors(const std::string& ifo, std::vector<std::uint64_t>* sectors, std::string* problem)
{
    sectors->clear();
    const auto* data = reinterpret_cast<const unsigned char*>(ifo.data());
    if (ifo.size() < 0x100 || std::memcmp(data, "DVDVIDEO-VTS", 12) != 0) {
        *problem = "it is not a title set's IFO file";
        return false;
    }
    // The field at 0xE0 counts sectors from the start of the IFO file, so it is multiplied up to a
    // byte offset. Widening first keeps a large value from wrapping round.
    const std::uint64_t table = static_cast<std::uint64_t>(Be32(data + 0xE0)) * kBlockBytes;
    if (table == 0 || table + 8 > ifo.size()) {
        *problem = "it has no cell address table";
        return false;
    }
    // Eight bytes of header (the last byte's offset at 4), then 12 bytes a cell: VOB id, cell
    // id, a reserved byte, first sector and last sector.
    const std::uint64_t end = table + static_cast<std::uint64_t>(Be32(data + table + 4)) + 1;
    // Requires room for at least one whole cell and an end within the file, which keeps every Be32
    // in the loop inside the data.
    if (end > ifo.size() || end < table + 8 + 12) {
        *problem = "its cell address table is damaged";
        return false;
    }
    for (std::uint64_t at = table + 8; at + 12 <= end; at += 12)
        sectors->push_back(Be32(data + at + 4));
    // Sorted first because unique removes only neighbouring duplicates.
    std::sort(sectors->begin(), sectors->end());
    sectors->erase(std::unique(sectors->begin(), sectors->end()), sectors->end());
    return true;
}

// Turns a sector counted across all the title VOBs of a set into an image block. If part 1 has 500
// blocks from block 1000 and part 2 starts at 1500, sector 520 skips the first 500 and gives 1500
// + 20 = 1520. Each part's own position is used, so the parts need not be adjacent. A missing part
// ends the search with false.
bool TitleSectorBlock(const std::vector<ImageFile>& files, unsigned titleSet, std::uint64_t sector,
                      std::uint64_t* block)
{
    std::uint64_t first = 0;  // the title VOBs' sector at which the current file begins
    for (unsigned part = 1; part <= kMaxVobsPerTitleSet; ++part) {
        char name[16];
        std::snprintf(name, sizeof name, "VTS_%02u_%u.VOB", titleSet, part);
        const auto file = std::find_if(files.begin(), files.end(), [&](const ImageFile& f) { return f.name == name; });
        if (file == files.end())
            return false;
        const std::uint64_t blocks = BlocksOf(file->bytes);
        if (sector < first + blocks) {
            *block = file->block + (sector - first);
            return true;
        }
        first += blocks;
    }
    return false;
}

// Combines two sources: the cell sectors come from the IFO files in the target folder, and their
// positions come from the image's file list. The two agree only if the image is built from that
// same folder. One unreadable or inconsistent title set fails the whole call, so a choice is never
// made from half the cells.
bool CellStartBlocks(const char* target, const std::vector<ImageFile>& files, std::vector<std::uint64_t>* blocks,
                     std::string* problem)
{
    blocks->clear();
    std::size_t titleSets = 0;
    for (const ImageFile& file : files) {
        unsigned titleSet = 0, part = 0;
        // Part 0 with the IFO extension is the title set's control file. Names of any other form,
        // such as VIDEO_TS.IFO, are passed over.
        if (!TitleSetName(file.name, &titleSet, &part, "IFO") || part != 0)
            continue;
        if (++titleSets > kMaxIfoTitleSets)
            break;
        const std::string path = std::string(target) + "/VIDEO_TS/" + file.name;
        std::string ifo;
        if (!ReadWholeFile(path, &ifo)) {
            *problem = path + " cannot be read";
            return false;
        }
        std::vector<std::uint64_t> sectors;
        if (!ReadTitleCellSectors(ifo, &sectors, problem)) {
            *problem = file.name + ": " + *problem;
            return false;
        }
        for (std::uint64_t sector : sectors) {
            std::uint64_t block = 0;
            if (!TitleSectorBlock(files, titleSet, sector, &block)) {
                *problem = file.name + ": a cell starts beyond the title set's VOB files";
                return false;
            }
            blocks->push_back(block);
        }
    }
    if (blocks->empty()) {
        *problem = "the image holds no title cells";
        return false;
    }
    std::sort(blocks->begin(), blocks->end());
    return true;
}

// Picks the earliest cell start that is in the second half, within the first layer's capacity and
// on an ECC block boundary. For 1001 blocks the middle is 501; of cells at 480, 512 and 640, with
// the last two on boundaries, 512 is taken. The middle is at least 1 for an image that is not
// empty, which leaves 0 free to mean that none fits.
std::uint64_t ChooseLayerBreak(const std::vector<std::uint64_t>& cellBlocks, std::uint64_t imageBlocks,
                               std::uint64_t layerBlocks)
{
    const std::uint64_t middle = (imageBlocks + 1) / 2;  // layer 0 takes the odd block
    std::uint64_t chosen = 0;
    for (std::uint64_t block : cellBlocks) {
        if (block < middle || block >= imageBlocks || block > layerBlocks || block % kEccBlocks != 0)
            continue;
        if (chosen == 0 || block < chosen)
            chosen = block;
    }
    return chosen;
}

// Starts the image builder just to see where it would put the files, reads the first blocks from
// its output and stops it. The result is 0 whenever a step fails or no cell fits; that is logged
// but does not count as an error.
std::uint64_t PlanLayerBreak(JobEngine& engine, const char* target, std::uint64_t imageBlocks,
                             std::uint64_t layerBlocks)
{
    ArgVector args = ImageBuilderArgs(engine.Record());
    args.AddQuoted(target);
    std::string problem;
    std::vector<ImageFile> files;
    int readEnd = kNoHandle, writeEnd = kNoHandle;
    int nul = kNoHandle;
    if (!CreatePipe(&readEnd, &writeEnd, kDataPipeSize) || (nul = OpenNulDevice()) == kNoHandle) {
        engine.ReportPipeFailure(args.At(0), errno);
        CloseHandle(writeEnd);
        problem = "no pipe for the image builder";
    } else {
        SpawnOptions options;
        options.input = nul;
        options.output = writeEnd;
        options.error = nul;
        pid_t pid = -1;
        const bool started = engine.Tools().Launch(args, options, &pid);
        // errno is saved at once, because closing the handles may change it before the failure is
        // reported.
        const int spawnError = errno;
        // The parent must give up its copy of the write end before reading. While it stayed open,
        // read would not see the end of input after the builder exits, and Need would wait for
        // ever.
        CloseHandle(writeEnd);
        CloseHandle(nul);
        if (!started) {
            engine.ReportSpawnFailure(args.At(0), spawnError);
            problem = "the image builder did not start";
        } else {
            ImagePrefix image(readEnd);
            ReadVideoTsFiles(image, &files, &problem);
            // The rest of the image is not needed: the builder is stopped, not read to its end.
            CloseHandle(readEnd);
            EndProcessGroup(pid);
            // The step's registration ends before WaitChild reaps the process: once reaped, its id
            // can be reused, and a late abort could then hit an unrelated process.
            engine.Tools().EndStep();
            WaitChild(pid, true);
        }
        CloseHandle(readEnd);
    }
    std::vector<std::uint64_t> cells;
    std::uint64_t chosen = 0;
    // An empty problem stands for success of everything above, so the cells are looked up only
    // when the file list is complete.
    if (problem.empty() && CellStartBlocks(target, files, &cells, &problem)) {
        chosen = ChooseLayerBreak(cells, imageBlocks, layerBlocks);
        if (chosen == 0)
            problem = "no cell starts on an ECC block boundary in the second half of the image";
    }
    if (chosen == 0) {
        engine.LogLine("DECK: No layer break chosen (%s): the recorder places it", problem.c_str());
        return 0;
    }
    engine.LogLine("DECK: Layer break at block %u", static_cast<unsigned>(chosen));
    return chosen;
}
