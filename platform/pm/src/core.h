// Internal state of the window system on Qt. Only the files of this library (and its test
// seams) include this header; it is the one place where our handles meet Qt objects.
#pragma once

#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtGui/QFont>
#include <QtWidgets/QWidget>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pm/pm.h"
#include "pm/pmtest.h"

class QApplication;
class QButtonGroup;
class QMenuBar;
class QAction;
class QMenu;

namespace pmq {

enum class Kind {
    Desktop,
    Frame,
    Static,
    GroupBox,
    Button,
    Entry,
    Mle,
    ListBox,
    ComboBox,
    TitleBar,
    SysMenu,
    MinMax,
    Menu,
    Notebook,
    Slider,
    SpinButton,
    Container,
    Custom
};

constexpr LONG NoColor = DlgItem::NoColor;

struct MenuEntry {
    USHORT id;
    QAction* action;  // the item, or the submenu's own action
    QMenu* submenu;   // set for a pull-down
    bool topLevel;
};

// One window. Created, changed and destroyed on the GUI thread only.
struct Wnd {
    HWND hwnd = 0;
    Kind kind = Kind::Custom;
    std::string className;
    PFNWP proc = nullptr;
    HWND parent = 0;
    HWND owner = 0;
    USHORT id = 0;
    ULONG style = 0;
    void* user = nullptr;
    std::string text;
    QPointer<QWidget> widget;
    // A dialog larger than the screen: its controls live in `client`, scrolled inside `scroller`,
    // which fills the dialog's widget.
    QPointer<QWidget> client;
    QPointer<QWidget> scroller;
    std::vector<HWND> children;         // sibling order: template order, frame controls first
    LONG x = 0, y = 0, cx = 0, cy = 0;  // rectangle in the parent, origin bottom left

    // Dialogs: internally generated messages wait until WM_INITDLG has been delivered.
    bool isDialog = false;
    bool initDone = true;
    bool dismissed = false;
    bool modal = false;
    ULONG result = 0;
    LONG cxChar = 0, cyChar = 0;  // dialog unit base
    // The client size the children were last placed for (-1: not yet); a change moves and
    // sizes the anchored ones by the difference.
    LONG layoutCx = -1, layoutCy = -1;
    USHORT anchors = 0;  // controls: DA_* of their template row

    // Frames.
    ULONG frameFlags = 0;
    HWND menu = 0;
    HACCEL accel = 0;
    HPOINTER icon = 0;
    LONG menuHeight = 0;
    std::vector<MenuEntry> menuEntries;  // menu windows: their items

    // Controls.
    LONG textLimit = 32;
    bool suppressNotify = false;

