// Frame windows and what hangs on them: menu bar, accelerators, icon, switch list entry, task
// position; message boxes, alarms, pointers, system values and resources.
#include "core.h"
#include "help.h"

#include <QtCore/QBuffer>
#include <QtCore/QTimer>
#include <atomic>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QImageReader>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <cctype>

namespace pmq {
namespace {

// The entry array is kept by pointer and not copied, so it has to stay in place for as long as
// lookups may run: PmFindResource hands out pointers straight into it.
struct ResourceTable {
    HMODULE module;
    const ResourceEntry* entries;
    ULONG count;
};

// Two rules of access live side by side: mu guards tables, accels, nextAccel and switchList, which
// are reached from whatever thread calls in, while the pointer members and tasks are touched
// without the lock and so belong to the GUI thread.
struct FrameState {
    std::mutex mu;
    std::vector<ResourceTable> tables;
    std::map<HACCEL, std::vector<AccelEntry>> accels;
    // Counts up and does not reuse a number, so a stale handle cannot come to mean a later table.
    // 0 stays free for "no table".
    HACCEL nextAccel = 0x20000;
    std::map<HPOINTER, QPixmap> pointers;  // GUI thread only
    HPOINTER nextPointer = 0x30000;
    HPOINTER current = 0;
    // An HSWITCH is the position in this list plus one, which is why entries are blanked on
    // removal and not erased.
    std::vector<SWCNTRL> switchList;
    int tasks = 0;
};

// Created on first use and not deleted, so the pixmaps it holds are not destroyed during process
// exit, after the toolkit has gone.
FrameState& F()
{
    static FrameState* state = new FrameState;
    return *state;
}

constexpr HPOINTER SysPointerBase = 0x100;

LONG ScreenWidth()
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 0;
}
LONG ScreenHeightPx()
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 0;
}

// All three fields have to be empty. A separator without id and text still carries its style bit
// and so does not end the menu.
bool IsMenuEnd(const MenuItem& item) { return item.style == 0 && item.id == 0 && item.text == nullptr; }

void NotifyMenuCommand(HWND menu, USHORT id)
{
    if (Wnd* m = Find(menu))
        Notify(m->owner, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, TRUE));
}

