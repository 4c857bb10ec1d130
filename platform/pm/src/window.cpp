// Window handles and the operations every window shares: hierarchy, words, text, styles,
// position, focus, capture and destruction.
#include "core.h"
#include "help.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPaintEvent>
#include <QtGui/QShowEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStyle>

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace pmq {
namespace {

// Every window lives in this one table, keyed by handle. The map owns the Wnd objects through
// unique_ptr, so a Wnd pointer stays good while other windows come and go, until DestroyTree
// erases its entry. The mutex is not recursive: code that holds it must not call Find or anything
// that does.
struct Registry {
    std::mutex mu;
    std::map<HWND, std::unique_ptr<Wnd>> windows;
    HWND next = 0x10000;
    std::map<std::string, std::pair<PFNWP, ULONG>> classes;
    HWND capture = 0;
    HWND locked = 0;
};

Registry& R()
{
    // Allocated once and never deleted, so lookups made while static objects are being destroyed
    // still find a live registry.
    static Registry* registry = new Registry;
    return *registry;
}

LONG ScreenHeight()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

// Frames and dialogs: forwards what happens to the widget into the window's procedure.
class Surface : public QWidget {
public:
    Surface(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

protected:
    // Brings the record in line with the widget, moves the children, then tells the procedure. For
    // a top-level window WM_SIZE goes out only if the record's size differed.
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        Wnd* w = WndOfWidget(this);
        if (!w)
            return;
        LONG oldCx = w->cx, oldCy = w->cy;
        if (isWindow()) {
            w->cx = width();
            w->cy = height();
            // Window positions count up from the bottom of the screen, Qt's down from the top. On
            // a screen 1080 high, a window 300 high with its top at 100 gets y = 1080 - 100 - 300
            // = 680.
            w->y = ScreenHeight() - geometry().y() - height();
        }
        RelayoutChildren(w);
        // A child's record is already changed when its widget follows, so comparing sizes would
        // miss the resize. Child surfaces are therefore notified each time.
        if (oldCx != w->cx || oldCy != w->cy || !isWindow())
            Notify(w->hwnd, WM_SIZE, MPFROM2SHORT(static_cast<USHORT>(oldCx), static_cast<USHORT>(oldCy)),
                   MPFROM2SHORT(static_cast<USHORT>(width()), static_cast<USHORT>(height())));
    }
    void moveEvent(QMoveEvent* e) override
    {
        QWidget::moveEvent(e);
        Wnd* w = WndOfWidget(this);
        if (!w)
            return;
        if (isWindow()) {
            w->x = geometry().x();
            w->y = ScreenHeight() - geometry().y() - height();
        }
        Notify(w->hwnd, WM_MOVE, nullptr, nullptr);
    }
    void closeEvent(QCloseEvent* e) override
    {
        // The window procedure decides: WM_CLOSE may dismiss, quit or be refused.
        e->ignore();
        if (Wnd* w = WndOfWidget(this))
            Notify(w->hwnd, WM_CLOSE, nullptr, nullptr);
    }
    void changeEvent(QEvent* e) override
    {
        QWidget::changeEvent(e);
        if (e->type() != QEvent::WindowStateChange)
            return;
        if (Wnd* w = WndOfWidget(this)) {
            // Both bits are cleared first so that a restored window ends up with neither.
            // Minimized wins when Qt reports both states.
            w->style &= ~(WS_MINIMIZED | WS_MAXIMIZED);
            if (windowState() & Qt::WindowMinimized)
                w->style |= WS_MINIMIZED;
            else if (windowState() & Qt::WindowMaximized)
                w->style |= WS_MAXIMIZED;
        }
    }
    void showEvent(QShowEvent* e) override
    {
        QWidget::showEvent(e);
        Wnd* w = WndOfWidget(this);
        if (!w || !isWindow() || !((w->style & FS_SIZEBORDER) || (w->frameFlags & FCF_SIZEBORDER)))
            return;
        // A sizeable frame asks its procedure how small and large the user may make it.
        TRACKINFO ti{};
        // The maximum starts at Qt's own limit, so a procedure that fills in only the minimum
        // leaves growth unrestricted. If it answers null, the widget's limits stay as they are.
        ti.ptlMaxTrackSize = POINTL{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
        if (Notify(w->hwnd, WM_QUERYTRACKINFO, nullptr, &ti)) {
            // The menu bar lies inside our frame's rectangle, above what the procedure measured.
            setMinimumSize(std::max<LONG>(0, ti.ptlMinTrackSize.x),
                           std::max<LONG>(0, ti.ptlMinTrackSize.y + (ti.ptlMinTrackSize.y > 0 ? w->menuHeight : 0)));
            setMaximumSize(std::min<LONG>(QWIDGETSIZE_MAX, ti.ptlMaxTrackSize.x),
                           std::min<LONG>(QWIDGETSIZE_MAX, ti.ptlMaxTrackSize.y));
        }
    }
    void paintEvent(QPaintEvent* e) override
    {
        Wnd* w = WndOfWidget(this);
        if (!w || w->kind != Kind::Custom)
            return QWidget::paintEvent(e);
        // The scope is set up before WM_PAINT and lives until the handler returns. Other kinds are
        // painted by Qt and get no WM_PAINT from here.
        PaintScope scope(w->hwnd, this, e->rect());
        Notify(w->hwnd, WM_PAINT, nullptr, nullptr);
    }
    void mousePressEvent(QMouseEvent* e) override { Mouse(e, WM_BUTTON1DOWN); }
    void mouseReleaseEvent(QMouseEvent* e) override { Mouse(e, WM_BUTTON1UP); }
    void mouseMoveEvent(QMouseEvent* e) override { Mouse(e, WM_MOUSEMOVE); }

private:
    void Mouse(QMouseEvent* e, ULONG msg)
    {
        // Move events carry no button of their own, so the left-button test applies to presses and
        // releases only.
        if (msg != WM_MOUSEMOVE && e->button() != Qt::LeftButton)
            return;
        Wnd* w = WndOfWidget(this);
        if (!w)
            return;
        QPoint p = e->position().toPoint();
        // Flips to a bottom-left origin: in a surface 100 high, Qt's row 0 becomes 99 and row 99
        // becomes 0. The values travel as unsigned 16-bit numbers, so a position of -5, possible
        // while the mouse is grabbed, arrives as 65531.
        Notify(w->hwnd, msg, MPFROM2SHORT(static_cast<USHORT>(p.x()), static_cast<USHORT>(height() - 1 - p.y())),
               nullptr);
    }
};

}  // namespace

// Gives null for 0 and for handles already destroyed. The lock covers only the lookup, not later
// use of the pointer. After any call that can run a window procedure, look the handle up again,
// since the procedure may have destroyed the window.
Wnd* Find(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    std::lock_guard<std::mutex> lock(R().mu);
    auto it = R().windows.find(hwnd);
    return it == R().windows.end() ? nullptr : it->second.get();
}

// Registers a bare record with no widget yet; the caller attaches one. Handles count up from
// 0x10000, and destroying a window does not return its number to the counter.
Wnd* NewWnd(Kind kind, const char* className, HWND parent, HWND owner, USHORT id, ULONG style)
{
    auto w = std::make_unique<Wnd>();
    w->kind = kind;
    w->className = className ? className : "";
    w->parent = parent;
    w->owner = owner;
    w->id = id;
    w->style = style;
    Wnd* raw = w.get();
    {
        std::lock_guard<std::mutex> lock(R().mu);
        raw->hwnd = R().next++;
        R().windows[raw->hwnd] = std::move(w);
    }
    // Find takes the registry mutex itself, so this must stay outside the locked block above. New
    // children go to the end, which makes the list follow creation order.
    if (Wnd* p = Find(parent))
        p->children.push_back(raw->hwnd);
    return raw;
}

// Links both ways: the record points to the widget, and the widget carries the handle as a
// property. DestroyTree clears the property, so events that reach a dying widget find no record.
void AttachWidget(Wnd* w, QWidget* widget)
{
    w->widget = widget;
    widget->setProperty("pmhwnd", QVariant::fromValue<qulonglong>(w->hwnd));
}

HWND HwndOfWidget(const QWidget* widget)
{
    // Climbs to the nearest ancestor that carries a handle, so an inner part of a control, such as
    // the editor of a combo box, resolves to the control itself.
    for (const QWidget* p = widget; p; p = p->parentWidget()) {
        QVariant v = p->property("pmhwnd");
        if (v.isValid() && v.toULongLong() != 0)
            return static_cast<HWND>(v.toULongLong());
    }
    return 0;
}

// Looks at this widget only and does not climb, so a plain inner widget gives null instead of its
// owner's record.
Wnd* WndOfWidget(const QWidget* widget)
{
    if (!widget)
        return nullptr;
    QVariant v = widget->property("pmhwnd");
    return v.isValid() ? Find(static_cast<HWND>(v.toULongLong())) : nullptr;
}

// The client comes first, so children of a scrolled dialog are created inside the scrolled content
// and not beside the scroll area.
QWidget* ParentWidget(HWND parent)
{
    Wnd* p = Find(parent);
    if (!p)
        return nullptr;
    return p->client ? p->client.data() : p->widget.data();
}

// What the window manager adds around a top-level window, at most: a title bar and the borders.
constexpr LONG kFrameSide = 8;
constexpr LONG kFrameTop = 36;

// Shrinks a top-level dialog that is too large, then moves it into the available area. Only the
// record's position changes here; the caller still has to place the widget.
void FitDialogToScreen(Wnd* d)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    QWidget* surface = d->widget;
    if (!screen || !surface || !surface->isWindow())
        return;
    const QRect area = screen->availableGeometry();
    // With an available area of 1280 by 720, the room is 1280 - 16 = 1264 by 720 - 36 - 8 = 676.
    // The floor of 100 keeps the sizes usable on a tiny area.
    const LONG roomCx = std::max<LONG>(100, area.width() - 2 * kFrameSide);
    const LONG roomCy = std::max<LONG>(100, area.height() - kFrameTop - kFrameSide);
    if (d->cx > roomCx || d->cy > roomCy) {
        // The controls keep the template's rectangles in a client of the template's size; the
        // dialog shows as much of it as fits, with scroll bars for the rest.
        auto* scroller = new QScrollArea(surface);
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setWidgetResizable(false);
        auto* client = new QWidget;
        client->setFixedSize(d->cx, d->cy);
        // The scroll area takes ownership of the client, and the surface owns the scroll area, so
        // both go when the surface is deleted.
        scroller->setWidget(client);
        d->client = client;
        d->scroller = scroller;
        const LONG bar = surface->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, surface);
        // A scroll bar on one axis takes space from the other, so that side grows by its thickness
        // if there is room. With room for 1264 by 676 and a bar of 16, a dialog of 600 by 900
        // becomes 616 by 676.
        const LONG cx = std::min<LONG>(roomCx, d->cx + (d->cy > roomCy ? bar : 0));
        const LONG cy = std::min<LONG>(roomCy, d->cy + (d->cx > roomCx ? bar : 0));
        d->cx = cx;
        d->cy = cy;
        // -1 means no layout baseline. The next RelayoutChildren then records the new size without
        // moving anchored controls by the difference.
        d->layoutCx = -1;
        d->layoutCy = -1;
        scroller->setGeometry(0, 0, cx, cy);
        scroller->show();
    }
    // Inside the available area, title bar included (origin bottom left).
    const LONG screenHeight = ScreenHeight();
    // std::clamp needs its lower bound not to exceed the upper one, which the inner max ensures
    // for a dialog wider than the area. The + 1 is there because QRect::right() is the last column
    // inside.
    LONG left = std::clamp<LONG>(d->x, area.left() + kFrameSide,
                                 std::max<LONG>(area.left() + kFrameSide, area.right() + 1 - kFrameSide - d->cx));
    // Works from the top edge and converts back below. On a screen 768 high, y = 700 and cy = 300
    // give a top of -232. With an area starting at 0 that is clamped to 36, and y becomes 768 - 36
    // - 300 = 432.
    LONG top = screenHeight - d->y - d->cy;
    top = std::clamp<LONG>(top, area.top() + kFrameTop,
                           std::max<LONG>(area.top() + kFrameTop, area.bottom() + 1 - kFrameSide - d->cy));
    d->x = left;
    d->y = screenHeight - top - d->cy;
}

