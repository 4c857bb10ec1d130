// Shared fixture of the window-system tests: the GUI thread fixture with the demo resources,
// and a recorder of the messages a window procedure saw.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "demo/demo_resources.h"
#include "pm/pm.h"
#include "pm/pmtest.h"
#include "testsupport/gui_test.h"

class PmTest : public testsupport::GuiTest {
protected:
    PmTest() : GuiTest(&demo::RegisterResources) {}
};

// Records what a window procedure saw.
struct Seen {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
};

struct Recorder {
    std::mutex mu;
    std::vector<Seen> seen;
    void Add(HWND h, ULONG m, MPARAM a, MPARAM b)
    {
        std::lock_guard<std::mutex> lock(mu);
        seen.push_back({h, m, a, b});
    }
    std::vector<Seen> Of(ULONG msg)
    {
        std::lock_guard<std::mutex> lock(mu);
        std::vector<Seen> out;
        for (const Seen& s : seen)
            if (s.msg == msg)
                out.push_back(s);
        return out;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mu);
        seen.clear();
    }
};

// What RecordingDlgProc saw; each fixture that uses it clears it in its SetUp.
inline Recorder g_rec;

// Records every message, then leaves it to the default dialog procedure.
inline MRESULT RecordingDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    g_rec.Add(hwnd, msg, mp1, mp2);
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// The dialog with every control kind, loaded with RecordingDlgProc and not yet shown; it is
// destroyed after each test.
class PmAllControlsTest : public PmTest {
protected:
    void SetUp() override
    {
        PmTest::SetUp();
        g_rec.Clear();
        dlg = WinLoadDlg(HWND_DESKTOP, 0, RecordingDlgProc, 0, demo::DLG_ALLCONTROLS, nullptr);
        ASSERT_NE(dlg, 0u);
    }
    void TearDown() override
    {
        WinDestroyWindow(dlg);
        PmTest::TearDown();
    }
    HWND dlg = 0;
};
