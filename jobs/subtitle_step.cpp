// A title set's subtitles before its conversion: each text subtitle (a stream of the file, a
// file beside it or one named for it) is taken out as SubRip at the disc's times by ffmpeg and
// drawn by spumux into a stream of its own, over a tiny stand-in picture as long as the title;
// the conversion then muxes those streams beside the picture.
#include "jobs/subtitle_step.h"

#include "jobs/convert_step.h"
#include "jobs/disc_plan.h"
#include "jobs/job_engine.h"
#include "jobs/step_runner.h"
#include "jobs/step_tools.h"
#include "jobs/trace.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

// The options the ffmpeg calls here start with: no reading of standard input, only errors among
// the messages, and outputs overwritten without a question.
ArgVector Ffmpeg(const char* program)
{
    ArgVector args(program);
    args.Add("-nostdin").Add("-hide_banner").Add("-nostats").Add("-loglevel").Add("error").Add("-y");
    return args;
}

// spumux comes with dvdauthor: beside it, or on PATH as it is.
std::string SpumuxFor(const char* author)
{
    const char* slash = std::strrchr(author, '/');
    return slash == nullptr ? std::string("spumux") : std::string(author, slash + 1) + "spumux";
}

// spumux's banner, settings and progress say nothing the user needs: they go to the trace, the
// rest of what the step's tools say to the log.
class SubtitleLines : public StepSink {
public:
    explicit SubtitleLines(JobEngine& engine) : engine_(engine) {}
    void Line(const char* line) override
    {
        // STAT: and INFO: lines reach the trace. Empty lines and the banner lines matched below
        // are dropped, and what is left goes to the log.
        if (std::strncmp(line, "STAT:", 5) == 0 || std::strncmp(line, "INFO:", 5) == 0)
            TracePrintf("%s\n", line);
        else if (line[0] != '\0' && std::strncmp(line, "DVDAuthor::", 11) != 0 &&
                 std::strncmp(line, "Build options:", 14) != 0 && std::strncmp(line, "Send bug reports", 16) != 0)
            engine_.LogTool(line);
    }

private:
    JobEngine& engine_;
};

// Runs one tool reading `input` (none: the null device) and writing `output` (none: the null
// device); Abort ends it.
StepOutcome RunFileTool(JobEngine& engine, ArgVector args, const std::string& input, const std::string& output)
{
    // Standard output goes to the file or to the null device, so what reaches SubtitleLines is the
    // tool's messages. RunStep blocks until the tools are reaped, which is why the step and the
    // sink can live on this stack.
    Step step{StepTool{std::move(args), output.empty() ? ToolOutput::kNul : ToolOutput::kFile, ToolOutput::kMessages}};
    step.inputFile = input;
    step.outputFile = output;
    step.abortable = true;
    SubtitleLines lines(engine);
    return RunStep(engine, step, lines);
}

// An empty file is a success with empty text. When a read fails, text holds what came before it,
// so it counts only after true.
bool ReadWholeFile(const std::string& path, std::string* text)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    text->clear();
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        text->append(buffer, static_cast<std::size_t>(n));
    }
    return close(fd) == 0;
}

const char* LanguageText(const SubpictureTrack& track) { return track.language[0] != '\0' ? track.language : "--"; }

}  // namespace

