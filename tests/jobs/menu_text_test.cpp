// Which texts the title menu shows: the labels and heading the user gave or their defaults.
#include "jobs/menu_text.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(MenuText, LabelsAndHeadingAreTheUsersElseTheFileAndProjectNames)
{
    struct Case {
        const char* path;
        const char* label;  // the user's
        const char* shown;
    } cases[] = {
        {"/v/Holiday 2026.mp4", "", "Holiday 2026"},
        {"/v/Holiday 2026.mp4", "Harbour at dawn", "Harbour at dawn"},
        {"/v/Holiday 2026.mp4", "  \t ", "Holiday 2026"},  // nothing but blanks: the file name
        {"/v/a.mp4", " two\nlines\t", "two lines"},        // one line, trimmed
        {"/v/a.mp4", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},
        {"/v/   .mp4", "", "Title 2"},
    };
    auto record = std::make_unique<ProjectRecord>();
    ResetProjectRecord(*record);
    for (const Case& c : cases) {
        CopyField(record->TitlePath[1], c.path);
        CopyField(record->TitleLabel[1], c.label);
        EXPECT_EQ(TitleSetLabel(*record, 1), c.shown) << c.path << " / " << c.label;
    }

    CopyField(record->FolderName, "Summer 2026");
    EXPECT_EQ(MenuHeading(*record), "Summer 2026");
    CopyField(record->MenuTitle, " Summer 2026 Garden Party ");
    EXPECT_EQ(MenuHeading(*record), "Summer 2026 Garden Party");
    CopyField(record->MenuTitle, "\t");
    EXPECT_EQ(MenuHeading(*record), "Summer 2026");
}

}  // namespace