    // Presentation parameters set on this window.
    std::string fontSpec;
    LONG bgIndex = NoColor;
};

// Per-thread message queue.
struct Queue {
    HMQ hmq = 0;
    std::thread::id thread;
    std::mutex mu;
    std::condition_variable cv;
    std::deque<QMSG> messages;
    bool cancelShutdown = false;
    bool isGui = false;
};

// ---- GUI state ----
bool IsGuiThread();
// Loads the toolkit's own catalog for the language PmSetToolkitLanguage set (GUI thread).
void InstallToolkitTranslator();
bool GuiExists();
bool ThreadHasQueue();
// Shared: a poster keeps the queue alive while the GUI thread may be destroying it.
std::shared_ptr<Queue> GuiQueue();

// Runs fn on the GUI thread; from another thread the caller waits until it has run.
// Returns false when there is no GUI thread (fn did not run).
bool RunOnGui(const std::function<void()>& fn);

template <class R, class F>
R OnGui(R failure, F&& fn)
{
    if (IsGuiThread())
        return fn();
    R result = failure;
    RunOnGui([&] { result = fn(); });
    return result;
}

// Wakes the waiting loops so that each re-checks its condition.
void WakeLoops();
// Runs Qt events (and sent messages) until cond() holds; posted messages are not dispatched.
void WaitUntil(const std::function<bool()>& cond, int timeoutMs = -1);
// Modal loop: dispatches posted messages until done() holds. Returns false when WM_QUIT came
// (it is put back into the queue for the outer loop).
bool ModalLoop(const std::function<bool()>& done, int timeoutMs = -1);
// The desktop session ends: WM_QUIT to every queue that has not cancelled shutdown.
void SystemShutdown();
bool PopPosted(Queue* q, QMSG* out, HWND filter, ULONG first, ULONG last, bool remove);

// ---- windows ----
Wnd* Find(HWND hwnd);
Wnd* NewWnd(Kind kind, const char* className, HWND parent, HWND owner, USHORT id, ULONG style);
void AttachWidget(Wnd* w, QWidget* widget);
HWND HwndOfWidget(const QWidget* widget);
Wnd* WndOfWidget(const QWidget* widget);
QWidget* ParentWidget(HWND parent);
QWidget* NewSurface(Wnd* w, bool topLevel, ULONG frameFlags);
std::pair<PFNWP, ULONG>* FindClass(const char* name);
HWND& CaptureRef();
HWND& LockedRef();
void PlaceWidget(Wnd* w);
// A top-level dialog of the template's size that does not fit the screen's available area
// scrolls its controls inside a window that does; either way it is placed inside that area.
void FitDialogToScreen(Wnd* d);
void RelayoutChildren(Wnd* w);
void DestroyWindowTree(HWND hwnd);
void DestroyAllWindows();
MRESULT CallProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Sends a message that the system generates; held back from a dialog until WM_INITDLG.
MRESULT Notify(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void NotifyControl(Wnd* ctl, USHORT code);
void ApplyStyle(Wnd* w, ULONG oldStyle);
void ApplyText(Wnd* w);
QString MnemonicText(const std::string& text);
void CopyOut(const std::string& text, LONG size, char* buffer, LONG* copied);
LONG DuToPx(LONG du, LONG charSize, LONG divisor);

// ---- fonts and colours ----
bool ParseFontSpec(const char* spec, QFont* font);
QString MappedFamily(const QString& pmFace);
QColor ColorFromIndex(LONG index);
void ApplyFont(Wnd* w, const char* spec);
// The dialog unit base of a font: four units across make cxChar pixels, eight down cyChar.
void DialogUnitBase(const QFont& font, LONG* cxChar, LONG* cyChar);
void ApplyBackground(Wnd* w, LONG index);

// ---- painting ----
// While a window's paint event runs, WinBeginPaint gives a presentation space that draws on it.
class PaintScope {
public:
    PaintScope(HWND hwnd, QWidget* widget, const QRect& update);
    ~PaintScope();
};

// ---- controls ----
Kind KindOfClass(const char* className, ULONG style);
bool CreateControlWidget(Wnd* w, const char* text, const void* ctlData);
MRESULT ControlProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void SetupRadioGroups(Wnd* dialog);
bool GroupRange(Wnd* ctl, size_t* begin, size_t* end);
void ClickButton(Wnd* w);
QWidget* CreateNotebook(Wnd* w, QWidget* parent);
MRESULT NotebookProc(Wnd* w, ULONG msg, MPARAM mp1, MPARAM mp2);
QWidget* CreateSlider(Wnd* w, QWidget* parent, const void* ctlData);
MRESULT SliderProc(Wnd* w, ULONG msg, MPARAM mp1, MPARAM mp2);
QWidget* CreateSpinButton(Wnd* w, QWidget* parent);
MRESULT SpinButtonProc(Wnd* w, ULONG msg, MPARAM mp1, MPARAM mp2);
void ApplySpinText(Wnd* w);

// ---- frames ----
MRESULT FrameDefault(Wnd* w, ULONG msg, MPARAM mp1, MPARAM mp2, bool* handled);
bool TranslateAccel(Wnd* frame, int qtKey, Qt::KeyboardModifiers mods, const QString& text);
MenuEntry* FindMenuEntry(Wnd* menu, USHORT id, bool includeSubmenus);
QPixmap PixmapResource(HMODULE module, ULONG type, ULONG id);
QString ImageSpecPath(const std::string& text);

// ---- keyboard ----
void InstallKeyFilter();
bool DialogKey(Wnd* dialog, USHORT vkey, QWidget* focus);
USHORT VkFromQtKey(int key);
int QtKeyFromVk(USHORT vk);

// ---- dropped files ----
// The object that delivers DM_DROPFILES (posted to it once a drop has been taken).
QObject* DropDeliverer();
// Where the toolkit delivers the drag events of a window's widget (a scroll area's viewport).
QWidget* DropSurface(QWidget* widget);

// ---- test observation ----
using BoxObserver = std::function<void(QWidget* box, const PmMessageBoxInfo& info)>;
void SetBoxObserver(BoxObserver observer);
const BoxObserver& GetBoxObserver();
// While set, WinNotify hands its title and text to the observer instead of the session bus.
using NotifyObserver = std::function<void(const char* title, const char* text)>;
void SetNotifyObserver(NotifyObserver observer);

}  // namespace pmq
