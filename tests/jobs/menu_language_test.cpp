// The menu's language: which one an empty setting means, the compiled catalogs and their
// reader, the font a language's script needs and what happens without it or its catalog, and
// the words fitted into the menu's buttons.
#include "engine_fixture.h"
#include "jobs/disc_plan.h"
#include "jobs/menu_language.h"
#include "jobs/menu_streams.h"
#include "jobs/menu_text.h"
#include "jobs/mo_catalog.h"
#include "jobs/title_menu.h"
#include "testsupport/dvd_layout.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The environment the language is picked from, in place of the process's.
std::map<std::string, std::string> gEnvironment;

// Answers as getenv does: nullptr for a name that is not in the table, an empty string for one set
// to nothing, so both can be tested. The pointer leads into gEnvironment and holds only until that
// entry changes.
const char* TableEnvironment(const char* name)
{
    auto found = gEnvironment.find(name);
    return found == gEnvironment.end() ? nullptr : found->second.c_str();
}

// An unknown code is reported as a failure and English is returned in its place, so the caller
// gets a usable reference and the test can go on.
const MenuLanguage& Language(const char* code)
{
    const MenuLanguage* language = FindMenuLanguage(code);
    EXPECT_NE(language, nullptr) << code;
    return language != nullptr ? *language : EnglishMenuLanguage();
}

bool CjkFontInstalled()
{
    // One existing file of the list is enough.
    for (const char* font : CjkFontFiles())
        if (PathExists(font))
            return true;
    return false;
}

TEST(MenuLanguage, AnEmptySettingTakesTheProgramsLanguageAsGettextPicksIt)
{
    // The order pinned down here is the setting, then LANGUAGE, LC_ALL, LC_MESSAGES and LANG, with
    // LANGUAGE ignored when the locale is C or absent. In "sv:ja_JP:de" there is no catalog for
    // sv, and ja_JP falls back to ja before de is tried. pt_PT does not fall back to pt_BR, while
    // de_AT@euro loses its territory and modifier. The setting "pt-br" matches in spite of its
    // hyphen and case.
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        const char* setting;
        const char* expected;
    } cases[] = {
        {"nothing set", {}, "", "en"},
        {"LANG", {{"LANG", "fr_FR.UTF-8"}}, "", "fr"},
        {"a territory of its own", {{"LANG", "pt_BR.UTF-8"}}, "", "pt_BR"},
        {"a territory without a catalog of its own", {{"LANG", "pt_PT.UTF-8"}}, "", "en"},
        {"traditional Chinese is no simplified Chinese", {{"LANG", "zh_TW.UTF-8"}}, "", "en"},
        {"a charset", {{"LANG", "zh_CN.GB2312"}}, "", "zh_CN"},
        {"a territory and a modifier", {{"LANG", "de_AT@euro"}}, "", "de"},
        {"LC_MESSAGES before LANG", {{"LC_MESSAGES", "nl_NL.UTF-8"}, {"LANG", "fr_FR.UTF-8"}}, "", "nl"},
        {"LC_ALL before LC_MESSAGES", {{"LC_ALL", "ru_RU.UTF-8"}, {"LC_MESSAGES", "nl_NL.UTF-8"}}, "", "ru"},
        {"an empty LC_ALL counts as unset", {{"LC_ALL", ""}, {"LANG", "it_IT.UTF-8"}}, "", "it"},
        {"LANGUAGE's first language with a catalog", {{"LANGUAGE", "sv:ja_JP:de"}, {"LANG", "en_US.UTF-8"}}, "", "ja"},
        {"LANGUAGE without a known language", {{"LANGUAGE", "sv:fi"}, {"LANG", "pl_PL.UTF-8"}}, "", "pl"},
        {"LANGUAGE in the C locale", {{"LANGUAGE", "ja"}, {"LANG", "C"}}, "", "en"},
        {"LANGUAGE without a locale", {{"LANGUAGE", "ja"}}, "", "en"},
        {"C.UTF-8", {{"LANG", "C.UTF-8"}}, "", "en"},
        {"the setting first", {{"LANG", "fr_FR.UTF-8"}}, "pt-br", "pt_BR"},
        {"a setting naming no language", {{"LANG", "es_ES.UTF-8"}}, "xx", "es"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gEnvironment = c.env;
        EXPECT_STREQ(ChosenMenuLanguage(c.setting, TableEnvironment).code, c.expected);
    }
    // The table is global, so it is emptied for the tests that follow and also pass
    // TableEnvironment.
    gEnvironment.clear();
}

