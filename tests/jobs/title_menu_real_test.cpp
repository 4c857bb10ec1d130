// The title menu as a viewer meets it: projects of short title sets created with the real
// vobmend, ffmpeg, ffprobe and dvdauthor, then played with the test player over libdvdnav.
#include "engine_fixture.h"
#include "jobs/disc_plan.h"
#include "jobs/media_probe.h"
#include "jobs/title_menu.h"
#include "testsupport/dvd_player.h"

#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::DvdButton;
using testsupport::DvdKey;
using testsupport::DvdPlayer;
using testsupport::DvdScreen;

// A title set to add: the file and what probing it found.
struct Clip {
    std::string path;
    TitleMedia media{};
};

// Clips of about a second per TV standard, made and probed once for the test program: DVD-ready
// ones of either shape (they go through the repair tool) and a phone-style H.264 clip of 16:9
// that is converted.
struct StandardClips {
    Clip ready;
    Clip readyWide;
    Clip converted;
    std::string failure;
};

const StandardClips& ClipsFor(const std::string& standard)
{
    static TempDir dir("title-menu-clips");
    static std::map<std::string, StandardClips> made;
    auto found = made.find(standard);
    if (found != made.end())
        return found->second;
    StandardClips& clips = made[standard];
    const bool pal = standard == "PAL";
    const std::string ready = std::string("-f lavfi -i testsrc=size=") +
        (pal ? "720x576:rate=25" : "720x480:rate=30000/1001") + " -f lavfi -i sine=sample_rate=48000 -t 1 -target " +
        (pal ? "pal" : "ntsc") + "-dvd -aspect ";
    const struct {
        Clip* clip;
        const char* name;
        std::string args;
    } recipes[] = {
        {&clips.ready, "-ready.mpg", ready + "4:3"},
        {&clips.readyWide, "-ready-wide.mpg", ready + "16:9"},
        {&clips.converted, "-phone.mp4",
         "-f lavfi -i testsrc2=size=640x360:rate=30 -f lavfi -i sine=sample_rate=44100 -t 1 -c:v libx264 "
         "-pix_fmt yuv420p -c:a aac"},
    };
    for (const auto& recipe : recipes) {
        Clip& clip = *recipe.clip;
        clip.path = dir / (standard + recipe.name);
        std::string why;
        if (!Shell("ffmpeg -loglevel error -y " + recipe.args + " '" + clip.path + "'"))
            clips.failure = "ffmpeg could not make " + clip.path;
        else if (!ProbeTitleSet("ffprobe", clip.path.c_str(), &clip.media, &why))
            clips.failure = "ffprobe refused " + clip.path + ": " + why;
        if (!clips.failure.empty())
            break;
    }
    return clips;
}

// What a page of `titleSets` title sets holds: up to six titles, then Back, Play all, Next.
struct PageLayout {
    int firstTitle;
    int titles;
    int back;  // button numbers, 0 when the page has none
    int playAll;
    int next;
    int buttons;
};

PageLayout Layout(int titleSets, int page)
{
    const int pages = (titleSets + 5) / 6;
    PageLayout layout{};
    layout.firstTitle = 6 * (page - 1) + 1;
    layout.titles = std::min(6, titleSets - 6 * (page - 1));
    int button = layout.titles;
    layout.back = page > 1 ? ++button : 0;
    layout.playAll = ++button;
    layout.next = page < pages ? ++button : 0;
    layout.buttons = button;
    return layout;
}

std::vector<int> Range(int first, int last)
{
    std::vector<int> numbers;
    for (int n = first; n <= last; ++n)
        numbers.push_back(n);
    return numbers;
}

class JobsTitleMenuPlayed : public EngineTest {
protected:
    void SetUp() override
    {
        if (!UseRealTools({"ffmpeg", "ffprobe", "dvdauthor", "spumux"}))
            return;
        record_.DiscSize = kSingleLayerMiB;
    }

    // Creates the file structure of `titleSets` title sets of `standard`, 4:3 or 16:9, the
    // second of them one that needs converting.
    void Create(const std::string& standard, int titleSets, bool menu, bool wide = false)
    {
        const StandardClips& clips = ClipsFor(standard);
        ASSERT_TRUE(clips.failure.empty()) << clips.failure;
        CopyField(record_.TvStandard, standard.c_str());
        record_.TitleMenu = menu ? 1 : 0;
        for (int i = 0; i < titleSets; ++i) {
            const Clip& clip = i == 1 ? clips.converted : wide ? clips.readyWide : clips.ready;
            record_.TitleInfo[record_.TitleCount] = clip.media;
            AddTitleSet(clip.path, 1);
        }
        record_.SelectedActions = kActionCreate;
        std::thread worker([&] { engine_.RunJob(); });
        worker.join();
        ASSERT_EQ(ui_.LastText(0), "Done.") << Log();
        ASSERT_TRUE(player_.Open(Target())) << player_.Error();
    }

