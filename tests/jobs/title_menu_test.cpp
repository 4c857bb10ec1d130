// The title menu's layout, texts and quoting, and the menu step's failures with the real
// ffmpeg, spumux and dvdauthor.
#include "engine_fixture.h"
#include "jobs/menu_pages.h"
#include "jobs/title_menu.h"

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Kind = MenuButton::Kind;

// Edges belong to the rectangle, so two that share just one line of pixels overlap: 0 to 10 and 10
// to 20 do, 0 to 9 and 10 to 20 do not.
bool Overlap(const MenuRect& a, const MenuRect& b)
{
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

// Runs each number of title sets through both TV standards and both picture shapes, since the
// pages and button order must not depend on either.
TEST(TitleMenuLayout, PagesHoldSixTitlesAndTheirButtonsInReadingOrder)
{
    struct Case {
        unsigned titleSets;
        std::vector<std::vector<Kind>> pages;  // after the page's title buttons
        std::vector<unsigned> titlesPerPage;
    };
    // Six title sets fill one page exactly and need no Next. The seventh opens a second page, and
    // 13 gives a middle page that has both Back and Next.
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
                // Counts on across the pages, so a title skipped or repeated at a page break is
                // noticed. With 7 title sets it runs from 1 and ends at 8.
                unsigned nextTitle = 1;
                for (std::size_t p = 0; p < layout.pages.size(); ++p) {
                    const MenuPage& page = layout.pages[p];
                    ASSERT_EQ(page.titles, c.titlesPerPage[p]);
                    // For 7 title sets page 1 has 6 + 2 = 8 buttons and page 2 has 1 + 2 = 3. The
                    // ASSERT also keeps the index into the expected kinds within range.
                    ASSERT_EQ(page.buttons.size(), page.titles + c.pages[p].size());
                    for (unsigned b = 0; b < page.buttons.size(); ++b) {
                        const MenuButton& button = page.buttons[b];
                        if (b < page.titles) {
                            EXPECT_EQ(button.kind, Kind::kTitle);
                            EXPECT_EQ(button.title, nextTitle++);
                        } else {
                            // Title buttons come first, so their number is taken off the index:
                            // button index 6 on a page of six titles is compared with the first
                            // expected kind.
                            EXPECT_EQ(button.kind, c.pages[p][b - page.titles]);
                        }
                        // Drawn inside the title-safe area; the highlight inside the frame, on
                        // even lines (subpicture buttons start and end on a field's line pair).
                        EXPECT_GE(button.canvas.x0, layout.canvasWidth / 10);
                        EXPECT_LE(button.canvas.x1, layout.canvasWidth - layout.canvasWidth / 10);
                        // The margin is a tenth of the height in whole numbers: 48 lines of 480,
                        // or 57 of 576, which leaves 57 to 519 for drawing.
                        EXPECT_GE(button.canvas.y0, layout.frameHeight / 10);
                        EXPECT_LE(button.canvas.y1, layout.frameHeight - layout.frameHeight / 10);
                        // The edges of frame are the last pixels covered, as in Overlap, so they
                        // must stay below the width and height and may not equal them.
                        EXPECT_LT(button.frame.x1, layout.frameWidth);
                        EXPECT_LT(button.frame.y1, layout.frameHeight);
                        EXPECT_EQ(button.frame.y0 % 2, 0u);
                        EXPECT_EQ(button.frame.y1 % 2, 0u);
                        // Comparing with the earlier buttons alone is enough to test each pair
                        // once.
                        for (unsigned other = 0; other < b; ++other)
                            EXPECT_FALSE(Overlap(button.frame, page.buttons[other].frame)) << b << " and " << other;
                    }
                }
                EXPECT_EQ(nextTitle, c.titleSets + 1);
            }
        }
    }
}

