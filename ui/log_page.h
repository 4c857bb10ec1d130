// Page 2 of the main window: the messages of the program and its tools, each with the time of
// day, in a list of at most MaxLogLines lines and appended to BURNDECK.LOG in the work path.
#pragma once

#include <cstdio>

#include "winlib/notebook.h"

struct ProjectRecord;

// Replaces every byte below 0x20 by a space, so a message stays on one line.
void CleanLogText(char* text);
// One line of the log file: hours space-padded, minutes and seconds zero-padded, two spaces,
// the message and a line end.
int WriteLogFileLine(std::FILE* file, unsigned hours, unsigned minutes, unsigned seconds, const char* text);

class LogPage : public CNotebookPage {
public:
    LogPage(ULONG dialogId, ProjectRecord* record);
    ~LogPage() override;

    const MessageMapEntry* GetMessageMap() const override;
    MRESULT OnControl(Message& message) override;
    HWND OnInitDialog(HWND focus) override;
    void Refresh() override;
    USHORT GetTabStyle() override;
    void GetTabText(char* buffer, LONG size) override;

    void AddLine(const char* text);
    void ClearLines();

    ULONG LineCount() const { return Count; }
    bool HasLogFile() const { return LogFile != nullptr; }

    static constexpr ULONG MaxLogLines = 512;
    static const MessageMapEntry MessageMap[];

private:
    CControl List;
    std::FILE* LogFile = nullptr;
    ULONG Count = 0;
};