// The template is one flat array in which an end marker closes each level, and *i is the read
// position shared by all levels. With File, Open, end, Help, About, end, the top call reads File
// (i = 1), the inner call takes Open and the marker and returns with i = 3, and the top call goes
// on with Help. itemCount stops the walk if the last marker is absent.
void BuildMenu(Wnd* menu, QWidget* container, const MenuTemplate* t, ULONG* i, bool topLevel)
{
    // The connections below keep the handle and look the window up when they fire, so a menu
    // destroyed in the meantime is simply not found, where a kept Wnd pointer would dangle.
    HWND hmenu = menu->hwnd;
    while (*i < t->itemCount) {
        const MenuItem& item = t->items[(*i)++];
        if (IsMenuEnd(item))
            return;
        QAction* action = nullptr;
        QMenu* sub = nullptr;
        if (item.style & MIS_SUBMENU) {
            sub = new QMenu(MnemonicText(item.text ? PmTranslateText(item.text) : ""), container);
            action = sub->menuAction();
            container->addAction(action);
            USHORT id = item.id;
            QObject::connect(sub, &QMenu::aboutToShow, sub, [hmenu, id] {
                // The owner sets the items' states before the pull-down opens.
                if (Wnd* m = Find(hmenu))
                    Notify(m->owner, WM_INITMENU, MPFROMSHORT(id), MPFROMHWND(hmenu));
            });
            // Entered before the recursion, so a pull-down stands ahead of its own items in
            // menuEntries and FindMenuEntry meets it first if they share an id.
            menu->menuEntries.push_back({item.id, action, sub, topLevel});
            BuildMenu(menu, sub, t, i, false);
        } else if (item.style & MIS_SEPARATOR) {
            // Directly in the menu bar the cast fails and the separator is dropped. The jump to
            // the next item is needed, since action is still null and the attribute code below
            // would use it.
            if (auto* m = qobject_cast<QMenu*>(container))
                action = m->addSeparator();
            else
                continue;
            menu->menuEntries.push_back({item.id, action, nullptr, topLevel});
        } else {
            action = new QAction(MnemonicText(item.text ? PmTranslateText(item.text) : ""), container);
            container->addAction(action);
            USHORT id = item.id;
            QObject::connect(action, &QAction::triggered, action, [hmenu, id](bool) { NotifyMenuCommand(hmenu, id); });
            menu->menuEntries.push_back({item.id, action, nullptr, topLevel});
        }
        // After a submenu's recursion, item and action are still the submenu's own, though *i has
        // moved past its contents: disabling here greys the pull-down's title.
        if (item.attribute & MIA_DISABLED)
            action->setEnabled(false);
        if (item.attribute & MIA_CHECKED) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
}

MRESULT MenuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Wnd* m = Find(hwnd);
    if (!m)
        return nullptr;
    switch (msg) {
    case MM_SETITEMATTR: {
        // The low half of mp1 is the item id; a nonzero high half extends the search from the
        // top-level entries to those inside pull-downs.
        MenuEntry* e = FindMenuEntry(m, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
        if (!e)
            return MRFROMLONG(FALSE);
        // The mask says which attributes to change and data gives their new state. Mask
        // MIA_DISABLED with data 0 enables the item and leaves its check mark alone.
        USHORT mask = SHORT1FROMMP(mp2), data = SHORT2FROMMP(mp2);
        if (mask & MIA_DISABLED)
            e->action->setEnabled(!(data & MIA_DISABLED));
        if (mask & MIA_CHECKED) {
            e->action->setCheckable(true);
            e->action->setChecked((data & MIA_CHECKED) != 0);
        }
        return MRFROMLONG(TRUE);
    }
    case MM_QUERYITEMATTR: {
        MenuEntry* e = FindMenuEntry(m, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
        if (!e)
            return nullptr;
        // Read back from the QAction itself, so there is no second copy of the state to keep in
        // step with MM_SETITEMATTR.
        USHORT attr = 0;
        if (!e->action->isEnabled())
            attr |= MIA_DISABLED;
        if (e->action->isChecked())
            attr |= MIA_CHECKED;
        return MRFROMLONG(attr & SHORT1FROMMP(mp2));
    }
    case MM_SETITEMTEXT: {
        // Pull-down items are searched whatever the high half of mp1 holds. The new text does not
        // pass through PmTranslateText as template texts do, so the sender supplies the final
        // wording.
        MenuEntry* e = FindMenuEntry(m, SHORT1FROMMP(mp1), true);
        if (!e || !mp2)
            return MRFROMLONG(FALSE);
        e->action->setText(MnemonicText(static_cast<const char*>(mp2)));
        return MRFROMLONG(TRUE);
    }
    default: return nullptr;
    }
}

// Reached through WM_UPDATEFRAME with FCF_MENU; until then a loaded menu bar stays hidden and
// takes no room. Calling it again is harmless, because the frame is changed only by the difference
// to the height last allowed for.
void LayoutMenu(Wnd* frame)
{
    Wnd* m = Find(frame->menu);
    auto* bar = m ? qobject_cast<QMenuBar*>(m->widget.data()) : nullptr;
    if (!bar)
        return;
    bar->show();
    LONG height = bar->sizeHint().height();
    // On the first call menuHeight is the old allowance, say 0, and a bar of 22 adds 22. A repeat
    // gives 0 and leaves the frame's size alone; a replacement bar of 20 takes 2 away again.
    LONG delta = height - frame->menuHeight;
    frame->menuHeight = height;
    if (delta != 0) {
        // The menu bar takes room above the controls: the frame grows, its top stays.
        frame->cy += delta;
        // y is the bottom edge and counts upwards, so lowering it by the growth keeps y + cy, the
        // top, where it was. A frame embedded in another widget keeps its y.
        if (frame->widget && frame->widget->isWindow())
            frame->y -= delta;
        PlaceWidget(frame);
    }
    RelayoutChildren(frame);
}

// Alt and Ctrl must agree exactly, so an entry for Ctrl+S does not fire on Ctrl+Alt+S. Shift is
// compared only when the caller asks for it.
bool ModifiersMatch(USHORT fs, Qt::KeyboardModifiers mods, bool checkShift)
{
    bool alt = (mods & Qt::AltModifier) != 0;
    bool ctrl = (mods & Qt::ControlModifier) != 0;
    bool shift = (mods & Qt::ShiftModifier) != 0;
    if (alt != ((fs & AF_ALT) != 0) || ctrl != ((fs & AF_CONTROL) != 0))
        return false;
    return !checkShift || shift == ((fs & AF_SHIFT) != 0);
}

bool KeyMatches(const AccelEntry& a, int key, Qt::KeyboardModifiers mods, const QString& text)
{
    if (a.fs & AF_VIRTUALKEY)
        return QtKeyFromVk(a.key) == key && ModifiersMatch(a.fs, mods, true);
    // For character entries Shift is left out of the comparison, since it is often part of typing
    // the character itself.
    if (!ModifiersMatch(a.fs, mods, false))
        return false;
    // Letters and digits are compared by key code, not by text: with Ctrl held, the text of the O
    // key is a control character. An entry 'o' becomes 'O' and matches Key_A + 14. The mask keeps
    // the argument in the range toupper accepts.
    int ch = std::toupper(a.key & 0xFF);
    if (ch >= 'A' && ch <= 'Z')
        return key == Qt::Key_A + (ch - 'A');
    if (ch >= '0' && ch <= '9')
        return key == Qt::Key_0 + (ch - '0');
    return !text.isEmpty() && text.at(0) == QChar(static_cast<char16_t>(a.key));
}

}  // namespace

// Returns the first match, or null. Id 0 is not found, as separators and unnamed items may carry
// it. The result points into the menuEntries vector, so do not keep it across a change to that
// vector.
MenuEntry* FindMenuEntry(Wnd* menu, USHORT id, bool includeSubmenus)
{
    for (MenuEntry& e : menu->menuEntries)
        if (e.id == id && (e.topLevel || includeSubmenus) && e.action && e.id != 0)
            return &e;
    return nullptr;
}

// True means the key is used up, which includes the case where the command was withheld because
// its menu item is disabled. The first matching entry wins; later ones for the same key are not
// looked at.
bool TranslateAccel(Wnd* frame, int key, Qt::KeyboardModifiers mods, const QString& text)
{
    // Worked on as a copy, so that mu is not held during Notify: a receiver that loads or destroys
    // a table takes the same mutex, which is not recursive.
    std::vector<AccelEntry> table;
    {
        std::lock_guard<std::mutex> lock(F().mu);
        auto it = F().accels.find(frame->accel);
        if (it == F().accels.end())
            return false;
        table = it->second;
    }
    for (const AccelEntry& a : table) {
        if (!KeyMatches(a, key, mods, text))
            continue;
        // A command whose menu item is disabled cannot be given by its accelerator either.
        if (Wnd* m = Find(frame->menu))
            if (MenuEntry* e = FindMenuEntry(m, a.cmd, true); e && !e->action->isEnabled())
                return true;
        // The receiver may destroy the frame in response, so frame is not used after this call.
        Notify(frame->hwnd, WM_COMMAND, MPFROMSHORT(a.cmd), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
        return true;
    }
    return false;
}

// The result alone cannot tell "not processed" from a null answer, so *handled carries that. It
// starts true and only the default branch clears it.
MRESULT FrameDefault(Wnd* w, ULONG msg, MPARAM mp1, MPARAM mp2, bool* handled)
{
    *handled = true;
    switch (msg) {
    case WM_UPDATEFRAME:
        if ((ULONGFROMMP(mp1) & FCF_MENU) && w->menu)
            LayoutMenu(w);
        return MRFROMLONG(TRUE);
    case WM_SETICON: {
        // The handle is kept even when no such pointer is loaded, and WM_QUERYICON gives it back.
        // The QIcon holds its own reference to the image, so destroying the pointer later does not
        // take the icon off the window.
        w->icon = HWNDFROMMP(mp1);
        auto it = F().pointers.find(w->icon);
        if (w->widget && it != F().pointers.end())
            w->widget->setWindowIcon(QIcon(it->second));
        return MRFROMLONG(TRUE);
    }
    case WM_QUERYICON: return MRFROMULONG(w->icon);
    case WM_QUERYTRACKINFO:
        if (auto* ti = static_cast<TRACKINFO*>(mp2)) {
            ti->ptlMinTrackSize = POINTL{0, 0};
            ti->ptlMaxTrackSize = POINTL{ScreenWidth(), ScreenHeightPx()};
            return MRFROMLONG(TRUE);
        }
        return MRFROMLONG(FALSE);
    default: *handled = false; return nullptr;
    }
}

// Gives a null pixmap when the resource is absent or cannot be decoded; WinLoadPointer relies on
// that. The byte array only wraps the resource's memory, and the decoded image has pixels of its
// own, so nothing refers to the resource afterwards.
QPixmap PixmapResource(HMODULE module, ULONG type, ULONG id)
{
    QPixmap pixmap;
    const ResourceEntry* r = PmFindResource(module, type, id);
    if (r && r->data) {
        // Our resources are PNG files: Qt's own reader takes them, and no image format plug-in
        // is loaded to be asked first.
        QByteArray bytes = QByteArray::fromRawData(static_cast<const char*>(r->data), static_cast<qsizetype>(r->size));
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer, "png");
        reader.setAutoDetectImageFormat(false);
        pixmap = QPixmap::fromImage(reader.read());
    }
    return pixmap;
}

}  // namespace pmq

