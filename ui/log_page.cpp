#include "ui/log_page.h"

#include <cstddef>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "burndeck/burndeck_resources.h"
#include "jobs/project_record.h"
#include "pm/pmcnr.h"
#include "ui/details_view.h"

namespace {

// The record's own part: the time and the message pointer, then the text itself.
struct LogRecord {
    MINIRECORDCORE core;
    CTIME time;
    const char* message;
};

constexpr DetailColumn kLogColumns[] = {
    {"Time", CFA_TIME, CFA_CENTER, CFA_SEPARATOR | CFA_HORZSEPARATOR, offsetof(LogRecord, time)},
    {"Message", CFA_STRING, CFA_LEFT, CFA_HORZSEPARATOR, offsetof(LogRecord, message)},
};

char* RecordText(LogRecord* record) { return reinterpret_cast<char*>(record + 1); }

}  // namespace

void CleanLogText(char* text)
{
    for (; *text; ++text)
        if (static_cast<unsigned char>(*text) < 0x20)
            *text = ' ';
}

int WriteLogFileLine(std::FILE* file, unsigned hours, unsigned minutes, unsigned seconds, const char* text)
{
    return std::fprintf(file, "%2u.%02u.%02u  %s\n", hours, minutes, seconds, text);
}

const MessageMapEntry LogPage::MessageMap[] = {
    MapEnd(CNotebookPage::MessageMap),
};

LogPage::LogPage(ULONG dialogId, ProjectRecord* record)
    : CNotebookPage(dialogId, record, 0), List(this, bdres::ID_LOG_LIST)
{
    char name[kPathSize + 16];
    std::snprintf(name, sizeof name, "%s/%s.LOG", record->WorkPath, "BURNDECK");
    // Appended to only as a file of its own: a link, even a dangling one, is refused, so no
    // line lands in (or creates) the file it points at. No work path, no log file.
    int fd = record->WorkPath[0] == '\0'
                 ? -1
                 : open(name, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0 && !(LogFile = fdopen(fd, "a")))
        close(fd);
}

LogPage::~LogPage()
{
    if (LogFile)
        std::fclose(LogFile);
}

const MessageMapEntry* LogPage::GetMessageMap() const { return MessageMap; }

HWND LogPage::OnInitDialog(HWND focus)
{
    if (focus)
        SetupDetailsView(List.Handle(), kLogColumns, 2);
    return DEFAULT_FOCUS;
}

MRESULT LogPage::OnControl(Message& m)
{
    if (SHORT1FROMMP(m.mp1) == bdres::ID_LOG_LIST && SHORT2FROMMP(m.mp1) == CN_HELP) {
        PostMsg(WM_HELP, nullptr, nullptr);
        return nullptr;
    }
    return CNotebookPage::OnControl(m);
}

void LogPage::Refresh()
{
    List.SendMsg(WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, VK_END));
}

USHORT LogPage::GetTabStyle() { return BKA_MAJOR | BKA_STATUSTEXTON; }

void LogPage::GetTabText(char* buffer, LONG size) { GetItemText(bdres::ID_TAB_TEXT, size, buffer); }

void LogPage::AddLine(const char* text)
{
    size_t length = std::strlen(text);
    ULONG own = static_cast<ULONG>(sizeof(LogRecord) - sizeof(MINIRECORDCORE) + length + 1);
    auto* record = static_cast<LogRecord*>(List.SendMsg(CM_ALLOCRECORD, MPFROMLONG(static_cast<LONG>(own)),
                                                        MPFROMSHORT(1)));
    if (!record)
        return;   // the line is lost for list and file alike

    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    record->time.hours = static_cast<UCHAR>(local.tm_hour);
    record->time.minutes = static_cast<UCHAR>(local.tm_min);
    record->time.seconds = static_cast<UCHAR>(local.tm_sec);
    record->time.ucReserved = 0;
    std::memcpy(RecordText(record), text, length + 1);
    CleanLogText(RecordText(record));
    record->message = RecordText(record);

    bool locked = false;
    if (Count >= MaxLogLines) {
        auto* oldest = static_cast<MINIRECORDCORE*>(
            List.SendMsg(CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER)));
        if (oldest) {
            locked = WinLockWindowUpdate(HWND_DESKTOP, List.Handle()) != FALSE;
            MINIRECORDCORE* list[1] = {oldest};
            List.SendMsg(CM_REMOVERECORD, MPFROMP(list), MPFROM2SHORT(1, CMA_FREE | CMA_INVALIDATE));
            --Count;
        }
    }
    RECORDINSERT insert{};
    insert.cb = sizeof insert;
    insert.pRecordOrder = CMA_END;
    insert.zOrder = 0;
    insert.cRecordsInsert = 1;
    insert.fInvalidateRecord = TRUE;
    List.SendMsg(CM_INSERTRECORD, MPFROMP(record), MPFROMP(&insert));
    ++Count;
    if (locked)
        WinLockWindowUpdate(HWND_DESKTOP, 0);

    if (LogFile) {
        WriteLogFileLine(LogFile, record->time.hours, record->time.minutes, record->time.seconds, record->message);
        std::fflush(LogFile);
    }
}

void LogPage::ClearLines()
{
    List.SendMsg(CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE | CMA_INVALIDATE));
    Count = 0;
}