namespace {

// A bitmap subtitle stream drawn again for the disc: ffmpeg renders it (a picture each time
// what it shows changes), scaled and placed in the frame as the picture is, each picture cut
// to four colours (transparent and three more) as a subpicture holds; a listing of the same
// frames gives their times. Writes NAME.xml, the spumux project of those pictures.
StepOutcome RenderBitmapSubtitles(JobEngine& engine, std::uint32_t index, const SubpictureTrack& track,
                                  TvStandard standard, const ScratchFolder& folder, const std::string& name,
                                  double timeScale, double seconds, const std::string& blank, bool pal)
{
    ProjectRecord& record = engine.Record();
    const TitleMedia& media = record.TitleInfo[index];
    // Both stay 0 when the stream states no size, and PlaceCanvas then places the canvas as the
    // picture itself.
    std::uint32_t canvasWidth = 0, canvasHeight = 0;
    // streamIndex counts the file's subtitle streams, also those left out of media.subtitles, so
    // the entry is found by its index and not by its position.
    for (std::uint32_t i = 0; i < media.subtitleCount && i < kMaxSubpictureStreams; ++i)
        if (media.subtitles[i].index == track.streamIndex) {
            canvasWidth = media.subtitles[i].width;
            canvasHeight = media.subtitles[i].height;
        }
    const PictureShape shape = ShapeFor(media, standard);
    const CanvasPlacement place = PlaceCanvas(media, standard, canvasWidth, canvasHeight);
    char graph[512];
    // The canvas is scaled, set in a transparent frame and given its time base before the split,
    // so the pictures and the listing have the same frames and times. stats_mode=single with new=1
    // makes a palette for each picture instead of one for the whole stream.
    std::snprintf(graph, sizeof graph,
                  "[0:s:%u]scale=%u:%u,pad=%u:%u:%u:%u:color=black@0,settb=1/90000,split[pictures][times];"
                  "[pictures]split[a][b];[a]palettegen=max_colors=4:reserve_transparent=1:stats_mode=single[palette];"
                  "[b][palette]paletteuse=new=1:dither=none:alpha_threshold=128[quantised]",
                  track.streamIndex, place.width, place.height, shape.frameWidth, shape.frameHeight, place.x, place.y);
    // image2 numbers its files from 1, so the seventh frame of track 2 is bitmap2-00007.png.
    // BitmapSubtitlesFromFrames counts the listing's frames the same way.
    const std::string pattern = folder.File((name + "-%05d.png").c_str());
    const std::string times = folder.File((name + ".frames").c_str());
    ArgVector render = Ffmpeg(record.Convert);
    // An input option, so it must stand before the -i it applies to. SubtitleTimeScale returns
    // exactly 1.0 when the times stay as they are, so comparing for equality works.
    if (timeScale != 1.0)
        render.Add("-itsscale").Addf("%.6f", timeScale);
    render.Add("-i").AddQuoted(std::string("file:") + record.TitlePath[index]).Add("-filter_complex").Add(graph);
    // Passthrough keeps ffmpeg from repeating or dropping frames in either output, so the nth
    // frame of the listing belongs to the nth picture file.
    for (const char* output : {"[quantised]", "[times]"}) {
        render.Add("-map").Add(output).Add("-fps_mode").Add("passthrough").Add("-enc_time_base:v").Add("1/90000");
        if (output[1] == 'q')
            render.Add("-c:v").Add("png").Add("-f").Add("image2").AddQuoted("file:" + pattern);
        else
            render.Add("-f").Add("framecrc").AddQuoted("file:" + times);
    }
    const StepOutcome rendered = RunFileTool(engine, std::move(render), "", "");
    if (!rendered.Done()) {
        if (rendered.Failed())
            engine.LogError("DECK: Cannot draw subtitle stream %u of %s !", track.streamIndex, record.TitlePath[index]);
        return rendered;
    }
    std::string listing;
    if (!ReadWholeFile(times, &listing) ||
        !folder.Write(
            (name + ".xml").c_str(),
            BitmapSubtitleXml(BitmapSubtitlesFromFrames(listing, pattern, seconds), blank, pal, track.forced))) {
        engine.LogError("DECK: Cannot write the subtitles in %s !", folder.Path().c_str());
        return StepOutcome::Failure("cannot write the subtitles");
    }
    return rendered;
}

}  // namespace

