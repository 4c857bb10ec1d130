// Page 2 of the main window: the messages of the program and its tools, each with the time of
// day, in a list of at most MaxLogLines lines and appended to BURNDECK.LOG in the work path.
//
// Any thread may add lines. A line is stamped and written to the log file at once, by the
// thread that adds it, and queued for the list; a thread other than the GUI thread posts one
// wake-up when the queue was empty and goes on at once, and the GUI thread then moves everything
// queued into the list in one go, at most once a frame. Lines added on the GUI thread reach the
// list before AddLine returns, after every line queued before them. Until the page's window is
// built the lines wait in the queue (the file has them already), and building shows them all.
#pragma once

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "jobs/log_file.h"
#include "pm/pmcnr.h"
#include "winlib/notebook.h"

struct ProjectRecord;

// Where a line's time of day comes from: the system clock unless a test sets its own (nullptr
// restores the system clock).
using LogClock = void (*)(CTIME* time);
void SetLogClock(LogClock clock);

class LogPage : public CNotebookPage {
public:
    // The log file goes into `logFolder`, or into the work path when it is nullptr.
    LogPage(ULONG dialogId, ProjectRecord* record, const char* logFolder = nullptr);
    ~LogPage() override;

    const MessageMapEntry* GetMessageMap() const override;
    MRESULT OnControl(Message& message) override;
    // "Copy all" and the button that shows what the last run made.
    MRESULT OnCommand(Message& message) override;
    HWND OnInitDialog(HWND focus) override;
    void Refresh() override;
    USHORT GetTabStyle() override;
    void GetTabText(char* buffer, LONG size) override;

    // An error line is drawn in the alert colour and is what "Errors only" keeps.
    void AddLine(const char* text, bool error = false);
    void ClearLines();
    // Moves every queued line into the list before it returns, from any thread.
    void Flush();
    MRESULT OnShowPendingLines(Message& message);
    MRESULT OnTimer(Message& message);

    // "Errors only": the list shows the error lines alone (the others stay, hidden).
    void ShowErrorsOnly(bool only);
    // The text of every line the list shows, each as the log file has it, for the clipboard.
    std::string ShownText() const;
    // Selects the first error line the list holds and scrolls to it; false when there is none.
    bool SelectFirstError();
    // The button beside "Copy all" that opens the file manager where the last run made its
    // folder or image, with `text` ("Open folder", "Show ISO"); nullptr hides it.
    void ShowMadeButton(const char* text);

    // The lines in the list, as of the last time the GUI thread took the queue.
    ULONG LineCount() const { return Count; }
    bool HasLogFile() const { return File.IsOpen(); }
    // Why the log file was refused when its name holds something that is not a regular file;
    // empty otherwise.
    const std::string& LogFileRefusal() const { return FileRefusal; }

    static constexpr ULONG MaxLogLines = 512;
    static const MessageMapEntry MessageMap[];

private:
    // A queued line; its text is Texts[offset, offset + length) of the queue it is in.
    struct PendingLine {
        bool clear;  // ClearLines rather than a line
        bool error;
        CTIME time;
        size_t offset;
        size_t length;
    };
    struct LineQueue {
        std::vector<PendingLine> lines;
        std::string texts;  // control characters already replaced
        void clear()
        {
            lines.clear();
            texts.clear();
        }
    };
    void Queue(const char* text, bool error);
    void ShowPending();
    void RemoveAll();

    CControl List;
    const std::thread::id GuiThread;
    // The file lock is held while a line is stamped, written and queued, so the file and the
    // list get concurrent lines in the same order; the queue lock only while the queue changes
    // hands, so the GUI thread never waits for a file write.
    std::mutex FileMutex;
    LogFile File;
    std::string FileRefusal;
    std::mutex PendingMutex;  // guards Pending and WakePosted
    LineQueue Pending;
    bool WakePosted = false;
    // GUI thread only: the queue taken last, and what the list holds, oldest first.
    LineQueue Taken;
    std::deque<MINIRECORDCORE*> Shown;
    std::chrono::steady_clock::time_point LastShown;
    bool TimerRunning = false;  // a wake-up came within a frame of the last batch
    ULONG Count = 0;
    bool ErrorsOnly = false;
};
