// Test seams: drive the real widgets with synthesized input, answer message boxes, render.
#include "core.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtGui/QFontInfo>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QScreen>
#include <QtGui/QTextDocumentFragment>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QProxyStyle>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>

using namespace pmq;

namespace {

// Lets a test work the live widgets as a user would: a window handle is turned into its Qt widget,
// which then gets synthesized mouse or key events, is measured, or is rendered to an image.
// Message boxes take another path: the test's hook is installed as the box observer, and AnswerBox
// turns the hook's return value into a click or a key. Calls that find no suitable widget report
// failure instead of acting. Several calls run the event loop, so application code can run, and
// windows can go away, before they return.
QWidget* WidgetOf(HWND hwnd)
{
    Wnd* w = Find(hwnd);
    return w ? w->widget.data() : nullptr;
}

// Other KC_ bits are ignored.
Qt::KeyboardModifiers ModsFromKc(USHORT kc)
{
    Qt::KeyboardModifiers mods;
    if (kc & KC_ALT)
        mods |= Qt::AltModifier;
    if (kc & KC_CTRL)
        mods |= Qt::ControlModifier;
    if (kc & KC_SHIFT)
        mods |= Qt::ShiftModifier;
    return mods;
}

// Key events go where the keyboard would send them: the focus widget of the window.
QWidget* KeyTarget(QWidget* widget)
{
    QWidget* window = widget->window();
    if (!window->isActiveWindow()) {
        // activateWindow only asks the window system; setActiveWindow makes Qt treat the window as
        // active at once, so that focusWidget can answer below.
        window->activateWindow();
        QApplication::setActiveWindow(window);
    }
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() == window)
        return focus;
    // With no focus widget in this window the key goes to the window itself, not to the widget the
    // caller named.
    return window;
}

// Tries the keys first, then the box's own buttons, then the standard ones. An answer that matches
// no button clicks nothing, and the box stays open.
void AnswerBox(QWidget* boxWidget, ULONG answer)
{
    auto* box = qobject_cast<QMessageBox*>(boxWidget);
    if (!box || answer == PMTEST_LEAVE_OPEN)
        return;
    if (answer == PMTEST_KEY_ENTER || answer == PMTEST_KEY_ESCAPE) {
        QWidget* target = QApplication::focusWidget();
        // Focus can still be in another window, and a key sent there would miss the box.
        if (!target || target->window() != box)
            target = box;
        QTest::keyClick(target, answer == PMTEST_KEY_ENTER ? Qt::Key_Return : Qt::Key_Escape);
        return;
    }
    // A box with buttons of its own: OK and Enter press its first (default) button, Cancel its last.
    std::vector<QAbstractButton*> own;
    // A button without the pmmbid property reads as 0 and is passed over as a standard one.
    for (QAbstractButton* b : box->buttons())
        if (ULONG mbid = static_cast<ULONG>(b->property("pmmbid").toULongLong()); mbid >= MBID_BUTTON1) {
            // Each button is stored by its number, not by its place in the box's list: if the
            // third comes first, the vector grows to 3 with two null slots that are filled later.
            if (own.size() <= mbid - MBID_BUTTON1)
                own.resize(mbid - MBID_BUTTON1 + 1, nullptr);
            own[mbid - MBID_BUTTON1] = b;
        }
    if (!own.empty()) {
        // With three buttons MBID_CANCEL gives 2 and MBID_BUTTON1 + 1 gives 1. An answer below
        // MBID_BUTTON1 wraps around in the subtraction, so the next condition must reject it
        // before the index is used.
        ULONG index = answer == MBID_OK || answer == MBID_ENTER ? 0
            : answer == MBID_CANCEL                             ? static_cast<ULONG>(own.size() - 1)
                                                                : answer - MBID_BUTTON1;
        if (answer >= MBID_BUTTON1 || answer == MBID_OK || answer == MBID_ENTER || answer == MBID_CANCEL)
            if (index < own.size() && own[index])
                QTest::mouseClick(own[index], Qt::LeftButton);
        // A box with its own buttons never falls through to the standard ones.
        return;
    }
    const std::pair<ULONG, QMessageBox::StandardButton> map[] = {
        {MBID_OK, QMessageBox::Ok},       {MBID_CANCEL, QMessageBox::Cancel}, {MBID_ABORT, QMessageBox::Abort},
        {MBID_RETRY, QMessageBox::Retry}, {MBID_IGNORE, QMessageBox::Ignore}, {MBID_YES, QMessageBox::Yes},
        {MBID_NO, QMessageBox::No}};
    for (auto& [mbid, standard] : map) {
        if (mbid != answer)
            continue;
        if (QAbstractButton* b = box->button(standard))
            QTest::mouseClick(b, Qt::LeftButton);
        return;
    }
    // MBID_ENTER is not in the map; it presses the first button the box lists.
    if (answer == MBID_ENTER && !box->buttons().isEmpty())
        QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
}

