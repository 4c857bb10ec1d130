// The title menu's layout, texts and quoting, and the menu step's failures with the real
// ffmpeg, spumux and dvdauthor.
#include "engine_fixture.h"
#include "jobs/title_menu.h"

#include <cstdlib>
#include <dirent.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using Kind = MenuButton::Kind;

bool Overlap(const MenuRect& a, const MenuRect& b)
{
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

TEST(TitleMenuLayout, PagesHoldSixTitlesAndTheirButtonsInReadingOrder)
{
    struct Case {
        unsigned titleSets;
        std::vector<std::vector<Kind>> pages;  // after the page's title buttons
        std::vector<unsigned> titlesPerPage;
    };
    const Case cases[] = {
        {2, {{Kind::kPlayAll}}, {2}},
        {6, {{Kind::kPlayAll}}, {6}},
        {7, {{Kind::kPlayAll, Kind::kNext}, {Kind::kBack, Kind::kPlayAll}}, {6, 1}},
        {13,
         {{Kind::kPlayAll, Kind::kNext}, {Kind::kBack, Kind::kPlayAll, Kind::kNext}, {Kind::kBack, Kind::kPlayAll}},
         {6, 6, 1}},
    };
    for (const Case& c : cases) {
        for (TvStandard standard : {TvStandard::kPal, TvStandard::kNtsc}) {
            for (bool wide : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << c.titleSets << " title sets, " << (standard == TvStandard::kNtsc ? "NTSC " : "PAL ")
                             << (wide ? "16:9" : "4:3"));
                const MenuLayout layout = LayOutTitleMenu(c.titleSets, standard, wide);
                ASSERT_EQ(layout.pages.size(), c.pages.size());
                EXPECT_EQ(layout.frameHeight, standard == TvStandard::kNtsc ? 480u : 576u);
                unsigned nextTitle = 1;
                for (std::size_t p = 0; p < layout.pages.size(); ++p) {
                    const MenuPage& page = layout.pages[p];
                    ASSERT_EQ(page.titles, c.titlesPerPage[p]);
                    ASSERT_EQ(page.buttons.size(), page.titles + c.pages[p].size());
                    for (unsigned b = 0; b < page.buttons.size(); ++b) {
                        const MenuButton& button = page.buttons[b];
                        if (b < page.titles) {
                            EXPECT_EQ(button.kind, Kind::kTitle);
                            EXPECT_EQ(button.title, nextTitle++);
                        } else {
                            EXPECT_EQ(button.kind, c.pages[p][b - page.titles]);
                        }
                        // Drawn inside the title-safe area; the highlight inside the frame, on
                        // even lines (subpicture buttons start and end on a field's line pair).
                        EXPECT_GE(button.canvas.x0, layout.canvasWidth / 10);
                        EXPECT_LE(button.canvas.x1, layout.canvasWidth - layout.canvasWidth / 10);
                        EXPECT_GE(button.canvas.y0, layout.frameHeight / 10);
                        EXPECT_LE(button.canvas.y1, layout.frameHeight - layout.frameHeight / 10);
                        EXPECT_LT(button.frame.x1, layout.frameWidth);
                        EXPECT_LT(button.frame.y1, layout.frameHeight);
                        EXPECT_EQ(button.frame.y0 % 2, 0u);
                        EXPECT_EQ(button.frame.y1 % 2, 0u);
                        for (unsigned other = 0; other < b; ++other)
                            EXPECT_FALSE(Overlap(button.frame, page.buttons[other].frame)) << b << " and " << other;
                    }
                }
                EXPECT_EQ(nextTitle, c.titleSets + 1);
            }
        }
    }
}

TEST(TitleMenuLayout, ArrowKeysMoveInReadingOrderAndBetweenRows)
{
    // Seven title sets: page 1 has titles 1-3 over 4-6, then Play all and Next.
    const MenuLayout layout = LayOutTitleMenu(7, TvStandard::kPal, false);
    const MenuPage& first = layout.pages[0];
    struct Expect {
        unsigned button, up, down, left, right;
    };
    const Expect expected[] = {
        {1, 1, 4, 8, 2},                   // from the first, left goes round to the last (Next)
        {3, 3, 6, 2, 4}, {4, 1, 7, 3, 5},  // the second row's first: down to the bottom row's nearest
        {6, 3, 8, 5, 7}, {7, 5, 7, 6, 8},  // Play all sits under the middle column
        {8, 6, 8, 7, 1},
    };
    for (const Expect& e : expected) {
        const MenuButton& b = first.buttons[e.button - 1];
        EXPECT_EQ(b.up, e.up) << "button " << e.button;
        EXPECT_EQ(b.down, e.down) << "button " << e.button;
        EXPECT_EQ(b.left, e.left) << "button " << e.button;
        EXPECT_EQ(b.right, e.right) << "button " << e.button;
    }
    // On every page of a larger menu, right walks every button once and left walks it back.
    for (const MenuPage& page : LayOutTitleMenu(13, TvStandard::kNtsc, true).pages) {
        unsigned at = 1;
        for (std::size_t step = 0; step < page.buttons.size(); ++step) {
            const unsigned next = page.buttons[at - 1].right;
            ASSERT_GE(next, 1u);
            ASSERT_LE(next, page.buttons.size());
            EXPECT_EQ(page.buttons[next - 1].left, at);
            EXPECT_EQ(next, step + 1 == page.buttons.size() ? 1u : at + 1);
            at = next;
        }
    }
}

