/*
 * Connects windows of the window system to C++ objects. WindowProc finds the object through a
 * pointer stored in the window, binds it at WM_CREATE if there is none yet, and lets Dispatch
 * search the message maps for a handler. What no handler takes goes to DefaultHandler. WM_DESTROY
 * is the last message an object sees: Unbind then clears the pointer and deletes it, so objects
 * must live on the heap. A locked list of expected objects lets a creator find out whether its
 * object was deleted in the meantime.
 */
#include "winlib/window.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

// Dispatch reads this map from the top and takes the first match. The null base map in the last
// entry ends the search.
const MessageMapEntry CWindow::MessageMap[] = {
    MapEntry<CWindow, &CWindow::OnCreate>(WM_CREATE),
    MapEntry<CWindow, &CWindow::OnDestroy>(WM_DESTROY),
    MapEntry<CWindow, &CWindow::OnClose>(WM_CLOSE),
    MapEntry<CWindow, &CWindow::OnCommand>(WM_COMMAND),
    MapEntry<CWindow, &CWindow::OnControl>(WM_CONTROL),
    MapEntry<CWindow, &CWindow::OnHScroll>(WM_HSCROLL),
    MapEntry<CWindow, &CWindow::OnVScroll>(WM_VSCROLL),
    MapEntry<CWindow, &CWindow::OnMenuSelect>(WM_MENUSELECT),
    MapEntry<CWindow, &CWindow::OnActivate>(WM_ACTIVATE),
    MapEntry<CWindow, &CWindow::OnSetFocus>(WM_SETFOCUS),
    MapEntry<CWindow, &CWindow::OnSize>(WM_SIZE),
    MapEntry<CWindow, &CWindow::OnMove>(WM_MOVE),
    MapEntry<CWindow, &CWindow::OnChar>(WM_CHAR),
    MapEntry<CWindow, &CWindow::OnPaint>(WM_PAINT),
    MapEntry<CWindow, &CWindow::OnMeasureItem>(WM_MEASUREITEM),
    MapEntry<CWindow, &CWindow::OnDrawItem>(WM_DRAWITEM),
    MapEntry<CWindow, &CWindow::OnTimer>(WM_TIMER),
    MapEntry<CWindow, &CWindow::OnMouseMove>(WM_MOUSEMOVE),
    MapEntry<CWindow, &CWindow::OnButton1Down>(WM_BUTTON1DOWN),
    MapEntry<CWindow, &CWindow::OnButton1Up>(WM_BUTTON1UP),
    MapEntry<CWindow, &CWindow::OnRealizePalette>(WM_REALIZEPALETTE),
    MapEntry<CWindow, &CWindow::OnSaveApplication>(WM_SAVEAPPLICATION),
    MapEntry<CWindow, &CWindow::OnInitMenu>(WM_INITMENU),
    MapEnd(nullptr),
};

// Copies the caller's data into a block owned by the object; data must then hold at least dataSize
// bytes. With null data the block is zeroed.
CWindow::CWindow(ULONG id, ULONG dataSize, const void* data) : ResourceId(id)
{
    if (dataSize == 0)
        return;
    DataBlock.reset(new (std::nothrow) BYTE[dataSize]);
    if (!DataBlock)
        return;  // the object works without data
    // Set only once the block exists, so that the size does not promise bytes that were never
    // allocated.
    DataSize = dataSize;
    if (data)
        std::memcpy(DataBlock.get(), data, dataSize);
    else
        std::memset(DataBlock.get(), 0, dataSize);
}

CWindow::~CWindow() = default;

const MessageMapEntry* CWindow::GetMessageMap() const { return MessageMap; }

const char* CWindow::GetClassName() const { return "CWindow"; }

void CWindow::GetClassInfo(WindowClassInfo& info) const
{
    info.className = GetClassName();
    info.procedure = &CWindow::WindowProc;
    info.windowWords = 4;
}

MRESULT CWindow::DefaultHandler(Message& m) { return WinDefWindowProc(m.window, m.msg, m.mp1, m.mp2); }

BOOL CWindow::CanClose() { return TRUE; }

void CWindow::SetText(const char* text) { WinSetWindowText(Frame, text); }

// Posting lets the caller return before the close is handled, which may delete this object.
void CWindow::PostClose() { WinPostMsg(Window, WM_CLOSE, nullptr, nullptr); }

// WM_DESTROY arrives during this call and deletes the bound object, so callers must not touch it
// afterwards.
void CWindow::Destroy() { WinDestroyWindow(Window); }

