/*
 * Shows the create and burn rows of a run, each as a bar with a text, and holds the Start and
 * Abort buttons. The buttons do no work here: they go to the owner dialog as commands. Refresh
 * works out from the project record and the job engine which button can be used and what the
 * status line says, while the setters change one row's bar or text.
 */
#include "ui/progress_page.h"

#include "burndeck/burndeck_resources.h"
#include "jobs/job_engine.h"
#include "jobs/project_record.h"
#include "pm/pmctl.h"
#include "ui/deck_window.h"
#include "ui/status_line.h"

const MessageMapEntry ProgressPage::MessageMap[] = {
    MapEnd(CNotebookPage::MessageMap),
};

// The record is read again at each Refresh, so it must not be null and must outlive the page. A
// null jobs counts as no run going.
ProgressPage::ProgressPage(ULONG dialogId, ProjectRecord* record, const JobEngine* jobs)
    : CNotebookPage(dialogId, record, 0), Record(record), Jobs(jobs), CreateBar(this, bdres::ID_CREATE_BAR),
      BurnBar(this, bdres::ID_BURN_BAR)
{}

ProgressPage::~ProgressPage() = default;

const MessageMapEntry* ProgressPage::GetMessageMap() const { return MessageMap; }

HWND ProgressPage::OnInitDialog(HWND)
{
    CreateBar.SetTicks(Steps);
    BurnBar.SetTicks(Steps);
    Refresh();
    return DEFAULT_FOCUS;
}

MRESULT ProgressPage::OnCommand(Message& m)
{
    USHORT id = SHORT1FROMMP(m.mp1);
    // Without an owner dialog there is nobody to carry the command out, and the base class gets
    // it. SendMsg waits until the command is handled, so the Refresh after it looks at the state
    // the command left.
    if ((id == bdres::ID_START || id == bdres::ID_ABORT) && OwnerDialog) {
        USHORT command = id == bdres::ID_START ? bdres::CMD_START : bdres::CMD_ABORT;
        OwnerDialog->SendMsg(WM_COMMAND, MPFROMSHORT(command), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        Refresh();
        return nullptr;
    }
    return CNotebookPage::OnCommand(m);
}

MRESULT ProgressPage::OnSize(Message& m)
{
    // A bar whose SetTicks returns true is given its stored position again, so it keeps its
    // progress across a resize.
    for (Row row : {Row::kCreate, Row::kBurn})
        if (Bar(row).SetTicks(Steps))
            Bar(row).SetProgress(Position(row));
    return CNotebookPage::OnSize(m);
}

MRESULT ProgressPage::OnDrawItem(Message& m)
{
    auto* item = static_cast<OWNERITEM*>(m.mp2);
    switch (SHORT1FROMMP(m.mp1)) {
    case bdres::ID_CREATE_BAR: return MRFROMLONG(CreateBar.DrawItem(item));
    case bdres::ID_BURN_BAR: return MRFROMLONG(BurnBar.DrawItem(item));
    default: return CNotebookPage::OnDrawItem(m);
    }
}

void ProgressPage::Refresh()
{
    const bool going = Jobs != nullptr && Jobs->Run().Going();
    StartBlock block = FirstStartBlock(*Record, going);
    EnableItem(bdres::ID_START, block == StartBlock::kNone ? TRUE : FALSE);
    EnableItem(bdres::ID_ABORT, going ? TRUE : FALSE);
    ShowIdleStatus(*this, kProgressPage, block, Jobs);
}

USHORT ProgressPage::GetTabStyle() { return BKA_MAJOR | BKA_STATUSTEXTON; }

void ProgressPage::GetTabText(char* buffer, LONG size) { GetItemOrTemplateText(bdres::ID_TAB_TEXT, size, buffer); }

void ProgressPage::GetStatusText(char* buffer, LONG size)
{
    // A negative size becomes 0, for which IdleStatusText writes nothing; cast directly, -1 would
    // turn into a huge buffer size.
    IdleStatusText(FirstStartBlock(*Record, Jobs != nullptr && Jobs->Run().Going()), Jobs, buffer,
                   size > 0 ? static_cast<std::size_t>(size) : 0);
}

// A bar has a step for every position of its row.
static_assert(ProgressPage::Steps == static_cast<LONG>(kKeepPercent));

void ProgressPage::SetProgress(Row row, unsigned position)
{
    // Values from kKeepPercent up leave the bar where it is, so a caller can change a row's text
    // alone.
    if (position < kKeepPercent) {
        Position(row) = static_cast<LONG>(position);
        Bar(row).SetProgress(Position(row));
    }
}

void ProgressPage::SetStatusText(Row row, const char* text)
{
    // A null text keeps the one shown; an empty string clears it.
    if (text)
        SetItemText(row == Row::kCreate ? bdres::ID_CREATE_TEXT : bdres::ID_BURN_TEXT, text);
}

void ProgressPage::SetBarFailed(Row row, bool failed) { Bar(row).SetFailed(failed ? TRUE : FALSE); }

void ProgressPage::SetBarAborted(Row row, bool aborted) { Bar(row).SetAborted(aborted ? TRUE : FALSE); }