// What a label-like widget shows for `text` in `format`: markup rendered to its plain text.
std::string Displayed(const QString& text, Qt::TextFormat format)
{
    // AutoText is markup only if Qt's own guess says so: "<b>Save</b>" then reads "Save", while as
    // PlainText it stays as written.
    bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    return (rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text).toUtf8().toStdString();
}

}  // namespace

void PmTestSetMessageBoxHook(PmMessageBoxHook hook, void* user)
{
    // A null hook removes the observer, so boxes are no longer answered.
    if (!hook) {
        SetBoxObserver(nullptr);
        return;
    }
    // `user` is captured as a bare pointer and must stay valid until the hook is replaced or
    // removed.
    SetBoxObserver([hook, user](QWidget* box, const PmMessageBoxInfo& info) {
        auto* messageBox = qobject_cast<QMessageBox*>(box);
        std::string shown = messageBox ? Displayed(messageBox->text(), messageBox->textFormat()) : std::string();
        std::string texts;
        if (messageBox) {
            std::vector<std::string> byIndex;
            std::vector<std::string> standard;
            for (QAbstractButton* b : messageBox->buttons()) {
                qulonglong mbid = b->property("pmmbid").toULongLong();
                if (mbid < MBID_BUTTON1) {
                    standard.push_back(b->text().remove(QLatin1Char('&')).toStdString());
                    continue;
                }
                // Own buttons are listed by number whatever order the box returns them in; a
                // missing number leaves an empty entry.
                std::size_t index = static_cast<std::size_t>(mbid - MBID_BUTTON1);
                if (byIndex.size() <= index)
                    byIndex.resize(index + 1);
                byIndex[index] = b->text().remove(QLatin1Char('&')).toStdString();
            }
            // Standard buttons are reported only when the box has none of its own.
            if (byIndex.empty())
                byIndex = standard;
            // The labels are joined into one string without their mnemonic markers, such as
            // "Yes|No".
            for (std::size_t i = 0; i < byIndex.size(); ++i)
                texts += (i ? "|" : "") + byIndex[i];
        }
        PmMessageBoxInfo withShown = info;
        // Both pointers refer to strings local to this call, so the hook must copy what it wants
        // to keep.
        withShown.shown = shown.c_str();
        withShown.buttons = texts.c_str();
        AnswerBox(box, hook(withShown, user));
    });
}

// Works for label widgets only and returns the text as displayed, with markup removed.
BOOL PmTestShownText(HWND hwnd, LONG size, char* text)
{
    auto* label = qobject_cast<QLabel*>(WidgetOf(hwnd));
    if (!label || size <= 0)
        return FALSE;
    LONG copied = 0;
    CopyOut(Displayed(label->text(), label->textFormat()), size, text, &copied);
    return TRUE;
}

// TRUE means the click was sent, not that the control reacted to it.
BOOL PmTestClick(HWND hwnd)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w || !w->isVisible())
        return FALSE;
    QPoint at = w->rect().center();
    // Check boxes and radio buttons react to their indicator and label only.
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
        at.setX(std::min(at.x(), 8));
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
    return TRUE;
}