// The catalogs the build compiled, in the folder the program looks in.
TEST(MenuCatalogs, EveryLanguageTranslatesEveryWordAndTheTemplateHoldsThem)
{
    const std::string localeDir = MenuLocaleDir();
    for (const MenuLanguage& language : MenuLanguages()) {
        // English is told by its address, so EnglishMenuLanguage() has to return the very entry of
        // the MenuLanguages() list. It needs no catalog, as its words are the message ids.
        if (&language == &EnglishMenuLanguage())
            continue;
        SCOPED_TRACE(language.code);
        // msgfmt leaves untranslated and fuzzy messages out of the compiled catalog, so a word
        // it holds is translated, even where the translation is spelt as the English ("Audio").
        std::map<std::string, std::string> catalog;
        std::string error;
        // The catalog is read twice, raw here and through MenuWords below, so that a word Load
        // fails to take over shows as a difference.
        ASSERT_TRUE(ReadMoCatalog(MenuCatalogPath(localeDir, language), &catalog, &error)) << error;
        MenuWords words;
        ASSERT_TRUE(words.Load(MenuCatalogPath(localeDir, language), &error)) << error;
        // The words are reached by casting 0 to kMenuWordCount - 1, which needs the enumeration to
        // run without gaps from 0.
        for (std::size_t w = 0; w < kMenuWordCount; ++w) {
            const MenuWord word = static_cast<MenuWord>(w);
            const auto found = catalog.find(EnglishMenuWord(word));
            // Fatal, because the lines below read through the iterator.
            ASSERT_TRUE(found != catalog.end()) << EnglishMenuWord(word) << ": not translated";
            EXPECT_FALSE(found->second.empty());
            EXPECT_EQ(words[word], found->second);
        }
    }
    // Words that were never loaded are the English ones.
    EXPECT_EQ(MenuWords()[MenuWord::kPlayAll], "Play all");

    // A word the table gains without its mark for xgettext would never reach a translator.
    const std::string pot = ReadFile(MENU_POT_PATH);
    ASSERT_FALSE(pot.empty()) << MENU_POT_PATH;
    for (std::size_t w = 0; w < kMenuWordCount; ++w) {
        // The closing quote belongs to the search: without it the entry for "Audio and subtitles"
        // would also satisfy the one for "Audio".
        const std::string msgid = std::string("msgid \"") + EnglishMenuWord(static_cast<MenuWord>(w)) + "\"";
        EXPECT_NE(pot.find(msgid), std::string::npos) << msgid;
    }
}

// Compiles catalogs with the real msgfmt in a folder of its own, so the reader is tested on what
// the build's tool writes.
class MoCatalogTest : public ::testing::Test {
protected:
    // `po` compiled by msgfmt with `options`.
    std::string Compile(const std::string& po, const std::string& options = "")
    {
        const std::string source = dir_ / "in.po";
        // A new name for each call keeps the catalogs compiled earlier; the source file is written
        // over each time.
        const std::string mo = dir_ / ("out" + std::to_string(++made_) + ".mo");
        EXPECT_TRUE(WriteFile(source, po));
        EXPECT_TRUE(Shell("msgfmt " + options + " -o '" + mo + "' '" + source + "'"));
        return mo;
    }

    TempDir dir_{"mo-catalog"};
    int made_ = 0;
};