QWidget* NewSurface(Wnd* w, bool topLevel, ULONG frameFlags)
{
    Qt::WindowFlags flags;
    if (topLevel) {
        // CustomizeWindowHint switches off the default decorations, so each button appears only if
        // its frame flag asks for it. Without FCF_TITLEBAR the window is frameless.
        flags = Qt::Window | Qt::CustomizeWindowHint;
        if (frameFlags & FCF_TITLEBAR)
            flags |= Qt::WindowTitleHint;
        else
            flags |= Qt::FramelessWindowHint;
        if (frameFlags & FCF_SYSMENU)
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (frameFlags & FCF_MINBUTTON)
            flags |= Qt::WindowMinimizeButtonHint;
        if (frameFlags & FCF_MAXBUTTON)
            flags |= Qt::WindowMaximizeButtonHint;
    }
    // A top-level surface gets no Qt parent. A child goes into its parent's client or widget, so
    // the parent must have its widget first. With empty flags it is an ordinary child widget.
    auto* s = new Surface(topLevel ? nullptr : ParentWidget(w->parent), flags);
    s->setAutoFillBackground(true);
    AttachWidget(w, s);
    return s;
}

LONG DuToPx(LONG du, LONG charSize, LONG divisor)
{
    // Multiplies as double, so the product cannot overflow and the quotient is rounded, not cut: 5
    // units at a character size of 7 with divisor 4 give 8.75, hence 9 pixels.
    return static_cast<LONG>(std::lround(static_cast<double>(du) * charSize / divisor));
}

