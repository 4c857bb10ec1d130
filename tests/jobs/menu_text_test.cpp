// Which texts the title menu shows, and how they are fitted into their room: measured in the
// font ffmpeg draws them with, wrapped before they are cut, cut in the middle where labels of one
// page would otherwise read the same; and, drawn by the real ffmpeg, every label inside its room.
#include "jobs/menu_text.h"

#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

namespace {

using testsupport::TempDir;

// The ellipsis character as its three UTF-8 bytes. The tests look for it to tell a cut text from a
// whole one.
constexpr char kEllipsis[] = "\xE2\x80\xA6";

// One record serves all the cases, so each case overwrites both the path and the label before it
// asks. Index 1 is the second title, which is why a path whose name is only blanks falls through
// to "Title 2": the number shown is the index plus one.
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

    // The three steps build on each other. The folder name serves while no menu title is set, a
    // menu title then wins and is trimmed, and one made only of blanks counts as none, so the
    // folder name set at the start comes back.
    CopyField(record->FolderName, "Summer 2026");
    EXPECT_EQ(MenuHeading(*record), "Summer 2026");
    CopyField(record->MenuTitle, " Summer 2026 Garden Party ");
    EXPECT_EQ(MenuHeading(*record), "Summer 2026 Garden Party");
    CopyField(record->MenuTitle, "\t");
    EXPECT_EQ(MenuHeading(*record), "Summer 2026");
}

// Puts fitted lines into one string so that a case can state text and line break together: the
// lines "Garden" and "party 720p" become "Garden / party 720p".
std::string Joined(const FittedText& fitted)
{
    std::string text;
    for (const std::string& line : fitted.lines)
        text += (text.empty() ? "" : " / ") + line;
    return text;
}

