// The test player on small discs authored here with the real ffmpeg, spumux and dvdauthor: a
// still menu of three buttons over two titles, and a disc whose title restarts itself forever.
#include "testsupport/dvd_player.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::DvdButton;
using testsupport::DvdKey;
using testsupport::DvdPlayer;
using testsupport::DvdScreen;
using testsupport::DvdSubpicture;
using testsupport::TempDir;

bool OnPath(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs `command` in `dir`; its messages go to dir/log.txt, which a failure shows.
bool Run(const TempDir& dir, const std::string& command, std::string* failure)
{
    const std::string log = dir / "log.txt";
    if (std::system(("cd '" + dir.Path() + "' && (" + command + ") >'" + log + "' 2>&1").c_str()) == 0)
        return true;
    *failure = command + " failed:\n" + testsupport::ReadFile(log);
    return false;
}

struct Rect {
    int x0, y0, x1, y1;
};

// The menu's buttons: two titles side by side, "Play all" below. The arrows are given
// explicitly and differ from what a layout rule would choose, so reading them is tested.
constexpr Rect kRects[] = {{56, 116, 256, 268}, {460, 116, 660, 268}, {300, 480, 420, 520}};
const DvdButton kButtons[] = {
    {56, 116, 256, 268, /*up*/ 3, /*down*/ 3, /*left*/ 2, /*right*/ 2},
    {460, 116, 660, 268, 3, 3, 1, 1},
    {300, 480, 420, 520, 2, 1, 1, 2},
};

// A PNG of the menu's size, transparent but for filled rectangles in one colour, made from raw
// RGBA pixels so that every pixel is exactly known.
bool WriteOverlay(const TempDir& dir, const std::string& name, unsigned colour, std::string* failure)
{
    std::string pixels(720 * 576 * 4, '\0');
    for (const Rect& r : kRects)
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x)
                for (int c = 0; c < 4; ++c)
                    pixels[(y * 720 + x) * 4 + c] = static_cast<char>(colour >> (24 - 8 * c));
    if (!testsupport::WriteFile(dir / (name + ".rgba"), pixels)) {
        *failure = "cannot write " + name + ".rgba";
        return false;
    }
    return Run(dir,
               "ffmpeg -loglevel error -y -f rawvideo -pix_fmt rgba -s 720x576 -i " + name + ".rgba " + name + ".png",
               failure);
}

const char kMenuSpu[] = R"(<subpictures format="PAL"><stream>
<spu start="00:00:00.00" force="yes" highlight="hl.png" select="sel.png">
<button name="b1" x0="56" y0="116" x1="256" y1="268" up="b3" down="b3" left="b2" right="b2"/>
<button name="b2" x0="460" y0="116" x1="660" y1="268" up="b3" down="b3" left="b1" right="b1"/>
<button name="b3" x0="300" y0="480" x1="420" y1="520" up="b2" down="b1" left="b1" right="b2"/>
</spu></stream></subpictures>
)";

// g1 counts "Play all" through the titles: the title menu's pre commands send it on to the
// next one. Every title calls the menu at its end; each title set's root menu is the disc's.
const char kMenuDisc[] = R"(<dvdauthor>
<vmgm><menus><video format="pal" aspect="4:3"/>
 <pgc entry="title">
  <pre>if (g1 == 1) { g1 = 2; jump title 2; } g1 = 0;</pre>
  <vob file="menu.mpg" pause="inf"/>
  <button name="b1">jump title 1;</button>
  <button name="b2">jump title 2;</button>
  <button name="b3">g1 = 1; jump title 1;</button>
 </pgc>
</menus></vmgm>
<titleset>
 <menus><video format="pal" aspect="4:3"/><pgc entry="root"><pre>jump vmgm menu 1;</pre></pgc></menus>
 <titles><pgc><vob file="t1.mpg"/><post>call vmgm menu 1;</post></pgc></titles>
</titleset>
<titleset>
 <menus><video format="pal" aspect="4:3"/><pgc entry="root"><pre>jump vmgm menu 1;</pre></pgc></menus>
 <titles><pgc><vob file="t2.mpg"/><post>call vmgm menu 1;</post></pgc></titles>
</titleset>
</dvdauthor>
)";

// No menu: first play starts the title, and the title starts itself again at its end.
const char kLoopDisc[] = R"(<dvdauthor>
<vmgm><fpc>jump title 1;</fpc></vmgm>
<titleset><titles><pgc><vob file="t1.mpg"/><post>jump title 1;</post></pgc></titles></titleset>
</dvdauthor>
)";

