#include "ui/log_page.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "burndeck/burndeck_resources.h"
#include "jobs/locale_format.h"
#include "jobs/project_record.h"
#include "pm/pmcnr.h"
#include "ui/details_view.h"
#include "platform/i18n/i18n.h"

namespace {

// The record's own part: the time, the time as the locale writes it and the message pointer, then
// the text itself.
struct LogRecord {
    MINIRECORDCORE core;
    CTIME time;
    const char* shownTime;  // points at timeText
    const char* message;
    char timeText[64];
};

constexpr DetailColumn kLogColumns[] = {
    {N_("Time"), CFA_STRING, CFA_CENTER, CFA_SEPARATOR | CFA_HORZSEPARATOR, offsetof(LogRecord, shownTime)},
    {N_("Message"), CFA_STRING, CFA_LEFT, CFA_HORZSEPARATOR, offsetof(LogRecord, message)},
};

char* RecordText(LogRecord* record) { return reinterpret_cast<char*>(record + 1); }

// Posted to the page by a thread that queued the first line since the GUI thread last took
// the queue (mp1 0: within a frame of the last batch it waits for the frame's end), and sent by
// Flush (mp1 1: at once).
constexpr ULONG WM_SHOWPENDINGLINES = WM_USER + 0x40;
constexpr ULONG kShowTimer = 1;
// The list shows a new batch at most this often, however fast the lines come.
constexpr std::chrono::milliseconds kFrame{16};

void SystemTimeOfDay(CTIME* time)
{
    LogTimeOfDay now = LocalTimeOfDay();
    time->hours = static_cast<UCHAR>(now.hours);
    time->minutes = static_cast<UCHAR>(now.minutes);
    time->seconds = static_cast<UCHAR>(now.seconds);
    time->ucReserved = 0;
}

std::atomic<LogClock> g_clock{&SystemTimeOfDay};

}  // namespace

void SetLogClock(LogClock clock) { g_clock.store(clock ? clock : &SystemTimeOfDay); }

const MessageMapEntry LogPage::MessageMap[] = {
    MapEntry<LogPage, &LogPage::OnShowPendingLines>(WM_SHOWPENDINGLINES),
    MapEntry<LogPage, &LogPage::OnTimer>(WM_TIMER),
    MapEnd(CNotebookPage::MessageMap),
};

LogPage::LogPage(ULONG dialogId, ProjectRecord* record, const char* logFolder)
    : CNotebookPage(dialogId, record, 0), List(this, bdres::ID_LOG_LIST), GuiThread(std::this_thread::get_id())
{
    File.Open(logFolder != nullptr ? logFolder : record->WorkPath, &FileRefusal);
}

LogPage::~LogPage()
{
    std::lock_guard<std::mutex> lock(FileMutex);
    File.Close();
}

const MessageMapEntry* LogPage::GetMessageMap() const { return MessageMap; }

HWND LogPage::OnInitDialog(HWND focus)
{
    if (focus)
        SetupDetailsView(List.Handle(), kLogColumns, 2);
    ShowPending();  // what was logged before the page was built
    return DEFAULT_FOCUS;
}

MRESULT LogPage::OnControl(Message& m)
{
    if (SHORT1FROMMP(m.mp1) == bdres::ID_LOG_ERRORS_ONLY &&
        (SHORT2FROMMP(m.mp1) == BN_CLICKED || SHORT2FROMMP(m.mp1) == BN_DBLCLICKED)) {
        ShowErrorsOnly(WinSendDlgItemMsg(Window, bdres::ID_LOG_ERRORS_ONLY, BM_QUERYCHECK, nullptr, nullptr) !=
                       nullptr);
        return nullptr;
    }
    if (SHORT1FROMMP(m.mp1) == bdres::ID_LOG_LIST && SHORT2FROMMP(m.mp1) == CN_HELP) {
        PostMsg(WM_HELP, nullptr, nullptr);
        return nullptr;
    }
    return CNotebookPage::OnControl(m);
}

