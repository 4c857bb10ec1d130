// Audio tracks and chapters as a viewer meets them: films with several languages and chapters of
// their own, and DVD-ready streams with several audio streams, created with the real ffprobe,
// ffmpeg, vobmend and dvdauthor, then read back with lsdvd and played with the test player.
#include "engine_fixture.h"
#include "jobs/disc_plan.h"
#include "jobs/media_probe.h"
#include "testsupport/dvd_player.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::DvdAudio;
using testsupport::DvdPlayer;

// One audio stream of a title as lsdvd lists it.
struct ListedAudio {
    std::string language;  // "xx" when the disc names none
    std::string format;
    std::string content;
};

// lsdvd's titles: each one's audio streams and its chapters' starts in seconds.
struct ListedTitle {
    std::vector<ListedAudio> audio;
    std::vector<double> chapterStarts;
};

// The value after "key: " up to the next comma in `line`.
std::string Field(const std::string& line, const std::string& key)
{
    // In "Language: en - English, Format: ac3" the key "Language" gives "en - English"; a key that
    // is not there gives an empty string.
    const std::size_t at = line.find(key + ": ");
    if (at == std::string::npos)
        return "";
    const std::size_t from = at + key.size() + 2;
    // Without a further comma, find returns npos and the huge length is cut to the end of the
    // line, so the last field works too.
    return line.substr(from, line.find(',', from) - from);
}

// "00:01:02.500" gives 62.5; text that does not hold all three numbers gives -1.
double Seconds(const std::string& hms)
{
    int h = 0, m = 0;
    double s = 0;
    return std::sscanf(hms.c_str(), "%d:%d:%lf", &h, &m, &s) == 3 ? h * 3600 + m * 60 + s : -1;
}

// Audio and chapter lines belong to the latest "Title: " line above them, and anything before the
// first title is skipped.
std::vector<ListedTitle> ParseLsdvd(const std::string& text)
{
    std::vector<ListedTitle> titles;
    std::istringstream in(text);
    std::string line;
    // lsdvd lists the lengths of chapters, not their starts, so the starts are running sums:
    // lengths of 3, 5 and 2 seconds give 0, 3 and 8. The sum starts afresh with each title.
    double next = 0;
    while (std::getline(in, line)) {
        if (line.rfind("Title: ", 0) == 0) {
            titles.emplace_back();
            next = 0;
        } else if (titles.empty()) {
            continue;
        } else if (line.find("\tAudio: ") == 0) {
            const std::string language = Field(line, "Language");
            // Keeps the code before the first space, so "en - English" becomes "en".
            titles.back().audio.push_back(
                {language.substr(0, language.find(' ')), Field(line, "Format"), Field(line, "Content")});
        } else if (line.find("\tChapter: ") == 0) {
            titles.back().chapterStarts.push_back(next);
            next += Seconds(Field(line, "Length"));
        }
    }
    return titles;
}

class JobsAudioTracks : public EngineTest {
protected:
    void SetUp() override
    {
        if (!UseRealTools({"ffmpeg", "ffprobe", "dvdauthor", "lsdvd"}))
            return;
        CopyField(record_.TvStandard, "PAL");
        record_.DiscSize = kSingleLayerMiB;
        record_.TitleMenu = 0;
    }

    // Runs the job on a thread of its own and joins it, so the messages and the project folder can
    // be read without a race once this returns.
    void Create()
    {
        record_.SelectedActions = kActionCreate;
        std::thread worker([&] { engine_.RunJob(); });
        worker.join();
    }

    // lsdvd's audio streams and chapters of every title of the project folder.
    std::vector<ListedTitle> Listed()
    {
        // The redirection empties the file on each call, so a failed listing cannot pass off an
        // earlier case's titles as its own.
        const std::string out = scratch_ / "lsdvd.txt";
        Shell("lsdvd -a -c '" + Target() + "' >'" + out + "' 2>/dev/null");
        return ParseLsdvd(ReadFile(out));
    }

    std::string Log()
    {
        std::string text;
        for (const std::string& line : ui_.Logs())
            text += line + "\n";
        return text;
    }
};