using namespace pmq;

// ---- resources ----------------------------------------------------------------------------

namespace {
// Atomic, because texts are looked up on whatever thread loads a string while another may set the
// translator.
std::atomic<PmTextTranslator> textTranslator{nullptr};
}

// Takes effect for later lookups only: a menu that is already built keeps the wording it was built
// with.
void PmSetTextTranslator(PmTextTranslator translate) { textTranslator.store(translate); }

// Falls back to the text as given when no translator is set or it returns null, so callers get
// null back only for a null text. A translator's result has to stay valid until the caller has
// used or copied it.
const char* PmTranslateText(const char* text)
{
    PmTextTranslator translate = textTranslator.load();
    if (!text || !text[0] || !translate)
        return text;
    const char* translated = translate(text);
    return translated ? translated : text;
}

// A module may register several tables. They are searched in order of registration, so an entry
// added later under the same type and id does not replace the earlier one.
BOOL PmRegisterResources(HMODULE module, const ResourceEntry* entries, ULONG count)
{
    if (!entries)
        return FALSE;
    std::lock_guard<std::mutex> lock(F().mu);
    F().tables.push_back({module, entries, count});
    return TRUE;
}

// The pointer outlives the lock: growing the table list moves only the ResourceTable records, not
// the entry arrays they point to.
const ResourceEntry* PmFindResource(HMODULE module, ULONG type, ULONG id)
{
    std::lock_guard<std::mutex> lock(F().mu);
    for (const ResourceTable& t : F().tables) {
        if (t.module != module)
            continue;
        for (ULONG i = 0; i < t.count; ++i)
            if (t.entries[i].type == type && t.entries[i].id == id)
                return &t.entries[i];
    }
    return nullptr;
}

