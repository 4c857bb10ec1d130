// The "Audio and subtitles" page: which languages it offers, the commands by which each title
// set follows a choice, and the page's place in the menu's layout, texts and commands.
#include "jobs/menu_streams.h"
#include "jobs/menu_text.h"
#include "jobs/title_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

using Kind = MenuButton::Kind;

// Builds a stream by hand, as the tests need no real file. snprintf cuts a code that is too long
// for the field and still ends it with a null; "" stands for a stream that names no language.
AudioStream Audio(const char* language, AudioRole role = AudioRole::kNormal)
{
    AudioStream stream{};
    std::snprintf(stream.language, sizeof stream.language, "%s", language);
    stream.role = role;
    return stream;
}

SubpictureTrack Subtitle(const char* language, bool forced = false)
{
    SubpictureTrack track;
    std::snprintf(track.language, sizeof track.language, "%s", language);
    track.forced = forced;
    return track;
}

// Feeds ChoicesOf the streams of one or more title sets and compares the lists it merges. Audio
// counts only from a set with at least two streams: in the second case "fr" stands alone in its
// set and is left out, while "de" and "en" come up again in the third set and are not added twice.
TEST(MenuStreams, ThePageOffersTheLanguagesATitleSetCanChooseBetween)
{
    struct Case {
        const char* name;
        std::vector<DiscStreams> sets;
        std::vector<std::string> audio, subtitles;
        // Whether subtitles can be turned off, which is independent of the list of languages: one
        // unnamed subtitle gives an empty list, yet an Off choice and so a page.
        bool off;
        bool page;
    };
    const Case cases[] = {
        {"one audio stream each, no subtitles", {{{Audio("en")}, {}}, {{Audio("de")}, {}}}, {}, {}, false, false},
        {"the languages of title sets with a choice, each once, in order",
         {{{Audio("fr")}, {}}, {{Audio("en"), Audio("de")}, {}}, {{Audio("de"), Audio("en"), Audio("it")}, {}}},
         {"en", "de", "it"},
         {},
         false,
         true},
        {"streams that name no language get no button", {{{Audio(""), Audio("")}, {}}}, {}, {}, false, false},
        {"unnamed subtitles can still be turned off", {{{Audio("en")}, {Subtitle("")}}}, {}, {}, true, true},
        {"subtitles of every title set, forced ones too",
         {{{Audio("en")}, {Subtitle("en"), Subtitle("de", true)}}, {{Audio("en")}, {Subtitle("fr"), Subtitle("en")}}},
         {},
         {"en", "de", "fr"},
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MenuStreams choices = ChoicesOf(c.sets);
        EXPECT_EQ(choices.audio, c.audio);
        EXPECT_EQ(choices.subtitles, c.subtitles);
        EXPECT_EQ(choices.subtitlesOff, c.off);
        EXPECT_EQ(choices.HasPage(), c.page);
    }

    // More languages than the page holds: the first ones, the others counted.
    const char* codes[] = {"aa", "bb", "cc", "dd", "ee", "ff", "gg", "hh", "ii", "jj", "kk", "ll", "mm", "nn"};
    // Only the first set has audio and only the second has subtitles, so the two limits are tested
    // apart: eight audio languages, "aa" to "hh", against fourteen subtitle languages.
    DiscStreams many, more;
    for (unsigned i = 0; i < 8; ++i)
        many.audio.push_back(Audio(codes[i]));
    for (const char* code : codes)
        more.subpictures.push_back(Subtitle(code));
    const MenuStreams full = ChoicesOf({many, more});
    EXPECT_EQ(full.audio.size(), kMaxAudioChoices);
    // The last language kept is the one at the limit in stream order, so the surplus is dropped
    // from the end and not from the front.
    EXPECT_EQ(full.audio.back(), codes[kMaxAudioChoices - 1]);
    // Kept and left out must add up to what was offered. The limits are constants of the code
    // under test, so the test follows a change of them as long as they stay within the 8 and 14
    // languages given here.
    EXPECT_EQ(full.audioLeftOut, 8 - kMaxAudioChoices);
    EXPECT_EQ(full.subtitles.size(), kMaxSubtitleChoices);
    EXPECT_EQ(full.subtitlesLeftOut, 14 - kMaxSubtitleChoices);
}

// The commands are compared as one string, so their order and the single spaces between them count
// as well. In these cases they follow the number of the stream picked, audio before subtitles,
// with the command for Off last.
TEST(MenuStreams, EachTitleSetPicksItsOwnStreamOfTheChosenLanguage)
{
    const unsigned en = LanguageValue("en"), de = LanguageValue("de");
    // The two letters are packed into one number, the first in the high byte: "en" is 101 * 256 +
    // 110 = 25966 and "de" is 100 * 256 + 101 = 25701. Register g4 is compared with this number.
    EXPECT_EQ(en, 'e' * 256u + 'n');
    auto audio = [](unsigned value, unsigned stream) {
        return "if (g4 eq " + std::to_string(value) + ") audio=" + std::to_string(stream) + ";";
    };
    // A subtitle stream that is to be shown carries 64 on top of its index: the third track, index
    // 2, is chosen as 66. The Off command passes the bare index, which selects the stream without
    // displaying it.
    auto subtitle = [](unsigned value, unsigned stream) {
        return "if (g5 eq " + std::to_string(value) + ") subtitle=" + std::to_string(stream) + ";";
    };
    struct Case {
        const char* name;
        DiscStreams streams;
        std::string commands;
    };
    const Case cases[] = {
        {"a single audio stream and no subtitles: nothing to choose", {{Audio("en")}, {}}, ""},
        {"a commentary in the language does not take the main track's place",
         {{Audio("en", AudioRole::kCommentary), Audio("de"), Audio("en")}, {}},
         audio(de, 1) + " " + audio(en, 2)},
        {"a language only a commentary has picks the commentary",
         {{Audio("en"), Audio("de", AudioRole::kCommentary)}, {}},
         audio(en, 0) + " " + audio(de, 1)},
        {"an unnamed stream has no choice; off selects stream 0 unshown",
         {{Audio(""), Audio("de")}, {Subtitle("fr"), Subtitle("")}},
         audio(de, 1) + " " + subtitle(LanguageValue("fr"), 64) + " " + subtitle(kSubtitlesOffValue, 0)},
        {"the full track of a language before its forced one; off keeps the forced one selected",
         {{Audio("en")}, {Subtitle("en"), Subtitle("de", true), Subtitle("de")}},
         subtitle(en, 64) + " " + subtitle(de, 66) + " " + subtitle(kSubtitlesOffValue, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChosenStreamCommands(c.streams), c.commands);
    }
}

// Gives the streams page seven buttons, whose numbers the tests below rely on: audio 1 and 2,
// subtitles 3 to 5, Off 6 and Back 7. Changing a language here shifts the links and the button
// values expected there.
MenuStreams TwoAndThree()
{
    MenuStreams streams;
    streams.audio = {"en", "de"};
    streams.subtitles = {"en", "fr", "de"};
    streams.subtitlesOff = true;
    return streams;
}

// True when the rectangle keeps clear of the outer tenth on each side. The corners are inclusive
// pixels, hence the strict comparison for x1 and y1: with a width of 768, x0 may be 76 at the
// least and x1 691 at the most.
bool Inside(const MenuRect& r, unsigned width, unsigned height)
{
    return r.x0 >= width / 10 && r.x1 < width - width / 10 && r.y0 >= height / 10 && r.y1 < height - height / 10;
}

// Because the corners are inclusive, rectangles that share a single column or row of pixels
// overlap: x1 = 10 against x0 = 10 does, against x0 = 11 does not.
bool Overlap(const MenuRect& a, const MenuRect& b)
{
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

// Seven titles are one more than a title page takes, so the layout has a first page with Next, a
// last one with Back, and the streams page after them. Both standards and both shapes are tried,
// as the canvas differs between them.
TEST(MenuStreams, EveryPageReachesTheStreamsPageWhoseButtonsAllFitAndCanBeReached)
{
    const MenuStreams streams = TwoAndThree();
    for (TvStandard standard : {TvStandard::kPal, TvStandard::kNtsc})
        for (bool wide : {false, true}) {
            SCOPED_TRACE(std::string(standard == TvStandard::kPal ? "PAL" : "NTSC") + (wide ? " 16:9" : " 4:3"));
            const MenuLayout layout = LayOutTitleMenu(7, standard, wide, &streams);
            // An assertion that ends the test, since pages 0 to 2 are indexed below.
            ASSERT_EQ(layout.pages.size(), 3u);
            EXPECT_EQ(TitlePageCount(layout), 2u);
            // Each title page: its titles, then Back, Play all, the streams button, Next, as are.
            const std::vector<Kind> bottoms[] = {{Kind::kPlayAll, Kind::kStreams, Kind::kNext},
                                                 {Kind::kBack, Kind::kPlayAll, Kind::kStreams}};
            for (unsigned p = 0; p < 2; ++p) {
                const MenuPage& page = layout.pages[p];
                std::vector<Kind> bottom;
                // The title buttons come first on a page, so their count is also the index of the
                // first button of the bottom row.
                for (unsigned b = page.titles; b < page.buttons.size(); ++b)
                    bottom.push_back(page.buttons[b].kind);
                EXPECT_EQ(bottom, bottoms[p]) << "page " << p + 1;
            }
            const MenuPage& page = layout.pages[2];
            ASSERT_TRUE(page.streams);
            EXPECT_EQ(page.titles, 0u);
            std::vector<std::string> buttons;
            for (const MenuButton& button : page.buttons)
                buttons.push_back(button.kind == Kind::kAudio              ? std::string("audio ") + button.language
                                      : button.kind == Kind::kSubtitle     ? std::string("subtitle ") + button.language
                                      : button.kind == Kind::kSubtitlesOff ? std::string("off")
                                      : button.kind == Kind::kBack         ? std::string("back")
                                                                           : std::string("other"));
            EXPECT_EQ(buttons,
                      (std::vector<std::string>{"audio en", "audio de", "subtitle en", "subtitle fr", "subtitle de",
                                                "off", "back"}));
            EXPECT_GT(page.audioHeadingY, 0u);
            EXPECT_GT(page.subtitleHeadingY, page.audioHeadingY);

            for (const MenuPage& any : layout.pages) {
                // Inside the title-safe area, apart from each other; every button reached from
                // the first with the arrow keys, every link one the page has.
                std::set<unsigned> reached{1}, next{1};
                for (std::size_t b = 0; b < any.buttons.size(); ++b) {
                    const MenuButton& button = any.buttons[b];
                    EXPECT_TRUE(Inside(button.canvas, layout.canvasWidth, layout.frameHeight)) << b;
                    for (std::size_t other = b + 1; other < any.buttons.size(); ++other)
                        EXPECT_FALSE(Overlap(button.canvas, any.buttons[other].canvas)) << b << " " << other;
                    for (unsigned link : {button.up, button.down, button.left, button.right}) {
                        EXPECT_GE(link, 1u);
                        EXPECT_LE(link, any.buttons.size());
                    }
                }
                while (!next.empty()) {
                    const unsigned at = *next.begin();
                    next.erase(next.begin());
                    const MenuButton& button = any.buttons[at - 1];
                    // The range is tested again because a failed EXPECT does not stop the test,
                    // and a bad link would index outside the buttons. A button enters `next` only
                    // when it is new to `reached`, so the walk ends even though links run in
                    // circles.
                    for (unsigned link : {button.up, button.down, button.left, button.right})
                        if (link >= 1 && link <= any.buttons.size() && reached.insert(link).second)
                            next.insert(link);
                }
                EXPECT_EQ(reached.size(), any.buttons.size());
            }
            // Down from the audio row reaches the subtitles, down from there Back.
            EXPECT_EQ(page.buttons[1].down, 4u);
            // Index 5 is button 6, Off, and 7 is Back. Going up from Back leads to button 3, the
            // first subtitle, and not to the button one came from.
            EXPECT_EQ(page.buttons[5].down, 7u);
            EXPECT_EQ(page.buttons[6].up, 3u);
        }
}

// A MenuStreams that offers nothing must act like passing none at all. Two titles give a single
// page and seven give two, so the menu is compared both with and without page links.
TEST(MenuStreams, WithoutChoicesTheMenuIsAsItWas)
{
    MenuStreams none;
    for (unsigned titleSets : {2u, 7u}) {
        const MenuLayout plain = LayOutTitleMenu(titleSets, TvStandard::kPal, false);
        const MenuLayout withNone = LayOutTitleMenu(titleSets, TvStandard::kPal, false, &none);
        const std::vector<std::string> files(plain.pages.size(), "page.mpg");
        EXPECT_EQ(MenuXml(withNone, titleSets, files), MenuXml(plain, titleSets, files));
        for (std::size_t p = 0; p < plain.pages.size(); ++p)
            EXPECT_EQ(SpumuxXml(withNone, withNone.pages[p], "h.png", "s.png"),
                      SpumuxXml(plain, plain.pages[p], "h.png", "s.png"));
        // g4 holds the chosen audio language, so a menu without choices must not mention it.
        EXPECT_EQ(MenuXml(plain, titleSets, files).find("g4"), std::string::npos);
    }
}

// g0 remembers the page that opened the streams page, and g3 the button to light after a jump, as
// its number times 1024: 1024 is button 1, 4096 button 4, 8192 button 8.
TEST(MenuStreams, ThePagesBackReturnsToThePageThatOpenedItOnItsButton)
{
    const MenuStreams streams = TwoAndThree();
    const MenuLayout layout = LayOutTitleMenu(7, TvStandard::kPal, false, &streams);
    const std::string xml = MenuXml(layout, 7, {"1.mpg", "2.mpg", "3.mpg"});
    // Page 1: six titles, Play all 7, the page's button 8, Next 9; page 2: one title, Back 2,
    // Play all 3, the page's button 4.
    EXPECT_NE(xml.find("<button name=\"b8\">g0 = 1; g3 = 1024; jump menu 3;</button>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<button name=\"b4\">g0 = 2; g3 = 1024; jump menu 3;</button>"), std::string::npos) << xml;
    // Back tests g0 for page 2 and otherwise falls through to page 1, so page 1 needs no test of
    // its own. Each way lights the streams button of that page: 4 on page 2, 8 on page 1.
    EXPECT_NE(xml.find("<button name=\"b7\">if (g0 eq 2) { g3 = 4096; jump menu 2; } g3 = 8192; jump menu 1;</button>"),
              std::string::npos)
        << xml;
    // A language button stays on the page, lit.
    EXPECT_NE(xml.find("<button name=\"b2\">g4 = " + std::to_string(LanguageValue("de")) +
                       "; g3 = 2048; jump menu 3;</button>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<button name=\"b6\">g5 = 1; g3 = 6144; jump menu 3;</button>"), std::string::npos) << xml;
}

// Measures the texts with the menu's font and looks up the button each one lies on. Two titles are
// enough: one title page, which holds the "Audio and subtitles" button, and the streams page.
TEST(MenuStreams, ThePagesWordsFitTheirButtons)
{
    const MenuStreams streams = TwoAndThree();
    const TextMeasure measure(MenuFontFile());
    for (TvStandard standard : {TvStandard::kPal, TvStandard::kNtsc})
        for (bool wide : {false, true}) {
            const MenuLayout layout = LayOutTitleMenu(2, standard, wide, &streams);
            // Gathered over the pages of one layout, because the words looked for at the end are
            // spread over both of them.
            std::vector<std::string> texts;
            for (const MenuPage& page : layout.pages) {
                const std::vector<MenuTextLine> lines =
                    PageTextLines(layout, page, measure, "My films", {"one", "two"});
                for (const MenuTextLine& line : lines) {
                    texts.push_back(line.text);
                    // A line on a button lies within it.
                    for (const MenuButton& button : page.buttons)
                        if (!line.onBackground && line.centreX >= button.canvas.x0 &&
                            line.centreX <= button.canvas.x1 && line.y >= button.canvas.y0 &&
                            line.y <= button.canvas.y1) {
                            // x1 is the button's last pixel, so its width is x1 - x0 + 1; the
                            // line's bottom is held to y1 + 1 in the same way.
                            EXPECT_LE(line.width, button.canvas.x1 - button.canvas.x0 + 1) << line.text;
                            EXPECT_LE(line.y + line.size, button.canvas.y1 + 1) << line.text;
                        }
                }
            }
            // The language codes are given in small letters but are expected on the buttons as
            // capitals.
            for (const char* word : {"Audio and subtitles", "Audio", "Subtitles", "EN", "DE", "FR", "Off", "Back"})
                EXPECT_NE(std::find(texts.begin(), texts.end(), word), texts.end()) << word;
        }
}

}  // namespace
