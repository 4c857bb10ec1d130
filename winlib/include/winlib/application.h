// The program's one application object: anchor block and message queue of the main thread,
// start-up sequence and message loop, dialog creation, help, resources, message boxes; and the
// message queue a secondary thread needs before it may send to windows.
#pragma once

#include <cstdarg>

#include "winlib/dialog.h"

class CApplication {
public:
    explicit CApplication(const char* name);
    virtual ~CApplication();

    CApplication(const CApplication&) = delete;
    CApplication& operator=(const CApplication&) = delete;

    virtual LONG GetQueueSize();
    // OK button, error icon. format NULL: the string resource id is the format and the box's
    // help id.
    virtual ULONG ErrorBox(const char* caption, ULONG id, const char* format, ...);
    // Yes, No, Cancel with a query icon; defaultButton 2 or 3 preselects No or Cancel.
    // Returns 2 for Yes, 1 for No, 0 for anything else.
    virtual LONG QuestionBox(const char* caption, ULONG defaultButton, ULONG id, const char* format, ...);
    // 1 note, 2 warning, 3 error, anything else a short beep.
    virtual void Alarm(ULONG kind);
    virtual void SetBusyPointer(BOOL on);
    // Runs the dialog modally; its result, or 0 when it cannot be created.
    virtual ULONG DoModal(HWND parent, HWND owner, CDialog* dialog);
    // Creates the dialog's window (the object is bound during creation); 0 when it cannot be
    // created, after telling the user and deleting the object.
    virtual HWND CreateModeless(HWND parent, HWND owner, CDialog* dialog);
    virtual BOOL InitInstance();
    virtual BOOL ExitInstance();
    virtual ULONG MessageBoxV(const char* caption, ULONG id, const char* format, va_list arguments, ULONG style);
    // The window a box belongs to: the active window of the program, else the main window.
    HWND BoxOwner() const;
    virtual BOOL InitApplication();
    // TRUE keeps the message from WinDispatchMsg.
    virtual BOOL PreTranslateMessage(QMSG* qmsg);
    // Creates the main window, sets MainWindowObject and returns its window; 0 on failure.
    virtual HWND CreateMainWindow();

    // Start-up sequence and message loop; TRUE when the loop ran.
    BOOL Run(ULONG showFlags);
    // Run's start-up without its loop: queue, instance, main window, help association, show.
    // FALSE (after its error box) when the instance or the main window cannot be made.
    BOOL StartUp(ULONG showFlags);
    // Run's end: the main window if it still exists, the instance, help, queue and anchor.
    virtual void ShutDown();
    void InitHelp(const char* helpFile, ULONG helpTableId);
    // -5 extended help, -4 and -1 contents, -3 keys help, -2 help on help, others a panel id.
    void HelpCommand(LONG code);
    // A missing string becomes "String <id> not found !".
    char* LoadString(ULONG id, char* buffer, LONG size);
    HPOINTER LoadPointer(ULONG id);

    static CApplication* GetApp();

    const char* GetName() const { return Name; }
    HAB GetHab() const { return Hab; }
    HMODULE GetResourceModule() const { return ResourceModule; }

    static constexpr LONG NameSize = 256;
    static constexpr LONG FormatSize = 1024;
    static constexpr LONG TextSize = 2048;

    BOOL HelpAvailable = FALSE;
    CWindow* MainWindowObject = nullptr;
    HWND HelpInstance = 0;
    ULONG HelpTitleId = 0;    // string resource of the help window title format
    ULONG HelpMissingId = 0;  // string resource of the missing-help-file message

protected:
    HAB Hab = 0;
    HMQ Hmq = 0;
    HMODULE ResourceModule = 0;
    char Name[NameSize] = {};
    char HelpFile[NameSize] = {};

private:
    BOOL InstanceStarted = FALSE;
    HWND MainWindowHandle = 0;  // outlives the object, which dies with its window
};

inline CApplication* GetApp() { return CApplication::GetApp(); }

// PM message queue of a secondary thread, for as long as the object lives.
class CMsgQueue {
public:
    CMsgQueue();
    ~CMsgQueue();

    CMsgQueue(const CMsgQueue&) = delete;
    CMsgQueue& operator=(const CMsgQueue&) = delete;

    BOOL CancelShutdown(BOOL cancel);
    HMQ Queue() const { return Hmq; }

    static constexpr LONG QueueSize = 64;

private:
    HAB Hab = 0;
    HMQ Hmq = 0;
};