// Applies the record's rectangle to the widget. Setting the geometry can deliver resize and move
// events at once, and those run window procedures, so callers should look the handle up again
// before using the record further.
void PlaceWidget(Wnd* w)
{
    QWidget* widget = w->widget;
    if (!widget)
        return;
    Wnd* p = Find(w->parent);
    if (widget->isWindow()) {
        // Without a sizing border the user cannot resize the frame; the program still can.
        if (w->kind == Kind::Frame && !(w->style & FS_SIZEBORDER) && !(w->frameFlags & FCF_SIZEBORDER))
            widget->setFixedSize(w->cx, w->cy);
        widget->setGeometry(w->x, ScreenHeight() - w->y - w->cy, w->cx, w->cy);
        return;
    }
    // A child's y counts from the bottom of the area that holds it. In a parent 200 high, y = 10
    // and cy = 30 put the Qt top at 200 - 10 - 30 = 160.
    LONG parentHeight = (p && p->client) ? p->client->height() : (p && p->widget) ? p->widget->height() : 0;
    LONG qx = w->x, qy = parentHeight - w->y - w->cy, qcx = w->cx, qcy = w->cy;
    if (w->kind == Kind::ComboBox) {
        // The rectangle holds the drop-down list as well; the entry part sits at its top.
        qcy = std::min<LONG>(qcy, widget->sizeHint().height());
    } else if (w->kind == Kind::Entry && (w->style & ES_MARGIN)) {
        // The margin is drawn around the text rectangle, outside it.
        const LONG margin = 3;
        // The widget grows by the margin on each side, so a record of 80 by 20 gives a widget of
        // 86 by 26 while the text keeps its rectangle.
        qx -= margin;
        qy -= margin;
        qcx += 2 * margin;
        qcy += 2 * margin;
    }
    widget->setGeometry(qx, qy, qcx, qcy);
}

