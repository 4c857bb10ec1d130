// The texts on the title menu's pages: which label each title set gets and the heading, and how
// they are fitted into the room the layout gives them, measured with the font that draws them.
#pragma once

#include "jobs/menu_words.h"
#include "jobs/project_record.h"
#include "jobs/title_menu.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// `text` as one line of a menu: control characters as spaces, blanks at either end removed.
std::string MenuLine(std::string_view text);
// The label of title set `index`: the one the user gave, else its file name without folder
// and extension; "Title <n>" when nothing is left of either.
std::string TitleSetLabel(const ProjectRecord& record, std::uint32_t index);
// The menu's heading: the MenuTitle setting, else the project name.
std::string MenuHeading(const ProjectRecord& record);

// Widths of UTF-8 text in pixels as ffmpeg's drawtext sets it in a font file at a pixel size:
// the glyphs' advances, rounded down to whole pixels as drawtext rounds them, and the font's
// kerning where it widens a pair. Without a font file that FreeType can read (an empty name:
// fontconfig's choice, unknown here) the width is estimated at seven tenths of the size a
// character, as bold sans serif type runs.
class TextMeasure {
public:
    explicit TextMeasure(const std::string& fontFile);
    ~TextMeasure();
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;

    bool FromFont() const { return Face != nullptr; }
    unsigned Width(std::string_view text, unsigned size) const;

private:
    struct Glyph {
        unsigned index;
        long advance;
    };
    Glyph Load(char32_t code, unsigned size) const;

    void* Library = nullptr;
    void* Face = nullptr;
    mutable unsigned SizeSet = 0;
    mutable std::map<std::pair<unsigned, char32_t>, Glyph> Glyphs;
};

// A text fitted into its room: one line, or two, in the size they are drawn in.
struct FittedText {
    std::vector<std::string> lines;
    unsigned size = 0;
    bool cut = false;  // an ellipsis stands for what did not fit
};

// Where a text too long for its room loses characters: at its end, or in its middle so that
// both its start and its end stay.
enum class CutAt { kEnd, kMiddle };

// `text` on one line of `width` pixels at `size`; else on two lines at `twoLineSize`, broken at
// a blank so that both lines fit, as evenly as can be; else the first line as many words as fit
// (a word longer than the line: as many characters) and the rest cut to the second line.
FittedText FitLabel(const TextMeasure& measure, std::string_view text, unsigned width, unsigned size,
                    unsigned twoLineSize, CutAt cut = CutAt::kEnd);
// The labels of one page: those that would be cut to the same lines as another, different one
// are cut in the middle instead, so that their differing ends stay.
std::vector<FittedText> FitPageLabels(const TextMeasure& measure, const std::vector<std::string>& labels,
                                      unsigned width, unsigned size, unsigned twoLineSize);
// The heading: one line at `size`, or at a size down to three quarters of it; else two lines
// at three fifths of it (the room of one line at full size), cut on the second line when even
// those do not hold it.
FittedText FitHeading(const TextMeasure& measure, std::string_view text, unsigned width, unsigned size);

// One line of text on a page: centred on `centreX`, its top at `y`, `width` pixels wide as
// measured. `file` is where the step wrote `text` for drawtext.
struct MenuTextLine {
    std::string text;
    unsigned size = 0, centreX = 0, y = 0, width = 0;
    std::string file;
    bool onBackground = true;  // drawn on the background (the bottom row's on their buttons)
};

// The room a title button's label has on the canvas: the width of its column (less the gap
// between columns), from under the thumbnail down to the next row.
MenuRect LabelRoom(const MenuLayout& layout, const MenuButton& button);
// A bottom-row button's word: one line of `width` pixels at `size`, or at a size down to three
// quarters of it; else two lines broken at a blank that the button's `height` holds, at the
// largest size they fit in, down to half of `size`; else one line down to half of `size`, cut
// at its end when even that does not hold it. A word is never broken inside.
FittedText FitButtonText(const TextMeasure& measure, std::string_view text, unsigned width, unsigned height,
                         unsigned size);
// Every text line of a page in drawing order: the heading, each title's label, the bottom row's
// words ("Back", "Play all", "Audio and subtitles", "Next" in the language of `words`), each
// centred in its button. The streams page has its own heading, its rows' headings, its language
// buttons by their codes ("EN") and "Off", in the words' language too. `labels` are the full
// labels of the page's titles.
std::vector<MenuTextLine> PageTextLines(const MenuLayout& layout, const MenuPage& page, const TextMeasure& measure,
                                        const std::string& heading, const std::vector<std::string>& labels,
                                        const MenuWords& words = EnglishMenuWords());
