// Shared fixture of the window class library tests: the GUI thread fixture with the test
// resources, and a message box hook that records what it was shown.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "pm/pm.h"
#include "pm/pmtest.h"
#include "testsupport/gui_test.h"

namespace wltest {

// Dialog templates.
constexpr USHORT DLG_CONTROLS = 700;  // top-level, title bar, the standard controls the wrappers use
constexpr USHORT DLG_PAGE = 701;      // child dialog without frame controls
constexpr USHORT DLG_BOOK = 702;      // top-level frame that has no notebook control
constexpr USHORT DLG_MISSING = 799;   // no such template
// Like DLG_BOOK, each with its own help subtable (see winlib_resources.cpp).
constexpr USHORT DLG_BOOK_HELP_MATCH = 703;
constexpr USHORT DLG_BOOK_HELP_OTHER = 704;
constexpr USHORT DLG_BOOK_HELP_UNENDED = 705;
constexpr USHORT DLG_BOOK_HELP_WIDE = 706;
constexpr USHORT DLG_BOOK_HELP_NONE = 707;

constexpr USHORT MENU_TEST = 70;

// Controls of DLG_CONTROLS.
constexpr USHORT ID_ENTRY = 801;
constexpr USHORT ID_MLE = 802;
constexpr USHORT ID_LIST = 803;
constexpr USHORT ID_COMBO = 804;
constexpr USHORT ID_CHECK = 805;
constexpr USHORT ID_RADIO_A1 = 810;
constexpr USHORT ID_RADIO_A2 = 811;
constexpr USHORT ID_RADIO_A3 = 812;
constexpr USHORT ID_RADIO_B1 = 813;
constexpr USHORT ID_RADIO_B2 = 814;
constexpr USHORT ID_TEXT = 820;
constexpr USHORT ID_NOTEBOOK = 830;  // named by DLG_BOOK's users, absent from it

// Controls of DLG_PAGE.
constexpr USHORT ID_PAGE_TEXT = 840;

// Menu items.
constexpr USHORT CMD_FILE = 10;
constexpr USHORT CMD_START = 20;
constexpr USHORT CMD_EXIT = 13;

// Strings.
constexpr USHORT STR_VALUE = 500;  // "Value %d of %s"
constexpr USHORT STR_HELP_MISSING = 10000;
constexpr USHORT HELP_TABLE = 1;
constexpr USHORT HLP_CONTROLS = 30000;  // extended help of DLG_CONTROLS

constexpr const char* TEMPLATE_FONT = "9.WarpSans";

void RegisterResources();

}  // namespace wltest

class WinlibTest : public testsupport::GuiTest {
protected:
    WinlibTest() : GuiTest(&wltest::RegisterResources) {}
};

// What the message box hook saw, and how it answers.
struct BoxLog {
    std::mutex mu;
    std::vector<std::string> texts;
    std::vector<std::string> captions;
    std::vector<ULONG> styles;
    std::vector<ULONG> helpIds;
    std::vector<bool> onGui;
    ULONG answer = MBID_OK;

    static ULONG Hook(const PmMessageBoxInfo& info, void* user)
    {
        auto* log = static_cast<BoxLog*>(user);
        std::lock_guard<std::mutex> lock(log->mu);
        log->texts.push_back(info.text ? info.text : "");
        log->captions.push_back(info.caption ? info.caption : "");
        log->styles.push_back(info.style);
        log->helpIds.push_back(info.helpId);
        log->onGui.push_back(info.onGuiThread);
        return log->answer;
    }
    void Install() { PmTestSetMessageBoxHook(&BoxLog::Hook, this); }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mu);
        return texts.size();
    }
};
