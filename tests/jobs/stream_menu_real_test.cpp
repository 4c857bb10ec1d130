// The title menu's "Audio and subtitles" page on a disc made with the real ffprobe, ffmpeg,
// spumux and dvdauthor and played with the test player: its buttons choose, in every title set,
// that title set's stream of the chosen language, and a disc with nothing to choose has no page.
#include "engine_fixture.h"
#include "jobs/disc_plan.h"
#include "jobs/media_probe.h"
#include "testsupport/dvd_player.h"

#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::DvdAudio;
using testsupport::DvdPlayer;

class JobsStreamMenuReal : public EngineTest {
protected:
    void SetUp() override
    {
        if (!UseRealTools({"ffmpeg", "ffprobe", "dvdauthor", "spumux", "lsdvd"}))
            return;
        CopyField(record_.TvStandard, "PAL");
        record_.DiscSize = kSingleLayerMiB;
        record_.TitleMenu = 1;
    }

    void Create()
    {
        record_.SelectedActions = kActionCreate;
        std::thread worker([&] { engine_.RunJob(); });
        worker.join();
        ASSERT_EQ(ui_.LastText(0), "Done.") << Log();
    }

    std::string Log()
    {
        std::string text;
        for (const std::string& line : ui_.Logs())
            text += line + "\n";
        return text;
    }

    std::string Srt(const std::string& name, const std::string& words)
    {
        WriteFile(scratch_ / name, "1\n00:00:00,500 --> 00:00:02,500\n" + words + "\n");
        return scratch_ / name;
    }

    // Three seconds of picture with an audio stream of each of `audio` and a SubRip stream of
    // each of `subtitles` (ISO 639-2 codes), none marked to play or show first.
    std::string Film(const std::string& name, const std::vector<std::string>& audio,
                     const std::vector<std::string>& subtitles)
    {
        std::string inputs = "-f lavfi -i testsrc2=size=320x240:rate=25 ", maps = "-map 0:v ", meta;
        unsigned input = 1;
        for (std::size_t i = 0; i < audio.size(); ++i, ++input) {
            inputs += "-f lavfi -i sine=frequency=" + std::to_string(440 + 220 * i) + ":sample_rate=48000 ";
            maps += "-map " + std::to_string(input) + ":a ";
            meta += "-metadata:s:a:" + std::to_string(i) + " language=" + audio[i] +
                " -disposition:a:" + std::to_string(i) + " 0 ";
        }
        for (std::size_t i = 0; i < subtitles.size(); ++i, ++input) {
            inputs += "-i '" + Srt(name + std::to_string(i) + ".srt", "Words of " + subtitles[i]) + "' ";
            maps += "-map " + std::to_string(input) + ":s ";
            meta += "-metadata:s:s:" + std::to_string(i) + " language=" + subtitles[i] +
                " -disposition:s:" + std::to_string(i) + " 0 ";
        }
        return MakeClip(name, inputs + maps + meta + "-t 3 -c:v libx264 -preset ultrafast -c:a aac -c:s srt");
    }

    // lsdvd's audio languages of title `title`, "en de".
    std::string ListedAudio(int title)
    {
        const std::string out = scratch_ / "lsdvd.txt";
        EXPECT_TRUE(Shell("lsdvd -x -t " + std::to_string(title) + " '" + Target() + "' > '" + out + "' 2>/dev/null"));
        const std::string text = ReadFile(out);
        std::string languages;
        for (std::size_t at = text.find("Audio: "); at != std::string::npos; at = text.find("Audio: ", at + 1)) {
            const std::size_t language = text.find("Language: ", at);
            if (language != std::string::npos && at > 0 && text[at - 1] == '\t')
                languages += (languages.empty() ? "" : " ") + text.substr(language + 10, 2);
        }
        return languages;
    }
};

// Activates button `number` of the menu shown and plays on to the next menu.
void Choose(DvdPlayer& player, int number)
{
    ASSERT_TRUE(player.Activate(number)) << player.Error();
    ASSERT_TRUE(player.PlayToMenu()) << player.Error();
}

// Starts title button `number` of the first page; the streams the title starts with.
struct Started {
    int title = 0;
    std::string audio;  // the language of the audio stream playing
    int shown = -1;     // the subpicture stream shown
    std::string shownLanguage;
    int selected = -1;  // the subpicture stream selected, shown or not
};
Started Start(DvdPlayer& player, int number)
{
    Started started;
    EXPECT_EQ(player.MenuPgc(), 1) << player.Where();
    EXPECT_TRUE(player.Activate(number)) << player.Error();
    EXPECT_TRUE(player.PlayToTitle()) << player.Error();
    started.title = player.Title();
    const std::vector<DvdAudio> audio = player.AudioStreams();
    const int active = player.ActiveAudioStream();
    if (active >= 0 && active < static_cast<int>(audio.size()))
        started.audio = audio[active].language;
    started.shown = player.ShownSubpicture();
    const std::vector<std::string> languages = player.SubpictureLanguages();
    if (started.shown >= 0 && started.shown < static_cast<int>(languages.size()))
        started.shownLanguage = languages[started.shown];
    started.selected = player.SelectedSubpicture();
    // Back to the menu the title was started from.
    EXPECT_TRUE(player.PressMenuKey()) << player.Error();
    EXPECT_TRUE(player.PlayToMenu()) << player.Error();
    return started;
}

