/*
 * Runs a Presentation Manager program from start to end: it sets up the main thread's anchor
 * block, queue, instance, main window and help, pumps messages, then undoes it all. Run calls
 * StartUp, loops only if that succeeded, and calls ShutDown in either case, so cleanup must cope
 * with a half-finished start. Derived classes hook in through virtual operations such as
 * InitInstance and CreateMainWindow. Dialogs and message boxes share the application's resource
 * module, and boxes pass through MessageBoxV. A small separate class gives a secondary thread its
 * own anchor block and queue.
 */
#include "winlib/application.h"
#include "pm/pmres.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

// The application constructed last; its destructor clears this only if no later object has
// replaced it.
CApplication* theApp = nullptr;

// Null text becomes an empty string; longer text is cut so that the terminating zero still fits.
void CopyText(char* target, size_t size, const char* text) { std::snprintf(target, size, "%s", text ? text : ""); }

// Expands a printf format into a fixed buffer; longer texts are cut, never overflow.
void FormatInto(char* target, size_t size, const char* format, va_list arguments)
{
    // Formatting works on a copy, so the caller's argument list is not consumed here and remains
    // the caller's to end.
    va_list copy;
    va_copy(copy, arguments);
    int n = std::vsnprintf(target, size, format ? format : "", copy);
    va_end(copy);
    if (n < 0)
        target[0] = '\0';
}

}  // namespace

CApplication::CApplication(const char* name)
{
    CopyText(Name, sizeof Name, name);
    theApp = this;
}

CApplication::~CApplication()
{
    if (theApp == this)
        theApp = nullptr;
}

CApplication* CApplication::GetApp() { return theApp; }

// With 0 the system picks its default queue size; an override asks for a specific one.
LONG CApplication::GetQueueSize() { return 0; }

ULONG CApplication::ErrorBox(const char* caption, ULONG id, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    ULONG result = MessageBoxV(caption, id, format, arguments, MB_OK | MB_ERROR | MB_MOVEABLE);
    va_end(arguments);
    return result;
}

LONG CApplication::QuestionBox(const char* caption, ULONG defaultButton, ULONG id, const char* format, ...)
{
    static constexpr ULONG defaultFlags[4] = {0, 0, MB_DEFBUTTON2, MB_DEFBUTTON3};
    // The remainder keeps the index inside the table: 0 and 1 leave Yes as the default, 2 picks
    // No, 3 picks Cancel, and 6 wraps round to No.
    ULONG style = MB_YESNOCANCEL | MB_QUERY | MB_MOVEABLE | defaultFlags[defaultButton % 4];
    va_list arguments;
    va_start(arguments, format);
    ULONG answer = MessageBoxV(caption, id, format, arguments, style);
    va_end(arguments);
    if (answer == MBID_YES)
        return 2;
    if (answer == MBID_NO)
        return 1;
    return 0;
}

void CApplication::Alarm(ULONG kind)
{
    switch (kind) {
    case 1: WinAlarm(HWND_DESKTOP, WA_NOTE); break;
    case 2: WinAlarm(HWND_DESKTOP, WA_WARNING); break;
    case 3: WinAlarm(HWND_DESKTOP, WA_ERROR); break;
    // 1000 Hz for 100 milliseconds.
    default: DosBeep(1000, 100); break;
    }
}

void CApplication::SetBusyPointer(BOOL on)
{
    WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, on ? SPTR_WAIT : SPTR_ARROW, FALSE));
}

ULONG CApplication::DoModal(HWND parent, HWND owner, CDialog* dialog)
{
    HWND hwnd = CreateModeless(parent, owner, dialog);
    if (!hwnd)
        return 0;
    // The result has to be fetched before the window is destroyed, because the dialog object goes
    // with it; callers must not touch the dialog after DoModal returns.
    ULONG result = WinProcessDlg(hwnd);
    WinDestroyWindow(hwnd);  // deletes the dialog object
    return result == DID_ERROR ? 0 : result;
}

