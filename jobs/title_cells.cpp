#include "jobs/title_cells.h"

#include "jobs/layer_break.h"
#include "jobs/title_menu.h"
#include "jobs/title_streams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// The image's first bytes before the first title set: the file system and the disc's own
// IFO and BUP files.
constexpr double kImageStartBytes = 1048576.0;

// "h:mm:ss" (or "m:ss", or seconds), the seconds with up to three decimals ("0:01:26.314"), in
// ms; false for anything else.
bool ParseTimeMs(const std::string& text, std::uint64_t* ms)
{
    if (text.empty())
        return false;
    std::uint64_t total = 0;
    std::size_t at = 0;
    for (int field = 0; field < 3; ++field) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(text.c_str() + at, &end, 10);
        const std::size_t used = static_cast<std::size_t>(end - (text.c_str() + at));
        if (used == 0)
            return false;
        total = total * 60 + value;
        at += used;
        if (at == text.size()) {
            *ms = total * 1000;
            return true;
        }
        if (text[at] == '.') {
            // The last field's thousandths, digit by digit.
            std::uint64_t fraction = 0, scale = 1000;
            for (++at; at < text.size() && scale > 1; ++at, scale /= 10) {
                if (text[at] < '0' || text[at] > '9')
                    return false;
                fraction += static_cast<std::uint64_t>(text[at] - '0') * (scale / 10);
            }
            if (at != text.size() || scale == 1000)
                return false;
            *ms = total * 1000 + fraction;
            return true;
        }
        if (text[at] != ':')
            return false;
        ++at;
    }
    return false;
}

std::string TimeText(std::uint64_t ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%llu.%03llu", static_cast<unsigned long long>(ms / 1000),
                  static_cast<unsigned long long>(ms % 1000));
    return text;
}

}  // namespace

std::vector<std::uint64_t> LayerBreakCellTimes(const ProjectRecord& record, const DiscPlan& plan, std::uint32_t index)
{
    std::vector<std::uint64_t> times;
    const std::uint32_t count = std::min<std::uint32_t>(record.TitleCount, kMaxTitleSets);
    if (!PlansDoubleLayer(record) || index >= count)
        return times;
    // Where each title set is expected in the image, in the order the image holds them.
    double total = kImageStartBytes, begin = 0, bytes = 0, playedMs = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const double size = TitleSetBytes(record, i, plan);
        if (i == index) {
            begin = total;
            bytes = size;
        }
        total += size;
        playedMs += static_cast<double>(DiscDurationMs(record.TitleInfo[i], plan.standard));
    }
    const double durationMs = static_cast<double>(DiscDurationMs(record.TitleInfo[index], plan.standard));
    if (bytes <= 0 || durationMs <= 0 || playedMs <= 0)
        return times;
    // The break goes at or after the middle, so the window reaches further after it than before.
    const double window = std::max(kLayerBreakWindowShare * total, total / playedMs * kMinLayerBreakWindowMs);
    const double middle = total / 2;
    const double low = std::max(middle - 0.4 * window, begin);
    // A cell beyond what layer 0 holds can never take the break: on a nearly full disc the
    // cells crowd into the little room left after the middle.
    const double layerEnd = static_cast<double>(kLayerBlocks) * 2048.0;
    const double high = std::min({middle + 0.6 * window, begin + bytes, layerEnd});
    if (low >= high)
        return times;
    const double fromMs = (low - begin) / bytes * durationMs;
    const double toMs = (high - begin) / bytes * durationMs;
    const auto cells = static_cast<std::uint64_t>(
        std::min<double>(kLayerBreakCells, (toMs - fromMs) / static_cast<double>(kMinCellSpacingMs)));
    if (cells == 0)
        return times;
    const double spacing = (toMs - fromMs) / static_cast<double>(cells);
    // Evenly spaced cells would take every n-th VOBU; where the VOBUs are all about as long (a
    // still picture), their sectors then repeat a few remainders modulo 16 that may all miss
    // the boundary. Each cell moves within its slot by a step of the golden ratio, so the VOBUs
    // taken follow no period, and two cells stay at least kMinCellSpacingMs apart.
    const double play = spacing - static_cast<double>(kMinCellSpacingMs);
    double shift = 0.0;
    for (std::uint64_t k = 0; k < cells; ++k) {
        shift = std::fmod(shift + 0.6180339887498949, 1.0);
        const double offset = static_cast<double>(kMinCellSpacingMs) / 2 + play * shift;
        times.push_back(static_cast<std::uint64_t>(fromMs + spacing * static_cast<double>(k) + offset));
    }
    return times;
}

std::string TitleVobXml(const std::string& chapters, const std::vector<std::uint64_t>& extraCellsMs)
{
    if (extraCellsMs.empty())
        return "<vob file=\"-\" chapters=\"" + XmlText(chapters) + "\"/>";
    std::vector<std::uint64_t> points;
    std::size_t at = 0;
    while (at <= chapters.size()) {
        std::size_t comma = chapters.find(',', at);
        if (comma == std::string::npos)
            comma = chapters.size();
        std::uint64_t ms = 0;
        if (ParseTimeMs(chapters.substr(at, comma - at), &ms))
            points.push_back(ms);
        at = comma + 1;
    }
    std::sort(points.begin(), points.end());
    // (time, chapter) in playing order. The authoring tool drops a cell in which no VOBU
    // begins, and its chapter with it: an extra cell on a chapter point, or closer after it
    // than the longest VOBU, could leave the chapter's cell empty, so it is left out.
    std::vector<std::pair<std::uint64_t, bool>> cells;
    for (std::uint64_t point : points)
        cells.emplace_back(point, true);
    const std::size_t room = cells.size() < kMaxPgcCells ? kMaxPgcCells - cells.size() : 0;
    std::size_t added = 0;
    for (std::uint64_t ms : extraCellsMs) {
        if (added == room)
            break;
        const auto after = std::upper_bound(points.begin(), points.end(), ms);
        if (after != points.begin() && ms < *(after - 1) + kChapterCellGuardMs)
            continue;
        cells.emplace_back(ms, false);
        ++added;
    }
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    std::string xml = "<vob file=\"-\">\n";
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // A cell without an end would run to the stream's end and confuse the authoring tool's
        // cell table: each one ends where the next begins, the last at the stream's end.
        xml += "     <cell start=\"" + TimeText(cells[i].first) + "\"";
        if (i + 1 < cells.size())
            xml += " end=\"" + TimeText(cells[i + 1].first) + "\"";
        xml += cells[i].second ? " chapter=\"1\"/>\n" : "/>\n";
    }
    xml += "    </vob>";
    return xml;
}

std::string PlainTitleSetXml(const std::string& chapters, const std::vector<std::uint64_t>& extraCellsMs,
                             const TitleMedia* media, const std::string& subpictures, const std::string& subpicturePre)
{
    return "<dvdauthor>\n <titleset>\n  <titles>\n" + TitlesHead(media, subpictures, subpicturePre) + "    " +
        TitleVobXml(chapters, extraCellsMs) + "\n   </pgc>\n  </titles>\n </titleset>\n</dvdauthor>\n";
}
