#include "jobs/title_menu.h"

#include "jobs/convert_step.h"
#include "jobs/disc_plan.h"
#include "jobs/menu_streams.h"
#include "jobs/menu_text.h"
#include "jobs/title_cells.h"
#include "jobs/title_streams.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Registers the menu's commands keep between the menu and the titles:
//   g0  the page to show when the menu is entered (0 or 1: the first)
//   g1  during "Play all" the title playing, else 0
//   g2  1 when a title has just ended (its last command sets it), else 0
//   g3  the button to highlight when a page is entered next, as the player's button register
//       holds it (n * 1024); 0 leaves the register as it is
//   g4  the audio language chosen on the "Audio and subtitles" page, 0 while none was
//   g5  the subtitle language chosen there, 1 for "Off", 0 while none was
// Whatever the register holds when a page starts (a button of another page, of a title set's
// menu), each page's commands end by putting the highlight back on a button the page has.
//
// A language is held as its two letters in one number ("de": 'd' * 256 + 'e'), as an IFO holds
// its streams' languages. The page's buttons only set g4 and g5 and come back to the page; the
// player's audio and subpicture registers are set by each title's own commands, after those
// that start its title set's own streams: "if (g4 eq <de>) audio=<n>" for every language the
// title set has, n its stream of that language (the first that is not a commentary or a
// description), and likewise "subtitle=<64 + n>" (64 shows the stream) and, for "Off", its
// forced stream or stream 0 selected without being shown. A title set has its own numbering of
// streams, so the same choice picks stream 1 in one title set and stream 0 in the next; a title
// set without the chosen language keeps its own start. The remote's audio and subtitle keys
// change the streams during a title as ever; the next title starts with the page's choice again.
//
// The page comes after the pages of titles; its Back returns to the page whose button opened
// it (kept in g0, which the title buttons set as well), on that button.

unsigned Even(unsigned value) { return value & ~1u; }

// Grows a button by ring on each side and converts it to frame pixels. Only x is scaled, since
// canvas and frame have the same height. With a canvas 640 wide, a frame 720 wide and a ring of 5,
// x0 = 64 becomes 59 * 720 / 640 = 66.
MenuRect ToFrame(const MenuRect& canvas, unsigned canvasWidth, unsigned frameWidth, unsigned frameHeight, unsigned ring)
{
    auto x = [&](unsigned cx) { return cx * frameWidth / canvasWidth; };
    MenuRect frame;
    // The comparison comes before the subtraction because an unsigned value below zero would wrap
    // to a huge one.
    frame.x0 = Even(x(canvas.x0 > ring ? canvas.x0 - ring : 0));
    frame.y0 = Even(canvas.y0 > ring ? canvas.y0 - ring : 0);
    // In a frame of even width, frameWidth - 2 is the last even column.
    frame.x1 = Even(std::min(x(canvas.x1 + ring), frameWidth - 2));
    frame.y1 = Even(std::min(canvas.y1 + ring, frameHeight - 2));
    return frame;
}

// A 16:9 frame's rectangle as a 4:3 television shows the frame letterboxed: three quarters of
// its height, below a black bar of an eighth, on even lines.
MenuRect Letterboxed(const MenuRect& frame, unsigned frameHeight)
{
    auto y = [&](unsigned fy) { return frameHeight / 8 + fy * 3 / 4; };
    MenuRect box = frame;
    box.y0 = Even(y(frame.y0));
    box.y1 = std::min(Even(y(frame.y1) + 1), frameHeight - 2);
    return box;
}