// Checks the neighbours a remote control's arrow keys lead to, first one by one on a known page,
// then as a complete round trip on larger pages.
TEST(TitleMenuLayout, ArrowKeysMoveInReadingOrderAndBetweenRows)
{
    // Seven title sets: page 1 has titles 1-3 over 4-6, then Play all and Next.
    const MenuLayout layout = LayOutTitleMenu(7, TvStandard::kPal, false);
    const MenuPage& first = layout.pages[0];
    // All five are button numbers counted from 1, as the layout stores them, so 1 is taken off
    // wherever one is used as an index.
    struct Expect {
        unsigned button, up, down, left, right;
    };
    // Buttons 1 to 6 are the titles, 7 is Play all and 8 is Next. Up on the top row and down on
    // the bottom row lead to the button itself, while left and right go round at the ends.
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
            // Both range checks are ASSERTs because the number is used as an index right after
            // them.
            ASSERT_GE(next, 1u);
            ASSERT_LE(next, page.buttons.size());
            EXPECT_EQ(page.buttons[next - 1].left, at);
            // The middle page of 13 title sets has 6 + 3 = 9 buttons: eight steps go to the next
            // number and the ninth returns to 1.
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

// The third argument of MenuLabel is the title's number. It is used when the path leaves no
// visible name, as with a name of blanks or a path ending in a slash.
TEST(TitleMenuText, LabelsAreTheFileNamesCutToWhatFits)
{
    struct Case {
        const char* path;
        unsigned maxChars;
        const char* label;
    };
    // Only the last extension is dropped, and a name that starts with its only dot is kept whole.
    // The limit counts characters, not bytes, and includes the ellipsis: with 10, nine characters
    // "A rather " remain, and the blank at the end is then removed. Tabs and newlines become
    // blanks.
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
    // A text exactly as long as the limit fits and gets no ellipsis.
    EXPECT_EQ(FitText("short", 5), "short");
}

// FilterValue escapes twice, because ffmpeg reads a filter value at two levels. The quote in
// "it's" becomes \' at the first level. At the second, the backslash and the quote each get one
// more, which makes three backslashes before the quote.
TEST(TitleMenuText, FilterValuesAndXmlAreQuoted)
{
    EXPECT_EQ(FilterValue("/tmp/a b/x.txt"), "/tmp/a b/x.txt");
    // Option level: \ ' : get a backslash; graph level: \ ' [ ] , ; get one more.
    EXPECT_EQ(FilterValue("it's"), "it\\\\\\'s");
    // The colon is special at the option level alone. It becomes \: there, and the graph level
    // then doubles the backslash.
    EXPECT_EQ(FilterValue("a:b"), "a\\\\:b");
    // These characters matter at the graph level alone, so one backslash each is enough.
    EXPECT_EQ(FilterValue("[x],y;z"), "\\[x\\]\\,y\\;z");
    EXPECT_EQ(XmlText("a&b<c>\"d'"), "a&amp;b&lt;c&gt;&quot;d&apos;");
}

TEST(TitleMenuPages, AsManyAreDrawnAtOnceAsCoresMemoryAndPagesAllow)
{
    struct Case {
        std::size_t pages;
        unsigned asked, cores;
        std::uint64_t availableMiB;
        unsigned atOnce;
    } cases[] = {
        {17, 0, 15, 64000, 15},               // one a core
        {3, 0, 15, 64000, 3},                 // no more than there are pages
        {17, 0, 15, 4 * kMiBPerMenuPage, 4},  // memory for four
        {17, 0, 15, 0, 15},                   // memory unknown: the cores decide
        {17, 0, 15, kMiBPerMenuPage / 2, 1},  // too little memory: still one
        {40, 0, 64, 64000, StepRegistry::kMaxLanes},
        {17, 1, 15, 64000, 1},  // asked for one after another
        {17, 6, 2, 0, 6},       // asked for more than the cores
        {17, 99, 2, 0, StepRegistry::kMaxLanes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pages) + " pages, " + std::to_string(c.asked) + " asked, " +
                     std::to_string(c.cores) + " cores, " + std::to_string(c.availableMiB) + " MiB");
        EXPECT_EQ(MenuPagesAtOnce(c.pages, c.asked, c.cores, c.availableMiB), c.atOnce);
    }
    // The ParallelJobs setting asks unless the environment does.
    unsetenv("BURNDECK_MENU_PAGES");
    EXPECT_EQ(MenuPagesAtOnce(17, 1), 1u);
    EXPECT_EQ(MenuPagesAtOnce(17, 3), 3u);
    EXPECT_EQ(MenuPagesAtOnce(2, 3), 2u);
    setenv("BURNDECK_MENU_PAGES", "4", 1);
    EXPECT_EQ(MenuPagesAtOnce(17, 1), 4u);
    unsetenv("BURNDECK_MENU_PAGES");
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
        for (int i = 0; i < 2; ++i)
            AddDvdReadyPalSecond(clip);
    }

    void TearDown() override
    {
        unsetenv("BURNDECK_MENU_PAGES");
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
        // The old value has to be saved before setenv overwrites it, as TearDown restores from
        // this copy.
        if (const char* tmp = std::getenv("TMPDIR"))
            savedTmp_ = tmp;
        ASSERT_TRUE(MakeDirs(path));
        setenv("TMPDIR", path.c_str(), 1);
    }

    // `count` title sets in all, the rest like the first; with `wide`, every one of them 16:9.
    void HaveTitleSets(unsigned count, bool wide = false)
    {
        std::string path = record_.TitlePath[0];
        if (wide) {
            path = scratch_ / "clip-wide.mpg";
            ASSERT_TRUE(Shell("ffmpeg -loglevel error -y -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i "
                              "sine=sample_rate=48000 -t 1 -target pal-dvd -aspect 16:9 '" +
                              path + "'"));
            record_.TitleInfo[0].darNum = 16;
            record_.TitleInfo[0].darDen = 9;
        }
        const TitleMedia media = record_.TitleInfo[0];
        record_.TitleCount = 0;
        for (unsigned i = 0; i < count; ++i) {
            AddTitleSet(path, 1);
            record_.TitleInfo[i] = media;
        }
    }

    // A stand-in for ffmpeg, in the scratch folder, whose script is `body`.
    std::string Tool(const std::string& name, const std::string& body)
    {
        const std::string tool = scratch_ / name;
        EXPECT_TRUE(WriteFile(tool, "#!/bin/sh\n" + body));
        chmod(tool.c_str(), 0755);
        return tool;
    }

    // Every file of the project's VIDEO_TS, by name.
    std::map<std::string, std::string> VideoTs()
    {
        std::map<std::string, std::string> files;
        const std::string folder = Target() + "/VIDEO_TS";
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr)
            return files;
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                files[entry->d_name] = ReadFile(folder + "/" + entry->d_name);
        closedir(dir);
        return files;
    }

    std::string savedTmp_;
};

