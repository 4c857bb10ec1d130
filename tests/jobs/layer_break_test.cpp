// The layer break of a double-layer disc: the choice among the cells, the reading of the
// image's layout and of the cell tables, and the whole plan with the real image builder,
// checked against the image as isoinfo and libdvdread read it.
#include "engine_fixture.h"
#include "jobs/disc_plan.h"
#include "jobs/layer_break.h"
#include "testsupport/dvd_layout.h"

#include <algorithm>
#include <thread>
#include <string>
#include <vector>

namespace {

using Blocks = std::vector<std::uint64_t>;

// One event a line, for the messages of failed checks.
std::string Joined(const std::vector<std::string>& events)
{
    std::string all;
    for (const std::string& e : events)
        all += e + "\n";
    return all;
}

// The rule the table pins down: the smallest cell that is a multiple of 16, has cell * 2 >= image
// and is not above the layer's size; 0 when there is none. With 1000 blocks, 496 is aligned but
// 992 < 1000, so 512 is taken. With 991 blocks the same 496 passes, as 992 >= 991, and with 993 it
// does not.
TEST(LayerBreakChoice, FirstEccAlignedCellAtOrAfterTheMiddleWithinLayerZero)
{
    // All numbers are 2048-byte blocks. `layer` is the capacity of layer 0, and a cell equal to it
    // still counts, as 528 of 528 shows.
    struct Case {
        const char* name;
        Blocks cells;
        std::uint64_t image;
        std::uint64_t layer;
        std::uint64_t expected;
    } cases[] = {
        {"nearest aligned cell after the middle", {0, 320, 496, 512, 528, 640}, 1000, 900, 512},
        {"a cell on the middle itself", {0, 480, 500, 512}, 1000, 900, 512},
        {"odd size: layer 0 takes the odd block", {0, 496, 512}, 993, 900, 512},
        {"the middle exactly, odd size", {0, 480, 496}, 991, 900, 496},
        {"unaligned cells are never chosen", {0, 501, 503, 700}, 1000, 900, 0},
        {"cells only before the middle", {0, 16, 480}, 1000, 900, 0},
        {"the only aligned cell lies beyond layer 0", {0, 496, 528}, 1000, 520, 0},
        {"layer 0 exactly full", {0, 496, 528}, 1000, 528, 528},
        {"unsorted cells", {704, 0, 528, 640}, 1000, 900, 528},
        {"no cells", {}, 1000, 900, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseLayerBreak(c.cells, c.image, c.layer), c.expected) << c.name;
}

TEST(LayerBreakChoice, TitleSectorsMapThroughEachVobFileWhereverTheImagePutsIt)
{
    // A title set split over two files that the image does not place one after the other.
    const std::vector<ImageFile> files = {
        {"VTS_01_0.IFO", 300, 4096},
        {"VTS_01_1.VOB", 400, 100 * 2048},
        {"VTS_01_2.VOB", 1000, 50 * 2048},
        {"VTS_02_1.VOB", 2000, 10 * 2048},
    };
    // The first VOB holds 100 sectors, so sector 99 is its last, at 400 + 99, and sector 100 is
    // the first of the second file, at 1000. Sector 150 is past both. Sector 0 maps to 400 and not
    // 300, because the IFO file is no part of the title's sectors.
    struct Case {
        unsigned titleSet;
        std::uint64_t sector;
        bool found;
        std::uint64_t block;
    } cases[] = {
        {1, 0, true, 400},  {1, 99, true, 499}, {1, 100, true, 1000}, {1, 149, true, 1049},
        {1, 150, false, 0}, {2, 5, true, 2005}, {3, 0, false, 0},
    };
    for (const Case& c : cases) {
        std::uint64_t block = 0;
        EXPECT_EQ(TitleSectorBlock(files, c.titleSet, c.sector, &block), c.found) << c.titleSet << ":" << c.sector;
        // After a refusal the block's value is left unchecked.
        if (c.found) {
            EXPECT_EQ(block, c.block) << c.titleSet << ":" << c.sector;
        }
    }
}

// A VTS IFO of two blocks whose cell table, in the second, holds `cells` first sectors.
std::string IfoWithCells(const Blocks& cells)
{
    // Two sectors of 2048 bytes, zero wherever nothing is written below.
    std::string ifo(4096, '\0');
    ifo.replace(0, 12, "DVDVIDEO-VTS");
    // The pointer is a big-endian 32-bit number at 0xE0, so setting its lowest byte alone makes it
    // 1 and places the table at byte 2048.
    ifo[0xE3] = 1;  // the table's sector
    // The offset of the table's last byte, counted from the table's start: an 8-byte header and 12
    // bytes a cell. Four cells give 8 + 48 - 1 = 55.
    const std::uint32_t last = static_cast<std::uint32_t>(8 + 12 * cells.size() - 1);
    // Highest byte first: the shift runs 24, 16, 8, 0.
    for (int i = 0; i < 4; ++i)
        ifo[2048 + 4 + i] = static_cast<char>(last >> (24 - 8 * i));
    // In each 12-byte entry the first sector sits in bytes 4 to 7; the other bytes stay zero.
    for (std::size_t n = 0; n < cells.size(); ++n)
        for (int i = 0; i < 4; ++i)
            ifo[2048 + 8 + 12 * n + 4 + i] = static_cast<char>(cells[n] >> (24 - 8 * i));
    return ifo;
}

TEST(LayerBreakChoice, CellTablesAreReadOrRefusedWithAReason)
{
    std::vector<std::uint64_t> sectors;
    std::string problem;
    // The input is out of order and holds 0x1234 twice, while the result is ascending without
    // duplicates. Values that need two and three bytes would show a wrong byte order.
    ASSERT_TRUE(ReadTitleCellSectors(IfoWithCells({0x1234, 0, 0x1234, 0x10000}), &sectors, &problem)) << problem;
    EXPECT_EQ(sectors, (Blocks{0, 0x1234, 0x10000}));

    // A zero pointer means that the file has no table.
    std::string noTable = IfoWithCells({0});
    noTable[0xE3] = 0;
    std::string cut = IfoWithCells({0, 16, 32});
    // Twenty bytes of the table remain, the header and one entry, while its end field still
    // announces three entries, 44 bytes.
    cut.resize(2048 + 20);
    // The first case has the full 4096 bytes and only the wrong signature; the second has the
    // right signature and nothing after it. Both get the same reason.
    struct Case {
        const char* name;
        std::string ifo;
        const char* problem;
    } cases[] = {
        {"the disc's own IFO", "DVDVIDEO-VMG" + std::string(4084, '\0'), "it is not a title set's IFO file"},
        {"too short", "DVDVIDEO-VTS", "it is not a title set's IFO file"},
        {"no table", noTable, "it has no cell address table"},
        {"table cut short", cut, "its cell address table is damaged"},
    };
    for (const Case& c : cases) {
        // Cleared so that a message left by the case before cannot satisfy the check.
        problem.clear();
        EXPECT_FALSE(ReadTitleCellSectors(c.ifo, &sectors, &problem)) << c.name;
        EXPECT_EQ(problem, c.problem) << c.name;
    }
}

// Builds a real DVD folder with many cells and its image, then works out from the image itself
// what the code under test should find, without calling that code.
class LayerBreakReal : public EngineTest {
protected:
    void SetUp() override
    {
        // GTEST_SKIP leaves SetUp at once and the test body is not run.
        for (const char* tool : {"ffmpeg", "dvdauthor", "mkisofs", "isoinfo"})
            if (!OnPath(tool))
                GTEST_SKIP() << tool << " is not installed";
        CopyField(record_.Image, "mkisofs");
        std::string error;
        ASSERT_TRUE(MakeManyCellDvd(Target(), &error)) << error;
        image_ = scratch_ / "image.iso";
        // This image is the reference for the tests below.
        ASSERT_TRUE(Shell("mkisofs -quiet -dvd-video -V MYDVD -o '" + image_ + "' '" + Target() + "'"));
        cells_ = ImageCellStarts(Target(), image_, &error);
        ASSERT_FALSE(cells_.empty()) << error;
        imageBlocks_ = ReadFile(image_).size() / 2048;
        // The first cell on an ECC block boundary from the middle on, as the image has them.
        for (std::uint64_t cell : cells_) {
            // Doubling the cell avoids halving an odd image size. The loop stops at the first
            // match, so it relies on cells_ being in ascending order, as do the binary searches
            // below.
            if (cell * 2 >= imageBlocks_ && cell % 16 == 0) {
                firstFit_ = cell;
                break;
            }
        }
        // Zero means that no cell fitted; the plan test would then have nothing to expect.
        ASSERT_NE(firstFit_, 0u) << "the fixture must have a cell where a layer can break";
    }

    std::string image_;
    Blocks cells_;
    std::uint64_t imageBlocks_ = 0;
    std::uint64_t firstFit_ = 0;
};

TEST_F(LayerBreakReal, TheImageBuildersLayoutIsTheImagesOwn)
{
    std::vector<ImageFile> files;
    std::string problem;
    // Only the first kMaxDirectoryBlocks blocks are handed over, so the layout has to be found
    // within them.
    ImagePrefix prefix(-1, ReadFile(image_).substr(0, 2048 * kMaxDirectoryBlocks));
    ASSERT_TRUE(ReadVideoTsFiles(prefix, &files, &problem)) << problem;
    // A second reading of the same image, matched with the first by path.
    const std::map<std::string, std::uint64_t> extents = ImageExtents(image_, &problem);
    EXPECT_EQ(files.size(), 5u);  // VIDEO_TS.IFO/.BUP, VTS_01_0.IFO/.BUP, VTS_01_1.VOB
    for (const ImageFile& file : files) {
        // Checked before at(), which throws for a path that is not there.
        ASSERT_EQ(extents.count("/VIDEO_TS/" + file.name), 1u) << file.name;
        EXPECT_EQ(file.block, extents.at("/VIDEO_TS/" + file.name)) << file.name;
    }
    Blocks blocks;
    // Computed from the folder's cell tables and the files' places in the image; it must equal the
    // reference in order as well as in content.
    ASSERT_TRUE(CellStartBlocks(Target().c_str(), files, &blocks, &problem)) << problem;
    EXPECT_EQ(blocks, cells_);

    // An image that ends before its directory, and something that is no image.
    struct Case {
        // ISO 9660 keeps its volume descriptors from block 16 on, so 17 blocks hold the first
        // descriptor but end before the directory. Forty blocks of 'x' are long enough but carry
        // no descriptor.
        std::string data;
        const char* problem;
    } cases[] = {
        {ReadFile(image_).substr(0, 2048 * 17), "the image builder ended before its directory"},
        {std::string(2048 * 40, 'x'), "the image has no ISO 9660 volume descriptor"},
        {"", "the image builder ended before its volume descriptors"},
    };
    for (const Case& c : cases) {
        ImagePrefix bad(-1, c.data);
        EXPECT_FALSE(ReadVideoTsFiles(bad, &files, &problem));
        EXPECT_EQ(problem, c.problem);
    }
}

TEST_F(LayerBreakReal, PlanBreaksAtACellOfTheImageOrLeavesItToTheRecorder)
{
    // A layer that ends just at firstFit_ still allows it. One block less rules it out, and with
    // it every later cell, so no break is chosen.
    struct Case {
        std::uint64_t layer;
        bool chosen;
    } cases[] = {{kLayerBlocks, true}, {firstFit_, true}, {firstFit_ - 1, false}};
    for (const Case& c : cases) {
        ui_.Clear();
        const std::uint64_t chosen = PlanLayerBreak(engine_, Target().c_str(), imageBlocks_, c.layer);
        if (!c.chosen) {
            EXPECT_EQ(chosen, 0u);
            EXPECT_TRUE(ui_.Contains("log:DECK: No layer break chosen (no cell starts on an ECC block boundary in the "
                                     "second half of the image): the recorder places it"))
                << Joined(ui_.Events());
            continue;
        }
        EXPECT_EQ(chosen, firstFit_) << c.layer;
        // firstFit_ came from cells_, so this asks again that the break be a cell start of the
        // image.
        EXPECT_TRUE(std::binary_search(cells_.begin(), cells_.end(), chosen)) << chosen;
        EXPECT_TRUE(ui_.Contains("log:DECK: Layer break at block " + std::to_string(firstFit_)))
            << Joined(ui_.Events());
    }
    EXPECT_EQ(LiveChildren(), 0) << "the image builder is stopped and reaped";
}

// A DVD-ready film of a little over ten minutes (two chapters), authored by the create job.
class LayerBreakCreate : public EngineTest {
protected:
    void SetUp() override
    {
        if (!UseRealTools({"ffmpeg", "ffprobe", "dvdauthor", "mkisofs", "isoinfo"}))
            return;
        CopyField(record_.Image, "mkisofs");
        CopyField(record_.TvStandard, "PAL");
        // At 610 seconds the film runs ten seconds past the 10:00 chapter mark, so its second
        // chapter has 10 * 25 = 250 frames. The low bit rate keeps the long clip small.
        AddAsTheFrontEndsDo(MakeClip("film.mpg",
                                     "-f lavfi -i testsrc2=size=352x288:rate=25 -f lavfi -i "
                                     "sine=frequency=440:sample_rate=48000 -t 610 -target pal-dvd -s 352x288 "
                                     "-aspect 4:3 -b:v 500k"));
    }

    // The file structure for a disc of `discSize` MiB; its image's cells and the chapters.
    void Create(std::uint32_t discSize)
    {
        ui_.Clear();
        // The disc size is the only setting that differs between the single-layer and double-layer
        // runs below.
        record_.DiscSize = discSize;
        record_.SelectedActions = kActionCreate;
        std::thread worker([&] { engine_.RunJob(); });
        worker.join();
        // A fatal failure returns only from Create, so the callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_EQ(ui_.LastText(0), "Done.") << Joined(ui_.Events());
        std::string error;
        // Each call overwrites the image and the members, which therefore describe the latest
        // creation.
        image_ = scratch_ / "image.iso";
        ASSERT_TRUE(Shell("mkisofs -quiet -dvd-video -V MYDVD -o '" + image_ + "' '" + Target() + "'"));
        imageBlocks_ = ReadFile(image_).size() / 2048;
        cells_ = ImageCellStarts(Target(), image_, &error);
        ASSERT_FALSE(cells_.empty()) << error;
        sectors_ = TitleCellSectors(Target(), 1, &error);
        chapters_ = TitleChapters(Target(), 1, &error);
        ASSERT_FALSE(chapters_.empty()) << error;
    }

    std::string image_;
    std::uint64_t imageBlocks_ = 0;
    // Two scales: cells_ counts blocks from the start of the image, sectors_ counts from the start
    // of title set 1's own VOBs.
    Blocks cells_, sectors_;
    std::vector<Chapter> chapters_;
};

TEST_F(LayerBreakCreate, ADoubleLayerDiscBreaksAtAnAddedCellAndKeepsTheChapters)
{
    // One layer: a cell at each chapter, nothing more, and no break is planned.
    ASSERT_NO_FATAL_FAILURE(Create(kSingleLayerMiB));
    // A copy, because the next Create replaces chapters_.
    const std::vector<Chapter> chapters = chapters_;
    ASSERT_EQ(chapters.size(), 2u);
    EXPECT_EQ(chapters[1].frames, 10u * 25) << "the second chapter begins at 10:00 and lasts ten seconds";
    EXPECT_EQ(sectors_, (Blocks{chapters[0].sector, chapters[1].sector}));

    ASSERT_NO_FATAL_FAILURE(Create(kDoubleLayerMiB));
    EXPECT_EQ(chapters_, chapters) << "the added cells are no chapters";
    // Far more than the two cells of the single-layer run, so cells were added.
    EXPECT_GT(sectors_.size(), 100u);
    for (const Chapter& chapter : chapters)
        EXPECT_TRUE(std::binary_search(sectors_.begin(), sectors_.end(), chapter.sector)) << chapter.sector;

    // No layer size is given here, unlike in the plan test above.
    const std::uint64_t chosen = PlanLayerBreak(engine_, Target().c_str(), imageBlocks_);
    ASSERT_NE(chosen, 0u) << Joined(ui_.Events());
    EXPECT_TRUE(ui_.Contains("log:DECK: Layer break at block " + std::to_string(chosen)));
    // The image as isoinfo and libdvdread see it starts a cell there, on an ECC block boundary,
    // at or after the middle, and it is one of the added cells, not a chapter's.
    EXPECT_TRUE(std::binary_search(cells_.begin(), cells_.end(), chosen)) << chosen;
    EXPECT_EQ(chosen % 16, 0u);
    EXPECT_GE(chosen * 2, imageBlocks_);
    // Adding the block of the first cell brings a chapter's sector, counted within the title VOBs,
    // to the image's scale, where it can be compared with the break.
    const std::uint64_t vob = cells_.front();  // the first chapter starts the title VOBs
    for (const Chapter& chapter : chapters)
        EXPECT_NE(chosen, vob + chapter.sector);

    // The film twice behind a title menu: the middle lies where the first title set ends and
    // the second begins, so both get cells there, through the menu's title set projects.
    ui_.Clear();
    record_.TitleMenu = 1;
    // The first title stays in the record, so adding its path again gives two title sets with the
    // same film.
    AddAsTheFrontEndsDo(record_.TitlePath[0]);
    ASSERT_NO_FATAL_FAILURE(Create(kDoubleLayerMiB));
    std::string error;
    // Chapter sectors count within their own title set, so both sets must give the same list as
    // the single film. More than 20 cells is well beyond the two that the chapters need.
    for (int titleSet = 1; titleSet <= 2; ++titleSet) {
        SCOPED_TRACE(titleSet);
        EXPECT_EQ(TitleChapters(Target(), titleSet, &error), chapters) << error;
        EXPECT_GT(TitleCellSectors(Target(), titleSet, &error).size(), 20u) << error;
    }
    const std::uint64_t menuBreak = PlanLayerBreak(engine_, Target().c_str(), imageBlocks_);
    ASSERT_NE(menuBreak, 0u) << Joined(ui_.Events());
    EXPECT_TRUE(std::binary_search(cells_.begin(), cells_.end(), menuBreak)) << menuBreak;
    EXPECT_EQ(menuBreak % 16, 0u);
    EXPECT_GE(menuBreak * 2, imageBlocks_);
}

// Has no setup of its own: these cases need no real tools.
class LayerBreakPlan : public EngineTest {};

TEST_F(LayerBreakPlan, WithoutAReadableLayoutTheRecorderChooses)
{
    MakeDvdFolder();
    // The first path cannot be started at all. `true` starts and exits without output, so the
    // reading ends before any descriptor. Both give 0 and a log line with the reason.
    struct Case {
        const char* image;
        const char* logged;
    } cases[] = {
        {"/nonexistent/mkisofs",
         "log:DECK: No layer break chosen (the image builder did not start): the recorder "
         "places it"},
        {"true",
         "log:DECK: No layer break chosen (the image builder ended before its volume descriptors): the "
         "recorder places it"},
    };
    for (const Case& c : cases) {
        ui_.Clear();
        CopyField(record_.Image, c.image);
        EXPECT_EQ(PlanLayerBreak(engine_, Target().c_str(), 4000), 0u) << c.image;
        EXPECT_TRUE(ui_.Contains(c.logged)) << Joined(ui_.Events());
    }
}

}  // namespace
