// Notebook: pages with major tabs on top and a status line under the page. Each page can hold a
// window (usually a modeless dialog) that the notebook takes as its child and sizes to the page
// area. A turn, by a tab click or by BKM_TURNTOPAGE, first asks the owner
// (BKN_PAGESELECTEDPENDING, which may cancel it) and then reports the new page
// (BKN_PAGESELECTED); a turn to the page already on top reports nothing.
#include "core.h"

#include <QtCore/QSignalBlocker>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QResizeEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTabBar>

#include <algorithm>
#include <cstring>

namespace pmq {
namespace {

// Keeps an ordered list of pages in step with a tab bar, so that tab i and pages[i] are the same
// page, and answers the BKM_ messages in NotebookProc. Tab clicks, arrow keys and BKM_TURNTOPAGE
// all end in TurnTo, which asks the owner, sets `top` and lets ShowTop bring the tab, the page
// window and the status line to that page. Callers name pages by id, since an insertion shifts
// indexes and can move the pages in memory. Page windows are kept as handles and looked up again
// before use.
constexpr int PageMargin = 4;

struct BookPage {
    // Ids start at 1, so 0 can stand for "no page" in results and in `top`.
    ULONG id = 0;
    USHORT attributes = 0;
    std::string tabText;
    std::string statusText;
    HWND window = 0;
};

// Declared ahead because BookTabBar::TurnToIndex, defined before TurnTo, calls it.
bool TurnTo(HWND book, ULONG pageId);

class BookTabBar : public QTabBar {
public:
    // The bar keeps the notebook's handle, not a pointer, and looks it up again for each turn.
    BookTabBar(QWidget* parent, HWND book) : QTabBar(parent), book_(book)
    {
        setFocusPolicy(Qt::NoFocus);
        setDrawBase(true);
        // Tabs keep the width from tabSizeHint instead of stretching to fill the bar.
        setExpanding(false);
    }
    QSize majorTab{0, 0};
    QSize minorTab{0, 0};
    // Borrowed from the notebook's minor_, with the same index as the tabs; while it is null every
    // tab counts as major.
    std::vector<bool>* minorPages = nullptr;

protected:
    QSize tabSizeHint(int index) const override
    {
        // An index beyond the flags also counts as major, so the flags must be brought up to date
        // before a tab is inserted.
        bool minor = minorPages && index >= 0 && static_cast<size_t>(index) < minorPages->size() &&
            (*minorPages)[static_cast<size_t>(index)];
        // A tab is at least the size set for its kind, and never smaller than its text.
        const QSize& fixed = minor ? minorTab : majorTab;
        // Width and height are compared separately: a text hint of 60x20 with a set size of 40x30
        // gives 60x30.
        return QTabBar::tabSizeHint(index).expandedTo(fixed);
    }
    // The notebook decides about every turn: the toolkit never changes the tab by itself.
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        int index = tabAt(e->position().toPoint());
        if (index >= 0)
            TurnToIndex(index);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // A step past either end needs no check here: left from tab 0 gives -1, which TurnToIndex
        // drops.
        if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right)
            TurnToIndex(currentIndex() + (e->key() == Qt::Key_Left ? -1 : 1));
    }
    // Ignoring the event stops the wheel from turning pages and passes it on to the parent.
    void wheelEvent(QWheelEvent* e) override { e->ignore(); }

private:
    void TurnToIndex(int index);
    HWND book_;
};

class NotebookWidget : public QWidget {
public:
    NotebookWidget(QWidget* parent, HWND hwnd)
        : QWidget(parent), tabs(new BookTabBar(this, hwnd)), status(new QLabel(this))
    {
        tabs->minorPages = &minor_;
        status->setIndent(PageMargin);
    }

    // In tab order. An insertion may move the elements, so a BookPage pointer is good only until
    // the next one.
    std::vector<BookPage> pages;
    ULONG top = 0;  // page on top, 0 while there is none
    ULONG nextId = 1;
    BookTabBar* tabs;
    QLabel* status;