// The attribute lets the compiler check the arguments against the format.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The result is cut at 511 bytes, so callers append paths and other text of open length outside
// it.
std::string Format(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// The bottom row has a slot for each of Back, Play all, the streams page's button (when the menu
// has that page) and Next; a page leaves out those it has no use for.
unsigned BottomSlot(MenuButton::Kind kind, unsigned slots)
{
    switch (kind) {
    case MenuButton::Kind::kBack: return 0;
    case MenuButton::Kind::kPlayAll: return 1;
    case MenuButton::Kind::kStreams: return 2;
    default: return slots - 1;
    }
}

// Where a bottom slot's centre and a title column's centre lie across the page, in one unit.
unsigned SlotPosition(unsigned slot) { return (2 * slot + 1) * kMenuColumns; }
unsigned ColumnPosition(unsigned column, unsigned slots) { return (2 * column + 1) * slots; }
unsigned Distance(unsigned a, unsigned b) { return a > b ? a - b : b - a; }

// The nearest of the bottom row's buttons to column `column`.
unsigned BottomButtonNear(const MenuPage& page, unsigned column, unsigned slots)
{
    unsigned best = 0, bestDistance = ~0u;
    for (unsigned b = page.titles; b < page.buttons.size(); ++b) {
        const unsigned distance =
            Distance(SlotPosition(BottomSlot(page.buttons[b].kind, slots)), ColumnPosition(column, slots));
        if (distance < bestDistance) {
            best = b;
            bestDistance = distance;
        }
    }
    return best + 1;
}

// The title column nearest to bottom slot `slot`.
unsigned ColumnNear(unsigned slot, unsigned slots)
{
    unsigned best = 0;
    for (unsigned c = 1; c < kMenuColumns; ++c)
        if (Distance(SlotPosition(slot), ColumnPosition(c, slots)) <
            Distance(SlotPosition(slot), ColumnPosition(best, slots)))
            best = c;
    return best;
}

void LinkButtons(MenuPage& page, unsigned slots)
{
    const unsigned count = static_cast<unsigned>(page.buttons.size());
    const unsigned rows = (page.titles + kMenuColumns - 1) / kMenuColumns;
    for (unsigned b = 0; b < count; ++b) {
        MenuButton& button = page.buttons[b];
        // Left and right walk the buttons in reading order, round at the ends.
        button.left = b == 0 ? count : b;
        button.right = b + 1 == count ? 1 : b + 2;
        if (b < page.titles) {
            const unsigned row = b / kMenuColumns, column = b % kMenuColumns;
            button.up = row == 0 ? b + 1 : b + 1 - kMenuColumns;
            if (row + 1 < rows)
                button.down = std::min(b + kMenuColumns, page.titles - 1) + 1;
            else
                button.down = BottomButtonNear(page, column, slots);
        } else {
            // Up from the bottom row: the last row's title nearest in column.
            const unsigned column = ColumnNear(BottomSlot(button.kind, slots), slots);
            const unsigned lastRowStart = (rows - 1) * kMenuColumns;
            button.up = std::min(lastRowStart + column, page.titles - 1) + 1;
            button.down = b + 1;
        }
    }
}

// The streams page's buttons in rows (0-based numbers), Back alone in the last: left and right
// walk them in reading order, up and down move between rows in the same column, or the last
// button of a shorter row.
void LinkRows(MenuPage& page, const std::vector<std::vector<unsigned>>& rows)
{
    const unsigned count = static_cast<unsigned>(page.buttons.size());
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const unsigned b = rows[r][c];
            MenuButton& button = page.buttons[b];
            button.left = b == 0 ? count : b;
            button.right = b + 1 == count ? 1 : b + 2;
            auto at = [&](std::size_t row) { return rows[row][std::min(c, rows[row].size() - 1)] + 1; };
            button.up = r == 0 ? b + 1 : at(r - 1);
            button.down = r + 1 == rows.size() ? b + 1 : at(r + 1);
        }
}

// The 1-based number of a page's "Play all".
unsigned PlayAllButton(const MenuPage& page)
{
    for (unsigned b = 0; b < page.buttons.size(); ++b)
        if (page.buttons[b].kind == MenuButton::Kind::kPlayAll)
            return b + 1;
    return 1;
}

// The 1-based number of a page's button to the streams page, 0 when it has none.
unsigned StreamsButton(const MenuPage& page)
{
    for (unsigned b = 0; b < page.buttons.size(); ++b)
        if (page.buttons[b].kind == MenuButton::Kind::kStreams)
            return b + 1;
    return 0;
}

std::string CommandsOfPage(const MenuLayout& layout, unsigned titleSets, unsigned p)
{
    const MenuPage& page = layout.pages[p - 1];
    const std::string highlight =
        Format("if (g3 gt 0) { button = g3; g3 = 0; } if (button gt %zu) button = 1024;", page.buttons.size() * 1024);
    if (page.streams)
        return highlight;
    const unsigned pages = TitlePageCount(layout);
    const unsigned first = page.firstTitle + 1, last = page.firstTitle + page.titles;
    std::string pre = "if (g2 eq 1) { ";
    // A title of a later page ended during "Play all": that page goes on with it.
    if (p < pages)
        pre += Format("if (g1 gt %u) jump menu %u; ", last, p + 1);
    pre += "g2 = 0; ";
    for (unsigned title = first; title <= last && title < titleSets; ++title)
        pre += Format("if (g1 eq %u) { g1 = %u; jump title %u; } ", title, title + 1, title + 1);
    // After the last title of "Play all" the first page opens with "Play all" lit.
    const unsigned playAllOfFirst = PlayAllButton(layout.pages.front());
    if (last == titleSets)
        pre += p == 1
            ? Format("if (g1 eq %u) { g1 = 0; g0 = 1; g3 = %u; } ", titleSets, playAllOfFirst * 1024)
            : Format("if (g1 eq %u) { g1 = 0; g0 = 1; g3 = %u; jump menu 1; } ", titleSets, playAllOfFirst * 1024);
    pre += "} ";
    if (p == 1) {
        // Entered otherwise (the Title or Menu key, Back): "Play all" stops.
        pre += "else { g1 = 0; } ";
        for (unsigned other = 2; other <= pages; ++other)
            pre += Format("if (g0 eq %u) jump menu %u; ", other, other);
    }
    return pre + highlight;
}