BOOL CWindow::QueryPos(POINTL& position, SIZEL& size)
{
    // Starts zeroed, so a failed query that writes nothing yields position and size 0.
    SWP swp{};
    BOOL ok = WinQueryWindowPos(Frame, &swp);
    position = POINTL{swp.x, swp.y};
    size = SIZEL{swp.cx, swp.cy};
    return ok;
}

void CWindow::SetPos(LONG x, LONG y, LONG cx, LONG cy, BOOL restoreAndShow)
{
    ULONG flags = SWP_MOVE | SWP_SIZE;
    if (restoreAndShow)
        flags |= SWP_SHOW | SWP_RESTORE;
    WinSetWindowPos(Frame, 0, x, y, cx, cy, flags);
}

void CWindow::Activate(BOOL restore)
{
    ULONG flags = SWP_ACTIVATE;
    // Only a minimized window is restored; a maximized one would otherwise lose its size.
    if (restore && (WinQueryWindowULong(Frame, QWL_STYLE) & WS_MINIMIZED))
        flags |= SWP_RESTORE;
    WinSetWindowPos(Frame, 0, 0, 0, 0, 0, flags);
}

// FALSE minimizes the window; it does not restore it.
void CWindow::Maximize(BOOL maximize) { WinSetWindowPos(Frame, 0, 0, 0, 0, 0, maximize ? SWP_MAXIMIZE : SWP_MINIMIZE); }

// Without SWP_MOVE and SWP_SIZE the zero coordinates are ignored.
void CWindow::Hide(BOOL hide) { WinSetWindowPos(Frame, 0, 0, 0, 0, 0, hide ? SWP_HIDE : SWP_SHOW); }

BOOL CWindow::IsTopLevel()
{
    // Frame is still 0 before Bind, and there is no parent to ask for.
    if (Frame == 0)
        return FALSE;
    return WinQueryWindow(Frame, QW_PARENT) == WinQueryDesktopWindow(0, 0) ? TRUE : FALSE;
}

BOOL CWindow::IsMinimized() { return (WinQueryWindowULong(Frame, QWL_STYLE) & WS_MINIMIZED) ? TRUE : FALSE; }

BOOL CWindow::IsMaximized() { return (WinQueryWindowULong(Frame, QWL_STYLE) & WS_MAXIMIZED) ? TRUE : FALSE; }

MRESULT CWindow::OnCommand(Message& m) { return DefaultHandler(m); }
MRESULT CWindow::OnControl(Message& m) { return DefaultHandler(m); }
MRESULT CWindow::OnSize(Message& m) { return DefaultHandler(m); }
MRESULT CWindow::OnMove(Message& m) { return DefaultHandler(m); }
MRESULT CWindow::OnHScroll(Message& m) { return DefaultHandler(m); }
MRESULT CWindow::OnVScroll(Message& m) { return DefaultHandler(m); }
MRESULT CWindow::OnMenuSelect(Message& m) { return DefaultHandler(m); }
MRESULT CWindow::OnMeasureItem(Message& m) { return DefaultHandler(m); }
MRESULT CWindow::OnDrawItem(Message& m) { return DefaultHandler(m); }
MRESULT CWindow::OnRealizePalette(Message& m) { return DefaultHandler(m); }
MRESULT CWindow::OnTimer(Message& m) { return DefaultHandler(m); }
MRESULT CWindow::OnChar(Message& m) { return DefaultHandler(m); }
MRESULT CWindow::OnSetFocus(Message& m) { return DefaultHandler(m); }
MRESULT CWindow::OnSaveApplication(Message& m) { return DefaultHandler(m); }
MRESULT CWindow::OnInitMenu(Message& m) { return DefaultHandler(m); }
MRESULT CWindow::OnMouseMove(Message& m) { return DefaultHandler(m); }
MRESULT CWindow::OnCreate(Message& m) { return DefaultHandler(m); }
MRESULT CWindow::OnDestroy(Message& m) { return DefaultHandler(m); }
MRESULT CWindow::OnActivate(Message& m) { return DefaultHandler(m); }

// The window keeps the mouse while the left button is down, so a drag that leaves it still
// ends here.
MRESULT CWindow::OnButton1Down(Message& m)
{
    // CaptureSet records that this window took the mouse, so OnButton1Up releases only a capture
    // made here.
    if (!CaptureSet && WinSetCapture(HWND_DESKTOP, Window))
        CaptureSet = TRUE;
    return DefaultHandler(m);
}

MRESULT CWindow::OnButton1Up(Message& m)
{
    if (CaptureSet) {
        WinSetCapture(HWND_DESKTOP, NULLHANDLE);
        WinSetFocus(HWND_DESKTOP, Window);
        CaptureSet = FALSE;
    }
    return DefaultHandler(m);
}