    std::string Log()
    {
        std::string text;
        for (const std::string& line : ui_.Logs())
            text += line + "\n";
        return text;
    }

    // What `command` printed, both streams.
    std::string Capture(const std::string& command)
    {
        const std::string out = scratch_ / "capture.txt";
        Shell(command + " >'" + out + "' 2>&1");
        return ReadFile(out);
    }

    void ExpectLitWhereDrawn(const std::vector<DvdButton>& wide, int height, bool wideMenu);

    // Activates `button` and plays to the next menu; the titles played on the way.
    std::vector<int> Press(int button)
    {
        std::vector<int> titles;
        EXPECT_TRUE(player_.Activate(button)) << player_.Error();
        EXPECT_TRUE(player_.PlayToMenu(&titles)) << player_.Error();
        return titles;
    }

    DvdPlayer player_;
};

struct MenuCase {
    const char* standard;
    int titleSets;
    bool wide;  // most title sets 16:9, and so the menu
};

void PrintTo(const MenuCase& c, std::ostream* out)
{
    *out << c.standard << ", " << c.titleSets << " title sets" << (c.wide ? ", 16:9" : "");
}

class JobsTitleMenuPlayedDisc : public JobsTitleMenuPlayed, public ::testing::WithParamInterface<MenuCase> {};

// The buttons are where a viewer expects them: the titles above one bottom row whose buttons
// run left to right, all inside the picture.
void ExpectBottomRow(const std::vector<DvdButton>& buttons, const PageLayout& layout, int height)
{
    const DvdButton& first = buttons[layout.titles];
    for (int b = 0; b < layout.buttons; ++b) {
        SCOPED_TRACE("button " + std::to_string(b + 1));
        EXPECT_LE(buttons[b].x1, 720);
        EXPECT_LE(buttons[b].y1, height);
        EXPECT_LT(buttons[b].x0, buttons[b].x1);
        EXPECT_LT(buttons[b].y0, buttons[b].y1);
        if (b < layout.titles) {
            EXPECT_LE(buttons[b].y1, first.y0) << "a title button below the bottom row";
        } else if (b > layout.titles) {
            EXPECT_LT(buttons[b].y0, first.y1) << "not on the bottom row";
            EXPECT_GT(buttons[b].y1, first.y0) << "not on the bottom row";
            EXPECT_GE(buttons[b].x0, buttons[b - 1].x1) << "not right of the button before it";
        }
    }
}

// Each button lights where it is drawn, on a widescreen television and on a 4:3 one that
// letterboxes a 16:9 menu (its picture at three quarters of the height below a bar of an eighth):
// that screen reads its own button group and subpicture stream, and the highlight's box lies on
// the rectangle's edges.
void JobsTitleMenuPlayed::ExpectLitWhereDrawn(const std::vector<DvdButton>& wide, int height, bool wideMenu)
{
    const int wideStream = player_.SubpictureStream(DvdScreen::kWide);
    const int boxStream = player_.SubpictureStream(DvdScreen::kLetterbox);
    if (wideMenu)
        EXPECT_NE(boxStream, wideStream) << "letterbox and widescreen share a subpicture stream";
    else
        EXPECT_EQ(boxStream, wideStream);
    for (DvdScreen screen : {DvdScreen::kWide, DvdScreen::kLetterbox}) {
        const bool boxed = wideMenu && screen == DvdScreen::kLetterbox;
        SCOPED_TRACE(boxed ? "letterboxed" : "as it is");
        const std::vector<DvdButton> buttons = player_.Buttons(screen);
        ASSERT_EQ(buttons.size(), wide.size());
        for (std::size_t b = 0; b < buttons.size(); ++b) {
            SCOPED_TRACE("button " + std::to_string(b + 1));
            const DvdButton& r = buttons[b];
            EXPECT_EQ(r.x0, wide[b].x0);
            EXPECT_EQ(r.x1, wide[b].x1);
            EXPECT_NEAR(r.y0, boxed ? height / 8 + wide[b].y0 * 3 / 4 : wide[b].y0, 2);
            EXPECT_NEAR(r.y1, boxed ? height / 8 + wide[b].y1 * 3 / 4 : wide[b].y1, 2);
            DvdButton lit;
            ASSERT_TRUE(player_.LitArea(screen, static_cast<int>(b + 1), &lit)) << player_.Error();
            EXPECT_NEAR(lit.x0, r.x0, 2);
            EXPECT_NEAR(lit.y0, r.y0, 2);
            EXPECT_NEAR(lit.x1, r.x1, 2);
            EXPECT_NEAR(lit.y1, r.y1, 2);
        }
    }
}