std::string ButtonCommand(const MenuLayout& layout, unsigned p, unsigned b)
{
    const MenuPage& page = layout.pages[p - 1];
    const MenuButton& button = page.buttons[b];
    const unsigned streamsPage = TitlePageCount(layout) + 1;
    // A choice on the streams page comes back to it, on the button chosen.
    auto choose = [&](unsigned reg, unsigned value) {
        return Format("g%u = %u; g3 = %u; jump menu %u;", reg, value, (b + 1) * 1024, p);
    };
    switch (button.kind) {
    case MenuButton::Kind::kTitle:
        return Format("g0 = %u; g1 = 0; g3 = %u; jump title %u;", p, (b + 1) * 1024, button.title);
    // Stopped with the Menu or Title key, or ended, "Play all" comes back to the first page's.
    case MenuButton::Kind::kPlayAll:
        return Format("g0 = 1; g1 = 1; g3 = %u; jump title 1;", PlayAllButton(layout.pages.front()) * 1024);
    // Back lands on the previous page's Next, its last button; Next on the new page's first title.
    // The streams page's Back lands on the button that opened it.
    case MenuButton::Kind::kBack:
        if (page.streams) {
            std::string back;
            for (unsigned q = 2; q < streamsPage; ++q)
                back += Format("if (g0 eq %u) { g3 = %u; jump menu %u; } ", q,
                               StreamsButton(layout.pages[q - 1]) * 1024, q);
            return back + Format("g3 = %u; jump menu 1;", StreamsButton(layout.pages.front()) * 1024);
        }
        return Format("g0 = %u; g3 = %zu; jump menu %u;", p - 1, layout.pages[p - 2].buttons.size() * 1024, p - 1);
    case MenuButton::Kind::kNext: return Format("g0 = %u; g3 = 1024; jump menu %u;", p + 1, p + 1);
    case MenuButton::Kind::kStreams: return Format("g0 = %u; g3 = 1024; jump menu %u;", p, streamsPage);
    case MenuButton::Kind::kAudio: return choose(kAudioChoiceRegister, LanguageValue(button.language));
    case MenuButton::Kind::kSubtitle: return choose(kSubtitleChoiceRegister, LanguageValue(button.language));
    case MenuButton::Kind::kSubtitlesOff: return choose(kSubtitleChoiceRegister, kSubtitlesOffValue);
    }
    return "";
}

const char* VideoElement(TvStandard standard, bool wide)
{
    if (standard == TvStandard::kNtsc)
        return wide ? "<video format=\"ntsc\" aspect=\"16:9\" widescreen=\"nopanscan\"/>"
                    : "<video format=\"ntsc\" aspect=\"4:3\"/>";
    return wide ? "<video format=\"pal\" aspect=\"16:9\" widescreen=\"nopanscan\"/>"
                : "<video format=\"pal\" aspect=\"4:3\"/>";
}

std::string Box(const MenuRect& r, const char* color, const char* thickness)
{
    // The corners are inclusive, hence the + 1: x0 = 10 and x1 = 19 give a width of 10.
    return Format("drawbox=x=%u:y=%u:w=%u:h=%u:color=%s:t=%s", r.x0, r.y0, r.x1 - r.x0 + 1, r.y1 - r.y0 + 1, color,
                  thickness);
}

// Draws the contents of a text file centred on centreX. Reading from a file keeps the wording
// itself out of the graph's quoting, and only the file's path has to be escaped.
std::string Text(const std::string& font, const std::string& file, unsigned size, unsigned centreX, unsigned y)
{
    std::string text = font.empty() ? "drawtext=font=Sans" : "drawtext=fontfile=" + FilterValue(font);
    text += ":textfile=" + FilterValue(file);
    // expansion=none keeps a percent sign literal. The ascent term places the baseline by the font
    // and not by the tallest glyph, so labels of one row line up.
    text +=
        Format(":expansion=none:fontsize=%u:fontcolor=white:x=%u-text_w/2:y=%u+ascent-max_glyph_a", size, centreX, y);
    return text;
}

}  // namespace

