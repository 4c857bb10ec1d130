// The small dialog that edits one title set's label on the title menu. An empty label gives
// the title set its file name again.
#pragma once

#include "jobs/project_record.h"
#include "winlib/controls.h"
#include "winlib/dialog.h"

class LabelDialog : public CDialog {
public:
    // `label` (kMenuTextSize bytes) is shown, and on OK receives what was typed.
    LabelDialog(ULONG dialogId, unsigned titleNumber, char* label);
    ~LabelDialog() override;

    MRESULT OnCommand(Message& message) override;
    HWND OnInitDialog(HWND focus) override;

private:
    unsigned TitleNumber;
    char* Label;
    CEntryField Text;
};