TEST_P(JobsTitleMenuPlayedDisc, EveryPageTitleAndKeyLeadsWhereTheViewerExpects)
{
    const MenuCase& c = GetParam();
    Create(c.standard, c.titleSets, true, c.wide);
    if (HasFatalFailure())
        return;
    const int height = std::string(c.standard) == "PAL" ? 576 : 480;
    const int pages = (c.titleSets + 5) / 6;

    // The menus' video objects: MPEG-2 pictures of the standard's size and the title sets'
    // shape over a silent track.
    const std::string menus = Target() + "/VIDEO_TS/VIDEO_TS.VOB";
    const std::string streams = Capture("ffprobe -v error -show_entries "
                                        "stream=codec_type,codec_name,width,height,display_aspect_ratio "
                                        "-of compact=p=0 '" +
                                        menus + "'");
    EXPECT_NE(streams.find("codec_name=mpeg2video|codec_type=video|width=720|height=" + std::to_string(height) +
                           "|display_aspect_ratio=" + (c.wide ? "16:9" : "4:3")),
              std::string::npos)
        << streams;
    EXPECT_NE(streams.find("codec_type=audio"), std::string::npos) << streams;
    const std::string volume =
        Capture("ffmpeg -hide_banner -nostats -i '" + menus + "' -map 0:a:0 -af volumedetect -f null -");
    EXPECT_NE(volume.find("max_volume: -91.0 dB"), std::string::npos) << volume;

    std::vector<int> titles;
    ASSERT_TRUE(player_.PlayToMenu(&titles)) << player_.Error();
    EXPECT_TRUE(titles.empty()) << "a title played before the menu";
    ASSERT_TRUE(player_.InVideoManagerMenu()) << player_.Where();

    // Page by page through Next: each page's buttons, its first and last title, Back.
    std::vector<int> pgcs;
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const PageLayout layout = Layout(c.titleSets, page);
        const std::vector<DvdButton> buttons = player_.Buttons();
        ASSERT_EQ(static_cast<int>(buttons.size()), layout.buttons) << player_.Where();
        ExpectBottomRow(buttons, layout, height);
        ExpectLitWhereDrawn(buttons, height, c.wide);
        const int pgc = player_.MenuPgc();
        EXPECT_EQ(std::count(pgcs.begin(), pgcs.end(), pgc), 0) << "page " << page << " shows an earlier page";
        pgcs.push_back(pgc);

        const std::vector<int> ends = layout.titles > 1 ? std::vector<int>{1, layout.titles} : std::vector<int>{1};
        for (int button : ends) {
            SCOPED_TRACE("title button " + std::to_string(button));
            EXPECT_EQ(Press(button), std::vector<int>{layout.firstTitle + button - 1});
            ASSERT_EQ(player_.MenuPgc(), pgc) << player_.Where();
            EXPECT_EQ(player_.Highlighted(), button) << "the highlight is not on the title that played";
        }
        if (layout.back) {
            EXPECT_TRUE(Press(layout.back).empty());
            ASSERT_EQ(player_.MenuPgc(), pgcs[page - 2]) << "Back: " << player_.Where();
            EXPECT_TRUE(Press(Layout(c.titleSets, page - 1).next).empty());
            ASSERT_EQ(player_.MenuPgc(), pgc) << "Next after Back: " << player_.Where();
        }
        if (layout.next) {
            EXPECT_TRUE(Press(layout.next).empty());
            ASSERT_TRUE(player_.InVideoManagerMenu()) << "Next: " << player_.Where();
        }
    }

    // Play all, from the last page: every title in order, then the first page.
    SCOPED_TRACE("Play all");
    EXPECT_EQ(Press(Layout(c.titleSets, pages).playAll), Range(1, c.titleSets));
    EXPECT_EQ(player_.MenuPgc(), pgcs.front()) << player_.Where();

    // The Title key and the Menu key in the middle of a title of the first page open that
    // page at once.
    for (bool titleKey : {true, false}) {
        SCOPED_TRACE(titleKey ? "Title key" : "Menu key");
        ASSERT_TRUE(player_.InMenu()) << player_.Error();
        ASSERT_TRUE(player_.Activate(2)) << player_.Error();
        ASSERT_TRUE(player_.PlayToTitle()) << player_.Error();
        EXPECT_EQ(player_.Title(), 2);
        ASSERT_TRUE(titleKey ? player_.PressTitleKey() : player_.PressMenuKey()) << player_.Error();
        ASSERT_TRUE(player_.PlayToMenu(&titles)) << player_.Error();
        EXPECT_TRUE(titles.empty()) << "the title went on after the key";
        EXPECT_TRUE(player_.InVideoManagerMenu()) << player_.Where();
        EXPECT_EQ(player_.MenuPgc(), pgcs.front()) << player_.Where();
    }
}