LONG WinLoadString(HAB, HMODULE module, ULONG id, LONG size, char* buffer)
{
    // Emptied first, so a caller that ignores the 0 returned for an unknown id still has a
    // terminated string.
    if (buffer && size > 0)
        buffer[0] = '\0';
    // Held during the translator call below as well. The translator therefore must not look up or
    // register resources, since that would wait on this same mutex.
    std::lock_guard<std::mutex> lock(F().mu);
    for (const ResourceTable& t : F().tables) {
        if (t.module != module)
            continue;
        for (ULONG i = 0; i < t.count; ++i) {
            if (t.entries[i].type != RT_STRING)
                continue;
            const auto* strings = static_cast<const StringEntry*>(t.entries[i].data);
            // For RT_STRING the size field counts StringEntry records, not bytes. The block's own
            // id is not consulted: string ids are searched through all of the module's blocks.
            for (ULONG k = 0; k < t.entries[i].size; ++k) {
                if (strings[k].id == id && strings[k].text) {
                    LONG copied = 0;
                    CopyOut(PmTranslateText(strings[k].text), size, buffer, &copied);
                    return copied;
                }
            }
        }
    }
    return 0;
}

APIRET DosGetResource(HMODULE module, ULONG type, ULONG id, void** data)
{
    if (!data)
        return ERROR_INVALID_PARAMETER;
    *data = nullptr;
    // The caller gets the registered memory itself, not a copy, so there is nothing for
    // DosFreeResource to release.
    const ResourceEntry* r = PmFindResource(module, type, id);
    if (!r)
        return ERROR_RESOURCE_NOT_FOUND;
    *data = const_cast<void*>(r->data);
    return NO_ERROR;
}

APIRET DosFreeResource(void* data) { return data ? NO_ERROR : ERROR_INVALID_PARAMETER; }

// Passes on the size as registered, which for RT_STRING is a number of strings. A null size
// pointer is reported as a resource not found.
APIRET DosQueryResourceSize(HMODULE module, ULONG type, ULONG id, ULONG* size)
{
    const ResourceEntry* r = PmFindResource(module, type, id);
    if (!r || !size)
        return ERROR_RESOURCE_NOT_FOUND;
    *size = r->size;
    return NO_ERROR;
}

// ---- menus and accelerators ---------------------------------------------------------------

HWND WinLoadMenu(HWND frame, HMODULE module, ULONG menuId)
{
    return OnGui<HWND>(0, [&]() -> HWND {
        Wnd* f = Find(frame);
        const ResourceEntry* r = PmFindResource(module, RT_MENU, menuId);
        if (!f || !f->widget || !r || !r->data)
            return 0;
        const auto* t = static_cast<const MenuTemplate*>(r->data);
        // The old menu goes before the new one is created, so the frame has at most one.
        // menuHeight is left as it is: LayoutMenu needs the old allowance to work out the
        // difference.
        if (f->menu)
            WinDestroyWindow(f->menu);
        Wnd* m = NewWnd(Kind::Menu, WC_MENU, frame, frame, FID_MENU, WS_VISIBLE);
        // Frame controls come before the dialog's own controls in the sibling order.
        std::erase(f->children, m->hwnd);
        f->children.insert(f->children.begin(), m->hwnd);
        m->proc = MenuProc;
        auto* bar = new QMenuBar(f->widget);
        // Stays hidden until LayoutMenu shows it and makes room for it in the same step; otherwise
        // it would cover the topmost controls.
        bar->hide();
        AttachWidget(m, bar);
        ULONG i = 0;
        BuildMenu(m, bar, t, &i, true);
        f->menu = m->hwnd;
        return m->hwnd;
    });
}

