// A dialog whose notebook control holds one modeless dialog per page, and the base of those
// pages. The notebook dialog builds and sizes the pages, keeps track of the page on top, lets a
// page refuse to be left and offers the page operations that other threads call while a job
// runs (they only send messages, so the work happens on the window's thread).
//
// A page the dialog defers (DefersPage) is made as an object, with its tab and status line, when
// the dialog starts, but its window only when it is first turned to or BuildPage asks for it:
// until then it has no controls, and what it is given must wait in the object.
#pragma once

#include <memory>

#include "winlib/controls.h"
#include "winlib/dialog.h"

class CNotebookPage;

class CNotebookDialog : public CDialog {
public:
    CNotebookDialog(ULONG dialogId, ULONG notebookId, ULONG pageCount, void* callerData, ULONG dataSize);
    ~CNotebookDialog() override;

    const MessageMapEntry* GetMessageMap() const override;
    HWND OnInitDialog(HWND focus) override;
    MRESULT OnControl(Message& message) override;
    virtual MRESULT OnHelp(Message& message);
    virtual MRESULT OnQueryTrackInfo(Message& message);
    // A new page object (allocated with new) for slot index, or nullptr to leave it empty.
    virtual CNotebookPage* CreatePage(ULONG index) = 0;
    // Whether the page in slot index gets its window only when first needed (none by default).
    virtual bool DefersPage(ULONG index);
    // Gives a deferred page its window (on the window's thread); the page, or nullptr for an
    // empty slot or when its window could not be made.
    CNotebookPage* BuildPage(LONG index);
    // Whether the slot holds a page whose window exists.
    bool PageBuilt(LONG index) const;
    // index -1 is the page on top; nullptr outside the slots or for an empty slot.
    virtual CNotebookPage* GetPage(LONG index);
    virtual ULONG GetPageCount();
    virtual void TurnToPage(LONG index);
    virtual void SetPageStatus(LONG index, const char* text);

    // A page whose window is gone leaves its slot.
    void ForgetPage(CNotebookPage* page);

    LONG GetMinWidth() const { return MinWidth; }
    LONG GetMinHeight() const { return MinHeight; }

    static const MessageMapEntry MessageMap[];
    static constexpr LONG TabTextSize = 256;

    CControl Notebook;

protected:
    // Slot of the page with that notebook page id, -1 when none.
    LONG IndexOfPage(ULONG pageId) const;
    // Grows tab to hold the text's box plus 16 by 8 pixels, in this dialog's font.
    void MeasureTabText(const char* text, SIZEL& tab);

    ULONG PageCount = 0;
    LONG CurrentPage = -1;
    std::unique_ptr<CNotebookPage*[]> Pages;
    LONG MinWidth = 0;
    LONG MinHeight = 0;

private:
    bool InsertPage(ULONG index, RECTL& pageRect, SIZEL& majorTab, SIZEL& minorTab);
    // The window of the page in the slot, not yet in the notebook; 0 when it could not be made.
    HWND MakePageWindow(ULONG index);
    void SetTabSize(const SIZEL& tab, USHORT kind);
    void SetNotebookColor(LONG colorIndex, ULONG slot);
    MRESULT OnNotebookNotify(USHORT code, MPARAM mp2);
};

class CNotebookPage : public CDialog {
public:
    CNotebookPage(ULONG dialogId, void* callerData, ULONG dataSize);
    ~CNotebookPage() override;

    const MessageMapEntry* GetMessageMap() const override;
    // Commands and help requests go to the notebook dialog.
    MRESULT OnCommand(Message& message) override;
    virtual MRESULT OnHelp(Message& message);
    virtual void Refresh();
    virtual BOOL CanLeave();
    virtual USHORT GetTabStyle() = 0;
    // At most size - 1 characters.
    virtual void GetTabText(char* buffer, LONG size);
    // The text of the item as the page shows it, also before its window exists (then as the
    // dialog template gives it, in the user's language). At most size - 1 characters.
    void GetItemOrTemplateText(ULONG id, LONG size, char* buffer);
    virtual void GetStatusText(char* buffer, LONG size);

    static const MessageMapEntry MessageMap[];

    ULONG PageId = 0;
    CNotebookDialog* OwnerDialog = nullptr;
};