MRESULT CWindow::OnClose(Message& m)
{
    // A refused close ends here, and the window stays open.
    if (!CanClose())
        return nullptr;
    // For a top-level window the default procedure posts WM_QUIT, which ends the message loop.
    // Closing any other window must not do that, so it is only destroyed.
    if (IsTopLevel())
        return DefaultHandler(m);
    // This can delete the object before the call returns, so nothing after it may use a member.
    WinDestroyWindow(Frame);
    return nullptr;
}

MRESULT CWindow::OnPaint(Message& m)
{
    RECTL update{};
    // WinBeginPaint and WinEndPaint also mark the area as painted; without them WM_PAINT would
    // keep coming.
    HPS hps = WinBeginPaint(m.window, 0, &update);
    WinFillRect(hps, &update, SYSCLR_WINDOW);
    WinEndPaint(hps);
    return nullptr;
}

MRESULT CWindow::SendMsg(ULONG msg, MPARAM mp1, MPARAM mp2) { return WinSendMsg(Window, msg, mp1, mp2); }

BOOL CWindow::PostMsg(ULONG msg, MPARAM mp1, MPARAM mp2) { return WinPostMsg(Window, msg, mp1, mp2); }

// Walks the object's own map and then the base maps, so an entry in a derived map hides one for
// the same message further down. For a notebook page WM_HELP matches its first entry, while
// WM_SIZE runs to the end of that map and is found in CWindow's.
MRESULT CWindow::Dispatch(CWindow* object, Message& message)
{
    const MessageMapEntry* entry = object->GetMessageMap();
    while (entry) {
        // Message 0 marks the end of a map, so a handler cannot be mapped to it.
        if (entry->msg == 0) {
            entry = entry->baseMap;
            continue;
        }
        if (entry->msg == message.msg)
            return entry->handler(*object, message);
        ++entry;
    }
    return object->DefaultHandler(message);
}

// Window and frame may be different handles: messages go to Window, while position, title and
// visibility are set on Frame. Owner and parent are read once here and do not follow later
// changes.
void CWindow::Bind(HWND window, HWND frame)
{
    WinSetWindowPtr(window, QWL_USER, this);
    Window = window;
    Frame = frame;
    Owner = WinQueryWindow(window, QW_OWNER);
    Parent = WinQueryWindow(window, QW_PARENT);
}

namespace {

// Guards expectedObjects, which may be used from several threads.
std::mutex expectedMutex;
std::vector<CWindow*> expectedObjects;

// Returns whether the object was still listed. Only the pointer value is compared, so the object
// may already be deleted.
bool ForgetExpected(CWindow* object)
{
    std::lock_guard<std::mutex> lock(expectedMutex);
    auto it = std::find(expectedObjects.begin(), expectedObjects.end(), object);
    if (it == expectedObjects.end())
        return false;
    expectedObjects.erase(it);
    return true;
}

}  // namespace

// To be called before the window is created and paired with EndExpectBinding afterwards. Binding
// does not remove the entry, but Unbind does.
void CWindow::ExpectBinding(CWindow* object)
{
    std::lock_guard<std::mutex> lock(expectedMutex);
    expectedObjects.push_back(object);
}

// True means Unbind has not removed the object since ExpectBinding; false means it was deleted or
// never listed, and the caller must not use it.
bool CWindow::EndExpectBinding(CWindow* object) { return ForgetExpected(object); }

void CWindow::Unbind(HWND window, CWindow* object)
{
    // The pointer is cleared before the delete, so a later message to this window finds no object
    // and gets default handling.
    WinSetWindowPtr(window, QWL_USER, nullptr);
    ForgetExpected(object);
    delete object;
}

CWindow* ObjectFromCreateParams(MPARAM mp)
{
    const auto* record = static_cast<const CreateParams*>(mp);
    // The size field tells the library's own record from other creation data; anything else counts
    // as having no object.
    if (!record || record->size != sizeof(CreateParams))
        return nullptr;
    return record->object;
}

MRESULT CWindow::WindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    auto* object = static_cast<CWindow*>(WinQueryWindowPtr(hwnd, QWL_USER));
    // Create parameters come in mp1 here, but in mp2 with WM_INITDLG. Once bound, the object also
    // receives this same WM_CREATE through Dispatch.
    if (msg == WM_CREATE && !object) {
        object = ObjectFromCreateParams(mp1);
        if (object)
            object->Bind(hwnd, hwnd);
    }
    // Covers messages sent before WM_CREATE and windows created without an object.
    if (!object)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    Message message{hwnd, msg, mp1, mp2};
    if (msg == WM_DESTROY) {
        // The handler runs while the object is still whole; Unbind must come last.
        Dispatch(object, message);
        Unbind(hwnd, object);
        return nullptr;
    }
    return Dispatch(object, message);
}