// Moves and stretches anchored children by the change since the last layout, then places them
// again. Surface::resizeEvent calls it after updating the record.
void RelayoutChildren(Wnd* w)
{
    if (w->menu) {
        if (Wnd* m = Find(w->menu); m && m->widget)
            m->widget->setGeometry(0, 0, w->widget ? w->widget->width() : 0, w->menuHeight);
    }
    // A scrolled dialog's scroll area fills it; its controls keep the client's fixed size.
    if (w->scroller && w->widget)
        w->scroller->setGeometry(0, 0, w->widget->width(), w->widget->height());
    // The client area: the menu bar takes the top of a frame.
    QWidget* area = w->client ? w->client.data() : w->widget.data();
    LONG clientCx = area ? area->width() : w->cx;
    LONG clientCy = (area ? area->height() : w->cy) - w->menuHeight;
    // A negative baseline gives no shift, so the first pass only records the size. From a baseline
    // of 300 by 200, a client of 340 by 230 gives dx = 40 and dy = 30.
    LONG dx = w->layoutCx >= 0 ? clientCx - w->layoutCx : 0;
    LONG dy = w->layoutCy >= 0 ? clientCy - w->layoutCy : 0;
    if (w->layoutCx >= 0 || w->widget) {
        // The new size becomes the baseline before any child is placed, so a further pass at the
        // same size shifts nothing.
        w->layoutCx = clientCx;
        w->layoutCy = clientCy;
    }
    // Unanchored children are placed again as well, because their Qt position depends on the
    // parent's height. The menu bar was placed above, and children that are windows of their own
    // follow the screen.
    for (HWND child : w->children) {
        Wnd* c = Find(child);
        if (!c || !c->widget || c->kind == Kind::Menu || c->widget->isWindow())
            continue;
        if (c->anchors & DA_RIGHT)
            c->x += dx;
        if (c->anchors & DA_WIDTH)
            c->cx = std::max<LONG>(0, c->cx + dx);
        // With the origin at the bottom, a child that keeps its y stays with the lower edge.
        // DA_HEIGHT grows it upwards, and DA_TOP moves it up by dy to keep its distance from the
        // top. DA_HEIGHT wins if both are set, whereas DA_RIGHT and DA_WIDTH add up.
        if (c->anchors & DA_HEIGHT)
            c->cy = std::max<LONG>(0, c->cy + dy);
        else if (c->anchors & DA_TOP)
            c->y += dy;
        PlaceWidget(c);
    }
}

// Calls the procedure directly, without the dialog check in Notify. The procedure is read from the
// record for each message, so subclassing takes effect with the next one. A window without a
// procedure answers null.
MRESULT CallProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Wnd* w = Find(hwnd);
    if (!w || !w->proc)
        return nullptr;
    return w->proc(hwnd, msg, mp1, mp2);
}

MRESULT Notify(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Wnd* w = Find(hwnd);
    // A dialog hears nothing through here until initDone is set, so resizes and control changes
    // during its creation do not reach a procedure that is not ready for them.
    if (!w || (w->isDialog && !w->initDone))
        return nullptr;
    return CallProc(hwnd, msg, mp1, mp2);
}

// The message goes to the control's owner, which may differ from its parent. suppressNotify lets
// code change a control without its owner hearing of it.
void NotifyControl(Wnd* ctl, USHORT code)
{
    if (ctl->suppressNotify)
        return;
    Notify(ctl->owner, WM_CONTROL, MPFROM2SHORT(ctl->id, code), MPFROMHWND(ctl->hwnd));
}

// Turns the tilde into Qt's mnemonic mark and doubles real ampersands so that they are shown as
// text: "~Save & Exit" becomes "&Save && Exit".
QString MnemonicText(const std::string& text)
{
    QString in = QString::fromUtf8(text.c_str());
    QString out;
    for (QChar c : in) {
        if (c == QLatin1Char('&'))
            out += QStringLiteral("&&");
        else if (c == QLatin1Char('~'))
            out += QLatin1Char('&');
        else
            out += c;
    }
    return out;
}

// size counts the terminator, while copied does not. The buffer is terminated whenever it can hold
// at least one byte; a null buffer or a size below 1 is left alone with copied at 0.
void CopyOut(const std::string& text, LONG size, char* buffer, LONG* copied)
{
    *copied = 0;
    if (!buffer || size <= 0)
        return;
    // For "né", the bytes 6E C3 A9, size 3 leaves room for 2. The byte at index 2 is a
    // continuation byte, so the loop steps back to 1 and the result is "n".
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    // Never cut a UTF-8 sequence in half.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    *copied = static_cast<LONG>(n);
}

// The caller stores the new style first and passes the old one. Only bits that differ reach the
// widget, so setting an unchanged style does not show or hide anything.
void ApplyStyle(Wnd* w, ULONG oldStyle)
{
    ULONG changed = w->style ^ oldStyle;
    if (!w->widget)
        return;
    if (changed & WS_DISABLED)
        w->widget->setEnabled(!(w->style & WS_DISABLED));
    if (changed & WS_VISIBLE) {
        if (w->style & WS_VISIBLE)
            w->widget->show();
        else
            w->widget->hide();
    }
}

// Takes a window down with its descendants, children first, so a parent's WM_DESTROY comes after
// those of its children. root is true only for the window the request named.
void DestroyTree(HWND hwnd, bool root)
{
    Wnd* w = Find(hwnd);
    if (!w)
        return;
    // Works on a copy, because each child removes itself from the parent's list as it goes.
    std::vector<HWND> children = w->children;
    for (HWND child : children)
        DestroyTree(child, false);
    // Uses CallProc and not Notify, so that a dialog destroyed before its initialisation ended
    // still gets WM_DESTROY. The handler may itself have destroyed the window, hence the new
    // lookup.
    CallProc(hwnd, WM_DESTROY, nullptr, nullptr);
    w = Find(hwnd);
    if (!w)
        return;
    if (Wnd* p = Find(w->parent))
        std::erase(p->children, hwnd);
    if (R().capture == hwnd) {
        if (w->widget)
            w->widget->releaseMouse();
        R().capture = 0;
    }
    if (R().locked == hwnd)
        R().locked = 0;
    // Both values are copied out because the record is gone after the next block.
    QPointer<QWidget> widget = w->widget;
    bool wakeModal = w->modal;
    {
        // dead is declared before the lock, so it is destroyed after the lock is released. The
        // record's destructor thus runs without the mutex held, and what it triggers may use the
        // registry.
        std::unique_ptr<Wnd> dead;
        std::lock_guard<std::mutex> lock(R().mu);
        auto it = R().windows.find(hwnd);
        if (it != R().windows.end()) {
            dead = std::move(it->second);
            R().windows.erase(it);
        }
    }
    if (widget) {
        widget->setProperty("pmhwnd", QVariant());
        // Only the root's widget is deleted here; child widgets go with their Qt parent.
        // deleteLater is needed because this may run inside one of the widget's own event
        // handlers.
        if (root) {
            widget->hide();
            widget->deleteLater();
        }
    }
    // Comes last, so that a woken loop already finds the handle gone.
    if (wakeModal)
        WakeLoops();
}