// A single title gets no menu, even with the setting on.
bool WantsTitleMenu(const ProjectRecord& record) { return record.TitleMenu != 0 && record.TitleCount >= 2; }

// A title set to be converted is judged by the shape it will get, another by its own display
// ratio. One that was not probed counts as narrow.
bool TitleSetIsWide(const ProjectRecord& record, std::uint32_t index, TvStandard standard)
{
    const TitleMedia& media = record.TitleInfo[index];
    if (!media.probed)
        return false;
    if (ConvertsTitleSet(record, index, standard))
        return ShapeFor(media, standard).wide;
    // Cross-multiplying avoids fractions, and the 64-bit factors avoid overflow. For 16:9 it
    // compares 32 with 27, which is wide; for 4:3, 8 with 9, which is not.
    return media.darDen != 0 && 2ull * media.darNum >= 3ull * media.darDen;  // 1.5 or wider
}

bool MenuIsWide(const ProjectRecord& record, TvStandard standard)
{
    unsigned wide = 0;
    for (std::uint32_t i = 0; i < record.TitleCount && i < kMaxTitleSets; ++i)
        wide += TitleSetIsWide(record, i, standard) ? 1 : 0;
    // It takes more than half: two wide titles out of four leave the menu at 4:3.
    return wide * 2 > record.TitleCount;
}

// An unknown ratio is taken as 4:3. A quarter turn swaps the sides, so 16:9 turned by 90 degrees
// gives 9/16.
double TitleSetAspect(const TitleMedia& media)
{
    double aspect =
        media.darDen != 0 && media.darNum != 0 ? static_cast<double>(media.darNum) / media.darDen : 4.0 / 3.0;
    return media.rotation == 90 || media.rotation == 270 ? 1.0 / aspect : aspect;
}

unsigned MenuPageCount(unsigned titleSets)
{
    return titleSets == 0 ? 1 : (titleSets + kTitlesPerMenuPage - 1) / kTitlesPerMenuPage;
}

unsigned TitlePageCount(const MenuLayout& layout)
{
    unsigned count = 0;
    for (const MenuPage& page : layout.pages)
        count += page.streams ? 0 : 1;
    return count;
}

