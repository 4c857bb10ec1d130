// Standard file dialog: where it starts, what it filters, what it returns, its hook procedure.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "pm/pmtestsys.h"
#include "pm_fixture.h"
#include "testsupport/temp_dir.h"

namespace {

// The standard file dialog is run for real on a temporary folder, with a callback answering in
// place of the user. SetUp installs Answer with the fixture's Seen; a test prepares a FILEDLG,
// sets the answer and calls WinFileDlg, which returns once the dialog has ended. Then both sides
// are compared: what the callback was shown, and what the record holds. Some tests also put their
// own dialog procedure in the record, which reports through globals and hands messages on to
// WinDefFileDlgProc.
struct Seen {
    int calls = 0;
    std::string title, directory, pattern;
    bool directoryPicker = false;
    const char* answer = nullptr;
    bool pressF1 = false;  // asks the open dialog for help before answering
};

// Called while the dialog is open. The texts are copied into strings, so the test can compare them
// after the dialog is gone. A null answer cancels.
const char* Answer(const PmFileDlgInfo& info, void* user)
{
    auto* seen = static_cast<Seen*>(user);
    ++seen->calls;
    seen->title = info.title;
    seen->directory = info.directory;
    seen->pattern = info.pattern;
    seen->directoryPicker = info.directoryPicker;
    // F1 is pressed before the answer is returned, while there is still a dialog to receive it.
    if (seen->pressF1)
        PmTestKey(info.hwnd, VK_F1);
    return seen->answer;
}

// These are globals because a dialog procedure gets no user pointer. SetUp resets them for each
// test.
std::vector<ULONG> g_hookMessages;
bool g_hookSawItsRecord = false;
bool g_hookTakesOk = false;

MRESULT Hook(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // Messages are noted before any handling, so the first entry is truly the first message the
    // procedure got.
    g_hookMessages.push_back(msg);
    auto* fd = static_cast<FILEDLG*>(WinQueryWindowPtr(hwnd, QWL_USER));
    if (msg == WM_INITDLG)
        g_hookSawItsRecord = fd && mp2 == fd && fd->ulUser == 0x1234u;
    // When the hook takes over OK it must do the whole job: fill in the name, set the result and
    // dismiss the dialog. Returning here keeps the default procedure from replacing the name with
    // the picked file.
    if (g_hookTakesOk && msg == WM_COMMAND && SHORT1FROMMP(mp1) == DID_OK) {
        std::strcpy(fd->szFullFile, "chosen by the hook");
        fd->lReturn = DID_OK;
        WinDismissDlg(hwnd, DID_OK);
        return nullptr;
    }
    return WinDefFileDlgProc(hwnd, msg, mp1, mp2);
}

class PmFileDlg : public PmTest {
protected:
    void SetUp() override
    {
        PmTest::SetUp();
        ASSERT_TRUE(testsupport::WriteFile(dir + "/a01.mpg", "x"));
        ASSERT_TRUE(testsupport::WriteFile(dir + "/notes.txt", "x"));
        // Two names contain quote characters themselves, so a typed name with quotes has to be
        // checked against real files and not just stripped.
        ASSERT_TRUE(testsupport::WriteFile(dir + "/say \"hi\" 01.mpg", "x"));
        ASSERT_TRUE(testsupport::WriteFile(dir + "/\"quoted\"01.mpg", "x"));
        ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
        PmTestSetFileDlgHook(Answer, &seen);
        g_hookMessages.clear();
        g_hookTakesOk = false;
        g_hookSawItsRecord = false;
    }
    void TearDown() override
    {
        // The callback holds a pointer to this fixture's seen, so it is removed before the fixture
        // goes away.
        PmTestSetFileDlgHook(nullptr, nullptr);
        PmTest::TearDown();
    }
    FILEDLG Dialog(USHORT templateId, const std::string& start)
    {
        // Zero initialisation leaves the dialog procedure and the file list null; tests that want
        // them set them afterwards.
        FILEDLG fd{};
        fd.cbSize = sizeof fd;
        fd.fl = FDS_CENTER | FDS_OPEN_DIALOG | (templateId ? FDS_CUSTOM : 0);
        fd.usDlgId = templateId;
        // The start name is cut to the buffer's size if it is longer, and is always terminated.
        std::snprintf(fd.szFullFile, sizeof fd.szFullFile, "%s", start.c_str());
        return fd;
    }
    static std::string Backslashed(std::string s)
    {
        for (char& c : s)
            if (c == '/')
                c = '\\';
        return s;
    }
    // The folder must be declared before dir, because members are initialised in that order and
    // dir takes its path from it.
    const testsupport::TempDir scratch{"pm-filedlg"};
    const std::string dir = scratch.Path();
    Seen seen;
};

TEST_F(PmFileDlg, PickersStartWhereToldAndReturnAFullPath)
{
    struct Case {
        const char* what;
        USHORT templateId;
        std::string start;
        const char* answer;
        const char* title;
        const char* pattern;
        bool directoryPicker;
        LONG result;
        std::string chosen;
    };
    const std::string sub = dir + "/sub";
    const std::string notes = dir + "/notes.txt";
    // The start name is split at its last separator: the folder part is where the dialog opens,
    // and *01.mpg is its filter. The directory picker reports an empty filter. An answer that
    // names no existing file cannot end the dialog with OK, so those cases expect a cancel.
    const Case cases[] = {
        {"file, start written with backslashes", demo::DLG_FILEPICKER, Backslashed(dir + "/*01.mpg"), "a01.mpg",
         "Select a file", "*01.mpg", false, DID_OK, dir + "/a01.mpg"},
        {"file given as a full path", demo::DLG_FILEPICKER, dir + "/*.txt", notes.c_str(), "Select a file", "*.txt",
         false, DID_OK, dir + "/notes.txt"},
        {"directory", demo::DLG_DIRPICKER, dir + "/*", sub.c_str(), "Choose a directory", "", true, DID_OK, sub},
        {"cancel", demo::DLG_FILEPICKER, dir + "/*01.mpg", nullptr, "Select a file", "*01.mpg", false, DID_CANCEL,
         dir + "/*01.mpg"},
        {"a typed name with quotes inside", demo::DLG_FILEPICKER, dir + "/*01.mpg", "say \"hi\" 01.mpg",
         "Select a file", "*01.mpg", false, DID_OK, dir + "/say \"hi\" 01.mpg"},
        {"a typed name in quotes of its own", demo::DLG_FILEPICKER, dir + "/*01.mpg", "\"quoted\"01.mpg",
         "Select a file", "*01.mpg", false, DID_OK, dir + "/\"quoted\"01.mpg"},
        {"nor a typed name with quotes that names nothing", demo::DLG_FILEPICKER, dir + "/*01.mpg", "say \"ho\" 01.mpg",
         "Select a file", "*01.mpg", false, DID_CANCEL, dir + "/*01.mpg"},
        {"a file that does not exist cannot be chosen", demo::DLG_FILEPICKER, dir + "/*.mpg", "b01.mpg",
         "Select a file", "*.mpg", false, DID_CANCEL, dir + "/*.mpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seen.answer = c.answer;
        FILEDLG fd = Dialog(c.templateId, c.start);
        // The return value only tells that a dialog was shown, so it is nonzero for a cancel too;
        // the outcome is in lReturn.
        EXPECT_NE(WinFileDlg(HWND_DESKTOP, 0, &fd), 0u);
        EXPECT_EQ(seen.title, c.title);
        EXPECT_EQ(seen.directory, dir);
        EXPECT_EQ(seen.pattern, c.pattern);
        EXPECT_EQ(seen.directoryPicker, c.directoryPicker);
        EXPECT_EQ(fd.lReturn, c.result);
        // After a cancel the name must be the start text, unchanged, wildcard included.
        EXPECT_EQ(std::string(fd.szFullFile), c.result == DID_OK ? c.chosen : c.start);
    }
}

// Records the message box and cancels the picker under it.
ULONG CancelPickerUnderBox(const PmMessageBoxInfo& info, void* user)
{
    *static_cast<std::string*>(user) = info.text ? info.text : "";
    // The cancel is posted, not sent, so it waits in the queue until the box has closed and the
    // picker handles messages again. Without it the picker would stay open and WinFileDlg would
    // not return.
    WinPostMsg(info.owner, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
    return MBID_OK;
}

TEST_F(PmFileDlg, ANameTooLongForTheRecordIsRefusedAndThePickerStaysOpen)
{
    // A real folder whose full path is longer than szFullFile holds.
    const std::string deep = dir + "/" + std::string(200, 'd') + "/" + std::string(100, 'e');
    ASSERT_TRUE(testsupport::MakeDirs(deep));
    // Equal length is already too long, because the terminating zero needs a place as well.
    ASSERT_GE(deep.size(), sizeof(FILEDLG::szFullFile));
    std::string boxText;
    PmTestSetMessageBoxHook(CancelPickerUnderBox, &boxText);
    seen.answer = deep.c_str();
    FILEDLG fd = Dialog(demo::DLG_DIRPICKER, dir + "/*");
    EXPECT_NE(WinFileDlg(HWND_DESKTOP, 0, &fd), 0u);
    // The hook points at the local boxText, so it must be gone before this test returns.
    PmTestSetMessageBoxHook(nullptr, nullptr);
    EXPECT_EQ(boxText, "The name is too long (at most 259 characters):\n" + deep);
    EXPECT_EQ(fd.lReturn, static_cast<LONG>(DID_CANCEL)) << "ended by the user, not by the refused name";
    EXPECT_EQ(std::string(fd.szFullFile), dir + "/*") << "the record keeps its start name";
}

// An owner that destroys itself when told to, and a dialog hook that tells it once the
// dialog is up.
MRESULT SelfDestroyingOwner(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // The window destroys itself on its own message, so the destruction runs in the normal
    // dispatching of the dialog's loop.
    if (msg == WM_USER) {
        WinDestroyWindow(hwnd);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}
// Must be set before WinFileDlg is called, since DestroyOwnerOnInit reads it while the dialog
// starts.
HWND g_doomedOwner = 0;
MRESULT DestroyOwnerOnInit(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_INITDLG)
        WinPostMsg(g_doomedOwner, WM_USER, nullptr, nullptr);
    return WinDefFileDlgProc(hwnd, msg, mp1, mp2);
}

TEST_F(PmFileDlg, AnOwnerThatGoesAwayEndsTheDialogAsCancelled)
{
    PmTestSetFileDlgHook(nullptr, nullptr);  // nobody answers: only the owner's end can close it
    ASSERT_TRUE(WinRegisterClass(hab, "PmTestDoomedOwner", SelfDestroyingOwner, 0, 0));
    g_doomedOwner = WinCreateWindow(HWND_DESKTOP, "PmTestDoomedOwner", "", WS_VISIBLE, 10, 10, 200, 100, 0, HWND_TOP, 1,
                                    nullptr, nullptr);
    ASSERT_NE(g_doomedOwner, 0u);
    FILEDLG fd = Dialog(demo::DLG_FILEPICKER, dir + "/*.mpg");
    fd.pfnDlgProc = DestroyOwnerOnInit;
    alarm(60);  // a dialog that never ends stops the test program instead of hanging it
    WinFileDlg(HWND_DESKTOP, g_doomedOwner, &fd);
    // Cancels the pending alarm, which would otherwise end the program during a later test.
    alarm(0);
    EXPECT_FALSE(WinIsWindow(hab, g_doomedOwner));
    EXPECT_NE(fd.lReturn, static_cast<LONG>(DID_OK));
    EXPECT_EQ(std::string(fd.szFullFile), dir + "/*.mpg");
}

TEST_F(PmFileDlg, MissingTemplateShowsNothing)
{
    // The number belongs to no registered template. The call must return 0, give the reason in
    // lSRC and never reach the answering callback.
    FILEDLG fd = Dialog(4242, dir + "/*");
    EXPECT_EQ(WinFileDlg(HWND_DESKTOP, 0, &fd), 0u);
    EXPECT_EQ(fd.lSRC, FDS_ERR_NO_TEMPLATE);
    EXPECT_EQ(seen.calls, 0);
}

TEST_F(PmFileDlg, HookSeesTheDialogFirstAndMayTakeOverOk)
{
    // The same answer is given in both rounds. First the default procedure returns the picked
    // file's full path, then the hook's own text must come back instead.
    for (bool takesOk : {false, true}) {
        SCOPED_TRACE(takesOk);
        // Both rounds run within one test, so SetUp does not clear the list between them.
        g_hookMessages.clear();
        g_hookTakesOk = takesOk;
        seen.answer = "a01.mpg";
        seen.pressF1 = true;
        FILEDLG fd = Dialog(demo::DLG_FILEPICKER, dir + "/*.mpg");
        fd.pfnDlgProc = Hook;
        fd.ulUser = 0x1234u;
        EXPECT_NE(WinFileDlg(HWND_DESKTOP, 0, &fd), 0u);
        ASSERT_FALSE(g_hookMessages.empty());
        EXPECT_EQ(g_hookMessages.front(), static_cast<ULONG>(WM_INITDLG));
        EXPECT_TRUE(g_hookSawItsRecord);
        EXPECT_NE(std::find(g_hookMessages.begin(), g_hookMessages.end(), static_cast<ULONG>(WM_COMMAND)),
                  g_hookMessages.end());
        EXPECT_NE(std::find(g_hookMessages.begin(), g_hookMessages.end(), static_cast<ULONG>(WM_HELP)),
                  g_hookMessages.end());  // F1 in the dialog
        EXPECT_EQ(fd.lReturn, static_cast<LONG>(DID_OK));
        EXPECT_EQ(std::string(fd.szFullFile), takesOk ? std::string("chosen by the hook") : dir + "/a01.mpg");
    }
}

}  // namespace

// This test stands outside the unnamed namespace. Here the plain name Seen would be ambiguous with
// the struct of that name in pm_fixture.h, so only the member seen is used.
TEST_F(PmFileDlg, MultipleSelectionReturnsEveryChosenFileInTheListAsGiven)
{
    ASSERT_TRUE(testsupport::WriteFile(dir + "/b01.mpg", "x"));
    struct Case {
        const char* what;
        const char* answer;
        std::vector<std::string> chosen;
    };
    // Several names are given in quotes with a space between them. The result keeps the order
    // typed, b01 before a01, and is not sorted.
    const Case cases[] = {
        {"two names", "\"b01.mpg\" \"a01.mpg\"", {dir + "/b01.mpg", dir + "/a01.mpg"}},
        {"one name", "a01.mpg", {dir + "/a01.mpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FILEDLG fd = Dialog(demo::DLG_FILEPICKER, dir + "/*");
        fd.fl |= FDS_MULTIPLESEL;
        seen.answer = c.answer;
        ASSERT_NE(WinFileDlg(HWND_DESKTOP, 0, &fd), 0u);
        ASSERT_EQ(fd.lReturn, static_cast<LONG>(DID_OK));
        std::vector<std::string> chosen;
        for (ULONG i = 0; i < fd.ulFQFCount; ++i)
            chosen.emplace_back(fd.papszFQFilename[i]);
        EXPECT_EQ(chosen, c.chosen);
        // The list ends with a null entry behind the counted ones, so it can be walked without the
        // count.
        EXPECT_EQ(fd.papszFQFilename[fd.ulFQFCount], nullptr);
        // The single name field holds the first chosen file, also when there are several.
        EXPECT_EQ(std::string(fd.szFullFile), c.chosen.front());
        // The caller owns the list and frees it after the last read, once for each dialog.
        WinFreeFileDlgList(fd.papszFQFilename);
    }
    // Without the style the list stays empty.
    FILEDLG fd = Dialog(demo::DLG_FILEPICKER, dir + "/*");
    seen.answer = "a01.mpg";
    ASSERT_NE(WinFileDlg(HWND_DESKTOP, 0, &fd), 0u);
    EXPECT_EQ(fd.papszFQFilename, nullptr);
    EXPECT_EQ(fd.ulFQFCount, 0u);
}
