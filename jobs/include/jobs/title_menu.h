// The disc's title menu: pages of up to six title buttons (a thumbnail and the title set's name)
// with "Play all" and "Back"/"Next" on a bottom row, as ffmpeg draws them, spumux marks their
// buttons and dvdauthor joins them to the titles. Everything here is text and arithmetic; the
// step that runs the tools is MakeTitleMenu.
#pragma once

#include "jobs/project_record.h"
#include "jobs/step_runner.h"
#include "jobs/title_media.h"

#include <string>
#include <string_view>
#include <vector>

class AuthorLogFilter;
class JobEngine;

constexpr unsigned kTitlesPerMenuPage = 6;
constexpr unsigned kMenuColumns = 3;

// A rectangle in pixels, corners included.
struct MenuRect {
    unsigned x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct MenuButton {
    // kStreams opens the "Audio and subtitles" page, whose buttons choose an audio language
    // (kAudio), a subtitle language (kSubtitle) or no subtitles (kSubtitlesOff).
    enum class Kind { kTitle, kBack, kPlayAll, kNext, kStreams, kAudio, kSubtitle, kSubtitlesOff };
    Kind kind = Kind::kTitle;
    unsigned title = 0;     // 1-based title number of a title button
    char language[3] = "";  // the two-letter code of a kAudio or kSubtitle button
    MenuRect canvas;        // what is drawn, on the square-pixel canvas
    MenuRect frame;         // its highlight, in the 720-pixel-wide frame
    // Its highlight where a 4:3 television letterboxing a 16:9 page shows it (the picture
    // squeezed to three quarters of its height between black bars); on a 4:3 page the frame's.
    MenuRect letterbox;
    // 1-based numbers of the buttons the arrow keys move to.
    unsigned up = 0, down = 0, left = 0, right = 0;
};

struct MenuPage {
    unsigned firstTitle = 0;  // 0-based index of its first title set
    unsigned titles = 0;
    // Title buttons in reading order, then Back (not on the first page), Play all, the streams
    // page's button (when the menu has that page), Next (not on the last page). The streams page
    // has no titles: its audio buttons, its subtitle buttons and Off, then Back.
    std::vector<MenuButton> buttons;
    bool streams = false;  // the "Audio and subtitles" page
    // On the streams page, where the rows' headings ("Audio", "Subtitles") stand on the canvas
    // (their tops; 0 for a row the page does not have).
    unsigned audioHeadingY = 0, subtitleHeadingY = 0;
};

struct MenuLayout {
    TvStandard standard = TvStandard::kPal;
    bool wide = false;
    unsigned frameWidth = 720, frameHeight = 576;
    // ffmpeg draws on square pixels of the menu's display shape, then scales to the frame.
    unsigned canvasWidth = 768;
    unsigned headingY = 0, headingSize = 0;
    unsigned labelSize = 0, buttonTextSize = 0;
    unsigned thumbWidth = 0, thumbHeight = 0;
    // The room of the texts: the heading's width, a label's width (its column), and the size of
    // a label's lines when it takes two.
    unsigned headingWidth = 0, labelWidth = 0, labelTwoLineSize = 0;
    // The background is a picture of the user's (input 0, any size): scaled to cover the canvas,
    // darkened under the texts.
    bool backgroundPicture = false;
    std::vector<MenuPage> pages;
};

// A menu is made for two or more title sets when the setting is on.
bool WantsTitleMenu(const ProjectRecord& record);
// Whether title set `index` is 16:9 on the disc (converted: as converting shapes it; as it is:
// its display aspect).
bool TitleSetIsWide(const ProjectRecord& record, std::uint32_t index, TvStandard standard);
// 16:9 when most title sets are.
bool MenuIsWide(const ProjectRecord& record, TvStandard standard);

struct MenuStreams;
// The menu's pages; with `streams` that have a page, each title page gets a button to the
// "Audio and subtitles" page, which comes after them.
MenuLayout LayOutTitleMenu(unsigned titleSets, TvStandard standard, bool wide, const MenuStreams* streams = nullptr);
// Pages of title buttons of a menu of `titleSets`.
unsigned MenuPageCount(unsigned titleSets);
// The layout's pages of title buttons (all but the streams page).
unsigned TitlePageCount(const MenuLayout& layout);

// The title set's file name without folder and extension, control characters as spaces, cut to
// `maxChars` characters (an ellipsis marking the cut); "Title <n>" when nothing is left.
std::string MenuLabel(const char* path, unsigned maxChars, unsigned titleNumber);
// `text` cut to `maxChars` characters of UTF-8, the last one an ellipsis when cut.
std::string FitText(std::string_view text, unsigned maxChars);

// A value inside an ffmpeg filter graph (an option value, then the graph's own quoting).
std::string FilterValue(std::string_view value);
std::string XmlText(std::string_view text);

// dvdauthor's project for one title set read from standard input: its title, with a chapter at
// every point of `chapters` (and cells without a chapter at `extraCellsMs`, see TitleVobXml),
// the audio streams of `media` (their languages, the default one started) and the subpicture
// streams' lines and commands (see TitlesHead), returns to the menu at its end; the title set's
// Menu key opens it. Its menu is in `menuLanguage` (a two-letter code; empty: none given).
std::string TitleSetXml(TvStandard standard, bool wide, const std::string& chapters,
                        const std::vector<std::uint64_t>& extraCellsMs = {}, const TitleMedia* media = nullptr,
                        const std::string& subpictures = "", const std::string& subpicturePre = "",
                        const std::string& menuLanguage = "");
// dvdauthor's project for the menu pages `pageFiles` (one per page), which also indexes the
// title sets already in the folder. A 16:9 menu's pages carry two subpicture streams: 0 for a
// widescreen television, 1 for a 4:3 one that letterboxes. `language` (a two-letter code, empty:
// none) is the menu's language, which the disc's IFO carries for a player's menu-language choice.
std::string MenuXml(const MenuLayout& layout, unsigned titleSets, const std::vector<std::string>& pageFiles,
                    const std::string& language = "");
// spumux's description of page `page`'s buttons with their highlight and select pictures;
// with `letterbox`, the buttons' letterbox rectangles (a 16:9 page's second subpicture stream).
std::string SpumuxXml(const MenuLayout& layout, const MenuPage& page, const std::string& highlight,
                      const std::string& select, bool letterbox = false);

// Where a title set's thumbnail comes from: the frame a tenth into it. ffmpeg opens the file
// `input` seconds in (0: at its start), a margin before that point, and the page's graph skips
// the remaining `skip` seconds frame by frame, so that a file whose key frames lie far apart
// (a .ts, a screen recording) still gives the frame at the tenth, not the next key frame after it.
struct ThumbnailSeek {
    double input = 0;
    double skip = 0;
};
constexpr double kThumbnailSeekMargin = 15.0;
ThumbnailSeek ThumbnailSeekFor(std::uint64_t durationMs);

struct MenuTextLine;
// What ffmpeg draws for a page: inputs 0 the background, 1 .. n the page's title sets (opened at
// their ThumbnailSeek's `input`, skipping `skips[i]` seconds more), each shown at its display
// aspect `aspects[i]` (width over height); then the text lines `texts`, each from its file. A
// title that ends before its skip (one of a single frame) shows its last frame.
std::string PageFilterGraph(const MenuLayout& layout, const MenuPage& page, const std::string& fontFile,
                            const std::vector<MenuTextLine>& texts, const std::vector<double>& aspects,
                            const std::vector<double>& skips = {});
// The page as PageFilterGraph draws it, kept on the square-pixel canvas, with the highlight a
// player shows on its first button: what the menu preview shows.
std::string PreviewFilterGraph(const MenuLayout& layout, const MenuPage& page, const std::string& fontFile,
                               const std::vector<MenuTextLine>& texts, const std::vector<double>& aspects,
                               const std::vector<double>& skips = {});
// The display aspect of title set `index` (width over height, as players turn it).
double TitleSetAspect(const TitleMedia& media);
// The transparent highlight and select pictures of a page, as one graph of two outputs; with
// `letterbox`, drawn on the buttons' letterbox rectangles.
std::string HighlightFilterGraph(const MenuLayout& layout, const MenuPage& page, bool letterbox = false);

// The font of a menu in a Latin or Cyrillic script (jobs/menu_language.h picks the font of the
// others), or empty: ffmpeg's fontconfig picks one.
std::string MenuFontFile();

// Draws the pages, marks their buttons and builds the menu and the disc's table of contents in
// `target`, with the first row's status "Making the title menu ..."; the tools' messages reach
// the log through `filter`. Done, failed (a tool failed or could not start, a file could not be
// written) or aborted.
StepOutcome MakeTitleMenu(JobEngine& engine, const char* target, AuthorLogFilter& filter);
