// The title menu's step, after the title sets are authored: per page one ffmpeg draws the
// highlight and select pictures, a second draws the page into spumux, which marks its buttons
// (a 16:9 page's letterbox buttons, with pictures of their own, in a second spumux pass), several
// pages at once (jobs/menu_pages.h); then dvdauthor builds the menu and the disc's table of
// contents from the pages.
#include "jobs/author_log.h"
#include "jobs/error_text.h"
#include "jobs/disc_plan.h"
#include "jobs/job_engine.h"
#include "jobs/menu_language.h"
#include "jobs/menu_media.h"
#include "jobs/menu_pages.h"
#include "jobs/menu_preview.h"
#include "jobs/menu_text.h"
#include "jobs/scratch_folder.h"
#include "jobs/step_runner.h"
#include "jobs/title_menu.h"
#include "jobs/trace.h"
#include "platform/i18n/i18n.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// `first` alone, or `first` writing into `second`'s input; the last tool's output goes to
// `outputFile` when one is named, and `first` reads `inputFile` when one is named. Their
// messages go to the log; Abort ends the step.
Step MenuToolsStep(const ArgVector& first, const ArgVector* second, const std::string& outputFile,
                   const std::string& inputFile = "")
{
    const ToolOutput output = outputFile.empty() ? ToolOutput::kMessages : ToolOutput::kFile;
    Step step{StepTool{first, output}};
    if (second != nullptr)
        step.reader = StepTool{*second, output};
    step.inputFile = inputFile;
    step.outputFile = outputFile;
    step.abortable = true;
    return step;
}

// spumux comes with dvdauthor: beside it, or on PATH as it is.
std::string SpumuxBeside(const char* author)
{
    // "/usr/bin/dvdauthor" gives "/usr/bin/spumux", the slash being part of the copied range; a
    // plain "dvdauthor" gives "spumux".
    const char* slash = std::strrchr(author, '/');
    return slash == nullptr ? std::string("spumux") : std::string(author, slash + 1) + "spumux";
}

ArgVector Ffmpeg(const char* program)
{
    ArgVector args(program);
    // -nostdin stops ffmpeg from reading keys, and the other options cut its messages down to
    // errors, since its messages are passed on to the log.
    args.Add("-nostdin").Add("-hide_banner").Add("-nostats").Add("-loglevel").Add("error");
    return args;
}

// The files of menu page `number` in the work folder: the names it writes, the paths the tools get.
struct PageFiles {
    PageFiles(const ScratchFolder& work, unsigned number)
        : graphName(Named("page%u.graph", number)), picturesName(Named("page%u-pictures.graph", number)),
          buttonsName(Named("page%u-buttons.xml", number)),
          boxPicturesName(Named("page%u-letterbox-pictures.graph", number)),
          boxButtonsName(Named("page%u-letterbox-buttons.xml", number)), pageGraph(work.File(graphName.c_str())),
          pictureGraph(work.File(picturesName.c_str())), spu(work.File(buttonsName.c_str())),
          boxPictureGraph(work.File(boxPicturesName.c_str())), boxSpu(work.File(boxButtonsName.c_str())),
          highlight(work.File(Named("page%u-highlight.png", number).c_str())),
          select(work.File(Named("page%u-select.png", number).c_str())),
          boxHighlight(work.File(Named("page%u-letterbox-highlight.png", number).c_str())),
          boxSelect(work.File(Named("page%u-letterbox-select.png", number).c_str())),
          page(work.File(Named("page%u.mpg", number).c_str())),
          widePage(work.File(Named("page%u-wide.mpg", number).c_str()))
    {}
    static std::string Named(const char* format, unsigned number)
    {
        char name[64];
        std::snprintf(name, sizeof name, format, number);
        return name;
    }

    std::string graphName, picturesName, buttonsName;
    // A 16:9 page has a second set of buttons, where a 4:3 television letterboxing it shows
    // them: their own pictures and subpicture stream, marked into the page in a second pass.
    std::string boxPicturesName, boxButtonsName;
    std::string pageGraph, pictureGraph, spu, boxPictureGraph, boxSpu;
    std::string highlight, select, boxHighlight, boxSelect;
    std::string page, widePage;
};

// The highlight and select pictures `graph` draws.
Step PicturesStep(const ProjectRecord& record, const MenuLayout& layout, const std::string& graph,
                  const std::string& highlightFile, const std::string& selectFile)
{
    ArgVector pictures = Ffmpeg(record.Convert);
    pictures.Add("-f").Add("lavfi").Add("-i").Addf("color=c=black@0.0:s=%ux%u,format=rgba", layout.frameWidth,
                                                   layout.frameHeight);
    pictures.Add("-filter_complex_script").AddQuoted(graph);
    for (const auto& [label, file] : {std::pair{"[h]", &highlightFile}, std::pair{"[s]", &selectFile}})
        pictures.Add("-map").Add(label).Add("-frames:v").Add("1").Add("-update").Add("1").Add("-y").AddQuoted(*file);
    return MenuToolsStep(pictures, nullptr, "");
}

