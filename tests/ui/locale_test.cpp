// Sizes and times where the user reads them follow the user's locale, on the real window; the
// log file keeps its own form, and arguments for the tools keep theirs.
#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "burndeck/burndeck_resources.h"
#include "pm/pmtestsys.h"
#include "process/arg_vector.h"
#include "testsupport/scoped_env.h"
#include "ui/log_page.h"
#include "ui/tasks_page.h"

namespace {

void AfternoonClock(CTIME* time) { *time = CTIME{14, 3, 7, 0}; }

// Every line is logged at 14:03:07 while the object lives.
struct AfternoonLog {
    AfternoonLog() { SetLogClock(&AfternoonClock); }
    ~AfternoonLog() { SetLogClock(nullptr); }
};

std::string Cell(HWND list, LONG row, LONG column)
{
    char text[128] = "?";
    EXPECT_TRUE(PmTestContainerCell(list, row, column, sizeof text, text)) << row;
    return text;
}

}  // namespace

TEST_F(UiTest, ShownSizesAndLogTimesFollowTheLocaleButTheLogFileAndToolArgumentsDoNot)
{
    testsupport::ScopedEnv all("LC_ALL", "de_DE.UTF-8");
    const AfternoonLog clock;
    StartApp(true);
    TasksPage* tasks = Main()->Tasks();

    // A title set of 1234 MiB (sparse): its Size cell is grouped as German writes numbers.
    ASSERT_TRUE(testsupport::MakeSizedFile(dir + "/trip01.mpg", 1234ll << 20));
    ASSERT_TRUE(tasks->AddTitleSet((dir + "/trip01.mpg").c_str()));
    HWND titles = WinWindowFromID(tasks->Window, bdres::ID_TITLE_LIST);
    EXPECT_EQ(Cell(titles, 0, 3), "1.234");

    // A project folder whose structure (4482 MiB) does not fit a disc of 4000 MiB, as after a run.
    Main()->Record().DiscSize = 4000;
    ASSERT_TRUE(testsupport::MakeSizedFile(dir + "/Holiday/VIDEO_TS/VTS_01_1.VOB", 4482ll << 20));
    WinSetDlgItemText(tasks->Window, bdres::ID_PROJECT, "Holiday");
    tasks->MeasureAgain();
    char space[32] = {};
    WinQueryDlgItemText(tasks->Window, bdres::ID_DISK_SPACE, sizeof space, space);
    EXPECT_STREQ(space, "4.482/4.000");

    // Each line's time as the locale in force when the list shows it writes a time of day.
    struct Case {
        const char* locale;
        const char* shown;
    } cases[] = {
        {"de_DE.UTF-8", "14:03:07"},
        {"en_US.UTF-8", "02:03:07 PM"},
        {"ja_JP.UTF-8", "14時03分07秒"},
        {"xx_YY.UTF-8", "14:03:07"},  // not installed
    };
    HWND log = WinWindowFromID(Main()->Log()->Window, bdres::ID_LOG_LIST);
    std::string file;
    LONG row = 0;
    for (const Case& c : cases) {
        testsupport::ScopedEnv locale("LC_ALL", c.locale);
        Main()->Log()->AddLine(c.locale);
        Main()->FlushLog();
        EXPECT_EQ(Cell(log, row, 0), c.shown) << c.locale;
        EXPECT_EQ(Cell(log, row, 1), c.locale);
        file += std::string("14.03.07  ") + c.locale + "\n";
        ++row;
    }
    EXPECT_EQ(ReadFile(dir + "/BURNDECK.LOG"), file);

    // The window system takes the user's locale for the process; numbers in the tools'
    // arguments still have a decimal point.
    ArgVector args("ffmpeg");
    args.Addf("%.3f", 12.5);
    EXPECT_EQ(args.Text(), "12.500");
}
