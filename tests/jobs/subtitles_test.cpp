// A title set's subtitles without tools: what the prober's answer lists, which files beside a
// title file are its subtitles, and which subpicture streams the disc gets, in which language,
// with which one on at start.
#include "jobs/project_record.h"
#include "jobs/subtitle_step.h"
#include "jobs/subtitles.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A stream's index is its place among the subtitle streams alone, with the video and audio left
// out of the count. Teletext uses up number 2 without getting an entry, so mov_text comes out as
// 3. Renumbering the kept streams from 0 would make every one after the teletext point at its
// neighbour in the file.
TEST(JobsSubtitles, TheProbersAnswerListsTheSubtitleStreamsADiscCanTake)
{
    // A video, an audio stream, then six subtitle streams of which teletext cannot be drawn:
    // the others keep their number among the file's subtitle streams.
    const std::string probe = "[FORMAT]\nformat_name=matroska,webm\nduration=10.0\n[/FORMAT]\n"
                              "[STREAM]\ncodec_type=video\ncodec_name=h264\nwidth=640\nheight=360\n[/STREAM]\n"
                              "[STREAM]\ncodec_type=audio\ncodec_name=aac\nTAG:language=eng\n[/STREAM]\n"
                              "[STREAM]\ncodec_type=subtitle\ncodec_name=subrip\nDISPOSITION:default=0\n"
                              "DISPOSITION:forced=0\nTAG:language=eng\n[/STREAM]\n"
                              "[STREAM]\ncodec_type=subtitle\ncodec_name=ass\nDISPOSITION:default=1\n"
                              "TAG:language=ger\n[/STREAM]\n"
                              "[STREAM]\ncodec_type=subtitle\ncodec_name=dvb_teletext\nTAG:language=fin\n[/STREAM]\n"
                              "[STREAM]\ncodec_type=subtitle\ncodec_name=mov_text\nTAG:language=und\n[/STREAM]\n"
                              "[STREAM]\ncodec_type=subtitle\ncodec_name=hdmv_pgs_subtitle\nwidth=1920\n"
                              "height=1080\nDISPOSITION:forced=1\nTAG:language=fre\n[/STREAM]\n"
                              "[STREAM]\ncodec_type=subtitle\ncodec_name=webvtt\nwidth=N/A\nTAG:language=pt-BR\n"
                              "[/STREAM]\n";
    // One row for each stream that is kept, in the order of the prober's answer; a width and
    // height of 0 mean that no usable size was given.
    struct Expected {
        SubtitleCoding coding;
        unsigned index;
        const char* language;
        bool isDefault, forced;
        unsigned width, height;
    };
    // The rows also pin how loose values are read: "ger" becomes "de", "und" becomes an empty
    // language, "pt-BR" is cut to "pt", "N/A" as a width reads as 0, and a missing DISPOSITION
    // line counts as not set.
    const Expected expected[] = {
        {SubtitleCoding::kText, 0, "en", false, false, 0, 0},
        {SubtitleCoding::kText, 1, "de", true, false, 0, 0},
        {SubtitleCoding::kText, 3, "", false, false, 0, 0},
        {SubtitleCoding::kBitmap, 4, "fr", false, true, 1920, 1080},
        {SubtitleCoding::kText, 5, "pt", false, false, 0, 0},
    };
    TitleMedia media{};
    ParseSubtitleStreams(probe, &media);
    // This has to stop the test on a mismatch, because the loop below indexes the parsed entries
    // by the expected count.
    ASSERT_EQ(media.subtitleCount, std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const SubtitleStreamInfo& s = media.subtitles[i];
        EXPECT_EQ(s.coding, expected[i].coding);
        EXPECT_EQ(s.index, expected[i].index);
        EXPECT_STREQ(s.language, expected[i].language);
        EXPECT_EQ(s.isDefault, expected[i].isDefault);
        EXPECT_EQ(s.forced, expected[i].forced);
        EXPECT_EQ(s.width, expected[i].width);
        EXPECT_EQ(s.height, expected[i].height);
    }
}

