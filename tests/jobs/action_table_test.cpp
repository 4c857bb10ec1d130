#include "jobs/action_table.h"
#include "jobs/project_record.h"
#include "jobs/start_rule.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace {

using testsupport::MakeDirs;
using testsupport::TempDir;
using testsupport::WriteFile;

// Each row starts only once what it needs is there. The expectations are written per action
// name, apart from the row's own flags, so a row whose flags say something else fails here.
TEST(ActionTable, EachRowStartsOnceWhatItNeedsIsThere)
{
    using B = StartBlock;
    struct Expected {
        const char* name;
        StartBlock withoutDevice, withoutTitleSets, withoutName, withoutFolder;
    } expected[] = {
        {"create", B::kNone, B::kNoTitleSet, B::kNoProjectName, B::kNone},
        {"burn", B::kNoDevice, B::kNone, B::kNoProjectName, B::kNoFileStructure},
        {"create-burn", B::kNoDevice, B::kNoTitleSet, B::kNoProjectName, B::kNone},
        {"blank", B::kNoDevice, B::kNone, B::kNone, B::kNone},
        {"format", B::kNoDevice, B::kNone, B::kNone, B::kNone},
        {"iso", B::kNone, B::kNone, B::kNoProjectName, B::kNoFileStructure},
        {"create-iso", B::kNone, B::kNoTitleSet, B::kNoProjectName, B::kNone},
    };
    TempDir work("action-table");
    MakeDirs(work / "Trip/VIDEO_TS");
    WriteFile(work / "Trip/VIDEO_TS/VIDEO_TS.IFO", "x");
    const std::string& workPath = work.Path();
    for (const ActionRow& row : ActionTable()) {
        const Expected* e = nullptr;
        for (const Expected& candidate : expected)
            if (std::strcmp(candidate.name, row.cliName) == 0)
                e = &candidate;
        ASSERT_NE(e, nullptr) << row.cliName << " has no expected start rule here";
        const StartConditions all{false, "0,1,0", row.bits, 1, workPath.c_str(), "Trip"};
        EXPECT_EQ(FirstStartBlock(all), B::kNone) << row.cliName;
        StartConditions c = all;
        c.devAddr = "";
        EXPECT_EQ(FirstStartBlock(c), e->withoutDevice) << row.cliName << " without a device";
        c = all;
        c.titleCount = 0;
        EXPECT_EQ(FirstStartBlock(c), e->withoutTitleSets) << row.cliName << " without title sets";
        c = all;
        c.folderName = "";
        EXPECT_EQ(FirstStartBlock(c), e->withoutName) << row.cliName << " without a name";
        c = all;
        c.folderName = "Other";  // a name without a project folder
        EXPECT_EQ(FirstStartBlock(c), e->withoutFolder) << row.cliName << " without VIDEO_TS";
        c = all;
        c.running = true;
        EXPECT_EQ(FirstStartBlock(c), B::kRunning) << row.cliName;
    }
}

// The lookups find every row by what the front ends hold: its bits, its list index, its name.
TEST(ActionTable, EveryRowIsFoundByItsBitsIndexAndNameAndNothingElseIs)
{
    const auto rows = ActionTable();
    std::set<std::string> labels;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ActionRow& row = rows[i];
        EXPECT_EQ(ActionWithBits(row.bits), &row) << row.cliName;
        EXPECT_EQ(ActionAt(static_cast<long>(i)), &row) << row.cliName;
        EXPECT_EQ(ActionNamed(row.cliName), &row) << row.cliName;
        // The label is the run's ActionText, which must hold it whole.
        EXPECT_LT(std::strlen(row.label), kActionTextSize) << row.cliName;
        EXPECT_TRUE(labels.insert(row.label).second) << row.label;
    }
    EXPECT_EQ(ActionAt(-1), nullptr);
    EXPECT_EQ(ActionAt(static_cast<long>(rows.size())), nullptr);
    EXPECT_EQ(ActionWithBits(0), nullptr);
    EXPECT_EQ(ActionWithBits(kActionBlank | kActionFormat), nullptr);
    EXPECT_EQ(ActionNamed("Create"), nullptr);  // names are exact
    EXPECT_EQ(ActionNamed(""), nullptr);
    EXPECT_EQ(ActionNamed(nullptr), nullptr);
}

// A row that chains others runs the rows of its bits: each bit must have a row that runs it,
// and what the chain needs before it starts must be what its parts need.
TEST(ActionTable, AChainNeedsWhatItsPartsNeedAndEachPartMakesItsAction)
{
    auto record = std::make_unique<ProjectRecord>();
    ResetProjectRecord(*record);
    for (const ActionRow& row : ActionTable()) {
        if (row.make != nullptr) {
            EXPECT_EQ(row.bits & (row.bits - 1), 0u) << row.cliName << " runs one action, of one bit";
            // The factory never declines its own bit, whichever recorder is in use.
            for (std::uint32_t recorder : {0u, 1u}) {
                record->UseDVDDAO = recorder;
                EXPECT_NE(row.make(*record, row.bits), nullptr) << row.cliName << ", UseDVDDAO " << recorder;
            }
            continue;
        }
        std::uint32_t covered = 0;
        bool device = false, titleSets = false;
        for (const ActionRow& part : ActionTable()) {
            if (part.make == nullptr || (row.bits & part.bits) == 0)
                continue;
            covered |= part.bits;
            device = device || part.needsDevice;
            titleSets = titleSets || part.needsTitleSets;
        }
        EXPECT_EQ(covered, row.bits) << row.cliName << ": a bit no row runs";
        EXPECT_EQ(row.needsDevice, device) << row.cliName;
        EXPECT_EQ(row.needsTitleSets, titleSets) << row.cliName;
        // Its creation makes the folder its other parts read.
        EXPECT_FALSE(row.needsTitleSets && row.needsFolder) << row.cliName;
    }
}

}  // namespace
