/*
 * Draws each page of the title menu as a PNG, with one ffmpeg run per page, and holds the layout
 * and text-file helpers that the disc's own menu step uses too. DrawMenuPreview checks the record
 * first, then fixes layout, language and font once for all pages. For each page it writes the
 * texts and the filter graph to a scratch folder and has ffmpeg draw from them.
 */
#include "jobs/menu_preview.h"
#include "jobs/error_text.h"

#include "jobs/disc_plan.h"
#include "jobs/menu_language.h"
#include "jobs/menu_media.h"
#include "jobs/step_runner.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Keeps what ffmpeg says (its first lines, when it says much).
class ErrorLines : public StepSink {
public:
    void Line(const char* line) override
    {
        // The limit is tested before adding, so the last line kept is whole and may take the text
        // past 2000 characters.
        if (line[0] != '\0' && text.size() < 2000)
            text += (text.empty() ? "" : "\n") + std::string(line);
    }
    std::string text;
};

}  // namespace

MenuLayout LayOutProjectMenu(const ProjectRecord& record, MenuStreams* streamsOut)
{
    const unsigned count = std::min<std::uint32_t>(record.TitleCount, kMaxTitleSets);
    // The standard comes first because the streams and the page's width are both worked out from
    // it.
    const TvStandard standard = PlanDisc(record).standard;
    const MenuStreams streams = MenuStreamsOf(record, standard);
    MenuLayout layout = LayOutTitleMenu(count, standard, MenuIsWide(record, standard), &streams);
    if (streamsOut != nullptr)
        *streamsOut = streams;
    // Set after the layout is made; AddPageInputs reads it to choose between the picture and a
    // plain colour.
    layout.backgroundPicture = record.MenuBackground[0] != '\0';
    return layout;
}

bool WritePageTexts(const ScratchFolder& work, unsigned p, std::vector<MenuTextLine>& texts)
{
    char name[64];
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Names count from 1: p = 0 and i = 1 give "page1-text2.txt".
        std::snprintf(name, sizeof name, "page%u-text%zu.txt", p + 1, i + 1);
        if (!work.Write(name, texts[i].text))
            return false;
        // The path is filled in here, so this has to run before a filter graph is built from the
        // texts.
        texts[i].file = work.File(name);
    }
    return true;
}

// On failure error says why, and files keeps the pages drawn before it.
bool DrawMenuPreview(const ProjectRecord& record, const std::string& folder, const std::string& stem,
                     std::vector<std::string>* files, std::string* error)
{
    files->clear();
    if (record.TitleCount == 0) {
        *error = "there is no title set to show on the menu";
        return false;
    }
    if (record.Convert[0] == '\0') {
        *error = "no ffmpeg is set to draw the menu (the Convert setting)";
        return false;
    }
    if (!MenuBackgroundReadable(record, error)) {
        *error = std::string("the menu background ") + record.MenuBackground + " cannot be read: " + *error;
        return false;
    }
    ScratchFolder work("burndeck-preview");
    if (!work.Ok()) {
        *error = std::string("no folder for the menu's texts can be made: ") + ErrorText(errno);
        return false;
    }
    const MenuLayout layout = LayOutProjectMenu(record);
    // A language that cannot be drawn previews in English, as the disc would be made.
    const MenuSpeech speech = PrepareMenuSpeech(record.MenuLanguage, ProcessEnvironment, MenuLocaleDir());
    const std::string& font = speech.font;
    const TextMeasure measure(font);
    const std::string heading = MenuHeading(record);
    for (unsigned p = 0; p < layout.pages.size(); ++p) {
        const MenuPage& page = layout.pages[p];
        std::vector<std::string> labels;
        // Both run parallel to labels, by place on the page: with firstTitle 6, t = 2 describes
        // the record's title 8.
        std::vector<double> aspects, skips;
        for (unsigned t = 0; t < page.titles; ++t) {
            const TitleMedia& media = record.TitleInfo[page.firstTitle + t];
            labels.push_back(TitleSetLabel(record, page.firstTitle + t));
            aspects.push_back(TitleSetAspect(media));
            // AddPageInputs seeks the input by the other part of this same result, so both must be
            // worked out from the same duration.
            skips.push_back(ThumbnailSeekFor(media.durationMs).skip);
        }
        std::vector<MenuTextLine> texts = PageTextLines(layout, page, measure, heading, labels, speech.words);
        char name[64];
        std::snprintf(name, sizeof name, "page%u.graph", p + 1);
        // The texts go first, as the graph's argument needs their file paths; || keeps the graph
        // from being built if they fail.
        if (!WritePageTexts(work, p, texts) ||
            !work.Write(name, PreviewFilterGraph(layout, page, font, texts, aspects, skips))) {
            *error = "cannot write the menu's texts in " + work.Path();
            return false;
        }
        const std::string picture = folder + "/" + stem + "-menu" + std::to_string(p + 1) + ".png";

        ArgVector args(record.Convert);
        args.Add("-nostdin").Add("-hide_banner").Add("-nostats").Add("-loglevel").Add("error");
        AddPageInputs(args, record, layout, page);
        // name still holds the graph's file name here, so it must not be reused in between.
        args.Add("-filter_complex_script").AddQuoted(work.File(name));
        // One frame has to be asked for, because the looped picture or colour source has no end of
        // its own; -update writes to a single file name and -y replaces an earlier preview.
        args.Add("-map").Add("[v]").Add("-frames:v").Add("1").Add("-update").Add("1").Add("-y").AddQuoted(picture);

        ErrorLines lines;
        const StepOutcome drawn = RunLoneStep(WholeLinesStep(std::move(args)), lines);
        // A tool that did not run has only a reason; one that ran and failed is reported with its
        // own messages.
        if (!drawn.ran) {
            *error = drawn.reason;
            return false;
        }
        if (!drawn.Done()) {
            *error = std::string(record.Convert) + " could not draw page " + std::to_string(p + 1) +
                (lines.text.empty() ? std::string() : ": " + lines.text);
            return false;
        }
        files->push_back(picture);
    }
    return true;
}
