/*
 * Plays a DVD-Video folder without a screen, so that tests can watch where its navigation leads.
 * Open sets up two views of the disc: libdvdnav runs the navigation, and libdvdread supplies the
 * tables and raw menu sectors. The Play calls pull events until a menu, a title or the end is
 * reached, and record that in atMenu_, inTitle_, ended_ and vts_. Button and key calls only
 * redirect the navigation, so another Play call must follow to see where they lead. The queries
 * read the current nav packet and the tables, and failures go through Fail, which adds the
 * position to the message.
 */
#include "testsupport/dvd_player.h"

#include <dvdnav/dvdnav.h>
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace testsupport {

namespace {

// libdvdnav and libdvdread talk through this: errors and warnings are kept (the last one goes
// into the next failure's message), chatter is dropped.
void KeepLog(void* opaque, dvdnav_logger_level_t level, const char* format, va_list args)
{
    if (level != DVDNAV_LOGGER_LEVEL_ERROR && level != DVDNAV_LOGGER_LEVEL_WARN)
        return;
    // A longer message is cut to 511 characters; vsnprintf still terminates it.
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    *static_cast<std::string*>(opaque) = line;
}

const dvdnav_logger_cb kLogger = {KeepLog};

// libdvdread's own messages (the missing decryption banner among them) are not needed twice.
void DropLog(void*, dvd_logger_level_t, const char*, va_list) {}
const dvd_logger_cb kQuiet = {DropLog};

// The number of the menu program chain that has a cell holding `sector`, 0 if none. The first
// language unit's: the discs tested have one.
int PgcHolding(const ifo_handle_t* ifo, std::uint32_t sector)
{
    // A menu domain may have no program chain table at all, so each level is checked before the
    // next is read.
    if (!ifo || !ifo->pgci_ut || ifo->pgci_ut->nr_of_lus == 0 || !ifo->pgci_ut->lu[0].pgcit)
        return 0;
    const pgcit_t* pgcit = ifo->pgci_ut->lu[0].pgcit;
    for (int i = 0; i < pgcit->nr_of_pgci_srp; ++i) {
        const pgc_t* pgc = pgcit->pgci_srp[i].pgc;
        // An entry without a chain or a cell table is passed over. Both ends of a cell's sector
        // range belong to it.
        for (int c = 0; pgc && pgc->cell_playback && c < pgc->nr_of_cells; ++c)
            if (pgc->cell_playback[c].first_sector <= sector && sector <= pgc->cell_playback[c].last_sector)
                return i + 1;
    }
    return 0;
}

// The program chain `number` of the first language unit of `ifo`'s menus, or null.
const pgc_t* MenuProgramChain(const ifo_handle_t* ifo, int number)
{
    if (!ifo || !ifo->pgci_ut || ifo->pgci_ut->nr_of_lus == 0 || !ifo->pgci_ut->lu[0].pgcit)
        return nullptr;
    const pgcit_t* pgcit = ifo->pgci_ut->lu[0].pgcit;
    // Numbers count from 1 and match what PgcHolding returns, so its 0 for "none" gives null here.
    return number < 1 || number > pgcit->nr_of_pgci_srp ? nullptr : pgcit->pgci_srp[number - 1].pgc;
}

// Reads a big-endian 16-bit number, the byte order of the packet and subpicture fields: 01 02
// gives 258. The caller must make sure that two bytes are there.
int Big16(const std::uint8_t* p) { return p[0] << 8 | p[1]; }

// Reads a subpicture's run-length coded pixels nibble by nibble.
class Nibbles {
public:
    // Positions are kept in nibbles, so byte offsets are doubled: byte 4 is nibble 8. The end byte
    // itself is not read.
    Nibbles(const std::vector<std::uint8_t>& data, int byteOffset, int endByte)
        : data_(data), at_(2 * static_cast<long>(byteOffset)), end_(2 * static_cast<long>(endByte))
    {}
    bool Next(int* nibble)
    {
        // The end offset comes from the disc's data, so the vector's own size is checked as well.
        if (at_ >= end_ || at_ / 2 >= static_cast<long>(data_.size()))
            return false;
        // The high nibble of a byte comes first: 0x1e is read as 1, then 14.
        const std::uint8_t byte = data_[at_ / 2];
        *nibble = at_ % 2 == 0 ? byte >> 4 : byte & 0x0f;
        ++at_;
        return true;
    }
    // Skips the low nibble when one is left over, and does nothing on a byte boundary.
    void AlignToByte() { at_ += at_ % 2; }

private:
    // A reference, not a copy: the vector must outlive the reader and must not change while it is
    // used.
    const std::vector<std::uint8_t>& data_;
    long at_;
    long end_;
};

// One run of a line: a code of 4, 8, 12 or 16 bits (counts from 1, 4, 16, 64), the count in all
// but its last two bits, the value in those; a 16-bit code
// with a count of 0 runs to the line's end (`*count` 0).
bool NextRun(Nibbles& in, int* count, int* value)
{
    int code = 0;
    int nibble = 0;
    // The code grows by a nibble until it reaches 4, 16 or 64 after one, two or three nibbles; a
    // smaller value means that more follow. Nibble 13 ends at once with count 3, value 1. Nibbles
    // 1 and 2 make 18, which is count 4, value 2. Nibbles 0, 0, 0, 2 make count 0, value 2, a run
    // to the line's end.
    for (int nibbles = 1; nibbles <= 4; ++nibbles) {
        if (!in.Next(&nibble))
            return false;
        code = code << 4 | nibble;
        if (code >= (1 << (2 * nibbles)) || nibbles == 4)
            break;
    }
    *count = code >> 2;
    *value = code & 3;
    return true;
}

// Joins the numbers for a failure message: 1 and 3 become "1, 3", and an empty list reads "none".
std::string TitleList(const std::vector<int>& titles)
{
    std::string text;
    for (int title : titles)
        text += (text.empty() ? "" : ", ") + std::to_string(title);
    return text.empty() ? "none" : text;
}

}  // namespace

// Owns what libdvdread has opened: the reader and the table files read through it. It is kept
// apart from libdvdnav's handle, so lookups here do not move the playing position.
struct DvdPlayer::Tables {
    dvd_reader_t* reader = nullptr;
    // By title set number, 0 the video manager; opened when first asked for.
    std::vector<ifo_handle_t*> ifos;

    ~Tables()
    {
        // The table files were opened through the reader, so they are closed before it.
        for (ifo_handle_t* ifo : ifos)
            if (ifo)
                ifoClose(ifo);
        if (reader)
            DVDClose(reader);
    }
    // Opens a table file on first use and keeps it. The pointer belongs to this struct, and
    // callers must not close it. Null means a number out of range or a file that could not be
    // opened.
    ifo_handle_t* Ifo(int n)
    {
        if (n < 0 || n > 99)
            return nullptr;
        // The number is the index, so asking for title set 3 grows the list to four entries, the
        // new ones null.
        if (ifos.size() <= static_cast<std::size_t>(n))
            ifos.resize(n + 1, nullptr);
        // A failed open leaves null in the slot, so a later call tries again.
        if (!ifos[n])
            ifos[n] = ifoOpen(reader, n);
        return ifos[n];
    }
};

// The limit holds for one Play call and counts the events fetched, not only blocks of data. It is
// what ends a run on a disc that loops forever.
DvdPlayer::DvdPlayer(long blockLimit) : blockLimit_(blockLimit) {}

DvdPlayer::~DvdPlayer() { Close(); }

// Can be called with nothing open. It leaves error_ alone, so a message set before or after it
// survives.
void DvdPlayer::Close()
{
    if (nav_)
        dvdnav_close(nav_);
    nav_ = nullptr;
    tables_.reset();
    atMenu_ = inTitle_ = ended_ = false;
    lastTitle_ = vts_ = 0;
}

bool DvdPlayer::Open(const std::string& folder)
{
    // An open disc is given up first, even if the new folder then fails to open.
    Close();
    error_.clear();
    lastLog_.clear();
    dvdnav_t* nav = nullptr;
    // The address of lastLog_ is handed over for later log callbacks, so this object must stay at
    // its place in memory while the disc is open.
    if (dvdnav_open2(&nav, &lastLog_, &kLogger, folder.c_str()) != DVDNAV_STATUS_OK) {
        // On failure libdvdnav has already freed what it made.
        error_ = "libdvdnav cannot open " + folder + (lastLog_.empty() ? "" : ": " + lastLog_);
        return false;
    }
    nav_ = nav;
    tables_ = std::make_unique<Tables>();
    tables_->reader = DVDOpen2(nullptr, &kQuiet, folder.c_str());
    if (!tables_->reader || !tables_->Ifo(0)) {
        // Releases whichever half did open, so a failed Open leaves the player with no disc.
        Close();
        error_ = "libdvdread cannot read the video manager of " + folder;
        return false;
    }
    // Blocks are read one by one where the navigation says, never ahead of it.
    dvdnav_set_readahead_flag(nav_, 0);
    return true;
}

// The three calls differ only in the event that counts as success. Called while resting at a menu,
// PlayToMenu leaves that menu and looks for the next one instead of returning at once.
bool DvdPlayer::PlayToMenu(std::vector<int>* titles) { return Play(Goal::kMenu, titles); }
bool DvdPlayer::PlayToTitle() { return Play(Goal::kTitle, nullptr); }
bool DvdPlayer::PlayToEnd(std::vector<int>* titles) { return Play(Goal::kEnd, titles); }

bool DvdPlayer::Play(Goal goal, std::vector<int>* titles)
{
    error_.clear();
    lastLog_.clear();
    std::vector<int> started;
    // Used once playing has begun: it hands over the titles seen so far even on failure. The
    // checks just below call Fail directly and leave the caller's list untouched.
    const auto fail = [&](const std::string& message) {
        if (titles)
            *titles = started;
        return Fail(message + "; titles started on the way: " + TitleList(started));
    };
    if (!nav_)
        return Fail("no disc is open");
    if (ended_)
        return Fail("the disc has stopped");
    if (atMenu_) {
        // A timed still goes on by itself; one that waits forever needs a button or a key.
        if (stillLength_ == 0xff)
            return Fail("the menu waits for a button, it does not play on by itself");
        // Without the skip libdvdnav would go on reporting the same still.
        dvdnav_still_skip(nav_);
        atMenu_ = false;
    }
    // A whole sector, aligned for the event structures libdvdnav writes into it.
    alignas(8) std::uint8_t block[DVD_VIDEO_LB_LEN];
    for (long n = 0; n < blockLimit_; ++n) {
        std::int32_t event = 0;
        std::int32_t length = 0;
        if (dvdnav_get_next_block(nav_, block, &event, &length) != DVDNAV_STATUS_OK)
            return fail(std::string("reading the disc failed: ") + dvdnav_err_to_string(nav_));
        switch (event) {
        // libdvdnav repeats this event until it is acknowledged. Nothing is buffered for display
        // here, so there is nothing to wait for.
        case DVDNAV_WAIT: dvdnav_wait_skip(nav_); break;
        case DVDNAV_VTS_CHANGE: {
            dvdnav_vts_change_event_t change;
            std::memcpy(&change, block, sizeof change);
            // Remembered because the queries need the title set's number to pick the right table
            // file.
            vts_ = change.new_vtsN;
            break;
        }
        case DVDNAV_STILL_FRAME: {
            dvdnav_still_event_t still;
            std::memcpy(&still, block, sizeof still);
            // Only a still in a menu domain counts as a menu.
            if (!dvdnav_is_domain_vmgm(nav_) && !dvdnav_is_domain_vtsm(nav_)) {
                // A still inside a title: a viewer waits it out.
                dvdnav_still_skip(nav_);
                break;
            }
            // The state is set before the goal is checked, so a failure message already names this
            // menu and its buttons.
            atMenu_ = true;
            inTitle_ = false;
            stillLength_ = still.length;
            if (titles)
                *titles = started;
            if (goal == Goal::kMenu)
                return true;
            return fail(goal == Goal::kTitle ? "a menu came before any title" : "a menu came before the end");
        }
        case DVDNAV_CELL_CHANGE: {
            if (!dvdnav_is_domain_vts(nav_)) {
                // Leaving the title domain ends the title, so coming back to the same title counts
                // as a new start.
                inTitle_ = false;
                break;
            }
            dvdnav_cell_change_event_t cell;
            std::memcpy(&cell, block, sizeof cell);
            std::int32_t title = 0;
            std::int32_t part = 0;
            if (dvdnav_current_title_info(nav_, &title, &part) != DVDNAV_STATUS_OK)
                return fail(std::string("no title number in a title: ") + dvdnav_err_to_string(nav_));
            // A title starts when playing enters it, switches to it, or begins it again.
            if (!inTitle_ || title != lastTitle_ || cell.cellN == 1) {
                started.push_back(title);
                inTitle_ = true;
                lastTitle_ = title;
                if (goal == Goal::kTitle)
                    return true;
            }
            break;
        }
        case DVDNAV_STOP:
            // Final for this disc: later Play calls and the Title and Menu keys refuse until Open
            // is called again.
            ended_ = true;
            inTitle_ = false;
            if (titles)
                *titles = started;
            if (goal == Goal::kEnd)
                return true;
            return fail(goal == Goal::kMenu ? "the disc stopped before a menu" : "the disc stopped before a title");
        default:
            // Nav packets keep the highlight information current inside libdvdnav; cell data,
            // stream changes and channel hops carry nothing a test looks at.
            break;
        }
    }
    // Indexed by the value of Goal, so the texts must stay in the order of its enumerators.
    static const char* const kUnreached[] = {"rested at a menu", "started a title", "stopped the disc"};
    return fail(std::string("nothing ") + kUnreached[static_cast<int>(goal)] + " within " +
                std::to_string(blockLimit_) + " blocks");
}

// Buttons count from 1. On success the player no longer rests at the menu, and the next Play call
// follows the button's command.
bool DvdPlayer::Activate(int number)
{
    error_.clear();
    lastLog_.clear();
    if (!atMenu_)
        return Fail("button " + std::to_string(number) + " cannot be activated outside a menu");
    // Buttons() is empty without a nav packet or highlight information, so passing the range check
    // also means that the packet used below exists.
    const std::size_t count = Buttons().size();
    if (number < 1 || static_cast<std::size_t>(number) > count)
        return Fail("there is no button " + std::to_string(number) + " to activate");
    if (dvdnav_button_select_and_activate(nav_, dvdnav_get_current_nav_pci(nav_), number) != DVDNAV_STATUS_OK)
        return Fail("activating button " + std::to_string(number) + " failed: " + dvdnav_err_to_string(nav_));
    atMenu_ = false;
    return true;
}

// Works like a remote: the arrows act from the highlighted button and leave the player at the
// menu, while Enter activates that button.
bool DvdPlayer::Press(DvdKey key)
{
    // Indexed by the value of DvdKey, so the order must match its enumerators.
    static const char* const kNames[] = {"Up", "Down", "Left", "Right", "Enter"};
    const std::string name = kNames[static_cast<int>(key)];
    error_.clear();
    lastLog_.clear();
    if (!atMenu_)
        return Fail("the " + name + " key was pressed outside a menu");
    const int count = static_cast<int>(Buttons().size());
    const int highlighted = Highlighted();
    // A highlight on a button the menu does not have leaves the remote nothing to move or press.
    if (highlighted < 1 || highlighted > count)
        return Fail("the " + name + " key found the highlight on button " + std::to_string(highlighted) + " of " +
                    std::to_string(count));
    pci_t* pci = dvdnav_get_current_nav_pci(nav_);
    dvdnav_status_t status = DVDNAV_STATUS_ERR;
    switch (key) {
    case DvdKey::kUp: status = dvdnav_upper_button_select(nav_, pci); break;
    case DvdKey::kDown: status = dvdnav_lower_button_select(nav_, pci); break;
    case DvdKey::kLeft: status = dvdnav_left_button_select(nav_, pci); break;
    case DvdKey::kRight: status = dvdnav_right_button_select(nav_, pci); break;
    case DvdKey::kEnter: status = dvdnav_button_activate(nav_, pci); break;
    }
    if (status != DVDNAV_STATUS_OK)
        return Fail("the " + name + " key on button " + std::to_string(highlighted) +
                    " failed: " + dvdnav_err_to_string(nav_));
    // After Enter the command decides where playing goes on, so the menu's buttons no longer
    // count.
    if (key == DvdKey::kEnter)
        atMenu_ = false;
    return true;
}

// Unlike the buttons, this key also works while a title or a menu is playing.
bool DvdPlayer::PressTitleKey()
{
    error_.clear();
    lastLog_.clear();
    if (!nav_ || ended_)
        return Fail("the Title key needs a disc that plays");
    if (dvdnav_menu_call(nav_, DVD_MENU_Title) != DVDNAV_STATUS_OK)
        return Fail(std::string("the Title key was refused: ") + dvdnav_err_to_string(nav_));
    // The jump has only been requested; clearing both flags makes the next Play call report what
    // it reaches as new.
    atMenu_ = inTitle_ = false;
    return true;
}

bool DvdPlayer::PressMenuKey()
{
    error_.clear();
    lastLog_.clear();
    if (!nav_ || ended_)
        return Fail("the Menu key needs a disc that plays");
    if (dvdnav_menu_call(nav_, DVD_MENU_Root) != DVDNAV_STATUS_OK)
        return Fail(std::string("the Menu key was refused: ") + dvdnav_err_to_string(nav_));
    atMenu_ = inTitle_ = false;
    return true;
}

// atMenu_ is set only while a disc is open, so testing it first also keeps a null handle from
// libdvdnav.
bool DvdPlayer::InVideoManagerMenu() const { return atMenu_ && dvdnav_is_domain_vmgm(nav_); }

// Finds the chain by position: the nav packet's sector is looked up in the cell ranges of the
// current domain's menus. It answers while a menu plays as well as at rest, and gives 0 outside
// menus or when no cell matches.
int DvdPlayer::MenuPgc() const
{
    if (!nav_ || ended_ || (!dvdnav_is_domain_vmgm(nav_) && !dvdnav_is_domain_vtsm(nav_)))
        return 0;
    const pci_t* pci = dvdnav_get_current_nav_pci(nav_);
    if (!pci)
        return 0;
    // The nav packet's own sector, counted like the cells' within the menu video objects.
    return PgcHolding(tables_->Ifo(dvdnav_is_domain_vmgm(nav_) ? 0 : vts_), pci->pci_gi.nv_pck_lbn);
}

// Gives 0 for every case without a title, which the audio queries use as their test for being in
// one.
int DvdPlayer::Title() const
{
    if (!nav_ || ended_ || !dvdnav_is_domain_vts(nav_))
        return 0;
    std::int32_t title = 0;
    std::int32_t part = 0;
    if (dvdnav_current_title_info(nav_, &title, &part) != DVDNAV_STATUS_OK)
        return 0;
    return title;
}

// Lists the streams declared by the current title set, not by the title's own program chain. A
// stream without a language keeps its place with an empty code, so the index remains the stream
// number.
std::vector<DvdAudio> DvdPlayer::AudioStreams() const
{
    std::vector<DvdAudio> streams;
    const ifo_handle_t* ifo = Title() != 0 ? tables_->Ifo(vts_) : nullptr;
    if (!ifo || !ifo->vtsi_mat)
        return streams;
    // The attribute table has eight entries, whatever count the file states.
    for (int i = 0; i < ifo->vtsi_mat->nr_of_vts_audio_streams && i < 8; ++i) {
        const audio_attr_t& attr = ifo->vtsi_mat->vts_audio_attr[i];
        DvdAudio audio;
        // Only a stream whose language type says so has a code.
        if (attr.lang_type == 1 && attr.lang_code != 0) {
            // The code is two letters packed into 16 bits, the first in the high byte: 0x6672
            // gives "fr".
            audio.language += static_cast<char>(attr.lang_code >> 8);
            audio.language += static_cast<char>(attr.lang_code & 0xff);
        }
        audio.content = attr.code_extension;
        streams.push_back(audio);
    }
    return streams;
}

int DvdPlayer::ActiveAudioStream() const { return Title() != 0 ? dvdnav_get_active_audio_stream(nav_) : -1; }

// Entry 0 is button 1. The list is empty unless the player rests at a menu.
std::vector<DvdButton> DvdPlayer::Buttons() const
{
    std::vector<DvdButton> buttons;
    if (!atMenu_)
        return buttons;
    const pci_t* pci = dvdnav_get_current_nav_pci(nav_);
    // Without highlight information in the nav packet the still has no buttons.
    if (!pci || (pci->hli.hl_gi.hli_ss & 3) == 0)
        return buttons;
    // The first button group, the one libdvdnav highlights and activates (a 16:9 menu repeats
    // its buttons in a second group for letterboxed display).
    const int count = pci->hli.hl_gi.btn_ns & 0x3f;
    // A nav packet has room for 36 buttons, while the six-bit count could state up to 63.
    for (int i = 0; i < count && i < 36; ++i) {
        const btni_t& b = pci->hli.btnit[i];
        buttons.push_back({static_cast<int>(b.x_start), static_cast<int>(b.y_start), static_cast<int>(b.x_end),
                           static_cast<int>(b.y_end), static_cast<int>(b.up), static_cast<int>(b.down),
                           static_cast<int>(b.left), static_cast<int>(b.right)});
    }
    return buttons;
}

// Picks the button group made for the given screen, where the call without a screen takes the
// first one.
std::vector<DvdButton> DvdPlayer::Buttons(DvdScreen screen) const
{
    if (!atMenu_)
        return {};
    const pci_t* pci = dvdnav_get_current_nav_pci(nav_);
    if (!pci || (pci->hli.hl_gi.hli_ss & 3) == 0)
        return {};
    const hl_gi_t& info = pci->hli.hl_gi;
    const int groups = info.btngr_ns < 1 ? 1 : info.btngr_ns;
    // Display types: bit 0 widescreen, bit 1 letterbox, bit 2 pan-scan; 0 a 4:3 menu's group.
    const int types[3] = {static_cast<int>(info.btngr1_dsp_ty), static_cast<int>(info.btngr2_dsp_ty),
                          static_cast<int>(info.btngr3_dsp_ty)};
    const int wanted = screen == DvdScreen::kWide ? 1 : 2;
    // Stays on the first group if none is marked for this screen, as with a 4:3 menu whose type is
    // 0.
    int group = 0;
    for (int g = 0; g < groups; ++g)
        if (types[g] & wanted) {
            group = g;
            break;
        }
    // The groups share the 36 entries evenly. With two groups each has 18, so button 1 of the
    // second group is entry 18.
    const int perGroup = 36 / groups;
    std::vector<DvdButton> buttons;
    for (int i = 0; i < (info.btn_ns & 0x3f) && i < perGroup; ++i) {
        const btni_t& b = pci->hli.btnit[group * perGroup + i];
        buttons.push_back({static_cast<int>(b.x_start), static_cast<int>(b.y_start), static_cast<int>(b.x_end),
                           static_cast<int>(b.y_end), static_cast<int>(b.up), static_cast<int>(b.down),
                           static_cast<int>(b.left), static_cast<int>(b.right)});
    }
    return buttons;
}

// Gives the number of the stream that carries the menu's highlight shapes on this screen, or -1
// away from a menu or when the chain does not list one.
int DvdPlayer::SubpictureStream(DvdScreen screen) const
{
    if (!atMenu_)
        return -1;
    const bool vmgm = dvdnav_is_domain_vmgm(nav_);
    const ifo_handle_t* ifo = tables_->Ifo(vmgm ? 0 : vts_);
    const pgc_t* pgc = MenuProgramChain(ifo, MenuPgc());
    // The top bit says that the chain has this stream; without it the numbers below mean nothing.
    if (!pgc || (pgc->subp_control[0] & 0x80000000u) == 0)
        return -1;
    // A chain was found, so ifo cannot be null here.
    const video_attr_t& video = vmgm ? ifo->vmgi_mat->vmgm_video_attr : ifo->vtsi_mat->vtsm_video_attr;
    const std::uint32_t control = pgc->subp_control[0];
    // A 4:3 menu shows its 4:3 stream on any screen; a 16:9 one the stream of the screen's mode.
    if (video.display_aspect_ratio != 3)
        return static_cast<int>(control >> 24 & 0x1f);
    return static_cast<int>((screen == DvdScreen::kWide ? control >> 16 : control >> 8) & 0x1f);
}

// Collects the stream's first subpicture from the menu's first cell and decodes it to one value
// from 0 to 3 a pixel. Failures before the pixels are decoded leave the picture untouched; a later
// one leaves it partly filled.
bool DvdPlayer::Subpicture(int stream, DvdSubpicture* picture)
{
    error_.clear();
    lastLog_.clear();
    const std::string what = "subpicture stream " + std::to_string(stream);
    if (!atMenu_)
        return Fail(what + " is read at a menu only");
    const bool vmgm = dvdnav_is_domain_vmgm(nav_);
    const int titleSet = vmgm ? 0 : vts_;
    const pgc_t* pgc = MenuProgramChain(tables_->Ifo(titleSet), MenuPgc());
    if (!pgc || !pgc->cell_playback || pgc->nr_of_cells == 0)
        return Fail(what + ": the menu has no cell");
    dvd_file_t* file = DVDOpenFile(tables_->reader, titleSet, DVD_READ_MENU_VOBS);
    if (!file)
        return Fail(what + ": the menu's video objects cannot be opened");
    // The subpicture unit: the private stream 1 packets of its substream, the first beginning
    // with the unit's size.
    std::vector<std::uint8_t> unit;
    std::size_t size = 0;
    std::uint8_t block[DVD_VIDEO_LB_LEN];
    const cell_playback_t& cell = pgc->cell_playback[0];
    // Sectors are read until the unit is complete. Its size is unknown (0) until its first two
    // bytes have arrived, and the cell's last sector bounds the search.
    for (std::uint32_t sector = cell.first_sector; sector <= cell.last_sector && (size == 0 || unit.size() < size);
         ++sector) {
        if (DVDReadBlocks(file, static_cast<int>(sector), 1, block) != 1)
            break;
        // A sector that does not begin with a pack header, 00 00 01 ba, is skipped.
        if (Big16(block) != 0 || block[2] != 1 || block[3] != 0xba)
            continue;
        // The pack header is 14 bytes plus the stuffing counted in the low three bits of its last
        // byte.
        int at = 14 + (block[13] & 7);
        while (at + 6 <= DVD_VIDEO_LB_LEN && Big16(block + at) == 0 && block[at + 2] == 1) {
            const int id = block[at + 3];
            const int length = Big16(block + at + 4);
            // A packet's length counts from after its six-byte header; it is held to the sector so
            // that a wrong length cannot lead past the block.
            const int end = std::min(at + 6 + length, DVD_VIDEO_LB_LEN);
            if (id == 0xbd && at + 9 <= end) {
                // The byte at offset 8 gives the length of the optional header fields: with 5
                // there, the payload begins at offset 14. Its first byte names the substream, 0x20
                // for stream 0, and is not part of the unit.
                const int payload = at + 9 + block[at + 8];
                if (payload < end && block[payload] == 0x20 + stream) {
                    unit.insert(unit.end(), block + payload + 1, block + end);
                    if (size == 0 && unit.size() >= 2)
                        size = static_cast<std::size_t>(Big16(unit.data()));
                }
            }
            // Moves on by at least six bytes, so the walk ends even with a packet of length 0.
            at = end;
        }
    }
    DVDCloseFile(file);
    // Four bytes are the least that hold the size and the offset of the control sequences, both
    // read below.
    if (size < 4 || unit.size() < size)
        return Fail(what + " has no complete picture in the menu's cell");
    // Drops what followed the unit in its last packet, so size and the vector's length agree from
    // here on.
    unit.resize(size);

    // The control sequences: where the picture lies and where its two fields' lines begin.
    int x0 = -1, x1 = -1, y0 = -1, y1 = -1, top = -1, bottom = -1;
    // A sequence is a two-byte time, the two-byte offset of the next sequence, and commands up to
    // 0xff. The limit of 16 ends a chain of offsets that runs in a circle.
    for (int at = Big16(unit.data() + 2), sequences = 0; at + 4 <= static_cast<int>(size) && sequences < 16;
         ++sequences) {
        const int next = Big16(unit.data() + at + 2);
        int c = at + 4;
        while (c < static_cast<int>(size) && unit[c] != 0xff) {
            const int command = unit[c++];
            // The number of argument bytes must be known even for commands that are not used,
            // since it leads to the next command.
            const int arguments = command == 3 || command == 4 ? 2 : command == 5 ? 6 : command == 6 ? 4 : 0;
            if (command > 6 || c + arguments > static_cast<int>(size))
                return Fail(what + ": control command " + std::to_string(command) + " is not understood");
            const std::uint8_t* a = unit.data() + c;
            if (command == 5) {
                // Two 12-bit numbers are packed into three bytes: 00 02 cf gives x0 0 and x1 719,
                // a width of 720 since both ends count.
                x0 = a[0] << 4 | a[1] >> 4;
                x1 = (a[1] & 0x0f) << 8 | a[2];
                y0 = a[3] << 4 | a[4] >> 4;
                y1 = (a[4] & 0x0f) << 8 | a[5];
            } else if (command == 6) {
                top = Big16(a);
                bottom = Big16(a + 2);
            }
            c += arguments;
        }
        // The last sequence points to itself.
        if (next == at)
            break;
        at = next;
    }
    if (x0 < 0 || top < 0 || x1 < x0 || y1 < y0)
        return Fail(what + " names no area or no pixels");
    picture->x0 = x0;
    picture->y0 = y0;
    picture->width = x1 - x0 + 1;
    picture->height = y1 - y0 + 1;
    picture->pixels.assign(static_cast<std::size_t>(picture->width) * picture->height, 0);
    const int controls = Big16(unit.data() + 2);
    // The two fields are stored apart: even lines come from the top field, odd ones from the
    // bottom. Each has its own reading position, and the pixel data ends where the control
    // sequences begin.
    Nibbles fields[2] = {Nibbles(unit, top, controls), Nibbles(unit, bottom, controls)};
    for (int y = 0; y < picture->height; ++y) {
        Nibbles& in = fields[y % 2];
        for (int x = 0; x < picture->width;) {
            int count = 0, value = 0;
            if (!NextRun(in, &count, &value))
                return Fail(what + ": its pixels end in line " + std::to_string(y));
            // A count of 0 fills the rest of the line, and a run that is too long is cut there: at
            // x 700 of 720, a count of 30 becomes 20. This keeps the fill inside the picture and
            // the loop moving.
            if (count == 0 || x + count > picture->width)
                count = picture->width - x;
            std::fill_n(picture->pixels.begin() + y * picture->width + x, count, static_cast<std::uint8_t>(value));
            x += count;
        }
        // Every line's codes begin on a whole byte.
        in.AlignToByte();
    }
    return true;
}

// Finds the smallest rectangle around the pixels that the highlight makes visible inside a button,
// which may be smaller than the button itself.
bool DvdPlayer::LitArea(DvdScreen screen, int number, DvdButton* area)
{
    const std::vector<DvdButton> buttons = Buttons(screen);
    const int stream = SubpictureStream(screen);
    const std::string what = "button " + std::to_string(number);
    if (number < 1 || number > static_cast<int>(buttons.size()) || stream < 0)
        return Fail(what + " has no button or no subpicture stream to light it");
    DvdSubpicture picture;
    // Subpicture has already set the error, so it is passed on as it is.
    if (!Subpicture(stream, &picture))
        return false;
    const pci_t* pci = dvdnav_get_current_nav_pci(nav_);
    const int colour = pci->hli.btnit[0].btn_coln;  // the same for every group's button
    if (colour < 1 || colour > 3)
        return Fail(what + " has no highlight colours");
    // The highlight state's colours: four alpha nibbles, pixel value 3 the highest.
    const std::uint32_t look = pci->hli.btn_colit.btn_coli[colour - 1][0];
    const DvdButton& b = buttons[number - 1];
    *area = DvdButton{b.x1 + 1, b.y1 + 1, b.x0 - 1, b.y0 - 1};
    for (int y = b.y0; y <= b.y1; ++y)
        for (int x = b.x0; x <= b.x1; ++x) {
            const int value = picture.At(x, y);
            // Alpha 0 is invisible. If the low 16 bits are 0x0f00, only pixel value 2 is lit,
            // since shifting by 8 leaves 15 and the other shifts leave 0.
            if (value < 0 || (look >> (4 * value) & 0x0f) == 0)
                continue;
            area->x0 = std::min(area->x0, x);
            area->y0 = std::min(area->y0, y);
            area->x1 = std::max(area->x1, x);
            area->y1 = std::max(area->y1, y);
        }
    if (area->x1 < area->x0)
        return Fail(what + ": nothing is lit inside its rectangle");
    return true;
}

// Gives 0 away from a menu or when libdvdnav names no highlight; real buttons count from 1.
int DvdPlayer::Highlighted() const
{
    std::int32_t button = 0;
    if (!atMenu_ || dvdnav_get_current_highlight(nav_, &button) != DVDNAV_STATUS_OK)
        return 0;
    return button;
}

// Describes the position in words, such as "VMGM menu PGC 2 with 4 buttons" or "title 3". Fail
// calls it, so nothing here may call Fail.
std::string DvdPlayer::Where() const
{
    if (!nav_)
        return "no disc";
    if (ended_)
        return "the end of the disc";
    if (dvdnav_is_domain_vts(nav_))
        return "title " + std::to_string(Title());
    std::string text;
    if (dvdnav_is_domain_vmgm(nav_))
        text = "VMGM";
    else if (dvdnav_is_domain_vtsm(nav_))
        text = "title set " + std::to_string(vts_);
    else
        return "first play";
    text += " menu PGC " + std::to_string(MenuPgc());
    if (atMenu_)
        text += " with " + std::to_string(Buttons().size()) + " buttons";
    else
        text += ", playing";
    return text;
}

// Returns false so that callers can report and return in one statement. The position is taken at
// the time of the call, so state must be updated before it.
bool DvdPlayer::Fail(const std::string& message)
{
    error_ = message + " (at " + Where() + ")";
    // The calls that drive the disc clear lastLog_ when they begin, which keeps an old library
    // message out of their errors.
    if (!lastLog_.empty())
        error_ += "; libdvdnav last said: " + lastLog_;
    return false;
}

}  // namespace testsupport