    // Gives -1 for an unknown id, and so also for 0.
    int IndexOf(ULONG id) const
    {
        for (size_t i = 0; i < pages.size(); ++i)
            if (pages[i].id == id)
                return static_cast<int>(i);
        return -1;
    }
    BookPage* PageOf(ULONG id)
    {
        int i = IndexOf(id);
        return i < 0 ? nullptr : &pages[static_cast<size_t>(i)];
    }
    int TabHeight() const
    {
        // With no tabs yet the height comes from the font, so the page area can be worked out
        // before the first page. Both set sizes count whatever kinds of tab exist: a hint of 24
        // with a major height of 30 gives 30.
        int h = tabs->count() > 0 ? tabs->sizeHint().height() : tabs->fontMetrics().height() + 8;
        return std::max({h, tabs->majorTab.height(), tabs->minorTab.height()});
    }
    int StatusHeight() const { return status->fontMetrics().height() + 4; }

    // Page area in window coordinates (origin bottom left) for a notebook of the given size.
    RECTL PageArea(LONG cx, LONG cy) const
    {
        // For a 300 by 200 notebook with 30 for tabs and 20 for the status line this is left 4,
        // bottom 24, right 296, top 166. The status line's room is kept even while it is hidden.
        return RECTL{PageMargin, StatusHeight() + PageMargin, cx - PageMargin, cy - TabHeight() - PageMargin};
    }
    // Exact inverse of ToPage: the page rectangle (4, 24, 296, 166) of a 300 by 200 notebook grows
    // back to (0, 0, 300, 200) with 30 for tabs and 20 for status.
    void ToNotebook(RECTL* r) const
    {
        r->xLeft -= PageMargin;
        r->xRight += PageMargin;
        r->yBottom -= StatusHeight() + PageMargin;
        r->yTop += TabHeight() + PageMargin;
    }
    void ToPage(RECTL* r) const
    {
        r->xLeft += PageMargin;
        r->xRight -= PageMargin;
        r->yBottom += StatusHeight() + PageMargin;
        r->yTop -= TabHeight() + PageMargin;
    }

    void SyncTabs()
    {
        minor_.assign(pages.size(), false);
        // BKA_MAJOR wins when a page has both flags.
        for (size_t i = 0; i < pages.size(); ++i)
            minor_[i] = !(pages[i].attributes & BKA_MAJOR) && (pages[i].attributes & BKA_MINOR);
    }
    void PlacePage(const BookPage& page)
    {
        Wnd* w = Find(page.window);
        if (!w)
            return;
        RECTL area = PageArea(width(), height());
        // Without BKA_AUTOPAGESIZE the window keeps its own size and is only moved.
        if (page.attributes & BKA_AUTOPAGESIZE) {
            // A notebook smaller than its tabs, status line and margins would give a negative
            // size, hence the floor of 0.
            w->cx = std::max<LONG>(0, area.xRight - area.xLeft);
            w->cy = std::max<LONG>(0, area.yTop - area.yBottom);
        }
        w->x = area.xLeft;
        // y is the bottom edge, so this lines the window up with the top of the page area: top 166
        // and height 100 give y 66. It needs the final cy, so it comes after the sizing.
        w->y = area.yTop - w->cy;
        PlaceWidget(w);
        RelayoutChildren(w);
    }
    void Layout()
    {
        // Toolkit coordinates, origin top left. Pages that are not on top are placed too, so they
        // already fit when their turn comes.
        tabs->setGeometry(0, 0, width(), TabHeight());
        status->setGeometry(0, height() - StatusHeight(), width(), StatusHeight());
        for (const BookPage& p : pages)
            PlacePage(p);
    }
    // Puts the page on top: its tab, its window and its status line.
    void ShowTop()
    {
        int index = IndexOf(top);
        {
            // Keeps the bar from signalling a change that the notebook itself makes.
            QSignalBlocker quiet(tabs);
            tabs->setCurrentIndex(index);
        }
        // The other windows are hidden before the top one is shown, so two pages do not overlap on
        // screen.
        for (const BookPage& p : pages)
            if (p.window && p.id != top && Find(p.window))
                WinShowWindow(p.window, FALSE);
        BookPage* page = PageOf(top);
        if (page && Find(page->window)) {
            PlacePage(*page);
            WinShowWindow(page->window, TRUE);
        }
        ShowStatus();
    }
    void ShowStatus()
    {
        BookPage* page = PageOf(top);
        // The text is stored whether or not the page has BKA_STATUSTEXTON; the flag only decides
        // if it shows.
        bool on = page && (page->attributes & BKA_STATUSTEXTON);
        status->setText(on ? QString::fromUtf8(page->statusText.c_str()) : QString());
        status->setVisible(on);
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        Layout();
    }

private:
    std::vector<bool> minor_;
};