// Ten seconds of picture with three audio tracks: English AAC, German AC-3 marked as the one to
// play, and a commentary of no stated language; chapters at 0, 3 and 8 seconds.
std::string MakeFilm(TempDir& scratch, const std::string& name)
{
    const std::string chapters = scratch / "chapters.txt";
    // The time base is a thousandth of a second, so START=3000 is 3 seconds.
    WriteFile(chapters,
              ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=3000\n"
              "[CHAPTER]\nTIMEBASE=1/1000\nSTART=3000\nEND=8000\n"
              "[CHAPTER]\nTIMEBASE=1/1000\nSTART=8000\nEND=10000\n");
    const std::string path = scratch / name;
    // The inputs count from 0: the picture, three tones of different pitch, and the chapter file
    // as input 4, which -map_chapters names. Later options count the audio streams of the output,
    // so a:1 is the German track. The check is an EXPECT because a fatal ASSERT cannot be used in
    // a function that returns a value.
    EXPECT_TRUE(
        Shell("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=320x240:rate=25 "
              "-f lavfi -i sine=frequency=440:sample_rate=48000 -f lavfi -i sine=frequency=660:sample_rate=48000 "
              "-f lavfi -i sine=frequency=880:sample_rate=48000 -i '" +
              chapters +
              "' -map 0:v -map 1:a -map 2:a -map 3:a -map_chapters 4 -t 10 -c:v libx264 -pix_fmt yuv420p "
              "-c:a:0 aac -c:a:1 ac3 -b:a:1 192k -c:a:2 aac -metadata:s:a:0 language=eng "
              "-metadata:s:a:1 language=ger -metadata:s:a:2 language=und -disposition:a:0 0 "
              "-disposition:a:1 default -disposition:a:2 comment '" +
              path + "'"));
    return path;
}