// After the title's name without its suffix may come one language, then "forced", then a subtitle
// suffix, each part optional but the last, and in that order only. So "movie.de.forced.srt" fits
// while "movie.forced.de.srt" and "movie.en.de.srt" do not.
TEST(JobsSubtitles, ASubtitleFilesNameGivesItsTitleItsLanguageAndTheForcedMark)
{
    struct Case {
        const char* name;
        bool fits;
        const char* language;
        bool forced;
    };
    // Language and suffix are matched without regard to case, and three-letter codes are
    // shortened, "fre" to "fr". "movies.srt" shows that the title's name must be followed by a
    // dot, not merely be a prefix.
    const Case cases[] = {
        {"movie.srt", true, "", false},
        {"movie.en.srt", true, "en", false},
        {"movie.de.forced.srt", true, "de", true},
        {"movie.forced.srt", true, "", true},
        {"movie.EN.SRT", true, "en", false},
        {"movie.fre.ass", true, "fr", false},
        {"movie.en.vtt", true, "en", false},
        {"movie.part2.srt", false, "", false},  // another file's name
        {"movie.forced.de.srt", false, "", false},
        {"movie.en.de.srt", false, "", false},
        {"movies.srt", false, "", false},
        {"movie.en.txt", false, "", false},
        {"movie.mkv", false, "", false},
        {"other.en.srt", false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SubtitleFile file;
        EXPECT_EQ(SidecarNameFits("/films/movie.mkv", std::string("/films/") + c.name, &file), c.fits);
        // The fields are compared only for a name that fits; what the file holds after a refusal
        // is left open here, so callers should go by the returned value.
        if (c.fits) {
            EXPECT_EQ(file.path, std::string("/films/") + c.name);
            EXPECT_STREQ(file.language, c.language);
            EXPECT_EQ(file.forced, c.forced);
        }
    }
}

TEST(JobsSubtitles, TheSubtitleFilesBesideATitleFileAreFoundInNameOrder)
{
    TempDir dir;
    // Three of these seven names belong to the movie. They are written in an order other than the
    // expected one, so a search that merely kept the order of creation would fail below.
    for (const char* name : {"movie.mkv", "movie.srt", "movie.en.srt", "movie.de.forced.srt", "other.srt",
                             "movie.part2.srt", "movie.fr.srt.bak"})
        WriteFile(dir / name, "1\n00:00:01,000 --> 00:00:02,000\nText\n");
    // A folder with a subtitle's name is no subtitle.
    MakeDirs(dir / "movie.it.srt");
    const std::vector<SubtitleFile> files = FindSidecarSubtitles(dir / "movie.mkv");
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].path, dir / "movie.de.forced.srt");
    EXPECT_STREQ(files[0].language, "de");
    EXPECT_TRUE(files[0].forced);
    EXPECT_EQ(files[1].path, dir / "movie.en.srt");
    EXPECT_EQ(files[2].path, dir / "movie.srt");
    EXPECT_STREQ(files[2].language, "");
    // A folder that does not exist gives an empty list and no error, the same answer as a folder
    // without subtitles.
    EXPECT_TRUE(FindSidecarSubtitles(dir / "missing/movie.mkv").empty());
}

TEST(JobsSubtitles, ANamedSubtitleFileTakesTheLanguageGivenElseTheOneItsNameGives)
{
    ProjectRecord record;
    ResetProjectRecord(record);
    CopyField(record.TitlePath[0], "/films/film.mkv");
    CopyField(record.TitlePath[1], "/films/other.mkv");
    record.TitleCount = 2;
    // Both titles' files go into the record's one list, told apart by title index. Title 1's file
    // is added between two of title 0's to show that picking out one title keeps the order of
    // adding.
    ASSERT_TRUE(AddNamedSubtitle(record, 0, "/subs/film.fr.srt", ""));
    ASSERT_TRUE(AddNamedSubtitle(record, 0, "/subs/extra.srt", "ita"));
    ASSERT_TRUE(AddNamedSubtitle(record, 1, "/subs/commentary.de.forced.srt", ""));
    ASSERT_TRUE(AddNamedSubtitle(record, 0, "/subs/film.de.forced.srt", "en"));
    // An unknown language is refused outright instead of being stored as unnamed. The count of
    // three below proves that the refused call left no entry behind.
    EXPECT_FALSE(AddNamedSubtitle(record, 0, "/subs/film.srt", "klingon"));

    const std::vector<SubtitleFile> first = NamedSubtitles(record, 0);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].path, "/subs/film.fr.srt");
    EXPECT_STREQ(first[0].language, "fr");
    EXPECT_STREQ(first[1].language, "it");
    EXPECT_STREQ(first[2].language, "en");  // given beats the name
    EXPECT_TRUE(first[2].forced);
    // Not the title file's name: only the language part before the suffix is read.
    const std::vector<SubtitleFile> second = NamedSubtitles(record, 1);
    // The part just before ".srt" is "forced", which is no language, so this file gets neither a
    // language nor the forced mark. "film.de.forced.srt" above did get the mark, because its name
    // begins with that of its title, film.mkv.
    ASSERT_EQ(second.size(), 1u);
    EXPECT_STREQ(second[0].language, "");
    EXPECT_FALSE(second[0].forced);

    // The limit is on the record as a whole, not on each title: four entries are already in, so
    // the loop adds kMaxNamedSubtitles less four. The start value is read once, before the calls
    // raise the count.
    for (unsigned i = record.NamedSubtitleCount; i < kMaxNamedSubtitles; ++i)
        ASSERT_TRUE(AddNamedSubtitle(record, 1, "/subs/more.srt", ""));
    EXPECT_FALSE(AddNamedSubtitle(record, 1, "/subs/one-too-many.srt", ""));
}