// The same menu, whose commands put the highlight on a fourth button it does not have.
const char kLostHighlightDisc[] = R"(<dvdauthor>
<vmgm><menus><video format="pal" aspect="4:3"/>
 <pgc entry="title">
  <pre>button = 4096;</pre>
  <vob file="menu.mpg" pause="inf"/>
  <button name="b1">jump title 1;</button>
  <button name="b2">jump title 1;</button>
  <button name="b3">jump title 1;</button>
 </pgc>
</menus></vmgm>
<titleset><titles><pgc><vob file="t1.mpg"/><post>call vmgm menu 1;</post></pgc></titles></titleset>
</dvdauthor>
)";

// The discs, authored once for the test program.
struct Discs {
    TempDir dir{"dvd-player-test"};
    std::string menu = dir / "menu-disc";
    std::string loop = dir / "loop-disc";
    std::string lost = dir / "lost-highlight-disc";
    std::string failure;
};

Discs* MakeDiscs()
{
    auto discs = std::make_unique<Discs>();
    const TempDir& dir = discs->dir;
    std::string* failure = &discs->failure;
    const std::string clip = "-f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 -t 1 "
                             "-target pal-dvd -aspect 4:3";
    const bool made = Run(dir, "ffmpeg -loglevel error -y " + clip + " t1.mpg", failure) &&
        Run(dir, "ffmpeg -loglevel error -y " + clip + " t2.mpg", failure) &&
        Run(dir,
            "ffmpeg -loglevel error -y -f lavfi -i color=c=navy:size=720x576:rate=25 -f lavfi -i "
            "anullsrc=r=48000:cl=stereo -t 1 -target pal-dvd -aspect 4:3 bg.mpg",
            failure) &&
        WriteOverlay(dir, "hl", 0xffff00ffu, failure) && WriteOverlay(dir, "sel", 0xff0000ffu, failure) &&
        testsupport::WriteFile(dir / "spu.xml", kMenuSpu) &&
        Run(dir, "spumux -m dvd spu.xml <bg.mpg >menu.mpg", failure) &&
        testsupport::WriteFile(dir / "menu.xml", kMenuDisc) && testsupport::WriteFile(dir / "loop.xml", kLoopDisc) &&
        testsupport::WriteFile(dir / "lost.xml", kLostHighlightDisc) &&
        Run(dir, "dvdauthor -o menu-disc -x menu.xml", failure) &&
        Run(dir, "dvdauthor -o lost-highlight-disc -x lost.xml", failure) &&
        Run(dir, "VIDEO_FORMAT=PAL dvdauthor -o loop-disc -x loop.xml", failure);
    if (!made && failure->empty())
        *failure = "cannot write the authoring files";
    return discs.release();
}

class DvdPlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (const char* tool : {"ffmpeg", "spumux", "dvdauthor"})
            if (!OnPath(tool))
                return;
        discs_ = MakeDiscs();
    }
    static void TearDownTestSuite()
    {
        delete discs_;
        discs_ = nullptr;
    }

    void SetUp() override
    {
        for (const char* tool : {"ffmpeg", "spumux", "dvdauthor"})
            if (!OnPath(tool))
                GTEST_SKIP() << tool << " is not installed";
        ASSERT_TRUE(discs_->failure.empty()) << discs_->failure;
    }

    // Opens the menu disc and plays it to its first menu.
    void StartAtMenu()
    {
        ASSERT_TRUE(player_.Open(discs_->menu)) << player_.Error();
        std::vector<int> titles;
        ASSERT_TRUE(player_.PlayToMenu(&titles)) << player_.Error();
        EXPECT_TRUE(titles.empty());
        ASSERT_TRUE(player_.InVideoManagerMenu()) << player_.Where();
        ASSERT_EQ(player_.Buttons().size(), 3u) << player_.Where();
        menu_ = player_.MenuPgc();
        EXPECT_GE(menu_, 1);
    }

    static Discs* discs_;
    DvdPlayer player_;
    int menu_ = 0;
};

Discs* DvdPlayerTest::discs_ = nullptr;

TEST_F(DvdPlayerTest, FirstPlayShowsTheMenuWithItsButtonsAsAuthored)
{
    StartAtMenu();
    EXPECT_EQ(player_.Title(), 0);
    EXPECT_EQ(player_.Highlighted(), 1);
    EXPECT_EQ(player_.Where(), "VMGM menu PGC " + std::to_string(menu_) + " with 3 buttons");
    const std::vector<DvdButton> buttons = player_.Buttons();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE("button " + std::to_string(i + 1));
        const DvdButton& seen = buttons[i];
        const DvdButton& want = kButtons[i];
        // The highlight rectangle may end on the last pixel of the button or the one after.
        EXPECT_EQ(seen.x0, want.x0);
        EXPECT_EQ(seen.y0, want.y0);
        EXPECT_NEAR(seen.x1, want.x1, 1);
        EXPECT_NEAR(seen.y1, want.y1, 1);
        EXPECT_EQ(seen.up, want.up);
        EXPECT_EQ(seen.down, want.down);
        EXPECT_EQ(seen.left, want.left);
        EXPECT_EQ(seen.right, want.right);
    }
}