BOOL PmTestType(HWND hwnd, const char* text)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w || !text)
        return FALSE;
    w->window()->activateWindow();
    QApplication::setActiveWindow(w->window());
    w->setFocus(Qt::OtherFocusReason);
    // The events must go to the widget that really takes the input: the focus proxy if there is
    // one, or the edit field inside an editable combo box.
    QWidget* target = w->focusProxy() ? w->focusProxy() : w;
    if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit())
        target = combo->lineEdit();
    // Letters beyond ASCII have no key of their own: they arrive as key events with text only,
    // as an input method delivers them.
    for (QChar c : QString::fromUtf8(text)) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(target, c.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Press, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    return TRUE;
}

// The key goes to the focus widget of hwnd's window, which need not be hwnd itself. A virtual key
// with no Qt counterpart gives FALSE.
BOOL PmTestKey(HWND hwnd, USHORT vkey, USHORT kcModifiers)
{
    QWidget* w = WidgetOf(hwnd);
    int key = QtKeyFromVk(vkey);
    if (!w || !key)
        return FALSE;
    QTest::keyClick(KeyTarget(w), static_cast<Qt::Key>(key), ModsFromKc(kcModifiers));
    return TRUE;
}

BOOL PmTestCharKey(HWND hwnd, char ch, USHORT kcModifiers)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w)
        return FALSE;
    QTest::keyClick(KeyTarget(w), ch, ModsFromKc(kcModifiers));
    return TRUE;
}

BOOL PmTestChooseItem(HWND hwnd, LONG index)
{
    QWidget* w = WidgetOf(hwnd);
    if (auto* list = qobject_cast<QListWidget*>(w)) {
        QListWidgetItem* item = list->item(static_cast<int>(index));
        if (!item)
            return FALSE;
        // An item outside the visible part has no clickable place, so it is scrolled into view
        // before its rectangle is read.
        list->scrollToItem(item);
        // Item views take mouse input on their viewport, and visualItemRect is in viewport
        // coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());
        return TRUE;
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (index < 0 || index >= combo->count())
            return FALSE;
        // The list has to be open before its rows can be located and clicked.
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        QModelIndex mi = view->model()->index(static_cast<int>(index), combo->modelColumn());
        view->scrollTo(mi);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(mi).center());
        // The click normally closes the list; this makes sure that it does not stay open over
        // later steps.
        if (view->isVisible())
            combo->hidePopup();
        return TRUE;
    }
    return FALSE;
}

BOOL PmTestMenuOverflowIconIsTheStyles(HWND frame)
{
    Wnd* f = Find(frame);
    Wnd* m = f ? Find(f->menu) : nullptr;
    auto* bar = m ? qobject_cast<QMenuBar*>(m->widget.data()) : nullptr;
    // The name Qt itself gives to the button that appears when a menu bar has too little room.
    auto* button = bar ? bar->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button")) : nullptr;
    auto* proxy = qobject_cast<QProxyStyle*>(QApplication::style());
    if (!button || !proxy || !proxy->baseStyle() || button->icon().isNull())
        return FALSE;
    // Both icons are rendered at the same size, since images of different sizes never compare
    // equal.
    const QImage shown = button->icon().pixmap(QSize(16, 16)).toImage();
    const QImage own =
        proxy->baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(QSize(16, 16)).toImage();
    // Two null images would compare equal, so an empty one counts as failure.
    return !shown.isNull() && shown == own ? TRUE : FALSE;
}

