// Dialogs from templates and the dialog manager: loading, modal processing, dismissal, the
// default dialog procedure and the keyboard rules (Enter presses the default push button,
// Escape is command DID_CANCEL, accelerators of the frame).
#include "core.h"
#include "container.h"
#include "help.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

namespace pmq {
namespace {

// Makes only the window record, with no widget, so that the frame's parts can be found as its
// children. The title bar copies the frame's text, so that text has to be set before this is
// called.
void AddFrameControl(Wnd* frame, Kind kind, const char* cls, USHORT id)
{
    Wnd* c = NewWnd(kind, cls, frame->hwnd, frame->hwnd, id, WS_VISIBLE);
    c->proc = WinDefWindowProc;
    if (kind == Kind::TitleBar)
        c->text = frame->text;
}

// Builds one control in three stages: make the window hidden, fill and place it, then show it if
// the template says so. Returns null when the class is unknown, the widget cannot be made, or the
// window is gone after WM_CREATE; WinLoadDlg then gives up the whole dialog.
Wnd* CreateItem(Wnd* dialog, const DlgItem& item)
{
    // A class registered by the application is looked up first and so wins over a built-in class
    // of the same name.
    auto* registered = FindClass(item.className);
    Kind kind = registered ? Kind::Custom : KindOfClass(item.className, item.style);
    if (!registered && kind == Kind::Custom)
        return nullptr;
    Wnd* c = NewWnd(kind, item.className, dialog->hwnd, dialog->hwnd, item.id, item.style & ~WS_VISIBLE);
    // Four units across make cxChar pixels and eight down make cyChar: with a base of 6 by 16, x =
    // 20 becomes 30 pixels and y = 10 becomes 20.
    c->x = DuToPx(item.x, dialog->cxChar, 4);
    c->y = DuToPx(item.y, dialog->cyChar, 8);
    c->cx = DuToPx(item.cx, dialog->cxChar, 4);
    c->cy = DuToPx(item.cy, dialog->cyChar, 8);
    c->anchors = item.anchors;
    HWND hwnd = c->hwnd;
    if (registered) {
        c->proc = registered->first;
        c->text = item.text ? PmTranslateText(item.text) : "";
        NewSurface(c, false, 0);
        CallProc(hwnd, WM_CREATE, const_cast<void*>(item.ctlData), nullptr);
        // The application's procedure has just run and may have destroyed the window, so the old
        // pointer cannot be used until the handle is looked up again.
        c = Find(hwnd);
        if (!c)
            return nullptr;
    } else if (!CreateControlWidget(c, PmTranslateText(item.text), item.ctlData)) {
        DestroyWindowTree(hwnd);
        return nullptr;
    }
    if (item.font)
        ApplyFont(c, item.font);
    if (item.bgColorIndex != NoColor)
        ApplyBackground(c, item.bgColorIndex);
    PlaceWidget(c);
    if (item.style & WS_VISIBLE) {
        c->style |= WS_VISIBLE;
        if (c->widget)
            c->widget->show();
    } else if (c->widget) {
        c->widget->hide();  // else it would appear with its parent
    }
    // Tab moves between tab stops only; the other controls take the focus by mouse or arrows.
    if (c->widget && !(item.style & WS_TABSTOP) && (c->widget->focusPolicy() & Qt::TabFocus))
        c->widget->setFocusPolicy(Qt::ClickFocus);
    return c;
}

// Template positions of a top-level dialog count from its owner's origin, unless the dialog
// asks for screen alignment.
void OffsetByOwner(Wnd* d)
{
    Wnd* owner = Find(d->owner);
    if (!owner || !owner->widget)
        return;
    QWidget* o = owner->widget;
    // Qt counts y downwards from the top, window records count upwards from the bottom. With a
    // screen 1080 high and the owner's lower edge at 800, the dialog moves up by 280.
    QPoint bottomLeft = o->mapToGlobal(QPoint(0, o->height()));
    QScreen* screen = QGuiApplication::primaryScreen();
    LONG screenHeight = screen ? screen->geometry().height() : 0;
    d->x += bottomLeft.x();
    d->y += screenHeight - bottomLeft.y();
}

// Takes the first child in sibling order that is a tab stop, visible and enabled, or 0 if there is
// none. It reads the style bits, not the widgets, so it also works while the dialog itself is
// still hidden.
HWND FirstTabStop(Wnd* dialog)
{
    for (HWND child : dialog->children) {
        Wnd* c = Find(child);
        if (c && (c->style & WS_TABSTOP) && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED))
            return child;
    }
    return 0;
}

// Compares the whole primary style field, because the button types are values in that field and
// not separate flags. Null is accepted and gives false, which lets callers pass a failed lookup
// straight in.
bool IsPushButton(const Wnd* w)
{
    return w && w->kind == Kind::Button && (w->style & BS_PRIMARYSTYLES) == BS_PUSHBUTTON;
}

// The first push button with BS_DEFAULT counts even if it is disabled or hidden; DialogKey checks
// that afterwards.
Wnd* DefaultButton(Wnd* dialog)
{
    for (HWND child : dialog->children) {
        Wnd* c = Find(child);
        if (IsPushButton(c) && (c->style & BS_DEFAULT))
            return c;
    }
    return nullptr;
}

// Climbs from the widget itself through its parents, so for a dialog loaded inside another one the
// inner dialog gets the key.
Wnd* NearestDialog(QWidget* widget)
{
    for (QWidget* p = widget; p; p = p->parentWidget()) {
        Wnd* w = WndOfWidget(p);
        if (w && w->isDialog)
            return w;
    }
    return nullptr;
}

// Sees key presses before the widgets do. Accelerators are tried first, then help, then Delete for
// containers, and finally Enter and Escape, which go to the dialog as WM_CHAR and come back
// through WinDefDlgProc to DialogKey. Returning true swallows the key; false leaves it to the
// widget.
class KeyFilter : public QObject {
public:
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* target = qobject_cast<QWidget*>(obj);
        if (!target)
            return false;
        // Qt offers an ignored key press to the parent widgets in turn, and this filter would see
        // it again for each of them. Only the focus widget counts, or the window itself when
        // nothing has the focus.
        QWidget* focus = QApplication::focusWidget();
        // Each key press is looked at once, where it is delivered first.
        if (focus ? target != focus : !target->isWindow())
            return false;
        Wnd* frame = WndOfWidget(target->window());
        if (!frame)
            return false;  // message boxes, pull-downs and other windows that are not ours
        auto* ke = static_cast<QKeyEvent*>(e);
        // Comes before the dialog keys, so an accelerator defined on Enter, Escape or F1 takes
        // precedence over their usual meaning.
        if (TranslateAccel(frame, ke->key(), ke->modifiers(), ke->text()))
            return true;
        USHORT vk = VkFromQtKey(ke->key());
        if (vk == VK_F1 && ke->modifiers() == Qt::NoModifier) {
            // F1 asks the dialog that holds the focus for help; a container tells its owner.
            if (ContainerHelp(target))
                return true;
            if (Wnd* dialog = NearestDialog(target)) {
                Notify(dialog->hwnd, WM_HELP, MPFROMSHORT(0), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
                return true;
            }
            return false;
        }
        // Delete is swallowed only if a container used it; otherwise entry fields still receive it
        // for editing.
        if (vk == VK_DELETE && ke->modifiers() == Qt::NoModifier && ContainerKey(target, vk))
            return true;
        if (vk != VK_NEWLINE && vk != VK_ENTER && vk != VK_ESC)
            return false;
        // Escape is left out of this test, so it still reaches the dialog from inside a multi-line
        // field.
        if (vk != VK_ESC && qobject_cast<QPlainTextEdit*>(target))
            return false;  // a new line in a multi-line entry field
        Wnd* dialog = NearestDialog(target);
        if (!dialog)
            return false;
        // The modifiers are added to KC_VIRTUALKEY, so Shift+Enter arrives as KC_VIRTUALKEY |
        // KC_SHIFT. WinDefDlgProc ignores a WM_CHAR without KC_VIRTUALKEY.
        USHORT fs = KC_VIRTUALKEY;
        if (ke->modifiers() & Qt::ShiftModifier)
            fs |= KC_SHIFT;
        if (ke->modifiers() & Qt::ControlModifier)
            fs |= KC_CTRL;
        if (ke->modifiers() & Qt::AltModifier)
            fs |= KC_ALT;
        // The key code travels in the upper half of mp2, where WinDefDlgProc reads it; the
        // character half stays 0. The key is swallowed whatever the procedure answers.
        Notify(dialog->hwnd, WM_CHAR, MPFROMSH2CH(fs, 1, 0), MPFROM2SHORT(0, vk));
        return true;
    }
};

}  // namespace