MenuLayout LayOutTitleMenu(unsigned titleSets, TvStandard standard, bool wide, const MenuStreams* streams)
{
    MenuLayout layout;
    layout.standard = standard == TvStandard::kNtsc ? TvStandard::kNtsc : TvStandard::kPal;
    layout.wide = wide;
    const unsigned h = layout.standard == TvStandard::kNtsc ? 480 : 576;
    layout.frameHeight = h;
    const double aspect = wide ? 16.0 / 9.0 : 4.0 / 3.0;
    layout.canvasWidth = Even(static_cast<unsigned>(h * aspect + 1.0));
    const unsigned w = layout.canvasWidth;

    // Everything inside the title-safe area (a tenth in from each edge), in type a television
    // shows legibly from across a room.
    const unsigned mx = w / 10, my = h / 10;
    layout.headingY = my;
    layout.headingSize = h / 12;
    layout.labelSize = h / 22;
    layout.buttonTextSize = h / 18;
    const unsigned gap = h / 48;
    const unsigned buttonHeight = layout.buttonTextSize * 8 / 5;
    const unsigned bottomTop = h - my - buttonHeight;
    const unsigned gridTop = my + layout.headingSize * 3 / 2;
    const unsigned rowHeight = (bottomTop - gap - gridTop) / 2;
    const unsigned cellWidth = (w - 2 * mx) / kMenuColumns;
    // Under each thumbnail room for its label on two lines.
    unsigned thumbHeight = rowHeight - layout.labelSize * 2 - gap;
    unsigned thumbWidth = static_cast<unsigned>(thumbHeight * aspect);
    if (thumbWidth > cellWidth - 2 * gap) {
        thumbWidth = cellWidth - 2 * gap;
        thumbHeight = static_cast<unsigned>(thumbWidth / aspect);
    }
    layout.thumbWidth = Even(thumbWidth);
    layout.thumbHeight = Even(thumbHeight);
    layout.headingWidth = w - 2 * mx;
    layout.labelWidth = cellWidth - gap;
    layout.labelTwoLineSize = layout.labelSize * 4 / 5;
    const unsigned ring = std::max(4u, h / 96);

    // With the streams page the bottom row has four slots, else three, one under each column.
    const bool streamsPage = streams != nullptr && streams->HasPage();
    const unsigned slots = streamsPage ? 4 : kMenuColumns;
    const unsigned slotCell = (w - 2 * mx) / slots;
    const unsigned slotWidth = streamsPage ? slotCell * 9 / 10 : cellWidth * 4 / 5;
    auto bottom = [&](MenuPage& page, MenuButton::Kind kind) {
        MenuButton button;
        button.kind = kind;
        const unsigned slot = BottomSlot(kind, slots);
        button.canvas.x0 = Even(mx + slot * slotCell + (slotCell - slotWidth) / 2);
        button.canvas.y0 = Even(bottomTop);
        button.canvas.x1 = button.canvas.x0 + slotWidth - 1;
        button.canvas.y1 = button.canvas.y0 + buttonHeight - 1;
        page.buttons.push_back(button);
    };
    auto place = [&](MenuPage& page) {
        for (MenuButton& button : page.buttons) {
            button.frame = ToFrame(button.canvas, w, layout.frameWidth, h, ring);
            button.letterbox = wide ? Letterboxed(button.frame, h) : button.frame;
        }
    };

    const unsigned pages = MenuPageCount(titleSets);
    for (unsigned p = 0; p < pages; ++p) {
        MenuPage page;
        page.firstTitle = p * kTitlesPerMenuPage;
        page.titles = std::min(kTitlesPerMenuPage, titleSets - page.firstTitle);
        for (unsigned t = 0; t < page.titles; ++t) {
            MenuButton button;
            button.kind = MenuButton::Kind::kTitle;
            button.title = page.firstTitle + t + 1;
            const unsigned row = t / kMenuColumns, column = t % kMenuColumns;
            button.canvas.x0 = Even(mx + column * cellWidth + (cellWidth - layout.thumbWidth) / 2);
            button.canvas.y0 = Even(gridTop + row * rowHeight + gap);
            button.canvas.x1 = button.canvas.x0 + layout.thumbWidth - 1;
            button.canvas.y1 = button.canvas.y0 + layout.thumbHeight - 1;
            page.buttons.push_back(button);
        }
        if (p > 0)
            bottom(page, MenuButton::Kind::kBack);
        bottom(page, MenuButton::Kind::kPlayAll);
        if (streamsPage)
            bottom(page, MenuButton::Kind::kStreams);
        if (p + 1 < pages)
            bottom(page, MenuButton::Kind::kNext);
        place(page);
        LinkButtons(page, slots);
        layout.pages.push_back(page);
    }
    if (!streamsPage)
        return layout;

    // The streams page: under a heading of its own, a row of audio languages, then the subtitle
    // languages and Off in rows, each group under its row heading; Back on the bottom row.
    MenuPage page;
    page.streams = true;
    constexpr unsigned kChoiceColumns = 6;
    const unsigned choiceCell = (w - 2 * mx) / kChoiceColumns;
    const unsigned choiceWidth = choiceCell * 4 / 5;
    std::vector<std::vector<unsigned>> rows;
    unsigned y = gridTop;
    auto group = [&](const std::vector<MenuButton>& buttons, unsigned* headingY) {
        *headingY = y;
        y += layout.labelSize * 3 / 2;
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            if (i % kChoiceColumns == 0) {
                if (i != 0)
                    y += buttonHeight + gap;
                rows.emplace_back();
            }
            MenuButton button = buttons[i];
            button.canvas.x0 =
                Even(mx + static_cast<unsigned>(i % kChoiceColumns) * choiceCell + (choiceCell - choiceWidth) / 2);
            button.canvas.y0 = Even(y);
            button.canvas.x1 = button.canvas.x0 + choiceWidth - 1;
            button.canvas.y1 = button.canvas.y0 + buttonHeight - 1;
            rows.back().push_back(static_cast<unsigned>(page.buttons.size()));
            page.buttons.push_back(button);
        }
        y += buttonHeight + 2 * gap;
    };
    auto choice = [](MenuButton::Kind kind, const std::string& language) {
        MenuButton button;
        button.kind = kind;
        std::snprintf(button.language, sizeof button.language, "%s", language.c_str());
        return button;
    };
    std::vector<MenuButton> audio, subtitles;
    for (const std::string& language : streams->audio)
        audio.push_back(choice(MenuButton::Kind::kAudio, language));
    for (const std::string& language : streams->subtitles)
        subtitles.push_back(choice(MenuButton::Kind::kSubtitle, language));
    if (streams->subtitlesOff)
        subtitles.push_back(choice(MenuButton::Kind::kSubtitlesOff, ""));
    if (!audio.empty())
        group(audio, &page.audioHeadingY);
    if (!subtitles.empty())
        group(subtitles, &page.subtitleHeadingY);
    bottom(page, MenuButton::Kind::kBack);
    rows.push_back({static_cast<unsigned>(page.buttons.size() - 1)});
    place(page);
    LinkRows(page, rows);
    layout.pages.push_back(page);
    return layout;
}