BOOL PmTestChooseMenuItem(HWND frame, USHORT id)
{
    Wnd* f = Find(frame);
    Wnd* m = f ? Find(f->menu) : nullptr;
    auto* bar = m ? qobject_cast<QMenuBar*>(m->widget.data()) : nullptr;
    if (!bar || !bar->isVisible())
        return FALSE;
    MenuEntry* entry = FindMenuEntry(m, id, true);
    if (!entry)
        return FALSE;
    // Find the pull-down on the bar that holds the item.
    QAction* top = entry->action;
    QMenu* pulldown = nullptr;
    // Looks for the pull-down whose own actions include the item.
    for (MenuEntry& e : m->menuEntries)
        if (e.submenu && e.submenu->actions().contains(entry->action))
            pulldown = e.submenu;
    // No pull-down holds the item, so it sits on the bar and is clicked there.
    if (!pulldown) {
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(top).center());
        return TRUE;
    }
    QAction* barAction = pulldown->menuAction();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(barAction).center());
    QElapsedTimer clock;
    clock.start();
    // The pull-down may not be on screen right after the click, and the item's position is only
    // read once it is. Events are handled in slices of up to 20 ms for at most about 5 seconds.
    while (!pulldown->isVisible() && clock.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!pulldown->isVisible())
        return FALSE;
    QRect r = pulldown->actionGeometry(entry->action);
    QTest::mouseClick(pulldown, Qt::LeftButton, Qt::NoModifier, r.center());
    // Does not leave the menu open when the click did not close it.
    if (pulldown->isVisible())
        pulldown->hide();
    return TRUE;
}

BOOL PmTestRenderPng(HWND hwnd, const char* path)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w || !path)
        return FALSE;
    // grab paints the widget into an image of its own, so it need not be visible or uncovered.
    return w->grab().save(QString::fromUtf8(path), "PNG") ? TRUE : FALSE;
}

BOOL PmTestRenderBoxPng(const char* path)
{
    // Finds the box as the active modal widget, so this works only while a message box is open,
    // for example from within the message box hook.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !path)
        return FALSE;
    return box->grab().save(QString::fromUtf8(path), "PNG") ? TRUE : FALSE;
}

BOOL PmTestPixel(HWND hwnd, LONG x, LONG y, ULONG* rgb)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w || !rgb)
        return FALSE;
    QImage image = w->grab().toImage();
    // The caller counts y upwards from the bottom, the image downwards from the top: in an image
    // 100 high, y 0 is row 99. The range check then covers both ends before the pixel is read.
    LONG qy = image.height() - 1 - y;
    if (x < 0 || x >= image.width() || qy < 0 || qy >= image.height())
        return FALSE;
    *rgb = image.pixel(x, qy) & 0xFFFFFFu;
    return TRUE;
}

HWND PmTestFindControl(HWND hwndDlg, ULONG id)
{
    Wnd* d = Find(hwndDlg);
    if (!d)
        return 0;
    // Direct children are checked before any nested ones, so a control of the dialog itself wins
    // over one with the same id further down.
    for (HWND child : d->children)
        if (Wnd* c = Find(child); c && c->id == id)
            return child;
    for (HWND child : d->children)
        if (HWND found = PmTestFindControl(child, id))
            return found;
    return 0;
}

BOOL PmTestWidgetRect(HWND hwnd, LONG* x, LONG* y, LONG* cx, LONG* cy)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w)
        return FALSE;
    // Position within the top-level window, counted from the top left with y downwards, unlike
    // PmTestPixel.
    QPoint p = w->mapTo(w->window(), QPoint(0, 0));
    *x = p.x();
    *y = p.y();
    *cx = w->width();
    *cy = w->height();
    return TRUE;
}

BOOL PmTestFrameOnScreen(HWND hwnd, RECTL* frame, RECTL* available)
{
    QWidget* w = WidgetOf(hwnd);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!w || !w->isWindow() || !w->isVisible() || !screen || !frame || !available)
        return FALSE;
    // QRect's right() and bottom() are the last pixel inside, so 1 is added for the edge: left 10
    // and width 100 give right() 109, stored as 110. The y values count down from the top of the
    // screen, so yBottom receives the upper edge.
    const QRect f = w->frameGeometry();
    const QRect a = screen->availableGeometry();
    *frame = RECTL{f.left(), f.top(), f.right() + 1, f.bottom() + 1};
    *available = RECTL{a.left(), a.top(), a.right() + 1, a.bottom() + 1};
    return TRUE;
}