// Holds one message of each sort: the header under the empty id, a plain translation, a message
// without one, and a plural.
constexpr char kPo[] = R"(msgid ""
msgstr "Content-Type: text/plain; charset=UTF-8\n"
"Plural-Forms: nplurals=2; plural=(n > 1);\n"

msgid "Play all"
msgstr "Tout lire"

msgid "Untranslated"
msgstr ""

msgid "%d title"
msgid_plural "%d titles"
msgstr[0] "%d titre"
msgstr[1] "%d titres"
)";

TEST_F(MoCatalogTest, ReadsEitherByteOrderAndPluralsByTheirSingular)
{
    // Two of the four messages remain. The header is not handed on, msgfmt leaves out the
    // untranslated message, and the plural is found by its singular id with msgstr[0] as its text.
    const std::map<std::string, std::string> expected = {{"Play all", "Tout lire"}, {"%d title", "%d titre"}};
    for (const char* order : {"little", "big"}) {
        SCOPED_TRACE(order);
        std::map<std::string, std::string> messages;
        std::string error;
        // The option makes msgfmt write either order on any machine, so the reader has to tell the
        // order from the file itself.
        ASSERT_TRUE(ReadMoCatalog(Compile(kPo, std::string("--endianness=") + order), &messages, &error)) << error;
        EXPECT_EQ(messages, expected);
    }
}