MRESULT LogPage::OnCommand(Message& m)
{
    switch (SHORT1FROMMP(m.mp1)) {
    case bdres::ID_LOG_COPY_ALL: WinSetClipboardText(ShownText().c_str()); return nullptr;
    case bdres::ID_SHOW_MADE:
        if (OwnerDialog)
            OwnerDialog->PostMsg(WM_COMMAND, MPFROMSHORT(bdres::CMD_OPEN_FOLDER),
                                 MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        return nullptr;
    default: return CNotebookPage::OnCommand(m);
    }
}

namespace {

BOOL KeepErrorLines(const MINIRECORDCORE* record, void*) { return (record->flRecordAttr & CRA_ALERT) != 0; }

}  // namespace

void LogPage::ShowErrorsOnly(bool only)
{
    ShowPending();
    ErrorsOnly = only;
    WinSendDlgItemMsg(Window, bdres::ID_LOG_ERRORS_ONLY, BM_SETCHECK, MPFROMSHORT(only ? 1 : 0), nullptr);
    List.SendMsg(CM_FILTER, only ? reinterpret_cast<MPARAM>(&KeepErrorLines) : nullptr, nullptr);
}

std::string LogPage::ShownText() const
{
    std::string text;
    for (const MINIRECORDCORE* core : Shown) {
        if (ErrorsOnly && !(core->flRecordAttr & CRA_ALERT))
            continue;
        const auto* record = reinterpret_cast<const LogRecord*>(core);
        char stamp[16];
        std::snprintf(stamp, sizeof stamp, "%2u.%02u.%02u  ", record->time.hours, record->time.minutes,
                      record->time.seconds);
        text += stamp;
        text += record->message;
        text += '\n';
    }
    return text;
}

bool LogPage::SelectFirstError()
{
    ShowPending();
    for (MINIRECORDCORE* core : Shown)
        if (core->flRecordAttr & CRA_ALERT) {
            List.SendMsg(CM_SETRECORDEMPHASIS, core, MPFROM2SHORT(TRUE, CRA_SELECTED));
            WinSetFocus(HWND_DESKTOP, List.Handle());
            return true;
        }
    return false;
}

void LogPage::ShowMadeButton(const char* text)
{
    HWND button = WinWindowFromID(Window, bdres::ID_SHOW_MADE);
    if (text != nullptr)
        WinSetWindowText(button, text);
    WinShowWindow(button, text != nullptr ? TRUE : FALSE);
}

void LogPage::Refresh()
{
    ShowPending();
    List.SendMsg(WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, VK_END));
}

USHORT LogPage::GetTabStyle() { return BKA_MAJOR | BKA_STATUSTEXTON; }

void LogPage::GetTabText(char* buffer, LONG size) { GetItemOrTemplateText(bdres::ID_TAB_TEXT, size, buffer); }

void LogPage::AddLine(const char* text, bool error) { Queue(text, error); }

void LogPage::ClearLines() { Queue(nullptr, false); }

void LogPage::Queue(const char* text, bool error)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> fileLock(FileMutex);
        CTIME time{};
        thread_local std::string clean;  // keeps its room from line to line
        clean.clear();
        if (text) {
            g_clock.load()(&time);
            clean = text;
            CleanLogText(clean.data());
            // The file gets the line now, whenever the list shows it.
            File.Write({time.hours, time.minutes, time.seconds}, clean.c_str());
        }
        std::lock_guard<std::mutex> lock(PendingMutex);
        Pending.lines.push_back({text == nullptr, error, time, Pending.texts.size(), clean.size()});
        Pending.texts += clean;
        wake = !WakePosted;
        WakePosted = true;
    }
    if (std::this_thread::get_id() == GuiThread) {
        ShowPending();
    } else if (wake && !WinPostMsg(Window, WM_SHOWPENDINGLINES, nullptr, nullptr)) {
        // No window to wake yet: the next line tries again, and Flush takes them all.
        std::lock_guard<std::mutex> lock(PendingMutex);
        WakePosted = false;
    }
}

void LogPage::Flush()
{
    if (std::this_thread::get_id() == GuiThread)
        ShowPending();
    else
        WinSendMsg(Window, WM_SHOWPENDINGLINES, MPFROMLONG(1), nullptr);
}

MRESULT LogPage::OnShowPendingLines(Message& m)
{
    auto since = std::chrono::steady_clock::now() - LastShown;
    if (LONGFROMMP(m.mp1) != 0 || (!TimerRunning && since >= kFrame)) {
        ShowPending();
        return nullptr;
    }
    if (TimerRunning)
        return nullptr;  // the frame's end takes these lines too
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kFrame - since).count() + 1;
    TimerRunning = WinStartTimer(0, Window, kShowTimer, static_cast<ULONG>(wait)) != 0;
    if (!TimerRunning)
        ShowPending();
    return nullptr;
}