TEST_F(JobsAudioTracks, AFilmsTracksAndChaptersReachTheDiscInItsOrderWithItsDefaultPlayingFirst)
{
    const std::string film = MakeFilm(scratch_, "film.mkv");
    struct Case {
        const char* name;
        unsigned titleSets;
        bool menu;
        std::uint32_t discMiB;  // small: the disc sets the rate and the conversion takes two passes
    };
    // Between them the cases cover both ways to the film, directly and through a menu, and both
    // kinds of conversion.
    const Case cases[] = {
        {"one title set without a menu, in two passes", 1, false, 6},
        {"two title sets under a title menu", 2, true, kSingleLayerMiB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record and the messages are shared by all cases. Without the reset, title sets would
        // pile up and the log search below could find an earlier run's line.
        record_.TitleCount = 0;
        ui_.Clear();
        record_.TitleMenu = c.menu ? 1 : 0;
        record_.DiscSize = c.discMiB;
        for (unsigned i = 0; i < c.titleSets; ++i)
            AddAsTheFrontEndsDo(film);
        Create();
        ASSERT_EQ(ui_.LastText(0), "Done.") << Log();
        // Checks both directions: the 6 MiB disc must report two passes, and the full-size disc
        // must not.
        EXPECT_EQ(Log().find(" in two passes") != std::string::npos, c.discMiB < 100) << Log();

        const std::vector<ListedTitle> titles = Listed();
        ASSERT_EQ(titles.size(), c.titleSets);
        for (const ListedTitle& title : titles) {
            ASSERT_EQ(title.audio.size(), 3u);
            EXPECT_EQ(title.audio[0].language, "en");
            EXPECT_EQ(title.audio[1].language, "de");
            // The source marks this track "und", and the disc then names no language for it.
            EXPECT_EQ(title.audio[2].language, "xx");
            EXPECT_EQ(title.audio[2].content, "Comments1");
            for (const ListedAudio& audio : title.audio)
                EXPECT_EQ(audio.format, "ac3");
            // Each chapter starts at the first group of pictures at or after its time.
            ASSERT_EQ(title.chapterStarts.size(), 3u);
            EXPECT_EQ(title.chapterStarts[0], 0.0);
            EXPECT_NEAR(title.chapterStarts[1], 3.0, 0.6);
            EXPECT_NEAR(title.chapterStarts[2], 8.0, 0.6);
        }

        DvdPlayer player;
        ASSERT_TRUE(player.Open(Target())) << player.Error();
        // With a title menu the player stops there first and a button has to be activated to reach
        // a film; without one the disc goes straight to the title.
        if (c.menu) {
            ASSERT_TRUE(player.PlayToMenu()) << player.Error();
            ASSERT_TRUE(player.Activate(1)) << player.Error();
        }
        ASSERT_TRUE(player.PlayToTitle()) << player.Error();
        const std::vector<DvdAudio> streams = player.AudioStreams();
        ASSERT_EQ(streams.size(), 3u);
        EXPECT_EQ(streams[0].language, "en");
        EXPECT_EQ(streams[1].language, "de");
        // The same commentary track as seen by the second reader: the player gives an empty
        // language where lsdvd prints "xx", and a number for the content where lsdvd prints
        // "Comments1".
        EXPECT_EQ(streams[2].language, "");
        EXPECT_EQ(streams[2].content, 3);
        // The German track, which the file marks as its default, plays first.
        EXPECT_EQ(player.ActiveAudioStream(), 1);
    }
}

TEST_F(JobsAudioTracks, AnMp4GivesItsChaptersAndItsTracksLanguage)
{
    const std::string chapters = scratch_ / "chapters.txt";
    WriteFile(chapters,
              ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=3000\n"
              "[CHAPTER]\nTIMEBASE=1/1000\nSTART=3000\nEND=6000\n");
    // The chapter file is input 2 here, after one picture and one tone. The source has 30 frames a
    // second and 44.1 kHz sound, so it has to be converted for the PAL disc.
    AddAsTheFrontEndsDo(MakeClip("clip.mp4",
                                 "-f lavfi -i testsrc2=size=320x240:rate=30 -f lavfi -i "
                                 "sine=sample_rate=44100 -i '" +
                                     chapters +
                                     "' -map 0:v -map 1:a -map_chapters 2 -t 6 -c:v libx264 -pix_fmt yuv420p -c:a aac "
                                     "-metadata:s:a:0 language=fra"));
    Create();
    ASSERT_EQ(ui_.LastText(0), "Done.") << Log();
    const std::vector<ListedTitle> titles = Listed();
    ASSERT_EQ(titles.size(), 1u);
    ASSERT_EQ(titles[0].audio.size(), 1u);
    // The three-letter "fra" of the file comes back as the two-letter code of the disc.
    EXPECT_EQ(titles[0].audio[0].language, "fr");
    ASSERT_EQ(titles[0].chapterStarts.size(), 2u);
    EXPECT_NEAR(titles[0].chapterStarts[1], 3.0, 0.6);
}

TEST_F(JobsAudioTracks, ADvdReadyTitleSetKeepsEveryAudioStream)
{
    // Two tones are mapped, so each clip has two audio streams to keep.
    const std::string pal = "-f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 "
                            "-f lavfi -i sine=frequency=660:sample_rate=48000 -map 0:v -map 1:a -map 2:a -t 2 "
                            "-target pal-dvd -aspect 4:3 ";
    const struct {
        const char* name;
        // Appended after -target pal-dvd, so a later -f vob replaces the format the target chose,
        // and with it the muxer that writes navigation packs.
        std::string args;
        const char* use;
    } cases[] = {
        {"with navigation packs", pal + "-c:a ac3 -b:a 192k", "as is"},
        {"without navigation packs", pal + "-c:a ac3 -b:a 192k -f vob", "remuxed"},
        {"AC-3 beside MPEG audio", pal + "-c:a:0 ac3 -b:a:0 192k -c:a:1 mp2 -b:a:1 192k -f vob", "audio converted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        record_.TitleCount = 0;
        ui_.Clear();
        AddAsTheFrontEndsDo(MakeClip("ready.mpg", c.args));
        // Asked before the job runs, so a wrong decision shows apart from a failed conversion.
        // Index 0 is the clip just added, as the count was reset.
        EXPECT_STREQ(TitleUseText(TitleSetUse(record_, 0, TvStandard::kPal)), c.use);
        Create();
        ASSERT_EQ(ui_.LastText(0), "Done.") << Log();
        const std::vector<ListedTitle> titles = Listed();
        ASSERT_EQ(titles.size(), 1u);
        // Both streams must be there whichever way the clip was used, and in the third case the
        // MPEG audio has become AC-3 like its neighbour.
        ASSERT_EQ(titles[0].audio.size(), 2u);
        for (const ListedAudio& audio : titles[0].audio)
            EXPECT_EQ(audio.format, "ac3");
    }
}

}  // namespace