TEST_F(JobsStreamMenuReal, ThePagesButtonsPickEachTitleSetsStreamOfTheChosenLanguage)
{
    // The two title sets number their languages differently: English is audio 0 in the first,
    // audio 1 in the second; English subtitles are stream 0 and stream 1, and the second has
    // a forced German file beside it.
    AddAsTheFrontEndsDo(Film("first.mkv", {"eng", "ger"}, {"eng"}));
    AddAsTheFrontEndsDo(Film("second.mkv", {"ger", "eng"}, {"fre", "eng"}));
    WriteFile(scratch_ / "second.de.forced.srt", "1\n00:00:01,000 --> 00:00:02,000\nErzwungen\n");
    Create();
    EXPECT_EQ(ListedAudio(1), "en de");
    EXPECT_EQ(ListedAudio(2), "de en");

    DvdPlayer player;
    ASSERT_TRUE(player.Open(Target())) << player.Error();
    ASSERT_TRUE(player.PlayToMenu()) << player.Error();
    // Two titles, "Play all" and the page's button.
    ASSERT_EQ(player.Buttons().size(), 4u) << player.Where();
    {
        SCOPED_TRACE("before any choice each title starts with its own streams");
        const Started first = Start(player, 1), second = Start(player, 2);
        EXPECT_EQ(first.audio, "en");
        EXPECT_EQ(first.shown, -1);
        EXPECT_EQ(second.audio, "de");
        EXPECT_EQ(second.shown, 2) << "the forced stream";
    }

    // The page: audio EN DE, subtitles EN FR DE and Off, Back.
    Choose(player, 4);
    ASSERT_EQ(player.MenuPgc(), 2) << player.Where();
    ASSERT_EQ(player.Buttons().size(), 7u) << player.Where();
    EXPECT_EQ(player.Highlighted(), 1);
    Choose(player, 2);  // German audio
    EXPECT_EQ(player.MenuPgc(), 2) << "a choice stays on the page";
    EXPECT_EQ(player.Highlighted(), 2);
    Choose(player, 3);  // English subtitles
    EXPECT_EQ(player.Highlighted(), 3);
    Choose(player, 7);  // Back
    EXPECT_EQ(player.MenuPgc(), 1) << player.Where();
    EXPECT_EQ(player.Highlighted(), 4) << "Back lands on the page's button";
    {
        SCOPED_TRACE("German audio and English subtitles");
        const Started first = Start(player, 1), second = Start(player, 2);
        EXPECT_EQ(first.title, 1);
        EXPECT_EQ(first.audio, "de");
        EXPECT_EQ(first.shown, 0);
        EXPECT_EQ(first.shownLanguage, "en");
        EXPECT_EQ(second.title, 2);
        EXPECT_EQ(second.audio, "de");
        EXPECT_EQ(second.shown, 1);
        EXPECT_EQ(second.shownLanguage, "en");
    }

    Choose(player, 4);
    Choose(player, 1);  // English audio
    Choose(player, 6);  // subtitles off
    Choose(player, 7);
    {
        SCOPED_TRACE("English audio, subtitles off");
        const Started first = Start(player, 1), second = Start(player, 2);
        EXPECT_EQ(first.audio, "en");
        EXPECT_EQ(first.shown, -1);
        EXPECT_EQ(second.audio, "en");
        EXPECT_EQ(second.shown, -1);
        EXPECT_EQ(second.selected, 2) << "the forced stream stays selected for its forced pictures";
    }
}

TEST_F(JobsStreamMenuReal, TitleSetsWithNothingToChooseGetNoPage)
{
    // Each title set has one audio stream, of a language of its own, and no subtitles.
    AddAsTheFrontEndsDo(Film("first.mkv", {"eng"}, {}));
    AddAsTheFrontEndsDo(Film("second.mkv", {"ger"}, {}));
    Create();
    EXPECT_EQ(Log().find("Audio and subtitles"), std::string::npos) << Log();
    DvdPlayer player;
    ASSERT_TRUE(player.Open(Target())) << player.Error();
    ASSERT_TRUE(player.PlayToMenu()) << player.Error();
    EXPECT_EQ(player.Buttons().size(), 3u) << "two titles and Play all: " << player.Where();
    // The last button is "Play all", which plays the titles one after another.
    std::vector<int> titles;
    ASSERT_TRUE(player.Activate(3)) << player.Error();
    ASSERT_TRUE(player.PlayToMenu(&titles)) << player.Error();
    EXPECT_EQ(titles, (std::vector<int>{1, 2}));
}

}  // namespace
