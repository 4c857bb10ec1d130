// Every dialog fits the screen it opens on: its frame lies inside the screen's available area
// and each of its controls can be brought into view. CTest runs this at both scales on the
// screen sizes of small and middling laptops (see CMakeLists.txt).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "burndeck/burndeck_resources.h"
#include "ui_fixture.h"

namespace {

std::string Describe(const RECTL& r)
{
    return std::to_string(r.xLeft) + "," + std::to_string(r.yBottom) + " to " + std::to_string(r.xRight) + "," +
        std::to_string(r.yTop);
}

// The visible controls below `hwnd` that cannot be brought into view, by id and text.
void CollectUnreachable(HWND hwnd, std::vector<std::string>* out, int* seen)
{
    for (HWND child = WinQueryWindow(hwnd, QW_TOP); child; child = WinQueryWindow(child, QW_NEXT)) {
        // The frame's own controls (title bar, system menu) are the window manager's.
        if (!WinIsWindowVisible(child) || WinQueryWindowUShort(child, QWS_ID) >= 0x8000)
            continue;
        ++*seen;
        if (!PmTestControlReachable(child)) {
            char text[64] = {};
            WinQueryWindowText(child, sizeof text, text);
            out->push_back(std::to_string(WinQueryWindowUShort(child, QWS_ID)) + " " + text);
        }
    }
}

TEST_F(UiTest, EveryDialogFitsTheAvailableScreenAndEachControlCanBeReached)
{
    const char* scale = std::getenv("QT_SCALE_FACTOR");
    SCOPED_TRACE(std::string("QT_SCALE_FACTOR=") + (scale ? scale : "unset"));
    StartApp(true);
    struct Dialog {
        USHORT id;
        const char* name;
    };
    const Dialog dialogs[] = {
        {bdres::DLG_CONFIGURE, "Configure"},  {bdres::DLG_DEVICE, "device selection"},
        {bdres::DLG_ABOUT, "About"},          {bdres::DLG_LABEL, "title set label"},
        {bdres::DLG_PREVIEW, "menu preview"}, {bdres::DLG_SUBTITLES, "subtitle files"},
    };
    HWND mainFrame = Main()->Frame ? Main()->Frame : Main()->Window;
    std::vector<std::pair<HWND, std::string>> windows = {{mainFrame, "main window"}};
    for (const Dialog& d : dialogs) {
        HWND hwnd = WinLoadDlg(HWND_DESKTOP, Main()->Window, WinDefDlgProc, 0, d.id, nullptr);
        ASSERT_NE(hwnd, 0u) << d.name;
        WinShowWindow(hwnd, TRUE);
        windows.emplace_back(hwnd, d.name);
    }
    PmTestPump(50);
    for (const auto& [hwnd, name] : windows) {
        SCOPED_TRACE(name);
        RECTL frame{}, room{};
        ASSERT_TRUE(PmTestFrameOnScreen(hwnd, &frame, &room));
        EXPECT_GE(frame.xLeft, room.xLeft) << Describe(frame) << " in " << Describe(room);
        EXPECT_GE(frame.yBottom, room.yBottom) << Describe(frame) << " in " << Describe(room);  // the top edge
        EXPECT_LE(frame.xRight, room.xRight) << Describe(frame) << " in " << Describe(room);
        EXPECT_LE(frame.yTop, room.yTop) << Describe(frame) << " in " << Describe(room);
        std::vector<std::string> unreachable;
        int seen = 0;
        CollectUnreachable(hwnd == mainFrame ? Main()->Window : hwnd, &unreachable, &seen);
        EXPECT_GE(seen, 1);
        EXPECT_TRUE(unreachable.empty()) << testing::PrintToString(unreachable);
    }
    for (std::size_t i = 1; i < windows.size(); ++i)
        WinDestroyWindow(windows[i].first);
}

}  // namespace

namespace {

// A box asked for while a dialog is the active window (Configure's Propose finding no device)
// belongs to that dialog, so it stays above it rather than above the main window behind it.
TEST_F(UiTest, ABoxOpenedOverADialogBelongsToTheDialog)
{
    StartApp(true);
    struct Owners {
        std::vector<HWND> owners;
        static ULONG Hook(const PmMessageBoxInfo& info, void* user)
        {
            static_cast<Owners*>(user)->owners.push_back(info.owner);
            return MBID_OK;
        }
    } seen;
    PmTestSetMessageBoxHook(&Owners::Hook, &seen);
    HWND configure = WinLoadDlg(HWND_DESKTOP, Main()->Window, WinDefDlgProc, 0, bdres::DLG_CONFIGURE, nullptr);
    ASSERT_NE(configure, 0u);
    WinSetWindowPos(configure, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ACTIVATE);
    ASSERT_TRUE(PumpUntil([&] { return WinQueryActiveWindow(HWND_DESKTOP) == configure; }, 10000));
    GetApp()->ErrorBox(kDeckCaption, 0, "No device found !");
    WinDestroyWindow(configure);
    ASSERT_TRUE(PumpUntil([&] { return WinQueryActiveWindow(HWND_DESKTOP) != configure; }, 10000));
    GetApp()->ErrorBox(kDeckCaption, 0, "Another");
    PmTestSetMessageBoxHook(&BoxAnswers::Hook, &boxes);
    HWND mainFrame = Main()->Frame ? Main()->Frame : Main()->Window;
    ASSERT_EQ(seen.owners.size(), 2u);
    EXPECT_EQ(seen.owners[0], configure);
    // With the dialog gone, the main window owns the boxes again.
    EXPECT_TRUE(seen.owners[1] == Main()->Window || seen.owners[1] == mainFrame) << seen.owners[1];
}

}  // namespace