// Whole UTF-8 sequences only: a cut never splits a character.
bool ValidUtf8(const std::string& text)
{
    // The loop steps by whole sequences, not bytes: i must stand on a lead byte at the start of
    // each round.
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of its sequence: 0xD7 starts two bytes, 0xE2 three. A
        // byte from 0x80 to 0xBF can only continue a sequence, so meeting one here gives 0, the
        // sign of a character whose front was cut off.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        // Length 0 has to be refused here, or i would never move on. The second test catches a
        // character whose tail was cut off and keeps the loop below from reading past the end.
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// The sizes are compared first because the subtraction would wrap round for a text shorter than
// the end, and compare would then throw.
bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Without the font ffmpeg draws with, widths are estimated: a fixed width per character shows
// the rules themselves, whatever the font.
TEST(MenuText, WithoutAFontTheEstimateCountsCharacters)
{
    // An empty path and a path to no file both lead to the estimate. The numbers below follow from
    // it: ten characters at size 10 are 70 wide, and the accented word of five bytes but three
    // characters is 21.
    const TextMeasure estimate("");
    EXPECT_FALSE(estimate.FromFont());
    EXPECT_EQ(estimate.Width("abcdefghij", 10), 70u);
    EXPECT_EQ(estimate.Width("\xC3\xA9t\xC3\xA9", 10), 21u) << "characters, not bytes";
    const TextMeasure missing("/nonexistent/font.ttf");
    EXPECT_FALSE(missing.FromFont());

    // 7 pixels a character at size 10: 10 characters to a line of 70.
    struct Case {
        // "Exactly 10" fills the 70 pixels and still stays on one line, so the room's full width
        // may be used. The 21 letters of the long word have no blank to break at: ten go on the
        // first line, and the eleven left over are cut to nine plus the ellipsis, again ten
        // characters.
        const char* text;
        const char* fitted;  // lines joined by " / "
        bool cut;
    } cases[] = {
        {"Short", "Short", false},
        {"Exactly 10", "Exactly 10", false},
        {"Garden party 720p", "Garden / party 720p", false},  // the more even break wins
        {"Holiday 2025 day 1", "Holiday / 2025 day 1", false},
        {"Averyveryverylongword", "Averyveryv / erylongwo\xE2\x80\xA6", true},
        {"One two three four five six", "One two / three fou\xE2\x80\xA6", true},
    };
    for (const Case& c : cases) {
        // The one-line and the two-line size are both 10 here, so a line holds ten characters
        // however the label is broken.
        const FittedText fitted = FitLabel(estimate, c.text, 70, 10, 10);
        EXPECT_EQ(Joined(fitted), c.fitted) << c.text;
        EXPECT_EQ(fitted.cut, c.cut) << c.text;
    }
    // Cut to the same text, labels are cut in the middle and keep their differing ends.
    const std::vector<FittedText> page =
        FitPageLabels(estimate, {"One two three four five six", "One two three four five seven", "Other"}, 70, 10, 10);
    // Fitted alone, both long labels would read "One two / three fou…". As parts of one page they
    // give up characters before the ellipsis to keep their last word: "thre…seven" is 4 + 1 + 5 =
    // 10 characters, the whole room. The third label clashes with none and stays as it is.
    EXPECT_EQ(Joined(page[0]), "One two / three\xE2\x80\xA6six");
    EXPECT_EQ(Joined(page[1]), "One two / thre\xE2\x80\xA6seven");
    EXPECT_EQ(Joined(page[2]), "Other");
    // The heading: smaller before two lines, two lines before a cut.
    EXPECT_EQ(FitHeading(estimate, "Summer 2026", 70, 10).size, 9u);
    // At size 6 the 24 characters would still need about 101 pixels on one line, so the heading
    // breaks in two. Its longer line, "Garden Party", then needs about 50.
    const FittedText heading = FitHeading(estimate, "Summer 2026 Garden Party", 70, 10);
    EXPECT_EQ(Joined(heading), "Summer 2026 / Garden Party");
    EXPECT_EQ(heading.size, 6u);
    EXPECT_FALSE(heading.cut);
}

// A page as ffmpeg draws it for the preview, in grey levels on the square-pixel canvas.
struct DrawnPage {
    // One byte a pixel, row after row from the top. Empty until Draw fills it; At checks no
    // bounds, so callers keep x below width and y below height.
    unsigned width = 0, height = 0;
    std::vector<unsigned char> grey;
    unsigned At(unsigned x, unsigned y) const { return grey[static_cast<std::size_t>(y) * width + x]; }
    // White text; the thumbnails' borders and the highlight are darker.
    bool Ink(unsigned x, unsigned y) const { return At(x, y) > 220; }
};

// Draws one page with ffmpeg and reads the pixels back. The lines come by value because each gets
// the name of its text file here. Returns false when ffmpeg fails or the picture has the wrong
// size.
bool Draw(const MenuLayout& layout, const MenuPage& page, std::vector<MenuTextLine> lines, const TempDir& dir,
          DrawnPage& drawn)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        lines[i].file = dir / ("text" + std::to_string(i) + ".txt");
        // The unnamed stream is closed at the end of the statement, so the text is on disk before
        // ffmpeg starts. The graph below is written in the same way.
        std::ofstream(lines[i].file) << lines[i].text;
    }
    std::ofstream(dir / "page.graph") << PreviewFilterGraph(layout, page, MenuFontFile(), lines,
                                                            std::vector<double>(page.titles, 4.0 / 3.0));
    // The background is ffmpeg's first input and the thumbnails follow in title order, one for
    // each title of the page.
    std::string command =
        "ffmpeg -nostdin -loglevel error -f lavfi -i color=c=0x14213D:s=" + std::to_string(layout.canvasWidth) + "x" +
        std::to_string(layout.frameHeight) + ":r=25";
    for (unsigned t = 0; t < page.titles; ++t)
        command += " -f lavfi -i color=c=black:s=160x120:r=25:d=1";
    // The quotes keep the shell from reading [v] as a file pattern. One frame is enough for a
    // still page, and -y lets each drawing replace the one before in the shared folder.
    command += " -filter_complex_script '" + (dir / "page.graph") + "' -map '[v]' -frames:v 1 -f rawvideo " +
        "-pix_fmt gray -y '" + (dir / "page.grey") + "'";
    if (std::system(command.c_str()) != 0)
        return false;
    std::ifstream in(dir / "page.grey", std::ios::binary);
    drawn.grey.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    drawn.width = layout.canvasWidth;
    drawn.height = layout.frameHeight;
    // Grey output has one byte a pixel and no header, so the file size alone shows whether a whole
    // frame arrived.
    return drawn.grey.size() == static_cast<std::size_t>(drawn.width) * drawn.height;
}

