/*
 * Draws a project's title menu into picture files and pages through them in a modal dialog.
 * ShowMenuPreview makes a scratch folder, has the pictures drawn into it and hands their paths to
 * the dialog. Show is where the page changes, so the picture, the page text and the two buttons
 * stay in step.
 */
#include "ui/menu_preview_dialog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "burndeck/burndeck_resources.h"
#include "jobs/menu_preview.h"
#include "jobs/scratch_folder.h"
#include "ui/deck_window.h"
#include "winlib/application.h"
#include "platform/i18n/i18n.h"

MenuPreviewDialog::MenuPreviewDialog(ULONG dialogId, std::vector<std::string> pictures)
    : CDialog(dialogId, nullptr, 0), Pictures(std::move(pictures))
{}

MenuPreviewDialog::~MenuPreviewDialog() = default;

HWND MenuPreviewDialog::OnInitDialog(HWND focus)
{
    Show(0);
    return focus ? focus : DEFAULT_FOCUS;
}

void MenuPreviewDialog::Show(std::size_t page)
{
    // On an empty list, size() - 1 below would wrap around and index past the end.
    if (Pictures.empty())
        return;
    // A page past the end becomes the last one: with 3 pictures, Show(7) sets Page to 2 and the
    // text says 3 of 3.
    Page = page < Pictures.size() ? page : Pictures.size() - 1;
    SetItemText(bdres::ID_PREVIEW_PICTURE, ("@" + Pictures[Page]).c_str());
    char text[48];
    std::snprintf(text, sizeof text, _("Page %zu of %zu"), Page + 1, Pictures.size());
    SetItemText(bdres::ID_PREVIEW_PAGE, text);
    EnableItem(bdres::ID_PREVIEW_BACK, Page > 0 ? TRUE : FALSE);
    EnableItem(bdres::ID_PREVIEW_NEXT, Page + 1 < Pictures.size() ? TRUE : FALSE);
}

MRESULT MenuPreviewDialog::OnCommand(Message& m)
{
    switch (SHORT1FROMMP(m.mp1)) {
    case bdres::ID_PREVIEW_BACK:
        // Show takes an unsigned page, so 0 - 1 would arrive as a huge number and be clamped to
        // the last picture.
        if (Page > 0)
            Show(Page - 1);
        return nullptr;
    case bdres::ID_PREVIEW_NEXT:
        if (Page + 1 < Pictures.size())
            Show(Page + 1);
        return nullptr;
    case DID_OK:
    case DID_CANCEL: WinDismissDlg(Window, DID_CANCEL); return nullptr;
    default: return CDialog::OnCommand(m);
    }
}

void ShowMenuPreview(HWND owner, const ProjectRecord& record)
{
    CApplication* app = GetApp();
    if (!app)
        return;
    // Stays in scope until DoModal returns, because the dialog refers to its pictures by path at
    // every page turn.
    ScratchFolder folder("burndeck-menu-preview");
    if (!folder.Ok()) {
        app->ErrorBox(kDeckCaption, 0, _("The title menu cannot be drawn: no folder for its pictures (%s)."),
                      std::strerror(errno));
        return;
    }
    std::vector<std::string> pictures;
    std::string error;
    app->SetBusyPointer(TRUE);
    const bool drawn = DrawMenuPreview(record, folder.Path(), "menu", &pictures, &error);
    // Reset before the result is looked at, so the error box does not come up under a busy
    // pointer.
    app->SetBusyPointer(FALSE);
    if (!drawn) {
        app->ErrorBox(kDeckCaption, 0, _("The title menu cannot be drawn: %s."), error.c_str());
        return;
    }
    app->DoModal(HWND_DESKTOP, owner, new MenuPreviewDialog(bdres::DLG_PREVIEW, std::move(pictures)));
}
