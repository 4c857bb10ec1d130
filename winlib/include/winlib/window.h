// The root of the window object layer: one object per window, messages routed to virtual
// operations through static message maps that are chained from the most derived class to
// CWindow's own.
#pragma once

#include <memory>

#include "pm/pm.h"

class CWindow;

// What every handler receives; built on the stack by the window procedure for each message.
struct Message {
    HWND window;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
};

using MessageHandler = MRESULT (*)(CWindow& object, Message& message);

// One map entry. A map is an array of entries in lookup order; its last entry has message
// number 0 and, instead of a handler, the base class's map (nullptr for CWindow).
struct MessageMapEntry {
    ULONG msg;
    MessageHandler handler;
    const MessageMapEntry* baseMap;
};

// Handler that calls a virtual operation, so a derived override is the one that runs.
template <class Class, MRESULT (Class::*Operation)(Message&)>
MRESULT RouteTo(CWindow& object, Message& message)
{
    return (static_cast<Class&>(object).*Operation)(message);
}

template <class Class, MRESULT (Class::*Operation)(Message&)>
constexpr MessageMapEntry MapEntry(ULONG msg)
{
    return MessageMapEntry{msg, &RouteTo<Class, Operation>, nullptr};
}

constexpr MessageMapEntry MapEnd(const MessageMapEntry* baseMap) { return MessageMapEntry{0, nullptr, baseMap}; }

struct WindowClassInfo {
    const char* className;
    PFNWP procedure;
    ULONG windowWords;
};

// Creation parameter record, passed by address to WinCreateWindow (control data), WinLoadDlg
// and WinDlgBox; the window procedure binds the object it carries.
#pragma pack(push, 1)
struct CreateParams {
    USHORT size;  // sizeof(CreateParams): the size word, then the object pointer, packed
    CWindow* object;
};
#pragma pack(pop)

// The object a creation parameter record carries; nullptr for no record or a foreign one.
CWindow* ObjectFromCreateParams(MPARAM record);

class CWindow {
public:
    CWindow(ULONG id, ULONG dataSize, const void* data);
    virtual ~CWindow();

    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    virtual const MessageMapEntry* GetMessageMap() const;
    virtual const char* GetClassName() const;
    virtual void GetClassInfo(WindowClassInfo& info) const;
    virtual MRESULT DefaultHandler(Message& message);
    virtual BOOL CanClose();
    virtual void SetText(const char* text);
    virtual void PostClose();
    virtual void Destroy();
    virtual BOOL QueryPos(POINTL& position, SIZEL& size);
    virtual void SetPos(LONG x, LONG y, LONG cx, LONG cy, BOOL restoreAndShow);
    virtual void Activate(BOOL restore);
    virtual void Maximize(BOOL maximize);
    virtual void Hide(BOOL hide);
    virtual BOOL IsTopLevel();
    virtual BOOL IsMinimized();
    virtual BOOL IsMaximized();
    virtual MRESULT OnCommand(Message& message);
    virtual MRESULT OnControl(Message& message);
    virtual MRESULT OnSize(Message& message);
    virtual MRESULT OnMove(Message& message);
    virtual MRESULT OnHScroll(Message& message);
    virtual MRESULT OnVScroll(Message& message);
    virtual MRESULT OnMenuSelect(Message& message);
    virtual MRESULT OnMeasureItem(Message& message);
    virtual MRESULT OnDrawItem(Message& message);
    virtual MRESULT OnRealizePalette(Message& message);
    virtual MRESULT OnTimer(Message& message);
    virtual MRESULT OnChar(Message& message);
    virtual MRESULT OnSetFocus(Message& message);
    virtual MRESULT OnSaveApplication(Message& message);
    virtual MRESULT OnInitMenu(Message& message);
    virtual MRESULT OnMouseMove(Message& message);
    virtual MRESULT OnButton1Down(Message& message);
    virtual MRESULT OnButton1Up(Message& message);
    virtual MRESULT OnCreate(Message& message);
    virtual MRESULT OnDestroy(Message& message);
    virtual MRESULT OnActivate(Message& message);
    virtual MRESULT OnClose(Message& message);
    virtual MRESULT OnPaint(Message& message);

    MRESULT SendMsg(ULONG msg, MPARAM mp1, MPARAM mp2);
    BOOL PostMsg(ULONG msg, MPARAM mp1, MPARAM mp2);

    // Finds the handler for the message, most derived map first, and calls it; a message no map
    // lists goes to DefaultHandler.
    static MRESULT Dispatch(CWindow* object, Message& message);

    // Window procedure for plain windows of a class registered from GetClassInfo: binds the
    // object at WM_CREATE (control data = CreateParams), routes every later message through
    // Dispatch, and deletes the object at WM_DESTROY.
    static MRESULT WindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

    // Binds the object to a window: the window word points at the object from then on.
    void Bind(HWND window, HWND frame);
    // Unbinds and deletes a bound object after its window's last message.
    static void Unbind(HWND window, CWindow* object);

    // Creation bookkeeping. Whoever hands an object to a window-creating call marks it as
    // expected; Unbind forgets it when it deletes it. After a failed creation the creator
    // learns from EndExpectBinding whether the object still exists and is still its own.
    static void ExpectBinding(CWindow* object);
    static bool EndExpectBinding(CWindow* object);

    ULONG GetDataSize() const { return DataSize; }
    BYTE* GetDataBlock() { return DataBlock.get(); }
    BOOL HasCapture() const { return CaptureSet; }

    static const MessageMapEntry MessageMap[];

    // Handles, 0 until the object is bound; never cleared afterwards.
    HWND Window = 0;
    HWND Parent = 0;
    HWND Owner = 0;
    HWND Frame = 0;
    ULONG ResourceId;

protected:
    ULONG DataSize = 0;
    std::unique_ptr<BYTE[]> DataBlock;
    BOOL CaptureSet = FALSE;
};