TEST(MenuText, LabelsFitTheirRoomAsFfmpegDrawsThemAndStayApart)
{
    if (MenuFontFile().empty() || std::system("command -v ffmpeg >/dev/null") != 0)
        GTEST_SKIP() << "ffmpeg or the DejaVu fonts are not installed";
    const TextMeasure measure(MenuFontFile());
    // Must hold before anything is compared: estimated widths would say nothing about the pixels
    // ffmpeg draws.
    ASSERT_TRUE(measure.FromFont());
    struct Label {
        const char* text;
        // False forbids a cut in every layout; true only allows one, since a wider room may hold
        // the whole text. An end that is set goes further and demands a cut.
        bool mayCut;      // too long for two lines of any menu
        const char* end;  // what a cut label still ends with, or nullptr
    };
    // Each page has six labels, the number of titles the menu is laid out for below, so label i
    // belongs to button i.
    const std::vector<std::vector<Label>> pages = {
        // Equal starts.
        {{"Holiday 2025 day 1", false, nullptr},
         {"Holiday 2025 day 2", false, nullptr},
         {"Holiday 2025 day 3", false, nullptr},
         {"Holiday 2025 in the mountains with the whole family, part 1", true, "part 1"},
         {"Holiday 2025 in the mountains with the whole family, part 2", true, "part 2"},
         {"Garden party 720p", false, nullptr}},
        // Long words, wide capitals.
        {{"Supercalifragilistic", false, nullptr},
         {"Supercalifragilisticexpialidocious_and_then_some_more", true, nullptr},
         {"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", true, nullptr},
         {"MMMM WWWW MMMM", false, nullptr},
         {"WWWWWWWWWWWW", false, nullptr},
         {"Birthday cake and the long afternoon", true, nullptr}},
        // UTF-8 and right-to-left text.
        {{"\xC3\x89t\xC3\xA9 \xC3\xA0 \xC3\x85lesund", false, nullptr},
         {"\xC3\x89t\xC3\xA9 \xC3\xA0 Bergen, \xC3\x85lesund, Troms\xC3\xB8 og \xC3\x98ksfjord", true, nullptr},
         {"\xD0\x9E\xD1\x82\xD0\xBF\xD1\x83\xD1\x81\xD0\xBA \xD0\xBD\xD0\xB0 \xD0\xBC\xD0\xBE\xD1\x80\xD0\xB5", false,
          nullptr},
         {"\xD7\x97\xD7\x95\xD7\xA4\xD7\xA9\xD7\x94 \xD7\x91\xD7\x99\xD7\x9D "
          "\xD7\x94\xD7\x9E\xD7\x9C\xD7\x97",
          false, nullptr},
         {"\xD7\x97\xD7\x95\xD7\xA4\xD7\xA9\xD7\x94 \xD7\x91\xD7\x99\xD7\x9D "
          "\xD7\x94\xD7\x9E\xD7\x9C\xD7\x97 \xD7\xA2\xD7\x9D \xD7\x9B\xD7\x9C "
          "\xD7\x94\xD7\x9E\xD7\xA9\xD7\xA4\xD7\x97\xD7\x94 \xD7\x95\xD7\x94\xD7\x97\xD7\x91\xD7\xA8\xD7\x99\xD7\x9D 1",
          true, nullptr},
         {"Holiday \xD7\x97\xD7\x95\xD7\xA4\xD7\xA9\xD7\x94 2025", false, nullptr}},
    };
    // Shared by all twelve drawings: two standards, two picture shapes and three pages of labels.
    TempDir dir("menu-labels");
    for (TvStandard standard : {TvStandard::kPal, TvStandard::kNtsc}) {
        for (bool wide : {false, true}) {
            const MenuLayout layout = LayOutTitleMenu(6, standard, wide);
            const MenuPage& page = layout.pages[0];
            for (const std::vector<Label>& labels : pages) {
                SCOPED_TRACE(testing::Message() << (standard == TvStandard::kPal ? "PAL " : "NTSC ")
                                                << (wide ? "16:9, " : "4:3, ") << labels.front().text);
                std::vector<std::string> texts;
                for (const Label& label : labels)
                    texts.push_back(label.text);
                // The labels go in together because only the whole page shows which of them would
                // read the same once cut.
                const std::vector<FittedText> fitted =
                    FitPageLabels(measure, texts, layout.labelWidth, layout.labelSize, layout.labelTwoLineSize);
                std::set<std::string> shown;
                for (std::size_t i = 0; i < labels.size(); ++i) {
                    const std::string text = Joined(fitted[i]);
                    // Insert reports false for a text already in the set, which means two buttons
                    // could not be told apart.
                    EXPECT_TRUE(shown.insert(text).second) << text << " reads as another label";
                    EXPECT_LE(fitted[i].lines.size(), 2u) << text;
                    EXPECT_TRUE(ValidUtf8(text)) << text;
                    if (!labels[i].mayCut) {
                        EXPECT_FALSE(fitted[i].cut) << text << " in " << layout.labelWidth;
                        EXPECT_EQ(text.find(kEllipsis), std::string::npos) << text;
                    }
                    if (labels[i].end != nullptr) {
                        EXPECT_TRUE(EndsWith(text, labels[i].end)) << text << " in " << layout.labelWidth;
                        EXPECT_NE(text.find(kEllipsis), std::string::npos) << text;
                    }
                }
                const std::string heading = "Summer 2026 Garden Party";
                // Takes the whole texts, not the lines fitted above, so the drawing tests what the
                // menu code itself makes of them.
                const std::vector<MenuTextLine> lines = PageTextLines(layout, page, measure, heading, texts);
                EXPECT_FALSE(FitHeading(measure, heading, layout.headingWidth, layout.headingSize).cut);

                DrawnPage drawn;
                // Stops the test on failure, because the scans below index the picture by its full
                // width and height.
                ASSERT_TRUE(Draw(layout, page, lines, dir, drawn));
                // Every drawn pixel of the labels' band lies in the room of a label of its row,
                // and every label is drawn in its room.
                for (unsigned row = 0; row < 2; ++row) {
                    std::vector<MenuRect> rooms;
                    for (unsigned t = row * kMenuColumns; t < (row + 1) * kMenuColumns; ++t)
                        rooms.push_back(LabelRoom(layout, page.buttons[t]));
                    std::vector<bool> drawnIn(rooms.size(), false);
                    // The first room's top and bottom stand for the whole row. Both edges belong
                    // to the room, hence the <= here and in the test of x. The scan runs over the
                    // full canvas width so that ink between rooms or at the picture's edge is
                    // found too.
                    for (unsigned y = rooms[0].y0; y <= rooms[0].y1; ++y) {
                        for (unsigned x = 0; x < drawn.width; ++x) {
                            if (!drawn.Ink(x, y))
                                continue;
                            bool inside = false;
                            // Every room is tried, without stopping at the first hit, so each one
                            // that holds the pixel is marked as drawn in.
                            for (std::size_t r = 0; r < rooms.size(); ++r) {
                                if (x >= rooms[r].x0 && x <= rooms[r].x1) {
                                    inside = true;
                                    drawnIn[r] = true;
                                }
                            }
                            // An assertion, so that a label running out of its room reports its
                            // first stray pixel and not thousands.
                            ASSERT_TRUE(inside) << "label ink at " << x << "," << y << " outside every label's room";
                        }
                    }
                    for (std::size_t r = 0; r < rooms.size(); ++r)
                        EXPECT_TRUE(drawnIn[r]) << "label " << row * kMenuColumns + r + 1 << " not drawn";
                }
                // The heading stays inside the title-safe area.
                const unsigned margin = layout.canvasWidth / 10;
                // Scans from the heading's top to just above the first row of buttons. The margin
                // is a tenth of the width on either side: on a canvas 1000 wide, ink may lie from
                // x = 100 to 899.
                for (unsigned y = layout.headingY; y < page.buttons[0].canvas.y0 - 4; ++y)
                    for (unsigned x = 0; x < drawn.width; ++x) {
                        if (drawn.Ink(x, y)) {
                            ASSERT_TRUE(x >= margin && x < drawn.width - margin) << "heading ink at " << x << "," << y;
                        }
                    }
            }
        }
    }
}

}  // namespace