HACCEL WinLoadAccelTable(HAB, HMODULE module, ULONG accelId)
{
    const ResourceEntry* r = PmFindResource(module, RT_ACCELTABLE, accelId);
    if (!r || !r->data)
        return 0;
    const auto* t = static_cast<const AccelTemplate*>(r->data);
    std::lock_guard<std::mutex> lock(F().mu);
    HACCEL h = F().nextAccel++;
    // The entries are copied, so the handle no longer depends on the resource. Loading the same id
    // twice gives two independent handles.
    F().accels[h] = std::vector<AccelEntry>(t->entries, t->entries + t->count);
    return h;
}

BOOL WinSetAccelTable(HAB, HACCEL accel, HWND frame)
{
    return OnGui<BOOL>(FALSE, [&]() -> BOOL {
        Wnd* f = Find(frame);
        if (!f)
            return FALSE;
        {
            std::lock_guard<std::mutex> lock(F().mu);
            // 0 is let through and detaches the frame's table; any other handle must be loaded at
            // this moment.
            if (accel && !F().accels.count(accel))
                return FALSE;
        }
        f->accel = accel;
        return TRUE;
    });
}

HACCEL WinQueryAccelTable(HAB, HWND frame)
{
    return OnGui<HACCEL>(0, [&]() -> HACCEL {
        Wnd* f = Find(frame);
        return f ? f->accel : 0;
    });
}

// Frames are not told. One that still has this handle set finds no table in TranslateAccel, and
// its keys are then treated as ordinary input.
BOOL WinDestroyAccelTable(HACCEL accel)
{
    std::lock_guard<std::mutex> lock(F().mu);
    return F().accels.erase(accel) ? TRUE : FALSE;
}

// ---- shell --------------------------------------------------------------------------------

ULONG WinQueryTaskSizePos(HAB, ULONG, SWP* swp)
{
    if (!swp)
        return ERROR_INVALID_PARAMETER;
    return OnGui<ULONG>(ERROR_INVALID_PARAMETER, [&]() -> ULONG {
        // New tasks cascade from the top left of the screen.
        LONG step = 24 * (F().tasks++ % 8);
        // On a 1920 by 1080 screen the size is 1280 by 720. The first task gets x = 32 and y =
        // 1080 - 720 - 32 = 328, which puts its top 32 below the screen's; the second gets 56 and
        // 304, 24 further right and down. The ninth starts again at the first place.
        LONG w = ScreenWidth(), h = ScreenHeightPx();
        *swp = SWP{};
        swp->fl = SWP_MOVE | SWP_SIZE;
        swp->cx = w * 2 / 3;
        swp->cy = h * 2 / 3;
        swp->x = 32 + step;
        swp->y = h - swp->cy - 32 - step;
        return NO_ERROR;
    });
}

HSWITCH WinAddSwitchEntry(const SWCNTRL* entry)
{
    if (!entry || !WinIsWindow(0, entry->hwnd))
        return 0;
    std::lock_guard<std::mutex> lock(F().mu);
    F().switchList.push_back(*entry);
    // Ends the title inside its own array, however the caller filled the record.
    F().switchList.back().szSwtitle[MAXNAMEL + 3] = '\0';
    return static_cast<HSWITCH>(F().switchList.size());
}

ULONG WinRemoveSwitchEntry(HSWITCH sw)
{
    std::lock_guard<std::mutex> lock(F().mu);
    if (sw == 0 || sw > F().switchList.size())
        return ERROR_INVALID_PARAMETER;
    // Blanked, not erased: with handles 1, 2 and 3 given out, erasing the first would make handle
    // 2 mean the third entry.
    F().switchList[sw - 1].hwnd = 0;
    return NO_ERROR;
}

// ---- message boxes ------------------------------------------------------------------------