// Null when the window, its widget or the notebook type does not match, which callers use as their
// check that the notebook still exists.
NotebookWidget* BookOf(Wnd* w) { return w ? dynamic_cast<NotebookWidget*>(w->widget.data()) : nullptr; }

void BookTabBar::TurnToIndex(int index)
{
    NotebookWidget* book = BookOf(Find(book_));
    if (book && index >= 0 && static_cast<size_t>(index) < book->pages.size())
        TurnTo(book_, book->pages[static_cast<size_t>(index)].id);
}

// True when the page is on top at the end, which includes a page that was there already; false for
// an unknown page, a cancelled turn or a lost notebook.
bool TurnTo(HWND hwnd, ULONG pageId)
{
    Wnd* w = Find(hwnd);
    NotebookWidget* book = BookOf(w);
    if (!book || book->IndexOf(pageId) < 0)
        return false;
    const ULONG current = book->top;
    if (pageId == current)
        return true;
    // Copied before the first notification, because w must not be used once the owner has run its
    // own code.
    const USHORT id = w->id;
    const HWND owner = w->owner;
    // The owner cancels by setting ulPageIdNew to 0. Another value does not redirect the turn,
    // which goes on to pageId.
    PAGESELECTNOTIFY pending{hwnd, current, pageId};
    Notify(owner, WM_CONTROL, MPFROM2SHORT(id, BKN_PAGESELECTEDPENDING), &pending);
    book = BookOf(Find(hwnd));  // the owner may have destroyed the notebook
    if (!book || pending.ulPageIdNew == 0)
        return false;
    if (book->IndexOf(pageId) < 0)
        return false;
    // Set before ShowTop, which reads it, and before BKN_PAGESELECTED, so an owner that queries
    // BKA_TOP there gets the new page.
    book->top = pageId;
    book->ShowTop();
    PAGESELECTNOTIFY selected{hwnd, current, pageId};
    Notify(owner, WM_CONTROL, MPFROM2SHORT(id, BKN_PAGESELECTED), &selected);
    return true;
}

// Returns the new page's id, or 0 when the order is unknown or BKA_NEXT or BKA_PREV names a page
// that does not exist.
MRESULT InsertPage(NotebookWidget* book, ULONG ref, USHORT attributes, USHORT order)
{
    int at = -1;
    const int n = static_cast<int>(book->pages.size());
    // With ref at index 1, BKA_NEXT inserts at 2 and BKA_PREV at 1, which pushes ref to 2.
    // BKA_FIRST and BKA_LAST ignore ref.
    if (order == BKA_LAST)
        at = n;
    else if (order == BKA_FIRST)
        at = 0;
    else if ((order == BKA_NEXT || order == BKA_PREV) && book->IndexOf(ref) >= 0)
        at = book->IndexOf(ref) + (order == BKA_NEXT ? 1 : 0);
    if (at < 0)
        return MRFROMLONG(0);
    BookPage page;
    page.id = book->nextId++;
    page.attributes = attributes;
    book->pages.insert(book->pages.begin() + at, page);
    // Must come before insertTab, so that the bar measures the new tab with the right kind.
    book->SyncTabs();
    {
        QSignalBlocker quiet(book->tabs);
        book->tabs->insertTab(at, QString());
        // A page with neither flag gets a hidden tab rather than none, which keeps tab and page
        // indexes equal.
        book->tabs->setTabVisible(at, (attributes & (BKA_MAJOR | BKA_MINOR)) != 0);
    }
    // This does not go through TurnTo, so the owner gets no notification for it.
    if (book->top == 0)
        book->top = page.id;  // the first page is on top
    book->Layout();
    book->ShowTop();
    return MRFROMULONG(page.id);
}