void DestroyWindowTree(HWND hwnd) { DestroyTree(hwnd, true); }

void DestroyAllWindows()
{
    std::vector<HWND> roots;
    {
        // Handles are only collected under the lock, since DestroyTree takes the same mutex. A
        // root that a procedure destroys in the meantime is harmless, because DestroyTree returns
        // on an unknown handle.
        std::lock_guard<std::mutex> lock(R().mu);
        for (auto& [h, w] : R().windows)
            if (w->parent == HWND_DESKTOP || w->parent == 0)
                roots.push_back(h);
    }
    for (HWND h : roots)
        DestroyTree(h, true);
    // deleteLater waits for an event loop, which may not run again, so the pending deletions are
    // carried out now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The pointer leads into the map and outlives the lock: map entries do not move on insertion, and
// registering a name again overwrites its entry in place.
std::pair<PFNWP, ULONG>* FindClass(const char* name)
{
    if (!name)
        return nullptr;
    std::lock_guard<std::mutex> lock(R().mu);
    auto it = R().classes.find(name);
    return it == R().classes.end() ? nullptr : &it->second;
}

// These give direct access to the registry's fields without the mutex. The callers below use them
// inside OnGui.
HWND& CaptureRef() { return R().capture; }
HWND& LockedRef() { return R().locked; }

}  // namespace pmq

using namespace pmq;

// ---- classes and creation ---------------------------------------------------------------

BOOL WinRegisterClass(HAB, const char* className, PFNWP proc, ULONG, ULONG windowWords)
{
    // WinCreateWindow looks up registered names before the built-in ones, so names starting with
    // '#' are refused here.
    if (!className || !*className || !proc || className[0] == '#')
        return FALSE;
    std::lock_guard<std::mutex> lock(R().mu);
    // Registering a name again replaces its procedure for later windows. Existing ones keep the
    // procedure copied into them at creation.
    R().classes[className] = {proc, windowWords};
    return TRUE;
}

HWND WinCreateWindow(HWND parent, const char* className, const char* text, ULONG style, LONG x, LONG y, LONG cx,
                     LONG cy, HWND owner, HWND, ULONG id, void* ctlData, void*)
{
    return OnGui<HWND>(0, [&]() -> HWND {
        if (!className)
            return 0;
        Wnd* p = Find(parent);
        if (parent != HWND_DESKTOP && !p)
            return 0;
        auto* registered = FindClass(className);
        Kind kind = registered ? Kind::Custom : KindOfClass(className, style);
        // Custom without a registration means that the name is neither registered nor built in.
        if (!registered && kind == Kind::Custom)
            return 0;
        // WS_VISIBLE is held back until the window has been created and placed, so it does not
        // appear half built or in the wrong spot.
        Wnd* w = NewWnd(kind, className, parent, owner, static_cast<USHORT>(id), style & ~WS_VISIBLE);
        w->x = x;
        w->y = y;
        w->cx = cx;
        w->cy = cy;
        if (registered) {
            w->proc = registered->first;
            NewSurface(w, parent == HWND_DESKTOP, 0);
        } else if (!CreateControlWidget(w, text ? text : "", ctlData)) {
            DestroyWindowTree(w->hwnd);
            return 0;
        }
        HWND hwnd = w->hwnd;
        if (registered) {
            w->text = text ? text : "";
            // Any answer but null from WM_CREATE refuses the window, which is then destroyed with
            // whatever children it had already made.
            if (CallProc(hwnd, WM_CREATE, ctlData, nullptr) != nullptr) {
                DestroyWindowTree(hwnd);
                return 0;
            }
            // The procedure may have destroyed the window during WM_CREATE, so the old pointer
            // must not be used.
            w = Find(hwnd);
            if (!w)
                return 0;
        }
        PlaceWidget(w);
        ULONG old = w->style;
        w->style |= (style & WS_VISIBLE);
        // Qt shows child widgets along with their parent unless they were hidden explicitly.
        // Without this call an invisible control would appear when its parent is shown.
        if (w->widget && !(w->style & WS_VISIBLE))
            w->widget->hide();
        ApplyStyle(w, old);
        return hwnd;
    });
}

BOOL WinDestroyWindow(HWND hwnd)
{
    return OnGui<BOOL>(FALSE, [&]() -> BOOL {
        if (!Find(hwnd) || hwnd == HWND_DESKTOP)
            return FALSE;
        DestroyWindowTree(hwnd);
        return TRUE;
    });
}

BOOL WinIsWindow(HAB, HWND hwnd)
{
    if (hwnd == HWND_DESKTOP)
        return TRUE;
    return Find(hwnd) ? TRUE : FALSE;
}

// Default handling in order: WM_HELP goes to the help code, a frame then gets its own defaults,
// and a WM_CLOSE still unhandled posts WM_QUIT to the window. Anything else is answered with null.
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return OnGui<MRESULT>(nullptr, [&]() -> MRESULT {
        Wnd* w = Find(hwnd);
        if (!w)
            return nullptr;
        if (msg == WM_HELP) {
            HelpForWindow(hwnd);
            return nullptr;
        }
        if (w->kind == Kind::Frame) {
            bool handled = false;
            MRESULT r = FrameDefault(w, msg, mp1, mp2, &handled);
            if (handled)
                return r;
        }
        if (msg == WM_CLOSE) {
            WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
            return nullptr;
        }
        return nullptr;
    });
}

