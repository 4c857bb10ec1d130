/*
 * Measures menu text with FreeType and fits it into the room a menu layout gives. PageTextLines
 * drives the work for one page: it fits the heading, the title labels and the button words, and
 * returns each line with its size, centre and top. The fitting functions try one line first, then
 * two lines, and cut with an ellipsis last. All of them rest on TextMeasure::Width, which falls
 * back to an estimate when no font could be opened, so fitting works without one.
 */
#include "jobs/menu_text.h"

#include <algorithm>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

constexpr char kEllipsis[] = "\xE2\x80\xA6";

// The code points of UTF-8 text; a byte that starts no valid sequence stands for itself as U+FFFD.
std::u32string Decode(std::string_view text)
{
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        // The lead byte tells the length; 0 marks a continuation byte, which cannot start a
        // character. For E2 80 A6 the length is 3, and the bits 2, 0 and 0x26 join to 0x2026, the
        // ellipsis.
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        char32_t code = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
        // The length check comes first, so a sequence broken off at the end of the text is not
        // read past it.
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        out += valid ? code : U'\uFFFD';
        // After a bad sequence only one byte is skipped, so a valid character right behind it is
        // still found.
        i += valid ? length : 1;
    }
    return out;
}

// Byte offsets where the characters of `text` start, and its end.
std::vector<std::size_t> CharacterStarts(std::string_view text)
{
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    // With the end included, starts[n] is the byte length of the first n characters, and
    // starts.size() - 1 is the number of characters.
    starts.push_back(text.size());
    return starts;
}

std::string TrimBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    // Without this return, substr would throw for text that is empty or all blanks.
    if (first == std::string_view::npos)
        return "";
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

bool Fits(const TextMeasure& measure, std::string_view text, unsigned size, unsigned width)
{
    return measure.Width(text, size) <= width;
}

// The longest start of `text` (whole characters) that fits with an ellipsis after it.
std::string CutEnd(const TextMeasure& measure, std::string_view text, unsigned size, unsigned width)
{
    const std::vector<std::size_t> starts = CharacterStarts(text);
    // Goes from the whole text downwards, so the first cut that fits is the longest. The blanks
    // before the ellipsis are trimmed, and if not even one character fits, the ellipsis stands
    // alone, whatever its width.
    for (std::size_t n = starts.size() - 1; n > 0; --n) {
        std::string cut = TrimBlanks(text.substr(0, starts[n])) + kEllipsis;
        if (Fits(measure, cut, size, width))
            return cut;
    }
    return kEllipsis;
}

// Start and end of `text` with an ellipsis between them: the end takes up to half the room,
// the start what is left.
std::string CutMiddle(const TextMeasure& measure, std::string_view text, unsigned size, unsigned width)
{
    const std::vector<std::size_t> starts = CharacterStarts(text);
    const std::size_t count = starts.size() - 1;
    const unsigned ellipsis = measure.Width(kEllipsis, size);
    // The subtraction is unsigned and would wrap if the ellipsis were wider than the line.
    const unsigned room = width > ellipsis ? width - ellipsis : 0;
    std::size_t tailFrom = count;  // the end kept begins at this character
    while (tailFrom > 1 && measure.Width(text.substr(starts[tailFrom - 1]), size) <= room / 2)
        --tailFrom;
    // A word the end begins inside of is kept whole when it is not much longer.
    const std::size_t blank = text.rfind(' ', starts[tailFrom]);
    // With a width of 100 and an ellipsis of 10, the room is 90: the end takes up to 45 by
    // characters, but may grow to 60 to begin at a whole word. lower_bound turns the byte offset
    // back into a character index, which works because starts ascends.
    if (blank != std::string_view::npos && blank + 1 < starts[tailFrom] &&
        measure.Width(text.substr(blank + 1), size) <= room * 2 / 3)
        tailFrom = static_cast<std::size_t>(std::lower_bound(starts.begin(), starts.end(), blank + 1) - starts.begin());
    const std::string tail = TrimBlanks(text.substr(starts[tailFrom]));
    // Starting at tailFrom keeps the two parts from overlapping, so no character appears twice. If
    // no start fits beside the end, the text is cut at its end instead.
    for (std::size_t n = tailFrom; n > 0; --n) {
        std::string cut = TrimBlanks(text.substr(0, starts[n])) + kEllipsis + tail;
        if (Fits(measure, cut, size, width))
            return cut;
    }
    return CutEnd(measure, text, size, width);
}