// The application object must already exist; as the filter's parent it also deletes it. Every call
// installs another filter, so call this once per application object.
void InstallKeyFilter()
{
    static KeyFilter* filter = nullptr;
    filter = new KeyFilter;
    filter->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

// Returns true if the key was acted on. Both actions can run application code that destroys the
// dialog, so neither the dialog nor the button is touched afterwards.
bool DialogKey(Wnd* dialog, USHORT vkey, QWidget* focus)
{
    HWND hwnd = dialog->hwnd;
    if (vkey == VK_ESC) {
        // Goes through the dialog's own procedure and does not dismiss directly, so the
        // application can refuse to close. Left to WinDefDlgProc, the command ends the dialog with
        // DID_CANCEL.
        CallProc(hwnd, WM_COMMAND, MPFROMSHORT(static_cast<USHORT>(DID_CANCEL)), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        return true;
    }
    if (vkey != VK_NEWLINE && vkey != VK_ENTER)
        return false;
    Wnd* focused = WndOfWidget(focus);
    // A focused push button beats the default one, but only if it is a direct child of this
    // dialog.
    Wnd* button = (IsPushButton(focused) && focused->parent == hwnd) ? focused : DefaultButton(dialog);
    // There is no second choice: if the chosen button is disabled or hidden, Enter presses
    // nothing.
    if (!button || (button->style & WS_DISABLED) || !(button->style & WS_VISIBLE))
        return false;
    ClickButton(button);
    return true;
}

// Returns 0 for keys without a virtual key here, such as letters. A key added to the switch must
// also go into the list in QtKeyFromVk, or the reverse lookup will not find it.
USHORT VkFromQtKey(int key)
{
    switch (key) {
    case Qt::Key_Return: return VK_NEWLINE;
    case Qt::Key_Enter: return VK_ENTER;
    case Qt::Key_Escape: return VK_ESC;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Backtab: return VK_BACKTAB;
    case Qt::Key_Backspace: return VK_BACKSPACE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PAGEUP;
    case Qt::Key_PageDown: return VK_PAGEDOWN;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default:
        // Relies on both sets of function keys being numbered consecutively: Key_F5 lies 4 above
        // Key_F1 and so becomes VK_F1 + 4.
        if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
            return static_cast<USHORT>(VK_F1 + (key - Qt::Key_F1));
        return 0;
    }
}

// Searches by running each listed key through VkFromQtKey, so the pairs themselves are written
// down in one place only. Returns 0 if nothing matches.
int QtKeyFromVk(USHORT vk)
{
    static const int keys[] = {Qt::Key_Return,    Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Tab,      Qt::Key_Backtab,
                               Qt::Key_Backspace, Qt::Key_Space, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_End,
                               Qt::Key_Home,      Qt::Key_Left,  Qt::Key_Up,     Qt::Key_Right,    Qt::Key_Down,
                               Qt::Key_Insert,    Qt::Key_Delete};
    for (int k : keys)
        if (VkFromQtKey(k) == vk)
            return k;
    if (vk >= VK_F1 && vk < VK_F1 + 24)
        return Qt::Key_F1 + (vk - VK_F1);
    return 0;
}

}  // namespace pmq

using namespace pmq;

// Builds the dialog hidden, sends WM_INITDLG once all controls exist, and shows it last. Returns 0
// if the template or parent is not found, a control fails, or the dialog is destroyed during
// WM_INITDLG.
HWND WinLoadDlg(HWND parent, HWND owner, PFNWP dlgProc, HMODULE module, ULONG dlgId, void* createParams)
{
    return OnGui<HWND>(0, [&]() -> HWND {
        const ResourceEntry* res = PmFindResource(module, RT_DIALOG, dlgId);
        if (!res || !res->data)
            return 0;
        const auto* t = static_cast<const DlgTemplate*>(res->data);
        if (!parent)
            parent = HWND_DESKTOP;
        if (parent != HWND_DESKTOP && !Find(parent))
            return 0;
        bool topLevel = parent == HWND_DESKTOP;
        Wnd* d =
            NewWnd(Kind::Frame, WC_FRAME, parent, owner == HWND_DESKTOP ? 0 : owner, t->id, t->style & ~WS_VISIBLE);
        HWND hwnd = d->hwnd;
        d->isDialog = true;
        // Holds back what Notify would send while the controls are being made, so the dialog
        // procedure does not hear from them before WM_INITDLG.
        d->initDone = false;
        d->proc = dlgProc ? dlgProc : WinDefDlgProc;
        d->frameFlags = t->frameFlags;
        d->text = t->title ? PmTranslateText(t->title) : "";
        QWidget* surface = NewSurface(d, topLevel, t->frameFlags);
        // The font has to be set before the unit base is measured from it, and the base before any
        // template coordinate is converted.
        ApplyFont(d, t->font ? t->font : "9.WarpSans");
        DialogUnitBase(surface->font(), &d->cxChar, &d->cyChar);
        d->x = DuToPx(t->x, d->cxChar, 4);
        d->y = DuToPx(t->y, d->cyChar, 8);
        d->cx = DuToPx(t->cx, d->cxChar, 4);
        d->cy = DuToPx(t->cy, d->cyChar, 8);
        d->layoutCx = d->cx;  // the controls' rectangles are those of the template's size
        d->layoutCy = d->cy;
        // The frame controls are made before the template's items because they come first in
        // sibling order.
        if (t->frameFlags & FCF_SYSMENU)
            AddFrameControl(d, Kind::SysMenu, WC_MENU, FID_SYSMENU);
        if (t->frameFlags & FCF_TITLEBAR)
            AddFrameControl(d, Kind::TitleBar, WC_TITLEBAR, FID_TITLEBAR);
        if (t->frameFlags & (FCF_MINBUTTON | FCF_MAXBUTTON))
            AddFrameControl(d, Kind::MinMax, WC_MENU, FID_MINMAX);
        // The offset is applied before the fitting, so it is the final position that gets brought
        // inside the screen.
        if (topLevel && !(t->style & FS_SCREENALIGN))
            OffsetByOwner(d);
        if (topLevel)
            FitDialogToScreen(d);
        ApplyText(d);
        PlaceWidget(d);
        for (ULONG i = 0; i < t->itemCount; ++i) {
            // A control that cannot be made fails the whole dialog, as a missing class would.
            if (!CreateItem(d, t->items[i])) {
                DestroyWindowTree(hwnd);
                return 0;
            }
        }
        // Waits until all items exist, since a group is a range of siblings.
        SetupRadioGroups(d);
        HWND focus = FirstTabStop(d);
        d->initDone = true;
        // A nonzero answer means that the procedure has set the focus itself, and the suggested
        // control passed in mp1 is then left alone.
        MRESULT focusSet = CallProc(hwnd, WM_INITDLG, MPFROMHWND(focus), createParams);
        d = Find(hwnd);
        if (!d)
            return 0;
        if (!focusSet && focus)
            WinSetFocus(HWND_DESKTOP, focus);
        // Shown only now, so that whatever WM_INITDLG changes is in place before the user sees the
        // dialog.
        if (t->style & WS_VISIBLE)
            WinShowWindow(hwnd, TRUE);
        return hwnd;
    });
}

// Returns the value given to WinDismissDlg, DID_CANCEL if WM_QUIT ended the loop, or DID_ERROR if
// the handle is no dialog or the window was destroyed undismissed. The dialog is hidden but not
// destroyed, so its controls can still be read and it can be processed again.
ULONG WinProcessDlg(HWND hwndDlg)
{
    return OnGui<ULONG>(DID_ERROR, [&]() -> ULONG {
        Wnd* d = Find(hwndDlg);
        if (!d || !d->isDialog)
            return DID_ERROR;
        d->dismissed = false;
        d->modal = true;
        d->result = DID_ERROR;
        if (QWidget* s = d->widget; s && s->isWindow()) {
            // Qt applies a change of modality only when the window is next shown, so a visible
            // dialog is hidden first and shown again below.
            if (s->isVisible())
                s->hide();
            s->setWindowModality(Qt::ApplicationModal);
        }
        WinSetWindowPos(hwndDlg, 0, 0, 0, 0, 0, SWP_SHOW | SWP_ACTIVATE);
        if (QWidget* s = d->widget; s && s->isWindow())
            KeepHelpUsableBeside(s);
        ULONG result = DID_ERROR;
        bool dismissed = false;
        // Looks the dialog up by handle on each check, because a message may have destroyed it,
        // and copies the result while the record still exists.
        ModalLoop([&] {
            Wnd* x = Find(hwndDlg);
            if (x && x->dismissed) {
                dismissed = true;
                result = x->result;
            }
            return !x || x->dismissed;
        });
        d = Find(hwndDlg);
        if (d) {
            d->modal = false;
            if (!dismissed) {  // the loop ended for WM_QUIT
                WinShowWindow(hwndDlg, FALSE);
                result = DID_CANCEL;
            }
            // Reset only while hidden, for the same reason as above; the next showing is then no
            // longer modal.
            if (QWidget* s = d->widget; s && s->isWindow() && !s->isVisible())
                s->setWindowModality(Qt::NonModal);
        }
        return result;
    });
}

// The window is gone on return, so a dialog procedure has to save the contents of its controls
// before dismissing. DID_ERROR also stands for a dialog that could not be loaded.
ULONG WinDlgBox(HWND parent, HWND owner, PFNWP dlgProc, HMODULE module, ULONG dlgId, void* createParams)
{
    HWND hwnd = WinLoadDlg(parent, owner, dlgProc, module, dlgId, createParams);
    if (!hwnd)
        return DID_ERROR;
    ULONG result = WinProcessDlg(hwnd);
    WinDestroyWindow(hwnd);
    return result;
}

// Only records the result and hides the window; destroying it is left to the caller. A dialog that
// is not in WinProcessDlg is therefore just hidden.
BOOL WinDismissDlg(HWND hwndDlg, ULONG result)
{
    return OnGui<BOOL>(FALSE, [&]() -> BOOL {
        Wnd* d = Find(hwndDlg);
        if (!d)
            return FALSE;
        d->result = result;
        d->dismissed = true;
        WinShowWindow(hwndDlg, FALSE);
        // Without this the loop in WinProcessDlg might sleep on and not notice the dismissal until
        // some other event arrived.
        WakeLoops();
        return TRUE;
    });
}

MRESULT WinDefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return OnGui<MRESULT>(nullptr, [&]() -> MRESULT {
        Wnd* d = Find(hwnd);
        if (!d)
            return nullptr;
        switch (msg) {
        case WM_INITDLG: return MRFROMLONG(FALSE);
        // Any command the application's procedure passes on closes the dialog, with the command id
        // as the result: a button with id DID_OK ends it with DID_OK. Commands that should keep it
        // open must be handled before they get here.
        case WM_COMMAND: WinDismissDlg(hwnd, SHORT1FROMMP(mp1)); return nullptr;
        case WM_CLOSE: WinDismissDlg(hwnd, DID_CANCEL); return nullptr;
        case WM_HELP: HelpForWindow(hwnd); return nullptr;
        case WM_CHAR: {
            USHORT fs = SHORT1FROMMP(mp1);
            // Acts on key presses only; releases and plain characters are reported as not handled.
            if ((fs & KC_KEYUP) || !(fs & KC_VIRTUALKEY))
                return MRFROMLONG(FALSE);
            return MRFROMLONG(DialogKey(d, SHORT2FROMMP(mp2), QApplication::focusWidget()) ? TRUE : FALSE);
        }
        default: {
            bool handled = false;
            MRESULT r = FrameDefault(d, msg, mp1, mp2, &handled);
            return handled ? r : nullptr;
        }
        }
    });
}