// Returns the previous procedure for the new one to call on. Null can mean failure, but also
// success on a window that had no procedure.
PFNWP WinSubclassWindow(HWND hwnd, PFNWP proc)
{
    return OnGui<PFNWP>(nullptr, [&]() -> PFNWP {
        Wnd* w = Find(hwnd);
        if (!w || !proc)
            return nullptr;
        PFNWP old = w->proc;
        w->proc = proc;
        return old;
    });
}

HWND WinQueryDesktopWindow(HAB, ULONG) { return HWND_DESKTOP; }

HWND WinQueryWindow(HWND hwnd, LONG cmd)
{
    return OnGui<HWND>(0, [&]() -> HWND {
        Wnd* w = Find(hwnd);
        if (!w)
            return 0;
        switch (cmd) {
        case QW_PARENT: return w->parent;
        case QW_OWNER: return w->owner;
        case QW_FRAMEOWNER: return w->owner;
        case QW_TOP:  // the window's own first and last child, not its siblings
            return w->children.empty() ? 0 : w->children.front();
        case QW_BOTTOM: return w->children.empty() ? 0 : w->children.back();
        case QW_NEXT:
        case QW_PREV: {
            Wnd* p = Find(w->parent);
            if (!p)
                return 0;
            // Sibling order is the order in the parent's list: by creation, with windows moved in
            // by WinSetParent at the end. SWP_ZORDER restacks only the widgets and does not change
            // it.
            const auto& sib = p->children;
            auto it = std::find(sib.begin(), sib.end(), hwnd);
            if (it == sib.end())
                return 0;
            if (cmd == QW_NEXT)
                return (it + 1 == sib.end()) ? 0 : *(it + 1);
            return (it == sib.begin()) ? 0 : *(it - 1);
        }
        default: return 0;
        }
    });
}

HWND WinWindowFromID(HWND parent, ULONG id)
{
    return OnGui<HWND>(0, [&]() -> HWND {
        Wnd* p = Find(parent);
        if (!p)
            return 0;
        // Searches direct children only, and the first match wins if an id occurs twice.
        // WinCreateWindow narrows ids to 16 bits, so a child created with 0x10005 is found under
        // 5.
        for (HWND child : p->children)
            if (Wnd* c = Find(child); c && c->id == id)
                return child;
        return 0;
    });
}

BOOL WinSetParent(HWND hwnd, HWND newParent, BOOL)
{
    return OnGui<BOOL>(FALSE, [&]() -> BOOL {
        Wnd* w = Find(hwnd);
        Wnd* np = Find(newParent);
        // Both handles are checked before anything changes, so a failed call leaves the window
        // with its old parent.
        if (!w || (!np && newParent != HWND_DESKTOP))
            return FALSE;
        if (Wnd* op = Find(w->parent))
            std::erase(op->children, hwnd);
        w->parent = newParent;
        if (np)
            np->children.push_back(hwnd);
        if (w->widget) {
            // Qt hides a widget when its parent changes, so visibility is taken from the style and
            // restored at the end. Placing comes between, because the same y gives another Qt
            // position in a parent of another height.
            bool visible = w->style & WS_VISIBLE;
            if (np && np->widget)
                w->widget->setParent(np->client ? np->client.data() : np->widget.data(), Qt::Widget);
            else
                w->widget->setParent(nullptr, Qt::Window);
            PlaceWidget(w);
            w->widget->setVisible(visible);
        }
        return TRUE;
    });
}

BOOL WinSetOwner(HWND hwnd, HWND newOwner)
{
    return OnGui<BOOL>(FALSE, [&]() -> BOOL {
        Wnd* w = Find(hwnd);
        if (!w)
            return FALSE;
        w->owner = newOwner;
        return TRUE;
    });
}

LONG WinQueryClassName(HWND hwnd, LONG size, char* buffer)
{
    return OnGui<LONG>(0, [&]() -> LONG {
        Wnd* w = Find(hwnd);
        if (!w)
            return 0;
        LONG copied = 0;
        CopyOut(w->className, size, buffer, &copied);
        return copied;
    });
}

BOOL WinQueryWindowProcess(HWND hwnd, PID* pid, TID* tid)
{
    if (!WinIsWindow(0, hwnd))
        return FALSE;
    if (pid)
        *pid = static_cast<PID>(getpid());
    if (tid)
        *tid = 1;  // every window belongs to the GUI thread
    return TRUE;
}

// ---- window words -------------------------------------------------------------------------

void* WinQueryWindowPtr(HWND hwnd, LONG index)
{
    return OnGui<void*>(nullptr, [&]() -> void* {
        Wnd* w = Find(hwnd);
        // QWL_USER is the only pointer slot. Null is returned for any other index and also for a
        // slot that was never filled, so it does not prove failure.
        return (w && index == QWL_USER) ? w->user : nullptr;
    });
}

BOOL WinSetWindowPtr(HWND hwnd, LONG index, void* p)
{
    return OnGui<BOOL>(FALSE, [&]() -> BOOL {
        Wnd* w = Find(hwnd);
        if (!w || index != QWL_USER)
            return FALSE;
        w->user = p;
        return TRUE;
    });
}

ULONG WinQueryWindowULong(HWND hwnd, LONG index)
{
    return OnGui<ULONG>(0, [&]() -> ULONG {
        Wnd* w = Find(hwnd);
        if (!w)
            return 0;
        if (index == QWL_STYLE)
            return w->style;
        if (index == QWL_USER)
            return static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(w->user));
        return 0;
    });
}

