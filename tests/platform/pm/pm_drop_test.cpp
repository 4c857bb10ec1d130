// Files dropped from the desktop: who takes a drop, who is told, and what the message carries.
#include <string>
#include <vector>

#include "pm_fixture.h"

namespace {

// Simulates file drops on a dialog and its controls and checks which window hears of them and with
// which paths. The tests call PmTestDropFiles or PmTestDropUriList on a window, DropProc turns a
// DM_DROPFILES message into a Dropped record, and the tests compare g_drops with the result they
// expect. That list is shared by the tests, so SetUp empties it, and the loops over cases empty it
// again before the next drop.
struct Dropped {
    HWND receiver;
    USHORT id;
    std::vector<std::string> paths;
};
std::vector<Dropped> g_drops;

MRESULT DropProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == DM_DROPFILES) {
        auto* info = static_cast<const DROPFILES*>(mp2);
        // The id in mp1 tells where the drop was taken: ID_LIST for the list, the dialog's own id
        // when the dialog took it itself.
        Dropped d{hwnd, SHORT1FROMMP(mp1), {}};
        // The names are copied into strings, so a record stays valid however long the DROPFILES
        // block lives.
        for (ULONG i = 0; i < info->cFiles; ++i)
            d.paths.push_back(info->apszFiles[i]);
        g_drops.push_back(d);
        return nullptr;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class PmDrop : public PmTest {
protected:
    void SetUp() override
    {
        PmTest::SetUp();
        g_drops.clear();
        dlg = WinLoadDlg(HWND_DESKTOP, 0, DropProc, 0, demo::DLG_ALLCONTROLS, nullptr);
        ASSERT_NE(dlg, 0u);
        WinShowWindow(dlg, TRUE);
        list = WinWindowFromID(dlg, demo::ID_LIST);
        check = WinWindowFromID(dlg, demo::ID_CHECK);
    }
    void TearDown() override
    {
        WinDestroyWindow(dlg);
        PmTest::TearDown();
    }
    BOOL DropPaths(HWND on, const std::vector<const char*>& paths)
    {
        return PmTestDropFiles(on, paths.data(), static_cast<ULONG>(paths.size()));
    }
    HWND dlg = 0, list = 0, check = 0;
};

TEST_F(PmDrop, AControlThatAcceptsTellsItsOwnerAndADialogIsToldItself)
{
    ASSERT_TRUE(WinAcceptDrop(list, TRUE));
    // With both windows accepting, the ID_LIST expected below proves that the list took its drop
    // and the dialog was only told.
    ASSERT_TRUE(WinAcceptDrop(dlg, TRUE));
    EXPECT_TRUE(DropPaths(list, {"/videos/b01.mpg", "/videos/a 01.mpg", "/videos/say \"hi\"01.mpg"}));
    // A control that accepts nothing itself passes the drop on to the dialog under it.
    EXPECT_TRUE(DropPaths(check, {"/videos/HOLIDAY"}));
    ASSERT_EQ(g_drops.size(), 2u);
    EXPECT_EQ(g_drops[0].receiver, dlg);
    EXPECT_EQ(g_drops[0].id, demo::ID_LIST);
    EXPECT_EQ(g_drops[0].paths,
              (std::vector<std::string>{"/videos/b01.mpg", "/videos/a 01.mpg", "/videos/say \"hi\"01.mpg"}));
    EXPECT_EQ(g_drops[1].receiver, dlg);
    EXPECT_EQ(g_drops[1].id, WinQueryWindowUShort(dlg, QWS_ID));
    EXPECT_EQ(g_drops[1].paths, std::vector<std::string>{"/videos/HOLIDAY"});
}

TEST_F(PmDrop, OnlyLocalFilesAreTakenAsAFileManagerWritesThem)
{
    ASSERT_TRUE(WinAcceptDrop(list, TRUE));
    struct Case {
        const char* what;
        const char* uriList;
        BOOL taken;
        std::vector<std::string> paths;
    };
    // The first case decodes the escapes: %20 becomes a space and %22 a double quote, so
    // a%2001.mpg must arrive as "a 01.mpg".
    const Case cases[] = {
        {"escaped names, comment lines and CR LF",
         "# from a file manager\r\nfile:///videos/a%2001.mpg\r\n"
         "file:///videos/%22hi%2201.mpg\r\n",
         TRUE,
         {"/videos/a 01.mpg", "/videos/\"hi\"01.mpg"}},
        {"other schemes are left out",
         "https://example.org/x01.mpg\r\nfile:///videos/b01.mpg\r\n",
         TRUE,
         {"/videos/b01.mpg"}},
        {"no local file at all is refused", "https://example.org/x01.mpg\r\n", FALSE, {}},
        {"plain text is refused", "not a list", FALSE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_drops.clear();
        EXPECT_EQ(PmTestDropUriList(list, c.uriList), c.taken);
        // This has to be an ASSERT, because g_drops[0] is read next.
        ASSERT_EQ(g_drops.size(), c.taken ? 1u : 0u);
        if (c.taken) {
            EXPECT_EQ(g_drops[0].paths, c.paths);
        }
    }
}

TEST_F(PmDrop, WindowsThatDoNotAcceptOrAreDisabledTakeNothing)
{
    struct Case {
        const char* what;
        BOOL acceptFirst, acceptThen;
        BOOL enabled;
    };
    const Case cases[] = {
        {"never accepted", FALSE, FALSE, TRUE},
        {"accepted, then no more", TRUE, FALSE, TRUE},
        {"accepted but disabled", TRUE, TRUE, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_drops.clear();
        WinAcceptDrop(list, c.acceptFirst);
        WinAcceptDrop(list, c.acceptThen);
        // One list window serves all the cases, so both the accept state and the enabled state are
        // set anew in each round.
        WinEnableWindow(list, c.enabled);
        EXPECT_FALSE(DropPaths(list, {"/videos/a01.mpg"}));
        EXPECT_TRUE(g_drops.empty());
    }
}

}  // namespace