// The script lines that note the child just started in `dir` as "sleep-PID" (PID the shell's).
std::string NoteChild(const std::string& dir)
{
    const std::string noted = "\"" + dir + "/sleep-$$\"";
    return "echo $! >" + noted + ".new\nmv " + noted + ".new " + noted + "\n";
}

// The process ids (one a file, "NAME-PID" holding the id of the tool's child) the stand-ins
// below write into `dir`, and whether one of them finished its sleep.
std::vector<int> Sleepers(const std::string& dir, bool* finished = nullptr)
{
    std::vector<int> pids;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        return pids;
    while (dirent* entry = readdir(d)) {
        const std::string name = entry->d_name;
        if (name.rfind("sleep-", 0) == 0 && name.find(".new") == std::string::npos)
            pids.push_back(std::atoi(ReadFile(dir + "/" + name).c_str()));
        if (finished != nullptr && name.rfind("finished-", 0) == 0)
            *finished = true;
    }
    closedir(d);
    return pids;
}

TEST_F(JobsTitleMenu, IsMadeWhateverTheScratchFolderIsCalled)
{
    // Every character ffmpeg's filter graphs and spumux's XML treat specially.
    const std::string odd = scratch_ / "it's [a], b; c:d \\ e & <f>";
    // The folder is switched before the job starts, so the job makes its scratch files under the
    // odd name. The clip from SetUp already exists elsewhere.
    UseTmpDir(odd);
    Create();
    EXPECT_EQ(ui_.LastText(0), "Done.");
    EXPECT_TRUE(ui_.Contains("text0:Making the title menu ..."));
    EXPECT_TRUE(PathExists(Target() + "/VIDEO_TS/VIDEO_TS.VOB")) << "the menu's pictures";
    // The second title set's file shows that the job finished the titles as well as the menu.
    EXPECT_TRUE(PathExists(Target() + "/VIDEO_TS/VTS_02_0.IFO"));
    EXPECT_EQ(LiveChildren(), 0);
    // The scratch folders go with the run.
    DIR* dir = opendir(odd.c_str());
    ASSERT_NE(dir, nullptr);
    std::vector<std::string> left;
    // Every folder lists "." and "..", so these two are not leftovers.
    while (dirent* entry = readdir(dir))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
            left.push_back(entry->d_name);
    closedir(dir);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(left.empty()) << left.front();
}