// A full mask replaces the whole style. QWL_USER can be read as a number but is refused here; it
// is set through WinSetWindowPtr.
BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG value) { return WinSetWindowBits(hwnd, index, value, 0xFFFFFFFFu); }

BOOL WinSetWindowBits(HWND hwnd, LONG index, ULONG data, ULONG mask)
{
    return OnGui<BOOL>(FALSE, [&]() -> BOOL {
        Wnd* w = Find(hwnd);
        if (!w || index != QWL_STYLE)
            return FALSE;
        ULONG old = w->style;
        // Bits outside the mask survive: style 1100 with data 0001 and mask 0101 keeps 1000 and
        // becomes 1001. WinEnableWindow and WinShowWindow both work through this line, and
        // ApplyStyle passes the change to the widget.
        w->style = (w->style & ~mask) | (data & mask);
        ApplyStyle(w, old);
        return TRUE;
    });
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index)
{
    return OnGui<USHORT>(0, [&]() -> USHORT {
        Wnd* w = Find(hwnd);
        return (w && index == QWS_ID) ? w->id : 0;
    });
}

// ---- text ---------------------------------------------------------------------------------

BOOL WinSetWindowText(HWND hwnd, const char* text)
{
    return OnGui<BOOL>(FALSE, [&]() -> BOOL {
        Wnd* w = Find(hwnd);
        if (!w)
            return FALSE;
        w->text = text ? text : "";
        ApplyText(w);
        return TRUE;
    });
}

LONG WinQueryWindowText(HWND hwnd, LONG size, char* buffer)
{
    return OnGui<LONG>(0, [&]() -> LONG {
        Wnd* w = Find(hwnd);
        if (!w) {
            // Even for an unknown window the buffer ends up as a valid empty string.
            if (buffer && size > 0)
                buffer[0] = '\0';
            return 0;
        }
        LONG copied = 0;
        CopyOut(w->text, size, buffer, &copied);
        return copied;
    });
}

LONG WinQueryWindowTextLength(HWND hwnd)
{
    return OnGui<LONG>(0, [&]() -> LONG {
        Wnd* w = Find(hwnd);
        // Counts UTF-8 bytes, not characters, and leaves out the terminator, so a buffer for the
        // whole text needs one byte more.
        return w ? static_cast<LONG>(w->text.size()) : 0;
    });
}

// ---- state and position -------------------------------------------------------------------

BOOL WinEnableWindow(HWND hwnd, BOOL enable)
{
    return WinSetWindowBits(hwnd, QWL_STYLE, enable ? 0 : WS_DISABLED, WS_DISABLED);
}

BOOL WinIsWindowEnabled(HWND hwnd)
{
    return OnGui<BOOL>(FALSE, [&]() -> BOOL {
        Wnd* w = Find(hwnd);
        // Tests the window's own bit only. A window inside a disabled parent still reports itself
        // as enabled.
        return (w && !(w->style & WS_DISABLED)) ? TRUE : FALSE;
    });
}

BOOL WinShowWindow(HWND hwnd, BOOL show)
{
    return WinSetWindowBits(hwnd, QWL_STYLE, show ? WS_VISIBLE : 0, WS_VISIBLE);
}

BOOL WinIsWindowVisible(HWND hwnd)
{
    return OnGui<BOOL>(FALSE, [&]() -> BOOL {
        // Each window up the parent chain must have WS_VISIBLE. An unknown handle skips the loop,
        // which is why the last line looks it up again.
        for (Wnd* w = Find(hwnd); w; w = Find(w->parent))
            if (!(w->style & WS_VISIBLE))
                return FALSE;
        return Find(hwnd) ? TRUE : FALSE;
    });
}