// Takes over the dialog object: on success it belongs to its window, on failure it is gone by the
// time 0 comes back. A null dialog returns 0 without a message box.
HWND CApplication::CreateModeless(HWND parent, HWND owner, CDialog* dialog)
{
    if (!dialog)
        return 0;
    WindowClassInfo info{};
    dialog->GetClassInfo(info);
    CreateParams record{sizeof(CreateParams), dialog};
    // Read ahead of the load because a failed creation may already have deleted the object, and
    // the error message still needs the id.
    ULONG dialogId = dialog->ResourceId;

    CWindow::ExpectBinding(dialog);
    HWND hwnd = WinLoadDlg(parent ? parent : HWND_DESKTOP, owner ? owner : HWND_DESKTOP, info.procedure, ResourceModule,
                           dialogId, &record);
    bool stillOurs = CWindow::EndExpectBinding(dialog);
    if (!hwnd) {
        ErrorBox(Name, 0, PmTranslateText("Could not create dialog: %d"), static_cast<int>(dialogId));
        // A dialog that was bound and destroyed during creation has been deleted already.
        if (stillOurs)
            delete dialog;
    }
    return hwnd;
}

BOOL CApplication::InitInstance() { return TRUE; }

BOOL CApplication::ExitInstance() { return TRUE; }

HWND CApplication::BoxOwner() const
{
    // A box asked for while a dialog of ours is active (Configure's Propose) stays above that
    // dialog rather than above the main window behind it.
    HWND active = WinQueryActiveWindow(HWND_DESKTOP);
    if (active != 0 && WinIsWindow(0, active))
        return active;
    return MainWindowObject ? MainWindowObject->Window : HWND_DESKTOP;
}

ULONG CApplication::MessageBoxV(const char* caption, ULONG id, const char* format, va_list arguments, ULONG style)
{
    // Declared outside the branch because format may point into it until FormatInto has run.
    char loaded[FormatSize];
    ULONG helpId = 0;
    if (!format) {
        format = LoadString(id, loaded, sizeof loaded);
        // Only the low 16 bits serve as help id, so 0x10005 gives 5. With a caller's own format
        // the help id stays 0.
        helpId = id & 0xFFFF;
    }
    char text[TextSize];
    FormatInto(text, sizeof text, format, arguments);
    return WinMessageBox(HWND_DESKTOP, BoxOwner(), text, caption, helpId, style);
}

BOOL CApplication::InitApplication() { return TRUE; }

BOOL CApplication::PreTranslateMessage(QMSG*) { return FALSE; }

// This default makes StartUp fail, so a program with a main window overrides it, and the override
// must also set MainWindowObject.
HWND CApplication::CreateMainWindow() { return 0; }

BOOL CApplication::Run(ULONG showFlags)
{
    BOOL started = StartUp(showFlags);
    if (started) {
        QMSG qmsg{};
        // WinGetMsg returns FALSE on WM_QUIT, which ends the loop.
        while (WinGetMsg(Hab, &qmsg, 0, 0, 0))
            if (!PreTranslateMessage(&qmsg))
                WinDispatchMsg(Hab, &qmsg);
    }
    ShutDown();
    return started;
}

// The order matters: the queue must exist before any window or message box, and InitInstance runs
// before the main window is made. On failure nothing is undone here; ShutDown does that, and it
// calls ExitInstance only if InitInstance had succeeded.
BOOL CApplication::StartUp(ULONG showFlags)
{
    Hab = WinInitialize(0);
    Hmq = WinCreateMsgQueue(Hab, GetQueueSize());
    ResourceModule = 0;
    InitApplication();
    InstanceStarted = InitInstance();
    if (!InstanceStarted) {
        ErrorBox(Name, 0, PmTranslateText("Could not initialize instance !"));
        return FALSE;
    }
    if (!CreateMainWindow() || !MainWindowObject) {
        ErrorBox(Name, 0, PmTranslateText("Could not create main window !"));
        return FALSE;
    }
    MainWindowHandle = MainWindowObject->Window;
    // A help instance created during InitInstance is tied to the frame here, since the frame does
    // not exist until now.
    if (HelpInstance)
        WinAssociateHelpInstance(HelpInstance, MainWindowObject->Frame);
    WinSetWindowPos(MainWindowObject->Frame, 0, 0, 0, 0, 0, showFlags);
    return TRUE;
}

// Releases in reverse order of creation: windows and help need the queue, and the queue needs the
// anchor block. The saved handle is tested before the object is used, as the pointer may dangle
// once the window has gone.
void CApplication::ShutDown()
{
    // The object lives exactly as long as its window; one destroyed during the loop is gone
    // already.
    if (MainWindowObject && MainWindowHandle && WinIsWindow(Hab, MainWindowHandle))
        MainWindowObject->Destroy();
    MainWindowObject = nullptr;  // message boxes from here on have no owner
    MainWindowHandle = 0;
    if (InstanceStarted)
        ExitInstance();
    InstanceStarted = FALSE;
    if (HelpInstance)
        WinDestroyHelpInstance(HelpInstance);
    HelpInstance = 0;
    WinDestroyMsgQueue(Hmq);
    WinTerminate(Hab);
    Hmq = 0;
    Hab = 0;
}