TEST(TitleMenuThumbnail, TheSeekEndsATenthInAndDecodesAtMostTheMarginToGetThere)
{
    // Short titles are decoded from their start; long ones opened a margin before the tenth.
    for (std::uint64_t ms : {0ull, 40ull, 12000ull, 150000ull, 150010ull, 600000ull, 7200000ull}) {
        SCOPED_TRACE(ms);
        const ThumbnailSeek seek = ThumbnailSeekFor(ms);
        EXPECT_NEAR(seek.input + seek.skip, static_cast<double>(ms) / 10000.0, 0.001);
        EXPECT_GE(seek.input, 0.0);
        EXPECT_GE(seek.skip, 0.0);
        EXPECT_LE(seek.skip, kThumbnailSeekMargin + 0.001);
        EXPECT_EQ(seek.input > 0.0, ms > 150000) << "input seek " << seek.input;
    }
}

TEST(TitleMenuText, LabelsAreTheFileNamesCutToWhatFits)
{
    struct Case {
        const char* path;
        unsigned maxChars;
        const char* label;
    };
    const Case cases[] = {
        {"/home/me/Videos/Holiday 2026.mp4", 20, "Holiday 2026"},
        {"clip.final.mkv", 20, "clip.final"},
        {"/videos/.hidden", 20, ".hidden"},
        {"/videos/no extension", 20, "no extension"},
        {"/a/tab\there\nnewline.mov", 30, "tab here newline"},
        {"/a/A rather long file name.mp4", 10, "A rather\xE2\x80\xA6"},  // no space before the ellipsis
        {"/a/\xC3\xA9t\xC3\xA9 \xC3\xA0 Bergen.mp4", 5, "\xC3\xA9t\xC3\xA9\xE2\x80\xA6"},
        {"/a/.mp4", 20, ".mp4"},
        {"/a/   .mp4", 20, "Title 3"},
        {"/a/dir/", 20, "Title 3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MenuLabel(c.path, c.maxChars, 3), c.label) << c.path;
    // A cut never splits a character.
    EXPECT_EQ(FitText("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE", 3), "\xE6\x97\xA5\xE6\x9C\xAC\xE2\x80\xA6");
    EXPECT_EQ(FitText("short", 5), "short");
}

TEST(TitleMenuText, FilterValuesAndXmlAreQuoted)
{
    EXPECT_EQ(FilterValue("/tmp/a b/x.txt"), "/tmp/a b/x.txt");
    // Option level: \ ' : get a backslash; graph level: \ ' [ ] , ; get one more.
    EXPECT_EQ(FilterValue("it's"), "it\\\\\\'s");
    EXPECT_EQ(FilterValue("a:b"), "a\\\\:b");
    EXPECT_EQ(FilterValue("[x],y;z"), "\\[x\\]\\,y\\;z");
    EXPECT_EQ(XmlText("a&b<c>\"d'"), "a&amp;b&lt;c&gt;&quot;d&apos;");
}

// With the real tools: DVD-ready title sets, so the menu step is the only place ffmpeg runs.
class JobsTitleMenu : public EngineTest {
protected:
    void SetUp() override
    {
        if (!UseRealTools({"ffmpeg", "dvdauthor", "spumux"}))
            return;
        CopyField(record_.TvStandard, "PAL");
        record_.TitleMenu = 1;
        const std::string clip = scratch_ / "clip.mpg";
        ASSERT_TRUE(Shell("ffmpeg -loglevel error -y -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i "
                          "sine=sample_rate=48000 -t 1 -target pal-dvd -aspect 4:3 '" +
                          clip + "'"));
        for (int i = 0; i < 2; ++i) {
            AddTitleSet(clip, 1);
            TitleMedia& media = record_.TitleInfo[i];
            media.probed = true;
            media.dvdStandard = TvStandard::kPal;
            media.navigationPacks = true;
            media.hasAudio = true;
            media.audio = AudioKind::kAc3;
            media.audioIsAc3 = true;
            media.width = 720;
            media.height = 576;
            media.rateNum = 25;
            media.rateDen = 1;
            media.darNum = 4;
            media.darDen = 3;
            media.durationMs = 1000;
        }
    }

    void TearDown() override
    {
        if (!savedTmp_.empty())
            setenv("TMPDIR", savedTmp_.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

    void Create()
    {
        record_.SelectedActions = kActionCreate;
        std::thread worker([&] { engine_.RunJob(); });
        worker.join();
    }

    void UseTmpDir(const std::string& path)
    {
        if (const char* tmp = std::getenv("TMPDIR"))
            savedTmp_ = tmp;
        ASSERT_TRUE(MakeDirs(path));
        setenv("TMPDIR", path.c_str(), 1);
    }

    std::string savedTmp_;
};

TEST_F(JobsTitleMenu, IsMadeWhateverTheScratchFolderIsCalled)
{
    // Every character ffmpeg's filter graphs and spumux's XML treat specially.
    const std::string odd = scratch_ / "it's [a], b; c:d \\ e & <f>";
    UseTmpDir(odd);
    Create();
    EXPECT_EQ(ui_.LastText(0), "Done.");
    EXPECT_TRUE(ui_.Contains("text0:Making the title menu ..."));
    EXPECT_TRUE(PathExists(Target() + "/VIDEO_TS/VIDEO_TS.VOB")) << "the menu's pictures";
    EXPECT_TRUE(PathExists(Target() + "/VIDEO_TS/VTS_02_0.IFO"));
    EXPECT_EQ(LiveChildren(), 0);
    // The scratch folders go with the run.
    DIR* dir = opendir(odd.c_str());
    ASSERT_NE(dir, nullptr);
    std::vector<std::string> left;
    while (dirent* entry = readdir(dir))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
            left.push_back(entry->d_name);
    closedir(dir);
    EXPECT_TRUE(left.empty()) << left.front();
}

TEST_F(JobsTitleMenu, AToolThatCannotStartOrFailsEndsTheStepFailed)
{
    struct Case {
        const char* name;
        std::string script;  // stands in for ffmpeg
        const char* logged;
    };
    const Case cases[] = {
        {"ffmpeg missing", "", "DECK: Cannot start "},
        {"ffmpeg failing", "#!/bin/sh\necho 'Error opening input files' >&2\nexit 1\n", "Error opening input files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tool = scratch_ / "menu-ffmpeg";
        unlink(tool.c_str());
        if (!c.script.empty()) {
            ASSERT_TRUE(WriteFile(tool, c.script));
            chmod(tool.c_str(), 0755);
        }
        CopyField(record_.Convert, tool.c_str());
        Create();
        EXPECT_EQ(ui_.LastText(0), "Failed.");
        bool logged = false;
        for (const std::string& line : ui_.Logs())
            logged = logged || line.find(c.logged) != std::string::npos;
        EXPECT_TRUE(logged) << c.logged;
        // No table of contents without the menu it should have.
        EXPECT_FALSE(PathExists(Target() + "/VIDEO_TS/VIDEO_TS.IFO"));
        EXPECT_EQ(LiveChildren(), 0);
    }
}

TEST_F(JobsTitleMenu, AbortWhileTheMenuIsMadeLeavesNoProcessBehind)
{
    const std::string tool = scratch_ / "slow-ffmpeg";
    ASSERT_TRUE(WriteFile(tool, "#!/bin/sh\nsleep 1000 &\nwait\n"));
    chmod(tool.c_str(), 0755);
    CopyField(record_.Convert, tool.c_str());
    record_.SelectedActions = kActionCreateAndBurn;
    std::thread worker([&] { engine_.RunJob(); });
    ASSERT_TRUE(ui_.WaitFor([](const std::string& e) { return e == "text0:Making the title menu ..."; }));
    // The step's tool is registered once it runs.
    while (engine_.Run().AbortableTool() == kNoPid)
        std::this_thread::yield();
    EXPECT_TRUE(engine_.Abort());
    worker.join();
    EXPECT_EQ(ui_.LastText(0), "Aborted.");
    EXPECT_TRUE(ui_.With("log:DECK: Cannot start").empty());
    EXPECT_EQ(LiveChildren(), 0);
    EXPECT_FALSE(PathExists(Target() + "/VIDEO_TS/VIDEO_TS.IFO"));
}

}  // namespace