BOOL WinSetWindowPos(HWND hwnd, HWND insertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags)
{
    return OnGui<BOOL>(FALSE, [&]() -> BOOL {
        Wnd* w = Find(hwnd);
        if (!w)
            return FALSE;
        QWidget* widget = w->widget;
        // Without SWP_MOVE or SWP_SIZE the matching arguments are ignored and the record keeps its
        // values.
        if (flags & SWP_MOVE) {
            w->x = x;
            w->y = y;
        }
        if (flags & SWP_SIZE) {
            w->cx = cx;
            w->cy = cy;
        }
        if (widget && (flags & (SWP_MOVE | SWP_SIZE)))
            PlaceWidget(w);
        // Placing can run the procedure through resize and move events. If that destroyed the
        // window, the call ends here and still reports success.
        if (!Find(hwnd))
            return TRUE;
        if (widget && (flags & SWP_ZORDER)) {
            // The only distinction is HWND_BOTTOM against the rest: naming a sibling raises the
            // window to the top instead of putting it behind that sibling.
            if (insertBehind == HWND_BOTTOM)
                widget->lower();
            else
                widget->raise();
        }
        // Hiding comes first, so a call with both flags ends with the window shown.
        if (flags & SWP_HIDE)
            WinShowWindow(hwnd, FALSE);
        if (flags & SWP_SHOW)
            WinShowWindow(hwnd, TRUE);
        // Showing or hiding can run handlers too, so the record and the widget are fetched afresh.
        w = Find(hwnd);
        widget = w ? w->widget.data() : nullptr;
        if (widget && widget->isWindow()) {
            // One state change per call: minimize wins over maximize, and maximize over restore.
            // Child widgets have no such states and skip this block, activation included.
            if (flags & SWP_MINIMIZE)
                widget->setWindowState((widget->windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized);
            else if (flags & SWP_MAXIMIZE)
                widget->setWindowState((widget->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
            else if (flags & SWP_RESTORE)
                widget->setWindowState(widget->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
            if (flags & SWP_ACTIVATE) {
                widget->raise();
                widget->activateWindow();
            }
            if (w) {
                // Reads the state back from the widget, so the style matches it as soon as the
                // call returns.
                w->style &= ~(WS_MINIMIZED | WS_MAXIMIZED);
                if (widget->windowState() & Qt::WindowMinimized)
                    w->style |= WS_MINIMIZED;
                else if (widget->windowState() & Qt::WindowMaximized)
                    w->style |= WS_MAXIMIZED;
            }
        }
        return TRUE;
    });
}

BOOL WinQueryWindowPos(HWND hwnd, SWP* swp)
{
    return OnGui<BOOL>(FALSE, [&]() -> BOOL {
        Wnd* w = Find(hwnd);
        if (!w || !swp)
            return FALSE;
        *swp = SWP{};
        swp->x = w->x;
        swp->y = w->y;
        swp->cx = w->cx;
        swp->cy = w->cy;
        swp->hwnd = hwnd;
        if (w->style & WS_MINIMIZED)
            swp->fl |= SWP_MINIMIZE;
        if (w->style & WS_MAXIMIZED)
            swp->fl |= SWP_MAXIMIZE;
        // Exactly one of SWP_SHOW and SWP_HIDE is reported, from the window's own bit without
        // regard to its parents.
        swp->fl |= (w->style & WS_VISIBLE) ? SWP_SHOW : SWP_HIDE;
        return TRUE;
    });
}

// The rectangle starts at 0,0 and so tells the size only; WinQueryWindowPos gives the position.
BOOL WinQueryWindowRect(HWND hwnd, RECTL* rect)
{
    return OnGui<BOOL>(FALSE, [&]() -> BOOL {
        if (!rect)
            return FALSE;
        if (hwnd == HWND_DESKTOP) {
            QScreen* screen = QGuiApplication::primaryScreen();
            *rect = RECTL{0, 0, screen ? screen->geometry().width() : 0, ScreenHeight()};
            return TRUE;
        }
        Wnd* w = Find(hwnd);
        if (!w)
            return FALSE;
        *rect = RECTL{0, 0, w->cx, w->cy};
        return TRUE;
    });
}

BOOL WinLockWindowUpdate(HWND, HWND lock)
{
    return OnGui<BOOL>(FALSE, [&]() -> BOOL {
        // A container paints its changes together once a frame already: locking it changes nothing.
        if (Wnd* old = Find(LockedRef()); old && old->widget && old->kind != Kind::Container)
            old->widget->setUpdatesEnabled(true);
        LockedRef() = 0;
        if (!lock)
            return TRUE;
        Wnd* w = Find(lock);
        if (!w)
            return FALSE;
        if (w->widget && w->kind != Kind::Container)
            w->widget->setUpdatesEnabled(false);
        LockedRef() = lock;
        return TRUE;
    });
}

BOOL WinInvalidateRect(HWND hwnd, const RECTL*, BOOL)
{
    return OnGui<BOOL>(FALSE, [&]() -> BOOL {
        Wnd* w = Find(hwnd);
        if (!w)
            return FALSE;
        // The rectangle argument is not used and the whole widget is marked. Qt paints later from
        // the event loop and merges repeated requests.
        if (w->widget)
            w->widget->update();
        return TRUE;
    });
}

// ---- focus and capture --------------------------------------------------------------------

BOOL WinSetFocus(HWND, HWND hwnd)
{
    return OnGui<BOOL>(FALSE, [&]() -> BOOL {
        // Focus on nothing or on the desktop means taking it away from the widget that has it.
        if (hwnd == 0 || hwnd == HWND_DESKTOP) {
            if (QWidget* f = QApplication::focusWidget())
                f->clearFocus();
            return TRUE;
        }
        Wnd* w = Find(hwnd);
        if (!w)
            return FALSE;
        QWidget* widget = w->widget;
        if (!widget)
            return TRUE;
        if (widget->isWindow()) {
            widget->activateWindow();
        } else {
            // The focus is set even in a hidden window, where Qt keeps it for when the window
            // becomes active. Only a visible window is activated.
            widget->setFocus(Qt::OtherFocusReason);
            if (widget->window()->isVisible())
                widget->window()->activateWindow();
        }
        return TRUE;
    });
}

HWND WinQueryFocus(HWND)
{
    // Focus often sits on an inner widget, which HwndOfWidget resolves to its control. Without a
    // focus widget the result is 0.
    return OnGui<HWND>(0, [&]() -> HWND { return HwndOfWidget(QApplication::focusWidget()); });
}

HWND WinQueryActiveWindow(HWND)
{
    return OnGui<HWND>(0, [&]() -> HWND { return HwndOfWidget(QApplication::activeWindow()); });
}

BOOL WinSetCapture(HWND, HWND hwnd)
{
    return OnGui<BOOL>(FALSE, [&]() -> BOOL {
        // The old grab ends before the new handle is checked, so an unknown handle returns FALSE
        // and leaves no capture at all.
        if (Wnd* old = Find(CaptureRef()); old && old->widget)
            old->widget->releaseMouse();
        CaptureRef() = 0;
        if (!hwnd)
            return TRUE;
        Wnd* w = Find(hwnd);
        if (!w)
            return FALSE;
        // Qt can grab the mouse only for a visible widget. The handle is recorded either way, so
        // WinQueryCapture reports it without a grab as well.
        if (w->widget && w->widget->isVisible())
            w->widget->grabMouse();
        CaptureRef() = hwnd;
        return TRUE;
    });
}

HWND WinQueryCapture(HWND)
{
    return OnGui<HWND>(0, [&]() -> HWND { return Find(CaptureRef()) ? CaptureRef() : 0; });
}