TEST_F(JobsTitleMenu, AToolThatCannotStartOrFailsEndsTheStepFailed)
{
    struct Case {
        const char* name;
        std::string script;  // stands in for ffmpeg
        const char* logged;
    };
    // An empty script means that no file is put at the tool's path, so starting it fails and the
    // engine's own message is expected. The second tool does start, and the text it prints to
    // standard error must reach the log.
    const Case cases[] = {
        {"ffmpeg missing", "", "DECK: Cannot start "},
        {"ffmpeg failing", "#!/bin/sh\necho 'Error opening input files' >&2\nexit 1\n", "Error opening input files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tool = scratch_ / "menu-ffmpeg";
        // Each round uses the same path, so a file left by an earlier one is removed first.
        // Otherwise a case that needs the tool to be missing would find it.
        unlink(tool.c_str());
        if (!c.script.empty()) {
            ASSERT_TRUE(WriteFile(tool, c.script));
            // Without the execute bit the script could not be started, and the case would test a
            // failed start instead of a failing tool.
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

// Pages drawn at once make the same disc as pages drawn one after another, byte for byte: the
// pages' files reach the menu in page order whichever page is done first.
TEST_F(JobsTitleMenu, PagesDrawnAtOnceMakeTheDiscThatOnePageAfterAnotherMakes)
{
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "16:9" : "4:3");
        HaveTitleSets(20, wide);  // four pages
        std::map<std::string, std::string> made[2];
        for (int run = 0; run < 2; ++run) {
            setenv("BURNDECK_MENU_PAGES", run == 0 ? "1" : "4", 1);
            Create();
            ASSERT_EQ(ui_.LastText(0), "Done.");
            made[run] = VideoTs();
        }
        ASSERT_TRUE(made[0].count("VIDEO_TS.VOB") == 1) << "no menu was made";
        ASSERT_EQ(made[0].size(), made[1].size());
        for (const auto& [name, bytes] : made[0]) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(made[1].count(name) == 1);
            EXPECT_TRUE(made[1][name] == bytes) << "differs with pages drawn at once";
        }
    }
}

TEST_F(JobsTitleMenu, AbortWhilePagesAreDrawnAtOnceEndsEveryPagesTools)
{
    const std::string dir = scratch_ / "sleepers";
    ASSERT_TRUE(MakeDirs(dir));
    CopyField(record_.Convert, Tool("slow-ffmpeg", "sleep 1000 &\n" + NoteChild(dir) + "wait\n").c_str());
    HaveTitleSets(20);
    setenv("BURNDECK_MENU_PAGES", "4", 1);
    record_.SelectedActions = kActionCreate;
    std::thread worker([&] { engine_.RunJob(); });
    // Every page's first tool runs before any of them ends.
    std::vector<int> pids;
    for (int wait = 0; wait < 6000 && pids.size() < 4; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        pids = Sleepers(dir);
    }
    EXPECT_EQ(pids.size(), 4u) << "pages drawn at once";
    std::vector<std::unique_ptr<ProcessWatch>> watches;
    for (int pid : pids)
        watches.push_back(std::make_unique<ProcessWatch>(pid));
    EXPECT_TRUE(engine_.Abort());
    worker.join();
    ASSERT_FALSE(pids.empty());
    EXPECT_EQ(ui_.LastText(0), "Aborted.");
    for (const auto& watch : watches)
        EXPECT_TRUE(watch->Ended(10)) << "a page's tool outlived the abort";
    EXPECT_EQ(LiveChildren(), 0);
    EXPECT_TRUE(ui_.With("log:DECK: slow-ffmpeg ended by signal").empty());
    EXPECT_FALSE(PathExists(Target() + "/VIDEO_TS/VIDEO_TS.IFO"));
}

TEST_F(JobsTitleMenu, AFailedPageFailsTheStepAndEndsTheOtherPagesTools)
{
    const std::string dir = scratch_ / "sleepers";
    ASSERT_TRUE(MakeDirs(dir));
    // Page 2's pictures fail at once; the other pages' tools would run on for a while.
    CopyField(record_.Convert,
              Tool("menu-ffmpeg",
                   "case \"$*\" in *page2-pictures.graph*) echo 'Error drawing page 2' >&2; exit 1;; "
                   "esac\nsleep 20 &\n" +
                       NoteChild(dir) + "wait\ntouch \"" + dir + "/finished-$$\"\n")
                  .c_str());
    HaveTitleSets(20);
    setenv("BURNDECK_MENU_PAGES", "4", 1);
    Create();
    EXPECT_EQ(ui_.LastText(0), "Failed.");
    EXPECT_TRUE(ui_.Contains("log:Error drawing page 2"));
    EXPECT_EQ(ui_.With("log:DECK: menu-ffmpeg failed with exit code 1 !").size(), 1u);
    // The pages it ended are no failures of their own.
    EXPECT_TRUE(ui_.With("log:DECK: menu-ffmpeg ended by signal").empty());
    bool finished = false;
    for (int pid : Sleepers(dir, &finished))
        EXPECT_TRUE(ProcessWatch(pid).Ended(10)) << "a page's tool outlived the failure";
    EXPECT_FALSE(finished) << "the step waited for the other pages";
    EXPECT_EQ(LiveChildren(), 0);
    EXPECT_FALSE(PathExists(Target() + "/VIDEO_TS/VIDEO_TS.IFO"));
}

}  // namespace