// maxChars includes the mark added at the end. "Holiday" with a limit of 5 keeps "Holi" and the
// mark; a limit of 0 gives an empty text.
std::string FitText(std::string_view text, unsigned maxChars)
{
    // Counts characters, not bytes: a cut never splits one.
    std::vector<std::size_t> starts;
    // In UTF-8 the bytes after a character's first have the top bits 10, so the others mark where
    // characters start.
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    if (starts.size() <= maxChars || maxChars == 0)
        return std::string(maxChars == 0 ? std::string_view() : text);
    std::string cut(text.substr(0, starts[maxChars - 1]));
    while (!cut.empty() && cut.back() == ' ')
        cut.pop_back();
    return cut + "\xE2\x80\xA6";
}

// Makes a label from a file name: "/films/Summer trip.mp4" becomes "Summer trip". The path must
// not be null, since a string_view is built from it.
std::string MenuLabel(const char* path, unsigned maxChars, unsigned titleNumber)
{
    std::string_view name(path);
    if (std::size_t slash = name.rfind('/'); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    // Only the last extension goes, and a name that merely begins with a dot is kept whole.
    if (std::size_t dot = name.rfind('.'); dot != std::string_view::npos && dot > 0)
        name = name.substr(0, dot);
    std::string label;
    // A line break in a name would split the drawn label, so control characters become spaces. The
    // cast keeps UTF-8 bytes from comparing as negative where char is signed.
    for (char c : name)
        label += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    while (!label.empty() && label.back() == ' ')
        label.pop_back();
    std::size_t lead = label.find_first_not_of(' ');
    label = lead == std::string::npos ? std::string() : label.substr(lead);
    if (label.empty())
        label = Format("Title %u", titleNumber);
    // Shortening comes last, so trimmed spaces don't use up the limit.
    return FitText(label, maxChars);
}

// ffmpeg removes escapes twice, first for the graph and then for the option, so they are added in
// the reverse order. A colon gets one backslash in the first pass, and the second pass doubles
// that backslash.
std::string FilterValue(std::string_view value)
{
    // An option's value first (its quoting), then the graph's.
    std::string option;
    for (char c : value) {
        if (c == '\\' || c == '\'' || c == ':')
            option += '\\';
        option += c;
    }
    std::string graph;
    for (char c : option) {
        if (c == '\\' || c == '\'' || c == '[' || c == ']' || c == ',' || c == ';')
            graph += '\\';
        graph += c;
    }
    return graph;
}

// Both kinds of quote are replaced, so the result fits in attributes too. Working character by
// character keeps the ampersand of an inserted entity from being escaped again.
std::string XmlText(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string TitleSetXml(TvStandard standard, bool wide, const std::string& chapters,
                        const std::vector<std::uint64_t>& extraCellsMs, const TitleMedia* media,
                        const std::string& subpictures, const std::string& subpicturePre,
                        const std::string& menuLanguage)
{
    std::string xml = "<dvdauthor>\n <titleset>\n  <menus";
    if (!menuLanguage.empty())
        xml += " lang=\"" + XmlText(menuLanguage) + "\"";
    xml += ">\n   ";
    xml += VideoElement(standard, wide);
    // The Menu key during the title reaches the disc's menu through the title set's own.
    xml += "\n   <pgc entry=\"root\"><pre>jump vmgm menu 1;</pre></pgc>\n  </menus>\n  <titles>\n";
    xml += TitlesHead(media, subpictures, subpicturePre) + "    " + TitleVobXml(chapters, extraCellsMs) + "\n";
    xml += "    <post>g2 = 1; call vmgm menu 1;</post>\n   </pgc>\n  </titles>\n </titleset>\n</dvdauthor>\n";
    return xml;
}

std::string MenuXml(const MenuLayout& layout, unsigned titleSets, const std::vector<std::string>& pageFiles,
                    const std::string& language)
{
    std::string xml = "<dvdauthor>\n <vmgm>\n  <menus";
    if (!language.empty())
        xml += " lang=\"" + XmlText(language) + "\"";
    xml += ">\n   ";
    xml += VideoElement(layout.standard, layout.wide);
    xml += "\n";
    if (layout.wide)
        xml +=
            "   <subpicture><stream mode=\"widescreen\" id=\"0\"/><stream mode=\"letterbox\" id=\"1\"/></subpicture>\n";
    for (unsigned p = 1; p <= layout.pages.size(); ++p) {
        const MenuPage& page = layout.pages[p - 1];
        xml += p == 1 ? "   <pgc entry=\"title\">\n" : "   <pgc>\n";
        xml += "    <pre>" + CommandsOfPage(layout, titleSets, p) + "</pre>\n";
        xml += "    <vob file=\"" + XmlText(p <= pageFiles.size() ? pageFiles[p - 1] : "") + "\" pause=\"inf\"/>\n";
        for (unsigned b = 0; b < page.buttons.size(); ++b)
            xml += Format("    <button name=\"b%u\">", b + 1) + ButtonCommand(layout, p, b) + "</button>\n";
        xml += "   </pgc>\n";
    }
    xml += "  </menus>\n </vmgm>\n</dvdauthor>\n";
    return xml;
}

std::string SpumuxXml(const MenuLayout& layout, const MenuPage& page, const std::string& highlight,
                      const std::string& select, bool letterbox)
{
    std::string xml =
        Format("<subpictures format=\"%s\">\n <stream>\n", layout.standard == TvStandard::kNtsc ? "NTSC" : "PAL");
    xml += "  <spu start=\"00:00:00.00\" force=\"yes\" highlight=\"" + XmlText(highlight) + "\" select=\"" +
        XmlText(select) + "\">\n";
    for (unsigned b = 0; b < page.buttons.size(); ++b) {
        const MenuButton& button = page.buttons[b];
        const MenuRect& r = letterbox ? button.letterbox : button.frame;
        xml += Format("   <button name=\"b%u\" x0=\"%u\" y0=\"%u\" x1=\"%u\" y1=\"%u\" up=\"b%u\" down=\"b%u\" "
                      "left=\"b%u\" right=\"b%u\"/>\n",
                      b + 1, r.x0, r.y0, r.x1, r.y1, button.up, button.down, button.left, button.right);
    }
    xml += "  </spu>\n </stream>\n</subpictures>\n";
    return xml;
}

ThumbnailSeek ThumbnailSeekFor(std::uint64_t durationMs)
{
    ThumbnailSeek seek;
    const double at = static_cast<double>(durationMs / 10) / 1000.0;
    seek.input = at > kThumbnailSeekMargin ? at - kThumbnailSeekMargin : 0.0;
    seek.skip = at - seek.input;
    return seek;
}

namespace {

// The page on the square-pixel canvas, up to its last drawing step (which ends in ",").
std::string PageDrawing(const MenuLayout& layout, const MenuPage& page, const std::string& fontFile,
                        const std::vector<MenuTextLine>& texts, const std::vector<double>& aspects,
                        const std::vector<double>& skips)
{
    const unsigned w = layout.canvasWidth, h = layout.frameHeight;
    std::string graph = layout.backgroundPicture
        ? Format("[0:v]scale=%u:%u:force_original_aspect_ratio=increase,crop=%u:%u,setsar=1,format=yuv420p[bg0];\n", w,
                 h, w, h)
        : std::string("[0:v]null[bg0];\n");
    for (unsigned t = 0; t < page.titles; ++t) {
        const MenuButton& button = page.buttons[t];
        // The picture keeps its proportions inside the thumbnail, with black bars.
        const double aspect = t < aspects.size() && aspects[t] > 0.0 ? aspects[t] : 4.0 / 3.0;
        unsigned pw = layout.thumbWidth, ph = layout.thumbHeight;
        if (aspect * layout.thumbHeight > layout.thumbWidth)
            ph = std::max(2u, Even(static_cast<unsigned>(layout.thumbWidth / aspect)));
        else
            pw = std::max(2u, Even(static_cast<unsigned>(layout.thumbHeight * aspect)));
        // The first frame at the skip, found by decoding; the last frame stands in for one the
        // title never reaches.
        const double skip = t < skips.size() && skips[t] > 0.0 ? skips[t] : 0.0;
        graph += Format("[%u:v]tpad=stop_mode=clone:stop_duration=%.3f,trim=start=%.3f,trim=end_frame=1,", t + 1,
                        skip + 1.0, skip);
        graph += Format("setpts=PTS-STARTPTS,scale=%u:%u,setsar=1,pad=%u:%u:(ow-iw)/2:(oh-ih)/2:color=black[t%u];\n",
                        pw, ph, layout.thumbWidth, layout.thumbHeight, t + 1);
        MenuRect border{button.canvas.x0 - 2, button.canvas.y0 - 2, button.canvas.x1 + 2, button.canvas.y1 + 2};
        graph +=
            Format("[bg%u][t%u]overlay=x=%u:y=%u:eof_action=repeat,", t, t + 1, button.canvas.x0, button.canvas.y0);
        graph += Box(border, "0xC8D2E6", "2");
        graph += Format("[bg%u];\n", t + 1);
    }
    graph += Format("[bg%u]", page.titles);
    for (unsigned b = page.titles; b < page.buttons.size(); ++b)
        graph += Box(page.buttons[b].canvas, "0x2C4474", "fill") + ",";
    // On a picture, each text stands on a darker band of its own, so that it stays readable.
    for (const MenuTextLine& line : texts) {
        if (!layout.backgroundPicture || !line.onBackground)
            continue;
        const unsigned pad = std::max(4u, line.size / 4);
        const unsigned half = line.width / 2 + pad;
        const unsigned x0 = line.centreX > half ? line.centreX - half : 0;
        const unsigned y0 = line.y > pad / 2 ? line.y - pad / 2 : 0;
        const MenuRect band{x0, y0, std::min(line.centreX + half, w - 1),
                            std::min(y0 + line.size * 5 / 4 + pad, h - 1)};
        graph += Box(band, "black@0.55", "fill") + ",";
    }
    for (const MenuTextLine& line : texts)
        graph += Text(fontFile, line.file, line.size, line.centreX, line.y) + ",";
    return graph;
}

unsigned HighlightThickness(const MenuLayout& layout) { return std::max(4u, layout.frameHeight / 120); }

}  // namespace

std::string PageFilterGraph(const MenuLayout& layout, const MenuPage& page, const std::string& fontFile,
                            const std::vector<MenuTextLine>& texts, const std::vector<double>& aspects,
                            const std::vector<double>& skips)
{
    const unsigned h = layout.frameHeight;
    std::string graph = PageDrawing(layout, page, fontFile, texts, aspects, skips);
    graph += Format("scale=%u:%u,setsar=%s[v]\n", layout.frameWidth, h,
                    layout.standard == TvStandard::kNtsc ? (layout.wide ? "32/27" : "8/9")
                                                         : (layout.wide ? "64/45" : "16/15"));
    return graph;
}

std::string PreviewFilterGraph(const MenuLayout& layout, const MenuPage& page, const std::string& fontFile,
                               const std::vector<MenuTextLine>& texts, const std::vector<double>& aspects,
                               const std::vector<double>& skips)
{
    std::string graph = PageDrawing(layout, page, fontFile, texts, aspects, skips);
    if (!page.buttons.empty()) {
        // The first button's highlight, from the frame's pixels back onto the canvas.
        const MenuRect& frame = page.buttons[0].frame;
        auto x = [&](unsigned fx) { return fx * layout.canvasWidth / layout.frameWidth; };
        const std::string t = Format("%u", HighlightThickness(layout));
        graph += Box({x(frame.x0), frame.y0, x(frame.x1), frame.y1}, "0xFFD200", t.c_str()) + ",";
    }
    return graph + "setsar=1[v]\n";
}

std::string HighlightFilterGraph(const MenuLayout& layout, const MenuPage& page, bool letterbox)
{
    const unsigned thickness = HighlightThickness(layout);
    // drawbox blends into a transparent picture without making it opaque: the boxes are drawn
    // on black, which then becomes transparent again.
    std::string highlight = "[0:v]format=rgb24,split=2[h0][s0];\n[h0]";
    std::string select = "[s0]";
    for (unsigned b = 0; b < page.buttons.size(); ++b) {
        const char* sep = b == 0 ? "" : ",";
        const std::string t = Format("%u", thickness);
        const MenuRect& r = letterbox ? page.buttons[b].letterbox : page.buttons[b].frame;
        highlight += sep + Box(r, "0xFFD200", t.c_str());
        select += sep + Box(r, "0xFF3C28", t.c_str());
    }
    const char* transparent = ",format=rgba,colorkey=black:0.01:0";
    return highlight + transparent + "[h];\n" + select + transparent + "[s]\n";
}

// An empty result makes Text ask for the Sans family by name.
std::string MenuFontFile()
{
    for (const char* font :
         {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"})
        if (access(font, R_OK) == 0)
            return font;
    return "";
}