TEST_F(DvdPlayerTest, AButtonPlaysItsTitlesAndTheirEndReturnsToTheMenu)
{
    struct Case {
        int button;
        std::vector<int> titles;
    };
    const Case cases[] = {{1, {1}}, {2, {2}}, {3, {1, 2}}};
    StartAtMenu();
    for (const Case& c : cases) {
        SCOPED_TRACE("button " + std::to_string(c.button));
        ASSERT_TRUE(player_.Activate(c.button)) << player_.Error();
        EXPECT_FALSE(player_.InMenu());
        ASSERT_TRUE(player_.PlayToTitle()) << player_.Error();
        EXPECT_EQ(player_.Title(), c.titles.front());
        EXPECT_EQ(player_.Where(), "title " + std::to_string(c.titles.front()));
        std::vector<int> rest;
        ASSERT_TRUE(player_.PlayToMenu(&rest)) << player_.Error();
        rest.insert(rest.begin(), c.titles.front());
        EXPECT_EQ(rest, c.titles);
        EXPECT_TRUE(player_.InVideoManagerMenu()) << player_.Where();
        EXPECT_EQ(player_.MenuPgc(), menu_);
        EXPECT_EQ(player_.Buttons().size(), 3u);
        // The button register keeps the button activated last.
        EXPECT_EQ(player_.Highlighted(), c.button);
    }
}

TEST_F(DvdPlayerTest, ArrowKeysFollowTheButtonsNeighboursAndEnterPressesTheHighlightedOne)
{
    StartAtMenu();
    // The neighbours as authored: 1 and 2 beside each other, 3 above and below them, but up
    // from 3 is 2 and down from 3 is 1.
    struct Step {
        DvdKey key;
        int highlighted;
    };
    const Step steps[] = {{DvdKey::kRight, 2}, {DvdKey::kRight, 1}, {DvdKey::kLeft, 2}, {DvdKey::kDown, 3},
                          {DvdKey::kUp, 2},    {DvdKey::kDown, 3},  {DvdKey::kDown, 1}, {DvdKey::kUp, 3}};
    for (const Step& step : steps) {
        ASSERT_TRUE(player_.Press(step.key)) << player_.Error();
        EXPECT_EQ(player_.Highlighted(), step.highlighted);
        EXPECT_TRUE(player_.InMenu()) << "an arrow key left the menu";
    }
    // Enter on "Play all" (3), then on the second title.
    ASSERT_TRUE(player_.Press(DvdKey::kEnter)) << player_.Error();
    std::vector<int> titles;
    ASSERT_TRUE(player_.PlayToMenu(&titles)) << player_.Error();
    EXPECT_EQ(titles, (std::vector<int>{1, 2}));
    ASSERT_TRUE(player_.Press(DvdKey::kUp)) << player_.Error();
    ASSERT_TRUE(player_.Press(DvdKey::kEnter)) << player_.Error();
    ASSERT_TRUE(player_.PlayToMenu(&titles)) << player_.Error();
    EXPECT_EQ(titles, std::vector<int>{2});
    EXPECT_EQ(player_.Highlighted(), 2);

    ASSERT_TRUE(player_.Press(DvdKey::kEnter)) << player_.Error();
    EXPECT_FALSE(player_.Press(DvdKey::kLeft));
    EXPECT_EQ(player_.Error().rfind("the Left key was pressed outside a menu", 0), 0u) << player_.Error();

    // A highlight on a button the menu does not have: no key does anything.
    ASSERT_TRUE(player_.Open(discs_->lost)) << player_.Error();
    ASSERT_TRUE(player_.PlayToMenu()) << player_.Error();
    EXPECT_EQ(player_.Highlighted(), 4);
    for (DvdKey key : {DvdKey::kRight, DvdKey::kEnter}) {
        EXPECT_FALSE(player_.Press(key));
        EXPECT_NE(player_.Error().find("found the highlight on button 4 of 3"), std::string::npos) << player_.Error();
    }
}