namespace {

// With customText set, the button is made from that text and standard is not used; mbid is what
// the box's caller gets back for it.
struct BoxButton {
    QMessageBox::StandardButton standard;
    const char* customText;
    ULONG mbid;
};

std::vector<BoxButton> ButtonsFor(ULONG style)
{
    using B = QMessageBox;
    // The low four bits are one number, not flags. The order of each list matters, because
    // MB_DEFBUTTON2 and MB_DEFBUTTON3 select by position in it.
    switch (style & 0x000F) {
    case MB_OKCANCEL: return {{B::Ok, nullptr, MBID_OK}, {B::Cancel, nullptr, MBID_CANCEL}};
    case MB_RETRYCANCEL: return {{B::Retry, nullptr, MBID_RETRY}, {B::Cancel, nullptr, MBID_CANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{B::Abort, nullptr, MBID_ABORT}, {B::Retry, nullptr, MBID_RETRY}, {B::Ignore, nullptr, MBID_IGNORE}};
    case MB_YESNO: return {{B::Yes, nullptr, MBID_YES}, {B::No, nullptr, MBID_NO}};
    case MB_YESNOCANCEL:
        return {{B::Yes, nullptr, MBID_YES}, {B::No, nullptr, MBID_NO}, {B::Cancel, nullptr, MBID_CANCEL}};
    case MB_CANCEL: return {{B::Cancel, nullptr, MBID_CANCEL}};
    case MB_ENTER: return {{B::NoButton, "&Enter", MBID_ENTER}};
    case MB_ENTERCANCEL: return {{B::NoButton, "&Enter", MBID_ENTER}, {B::Cancel, nullptr, MBID_CANCEL}};
    default: return {{B::Ok, nullptr, MBID_OK}};
    }
}

QMessageBox::Icon IconFor(ULONG style)
{
    switch (style & 0x00F0) {
    case MB_QUERY: return QMessageBox::Question;
    case MB_WARNING: return QMessageBox::Warning;
    case MB_INFORMATION: return QMessageBox::Information;
    case MB_ERROR: return QMessageBox::Critical;
    default: return QMessageBox::NoIcon;
    }
}

// A check that may close a box by itself, with the answer it gives then.
struct BoxCheck {
    // Called on the GUI thread from the box's timer, with user passed on unchanged. It runs while
    // the box is open, so a slow check holds up the interface.
    PFNBOXCHECK check = nullptr;
    void* user = nullptr;
    ULONG intervalMs = 1000;
    ULONG answer = MBID_ERROR;
};

// Shows the box and runs a modal loop until it is answered, settled by its check or deleted. own
// replaces the button set named by style; until adds the timed check. The button's id comes back,
// or MBID_ERROR if the box went away without an answer.
ULONG RunMessageBox(HWND owner, const char* text, const char* caption, ULONG helpId, ULONG style, bool fromGui,
                    const std::vector<BoxButton>* own = nullptr, const BoxCheck* until = nullptr)
{
    Wnd* o = Find(owner);
    QWidget* parent = (o && o->widget) ? o->widget->window() : nullptr;
    // On the heap and guarded: should the owner go away while the box is open, Qt deletes the
    // box with it and the loop below ends.
    QPointer<QMessageBox> box = new QMessageBox(parent);
    box->setWindowTitle(QString::fromUtf8(caption ? caption : "Error"));
    box->setTextFormat(Qt::PlainText);  // paths in the text are never read as markup
    box->setText(QString::fromUtf8(text ? text : ""));
    box->setIcon(IconFor(style));
    box->setWindowModality(Qt::ApplicationModal);
    std::vector<BoxButton> buttons = own ? *own : ButtonsFor(style);
    std::vector<std::pair<QAbstractButton*, ULONG>> made;
    QAbstractButton* escape = nullptr;
    for (const BoxButton& b : buttons) {
        QAbstractButton* button = b.customText
            ? box->addButton(QString::fromUtf8(b.customText).replace(QLatin1Char('~'), QLatin1Char('&')),
                             own ? QMessageBox::ActionRole : QMessageBox::AcceptRole)
            : box->addButton(b.standard);
        // The id travels on the button too, so that code handed only the box, such as the
        // observer, can tell which button stands for which answer.
        button->setProperty("pmmbid", QVariant::fromValue<qulonglong>(b.mbid));
        made.push_back({button, b.mbid});
        if (b.mbid == MBID_CANCEL)
            escape = button;
    }
    // Without a Cancel button, Esc stands for the only button, or for the last one of a caller's
    // own set. For the remaining sets, such as Yes and No, the choice is left to QMessageBox.
    if (!escape && (made.size() == 1 || own))
        escape = made.back().first;
    // MB_DEFBUTTON3 is tested first. On a box with only OK and Cancel it gives index 2, which is
    // out of range, so the first button becomes the default.
    size_t defIndex = (style & MB_DEFBUTTON3) ? 2 : (style & MB_DEFBUTTON2) ? 1 : 0;
    if (defIndex >= made.size())
        defIndex = 0;
    if (auto* def = qobject_cast<QPushButton*>(made[defIndex].first))
        box->setDefaultButton(def);
    if (escape)
        box->setEscapeButton(escape);
    // Shared with the closures below, so both values stay valid whichever of them runs last,
    // including the one fired by deleting the box. MBID_ERROR stands until a button or the check
    // overwrites it.
    auto result = std::make_shared<ULONG>(MBID_ERROR);
    auto finished = std::make_shared<bool>(false);
    QObject::connect(box, &QMessageBox::buttonClicked, box, [result, made](QAbstractButton* clicked) {
        for (auto& [button, mbid] : made)
            if (button == clicked)
                *result = mbid;
    });
    QObject::connect(box, &QMessageBox::finished, box, [finished](int) {
        *finished = true;
        WakeLoops();
    });
    // Covers a box deleted together with its owner: without it the loop would go on waiting for a
    // box that no longer exists.
    QObject::connect(box, &QObject::destroyed, [finished] {
        *finished = true;
        WakeLoops();
    });
    if (until && until->check) {
        // Parented to the box: it stops when the box goes.
        auto* timer = new QTimer(box);
        QMessageBox* raw = box;
        const BoxCheck check = *until;
        QObject::connect(timer, &QTimer::timeout, raw, [raw, timer, check, result, finished] {
            if (*finished || !check.check(check.user))
                return;
            // The answer is stored before done, because done raises finished and lets the loop
            // end. Closing this way is no button click, so the handler above would not set it.
            timer->stop();
            *result = check.answer;
            raw->done(0);
        });
        // The first check comes after one full interval, not at once, so the box is shown even if
        // the condition already holds.
        timer->start(static_cast<int>(until->intervalMs));
    }
    box->show();
    KeepHelpUsableBeside(box);
    box->raise();
    box->activateWindow();
    // Put off until the modal loop runs, so an observer that presses a button finds the box
    // waiting for an answer. With the box as context, the call is dropped if the box is gone by
    // then.
    if (const BoxObserver& observer = GetBoxObserver()) {
        std::string t = text ? text : "", c = caption ? caption : "";
        QMessageBox* raw = box;
        QTimer::singleShot(0, raw, [raw, observer, t, c, style, helpId, owner, fromGui] {
            // info points into the strings the closure holds, so its texts are valid only during
            // the observer's call.
            PmMessageBoxInfo info{t.c_str(), c.c_str(), style, helpId, owner, fromGui, t.c_str()};
            observer(raw, info);
        });
    }
    ModalLoop([finished] { return *finished; });
    // If the owner took the box with it, the guarded pointer is null by now and the delete does
    // nothing.
    delete box.data();
    return *result;
}

}  // namespace

ULONG WinMessageBoxButtons(HWND owner, const char* text, const char* caption, ULONG style, const char* const* buttons,
                           ULONG count)
{
    if (!IsGuiThread() && !ThreadHasQueue())
        return MBID_ERROR;
    // Takes one to four buttons. They answer by position: the second of three returns MBID_BUTTON1
    // + 1. A null label gives an empty button and does not shift the others.
    if (!buttons || count == 0 || count > 4)
        return MBID_ERROR;
    std::vector<BoxButton> own;
    for (ULONG i = 0; i < count; ++i)
        own.push_back({QMessageBox::NoButton, buttons[i] ? buttons[i] : "", MBID_BUTTON1 + i});
    return OnGui<ULONG>(MBID_ERROR, [&]() -> ULONG {
        // The button set in the low four bits is cleared, as the caller's own list takes its
        // place; icon and default button bits still count.
        return RunMessageBox(owner, text, caption, 0, style & ~0x000Fu, IsGuiThread(), &own);
    });
}

ULONG WinMessageBoxButtonsUntil(HWND owner, const char* text, const char* caption, ULONG style,
                                const char* const* buttons, ULONG count, PFNBOXCHECK check, void* user,
                                ULONG intervalMs, ULONG settledAnswer)
{
    if (!IsGuiThread() && !ThreadHasQueue())
        return MBID_ERROR;
    // An interval of 0 is refused, because the timer would then fire on every pass of the event
    // loop.
    if (!buttons || count == 0 || count > 4 || !check || intervalMs == 0)
        return MBID_ERROR;
    std::vector<BoxButton> own;
    for (ULONG i = 0; i < count; ++i)
        own.push_back({QMessageBox::NoButton, buttons[i] ? buttons[i] : "", MBID_BUTTON1 + i});
    // user must stay valid until this function returns. settledAnswer comes back as given, so a
    // value different from the button ids lets the caller tell a settled box from an answered one.
    const BoxCheck until{check, user, intervalMs, settledAnswer};
    return OnGui<ULONG>(MBID_ERROR, [&]() -> ULONG {
        return RunMessageBox(owner, text, caption, 0, style & ~0x000Fu, IsGuiThread(), &own, &until);
    });
}

ULONG WinMessageBox(HWND, HWND owner, const char* text, const char* caption, ULONG helpId, ULONG style)
{
    // The caller is held until the box is answered, so a thread other than the GUI thread must
    // have a message queue of its own.
    if (!IsGuiThread() && !ThreadHasQueue())
        return MBID_ERROR;
    return OnGui<ULONG>(MBID_ERROR,
                        [&]() -> ULONG { return RunMessageBox(owner, text, caption, helpId, style, IsGuiThread()); });
}

BOOL WinAlarm(HWND, ULONG kind)
{
    // The kind is only checked; the three accepted ones sound alike.
    if (kind != WA_WARNING && kind != WA_NOTE && kind != WA_ERROR)
        return FALSE;
    return OnGui<BOOL>(FALSE, [&]() -> BOOL {
        QApplication::beep();
        return TRUE;
    });
}

APIRET DosBeep(ULONG frequency, ULONG durationMs)
{
    // Frequency and duration cannot be chosen here: the display's bell sounds.
    if (frequency < 37 || frequency > 32767 || durationMs == 0)
        return ERROR_INVALID_PARAMETER;
    RunOnGui([] { QApplication::beep(); });
    return NO_ERROR;
}

// ---- pointers -----------------------------------------------------------------------------

HPOINTER WinQuerySysPointer(HWND, LONG id, BOOL)
{
    if (id != SPTR_ARROW && id != SPTR_TEXT && id != SPTR_WAIT)
        return 0;
    // System pointers are just the base plus the id and have no entry in pointers, so
    // WinDestroyPointer returns FALSE for them.
    return SysPointerBase + static_cast<HPOINTER>(id);
}

BOOL WinSetPointer(HWND, HPOINTER pointer)
{
    return OnGui<BOOL>(FALSE, [&]() -> BOOL {
        // The toolkit keeps override cursors on a stack. Emptying it first leaves at most one in
        // force, however often this is called; for the arrow or 0 none is set, and widgets show
        // their own cursors again.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        if (pointer == SysPointerBase + SPTR_WAIT) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
        } else if (pointer == SysPointerBase + SPTR_TEXT) {
            QApplication::setOverrideCursor(Qt::IBeamCursor);
        } else if (pointer != SysPointerBase + SPTR_ARROW && pointer != 0) {
            auto it = F().pointers.find(pointer);
            if (it == F().pointers.end())
                return FALSE;
            // No hot spot is given, so the toolkit uses the middle of the pixmap.
            QApplication::setOverrideCursor(QCursor(it->second));
        }
        F().current = pointer;
        return TRUE;
    });
}

