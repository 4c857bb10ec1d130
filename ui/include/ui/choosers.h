// Choosing a file or a directory with the system's standard file dialog, shown on the program's
// own templates. A chooser lives on the caller's stack for one modal run.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pm/pm.h"
#include "pm/pmstddlg.h"

class CFileDialog {
public:
    // templateId 0: the system's own layout. initialName: directory and pattern.
    CFileDialog(ULONG templateId, const char* initialName);
    virtual ~CFileDialog();

    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // TRUE when the message is consumed and the standard handling is skipped.
    virtual bool HookMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
    // No file-type list is ever given, so the type controls stay hidden and nothing happens here.
    virtual void OnFileTypeChanged(HWND hwnd, MPARAM mp1, MPARAM mp2);
    // Shows the dialog; name, when given, replaces the name part of the initial name.
    virtual bool ShowDialog(HWND owner, const char* name);
    // Length of the chosen full name copied into buffer; 0 on cancel or when no dialog came up.
    virtual LONG Choose(HWND owner, char* buffer, LONG size);
    // Several files at once, in the order the dialog gives them; false on cancel or when no
    // dialog came up. A name of `size` characters or more refuses the whole choice with a box.
    bool ChooseFiles(HWND owner, std::vector<std::string>& files, std::size_t size);
    virtual bool OnHelpRequest(HWND hwnd);
    virtual bool IsOpenDialog() const { return true; }

    const FILEDLG& Dialog() const { return *Data; }

    static MRESULT HookProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

protected:
    std::unique_ptr<FILEDLG> Data;
};

// One existing file, for example a title set's first file or a tool.
class FileChooser : public CFileDialog {
public:
    FileChooser(ULONG templateId, const char* initialName) : CFileDialog(templateId, initialName) {}
    ~FileChooser() override;
    bool HookMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) override;
};

// A file to write, for example a project file; it need not exist yet.
class SaveFileChooser : public FileChooser {
public:
    SaveFileChooser(ULONG templateId, const char* initialName) : FileChooser(templateId, initialName) {}
    bool IsOpenDialog() const override { return false; }
};

// A directory; the dialog starts in directory (the current one when none is given).
class DirectoryChooser : public CFileDialog {
public:
    DirectoryChooser(ULONG templateId, const char* directory);
    ~DirectoryChooser() override;
    bool HookMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) override;
};