std::string Cut(const TextMeasure& measure, std::string_view text, unsigned size, unsigned width, CutAt at)
{
    return at == CutAt::kMiddle ? CutMiddle(measure, text, size, width) : CutEnd(measure, text, size, width);
}

// Two lines at `size`: broken at a blank where both fit, the longer line as short as can be;
// else the first line as full as it gets and the rest cut.
FittedText TwoLines(const TextMeasure& measure, std::string_view text, unsigned width, unsigned size, CutAt at)
{
    // The text must not be empty, because the fallback by characters reads starts[1]. FitLabel
    // meets this by trying one line first, where empty text has width 0 and fits.
    FittedText fitted;
    fitted.size = size;
    unsigned best = ~0u;
    for (std::size_t blank = text.find(' '); blank != std::string_view::npos; blank = text.find(' ', blank + 1)) {
        const std::string first = TrimBlanks(text.substr(0, blank)), second = TrimBlanks(text.substr(blank + 1));
        if (first.empty() || second.empty())
            continue;
        const unsigned longer = std::max(measure.Width(first, size), measure.Width(second, size));
        // At 10 pixels a character, "aaa bb cccc" gives 70 for the break after "aaa" and 60 for
        // the one after "bb", so the second wins. On a tie the earlier break stays.
        if (longer <= width && longer < best) {
            best = longer;
            fitted.lines = {first, second};
        }
    }
    if (!fitted.lines.empty())
        return fitted;

    // The first line: the most words that fit, else the most characters.
    std::size_t end = 0;
    for (std::size_t blank = text.find(' '); blank != std::string_view::npos; blank = text.find(' ', blank + 1)) {
        const std::string first = TrimBlanks(text.substr(0, blank));
        if (first.empty())
            continue;
        if (!Fits(measure, first, size, width))
            break;
        end = blank;
    }
    // Not even the first word fits, so the line is broken inside it. It takes at least one
    // character, even one that is too wide, so that the line is not empty.
    if (end == 0) {
        const std::vector<std::size_t> starts = CharacterStarts(text);
        std::size_t n = 1;
        while (n + 1 < starts.size() && Fits(measure, text.substr(0, starts[n + 1]), size, width))
            ++n;
        end = starts[n];
    }
    const std::string first = TrimBlanks(text.substr(0, end)), rest = TrimBlanks(text.substr(end));
    fitted.lines = {first};
    // A single word too wide at the caller's size can fit whole at this smaller one; the result
    // then has one line, so callers must not count on two.
    if (rest.empty())
        return fitted;
    fitted.cut = !Fits(measure, rest, size, width);
    fitted.lines.push_back(fitted.cut ? Cut(measure, rest, size, width, at) : rest);
    return fitted;
}

// What a bottom-row or streams-page button says, in the language of `words`; a language by its
// code, as players show it: "DE".
std::string ButtonWord(const MenuButton& button, const MenuWords& words)
{
    switch (button.kind) {
    case MenuButton::Kind::kBack: return words[MenuWord::kBack];
    case MenuButton::Kind::kPlayAll: return words[MenuWord::kPlayAll];
    case MenuButton::Kind::kNext: return words[MenuWord::kNext];
    case MenuButton::Kind::kStreams: return words[MenuWord::kAudioAndSubtitles];
    case MenuButton::Kind::kSubtitlesOff: return words[MenuWord::kSubtitlesOff];
    case MenuButton::Kind::kAudio:
    case MenuButton::Kind::kSubtitle: {
        std::string code;
        // Only ASCII letters are raised, without regard to the locale. The code must end in a NUL.
        for (const char* c = button.language; *c != '\0'; ++c)
            code += static_cast<char>(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c);
        return code;
    }
    case MenuButton::Kind::kTitle: break;
    }
    return "";
}

}  // namespace

std::string MenuLine(std::string_view text)
{
    std::string line;
    // Control characters such as line breaks become blanks. The cast matters where char is signed:
    // the bytes of UTF-8 characters would be negative there, count as below 0x20 and be lost.
    for (char c : text)
        line += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    return TrimBlanks(line);
}