// A window of 0 takes the present one off the page; a handle that is not found is refused.
MRESULT SetPageWindow(Wnd* w, NotebookWidget* book, ULONG pageId, HWND window)
{
    BookPage* page = book->PageOf(pageId);
    if (!page || (window && !Find(window)))
        return MRFROMLONG(FALSE);
    // ShowTop only reaches windows that pages still name, so the replaced one has to be hidden
    // here.
    if (page->window && page->window != window && Find(page->window))
        WinShowWindow(page->window, FALSE);
    page->window = window;
    if (window) {
        WinSetParent(window, w->hwnd, FALSE);
        // A window given after the notebook was laid out takes its place at once, on top or not.
        book->PlacePage(*page);
        // Keeps the status line and the tabs above a window that is larger than the page area.
        book->status->raise();
        book->tabs->raise();
    }
    // Shows the new window if its page is on top and hides it otherwise.
    book->ShowTop();
    return MRFROMLONG(TRUE);
}

MRESULT QueryText(BookPage* page, const std::string& text, MPARAM mp2)
{
    auto* out = static_cast<BOOKTEXT*>(mp2);
    if (!page || !out)
        return MRFROMLONG(0);
    LONG copied = 0;
    CopyOut(text, static_cast<LONG>(out->textLen), out->pString, &copied);
    // The full length in bytes, not the number copied: an 8 byte text asked for with a textLen of
    // 5 still returns 8, so a caller can learn the size it needs.
    return MRFROMLONG(static_cast<LONG>(text.size()));
}

MRESULT QueryPageId(NotebookWidget* book, ULONG ref, USHORT which)
{
    const int n = static_cast<int>(book->pages.size());
    int i = -1;
    if (which == BKA_TOP)
        return MRFROMULONG(book->top);
    if (which == BKA_FIRST)
        i = 0;
    else if (which == BKA_LAST)
        i = n - 1;
    else if (which == BKA_NEXT && book->IndexOf(ref) >= 0)
        i = book->IndexOf(ref) + 1;
    else if (which == BKA_PREV && book->IndexOf(ref) >= 0)
        i = book->IndexOf(ref) - 1;
    // Covers stepping past either end, an unknown ref or keyword, and BKA_LAST on an empty
    // notebook, where i is -1.
    if (i < 0 || i >= n)
        return MRFROMULONG(0);
    return MRFROMULONG(book->pages[static_cast<size_t>(i)].id);
}

MRESULT SetColor(NotebookWidget* book, LONG index, ULONG slot)
{
    QColor color = ColorFromIndex(index);
    if (!color.isValid())
        return MRFROMLONG(FALSE);
    QWidget* target = nullptr;
    if (slot == BKA_BACKGROUNDPAGECOLORINDEX)
        target = book;
    else if (slot == BKA_BACKGROUNDMAJORCOLORINDEX || slot == BKA_BACKGROUNDMINORCOLORINDEX)
        target = book->tabs;
    if (!target)
        return MRFROMLONG(FALSE);
    QPalette palette = target->palette();
    palette.setColor(QPalette::Window, color);
    if (target == book->tabs)
        palette.setColor(QPalette::Button, color);
    target->setPalette(palette);
    // Without this a child widget would not paint its palette's background.
    target->setAutoFillBackground(true);
    return MRFROMLONG(TRUE);
}