BOOL WinSetDlgItemText(HWND hwndDlg, ULONG id, const char* text)
{
    return WinSetWindowText(WinWindowFromID(hwndDlg, id), text);
}

ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG id, LONG size, char* buffer)
{
    HWND item = WinWindowFromID(hwndDlg, id);
    if (!item) {
        // A missing item yields an empty string, so the caller does not read stale buffer
        // contents.
        if (buffer && size > 0)
            buffer[0] = '\0';
        return 0;
    }
    return static_cast<ULONG>(WinQueryWindowText(item, size, buffer));
}

MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG id, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return WinSendMsg(WinWindowFromID(hwndDlg, id), msg, mp1, mp2);
}

// Converts the points in place. Windows not loaded from a template have a unit base of 0 and are
// refused, which also keeps the reverse conversion from dividing by zero.
BOOL WinMapDlgPoints(HWND hwndDlg, POINTL* points, ULONG count, BOOL toWindow)
{
    return OnGui<BOOL>(FALSE, [&]() -> BOOL {
        Wnd* d = Find(hwndDlg);
        if (!d || !points || d->cxChar <= 0 || d->cyChar <= 0)
            return FALSE;
        for (ULONG i = 0; i < count; ++i) {
            if (toWindow) {
                points[i].x = DuToPx(points[i].x, d->cxChar, 4);
                points[i].y = DuToPx(points[i].y, d->cyChar, 8);
            } else {
                // Swapping the last two arguments inverts the conversion: with cxChar 6, 30 pixels
                // give 30 * 4 / 6 = 20 units. Values that do not divide evenly are rounded, so a
                // round trip need not be exact.
                points[i].x = DuToPx(points[i].x, 4, d->cxChar);
                points[i].y = DuToPx(points[i].y, 8, d->cyChar);
            }
        }
        return TRUE;
    });
}