// A page's steps: its button pictures drawn, then the page, `seconds` long, drawn into spumux,
// which marks its buttons (a 16:9 page's letterbox buttons in a second pass).
MenuPageSteps PageSteps(const ProjectRecord& record, const MenuLayout& layout, const MenuPage& page,
                        const PageFiles& files, double seconds)
{
    MenuPageSteps steps;
    steps.steps.push_back(PicturesStep(record, layout, files.pictureGraph, files.highlight, files.select));
    if (layout.wide)
        steps.steps.push_back(PicturesStep(record, layout, files.boxPictureGraph, files.boxHighlight, files.boxSelect));

    const bool ntsc = layout.standard == TvStandard::kNtsc;
    ArgVector draw = Ffmpeg(record.Convert);
    AddPageInputs(draw, record, layout, page);
    // The music, looped to fill a page shorter than a second and cut at the page's end; else silence.
    if (record.MenuMusic[0] != '\0')
        draw.Add("-stream_loop").Add("-1").Add("-i").AddQuoted(std::string("file:") + record.MenuMusic);
    else
        draw.Add("-f").Add("lavfi").Add("-i").Add("anullsrc=r=48000:cl=stereo");
    draw.Add("-filter_complex_script").AddQuoted(files.pageGraph);
    draw.Add("-map").Add("[v]").Add("-map").Addf("%u:a:0", page.titles + 1).Add("-t").Addf("%.3f", seconds);
    draw.Add("-target").Add(ntsc ? "ntsc-dvd" : "pal-dvd").Add("-aspect").Add(layout.wide ? "16:9" : "4:3");
    draw.Add("-c:a").Add("ac3").Add("-b:a").Add("192k").Add("-ar").Add("48000").Add("-ac").Add("2");
    draw.Add("-f").Add("dvd").Add("pipe:1");
    ArgVector mark(SpumuxBeside(record.Author));
    mark.Add("-m").Add("dvd").AddQuoted(files.spu);
    steps.steps.push_back(MenuToolsStep(draw, &mark, layout.wide ? files.widePage : files.page));
    if (layout.wide) {
        ArgVector markBoxes(SpumuxBeside(record.Author));
        markBoxes.Add("-m").Add("dvd").Add("-s").Add("1").AddQuoted(files.boxSpu);
        steps.steps.push_back(MenuToolsStep(markBoxes, nullptr, files.page, files.widePage));
    }
    return steps;
}

}  // namespace

void AddPageInputs(ArgVector& args, const ProjectRecord& record, const MenuLayout& layout, const MenuPage& page)
{
    const bool ntsc = layout.standard == TvStandard::kNtsc;
    if (layout.backgroundPicture)
        args.Add("-loop")
            .Add("1")
            .Add("-framerate")
            .Add(ntsc ? "30000/1001" : "25")
            .Add("-i")
            .AddQuoted(std::string("file:") + record.MenuBackground);
    else
        args.Add("-f").Add("lavfi").Add("-i").Addf("color=c=0x14213D:s=%ux%u:r=%s", layout.canvasWidth,
                                                   layout.frameHeight, ntsc ? "30000/1001" : "25");
    for (unsigned t = 0; t < page.titles; ++t) {
        const unsigned index = page.firstTitle + t;
        // Opened a margin before the tenth: the graph finds the frame itself.
        const ThumbnailSeek seek = ThumbnailSeekFor(record.TitleInfo[index].durationMs);
        if (seek.input > 0)
            args.Add("-ss").Addf("%.3f", seek.input);
        args.Add("-i").AddQuoted(std::string("file:") + record.TitlePath[index]);
    }
}

