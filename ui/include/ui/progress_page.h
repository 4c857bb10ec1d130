// Page 1 of the main window: two read-only bars, creation and burning, each with a status text,
// and the Start and Abort buttons, which hand their commands to the main window.
#pragma once

#include "jobs/progress_row.h"
#include "winlib/notebook.h"

struct ProjectRecord;
class JobEngine;

class ProgressPage : public CNotebookPage {
public:
    // jobs tells whether a run is in progress; nullptr when the page stands alone.
    ProgressPage(ULONG dialogId, ProjectRecord* record, const JobEngine* jobs = nullptr);
    ~ProgressPage() override;

    const MessageMapEntry* GetMessageMap() const override;
    MRESULT OnCommand(Message& message) override;
    MRESULT OnDrawItem(Message& message) override;
    // The bars widen with the page: their scales are laid out again for the new width.
    MRESULT OnSize(Message& message) override;
    HWND OnInitDialog(HWND focus) override;
    void Refresh() override;
    USHORT GetTabStyle() override;
    void GetTabText(char* buffer, LONG size) override;
    // Why Start is not available, else how the last run ended.
    void GetStatusText(char* buffer, LONG size) override;

    // Each of the engine's rows is one bar with its status text. Positions above 99 leave the
    // bar where it was; a null text leaves the text.
    void SetProgress(Row row, unsigned position);
    void SetStatusText(Row row, const char* text);
    // A failed bar is drawn in the failure colour, an aborted one in the aborted colour, until
    // it is set back.
    void SetBarFailed(Row row, bool failed);
    void SetBarAborted(Row row, bool aborted);

    static constexpr LONG Steps = 100;
    static const MessageMapEntry MessageMap[];

private:
    CProgressSlider& Bar(Row row) { return row == Row::kCreate ? CreateBar : BurnBar; }
    LONG& Position(Row row) { return Positions[row == Row::kCreate ? 0 : 1]; }

    ProjectRecord* Record;
    const JobEngine* Jobs;
    CProgressSlider CreateBar;
    CProgressSlider BurnBar;
    LONG Positions[2] = {0, 0};  // what the bars show, to show again on a new scale
};