MRESULT SetDimensions(NotebookWidget* book, USHORT cx, USHORT cy, USHORT kind)
{
    QSize size(cx, cy);
    if (kind == BKA_MAJORTAB)
        book->tabs->majorTab = size;
    else if (kind == BKA_MINORTAB)
        book->tabs->minorTab = size;
    else
        return MRFROMLONG(FALSE);
    // The tab bar measures its tabs anew when their text changes.
    for (int i = 0; i < book->tabs->count(); ++i)
        book->tabs->setTabText(i, book->tabs->tabText(i));
    // A new tab height moves the top of the page area, so the pages are placed again.
    book->Layout();
    return MRFROMLONG(TRUE);
}

}  // namespace

QWidget* CreateNotebook(Wnd* w, QWidget* parent)
{
    auto* book = new NotebookWidget(parent, w->hwnd);
    book->status->setAlignment(((w->style & BKS_STATUSTEXTCENTER) ? Qt::AlignHCenter : Qt::AlignLeft) |
                               Qt::AlignVCenter);
    // Stays hidden until the page on top has BKA_STATUSTEXTON.
    book->status->hide();
    return book;
}

MRESULT NotebookProc(Wnd* w, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    NotebookWidget* book = BookOf(w);
    if (!book)
        return nullptr;
    // For BKM_SETDIMENSIONS, BKM_SETNOTEBOOKCOLORS and BKM_CALCPAGERECT mp1 carries something
    // else, and this value goes unused.
    const ULONG pageId = ULONGFROMMP(mp1);
    switch (msg) {
    case BKM_INSERTPAGE: return InsertPage(book, pageId, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
    case BKM_SETTABTEXT:
    case BKM_SETSTATUSLINETEXT: {
        BookPage* page = book->PageOf(pageId);
        if (!page)
            return MRFROMLONG(FALSE);
        std::string text = mp2 ? static_cast<const char*>(mp2) : "";
        if (msg == BKM_SETSTATUSLINETEXT) {
            page->statusText = text;
            book->ShowStatus();
        } else {
            // Stored with its '~' so a query returns the text as given; only the label drops it,
            // so "~File" shows as "File".
            page->tabText = text;
            QString label = QString::fromUtf8(text.c_str());
            book->tabs->setTabText(book->IndexOf(pageId), label.remove(QLatin1Char('~')));
            book->Layout();
        }
        return MRFROMLONG(TRUE);
    }
    case BKM_QUERYTABTEXT:
    case BKM_QUERYSTATUSLINETEXT: {
        BookPage* page = book->PageOf(pageId);
        return QueryText(page, page ? (msg == BKM_QUERYTABTEXT ? page->tabText : page->statusText) : "", mp2);
    }
    case BKM_SETPAGEWINDOWHWND: return SetPageWindow(w, book, pageId, HWNDFROMMP(mp2));
    case BKM_QUERYPAGEWINDOWHWND: {
        BookPage* page = book->PageOf(pageId);
        return MRFROMULONG(page ? page->window : 0);
    }
    case BKM_TURNTOPAGE: return MRFROMLONG(TurnTo(w->hwnd, pageId) ? TRUE : FALSE);
    case BKM_QUERYPAGEID: return QueryPageId(book, pageId, SHORT1FROMMP(mp2));
    case BKM_QUERYPAGECOUNT: return MRFROMLONG(static_cast<LONG>(book->pages.size()));
    case BKM_SETDIMENSIONS: return SetDimensions(book, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), SHORT1FROMMP(mp2));
    case BKM_SETNOTEBOOKCOLORS: return SetColor(book, LONGFROMMP(mp1), ULONGFROMMP(mp2));
    case BKM_CALCPAGERECT: {
        auto* r = static_cast<RECTL*>(mp1);
        if (!r)
            return MRFROMLONG(FALSE);
        // Nonzero mp2 turns a notebook rectangle into its page rectangle, zero the other way
        // round. The rectangle is changed in place.
        if (mp2)
            book->ToPage(r);
        else
            book->ToNotebook(r);
        return MRFROMLONG(TRUE);
    }
    default: return nullptr;
    }
}

}  // namespace pmq