// Needs the anchor block, so it can run from InitInstance at the earliest. On failure it reports
// the file name and leaves HelpInstance 0, which turns HelpCommand into a no-op.
void CApplication::InitHelp(const char* helpFile, ULONG helpTableId)
{
    CopyText(HelpFile, sizeof HelpFile, helpFile);
    // The title is cut to its buffer when the name is long.
    char title[NameSize];
    char format[128];
    if (HelpTitleId)
        LoadString(HelpTitleId, format, sizeof format);
    else
        CopyText(format, sizeof format, PmTranslateText("Help for %s"));
    // The format, loaded or built in, receives the program name as its one argument. snprintf
    // returns a negative value only on an error, not when it cuts the text.
    if (std::snprintf(title, sizeof title, format, Name) < 0)
        title[0] = '\0';
    HELPINIT init{};
    init.cb = sizeof init;
    init.phtHelpTable = MAKELONG(static_cast<USHORT>(helpTableId), 0xFFFF);  // the table is a resource
    init.hmodHelpTableModule = ResourceModule;
    init.pszHelpWindowTitle = title;
    init.fShowPanelId = CMIC_HIDE_PANEL_ID;
    init.pszHelpLibraryName = HelpFile;
    HelpInstance = WinCreateHelpInstance(Hab, &init);
    HelpAvailable = HelpInstance ? TRUE : FALSE;
    if (HelpInstance)
        return;
    // The null format makes MessageBoxV load the string with this id and use it as the format,
    // with the file name as its argument.
    if (HelpMissingId)
        ErrorBox(Name, HelpMissingId, nullptr, HelpFile);
    else
        ErrorBox(Name, 0, PmTranslateText("Help file %s not found !"), HelpFile);
}

void CApplication::HelpCommand(LONG code)
{
    if (!HelpInstance)
        return;
    switch (code) {
    case -5: WinSendMsg(HelpInstance, HM_EXT_HELP, nullptr, nullptr); break;
    case -4:
    case -1: WinSendMsg(HelpInstance, HM_HELP_CONTENTS, nullptr, nullptr); break;
    case -3: WinSendMsg(HelpInstance, HM_KEYS_HELP, nullptr, nullptr); break;
    case -2: WinSendMsg(HelpInstance, HM_DISPLAY_HELP, nullptr, nullptr); break;
    default:
        // The panel id is cut to 16 bits, and the second parameter marks it as a resource id
        // rather than a panel name.
        WinSendMsg(HelpInstance, HM_DISPLAY_HELP, MPFROMSHORT(static_cast<USHORT>(code)), MPFROMSHORT(HM_RESOURCEID));
        break;
    }
}

char* CApplication::LoadString(ULONG id, char* buffer, LONG size)
{
    if (!buffer || size <= 0)
        return buffer;
    // A return of 0 counts as missing, so the buffer ends up with displayable text either way.
    if (WinLoadString(Hab, ResourceModule, id, size, buffer) == 0)
        std::snprintf(buffer, static_cast<size_t>(size), PmTranslateText("String %d not found !"),
                      static_cast<int>(id));
    return buffer;
}

HPOINTER CApplication::LoadPointer(ULONG id) { return WinLoadPointer(HWND_DESKTOP, ResourceModule, id); }

// ---- CMsgQueue ----------------------------------------------------------------------------

CMsgQueue::CMsgQueue()
{
    Hab = WinInitialize(0);
    Hmq = WinCreateMsgQueue(Hab, QueueSize);
    if (Hmq)
        WinCancelShutdown(Hmq, TRUE);  // a system shutdown posts no WM_QUIT to this queue
}

// The queue goes before the anchor block it was created on. Both calls belong on the thread that
// constructed the object.
CMsgQueue::~CMsgQueue()
{
    if (Hmq)
        WinDestroyMsgQueue(Hmq);
    if (Hab)
        WinTerminate(Hab);
}

BOOL CMsgQueue::CancelShutdown(BOOL cancel) { return WinCancelShutdown(Hmq, cancel); }