INSTANTIATE_TEST_SUITE_P(Projects, JobsTitleMenuPlayedDisc,
                         ::testing::Values(MenuCase{"PAL", 2, false}, MenuCase{"PAL", 7, false},
                                           MenuCase{"PAL", 13, false}, MenuCase{"NTSC", 2, false},
                                           MenuCase{"NTSC", 7, false}, MenuCase{"NTSC", 13, false},
                                           MenuCase{"PAL", 7, true}, MenuCase{"NTSC", 13, true}),
                         [](const ::testing::TestParamInfo<MenuCase>& param) {
                             return std::string(param.param.standard) + std::to_string(param.param.titleSets) +
                                 (param.param.wide ? "Wide" : "");
                         });

// The remote's keys, as a viewer uses them: from the first page, Next, then on every page the
// arrows walk the buttons and Enter on each plays its title or turns the page. The highlight
// must always stand on a button of the page shown: Next lands on the new page's first title,
// Back on the previous page's Next, a title's end on its own button.
class JobsTitleMenuKeys : public JobsTitleMenuPlayed, public ::testing::WithParamInterface<MenuCase> {
protected:
    // Presses `key`; false, with a failure, when the player refused.
    bool Key(DvdKey key)
    {
        const bool ok = player_.Press(key);
        EXPECT_TRUE(ok) << player_.Error();
        return ok;
    }
    // Right until button `target` is highlighted, each press one step in reading order.
    bool RightTo(int target, int buttons)
    {
        while (player_.Highlighted() != target) {
            const int from = player_.Highlighted();
            if (!Key(DvdKey::kRight))
                return false;
            EXPECT_EQ(player_.Highlighted(), from == buttons ? 1 : from + 1) << "Right from " << from;
            if (player_.Highlighted() == from)
                return false;
        }
        return true;
    }
};

