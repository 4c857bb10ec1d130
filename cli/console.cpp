/*
 * Turns log lines, progress reports and messages from several threads into output on two streams,
 * with one mutex held for the whole of each public call. Progress reports are stored per row and
 * shown only when the percent or text changes, either as a plain line or by redrawing a single
 * live line built from both rows. Whatever else is written to that terminal first erases the live
 * line and then draws it again. The private helpers take no lock and count on the caller holding
 * it; the mutex is not recursive, so they must not call a public method.
 */
#include "cli/console.h"

#include "platform/i18n/i18n.h"

namespace {

constexpr unsigned kBarCells = 20;
// The plain lines' row names stay as they are, for scripts that read them; the live line is only
// looked at, in the user's language.
const char* const kRowNames[2] = {"create", "burn"};
const char* const kLiveNames[2] = {N_("Create"), N_("Burn")};

}  // namespace

// Rounds to the nearest percent: position 50 gives (5000 + 49) / 99 = 51, and 98 gives 99, so 100
// appears only from position 99 on.
unsigned PercentOfPosition(unsigned position) { return position >= 99 ? 100 : (position * 100 + 49) / 99; }

// The floor of 20 columns also keeps width_ - 1 in LiveLine from wrapping round at a width of 0.
Console::Console(std::FILE* out, std::FILE* err, bool live, bool sharedScreen, unsigned width)
    : out_(out), err_(err), live_(live), sharedScreen_(sharedScreen), width_(width < 20 ? 20 : width)
{}

void Console::SetClock(LogTimeOfDay (*clock)())
{
    std::lock_guard<std::mutex> lock(mutex_);
    clock_ = clock != nullptr ? clock : &LocalTimeOfDay;
}

bool Console::OpenLogFile(const char* workPath, std::string* refusal)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return file_.Open(workPath, refusal);
}

void Console::LogLine(const char* text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    LogTimeOfDay time = clock_();
    // Cleaning works in place, so it needs a copy; the file and the stream then get the same
    // cleaned text.
    text_ = text;
    CleanLogText(text_.data());
    file_.Write(time, text_.c_str());
    bool makeWay = liveShown_ && sharedScreen_;
    if (makeWay)
        EraseLive();
    WriteLogFileLine(out_, time.hours, time.minutes, time.seconds, text_.c_str());
    std::fflush(out_);
    if (makeWay)
        DrawLive();
}

void Console::Progress(int row, unsigned position, const char* text)
{
    if (row < 0 || row > 1)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    Row& r = rows_[row];
    if (position <= 99)
        r.position = position;
    if (text != nullptr)
        r.text = text;
    // Once used, a row stays in the live line, even if it later returns to position 0 with no
    // text.
    r.used = r.used || r.position != 0 || !r.text.empty();
    unsigned percent = PercentOfPosition(r.position);
    // A fresh row reported at 0 without text matches its initial shown values, so nothing is
    // printed.
    if (percent == r.shownPercent && r.text == r.shownText)
        return;
    r.shownPercent = percent;
    r.shownText = r.text;
    if (live_) {
        DrawLive();
        return;
    }
    std::fprintf(err_, "%s: %u%%%s%s\n", kRowNames[row], percent, r.text.empty() ? "" : " ", r.text.c_str());
    std::fflush(err_);
}

void Console::Message(const char* text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::string line;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != '\n') {
            line.push_back(*p);
            continue;
        }
        // "Failed to cleanup target path:\n/w/p\nwhy" reads "...path: /w/p: why".
        if (!line.empty() && line.back() != ':')
            line.push_back(':');
        line.push_back(' ');
    }
    if (liveShown_)
        EraseLive();
    std::fprintf(err_, "%s: %s\n", kCliName, line.c_str());
    std::fflush(err_);
    if (liveShown_)
        DrawLive();
}

void Console::Finish()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!liveShown_)
        return;
    std::fputc('\n', err_);
    std::fflush(err_);
    liveShown_ = false;
}

std::string Console::LiveLine() const
{
    std::string line;
    for (int i = 0; i < 2; ++i) {
        const Row& r = rows_[i];
        if (!r.used)
            continue;
        // Rounds down: 51% fills 10 of 20 cells and 99% fills 19, so the bar is full only at 100%.
        unsigned filled = PercentOfPosition(r.position) * kBarCells / 100;
        char head[128];
        std::snprintf(head, sizeof head, "%s%s [%s%s] %3u%%", line.empty() ? "" : "  ", _(kLiveNames[i]),
                      std::string(filled, '#').c_str(), std::string(kBarCells - filled, '-').c_str(),
                      PercentOfPosition(r.position));
        line += head;
        if (!r.text.empty())
            line += " " + r.text;
    }
    // One column short of the width, so the line never wraps; a translated text is cut between
    // characters, not inside one.
    std::size_t kept = 0, characters = 0;
    while (kept < line.size()) {
        std::size_t next = kept + 1;
        while (next < line.size() && (static_cast<unsigned char>(line[next]) & 0xC0) == 0x80)
            ++next;
        if (++characters > width_ - 1)
            break;
        kept = next;
    }
    line.resize(kept);
    return line;
}

// Leaves liveShown_ set, since the callers redraw right after their own output.
void Console::EraseLive()
{
    std::fputs("\r\033[K", err_);
    std::fflush(err_);
}

void Console::DrawLive()
{
    std::string line = LiveLine();
    if (line.empty() && !liveShown_)
        return;
    // The erase code after the text clears what a longer previous line left behind.
    std::fprintf(err_, "\r%s\033[K", line.c_str());
    std::fflush(err_);
    liveShown_ = true;
}
