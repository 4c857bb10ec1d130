// The notebook's status lines outside a run: why Start is not available.
#include <string>

#include "burndeck/burndeck_resources.h"
#include "jobs/job_engine.h"
#include "pm/pmctl.h"

#include "ui/progress_page.h"
#include "ui/tasks_page.h"
#include "ui_fixture.h"

namespace {

const std::string kNoTitleSet = "Add a title set to start.";
const std::string kNoName = "Name the project to start.";
const std::string kBadName = "The project name may not be \".\", \"..\" or contain \"/\".";
const std::string kNoVideoTs = "No VIDEO_TS folder in the project folder to burn.";
const std::string kNoDevice = "Set the device address in Configure to start.";

class UiStatus : public UiTest {
protected:
    std::string Status(int page)
    {
        char buffer[128] = "unset";
        BOOKTEXT text{buffer, sizeof buffer};
        WinSendMsg(Main()->Notebook.Handle(), BKM_QUERYSTATUSLINETEXT, MPFROMULONG(Main()->GetPage(page)->PageId),
                   &text);
        return buffer;
    }
    void MakeVideoTs(const std::string& project)
    {
        ASSERT_TRUE(testsupport::MakeDirs(dir + "/" + project + "/VIDEO_TS"));
        ASSERT_TRUE(testsupport::WriteFile(dir + "/" + project + "/VIDEO_TS/VIDEO_TS.IFO", "ifo"));
    }
};

}  // namespace

// The Tasks page tells, as the user changes it, what Start would be missing.
TEST_F(UiStatus, TheTasksPageSaysWhyStartIsNotAvailableUntilNothingIsMissing)
{
    StartApp(true);
    TasksPage* tasks = Main()->Tasks();
    HWND page = tasks->Window;
    HWND project = WinWindowFromID(page, bdres::ID_PROJECT);
    EXPECT_EQ(Status(kTasksPage), kNoTitleSet);   // from the start
    ASSERT_TRUE(testsupport::WriteFile(dir + "/trip01.mpg", "x"));
    ASSERT_TRUE(tasks->AddTitleSet((dir + "/trip01.mpg").c_str()));
    EXPECT_EQ(Status(kTasksPage), "");   // the project name of the settings

    struct Step {
        const char* name;
        LONG action;
        std::string status;
    } steps[] = {
        {".", 0, kBadName},   {"..", 2, kBadName},   {"a/b", 0, kBadName}, {"Trip", 0, ""},
        {"Trip", 1, kNoVideoTs}, {"", 1, kNoName}, {"", 3, ""},         {"", 4, ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.name) + " / action " + std::to_string(s.action));
        ASSERT_TRUE(PmTestChooseItem(WinWindowFromID(page, bdres::ID_ACTION), s.action));
        WinSetWindowText(project, "");
        ASSERT_TRUE(PmTestType(project, s.name));
        EXPECT_EQ(Status(kTasksPage), s.status);
    }

    // A burn finds the folder once it holds a file structure; without a device nothing starts.
    ASSERT_TRUE(PmTestChooseItem(WinWindowFromID(page, bdres::ID_ACTION), 1));
    ASSERT_TRUE(PmTestType(project, "Trip"));
    ASSERT_NO_FATAL_FAILURE(MakeVideoTs("Trip"));
    tasks->Refresh();
    EXPECT_EQ(Status(kTasksPage), "");
    Main()->Record().DevAddr[0] = '\0';
    tasks->Refresh();
    EXPECT_EQ(Status(kTasksPage), kNoDevice);
}

// The Progress page tells it from what the Tasks page committed, by the rule Start follows;
// during a run the action text the run shows stays.
TEST_F(UiStatus, TheProgressPageSaysWhyStartIsGreyedAndARunKeepsItsActionText)
{
    StartApp(true);
    ProgressPage* progress = Main()->Progress();
    ProjectRecord& record = Main()->Record();
    ASSERT_NO_FATAL_FAILURE(MakeVideoTs("Done"));
    HWND start = WinWindowFromID(progress->Window, bdres::ID_START);
    struct Case {
        const char* devAddr;
        std::uint32_t selected;
        std::uint32_t titles;
        const char* folder;
        std::string status;
    } cases[] = {
        {"0,1,0", kActionCreate, 0, "Trip", kNoTitleSet},
        {"0,1,0", kActionCreateAndBurn, 1, "", kNoName},
        {"0,1,0", kActionBurn, 0, "Trip", kNoVideoTs},
        {"0,1,0", kActionBurn, 0, "Done", ""},
        {"0,1,0", 0, 1, "Trip", "Choose an action to start."},
        {"", kActionBlank, 0, "", kNoDevice},
        {"0,1,0", kActionCreate, 1, "Trip", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        CopyField(record.DevAddr, c.devAddr);
        CopyField(record.FolderName, c.folder);
        record.SelectedActions = c.selected;
        record.TitleCount = c.titles;
        progress->Refresh();
        EXPECT_EQ(Status(kProgressPage), c.status);
        EXPECT_EQ(WinIsWindowEnabled(start) != FALSE, c.status.empty());
    }

    record.TitleCount = 0;
    Main()->SetPageStatus(kProgressPage, "Create file structure");
    record.RunningActions = kActionCreate;
    progress->Refresh();
    EXPECT_EQ(Status(kProgressPage), "Create file structure");
    record.RunningActions = 0;
}