TEST_F(MoCatalogTest, ADamagedOrMissingCatalogIsRefusedWithAReason)
{
    const std::string good = ReadFile(Compile(kPo));
    // The header is seven 32-bit words, 28 bytes; the patches below need the tables behind it.
    ASSERT_GT(good.size(), 28u);
    // The first original's offset (at the table the header's third word points to) far out.
    std::string outside = good;
    std::uint32_t table = 0;
    // Byte 12 of the header holds the offset of the table of original strings. memcpy is used
    // because a position in a string's bytes need not be aligned for a 32-bit read.
    std::memcpy(&table, outside.data() + 12, 4);
    const std::uint32_t far = 0x7FFFFFF0u;
    // A table entry is a length and then an offset, four bytes each, so table + 4 is the first
    // entry's offset.
    std::memcpy(outside.data() + table + 4, &far, 4);
    // An entry whose length runs over its terminating NUL.
    std::string unterminated = good;
    std::uint32_t length = 0;
    // Entries take eight bytes, so table + 8 is the length of the second one; the first is the
    // header's empty id. With the length one larger, the byte looked at for the terminator is the
    // one after the NUL.
    std::memcpy(&length, unterminated.data() + table + 8, 4);
    length += 1;
    std::memcpy(unterminated.data() + table + 8, &length, 4);

    // Eight bytes hold the magic number and the revision only. Forty bytes pass the 28-byte header
    // but end inside the tables that follow it.
    struct Case {
        const char* what;
        std::string bytes;  // empty: no file
    } cases[] = {
        {"no file", ""},
        {"no catalog", "msgid \"Play all\"\nmsgstr \"Tout lire\"\n"},
        {"cut after its magic number", good.substr(0, 8)},
        {"cut in its tables", good.substr(0, 40)},
        {"an entry outside the file", outside},
        {"an entry without its terminator", unterminated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir_ / "damaged.mo";
        // The same path serves each case, so an earlier file is removed first; for "no file"
        // nothing is written in its place.
        unlink(path.c_str());
        if (!c.bytes.empty()) {
            ASSERT_TRUE(WriteFile(path, c.bytes));
        }
        // Filled beforehand to prove that a refusal empties the map and does not leave old
        // messages in it.
        std::map<std::string, std::string> messages = {{"left", "over"}};
        std::string error;
        EXPECT_FALSE(ReadMoCatalog(path, &messages, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(messages.empty());
    }
}

TEST(MenuSpeech, ALanguageWithoutItsCatalogOrFontIsMadeInEnglishAndSaysWhy)
{
    // An empty folder stands for an installation without catalogs.
    TempDir empty("no-catalogs");
    const char* const noFont[] = {"/nonexistent/NotoSansCJK-Bold.ttc"};
    // English is given the empty folder and still has no problem, as it needs no catalog. Japanese
    // has its catalog here, yet a missing font alone is enough to fall back to English words. The
    // span does not own its font list, so that list has to outlive the case.
    struct Case {
        const char* what;
        const char* setting;
        std::string localeDir;
        std::span<const char* const> cjkFonts;
        const char* language;  // what the words are in
        const char* playAll;
        const char* problem;  // in the one problem line, nullptr: none
    } cases[] = {
        {"English", "en", empty.Path(), CjkFontFiles(), "en", "Play all", nullptr},
        {"French", "fr", MenuLocaleDir(), CjkFontFiles(), "fr", "Tout lire", nullptr},
        {"German without its catalog", "de", empty.Path(), CjkFontFiles(), "en", "Play all", "German words in "},
        {"Japanese without a CJK font", "ja", MenuLocaleDir(), noFont, "en", "Play all", "fonts-noto-cjk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MenuSpeech speech = PrepareMenuSpeech(c.setting, TableEnvironment, c.localeDir, c.cjkFonts);
        EXPECT_STREQ(speech.language->code, c.language);
        EXPECT_EQ(speech.words[MenuWord::kPlayAll], c.playAll);
        // Holds for all four cases, because the words end up in a Latin script in each.
        EXPECT_EQ(speech.font, MenuFontFile()) << "a Latin font for Latin words";
        if (c.problem == nullptr) {
            EXPECT_TRUE(speech.problems.empty());
            continue;
        }
        // Fatal, as the next lines read the first entry.
        ASSERT_EQ(speech.problems.size(), 1u);
        EXPECT_NE(speech.problems[0].find(c.problem), std::string::npos) << speech.problems[0];
        EXPECT_EQ(speech.problems[0].rfind("DECK: The title menu's buttons are in English: ", 0), 0u)
            << speech.problems[0];
    }
    // Here the CJK font list is left to its default.
    const MenuSpeech german = PrepareMenuSpeech("de", TableEnvironment, empty.Path());
    ASSERT_EQ(german.problems.size(), 1u);
    EXPECT_NE(german.problems[0].find(MenuCatalogPath(empty.Path(), Language("de"))), std::string::npos)
        << "the line names the catalog looked for";
}

TEST(MenuSpeech, ChineseAndJapaneseAreDrawnInACjkFont)
{
    // Skipped without a font, because the speech would then fall back to English.
    if (!CjkFontInstalled())
        GTEST_SKIP() << "no CJK font is installed (" << kCjkFontPackage << ")";
    for (const char* code : {"ja", "zh_CN"}) {
        SCOPED_TRACE(code);
        const MenuSpeech speech = PrepareMenuSpeech(code, TableEnvironment, MenuLocaleDir());
        EXPECT_TRUE(speech.problems.empty());
        EXPECT_STREQ(speech.language->code, code);
        EXPECT_NE(speech.font.find("CJK"), std::string::npos) << speech.font;
        // FromFont() tells whether the widths come from the font or from the estimate by character
        // count; only the former shows that the font file can be read.
        EXPECT_TRUE(TextMeasure(speech.font).FromFont()) << "FreeType cannot read " << speech.font;
    }
    // The disc's language field has room for two letters, so the territory of zh_CN is dropped
    // there.
    EXPECT_STREQ(PrepareMenuSpeech("ja", TableEnvironment, MenuLocaleDir()).language->discCode, "ja");
    EXPECT_STREQ(PrepareMenuSpeech("zh_CN", TableEnvironment, MenuLocaleDir()).language->discCode, "zh");
}

// Each language's words stay whole inside their buttons in every menu shape, measured in the
// font they are drawn in: the title pages' bottom row with and without the button to the
// "Audio and subtitles" page, and that page itself.
TEST(MenuSpeech, EveryLanguagesWordsFitTheirButtons)
{
    // Without the font the widths would be estimates and prove nothing about the drawn words.
    if (MenuFontFile().empty())
        GTEST_SKIP() << "the DejaVu fonts are not installed";
    // Two sound tracks, three subtitles and the "off" choice give the streams page each kind of
    // button it can have. The lambda lets the finished choices be const.
    const MenuStreams streams = [] {
        MenuStreams choices;
        choices.audio = {"en", "de"};
        choices.subtitles = {"en", "fr", "de"};
        choices.subtitlesOff = true;
        return choices;
    }();
    for (const MenuLanguage& language : MenuLanguages()) {
        // Only the languages that need the missing font are passed over; the others are still
        // measured.
        if (language.cjk && !CjkFontInstalled())
            continue;
        SCOPED_TRACE(language.code);
        const MenuSpeech speech = PrepareMenuSpeech(language.code, TableEnvironment, MenuLocaleDir());
        // The message is evaluated only on failure, when there is a first problem to show.
        ASSERT_TRUE(speech.problems.empty()) << speech.problems[0];
        const TextMeasure measure(speech.font);
        // What each button says.
        auto said = [&](const MenuButton& button) -> std::string {
            // Language buttons show their two letters in capitals: 'e' - 'a' + 'A' is 'E', so "en"
            // becomes "EN". A title button breaks out of the switch and fails the test, as the
            // loop below begins after the titles.
            switch (button.kind) {
            case MenuButton::Kind::kBack: return speech.words[MenuWord::kBack];
            case MenuButton::Kind::kNext: return speech.words[MenuWord::kNext];
            case MenuButton::Kind::kPlayAll: return speech.words[MenuWord::kPlayAll];
            case MenuButton::Kind::kStreams: return speech.words[MenuWord::kAudioAndSubtitles];
            case MenuButton::Kind::kSubtitlesOff: return speech.words[MenuWord::kSubtitlesOff];
            case MenuButton::Kind::kAudio:
            case MenuButton::Kind::kSubtitle:
                return std::string{static_cast<char>(button.language[0] - 'a' + 'A'),
                                   static_cast<char>(button.language[1] - 'a' + 'A')};
            case MenuButton::Kind::kTitle: break;
            }
            ADD_FAILURE() << "a title button in the bottom row";
            return "";
        };
        // Two standards, two aspects, with and without the streams page: eight menu shapes for
        // each language.
        for (const TvStandard standard : {TvStandard::kPal, TvStandard::kNtsc}) {
            for (const bool wide : {false, true}) {
                // The cast gives both entries of the braced list one type, which the loop needs to
                // deduce it.
                for (const MenuStreams* choices : {static_cast<const MenuStreams*>(nullptr), &streams}) {
                    SCOPED_TRACE(std::string(TvStandardName(standard)) + (wide ? " 16:9" : " 4:3") +
                                 (choices != nullptr ? " with the streams page" : ""));
                    // Back, Play all, the streams page's button and Next
                    const MenuLayout layout = LayOutTitleMenu(7, standard, wide, choices);
                    // The streams page, when there is one, comes last.
                    ASSERT_EQ(layout.pages.back().streams, choices != nullptr);
                    for (const MenuPage& page : layout.pages) {
                        const std::vector<MenuTextLine> lines =
                            PageTextLines(layout, page, measure, "Heading", {}, speech.words);
                        // The page's title buttons come first in the list, page.titles of them;
                        // the rest carry the fixed words.
                        for (std::size_t b = page.titles; b < page.buttons.size(); ++b) {
                            const MenuButton& button = page.buttons[b];
                            const MenuRect& r = button.canvas;
                            std::string drawn;
                            for (const MenuTextLine& line : lines) {
                                const unsigned middle = line.y + line.size / 2;
                                // A line carries no link to its button, so it is matched by place:
                                // its centre has to lie inside the button's rectangle, and lines
                                // drawn on the background do not count.
                                if (line.onBackground || line.centreX < r.x0 || line.centreX > r.x1 || middle < r.y0 ||
                                    middle > r.y1)
                                    continue;
                                // A word set on two lines is joined again with a blank, so that it
                                // can be compared with the unbroken word.
                                drawn += (drawn.empty() ? "" : " ") + line.text;
                                // Both corners belong to the rectangle, hence the + 1: from 10 to
                                // 109 are 100 pixels. In the same way y + size may reach y1 + 1,
                                // the first row below the button.
                                EXPECT_LE(line.width, r.x1 - r.x0 + 1) << line.text;
                                EXPECT_GE(line.y, r.y0) << line.text;
                                EXPECT_LE(line.y + line.size, r.y1 + 1) << line.text;
                                EXPECT_GE(line.size, layout.buttonTextSize / 3) << line.text;
                            }
                            // Catches a button without any line as well, since `drawn` then stays
                            // empty.
                            EXPECT_EQ(drawn, said(button)) << "cut or missing";
                        }
                        if (!page.streams)
                            continue;
                        // The page's heading and its rows' headings, whole and on the canvas.
                        std::vector<std::string> background;
                        for (const MenuTextLine& line : lines)
                            if (line.onBackground) {
                                background.push_back(line.text);
                                // Half the width is rounded up here, so that an odd width cannot
                                // run one pixel over the right edge.
                                EXPECT_LE(line.centreX + (line.width + 1) / 2, layout.canvasWidth) << line.text;
                                EXPECT_GE(line.centreX, line.width / 2) << line.text;
                            }
                        const std::vector<std::string> headings = {speech.words[MenuWord::kAudioAndSubtitles],
                                                                   speech.words[MenuWord::kAudio],
                                                                   speech.words[MenuWord::kSubtitles]};
                        // Compares the order and the number too: the page's heading, then the
                        // headings of its two rows.
                        EXPECT_EQ(background, headings);
                    }
                }
            }
        }
    }
}

}  // namespace

namespace {

// A whole menu made with the real tools in another language: what the page drawing was handed
// (its filter graph and the text files drawtext reads), kept by a stand-in that runs ffmpeg
// after copying them, and the menu language the disc's IFO carries.
class JobsMenuLanguage : public EngineTest {
protected:
    void SetUp() override
    {
        if (!UseRealTools({"ffmpeg", "dvdauthor", "spumux"}))
            return;
        CopyField(record_.TvStandard, "PAL");
        record_.TitleMenu = 1;
        const std::string clip = MakeClip("clip.mpg",
                                          "-f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i "
                                          "sine=sample_rate=48000 -t 1 -target pal-dvd -aspect 4:3");
        for (int i = 0; i < 7; ++i)  // two pages: Play all and Next, then Back and Play all
            AddDvdReadyPalSecond(clip);
        ASSERT_TRUE(MakeDirs(kept_));
        // The job is told to run this script in place of ffmpeg, through record_.Convert below.
        const std::string tool = scratch_ / "keeping-ffmpeg";
        // The script looks through its arguments for a page's filter graph, copies that graph and
        // the text files beside it, and then runs the real ffmpeg with the same arguments. The
        // "-pictures.graph" pattern stands first because `case` takes the first match and those
        // graphs are not wanted. exec replaces the shell, so the job sees ffmpeg's own exit
        // status.
        ASSERT_TRUE(WriteFile(tool,
                              "#!/bin/sh\nfor a in \"$@\"; do\n  case \"$a\" in\n"
                              "  *page*-pictures.graph) ;;\n"
                              "  *page*.graph) cp \"$a\" \"$(dirname \"$a\")\"/page*-text*.txt '" +
                                  kept_ + "'/ ;;\n  esac\ndone\nexec ffmpeg \"$@\"\n"));
        chmod(tool.c_str(), 0755);
        CopyField(record_.Convert, tool.c_str());
    }

    // The variable belongs to the process; left set, it would send later tests to the empty
    // catalog folder.
    void TearDown() override { unsetenv("BURNDECK_LOCALEDIR"); }

    // What the drawing of page `page` drew: each text and the font it was drawn in.
    struct Drawn {
        std::string text, font;
    };
    std::vector<Drawn> DrawnTexts(unsigned page)
    {
        std::vector<Drawn> drawn;
        const std::string graph = ReadFile(kept_ + "/page" + std::to_string(page) + ".graph");
        EXPECT_FALSE(graph.empty()) << "page " << page << " was not drawn";
        // Each search starts one character after the last hit, which finds every drawtext filter
        // of the graph in turn.
        for (std::size_t at = graph.find("drawtext="); at != std::string::npos; at = graph.find("drawtext=", at + 1)) {
            // Expects the options in the order fontfile, textfile, expansion; each value is cut
            // out between its own key and the next.
            const std::size_t font = graph.find("fontfile=", at), file = graph.find(":textfile=", at);
            const std::size_t end = graph.find(":expansion=", at);
            if (font == std::string::npos || file == std::string::npos || end == std::string::npos)
                break;
            // The 10 is the length of ":textfile=", and the 9 below that of "fontfile=".
            const std::string path = graph.substr(file + 10, end - file - 10);
            // The graph names the text file at its original place. Only its last part is used,
            // slash included, to read the copy in kept_.
            drawn.push_back({ReadFile(kept_ + path.substr(path.rfind('/'))), graph.substr(font + 9, file - font - 9)});
        }
        return drawn;
    }

    // scratch_ belongs to the base class and is therefore ready when this is initialised.
    std::string kept_ = scratch_ / "kept";
};

TEST_F(JobsMenuLanguage, TheMenuShowsTheLanguagesWordsInItsFontAndTheDiscNamesTheLanguage)
{
    TempDir noCatalogs("no-catalogs");
    // `words` holds the three texts in the order the checks use them. The German case runs without
    // catalogs and so expects English words, the code "en" on the disc and one log line.
    struct Case {
        const char* what;
        const char* setting;
        bool catalogs;
        std::vector<const char*> words;  // Play all and Next on page 1, Back on page 2
        const char* fontPart;            // in the name of the font file drawn with
        const char* ifoLanguage;
        const char* logged;  // a log line beginning so, once; nullptr: none of them
    } cases[] = {
        {"French", "fr", true, {"Tout lire", "Suivant", "Retour"}, "DejaVu", "fr", nullptr},
        {"German without its catalog",
         "de",
         false,
         {"Play all", "Next", "Back"},
         "DejaVu",
         "en",
         "log:DECK: The title menu's buttons are in English: the German words in "},
        {"Japanese", "ja", true, {"すべて再生", "次へ", "戻る"}, "CJK", "ja", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::strcmp(c.fontPart, "CJK") == 0 && !CjkFontInstalled()) {
            // A missing font is a failure here, not a skip as in the tests above, and the
            // remaining cases still run.
            ADD_FAILURE() << "no CJK font is installed: scripts/install-deps.sh installs " << kCjkFontPackage;
            continue;
        }
        // Set or cleared in each round, since the German case would otherwise leave its empty
        // folder to the Japanese one. It is done before the worker starts, because changing the
        // environment while another thread reads it is not safe.
        if (c.catalogs)
            unsetenv("BURNDECK_LOCALEDIR");
        else
            setenv("BURNDECK_LOCALEDIR", noCatalogs.Path().c_str(), 1);
        CopyField(record_.MenuLanguage, c.setting);
        ui_.Clear();
        record_.SelectedActions = kActionCreate;
        std::thread worker([&] { engine_.RunJob(); });
        worker.join();
        ASSERT_EQ(ui_.LastText(0), "Done.");

        // Read right after the run, before the next case copies its pages to the same names.
        const std::vector<Drawn> first = DrawnTexts(1), second = DrawnTexts(2);
        // The text has to match whole; the font of the first match decides.
        auto shows = [](const std::vector<Drawn>& drawn, const char* word, const char* fontPart) {
            for (const Drawn& d : drawn)
                if (d.text == word)
                    return d.font.find(fontPart) != std::string::npos;
            return false;
        };
        EXPECT_TRUE(shows(first, c.words[0], c.fontPart)) << c.words[0];
        EXPECT_TRUE(shows(first, c.words[1], c.fontPart)) << c.words[1];
        EXPECT_TRUE(shows(second, c.words[2], c.fontPart)) << c.words[2];
        // "Play all" stands on both pages, so it is looked for again on the second.
        EXPECT_TRUE(shows(second, c.words[0], c.fontPart)) << c.words[0];

        std::string error;
        const std::vector<std::string> languages = testsupport::MenuLanguageCodes(Target(), 0, &error);
        // The list must hold one code and no other.
        EXPECT_EQ(languages, std::vector<std::string>{c.ifoLanguage}) << error;
        // The first and the last of the seven title sets stand for those between them.
        for (int titleSet : {1, 7}) {
            EXPECT_EQ(testsupport::MenuLanguageCodes(Target(), titleSet, &error),
                      std::vector<std::string>{c.ifoLanguage})
                << "title set " << titleSet << ": " << error;
        }
        if (c.logged != nullptr)
            EXPECT_EQ(ui_.With(c.logged).size(), 1u) << c.logged;
        else
            EXPECT_TRUE(ui_.With("log:DECK: The title menu's buttons are in English").empty());
    }
}

}  // namespace

namespace {

// Without a font the measure counts seven tenths of the size a character: a button 100 pixels
// wide and 40 high, its words at 20.
TEST(MenuText, AButtonsWordIsSetSmallerThenOnTwoLinesAndNeverBrokenInsideAWord)
{
    const TextMeasure measure("");
    // At size 20 a character is 14 wide: "Play" takes 56 and fits, "Abcdefgh" takes 112 and has to
    // shrink to 17. The 11 letters of "Abcdefghijk" fit from size 12 down. The last word has 21
    // letters, which take 147 even at size 10, so it is cut.
    struct Case {
        const char* text;
        std::vector<std::string> lines;
        bool cut;
    } cases[] = {
        {"Play", {"Play"}, false},
        {"Abcdefgh", {"Abcdefgh"}, false},               // a little smaller
        {"Abcdef ghijkl", {"Abcdef", "ghijkl"}, false},  // two lines at the blank
        {"Abcdefghijk", {"Abcdefghijk"}, false},         // one word: smaller still, whole
        {"Abcdefghijklmnopqrstu", {}, true},             // cut at half the size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const FittedText fitted = FitButtonText(measure, c.text, 100, 40, 20);
        EXPECT_EQ(fitted.cut, c.cut);
        // For a cut text the lines in the table are left empty and not compared.
        if (!c.cut) {
            EXPECT_EQ(fitted.lines, c.lines);
        }
        // Half the wanted size is the lower limit; below it the text is cut instead.
        EXPECT_GE(fitted.size, 10u);
        EXPECT_LE(fitted.size, 20u);
        for (const std::string& line : fitted.lines)
            EXPECT_LE(measure.Width(line, fitted.size), 100u) << line;
        if (fitted.lines.size() == 2) {
            // The second line adds eleven tenths of the size: at 19 that is 19 + 20 = 39 and fits,
            // at 20 it is 42 and does not.
            EXPECT_LE(fitted.size + fitted.size * 11 / 10, 40u) << "two lines taller than the button";
        }
    }
    const FittedText cut = FitButtonText(measure, "Abcdefghijklmnopqrstu", 100, 40, 20);
    ASSERT_EQ(cut.lines.size(), 1u);
    // The last three bytes are the UTF-8 form of the ellipsis, U+2026, which marks the cut.
    EXPECT_EQ(cut.lines[0].substr(cut.lines[0].size() - 3), "\xE2\x80\xA6");
}

}  // namespace