std::string TitleSetLabel(const ProjectRecord& record, std::uint32_t index)
{
    std::string label = MenuLine(record.TitleLabel[index]);
    // A label of nothing but blanks or control characters is empty by now and counts as none.
    if (label.empty())
        label = MenuLabel(record.TitlePath[index], ~0u, index + 1);
    return label;
}

std::string MenuHeading(const ProjectRecord& record)
{
    std::string heading = MenuLine(record.MenuTitle);
    return heading.empty() ? MenuLine(record.FolderName) : heading;
}

TextMeasure::TextMeasure(const std::string& fontFile)
{
    // Library and Face are set together at the end or not at all, so a null Face tells Width to
    // estimate.
    if (fontFile.empty())
        return;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return;
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontFile.c_str(), 0, &face) != 0) {
        FT_Done_FreeType(library);
        return;
    }
    Library = library;
    Face = face;
}

TextMeasure::~TextMeasure()
{
    // The face goes first: FT_Done_FreeType also frees the library's faces, and FT_Done_Face would
    // then work on freed memory.
    if (Face != nullptr)
        FT_Done_Face(static_cast<FT_Face>(Face));
    if (Library != nullptr)
        FT_Done_FreeType(static_cast<FT_Library>(Library));
}

TextMeasure::Glyph TextMeasure::Load(char32_t code, unsigned size) const
{
    // Needs a face. The advance depends on the size, so the size is part of the key. Though const,
    // this changes the cache, SizeSet and the face, so one TextMeasure must not be used by two
    // threads at once without a lock.
    const auto key = std::make_pair(size, code);
    if (auto found = Glyphs.find(key); found != Glyphs.end())
        return found->second;
    FT_Face face = static_cast<FT_Face>(Face);
    if (SizeSet != size && FT_Set_Pixel_Sizes(face, 0, size) == 0)
        SizeSet = size;
    Glyph glyph{FT_Get_Char_Index(face, code), 0};
    // Advances come in 64ths of a pixel: 640 >> 6 is 10 pixels. A glyph that fails to load is kept
    // with advance 0 and not tried again.
    if (FT_Load_Glyph(face, glyph.index, FT_LOAD_DEFAULT) == 0)
        glyph.advance = face->glyph->advance.x >> 6;
    Glyphs.emplace(key, glyph);
    return glyph;
}

unsigned TextMeasure::Width(std::string_view text, unsigned size) const
{
    const std::u32string codes = Decode(text);
    // The estimate is seven tenths of the size for each character: 10 characters at size 20 give
    // 140.
    if (Face == nullptr)
        return static_cast<unsigned>(codes.size() * size * 7 / 10);
    FT_Face face = static_cast<FT_Face>(Face);
    long width = 0;
    unsigned previous = 0;
    for (char32_t code : codes) {
        const Glyph glyph = Load(code, size);
        if (previous != 0 && glyph.index != 0 && FT_HAS_KERNING(face)) {
            // Load returns a cached glyph without touching the face, which may still be set to
            // another size; kerning is read at the face's current size.
            if (SizeSet != size && FT_Set_Pixel_Sizes(face, 0, size) == 0)
                SizeSet = size;
            FT_Vector delta{};
            if (FT_Get_Kerning(face, previous, glyph.index, FT_KERNING_DEFAULT, &delta) == 0 && delta.x > 0)
                width += delta.x >> 6;
        }
        width += glyph.advance;
        previous = glyph.index;
    }
    return static_cast<unsigned>(std::max(0L, width));
}

FittedText FitLabel(const TextMeasure& measure, std::string_view text, unsigned width, unsigned size,
                    unsigned twoLineSize, CutAt cut)
{
    if (Fits(measure, text, size, width)) {
        FittedText fitted;
        fitted.lines = {std::string(text)};
        fitted.size = size;
        return fitted;
    }
    return TwoLines(measure, text, width, twoLineSize, cut);
}