TEST_F(DvdPlayerTest, TheMenusSubpictureDecodesToTheButtonsPicture)
{
    StartAtMenu();
    // A 4:3 menu: one stream and one button group, whatever the screen.
    for (DvdScreen screen : {DvdScreen::kWide, DvdScreen::kLetterbox}) {
        EXPECT_EQ(player_.SubpictureStream(screen), 0);
        const std::vector<DvdButton> buttons = player_.Buttons(screen);
        ASSERT_EQ(buttons.size(), 3u);
        EXPECT_EQ(buttons[2].y0, kButtons[2].y0);
    }
    // The overlays fill the buttons' rectangles: each is lit whole.
    for (int b = 1; b <= 3; ++b) {
        SCOPED_TRACE("button " + std::to_string(b));
        DvdButton lit;
        ASSERT_TRUE(player_.LitArea(DvdScreen::kLetterbox, b, &lit)) << player_.Error();
        const Rect& r = kRects[b - 1];
        EXPECT_EQ(lit.x0, r.x0);
        EXPECT_EQ(lit.y0, r.y0);
        EXPECT_NEAR(lit.x1, r.x1 - 1, 1);
        EXPECT_NEAR(lit.y1, r.y1 - 1, 1);
    }
    DvdSubpicture picture;
    ASSERT_TRUE(player_.Subpicture(0, &picture)) << player_.Error();
    EXPECT_LE(picture.x0, kRects[0].x0);
    EXPECT_GE(picture.x0 + picture.width, kRects[1].x1);
    EXPECT_FALSE(player_.Subpicture(1, &picture));
    EXPECT_EQ(player_.Error().rfind("subpicture stream 1 has no complete picture", 0), 0u) << player_.Error();
}

TEST_F(DvdPlayerTest, TheTitleAndMenuKeysDuringATitleOpenTheMenu)
{
    StartAtMenu();
    for (bool titleKey : {true, false}) {
        SCOPED_TRACE(titleKey ? "Title key" : "Menu key");
        ASSERT_TRUE(player_.Activate(2)) << player_.Error();
        ASSERT_TRUE(player_.PlayToTitle()) << player_.Error();
        ASSERT_EQ(player_.Title(), 2);
        ASSERT_TRUE(titleKey ? player_.PressTitleKey() : player_.PressMenuKey()) << player_.Error();
        std::vector<int> titles;
        ASSERT_TRUE(player_.PlayToMenu(&titles)) << player_.Error();
        EXPECT_TRUE(titles.empty()) << "the title was not left at once";
        EXPECT_TRUE(player_.InVideoManagerMenu()) << player_.Where();
        EXPECT_EQ(player_.MenuPgc(), menu_);
    }
}

TEST_F(DvdPlayerTest, MisuseAndBrokenDiscsEndInMessagesNotHangs)
{
    DvdPlayer unopened;
    EXPECT_FALSE(unopened.PlayToMenu());
    EXPECT_EQ(unopened.Error(), "no disc is open (at no disc)");

    const std::string nothing = discs_->dir / "no-disc";
    ASSERT_TRUE(testsupport::MakeDirs(nothing));
    EXPECT_FALSE(player_.Open(nothing));
    EXPECT_NE(player_.Error().find(nothing), std::string::npos) << player_.Error();

    StartAtMenu();
    EXPECT_FALSE(player_.Activate(4));
    EXPECT_EQ(player_.Error().rfind("there is no button 4 to activate (at VMGM menu PGC ", 0), 0u) << player_.Error();
    // The menu waits forever: playing on without a button is a mistake of the caller's.
    EXPECT_FALSE(player_.PlayToTitle());
    EXPECT_NE(player_.Error().find("the menu waits for a button"), std::string::npos) << player_.Error();
    ASSERT_TRUE(player_.Activate(1)) << player_.Error();
    EXPECT_FALSE(player_.Activate(1)) << "no menu while the title plays";
    EXPECT_FALSE(player_.PlayToEnd());
    EXPECT_EQ(player_.Error(),
              "a menu came before the end; titles started on the way: 1 (at VMGM menu PGC " + std::to_string(menu_) +
                  " with 3 buttons)");

    // A second of video is some hundreds of blocks: a few thousand see the title start over
    // and over, and then the player gives up.
    DvdPlayer bounded(4000);
    ASSERT_TRUE(bounded.Open(discs_->loop)) << bounded.Error();
    EXPECT_FALSE(bounded.PlayToMenu());
    const std::string& error = bounded.Error();
    EXPECT_EQ(error.rfind("nothing rested at a menu within 4000 blocks; titles started on the way: 1, 1, 1", 0), 0u)
        << error;
    EXPECT_NE(error.find("(at title 1)"), std::string::npos) << error;
    EXPECT_FALSE(bounded.InMenu());
}

}  // namespace
