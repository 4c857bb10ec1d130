// A DVD-Video player for tests, over libdvdnav: it runs an authored folder's navigation as a
// set-top player would, without decoding a picture, and tells what a viewer would see: a menu
// or a title, the buttons of a still menu, the titles that played.
//
//   testsupport::DvdPlayer player;
//   ASSERT_TRUE(player.Open(dir / "MyDvd")) << player.Error();  // the folder holding VIDEO_TS
//   ASSERT_TRUE(player.PlayToMenu()) << player.Error();          // first play rests at a menu
//   ASSERT_TRUE(player.Activate(1)) << player.Error();
//   std::vector<int> titles;
//   ASSERT_TRUE(player.PlayToMenu(&titles)) << player.Error();   // {1}, and back at a menu
//   ASSERT_TRUE(player.Press(DvdKey::kRight)) << player.Error(); // the highlight moves on
//   ASSERT_TRUE(player.Press(DvdKey::kEnter)) << player.Error(); // and the remote presses it
//
// Every call that can fail returns false and leaves a sentence in Error() that says what the
// player was doing and where it stood; nothing throws or aborts. Each playing call reads at most
// a bounded number of blocks, so a disc whose commands loop ends as an error, not a hung test.
// Only tests that link burndeck_dvd_test_support (and so libdvdnav) may include this header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct dvdnav_s;

namespace testsupport {

// One button of a still menu as the nav packet's highlight information gives it: its
// rectangle on the picture and the buttons the arrow keys move to (1-based numbers).
struct DvdButton {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    int up = 0;
    int down = 0;
    int left = 0;
    int right = 0;
};

// How the television shows a 16:9 menu: as it is, or letterboxed on a 4:3 set (the picture
// squeezed to three quarters of its height between black bars). A 4:3 menu looks the same on both.
enum class DvdScreen { kWide, kLetterbox };

// A subpicture as decoded from a menu's video objects: its 2-bit pixel values (0-3) over the
// rectangle it covers, row by row.
struct DvdSubpicture {
    int x0 = 0;
    int y0 = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    int At(int x, int y) const
    {
        return x < x0 || y < y0 || x >= x0 + width || y >= y0 + height ? -1 : pixels[(y - y0) * width + (x - x0)];
    }
};

// An audio stream of a title set as its IFO describes it.
struct DvdAudio {
    std::string language;  // the two-letter code, empty when the disc names none
    int content = 0;       // 0 not said, 1 normal, 2 for the visually impaired, 3 and 4 commentaries
};

// The remote's keys for a menu's buttons.
enum class DvdKey { kUp, kDown, kLeft, kRight, kEnter };

class DvdPlayer {
public:
    // `blockLimit` bounds the blocks one playing call may read (a second of DVD video is a few
    // hundred).
    explicit DvdPlayer(long blockLimit = 200000);
    ~DvdPlayer();
    DvdPlayer(const DvdPlayer&) = delete;
    DvdPlayer& operator=(const DvdPlayer&) = delete;

    // Opens the folder that holds VIDEO_TS (or an image) at first play; a second Open closes
    // the first disc.
    bool Open(const std::string& folder);

    // Plays on until the player rests at a still in a menu domain. `titles`, when given,
    // receives the title numbers that started on the way, in order (also on failure). Fails when the disc stops,
    // cannot be read or the block limit is reached first.
    bool PlayToMenu(std::vector<int>* titles = nullptr);
    // Plays on until a title starts (Title() says which). Fails at a still menu, at the end of
    // the disc or at the limit, as above.
    bool PlayToTitle();
    // Plays on until the disc stops. Fails at a still menu or at the limit.
    bool PlayToEnd(std::vector<int>* titles = nullptr);

    // While resting at a menu: activates button `number` (1-based) as the Enter key does after
    // selecting it.
    bool Activate(int number);
    // While resting at a menu: an arrow key moves the highlight as the highlighted button's
    // neighbours say; Enter activates the highlighted button. Fails, saying so, when the
    // highlight is on no button the menu has (a remote's keys then do nothing).
    bool Press(DvdKey key);
    // The remote's Title key and Menu key (the title set's root menu).
    bool PressTitleKey();
    bool PressMenuKey();

    // Resting at a still of the video manager's menus or a title set's menus.
    bool InMenu() const { return atMenu_; }
    bool InVideoManagerMenu() const;
    // The program chain number of the menu shown (its page), 0 outside a menu or when no
    // menu program chain holds the still.
    int MenuPgc() const;
    // The title playing (its number on the disc), 0 outside a title.
    int Title() const;
    // The audio streams of the title playing, in their order on the disc; none outside a title.
    std::vector<DvdAudio> AudioStreams() const;
    // The audio stream the player plays (0-based), as the title's commands and the player's
    // register have set it; -1 outside a title.
    int ActiveAudioStream() const;
    // The buttons of the menu the player rests at; none outside a menu.
    std::vector<DvdButton> Buttons() const;
    // The buttons as a player showing the menu on `screen` reads them: the nav packet's button
    // group of that display type (a 4:3 menu's one group for either).
    std::vector<DvdButton> Buttons(DvdScreen screen) const;
    // The subpicture stream (0-31) the menu's program chain shows on `screen`, -1 outside a menu.
    int SubpictureStream(DvdScreen screen) const;
    // The first picture of subpicture stream `stream` in the menu's cell; false, with Error(),
    // when it has none or it cannot be decoded.
    bool Subpicture(int stream, DvdSubpicture* picture);
    // What a viewer sees lit while button `number` (of the screen's group) is highlighted on
    // `screen`: the box around the pixels of the screen's subpicture inside the button's
    // rectangle whose highlight colour is not transparent. False, with Error(), when nothing is lit.
    bool LitArea(DvdScreen screen, int number, DvdButton* area);
    // The number of the button highlighted there, 0 outside a menu.
    int Highlighted() const;

    // The subpicture streams of the title playing: each one's language code ("en"; empty when
    // it names none), in stream order; none outside a title.
    std::vector<std::string> SubpictureLanguages() const;
    // The subpicture stream the title shows (0-31), -1 while subtitles are off or outside a title.
    int ShownSubpicture() const;
    // The subpicture stream the player's register selects (0-31), shown or not (only its forced
    // pictures appear while subtitles are off); -1 outside a title or when it has none.
    int SelectedSubpicture() const;
    // Where the player stands, as a sentence part: "VMGM menu PGC 2 with 7 buttons", "title 3",
    // "the end of the disc".
    std::string Where() const;
    const std::string& Error() const { return error_; }

private:
    enum class Goal { kMenu, kTitle, kEnd };
    bool Play(Goal goal, std::vector<int>* titles);
    bool Fail(const std::string& message);
    void Close();

    dvdnav_s* nav_ = nullptr;
    // The same disc through libdvdread, for its menu tables: libdvdnav tells the menu program
    // chain only once a title set has been entered.
    struct Tables;
    std::unique_ptr<Tables> tables_;
    int vts_ = 0;  // the title set of the last title or title set menu
    long blockLimit_;
    bool atMenu_ = false;
    int stillLength_ = 0;
    bool inTitle_ = false;
    int lastTitle_ = 0;
    bool ended_ = false;
    std::string error_;
    std::string lastLog_;
};

}  // namespace testsupport