// The factor that turns the source's times into the disc's. A film of 24000/1001 pictures a second
// sped up to 25 gives 24000 / 25025, about 0.959, so a subtitle at 100 s moves to about 95.9 s.
// With pulldown a rateNum of 24000 keeps its times, and another, such as a true 24, is slowed by
// 1001/1000.
double SubtitleTimeScale(const TitleMedia& media, TvStandard standard)
{
    switch (FilmTransferFor(media, standard)) {
    case FilmTransfer::kSpeedUp: return static_cast<double>(media.rateNum) / (25.0 * media.rateDen);
    case FilmTransfer::kPulldown: return media.rateNum == 24000 ? 1.0 : 1001.0 / 1000.0;
    case FilmTransfer::kNone: break;
    }
    return 1.0;
}

// Finds where a bitmap stream's canvas lies in the disc's frame. A canvas of no stated size, or of
// the picture's size, covers the area ShapeFor gives the picture; another is fitted by its own
// aspect into the whole frame. The result is centred, and the min calls keep a fitted canvas
// within the frame, as ffmpeg's pad filter needs.
CanvasPlacement PlaceCanvas(const TitleMedia& media, TvStandard standard, std::uint32_t canvasWidth,
                            std::uint32_t canvasHeight)
{
    const PictureShape shape = ShapeFor(media, standard);
    CanvasPlacement place;
    if (canvasWidth == 0 || canvasHeight == 0 || (canvasWidth == media.width && canvasHeight == media.height)) {
        place.width = shape.width;
        place.height = shape.height;
    } else {
        // A canvas of square pixels in the frame the picture chose.
        const double aspect = static_cast<double>(canvasWidth) / canvasHeight;
        const double frameAspect = shape.wide ? 16.0 / 9.0 : 4.0 / 3.0;
        // Rounds to the nearest even number: 355.6 / 2 + 0.5 is cut to 178, which gives 356.
        auto even = [](double value) { return static_cast<std::uint32_t>(value / 2 + 0.5) * 2; };
        // In a wide 720x480 frame, a 1920x800 canvas of aspect 2.4 takes the full width and 480 *
        // 1.778 / 2.4, rounded to 356 lines, with y = 62. In a wide 720x576 frame, a 1440x1080
        // canvas takes the full height and 720 * 1.333 / 1.778 = 540 columns, with x = 90.
        place.width = aspect >= frameAspect ? shape.frameWidth
                                            : std::min(shape.frameWidth, even(shape.frameWidth * aspect / frameAspect));
        place.height = aspect >= frameAspect
            ? std::min(shape.frameHeight, even(shape.frameHeight * frameAspect / aspect))
            : shape.frameHeight;
    }
    place.x = (shape.frameWidth - place.width) / 2;
    place.y = (shape.frameHeight - place.height) / 2;
    return place;
}

// The files found beside the title come first. A file the record names under the same path is not
// added again, so that it does not become two streams.
std::vector<SubtitleFile> TitleSubtitleFiles(const ProjectRecord& record, std::uint32_t index)
{
    std::vector<SubtitleFile> files = FindSidecarSubtitles(record.TitlePath[index]);
    for (SubtitleFile& named : NamedSubtitles(record, index)) {
        bool known = false;
        for (const SubtitleFile& file : files)
            known = known || file.path == named.path;
        if (!known)
            files.push_back(named);
    }
    return files;
}

std::vector<SubpictureTrack> PlanTitleSubpictures(const ProjectRecord& record, std::uint32_t index, TvStandard standard,
                                                  std::vector<std::string>* skipped)
{
    const TitleMedia& media = record.TitleInfo[index];
    const PictureShape shape = ShapeFor(media, standard);
    return PlanSubpictures(media, TitleSubtitleFiles(record, index), shape.frameWidth, shape.frameHeight, skipped);
}