TEST_P(JobsTitleMenuKeys, NextThenArrowsAndEnterReachEveryTitleAndPage)
{
    const MenuCase& c = GetParam();
    Create(c.standard, c.titleSets, true, c.wide);
    if (HasFatalFailure())
        return;
    const int pages = (c.titleSets + 5) / 6;
    ASSERT_TRUE(player_.PlayToMenu()) << player_.Error();
    std::vector<int> pgcs{player_.MenuPgc()};
    EXPECT_EQ(player_.Highlighted(), 1);

    // Page 1's Next by keys.
    const PageLayout first = Layout(c.titleSets, 1);
    ASSERT_TRUE(RightTo(first.next, first.buttons));
    ASSERT_TRUE(Key(DvdKey::kEnter));
    std::vector<int> titles;
    ASSERT_TRUE(player_.PlayToMenu(&titles)) << player_.Error();
    EXPECT_TRUE(titles.empty());

    for (int page = 2; page <= pages; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const PageLayout layout = Layout(c.titleSets, page);
        ASSERT_EQ(static_cast<int>(player_.Buttons().size()), layout.buttons) << player_.Where();
        const int pgc = player_.MenuPgc();
        EXPECT_EQ(std::count(pgcs.begin(), pgcs.end(), pgc), 0) << "Next showed an earlier page";
        pgcs.push_back(pgc);
        ASSERT_EQ(player_.Highlighted(), 1) << "Next did not land on the page's first title";

        // Down leads below, Up back; Left from the first goes round to the last button.
        const std::vector<DvdButton> buttons = player_.Buttons();
        ASSERT_TRUE(Key(DvdKey::kDown));
        const int below = player_.Highlighted();
        ASSERT_GE(below, 1);
        ASSERT_LE(below, layout.buttons);
        EXPECT_GT(buttons[below - 1].y0, buttons[0].y1) << "Down went to button " << below;
        ASSERT_TRUE(Key(DvdKey::kUp));
        EXPECT_EQ(player_.Highlighted(), 1);
        ASSERT_TRUE(Key(DvdKey::kLeft));
        EXPECT_EQ(player_.Highlighted(), layout.buttons);
        ASSERT_TRUE(Key(DvdKey::kRight));
        EXPECT_EQ(player_.Highlighted(), 1);

        // Enter on every title of the page, walking right; its end brings the page back with
        // the same button lit.
        for (int button = 1; button <= layout.titles; ++button) {
            SCOPED_TRACE("title button " + std::to_string(button));
            ASSERT_TRUE(RightTo(button, layout.buttons));
            ASSERT_TRUE(Key(DvdKey::kEnter));
            ASSERT_TRUE(player_.PlayToMenu(&titles)) << player_.Error();
            EXPECT_EQ(titles, std::vector<int>{layout.firstTitle + button - 1});
            ASSERT_EQ(player_.MenuPgc(), pgc) << player_.Where();
            ASSERT_EQ(player_.Highlighted(), button);
        }
        // Back, then Next from where Back lands.
        ASSERT_TRUE(RightTo(layout.back, layout.buttons));
        ASSERT_TRUE(Key(DvdKey::kEnter));
        ASSERT_TRUE(player_.PlayToMenu(&titles)) << player_.Error();
        EXPECT_TRUE(titles.empty());
        ASSERT_EQ(player_.MenuPgc(), pgcs[page - 2]) << "Back: " << player_.Where();
        const PageLayout previous = Layout(c.titleSets, page - 1);
        ASSERT_EQ(player_.Highlighted(), previous.next) << "Back did not land on the previous page's Next";
        ASSERT_TRUE(Key(DvdKey::kEnter));
        ASSERT_TRUE(player_.PlayToMenu(&titles)) << player_.Error();
        ASSERT_EQ(player_.MenuPgc(), pgc) << "Next after Back: " << player_.Where();
        ASSERT_EQ(player_.Highlighted(), 1);
        if (layout.next) {
            ASSERT_TRUE(RightTo(layout.next, layout.buttons));
            ASSERT_TRUE(Key(DvdKey::kEnter));
            ASSERT_TRUE(player_.PlayToMenu(&titles)) << player_.Error();
            EXPECT_TRUE(titles.empty());
        }
    }

    // Play all from the last page by keys: every title, then the first page with Play all lit.
    const PageLayout last = Layout(c.titleSets, pages);
    ASSERT_TRUE(RightTo(last.playAll, last.buttons));
    ASSERT_TRUE(Key(DvdKey::kEnter));
    ASSERT_TRUE(player_.PlayToMenu(&titles)) << player_.Error();
    EXPECT_EQ(titles, Range(1, c.titleSets));
    EXPECT_EQ(player_.MenuPgc(), pgcs.front()) << player_.Where();
    EXPECT_EQ(player_.Highlighted(), first.playAll);
    // Play all stopped by the Menu key comes back the same way.
    ASSERT_TRUE(Key(DvdKey::kEnter));
    ASSERT_TRUE(player_.PlayToTitle()) << player_.Error();
    ASSERT_TRUE(player_.PressMenuKey()) << player_.Error();
    ASSERT_TRUE(player_.PlayToMenu(&titles)) << player_.Error();
    EXPECT_TRUE(titles.empty());
    EXPECT_EQ(player_.MenuPgc(), pgcs.front()) << player_.Where();
    EXPECT_EQ(player_.Highlighted(), first.playAll);
}

// Every page count's last page holds fewer buttons than the one before it (7, 8, 13, 99), or
// as many with another button in the place of Next (12); each in both standards and shapes.
INSTANTIATE_TEST_SUITE_P(Projects, JobsTitleMenuKeys,
                         ::testing::Values(MenuCase{"PAL", 7, false}, MenuCase{"NTSC", 7, true},
                                           MenuCase{"NTSC", 8, false}, MenuCase{"PAL", 8, true},
                                           MenuCase{"PAL", 12, false}, MenuCase{"NTSC", 12, true},
                                           MenuCase{"NTSC", 13, false}, MenuCase{"PAL", 13, true},
                                           MenuCase{"PAL", 99, false}, MenuCase{"NTSC", 99, true}),
                         [](const ::testing::TestParamInfo<MenuCase>& param) {
                             return std::string(param.param.standard) + std::to_string(param.param.titleSets) +
                                 (param.param.wide ? "Wide" : "");
                         });