// Makes a stream as the prober would list it, but without a canvas size: width and height stay 0,
// so a bitmap stream made here says nothing of the canvas it was drawn on.
SubtitleStreamInfo Stream(SubtitleCoding coding, unsigned index, const char* language, bool isDefault = false,
                          bool forced = false)
{
    SubtitleStreamInfo s{};
    s.coding = coding;
    // The cast to eight bits loses nothing as long as callers pass numbers below
    // kMaxSubpictureStreams, as those here do.
    s.index = static_cast<std::uint8_t>(index);
    CopyField(s.language, language);
    s.isDefault = isDefault;
    s.forced = forced;
    return s;
}

// Language and mark are set as given and not read from the path, so the tests that use this do not
// depend on how names are parsed.
SubtitleFile File(const char* path, const char* language, bool forced = false)
{
    SubtitleFile f;
    f.path = path;
    CopyField(f.language, language);
    f.forced = forced;
    return f;
}

// Tracks come out as the file's streams in order, then the files. A forced one is shown before a
// default one, and among equals the first wins; with neither mark nothing is shown. In the forced
// case the stream is track 0 and the file track 1, hence shown is 1.
TEST(JobsSubtitles, TheDiscTakesTheStreamsThenTheFilesAndShowsOneAtStart)
{
    struct Case {
        const char* name;
        std::vector<SubtitleStreamInfo> streams;
        std::vector<SubtitleFile> files;
        std::uint32_t width, height;  // the source's picture
        std::vector<std::string> languages;
        int shown;  // -1: none
        // Counts messages, not subtitles: one message can speak of several that were left out.
        std::size_t skipped;
    };
    using C = SubtitleCoding;
    const Case cases[] = {
        {"none marked: all off",
         {Stream(C::kText, 0, "en")},
         {File("/f/movie.de.srt", "de")},
         640,
         360,
         {"en", "de"},
         -1,
         0},
        {"the source's default",
         {Stream(C::kText, 0, "en"), Stream(C::kText, 1, "de", true)},
         {},
         640,
         360,
         {"en", "de"},
         1,
         0},
        {"a forced file wins over a default stream",
         {Stream(C::kText, 0, "en", true)},
         {File("/f/movie.de.forced.srt", "de", true)},
         640,
         360,
         {"en", "de"},
         1,
         0},
        {"the first of two defaults",
         {Stream(C::kText, 0, "en", true), Stream(C::kText, 2, "fr", true)},
         {},
         640,
         360,
         {"en", "fr"},
         0,
         0},
        {"a bitmap on the DVD frame is kept",
         {Stream(C::kBitmap, 0, "it"), Stream(C::kText, 1, "")},
         {},
         720,
         576,
         {"it", ""},
         -1,
         0},
        {"a bitmap on another canvas is drawn again",
         {Stream(C::kBitmap, 0, "it", true), Stream(C::kText, 1, "es")},
         {},
         1920,
         1080,
         {"it", "es"},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TitleMedia media{};
        media.width = c.width;
        media.height = c.height;
        for (const SubtitleStreamInfo& s : c.streams)
            media.subtitles[media.subtitleCount++] = s;
        std::vector<std::string> skipped;
        const std::vector<SubpictureTrack> tracks = PlanSubpictures(media, c.files, 720, 576, &skipped);
        std::vector<std::string> languages;
        int shown = -1;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            languages.push_back(tracks[i].language);
            if (tracks[i].shown) {
                // Checked before the assignment, since a second shown track would otherwise
                // overwrite the first and pass unnoticed.
                EXPECT_EQ(shown, -1) << "two streams on at start";
                shown = static_cast<int>(i);
            }
        }
        EXPECT_EQ(languages, c.languages);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(skipped.size(), c.skipped);
        // Bitmaps go to the disc as they are only when drawn on its frame.
        for (const SubpictureTrack& track : tracks) {
            if (track.source == SubpictureTrack::Source::kStreamBitmap ||
                track.source == SubpictureTrack::Source::kStreamBitmapDrawn) {
                // Comparing the width alone is enough here, as the only bitmap cases are 720x576,
                // the disc's own frame, and 1920x1080, which has to be drawn again.
                EXPECT_EQ(track.source == SubpictureTrack::Source::kStreamBitmapDrawn, c.width != 720);
            }
        }
    }
}