MRESULT LogPage::OnTimer(Message& m)
{
    if (LONGFROMMP(m.mp1) != static_cast<LONG>(kShowTimer))
        return CNotebookPage::DefaultHandler(m);
    ShowPending();
    return nullptr;
}

void LogPage::ShowPending()
{
    if (!Window)
        return;  // the lines wait in the queue until the page is built
    if (TimerRunning) {
        WinStopTimer(0, Window, kShowTimer);
        TimerRunning = false;
    }
    LastShown = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> lock(PendingMutex);
        std::swap(Taken, Pending);
        WakePosted = false;
    }
    const std::vector<PendingLine>& lines = Taken.lines;
    if (lines.empty())
        return;
    // Only the lines after the last clear can be in the list, and of them only the last MaxLogLines.
    size_t from = 0;
    for (size_t i = lines.size(); i-- > 0;)
        if (lines[i].clear) {
            from = i + 1;
            RemoveAll();
            break;
        }
    if (lines.size() - from > MaxLogLines)
        from = lines.size() - MaxLogLines;

    // The time column reads as the user's locale writes a time of day; the log file and Copy all
    // keep the file's form. Lines of one second share one text.
    const auto format = UserLocaleFormat();
    std::tm day{};
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &day);
    CTIME formatted{};
    std::string timeText;
    std::vector<MINIRECORDCORE*> fresh;
    fresh.reserve(lines.size() - from);
    for (size_t i = from; i < lines.size(); ++i) {
        const PendingLine& line = lines[i];
        ULONG own = static_cast<ULONG>(sizeof(LogRecord) - sizeof(MINIRECORDCORE) + line.length + 1);
        auto* record =
            static_cast<LogRecord*>(List.SendMsg(CM_ALLOCRECORD, MPFROMLONG(static_cast<LONG>(own)), MPFROMSHORT(1)));
        if (!record)
            continue;  // the line is lost for the list; the file has it
        record->time = line.time;
        if (timeText.empty() || std::memcmp(&formatted, &line.time, sizeof formatted) != 0) {
            day.tm_hour = line.time.hours;
            day.tm_min = line.time.minutes;
            day.tm_sec = line.time.seconds;
            timeText = format->TimeOfDay(day);
            formatted = line.time;
        }
        CopyField(record->timeText, timeText.c_str());
        record->shownTime = record->timeText;
        if (line.error)
            record->core.flRecordAttr |= CRA_ALERT;
        std::memcpy(RecordText(record), Taken.texts.data() + line.offset, line.length);
        RecordText(record)[line.length] = '\0';
        record->message = RecordText(record);
        if (!fresh.empty())
            fresh.back()->preccNextRecord = &record->core;
        fresh.push_back(&record->core);
    }
    Taken.clear();
    if (fresh.empty())
        return;

    // The oldest lines make room; the list repaints once for the removal and the insertion.
    bool locked = false;
    size_t excess = Count + fresh.size() > MaxLogLines ? Count + fresh.size() - MaxLogLines : 0;
    if (excess > 0) {
        std::vector<MINIRECORDCORE*> oldest(Shown.begin(), Shown.begin() + static_cast<long>(excess));
        locked = WinLockWindowUpdate(HWND_DESKTOP, List.Handle()) != FALSE;
        List.SendMsg(CM_REMOVERECORD, MPFROMP(oldest.data()),
                     MPFROM2SHORT(static_cast<USHORT>(excess), CMA_FREE | CMA_INVALIDATE));
        Shown.erase(Shown.begin(), Shown.begin() + static_cast<long>(excess));
        Count -= static_cast<ULONG>(excess);
    }
    RECORDINSERT insert{};
    insert.cb = sizeof insert;
    insert.pRecordOrder = CMA_END;
    insert.zOrder = 0;
    insert.cRecordsInsert = static_cast<ULONG>(fresh.size());
    insert.fInvalidateRecord = TRUE;
    List.SendMsg(CM_INSERTRECORD, MPFROMP(fresh.front()), MPFROMP(&insert));
    Shown.insert(Shown.end(), fresh.begin(), fresh.end());
    Count += static_cast<ULONG>(fresh.size());
    if (locked)
        WinLockWindowUpdate(HWND_DESKTOP, 0);
}

void LogPage::RemoveAll()
{
    List.SendMsg(CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE | CMA_INVALIDATE));
    Shown.clear();
    Count = 0;
}