// The mean brightness (0-255) of the square of `half` pixels each side of (x, y) in the first
// picture of the menus' video objects, or -1 when it cannot be read.
double MenuBrightness(const std::string& target, unsigned width, unsigned height, unsigned x, unsigned y, unsigned half,
                      const std::string& scratch)
{
    const std::string raw = scratch + "/menu.gray";
    if (!Shell("ffmpeg -loglevel error -y -i '" + target + "/VIDEO_TS/VIDEO_TS.VOB' -frames:v 1 -f rawvideo " +
               "-pix_fmt gray '" + raw + "'"))
        return -1;
    const std::string pixels = ReadFile(raw);
    if (pixels.size() != static_cast<std::size_t>(width) * height)
        return -1;
    double sum = 0;
    for (unsigned row = y - half; row <= y + half; ++row)
        for (unsigned column = x - half; column <= x + half; ++column)
            sum += static_cast<unsigned char>(pixels[row * width + column]);
    return sum / ((2 * half + 1) * (2 * half + 1));
}

// Thumbnails come from a tenth into each title set: from a .ts whose only key frames are at 0
// and 10 s, the frame at 1.2 s, not the next key frame; from a clip of one frame, that frame.
TEST_F(JobsTitleMenuPlayed, ThumbnailsShowTheFrameATenthInWhereverTheKeyFramesAre)
{
    struct Source {
        const char* name;
        std::string recipe;
        double brightness;  // of the thumbnail as drawn
    };
    // The .ts grows darker by 18 levels a second: 213 at 1.2 s, 55 at 10 s.
    const Source sources[] = {
        {"sparse.ts",
         "-f lavfi -i color=c=black:s=160x120:r=25:d=12,geq=lum='235-18*T':cb=128:cr=128 -f lavfi -i "
         "sine=sample_rate=48000:d=12 -c:v libx264 -g 250 -keyint_min 250 -sc_threshold 0 -pix_fmt yuv420p "
         "-c:a aac",
         213},
        {"one-frame.mp4",
         "-f lavfi -i color=c=black:s=160x120:r=25,geq=lum=200:cb=128:cr=128 -frames:v 1 -c:v libx264 "
         "-pix_fmt yuv420p",
         200},
    };
    CopyField(record_.TvStandard, "PAL");
    record_.TitleMenu = 1;
    for (const Source& source : sources) {
        const std::string path = scratch_ / source.name;
        ASSERT_TRUE(Shell("ffmpeg -loglevel error -y " + source.recipe + " '" + path + "'")) << source.name;
        std::string why;
        ASSERT_TRUE(ProbeTitleSet("ffprobe", path.c_str(), &record_.TitleInfo[record_.TitleCount], &why)) << why;
        AddTitleSet(path, 1);
    }
    record_.SelectedActions = kActionCreate;
    std::thread worker([&] { engine_.RunJob(); });
    worker.join();
    ASSERT_EQ(ui_.LastText(0), "Done.") << Log();

    const MenuLayout layout = LayOutTitleMenu(2, TvStandard::kPal, false);
    for (unsigned t = 0; t < 2; ++t) {
        SCOPED_TRACE(sources[t].name);
        const MenuRect& r = layout.pages[0].buttons[t].frame;
        const double seen =
            MenuBrightness(Target(), 720, 576, (r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2, 10, scratch_.Path());
        EXPECT_NEAR(seen, sources[t].brightness, 20);
    }
}

// Without the switch, or with one title set, first play starts the first title as before.
TEST_F(JobsTitleMenuPlayed, WithoutTheSwitchOrWithOneTitleSetTheDiscStartsItsFirstTitle)
{
    struct Case {
        int titleSets;
        bool menu;
    };
    for (const Case& c : {Case{2, false}, Case{1, true}}) {
        SCOPED_TRACE(std::to_string(c.titleSets) + " title sets, title menu " + (c.menu ? "on" : "off"));
        record_.TitleCount = 0;
        ui_.Clear();
        Create("PAL", c.titleSets, c.menu);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(player_.PlayToTitle()) << player_.Error();
        EXPECT_EQ(player_.Title(), 1);
    }
}

}  // namespace