TEST(JobsSubtitles, TheTitleSetListShowsTheAudioLanguagesThenTheSubtitlesAfterASlash)
{
    struct Case {
        const char* name;
        std::vector<const char*> audio;
        std::vector<SubtitleStreamInfo> streams;
        std::vector<SubtitleFile> files;
        const char* text;
    };
    using C = SubtitleCoding;
    // An unnamed stream is a "?", but a list with nothing except unnamed audio gives an empty
    // text. Once there are subtitles the audio part is always written, as "?" when unnamed and as
    // "-" when there is none, so that what follows the slash cannot be taken for audio.
    const Case cases[] = {
        {"no subtitles: the audio alone, as ever", {"en", "de", ""}, {}, {}, "en de ?"},
        {"nothing named and no subtitles", {"", ""}, {}, {}, ""},
        {"streams, then the files beside",
         {"en", "de"},
         {Stream(C::kText, 0, "en")},
         {File("/f/a.fr.srt", "fr")},
         "en de / en fr"},
        {"unnamed ones as a question mark", {""}, {Stream(C::kBitmap, 0, "")}, {}, "? / ?"},
        {"a file without audio", {}, {}, {File("/f/a.srt", "")}, "- / ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TitleMedia media{};
        media.audioCount = static_cast<std::uint32_t>(c.audio.size());
        media.hasAudio = !c.audio.empty();
        for (std::size_t i = 0; i < c.audio.size(); ++i)
            CopyField(media.audioStreams[i].language, c.audio[i]);
        media.subtitleCount = static_cast<std::uint32_t>(c.streams.size());
        for (std::size_t i = 0; i < c.streams.size(); ++i)
            media.subtitles[i] = c.streams[i];
        EXPECT_EQ(StreamLanguagesText(media, c.files), c.text);
    }
}

// The streams alone fill every place, and as files come after streams, both files fall out. They
// share one message that gives their number.
TEST(JobsSubtitles, AtMostThirtyTwoStreamsReachTheDisc)
{
    TitleMedia media{};
    media.width = 640;
    media.height = 360;
    for (unsigned i = 0; i < kMaxSubpictureStreams; ++i)
        media.subtitles[media.subtitleCount++] = Stream(SubtitleCoding::kText, i, "en");
    std::vector<std::string> skipped;
    const auto tracks = PlanSubpictures(media, {File("/f/a.srt", "de"), File("/f/b.srt", "fr")}, 720, 576, &skipped);
    EXPECT_EQ(tracks.size(), kMaxSubpictureStreams);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_NE(skipped[0].find("2 subtitles"), std::string::npos) << skipped[0];
}

TEST(JobsSubtitles, TheTitleSetsProjectNamesEachStreamsLanguageAndShowsTheOneOnAtStart)
{
    std::vector<SubpictureTrack> tracks(3);
    // The second track is left without a language on purpose: it must still get an element,
    // without a lang attribute, because the elements' order is what numbers the streams.
    std::strcpy(tracks[0].language, "en");
    tracks[2].forced = true;
    tracks[2].shown = true;
    std::strcpy(tracks[2].language, "de");
    EXPECT_EQ(SubpictureElements(tracks, "  "),
              "  <subpicture lang=\"en\"/>\n  <subpicture/>\n  <subpicture lang=\"de\" content=\"forced\"/>\n");
    // In dvdauthor's commands the subtitle value is the stream number, plus 64 to have it
    // displayed: the shown track is number 2, so 64 + 2 = 66. With no track shown, no command is
    // written at all, even though the forced one is still there.
    EXPECT_EQ(SubpicturePreCommands(tracks), "subtitle=66;");
    tracks[2].shown = false;
    EXPECT_EQ(SubpicturePreCommands(tracks), "");
    EXPECT_EQ(SubpictureElements({}, "  "), "");
}

TEST(JobsSubtitles, DrawnTextIsATwentiethOfTheFrameInsideTheTitleSafeArea)
{
    struct Case {
        bool pal, wide, forced;
        // Each case must fill all six places; one left out would be a null pointer handed to
        // find() below.
        const char* expected[6];
    };
    // PAL has 576 lines: 576 / 20 = 28.8 for the font, 576 / 10 cut to 57 for the bottom margin,
    // and 574 is two lines less than the frame. NTSC's 480 give 24.0, 48 and 478 in the same way.
    // The left margin is a tenth of 720.
    const Case cases[] = {
        {true,
         false,
         false,
         {"format=\"PAL\"", "fontsize=\"28.8\"", "bottom-margin=\"57\"", "left-margin=\"72\"", "aspect=\"4:3\"",
          "movie-height=\"574\""}},
        {false,
         true,
         true,
         {"format=\"NTSC\"", "fontsize=\"24.0\"", "bottom-margin=\"48\"", "force=\"yes\"", "aspect=\"16:9\"",
          "movie-height=\"478\""}},
    };
    for (const Case& c : cases) {
        const std::string xml = TextSubtitleXml("/tmp/a&b.srt", "/fonts/DejaVuSans.ttf", c.pal, c.wide, c.forced);
        SCOPED_TRACE(xml);
        for (const char* part : c.expected)
            EXPECT_NE(xml.find(part), std::string::npos) << part;
        // A bare ampersand in a path would make the XML malformed, so it has to be escaped.
        EXPECT_NE(xml.find("filename=\"/tmp/a&amp;b.srt\""), std::string::npos);
        EXPECT_EQ(xml.find("force=\"yes\"") != std::string::npos, c.forced);
    }
}

TEST(JobsSubtitles, SubtitleTimesFollowThePictureOfFilmPlayedFasterOrSlowed)
{
    struct Case {
        std::uint32_t rateNum, rateDen;
        TvStandard standard;
        double scale;
    };
    // The scale is the source's rate over the rate it is played at. At 24 / 25 a subtitle due at 3
    // s comes at 2.88 s; 24 slowed to 24000/1001 gives 1.001, so it comes at 3.003 s.
    const Case cases[] = {
        {24, 1, TvStandard::kPal, 24.0 / 25},              // film played at 25
        {24000, 1001, TvStandard::kPal, 24000.0 / 25025},  // 23.976 played at 25
        {24, 1, TvStandard::kNtsc, 1.001},                 // slowed to 23.976 for the pulldown
        {24000, 1001, TvStandard::kNtsc, 1.0},             // pulled down at its own speed
        {25, 1, TvStandard::kPal, 1.0},
        {30, 1, TvStandard::kPal, 1.0},  // not film: frames dropped, times kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rateNum) + "/" + std::to_string(c.rateDen));
        TitleMedia media{};
        media.probed = true;
        media.rateNum = c.rateNum;
        media.rateDen = c.rateDen;
        // The tolerance has to stay far below 0.001, which is about all that separates 24 from
        // 23.976 frames a second in these scales.
        EXPECT_NEAR(SubtitleTimeScale(media, c.standard), c.scale, 1e-9);
    }
}

// A rendered bitmap stream's frames, as ffmpeg's framecrc lists them, become pictures shown from
// one change to the next; repeats are one picture, an empty frame ends it.
TEST(JobsSubtitles, RenderedBitmapFramesBecomePicturesShownUntilTheNextChange)
{
    // The third column is the time in 1/90000 s and the last the checksum, where zero marks an
    // empty frame. The first two lines share the time 181890: the picture follows the empty frame
    // at once and starts at 181890 / 90000 = 2.021 s.
    const std::string frames = "#software: Lavf59.27.100\n#tb 0: 1/90000\n#media_type 0: video\n"
                               "0,     181890,     181890,     3600,  1658880, 0x00000000\n"
                               "0,     181890,     181890,     3600,  1658880, 0x3a068c13\n"
                               "0,     361980,     361980,     3600,  1658880, 0x3a068c13\n"
                               "0,     450000,     450000,     3600,  1658880, 0x11111111\n"
                               "0,     540000,     540000,     3600,  1658880, 0x00000000\n"
                               "0,     720000,     720000,     3600,  1658880, 0x22222222\n"
                               "0,    3062070,    3062070,     3600,  1658880, 0x33333333\n";
    // Image numbers count every frame line from 1, empty and repeated ones too, so the pictures
    // are 2, 4 and 6. The frame at 450000 ends the first picture at 5.0 s and the empty one at
    // 540000 ends the second at 6.0 s. The last line, at about 34 s, lies past the 10 s title.
    const std::vector<BitmapSubtitle> pictures = BitmapSubtitlesFromFrames(frames, "/t/b-%05d.png", 10.0);
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_EQ(pictures[0].image, "/t/b-00002.png");
    EXPECT_DOUBLE_EQ(pictures[0].start, 2.021);
    EXPECT_DOUBLE_EQ(pictures[0].end, 5.0);
    EXPECT_EQ(pictures[1].image, "/t/b-00004.png");
    EXPECT_DOUBLE_EQ(pictures[1].end, 6.0);
    // The last one is cut at the title's end; one after it is dropped.
    EXPECT_EQ(pictures[2].image, "/t/b-00006.png");
    EXPECT_DOUBLE_EQ(pictures[2].start, 8.0);
    EXPECT_DOUBLE_EQ(pictures[2].end, 10.0);
    EXPECT_TRUE(BitmapSubtitlesFromFrames("#tb 0: 1/90000\n0, 0, 0, 1, 4, 0x00000000\n", "%05d", 10.0).empty());

    // The stream opens with a blank picture lasting 0.04 s, one PAL frame, which never carries the
    // force mark even when the others do. Times are written in hundredths, so 2.021 becomes 02.02.
    const std::string xml = BitmapSubtitleXml(pictures, "/t/blank.png", true, true);
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the XML begins with the text.
    EXPECT_EQ(xml.rfind("<subpictures format=\"PAL\">\n <stream>\n"
                        "  <spu start=\"00:00:00.00\" end=\"00:00:00.04\" image=\"/t/blank.png\"/>\n"
                        "  <spu start=\"00:00:02.02\" end=\"00:00:05.00\" image=\"/t/b-00002.png\" force=\"yes\"/>\n",
                        0),
              0u)
        << xml;
    // A picture at the very start follows the empty one.
    EXPECT_NE(BitmapSubtitleXml({{0.0, 1.5, "a&b.png"}}, "e.png", false, false)
                  .find("<spu start=\"00:00:00.04\" end=\"00:00:01.50\" image=\"a&amp;b.png\"/>"),
              std::string::npos);
}

// A bitmap canvas the picture's size is scaled and placed as the picture is, bars included;
// another is placed by its own proportions in the frame the picture chose.
TEST(JobsSubtitles, ABitmapCanvasLandsInTheFrameAsThePictureDoes)
{
    struct Case {
        const char* name;
        std::uint32_t width, height, darNum, darDen;  // the picture
        std::uint32_t canvasWidth, canvasHeight;
        CanvasPlacement place;
    };
    // 1920x800 at 12:5 in a 16:9 frame takes 576 * (16/9) / (12/5) = 426.7 lines, cut to 426,
    // leaving (576 - 426) / 2 = 75 above. The 4:3 canvas takes 720 * (4/3) / (16/9) = 540 columns,
    // with (720 - 540) / 2 = 90 to its left.
    const Case cases[] = {
        {"1080p fills a 16:9 frame", 1920, 1080, 16, 9, 1920, 1080, {720, 576, 0, 0}},
        {"a canvas of unknown size is the picture's", 1920, 1080, 16, 9, 0, 0, {720, 576, 0, 0}},
        {"a wide film: bars above and below", 1920, 800, 12, 5, 1920, 800, {720, 426, 0, 75}},
        {"a wide film on a 16:9 canvas: the canvas fills the frame", 1920, 800, 12, 5, 1920, 1080, {720, 576, 0, 0}},
        {"a 4:3 picture fills a 4:3 frame", 1440, 1080, 4, 3, 1440, 1080, {720, 576, 0, 0}},
        {"a 4:3 canvas in a 16:9 frame", 1920, 1080, 16, 9, 1440, 1080, {540, 576, 90, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TitleMedia media{};
        media.probed = true;
        media.width = c.width;
        media.height = c.height;
        media.darNum = c.darNum;
        media.darDen = c.darDen;
        media.rateNum = 25;
        media.rateDen = 1;
        const CanvasPlacement place = PlaceCanvas(media, TvStandard::kPal, c.canvasWidth, c.canvasHeight);
        EXPECT_EQ(place.width, c.place.width);
        EXPECT_EQ(place.height, c.place.height);
        EXPECT_EQ(place.x, c.place.x);
        EXPECT_EQ(place.y, c.place.y);
    }
}

}  // namespace