std::vector<FittedText> FitPageLabels(const TextMeasure& measure, const std::vector<std::string>& labels,
                                      unsigned width, unsigned size, unsigned twoLineSize)
{
    std::vector<FittedText> fitted;
    for (const std::string& label : labels)
        fitted.push_back(FitLabel(measure, label, width, size, twoLineSize));
    std::vector<bool> alike(labels.size(), false);
    // Finds different labels that look the same once cut, such as two long names that differ only
    // in a number at the end. They are cut again in the middle so that the end shows. All are
    // marked before the first is refitted, else its new text would no longer match its partner's,
    // and the partner would stay as it was.
    for (std::size_t i = 0; i < labels.size(); ++i)
        for (std::size_t j = 0; j < labels.size(); ++j)
            if (i != j && fitted[i].cut && fitted[i].lines == fitted[j].lines && labels[i] != labels[j])
                alike[i] = true;
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (alike[i])
            fitted[i] = FitLabel(measure, labels[i], width, size, twoLineSize, CutAt::kMiddle);
    return fitted;
}

FittedText FitHeading(const TextMeasure& measure, std::string_view text, unsigned width, unsigned size)
{
    // At size 40 this tries 40 down to 30, then two lines at 24. The lower limit of at least 1
    // ends the loop, since an unsigned size is never below 0.
    for (unsigned s = size; s >= std::max(1u, size * 3 / 4); --s) {
        if (Fits(measure, text, s, width)) {
            FittedText fitted;
            fitted.lines = {std::string(text)};
            fitted.size = s;
            return fitted;
        }
    }
    return TwoLines(measure, text, width, std::max(1u, size * 3 / 5), CutAt::kEnd);
}

MenuRect LabelRoom(const MenuLayout& layout, const MenuButton& button)
{
    // For a button from x 100 to 199 and a label width of 120, the centre is 149 and the room runs
    // from 89 to 209. The left side stops at 0 instead of wrapping.
    const unsigned centre = (button.canvas.x0 + button.canvas.x1) / 2;
    const unsigned half = layout.labelWidth / 2;
    return {centre > half ? centre - half : 0, button.canvas.y1 + 3, centre + half,
            button.canvas.y1 + 2 * layout.labelSize};
}

FittedText FitButtonText(const TextMeasure& measure, std::string_view text, unsigned width, unsigned height,
                         unsigned size)
{
    const unsigned half = std::max(1u, size / 2);
    auto oneLine = [&](unsigned from, unsigned to, FittedText* fitted) {
        for (unsigned s = from; s >= to; --s) {
            if (Fits(measure, text, s, width)) {
                fitted->lines = {std::string(text)};
                fitted->size = s;
                return true;
            }
        }
        return false;
    };
    FittedText fitted;
    // With size 24 and height 46, the tries are one line at 24 to 18, two lines at 20 to 12, one
    // line at 18 to 12, and last a cut line at 12.
    if (oneLine(size, std::max(1u, size * 3 / 4), &fitted))
        return fitted;
    // Two lines and the gap between them in the button's height, at most, broken at a blank:
    // a word is never broken in two.
    for (unsigned s = std::max(1u, height * 10 / 23); s >= half; --s) {
        fitted = TwoLines(measure, text, width, s, CutAt::kEnd);
        const std::size_t first = fitted.lines[0].size();
        // TwoLines may also break inside a word. Its first line must therefore be the start of the
        // text with a blank right after it, or the result is refused.
        if (!fitted.cut && fitted.lines.size() == 2 && text.substr(0, first) == fitted.lines[0] &&
            text.size() > first && text[first] == ' ')
            return fitted;
    }
    if (oneLine(size * 3 / 4, half, &fitted))
        return fitted;
    fitted.size = half;
    fitted.lines = {CutEnd(measure, text, half, width)};
    fitted.cut = true;
    return fitted;
}