HPOINTER WinQueryPointer(HWND)
{
    // 0, the state before the first WinSetPointer, is reported as the arrow, so a caller can save
    // the result and set it again later.
    return OnGui<HPOINTER>(0, [&]() -> HPOINTER { return F().current ? F().current : SysPointerBase + SPTR_ARROW; });
}

HPOINTER WinLoadPointer(HWND, HMODULE module, ULONG id)
{
    return OnGui<HPOINTER>(0, [&]() -> HPOINTER {
        QPixmap pixmap = PixmapResource(module, RT_POINTER, id);
        if (pixmap.isNull())
            return 0;
        HPOINTER h = F().nextPointer++;
        F().pointers[h] = pixmap;
        return h;
    });
}

BOOL WinDestroyPointer(HPOINTER pointer)
{
    // A cursor made from this pointer holds its own image and stays on screen until WinSetPointer
    // replaces it.
    return OnGui<BOOL>(FALSE, [&]() -> BOOL { return F().pointers.erase(pointer) ? TRUE : FALSE; });
}

// ---- system values ------------------------------------------------------------------------

LONG WinQuerySysValue(HWND, LONG index)
{
    return OnGui<LONG>(0, [&]() -> LONG {
        switch (index) {
        case SV_CXSCREEN: return ScreenWidth();
        case SV_CYSCREEN: return ScreenHeightPx();
        case SV_CYMENU: {
            // Measured on a temporary bar without items, so the value follows the current style; a
            // real menu's height is taken from its own bar in LayoutMenu.
            QMenuBar probe;
            return probe.sizeHint().height();
        }
        case SV_CXSIZEBORDER:
        case SV_CYSIZEBORDER:
        case SV_CXDLGFRAME:
        case SV_CYDLGFRAME:
        case SV_CYTITLEBAR:
            // Borders and title bars are drawn by the window manager outside a frame's
            // rectangle: inside our coordinates they take no room.
            return 0;
        // An unknown index also gives 0, so the caller cannot tell it from a measure that really
        // is 0.
        default: return 0;
        }
    });
}