BOOL PmTestControlReachable(HWND hwnd)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w || !w->isVisible())
        return FALSE;
    QWidget* top = w->window();
    // Without a scroll area around the control, the whole window is the room it can be seen in.
    QRect room = top->rect();
    for (QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
        if (auto* scroller = qobject_cast<QScrollArea*>(p)) {
            // Scrolls as a user could, so a control below the fold still counts as reachable. Only
            // the nearest scroll area is considered.
            scroller->ensureWidgetVisible(w, 0, 0);
            // Lets pending layout and scrolling take effect before positions are read.
            QCoreApplication::processEvents();
            QWidget* viewport = scroller->viewport();
            room = QRect(viewport->mapTo(top, QPoint(0, 0)), viewport->size());
            break;
        }
    // A control larger than the room counts as reached when it fills the room.
    const QRect r(w->mapTo(top, QPoint(0, 0)), w->size());
    const QRect seen = room & r;
    // A control 300 wide in a room 200 wide needs 200 visible; one 50 high in a room 100 high
    // needs all 50.
    return seen.width() >= std::min(r.width(), room.width()) && seen.height() >= std::min(r.height(), room.height())
        ? TRUE
        : FALSE;
}

BOOL PmTestWidgetVisible(HWND hwnd)
{
    QWidget* w = WidgetOf(hwnd);
    return (w && w->isVisible()) ? TRUE : FALSE;
}

BOOL PmTestDialogCharSize(HWND hwndDlg, LONG* cxChar, LONG* cyChar)
{
    Wnd* d = Find(hwndDlg);
    // Fails for a window without a positive character width, so the caller never gets a zero to
    // divide by.
    if (!d || !d->widget || d->cxChar <= 0)
        return FALSE;
    *cxChar = d->cxChar;
    *cyChar = d->cyChar;
    return TRUE;
}

LONG PmTestFontFamily(HWND hwnd, LONG size, char* buffer)
{
    QWidget* w = WidgetOf(hwnd);
    if (!w)
        return 0;
    LONG copied = 0;
    // QFontInfo names the font really in use, which can differ from the family asked for when that
    // one is not installed.
    CopyOut(QFontInfo(w->font()).family().toUtf8().toStdString(), size, buffer, &copied);
    return copied;
}

// Returns how many pixels of a one-line text do not fit, 0 when it fits, and -1 for a widget this
// measure does not apply to.
LONG PmTestTextOverflow(HWND hwnd)
{
    QWidget* widget = WidgetOf(hwnd);
    if (!widget)
        return -1;
    QString text;
    int room = 0;
    QStyle* style = widget->style();
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        // Wrapped text has no single line to measure, and a picture has no text.
        if (label->wordWrap() || !label->pixmap().isNull())
            return -1;
        text = label->text();
        room = label->contentsRect().width() - 2 * label->margin();
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        text = button->text();
        room = button->width() - 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
    } else if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget)) {
        auto* box = static_cast<QAbstractButton*>(widget);
        bool check = qobject_cast<QCheckBox*>(widget) != nullptr;
        text = box->text();
        // The indicator and the gap beside it take their share of the width, and the style sets
        // both separately for check boxes and radio buttons.
        room = box->width() -
            style->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth, nullptr, box) -
            style->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing, nullptr,
                               box);
    } else {
        return -1;
    }
    text.remove(QLatin1Char('&'));  // a mnemonic marker takes no room
    int needed = widget->fontMetrics().horizontalAdvance(text);
    // A text 120 wide in a room of 100 gives 20.
    return std::max(0, needed - room);
}

void PmTestSystemShutdown() { SystemShutdown(); }

bool PmTestPumpUntil(PmTestCondition done, void* user, ULONG timeoutMs)
{
    ModalLoop([&] { return done(user); }, static_cast<int>(timeoutMs));
    // Asked once more after the loop, so the result tells success from a timeout. The condition
    // must therefore bear being called repeatedly.
    return done(user);
}

void PmTestPump(ULONG ms)
{
    // Events already waiting are handled before the clock starts, so even 0 ms delivers them.
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    ModalLoop([&] { return clock.elapsed() >= static_cast<qint64>(ms); }, static_cast<int>(ms));
}
