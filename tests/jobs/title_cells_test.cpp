// The cells of a title: chapters alone on a single-layer disc; on a double-layer one, cells
// without a chapter spread around where the image's middle is expected, in the title set that
// holds it.
#include "jobs/disc_plan.h"
#include "jobs/layer_break.h"
#include "jobs/project_record.h"
#include "jobs/title_cells.h"
#include "jobs/title_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

namespace {

using Times = std::vector<std::uint64_t>;

// The cells of a <vob> element: start and end (empty when it has none) and whether it is a chapter.
struct Cell {
    std::string start, end;
    bool chapter;
    bool operator==(const Cell&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Cell& cell)
{
    return out << "[" << cell.start << " " << cell.end << (cell.chapter ? " chapter" : "") << "]";
}

std::vector<Cell> CellsOf(const std::string& xml)
{
    std::vector<Cell> cells;
    static const std::regex cell(R"re(<cell start="([0-9.]+)"(?: end="([0-9.]+)")?( chapter="1")?/>)re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), cell); it != std::sregex_iterator(); ++it)
        cells.push_back({(*it)[1].str(), (*it)[2].str(), (*it)[3].matched});
    return cells;
}

TEST(TitleCells, WithoutExtraCellsTheChaptersStayTheVobsAttribute)
{
    EXPECT_EQ(TitleVobXml("0:00:00,0:10:00", {}), "<vob file=\"-\" chapters=\"0:00:00,0:10:00\"/>");
    const std::string menu = TitleSetXml(TvStandard::kPal, false, "0:00:00,0:10:00");
    EXPECT_NE(menu.find("<vob file=\"-\" chapters=\"0:00:00,0:10:00\"/>"), std::string::npos) << menu;
    EXPECT_EQ(menu.find("<cell"), std::string::npos) << menu;
}

TEST(TitleCells, ExtraCellsJoinTheChaptersInPlayingOrderEachEndingWhereTheNextBegins)
{
    struct Case {
        const char* name;
        const char* chapters;
        Times extra;
        std::vector<Cell> cells;
    } cases[] = {
        {"between and after the chapters",
         "0:00:00,0:10:00",
         {300000, 700500, 700501},
         {{"0.000", "300.000", true},
          {"300.000", "600.000", false},
          {"600.000", "700.500", true},
          {"700.500", "700.501", false},
          {"700.501", "", false}}},
        {"extra cells on a chapter point or just after it go, so that the chapter keeps a VOBU",
         "0:00:00,0:10:00,1:00:00",
         {0, 250, 600000, 600250, 601499, 601500},
         {{"0.000", "600.000", true},
          {"600.000", "601.500", true},
          {"601.500", "3600.000", false},
          {"3600.000", "", true}}},
        {"a chapter after the extra cells",
         "0:00:00,1:40:00",
         {3000000},
         {{"0.000", "3000.000", true}, {"3000.000", "6000.000", false}, {"6000.000", "", true}}},
        {"a source's chapters in thousandths of a second",
         "0:00:00,0:01:26.314,0:03:50.17",
         {100000},
         {{"0.000", "86.314", true},
          {"86.314", "100.000", true},
          {"100.000", "230.170", false},
          {"230.170", "", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string vob = TitleVobXml(c.chapters, c.extra);
        EXPECT_EQ(vob.rfind("<vob file=\"-\">\n", 0), 0u) << vob;
        EXPECT_EQ(vob.find("chapters="), std::string::npos) << vob;
        EXPECT_EQ(CellsOf(vob), c.cells) << vob;
    }
}

TEST(TitleCells, APgcNeverGetsMoreThan255CellsAndKeepsEveryChapter)
{
    std::string chapters;
    for (unsigned minutes = 0; minutes <= 390; minutes += 10)
        chapters += (minutes ? "," : "") + std::to_string(minutes / 60) + ":" + (minutes % 60 < 10 ? "0" : "") +
            std::to_string(minutes % 60) + ":00";
    Times extra;
    for (std::uint64_t k = 0; k < 300; ++k)
        extra.push_back(3000000 + 500 * k + 250);
    const std::vector<Cell> cells = CellsOf(TitleVobXml(chapters, extra));
    EXPECT_EQ(cells.size(), kMaxPgcCells);
    EXPECT_EQ(std::count_if(cells.begin(), cells.end(), [](const Cell& c) { return c.chapter; }), 40);
}

TEST(TitleCells, BothTitleSetProjectsCarryTheCells)
{
    const Times extra = {2000, 3000};
    for (const std::string& xml :
         {PlainTitleSetXml("0:00:00", extra), TitleSetXml(TvStandard::kNtsc, true, "0:00:00", extra)}) {
        EXPECT_EQ(CellsOf(xml),
                  (std::vector<Cell>{{"0.000", "2.000", true}, {"2.000", "3.000", false}, {"3.000", "", false}}))
            << xml;
        EXPECT_NE(xml.find("<titles>\n   <pgc>\n    <vob file=\"-\">\n"), std::string::npos) << xml;
    }
    EXPECT_EQ(PlainTitleSetXml("0:00:00", extra).find("<menus>"), std::string::npos);
}

class LayerBreakCellPlan : public ::testing::Test {
protected:
    LayerBreakCellPlan()
    {
        ResetProjectRecord(*record_);
        CopyField(record_->TvStandard, "PAL");
        record_->DiscSize = kDoubleLayerMiB;
    }
    // A title set that is converted (1280x720 at 30 frames a second), `seconds` long.
    void AddConverted(std::uint64_t seconds)
    {
        TitleMedia& m = record_->TitleInfo[record_->TitleCount];
        m.probed = true;
        m.width = 1280;
        m.height = 720;
        m.darNum = 16;
        m.darDen = 9;
        m.rateNum = 30;
        m.rateDen = 1;
        m.fieldOrder = FieldOrder::kProgressive;
        m.hasAudio = true;
        m.durationMs = seconds * 1000;
        record_->TitleSizeMB[record_->TitleCount] = 100;
        record_->TitleCount += 1;
    }
    Times CellsOfTitleSet(std::uint32_t index) { return LayerBreakCellTimes(*record_, PlanDisc(*record_), index); }

    std::unique_ptr<ProjectRecord> record_ = std::make_unique<ProjectRecord>();
};

TEST_F(LayerBreakCellPlan, OneFilmGetsItsCellsAroundItsMiddleOnlyOnADoubleLayerDisc)
{
    AddConverted(2 * 3600);
    const Times times = CellsOfTitleSet(0);
    ASSERT_EQ(times.size(), kLayerBreakCells);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    for (std::size_t k = 1; k < times.size(); ++k)
        EXPECT_GE(times[k] - times[k - 1], kMinCellSpacingMs) << k;
    // The window holds the middle and reaches further after it than before.
    const std::uint64_t middle = 3600 * 1000;
    ASSERT_LT(times.front(), middle);
    ASSERT_GT(times.back(), middle);
    EXPECT_GT(times.back() - middle, middle - times.front());
    EXPECT_GT(times.back() - times.front(), 8 * 60 * 1000u) << "about a twelfth of the film";
    EXPECT_LT(times.back() - times.front(), 12 * 60 * 1000u);

    // One layer, or no DiscSize at all: the chapters alone.
    for (std::uint32_t size : {kSingleLayerMiB, 0u}) {
        record_->DiscSize = size;
        EXPECT_TRUE(CellsOfTitleSet(0).empty()) << size;
    }
}

TEST_F(LayerBreakCellPlan, CellsOnAStillPictureStillReachAnEccBoundaryPastTheMiddle)
{
    // A still picture makes VOBUs that are all as long (`ms`) and as big (`sectors`): a cell
    // at time t starts VOBU ceil(t / ms), that many times `sectors` into the title. Cells that
    // took every n-th VOBU would meet only a few remainders modulo 16, for many films never 0.
    for (std::uint64_t seconds = 7195; seconds <= 7205; ++seconds) {
        ResetProjectRecord(*record_);
        CopyField(record_->TvStandard, "PAL");
        record_->DiscSize = kDoubleLayerMiB;
        AddConverted(seconds);
        const Times times = CellsOfTitleSet(0);
        for (std::uint64_t ms : {480u, 600u}) {
            for (std::uint64_t sectors : {37u, 73u, 75u, 121u, 36u, 74u, 40u}) {
                SCOPED_TRACE(std::to_string(seconds) + " s, VOBUs of " + std::to_string(ms) + " ms and " +
                             std::to_string(sectors) + " sectors");
                int past = 0;
                bool aligned = false;
                for (std::uint64_t t : times) {
                    if (t >= seconds * 500 && ++past <= 64)
                        aligned = aligned || (t + ms - 1) / ms * sectors % 16 == 0;
                }
                EXPECT_TRUE(aligned);
            }
        }
    }
}

TEST_F(LayerBreakCellPlan, ANearlyFullDiscCrowdsItsCellsBeforeLayerZeroEnds)
{
    // Four hours fill the disc in two passes: layer 0 ends a little after the middle.
    AddConverted(4 * 3600);
    const DiscPlan plan = PlanDisc(*record_);
    const double bytes = TitleSetBytes(*record_, 0, plan);
    ASSERT_GT(bytes, 0.97 * kDoubleLayerMiB * 1048576.0);
    const double layerEndMs = static_cast<double>(kLayerBlocks) * 2048.0 / bytes * 4 * 3600 * 1000;
    ASSERT_LT(layerEndMs, 0.52 * 4 * 3600 * 1000);
    const Times times = CellsOfTitleSet(0);
    ASSERT_EQ(times.size(), kLayerBreakCells);
    EXPECT_LT(times.front(), 2 * 3600 * 1000u);
    EXPECT_LE(static_cast<double>(times.back()), layerEndMs);
    EXPECT_GE(times[1] - times[0], kMinCellSpacingMs);
}

TEST_F(LayerBreakCellPlan, OnlyTheTitleSetsAroundTheMiddleGetCells)
{
    // Half an hour, an hour, half an hour at one rate: the middle lies in the middle of the second.
    AddConverted(1800);
    AddConverted(3600);
    AddConverted(1800);
    EXPECT_TRUE(CellsOfTitleSet(0).empty());
    EXPECT_TRUE(CellsOfTitleSet(2).empty());
    const Times second = CellsOfTitleSet(1);
    ASSERT_FALSE(second.empty());
    EXPECT_LT(second.front(), 1800 * 1000u);
    EXPECT_GT(second.back(), 1800 * 1000u);

    // Two equal title sets meet at the middle: the first ends with cells, the second begins with them.
    ResetProjectRecord(*record_);
    CopyField(record_->TvStandard, "PAL");
    record_->DiscSize = kDoubleLayerMiB;
    AddConverted(3600);
    AddConverted(3600);
    const Times first = CellsOfTitleSet(0), last = CellsOfTitleSet(1);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(last.empty());
    EXPECT_GT(first.front(), 3000 * 1000u);
    EXPECT_LE(first.back(), 3600 * 1000u);
    EXPECT_LT(last.back(), 600 * 1000u);
    EXPECT_GT(last.back(), 3600 * 1000u - first.front()) << "more of the window lies after the middle";
}

TEST_F(LayerBreakCellPlan, ShortTitlesGetACellEveryHalfSecondAndUnknownLengthsNone)
{
    // Shorter than the window: the whole title, a cell every half second.
    AddConverted(60);
    Times times = CellsOfTitleSet(0);
    ASSERT_EQ(times.size(), 120u);
    EXPECT_LT(times.front(), 1000u);
    EXPECT_GT(times.back(), 59000u);

    // A title set that was never probed has no known length: no cells are guessed for it.
    ResetProjectRecord(*record_);
    record_->DiscSize = kDoubleLayerMiB;
    record_->TitleSizeMB[0] = 4000;
    record_->TitleCount = 1;
    EXPECT_TRUE(CellsOfTitleSet(0).empty());
}

}  // namespace