std::vector<MenuTextLine> PageTextLines(const MenuLayout& layout, const MenuPage& page, const TextMeasure& measure,
                                        const std::string& heading, const std::vector<std::string>& labels,
                                        const MenuWords& words)
{
    std::vector<MenuTextLine> lines;
    auto add = [&](const std::string& text, unsigned size, unsigned centreX, unsigned y) {
        lines.push_back({text, size, centreX, y, measure.Width(text, size), "", true});
    };
    const unsigned w = layout.canvasWidth;
    const FittedText top = FitHeading(measure, page.streams ? words[MenuWord::kAudioAndSubtitles] : heading,
                                      layout.headingWidth, layout.headingSize);
    if (top.lines.size() == 1) {
        // A heading shrunk from 40 to 30 moves down by 5, so it stays centred in the height meant
        // for the full size.
        add(top.lines[0], top.size, w / 2, layout.headingY + (layout.headingSize - top.size) / 2);
    } else {
        for (std::size_t i = 0; i < top.lines.size(); ++i)
            add(top.lines[i], top.size, w / 2, layout.headingY + static_cast<unsigned>(i) * top.size * 6 / 5);
    }

    // The streams page's row headings, over the first button of their rows.
    auto rowHeading = [&](bool (*inRow)(MenuButton::Kind), const std::string& text, unsigned y) {
        // The text is placed by its centre, so adding half its width to the button's left edge
        // aligns the two on the left. A row without buttons gets no heading.
        for (const MenuButton& button : page.buttons)
            if (inRow(button.kind)) {
                add(text, layout.labelSize, button.canvas.x0 + measure.Width(text, layout.labelSize) / 2, y);
                return;
            }
    };
    if (page.streams) {
        rowHeading([](MenuButton::Kind kind) { return kind == MenuButton::Kind::kAudio; }, words[MenuWord::kAudio],
                   page.audioHeadingY);
        rowHeading(
            [](MenuButton::Kind kind) {
                return kind == MenuButton::Kind::kSubtitle || kind == MenuButton::Kind::kSubtitlesOff;
            },
            words[MenuWord::kSubtitles], page.subtitleHeadingY);
    }

    // Labels must begin with this page's first title. If there are fewer than the page has titles,
    // the missing ones are empty, so fitted has an entry for each title button below.
    std::vector<std::string> pageLabels(labels.begin(),
                                        labels.begin() + std::min<std::size_t>(labels.size(), page.titles));
    pageLabels.resize(page.titles);
    const std::vector<FittedText> fitted =
        FitPageLabels(measure, pageLabels, layout.labelWidth, layout.labelSize, layout.labelTwoLineSize);
    for (unsigned t = 0; t < page.titles; ++t) {
        const MenuButton& button = page.buttons[t];
        const unsigned centre = (button.canvas.x0 + button.canvas.x1) / 2;
        const FittedText& label = fitted[t];
        if (label.lines.size() == 1) {
            add(label.lines[0], label.size, centre, button.canvas.y1 + layout.labelSize / 2);
            continue;
        }
        for (std::size_t i = 0; i < label.lines.size(); ++i)
            add(label.lines[i], label.size, centre,
                button.canvas.y1 + layout.labelSize / 5 + static_cast<unsigned>(i) * label.size * 11 / 10);
    }

    // The title buttons must come first in page.buttons; the rest carry words or language codes.
    for (unsigned b = page.titles; b < page.buttons.size(); ++b) {
        const MenuButton& button = page.buttons[b];
        const unsigned height = button.canvas.y1 - button.canvas.y0 + 1;
        // Canvas edges are inclusive, hence the + 1. The button must be wider than half the text
        // size, or this unsigned value wraps.
        const unsigned room = button.canvas.x1 - button.canvas.x0 + 1 - layout.buttonTextSize / 2;
        const FittedText text = FitButtonText(measure, ButtonWord(button, words), room, height, layout.buttonTextSize);
        const unsigned centre = (button.canvas.x0 + button.canvas.x1) / 2;
        const unsigned step = text.size * 11 / 10;
        // Two lines of size 20 have a step of 22 and are 42 tall; in a height of 46 the first
        // starts 2 below the button's top.
        const unsigned tall = text.size + step * static_cast<unsigned>(text.lines.size() - 1);
        for (std::size_t i = 0; i < text.lines.size(); ++i) {
            add(text.lines[i], text.size, centre,
                button.canvas.y0 + (height + 1 > tall ? (height + 1 - tall) / 2 : 0) + static_cast<unsigned>(i) * step);
            // Lines from add count as lying on the background; these lie on a button, so the flag
            // is cleared on the line just added.
            lines.back().onBackground = false;
        }
    }
    return lines;
}