// Fills mux and makes the files it names. The plan and the time scale are set before the early
// returns, so a title without subtitles, or with only bitmaps that fit the frame, gets a usable
// mux without a tool being run. A failure or an abort ends the work at once and can leave
// drawnFiles incomplete, so mux is for use only after a done outcome.
StepOutcome PrepareSubpictures(JobEngine& engine, std::uint32_t index, TvStandard standard, const ScratchFolder& folder,
                               SubpictureMux* mux)
{
    StepOutcome done;
    done.result = StepOutcome::Result::kDone;
    ProjectRecord& record = engine.Record();
    const TitleMedia& media = record.TitleInfo[index];
    const PictureShape shape = ShapeFor(media, standard);
    std::vector<std::string> skipped;
    mux->tracks = PlanTitleSubpictures(record, index, standard, &skipped);
    mux->drawnFiles.clear();
    mux->timeScale = SubtitleTimeScale(media, standard);
    for (const std::string& line : skipped)
        engine.LogLine("DECK: %s: %s is left out", record.TitlePath[index], line.c_str());
    if (mux->tracks.empty())
        return done;
    std::string languages;
    for (const SubpictureTrack& track : mux->tracks)
        languages += std::string(languages.empty() ? "" : " ") + LanguageText(track) + (track.forced ? "(forced)" : "");
    engine.LogLine("DECK: Subtitles of %s: %s", record.TitlePath[index], languages.c_str());

    bool anyText = false;
    // A kStreamBitmap track is muxed straight from the source. Any other, redrawn bitmaps
    // included, needs the folder and the tools below.
    for (const SubpictureTrack& track : mux->tracks)
        anyText = anyText || track.source != SubpictureTrack::Source::kStreamBitmap;
    if (!anyText)
        return done;
    if (!folder.Ok()) {
        engine.LogError("DECK: Cannot make a folder for the subtitles in TMPDIR !");
        return StepOutcome::Failure("no folder for the subtitles");
    }

    // Every text subtitle as SubRip in UTF-8 at the disc's times: one ffmpeg for the file's
    // streams, one for each subtitle file.
    const bool retimed = mux->timeScale != 1.0;
    // Built up in the loop and run after it, with one input and an output for each text stream, so
    // the source is read once for all of them.
    ArgVector streams = Ffmpeg(record.Convert);
    if (retimed)
        streams.Add("-itsscale").Addf("%.6f", mux->timeScale);
    streams.Add("-i").AddQuoted(std::string("file:") + record.TitlePath[index]);
    bool anyStream = false;
    // Runs parallel to the tracks. An empty name marks a track without text, and the drawing loop
    // goes by that.
    std::vector<std::string> srtFiles(mux->tracks.size());
    for (std::size_t t = 0; t < mux->tracks.size(); ++t) {
        const SubpictureTrack& track = mux->tracks[t];
        if (track.source == SubpictureTrack::Source::kStreamBitmap ||
            track.source == SubpictureTrack::Source::kStreamBitmapDrawn)
            continue;
        srtFiles[t] = folder.File(("text" + std::to_string(t) + ".srt").c_str());
        if (track.source == SubpictureTrack::Source::kStreamText) {
            // These options apply to the output named next, so they are repeated for each stream.
            streams.Add("-map").Addf("0:s:%u", track.streamIndex).Add("-c:s").Add("srt").Add("-f").Add("srt");
            streams.AddQuoted("file:" + srtFiles[t]);
            anyStream = true;
            continue;
        }
        ArgVector file = Ffmpeg(record.Convert);
        if (retimed)
            file.Add("-itsscale").Addf("%.6f", mux->timeScale);
        file.Add("-i").AddQuoted("file:" + track.file).Add("-map").Add("0:s:0").Add("-c:s").Add("srt");
        file.Add("-f").Add("srt").AddQuoted("file:" + srtFiles[t]);
        const StepOutcome read = RunFileTool(engine, std::move(file), "", "");
        if (!read.Done()) {
            if (read.Failed())
                engine.LogError("DECK: Cannot read the subtitles of %s !", track.file.c_str());
            return read;
        }
    }
    // With no text stream the command has no output, and ffmpeg would fail.
    if (anyStream) {
        const StepOutcome read = RunFileTool(engine, std::move(streams), "", "");
        if (!read.Done()) {
            if (read.Failed())
                engine.LogError("DECK: Cannot read the subtitle streams of %s !", record.TitlePath[index]);
            return read;
        }
    }

    // The stand-in picture spumux times the subtitles by: as long as the title, at the disc's rate.
    const bool pal = standard != TvStandard::kNtsc;
    // One second more than the disc's running time leaves room for a subtitle at the very end:
    // 5400000 ms gives 5401.000. The same value bounds the redrawn bitmaps.
    const double seconds = static_cast<double>(DiscDurationMs(media, standard)) / 1000.0 + 1.0;
    const std::string standIn = folder.File("standin.mpg");
    // What the picture shows does not matter, since AddSubpictureOutputs takes only the subtitle
    // stream of the files spumux writes.
    ArgVector picture = Ffmpeg(record.Convert);
    picture.Add("-f").Add("lavfi").Add("-i").Addf("color=black:s=64x64:r=%s", pal ? "25" : "30000/1001");
    picture.Add("-t").Addf("%.3f", seconds).Add("-c:v").Add("mpeg2video").Add("-b:v").Add("50k").Add("-g").Add("15");
    picture.Add("-f").Add("dvd").Add("pipe:1");
    const StepOutcome pictured = RunFileTool(engine, std::move(picture), "", standIn);
    if (!pictured.Done())
        return pictured;

    const std::string spumux = SpumuxFor(record.Author);
    std::string blank;  // the empty picture drawn bitmaps start with, made once
    for (std::size_t t = 0; t < mux->tracks.size(); ++t) {
        const SubpictureTrack& track = mux->tracks[t];
        const bool redrawn = track.source == SubpictureTrack::Source::kStreamBitmapDrawn;
        // Passes over only the bitmaps that are muxed as they are. A redrawn one has no SubRip
        // name either, hence the second test.
        if (srtFiles[t].empty() && !redrawn)
            continue;
        const std::string name = (redrawn ? "bitmap" : "text") + std::to_string(t);
        if (redrawn) {
            if (blank.empty()) {
                blank = folder.File("blank.png");
                ArgVector empty = Ffmpeg(record.Convert);
                // format=rgba asks for an alpha channel, so that black@0 comes out transparent.
                empty.Add("-f").Add("lavfi").Add("-i").Addf("color=black@0:s=720x%u,format=rgba", shape.frameHeight);
                empty.Add("-frames:v").Add("1").AddQuoted("file:" + blank);
                const StepOutcome made = RunFileTool(engine, std::move(empty), "", "");
                if (!made.Done())
                    return made;
            }
            const StepOutcome rendered = RenderBitmapSubtitles(engine, index, track, standard, folder, name,
                                                               mux->timeScale, seconds, blank, pal);
            if (!rendered.Done())
                return rendered;
        } else {
            std::string srt;
            // ffmpeg's own result stays in text0.srt; spumux is given a second file,
            // text0-drawn.srt, which begins with the blank cue.
            const std::string drawnSrt = folder.File((name + "-drawn.srt").c_str());
            if (!ReadWholeFile(srtFiles[t], &srt) ||
                !folder.Write((name + "-drawn.srt").c_str(), WithLeadingBlank(srt)) ||
                !folder.Write((name + ".xml").c_str(),
                              TextSubtitleXml(drawnSrt, SubtitleFontFile(), pal, shape.wide, track.forced))) {
                engine.LogError("DECK: Cannot write the subtitles in %s !", folder.Path().c_str());
                return StepOutcome::Failure("cannot write the subtitles");
            }
        }
        ArgVector draw(spumux);
        draw.Add("-P").Add("-s").Add("0").AddQuoted(folder.File((name + ".xml").c_str()));
        const std::string drawn = folder.File((name + ".mpg").c_str());
        const StepOutcome drawnStep = RunFileTool(engine, std::move(draw), standIn, drawn);
        if (!drawnStep.Done())
            return drawnStep;
        // Appended in the order of the tracks, which AddSubpictureOutputs relies on to pair each
        // file with its track.
        mux->drawnFiles.push_back(drawn);
    }
    unlink(standIn.c_str());
    done.ran = true;
    return done;
}