StepOutcome MakeTitleMenu(JobEngine& engine, const char* target, AuthorLogFilter& filter)
{
    ProjectRecord& record = engine.Record();
    engine.SetCreateProgress(0, _("Making the title menu ..."));
    const unsigned count = std::min<std::uint32_t>(record.TitleCount, kMaxTitleSets);
    MenuStreams streams;
    const MenuLayout layout = LayOutProjectMenu(record, &streams);
    ScratchFolder work("burndeck-menu");
    if (!work.Ok()) {
        engine.LogError("DECK: No folder for the title menu can be made: %s !", ErrorText(errno));
        return StepOutcome::Failure("no folder for the title menu");
    }
    engine.LogLine("DECK: Making the title menu: %u title sets on %zu page%s, %s %s", count, layout.pages.size(),
                   layout.pages.size() == 1 ? "" : "s", TvStandardName(layout.standard), layout.wide ? "16:9" : "4:3");
    if (streams.HasPage()) {
        std::string audio, subtitles;
        for (const std::string& language : streams.audio)
            audio += " " + language;
        for (const std::string& language : streams.subtitles)
            subtitles += " " + language;
        engine.LogLine("DECK: The page \"Audio and subtitles\" offers audio%s, subtitles%s%s",
                       audio.empty() ? " -" : audio.c_str(), subtitles.c_str(), streams.subtitlesOff ? " off" : " -");
        if (streams.audioLeftOut + streams.subtitlesLeftOut != 0)
            engine.LogLine("DECK: %u audio and %u subtitle languages have no room on the page: the remote chooses them",
                           streams.audioLeftOut, streams.subtitlesLeftOut);
    }
    double seconds = kMinMenuSeconds;
    std::string problem;
    if (!MenuBackgroundReadable(record, &problem)) {
        engine.LogError("DECK: The menu background %s cannot be read: %s !", record.MenuBackground, problem.c_str());
        return StepOutcome::Failure("the menu background cannot be read: " + problem);
    }
    if (!MenuSeconds(record, &seconds, &problem)) {
        engine.LogError("DECK: The menu music %s cannot be used: %s !", record.MenuMusic, problem.c_str());
        return StepOutcome::Failure("the menu music cannot be used: " + problem);
    }
    if (record.MenuMusic[0] != '\0')
        engine.LogLine("DECK: Each menu page plays %.1f s of %s", seconds, record.MenuMusic);
    // The words, their font and the disc's menu language, read once: the pages only read them.
    const MenuSpeech speech = PrepareMenuSpeech(record.MenuLanguage, ProcessEnvironment, MenuLocaleDir());
    for (const std::string& said : speech.problems)
        engine.LogError("%s", said.c_str());
    if (speech.language != &EnglishMenuLanguage())
        engine.LogLine("DECK: The title menu's buttons are in %s", speech.language->name);
    const std::string& font = speech.font;
    const TextMeasure measure(font);
    const std::string heading = MenuHeading(record);
    bool written = true;

    std::vector<std::string> pageFiles;
    std::vector<MenuPageSteps> pages;
    const unsigned steps = static_cast<unsigned>(layout.pages.size()) + 1;
    for (unsigned p = 0; p < layout.pages.size() && written; ++p) {
        const MenuPage& page = layout.pages[p];
        std::vector<std::string> labels;
        std::vector<double> aspects, skips;
        for (unsigned t = 0; t < page.titles; ++t) {
            const unsigned index = page.firstTitle + t;
            labels.push_back(TitleSetLabel(record, index));
            aspects.push_back(TitleSetAspect(record.TitleInfo[index]));
            skips.push_back(ThumbnailSeekFor(record.TitleInfo[index].durationMs).skip);
        }
        std::vector<MenuTextLine> texts = PageTextLines(layout, page, measure, heading, labels, speech.words);
        written = WritePageTexts(work, p, texts);
        const PageFiles files(work, p + 1);
        written = written &&
            work.Write(files.graphName.c_str(), PageFilterGraph(layout, page, font, texts, aspects, skips)) &&
            work.Write(files.picturesName.c_str(), HighlightFilterGraph(layout, page)) &&
            work.Write(files.buttonsName.c_str(), SpumuxXml(layout, page, files.highlight, files.select)) &&
            (!layout.wide ||
             (work.Write(files.boxPicturesName.c_str(), HighlightFilterGraph(layout, page, true)) &&
              work.Write(files.boxButtonsName.c_str(),
                         SpumuxXml(layout, page, files.boxHighlight, files.boxSelect, true))));
        if (!written)
            break;
        pages.push_back(PageSteps(record, layout, page, files, seconds));
        pageFiles.push_back(files.page);
    }
    if (!written || !work.Write("menu.xml", MenuXml(layout, count, pageFiles, speech.language->discCode))) {
        engine.LogError("DECK: Cannot write the title menu's files in %s !", work.Path().c_str());
        return StepOutcome::Failure("cannot write the title menu's files");
    }

    // The pages need nothing of each other: as many are drawn at once as the machine allows.
    AuthorLines lines(engine, filter);
    const unsigned atOnce = MenuPagesAtOnce(pages.size(), record.ParallelJobs);
    TracePrintf("Title menu: %zu pages, %u at once\n", pages.size(), atOnce);
    const StepOutcome drawn = RunMenuPages(
        engine, pages, atOnce, [&](std::size_t) -> StepSink& { return lines; },
        [&](std::size_t done) { engine.SetCreateProgress(static_cast<unsigned>(done) * 99 / steps, nullptr); });
    if (!drawn.Done())
        return drawn;
    ArgVector author(record.Author);
    author.Add("-o").AddQuoted(target).Add("-x").AddQuoted(work.File("menu.xml"));
    const StepOutcome authored = RunStep(engine, MenuToolsStep(author, nullptr, ""), lines);
    filter.EndTitleSet(engine);
    return authored;
}
