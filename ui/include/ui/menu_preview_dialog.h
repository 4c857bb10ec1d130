// "Preview menu": the title menu's pages drawn as they will be on the disc, with the first
// button highlighted, shown one at a time with Back and Next.
#pragma once

#include <string>
#include <vector>

#include "jobs/project_record.h"
#include "winlib/controls.h"
#include "winlib/dialog.h"

class MenuPreviewDialog : public CDialog {
public:
    // `pictures`: one file per page, in page order.
    MenuPreviewDialog(ULONG dialogId, std::vector<std::string> pictures);
    ~MenuPreviewDialog() override;

    MRESULT OnCommand(Message& message) override;
    HWND OnInitDialog(HWND focus) override;

private:
    void Show(std::size_t page);

    std::vector<std::string> Pictures;
    std::size_t Page = 0;
};

// Draws the project's menu pages (a busy pointer meanwhile) and shows them; an error box says
// why when they cannot be drawn. The pictures go when the window closes.
void ShowMenuPreview(HWND owner, const ProjectRecord& record);
