// The Configure dialog's choosers and Propose, and the Tasks page's Add, on the real dialogs with
// the file dialog answered through its test seam and a scripted device scan.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "burndeck/burndeck_resources.h"
#include "devices/aspi_scan.h"
#include "devices/aspi_scripted.h"
#include "devices/cdrom_drive.h"
#include "devices/devtest.h"
#include "pm/pmcnr.h"
#include "pm/pmtestsys.h"
#include "ui/configure_dialog.h"
#include "ui/tasks_page.h"
#include "ui_fixture.h"

namespace {

// Answers every file dialog with `answer` (nullptr: Cancel) and keeps what it was shown.
struct FileDlgAnswers {
    // The driver thread sets the answer and reads the count while file dialogs are being answered,
    // so the lists and the answer are used under this lock there.
    std::mutex mu;
    std::vector<PmFileDlgInfo> seen;
    // Entry i of both lists belongs to the i-th file dialog, counted from 0. A null directory or
    // pattern is kept as an empty text, so the two lists stay equally long.
    std::vector<std::string> directories, patterns;
    std::string answer;
    // While this is set the hook returns null and `answer` is not used, but the call is still
    // recorded and counted.
    bool cancel = false;
    static const char* Hook(const PmFileDlgInfo& info, void* user)
    {
        auto* self = static_cast<FileDlgAnswers*>(user);
        std::lock_guard<std::mutex> lock(self->mu);
        self->directories.push_back(info.directory ? info.directory : "");
        self->patterns.push_back(info.pattern ? info.pattern : "");
        // The pointer leads into `answer` itself and outlives the lock, so a test must not assign
        // a new answer until the dialog that asked has finished with the old one.
        return self->cancel ? nullptr : self->answer.c_str();
    }
    size_t Count()
    {
        // Takes the lock itself, so it must not be called by a thread that already holds `mu`: the
        // mutex is not recursive.
        std::lock_guard<std::mutex> lock(mu);
        return directories.size();
    }
};

std::string Cwd()
{
    char buffer[512];
    // getcwd returns null when the path and its end mark do not fit the 512 bytes; the result is
    // then an empty text.
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

bool EndsWithText(const std::string& text, const std::string& end)
{
    // The length is compared first because the subtraction is unsigned: with a text of 3
    // characters and an end of 5 it would wrap to a huge position and compare would throw.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string FieldText(HWND dlg, ULONG id)
{
    // The zeroed buffer reads as an empty text if the query writes nothing. Longer texts are
    // limited to the 300 bytes, end mark included.
    char text[300] = {};
    WinQueryDlgItemText(dlg, id, sizeof text, text);
    return text;
}

// Adds two test seams to the base fixture: file dialogs are answered from `files`, and a test can
// put a scripted driver under the device scan. Most tests open Configure on the GUI thread, act on
// it from the driver thread through Drive, and compare the collected values after the dialog has
// gone.
class UiDialogs : public UiTest {
protected:
    void SetUp() override
    {
        // The base fixture goes up first and comes down last, so the hook is set and cleared while
        // the rest of the fixture stands.
        UiTest::SetUp();
        PmTestSetFileDlgHook(&FileDlgAnswers::Hook, &files);
    }
    void TearDown() override
    {
        PmTestSetFileDlgHook(nullptr, nullptr);
        // Tests register drivers that live on their own stack. Clearing the pointer here covers a
        // test that left early through an ASSERT, so the next one does not start with a driver
        // that is gone.
        SetScanDriver(nullptr);
        UiTest::TearDown();
    }
    // Opens Configure from the menu command and runs fn on it from the driver thread; Cancel ends it.
    void WithConfigure(const std::function<void(HWND)>& fn)
    {
        // Posted, not sent: the dialog runs modally, so sending would not return until it was
        // closed, and Drive could never start the thread that is to close it.
        WinPostMsg(Main()->Window, WM_COMMAND, MPFROMSHORT(bdres::CMD_CONFIGURE), nullptr);
        Drive([&] {
            HWND dlg = WaitForWindow("Configure program");
            // An ASSERT inside a lambda returns from the lambda alone. The test body goes on after
            // Drive, so values collected here need start values that fail the later checks.
            ASSERT_NE(dlg, 0u);
            fn(dlg);
            WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
            // Waits for the window to go because tests find Configure by its title: a second
            // opening could otherwise pick up the dialog that is just closing.
            WaitUntil([&] { return !WinIsWindowVisible(dlg); });
        });
    }
    // Scripted recorders at targets 1, 2, ... of host 0, as the device scan will list them.
    static void AddRecorders(CScriptedAspiDriver& driver, int count)
    {
        // The address a device shows is "host,target,0": a count of 2 gives "0,1,0" and "0,2,0".
        // Targets start at 1, so the first recorder is not at "0,0,0".
        for (int i = 0; i < count; ++i) {
            ScriptedDevice device;
            device.target = static_cast<unsigned>(i + 1);
            device.vendor = "VENDOR";
            device.product = "DVD WRITER";
            device.revision = "1.0";
            driver.AddDevice(device);
        }
    }
    // From the driver thread: puts markers into the address and letter fields, presses Propose
    // and returns the device selection dialog (0 if it did not open).
    static HWND OpenDeviceSelection(HWND configure)
    {
        // No scripted recorder has the address 9,9,9 and no expected letter is X. A marker still
        // in its field therefore means that Propose left the field alone, while an empty field
        // means that it was cleared.
        WinSetDlgItemText(configure, bdres::ID_DEV_ADDR, "9,9,9");
        WinSetDlgItemText(configure, bdres::ID_DRV_LETTER, "X");
        // Posted because Propose runs the selection dialog modally: a sent message would hold the
        // driver thread until somebody closed the dialog this thread has yet to find.
        WinPostMsg(configure, WM_COMMAND, MPFROMSHORT(bdres::ID_PROPOSE), nullptr);
        return WaitForWindow("Select recording device");
    }
    // The hook gets the address of this member, so it must stay in place until TearDown has taken
    // the hook away.
    FileDlgAnswers files;
};

}  // namespace

TEST_F(UiDialogs, AddStartsInTheLastFolderWithTheTitlePatternAndRemembersTheFolder)
{
    std::filesystem::create_directories(dir + "/video");
    std::ofstream(dir + "/video/holiday01.mpg") << "x";
    // Written before StartApp, since the start folder under test has to come from the settings
    // file.
    WriteSettings("LastOpenPath=" + dir + "/video\n");
    StartApp(true);
    files.answer = dir + "/video/holiday01.mpg";
    WinSendDlgItemMsg(Main()->Tasks()->Window, bdres::ID_ADD, BM_CLICK, nullptr, nullptr);
    // Waits for the title set instead of checking at once, because the page may finish adding only
    // after further messages have been handled.
    ASSERT_TRUE(PumpUntil([&] { return Main()->Tasks()->TitleSetCount() == 1; }));
    ASSERT_EQ(files.Count(), 1u);
    EXPECT_EQ(files.directories[0], dir + "/video");
    // Video files, title file sequences by their first file, then any file.
    EXPECT_EQ(files.patterns[0].rfind("*01.mpg *.mpg ", 0), 0u) << files.patterns[0];
    // The spaces on both sides make this match a whole entry in the middle of the list, not a part
    // of a longer one such as "*.mp4v".
    EXPECT_NE(files.patterns[0].find(" *.mp4 "), std::string::npos) << files.patterns[0];
    EXPECT_EQ(files.patterns[0].substr(files.patterns[0].size() - 2), ";*") << files.patterns[0];
    // The chosen file was <dir>/video/holiday01.mpg; what is remembered is its folder, without a
    // slash at the end.
    EXPECT_STREQ(Main()->Record().LastOpenPath, (dir + "/video").c_str());

    // Second round: the same button with the file dialog cancelled. It is the second call of the
    // hook, so Count() goes from 1 to 2 even though no file is chosen.
    files.cancel = true;
    WinSendDlgItemMsg(Main()->Tasks()->Window, bdres::ID_ADD, BM_CLICK, nullptr, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return files.Count() == 2; }));
    // The hook's call comes before the page deals with its result. Pumping for another 100 ms
    // gives a wrongly added title set the time to show up before the count is checked.
    PmTestPump(100);
    EXPECT_EQ(Main()->Tasks()->TitleSetCount(), 1u);
}

TEST_F(UiDialogs, AddRefusesAFileWhoseNameDoesNotFitAndSaysSo)
{
    // Short enough for the file dialog, one character too long for a title set's path.
    const std::string folder = dir + "/" + std::string(200, 'v');
    // The 1 is the slash and the 6 is "01.mpg", so the sum is 256 whatever the length of `dir`.
    // With 30 characters in `dir` the folder has 231 and 18 x's are added: 231 + 1 + 18 + 6 = 256.
    // The subtraction is unsigned, so `dir` may have at most 48 characters.
    const std::string file = folder + "/" + std::string(256 - folder.size() - 1 - 6, 'x') + "01.mpg";
    ASSERT_EQ(file.size(), 256u);
    ASSERT_TRUE(testsupport::WriteFile(file, "x"));
    StartApp(true);
    // Kept for comparison: a refused file must not change the remembered folder either, although
    // the file dialog did return a path in another one.
    const std::string lastOpen = Main()->Record().LastOpenPath;
    files.answer = file;
    WinSendDlgItemMsg(Main()->Tasks()->Window, bdres::ID_ADD, BM_CLICK, nullptr, nullptr);
    // The text must hold the full path after the line break, so the user can see which file was
    // refused.
    ASSERT_TRUE(PumpUntil([&] { return boxes.Saw("The name is too long (at most 255 characters):\n" + file); }));
    // Leaves time for an add that goes ahead in spite of the message, which the next two checks
    // would then catch.
    PmTestPump(100);
    EXPECT_EQ(Main()->Tasks()->TitleSetCount(), 0u);
    EXPECT_EQ(Main()->Record().LastOpenPath, lastOpen);
}

TEST_F(UiDialogs, ToolAndWorkPathChoosersStartWhereTheFieldsPoint)
{
    StartApp(true);
    std::filesystem::create_directories(dir + "/tools");
    std::ofstream(dir + "/tools/mkisofs") << "";
    std::ofstream(dir + "/tools/genisoimage") << "";
    const std::string tool = dir + "/tools/mkisofs";
    const std::string otherTool = dir + "/tools/genisoimage";
    const std::string folder = dir + "/tools";
    // A case puts `text` into the field, presses `button` and expects the chooser to open in
    // `startDirectory`. A bare tool name, an empty text and ".." start in the current folder; a
    // tool with a path starts in that path's folder; a work path starts in itself, with "//" at
    // its end dropped.
    struct Case {
        ULONG field;
        ULONG button;
        std::string text;
        std::string startDirectory;
        std::string answer;
    } cases[] = {
        {bdres::ID_AUTHOR, bdres::ID_SELECT_AUTHOR, "dvdauthor", Cwd(), tool},
        {bdres::ID_IMAGE, bdres::ID_SELECT_IMAGE, tool, folder, otherTool},
        {bdres::ID_CONVERT, bdres::ID_SELECT_CONVERT, "ffmpeg", Cwd(), tool},
        {bdres::ID_PROBE, bdres::ID_SELECT_PROBE, tool, folder, otherTool},
        {bdres::ID_WORK_PATH, bdres::ID_SELECT_WORK_PATH, folder + "//", folder, folder},
        {bdres::ID_WORK_PATH, bdres::ID_SELECT_WORK_PATH, "", Cwd(), folder},
        {bdres::ID_WORK_PATH, bdres::ID_SELECT_WORK_PATH, "..", Cwd(), folder},
    };
    // Filled on the driver thread and compared after the dialog has closed, by the same index as
    // the cases and the hook's records.
    std::vector<std::string> results;
    WithConfigure([&](HWND dlg) {
        for (const Case& c : cases) {
            // Read before the block below takes the lock, as Count() locks the same mutex. The
            // wait further down needs this number to tell the new call from those of earlier
            // cases.
            size_t before = files.Count();
            {
                std::lock_guard<std::mutex> lock(files.mu);
                files.answer = c.answer;
            }
            WinSetDlgItemText(dlg, c.field, c.text.c_str());
            // Posted so that the driver thread stays free; the two waits below follow what the GUI
            // thread does with it.
            WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(static_cast<USHORT>(c.button)), nullptr);
            // The hook answers first and the dialog fills the field afterwards, so the call count
            // alone would not show that the field is ready to be read.
            WaitUntil([&] { return files.Count() == before + 1; });
            // In all seven cases the answer differs from the text put in before, so the old text
            // cannot satisfy this wait.
            WaitUntil([&] { return FieldText(dlg, c.field) == c.answer; });
            results.push_back(FieldText(dlg, c.field));
        }
    });
    // One file dialog per case makes the index i valid in `files.directories` and ties it to case
    // i. A missing or an extra dialog would shift the comparison, so the test stops here.
    ASSERT_EQ(files.Count(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(files.directories[i], cases[i].startDirectory) << cases[i].text;
        EXPECT_EQ(results[i], cases[i].answer) << cases[i].text;
    }
}

TEST_F(UiDialogs, ProposeFillsTheAddressAndTheLetterOnlyForOneDeviceAndOneDrive)
{
    StartApp(true);
    // The first recorder's address is expected in all three cases, the letter only with one device
    // and one drive. In the other two the letter field must end up empty, not with its old text,
    // since the pairing would be a guess.
    struct Case {
        int devices;
        int drives;
        std::string letterAfter;
    } cases[] = {{1, 1, "D"}, {2, 1, ""}, {1, 2, ""}};
    for (const Case& c : cases) {
        // Each round gets a driver of its own, so devices do not add up over the rounds. The scan
        // keeps using the registered pointer, so it has to be cleared before the driver goes at
        // the end of the round.
        CScriptedAspiDriver driver;
        AddRecorders(driver, c.devices);
        SetScanDriver(&driver);
        // The two counts make the folder's name, "dev11", "dev21" and "dev12", so that the sr
        // files of one round are not counted as drives in another.
        std::string root = dir + "/dev" + std::to_string(c.devices) + std::to_string(c.drives);
        std::filesystem::create_directories(root);
        for (int i = 0; i < c.drives; ++i)
            std::ofstream(root + "/sr" + std::to_string(i)) << "";
        // Points the drive search at the folder with the empty sr0, sr1 files, so the result does
        // not depend on the drives of the machine running the test.
        ASSERT_TRUE(SetCdDeviceRoot(root.c_str()));
        std::string address, letter;
        WithConfigure([&](HWND dlg) {
            HWND select = OpenDeviceSelection(dlg);
            ASSERT_NE(select, 0u);
            // Nothing is picked in the list before OK, and yet "0,1,0" is expected with two
            // devices as well: the selection dialog has to open with its first entry chosen.
            WinPostMsg(select, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
            // Propose sets both fields once the selection dialog has gone.
            WaitUntil([&] {
                return FieldText(dlg, bdres::ID_DEV_ADDR) != "9,9,9" && FieldText(dlg, bdres::ID_DRV_LETTER) != "X";
            });
            address = FieldText(dlg, bdres::ID_DEV_ADDR);
            letter = FieldText(dlg, bdres::ID_DRV_LETTER);
        });
        EXPECT_EQ(address, "0,1,0") << c.devices << " devices";
        EXPECT_EQ(letter, c.letterAfter) << c.devices << " devices, " << c.drives << " drives";
        // Must come before the closing brace, where `driver` is destroyed.
        SetScanDriver(nullptr);
    }
    // The device root is not part of the fixture's clean-up, so the test sets it to the system's
    // folder again for the tests that follow.
    SetCdDeviceRoot("/dev");
}

// The dialog itself says what works without a device, with no box on top of it, and a later
// Propose that finds one takes the note away.
TEST_F(UiDialogs, ProposeWithoutDevicesSaysInTheDialogWhatWorksWithoutOneAndChangesNothing)
{
    StartApp(true);
    // A driver without devices gives an empty scan, whatever hardware the machine has.
    CScriptedAspiDriver none;
    SetScanDriver(&none);
    // Collected on the driver thread while the dialog is open and compared after it has closed.
    std::string before, note, address, noteAfterFound;
    WithConfigure([&](HWND dlg) {
        before = FieldText(dlg, bdres::ID_DEVICE_NOTE);
        WinSetDlgItemText(dlg, bdres::ID_DEV_ADDR, "9,9,9");
        WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(bdres::ID_PROPOSE), nullptr);
        // The note is the sign that Propose has finished its scan, so the address read after it
        // shows whether the marker was left alone.
        WaitUntil([&] { return FieldText(dlg, bdres::ID_DEVICE_NOTE) == kNoDeviceNote; });
        note = FieldText(dlg, bdres::ID_DEVICE_NOTE);
        address = FieldText(dlg, bdres::ID_DEV_ADDR);

        // Lives only until the end of this lambda, while Configure is still open. The scan is
        // therefore turned back to `none`, which lives longer, before the lambda ends.
        CScriptedAspiDriver one;
        AddRecorders(one, 1);
        SetScanDriver(&one);
        HWND select = OpenDeviceSelection(dlg);
        ASSERT_NE(select, 0u);
        WinPostMsg(select, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
        // OpenDeviceSelection put the marker back into the address field, so this can become true
        // only after Propose has stored the found device.
        WaitUntil([&] { return FieldText(dlg, bdres::ID_DEV_ADDR) == "0,1,0"; });
        noteAfterFound = FieldText(dlg, bdres::ID_DEVICE_NOTE);
        SetScanDriver(&none);
    });
    SetScanDriver(nullptr);
    EXPECT_EQ(before, "");
    EXPECT_EQ(note, kNoDeviceNote);
    // The streamed part is evaluated only when the check fails, that is, when there is a box, so
    // front() is not called on an empty list.
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
    EXPECT_EQ(address, "9,9,9");
    EXPECT_EQ(noteAfterFound, "");
}

TEST_F(UiDialogs, DefaultFillsInTheDefaultsAndCancelKeepsEverySetting)
{
    // Each value here differs from its default, so a field that Default forgets keeps a wrong
    // value and shows up. Numbers are four bytes with the lowest first: 28000000 is 0x28 = 40,
    // 20000000 is 0x20 = 32 and 88130000 is 0x1388 = 5000.
    WriteSettings("Prepare=/opt/vobmend\nAuthor=/opt/author\nImage=/opt/image\nRecord=/opt/rec\nRecord2=/opt/rec2\n"
                  "DrvLetter=E\nUseDVDDAO=hex:00000000\nEjectDisc=hex:00000000\nDummyMode=hex:01000000\n"
                  "BurnSpeed=hex:04000000\nBufferSize=hex:20000000\nVerifyDisc=hex:00000000\nTvStandard=ntsc\n"
                  "DiscSize=hex:28000000\nConvert=/opt/ffmpeg\nTitleMenu=hex:00000000\nEncodeQuality=fast\n"
                  "MaxVideoRate=hex:88130000\n");
    StartApp(true);
    struct Field {
        ULONG id;
        std::string value;  // after Default
    } fields[] = {
        {bdres::ID_WORK_PATH, dir},  // the program's folder
        {bdres::ID_PREPARE, "vobmend"},
        {bdres::ID_AUTHOR, "dvdauthor"},
        {bdres::ID_IMAGE, "mkisofs"},
        {bdres::ID_RECORD, "burndeck-cdrecord"},
        {bdres::ID_RECORD2, "burndeck-dvddao"},
        {bdres::ID_DEV_ADDR, ""},
        {bdres::ID_DRV_LETTER, ""},
        {bdres::ID_CONVERT, "ffmpeg"},
        {bdres::ID_PROBE, "ffprobe"},
    };
    std::vector<std::string> texts;
    // These and the flags below start with values the checks reject: -1 for numbers and items, and
    // for each flag the opposite of its default. If the dialog never opens or a query is left out,
    // the test fails instead of passing by chance.
    LONG speed = -1, buffer = -1, discSize = -1, maxVideoRate = -1;
    SHORT standard = -1, quality = -1;
    bool dvddao = false, cdrecord = true, eject = false, dummy = true, verify = false, single = false, custom = true,
         titleMenu = false;
    WithConfigure([&](HWND dlg) {
        // Sent, not posted, so that the fields are already filled in when the queries below read
        // them.
        WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(bdres::ID_DEFAULT), nullptr);
        standard = SHORT1FROMMR(
            WinSendDlgItemMsg(dlg, bdres::ID_TV_STANDARD, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), nullptr));
        // A spin button gives its value through the pointer, not as the reply. The 0 for the text
        // length asks for a number, and SPBQ_ALWAYSUPDATE takes what stands in the field as the
        // current value.
        WinSendDlgItemMsg(dlg, bdres::ID_DISC_SIZE, SPBM_QUERYVALUE, MPFROMP(&discSize),
                          MPFROM2SHORT(0, SPBQ_ALWAYSUPDATE));
        quality = SHORT1FROMMR(
            WinSendDlgItemMsg(dlg, bdres::ID_ENCODE_QUALITY, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), nullptr));
        WinSendDlgItemMsg(dlg, bdres::ID_MAX_VIDEO_RATE, SPBM_QUERYVALUE, MPFROMP(&maxVideoRate),
                          MPFROM2SHORT(0, SPBQ_ALWAYSUPDATE));
        for (const Field& f : fields)
            texts.push_back(FieldText(dlg, f.id));
        WinSendDlgItemMsg(dlg, bdres::ID_BURN_SPEED, SPBM_QUERYVALUE, MPFROMP(&speed),
                          MPFROM2SHORT(0, SPBQ_ALWAYSUPDATE));
        WinSendDlgItemMsg(dlg, bdres::ID_BUFFER_SIZE, SPBM_QUERYVALUE, MPFROMP(&buffer),
                          MPFROM2SHORT(0, SPBQ_ALWAYSUPDATE));
        // BM_QUERYCHECK replies 0 for an unchecked button. The same query serves check boxes and
        // radio buttons, so both buttons of a pair are read and must come out opposite.
        auto checked = [&](ULONG id) {
            return SHORT1FROMMR(WinSendDlgItemMsg(dlg, id, BM_QUERYCHECK, nullptr, nullptr)) != 0;
        };
        dvddao = checked(bdres::ID_USE_DVDDAO);
        cdrecord = checked(bdres::ID_USE_CDRECORD);
        eject = checked(bdres::ID_EJECT);
        dummy = checked(bdres::ID_DUMMY_MODE);
        verify = checked(bdres::ID_VERIFY);
        titleMenu = checked(bdres::ID_TITLE_MENU);
        single = checked(bdres::ID_DISC_SINGLE);
        custom = checked(bdres::ID_DISC_CUSTOM);
    });
    // `texts` was filled in the order of `fields`, so the same index belongs to both.
    for (size_t i = 0; i < std::size(fields); ++i)
        EXPECT_EQ(texts[i], fields[i].value) << "field " << fields[i].id;
    EXPECT_EQ(speed, 0);
    EXPECT_EQ(buffer, 16);
    EXPECT_TRUE(dvddao);
    EXPECT_FALSE(cdrecord);
    EXPECT_TRUE(eject);
    EXPECT_FALSE(dummy);
    EXPECT_TRUE(verify);
    EXPECT_TRUE(titleMenu);
    EXPECT_EQ(standard, 0) << "from the title sets";
    EXPECT_TRUE(single);
    EXPECT_FALSE(custom);
    // The size field follows the single layer choice: it shows 4482 instead of the 40 from the
    // settings file.
    EXPECT_EQ(discSize, 4482);
    EXPECT_EQ(quality, 1) << "standard";
    EXPECT_EQ(maxVideoRate, 8000);
    // Cancel: the settings are those of the file.
    const ProjectRecord& r = Main()->Record();
    // The fields were showing defaults when WithConfigure pressed Cancel, so finding the file's
    // values here proves that Default changes the dialog alone and that the record is written only
    // on OK.
    EXPECT_STREQ(r.Prepare, "/opt/vobmend");
    EXPECT_STREQ(r.Record2, "/opt/rec2");
    EXPECT_STREQ(r.DevAddr, "0,1,0");
    EXPECT_STREQ(r.DrvLetter, "E");
    EXPECT_EQ(r.UseDVDDAO, 0u);
    EXPECT_EQ(r.BufferSize, 32u);
    EXPECT_EQ(r.BurnSpeed, 4u);
    EXPECT_EQ(r.DummyMode, 1u);
    EXPECT_EQ(r.VerifyDisc, 0u);
    EXPECT_EQ(r.TitleMenu, 0u);
    EXPECT_STREQ(r.TvStandard, "ntsc");
    EXPECT_EQ(r.DiscSize, 40u);
    EXPECT_STREQ(r.Convert, "/opt/ffmpeg");
    // The settings written above name no Probe, and the "ffprobe" that Default put into the field
    // must not have reached the record.
    EXPECT_STREQ(r.Probe, "");
    EXPECT_STREQ(r.EncodeQuality, "fast");
    EXPECT_EQ(r.MaxVideoRate, 5000u);
}

TEST_F(UiDialogs, TheVideoGroupShowsTheSettingsAndOkStoresWhatIsChosen)
{
    WriteSettings("TvStandard=Ntsc\nDiscSize=hex:28000000\nConvert=/opt/ffmpeg\n");  // no Probe: the fixture's
    StartApp(true);
    // The cases build on each other, since one program runs through all of them: "as shown" means
    // what the case before stored, which is why the last one still expects NTSC. Items are 0 for
    // the title sets' own standard (stored as an empty text), 1 for PAL and 2 for NTSC. A custom
    // size of 0 is stored as 1.
    struct Case {
        const char* what;
        SHORT standardItem;   // -1: as shown
        ULONG discButton;     // 0: as shown
        LONG customSize;      // -1: as shown
        const char* convert;  // also put into the probe field; nullptr: as shown
        std::string tvStandard;
        std::uint32_t discSize;
    } cases[] = {
        {"unchanged", -1, 0, -1, nullptr, "NTSC", 40},
        {"PAL, double layer", 1, bdres::ID_DISC_DOUBLE, -1, nullptr, "PAL", 8147},
        {"from the title sets, single layer", 0, bdres::ID_DISC_SINGLE, 9000, "/usr/bin/ffmpeg", "", 4482},
        {"custom size typed in", 2, bdres::ID_DISC_CUSTOM, 60, "", "NTSC", 60},
        {"a custom size below one MiB", -1, bdres::ID_DISC_CUSTOM, 0, nullptr, "NTSC", 1},
    };
    // What the first opening shows, before anything is changed; checked after the loop against the
    // settings file.
    SHORT shownStandard = -1;
    bool shownCustom = false;
    std::string shownConvert, shownProbe;
    for (const Case& c : cases) {
        WinPostMsg(Main()->Window, WM_COMMAND, MPFROMSHORT(bdres::CMD_CONFIGURE), nullptr);
        bool closed = false;
        Drive([&] {
            HWND dlg = WaitForWindow("Configure program");
            ASSERT_NE(dlg, 0u);
            // The loop goes over references into the array, so comparing addresses finds the first
            // case.
            if (&c == &cases[0]) {
                shownStandard = SHORT1FROMMR(
                    WinSendDlgItemMsg(dlg, bdres::ID_TV_STANDARD, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), nullptr));
                shownCustom =
                    SHORT1FROMMR(WinSendDlgItemMsg(dlg, bdres::ID_DISC_CUSTOM, BM_QUERYCHECK, nullptr, nullptr)) != 0;
                shownConvert = FieldText(dlg, bdres::ID_CONVERT);
                shownProbe = FieldText(dlg, bdres::ID_PROBE);
            }
            if (c.standardItem >= 0)
                WinSendDlgItemMsg(dlg, bdres::ID_TV_STANDARD, LM_SELECTITEM, MPFROMSHORT(c.standardItem),
                                  MPFROMLONG(TRUE));
            if (c.discButton != 0)
                WinSendDlgItemMsg(dlg, c.discButton, BM_CLICK, nullptr, nullptr);
            // Set after the button has been clicked. In the third case 9000 thus stands in the
            // size field while single layer is chosen, and still 4482 has to be stored: the field
            // counts only for a custom disc.
            if (c.customSize >= 0)
                WinSendDlgItemMsg(dlg, bdres::ID_DISC_SIZE, SPBM_SETCURRENTVALUE, MPFROMLONG(c.customSize), nullptr);
            // Both path fields get the same text, so one member of the case is enough to check
            // both. An empty text is a value to store here, unlike null, which leaves the fields
            // alone.
            if (c.convert != nullptr) {
                WinSetDlgItemText(dlg, bdres::ID_CONVERT, c.convert);
                WinSetDlgItemText(dlg, bdres::ID_PROBE, c.convert);
            }
            WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
            // The next round looks for a window with the same title, so this one has to be gone
            // first.
            closed = WaitUntil([&] { return !WinIsWindowVisible(dlg); });
        });
        EXPECT_TRUE(closed) << c.what;
        // Read after Drive has returned and the dialog has closed, when OK has stored its values.
        const ProjectRecord& r = Main()->Record();
        // The first case changes nothing and still turns the file's "Ntsc" into "NTSC": OK stores
        // the list's spelling, not the text that was read.
        EXPECT_EQ(r.TvStandard, c.tvStandard) << c.what;
        EXPECT_EQ(r.DiscSize, c.discSize) << c.what;
        if (c.convert != nullptr) {
            EXPECT_STREQ(r.Convert, c.convert) << c.what;
            EXPECT_STREQ(r.Probe, c.convert) << c.what;
        }
    }
    EXPECT_EQ(shownStandard, 2) << "NTSC, in any case";
    EXPECT_TRUE(shownCustom) << "40 MiB is neither layer's size";
    EXPECT_EQ(shownConvert, "/opt/ffmpeg");
    EXPECT_EQ(shownProbe, "") << "an empty Probe setting probes nothing";
    // Empty paths are stored as they are: DVD-ready title sets need no ffmpeg, and no ffprobe
    // means nothing is probed.
    EXPECT_STREQ(Main()->Record().Convert, "");
    EXPECT_STREQ(Main()->Record().Probe, "");
}

TEST_F(UiDialogs, TheEncodingAndTheVideoRateShowTheSettingsAndOkStoresThem)
{
    // Lowest byte first, 28230000 is 0x2328 = 9000.
    WriteSettings("EncodeQuality=BEST\nMaxVideoRate=hex:28230000\n");  // 9000
    StartApp(true);
    // Items are 0 fast, 1 standard and 2 best. The shown values of a case are what the one before
    // stored: the second still shows 2 and 9000, the third 0 and 5000 because the second chose
    // them. The last types 12000 and expects 9000 to be stored, so the rate is limited to that
    // peak.
    struct Case {
        const char* what;
        SHORT qualityItem;  // -1: as shown
        LONG rate;          // -1: as shown; else typed in
        SHORT shownItem;    // what the dialog showed
        LONG shownRate;
        const char* quality;  // stored on OK
        std::uint32_t maxVideoRate;
    } cases[] = {
        {"as the file has them, in any case", -1, -1, 2, 9000, "best", 9000},
        {"fast at 5000 kb/s", 0, 5000, 2, 9000, "fast", 5000},
        {"a rate above the peak", 1, 12000, 0, 5000, "standard", 9000},
    };
    for (const Case& c : cases) {
        // No case expects -1 to be shown, so a dialog that did not open fails the comparisons
        // below.
        SHORT item = -1;
        LONG rate = -1;
        WinPostMsg(Main()->Window, WM_COMMAND, MPFROMSHORT(bdres::CMD_CONFIGURE), nullptr);
        bool closed = false;
        Drive([&] {
            HWND dlg = WaitForWindow("Configure program");
            ASSERT_NE(dlg, 0u);
            // Both settings are read before anything is changed, so they show what the dialog
            // loaded from the record.
            item = SHORT1FROMMR(
                WinSendDlgItemMsg(dlg, bdres::ID_ENCODE_QUALITY, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), nullptr));
            WinSendDlgItemMsg(dlg, bdres::ID_MAX_VIDEO_RATE, SPBM_QUERYVALUE, MPFROMP(&rate),
                              MPFROM2SHORT(0, SPBQ_ALWAYSUPDATE));
            if (c.qualityItem >= 0)
                WinSendDlgItemMsg(dlg, bdres::ID_ENCODE_QUALITY, LM_SELECTITEM, MPFROMSHORT(c.qualityItem),
                                  MPFROMLONG(TRUE));
            // Puts the number into the field as if typed; the limit is expected in the record
            // after OK.
            if (c.rate >= 0)
                WinSendDlgItemMsg(dlg, bdres::ID_MAX_VIDEO_RATE, SPBM_SETCURRENTVALUE, MPFROMLONG(c.rate), nullptr);
            WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
            closed = WaitUntil([&] { return !WinIsWindowVisible(dlg); });
        });
        EXPECT_TRUE(closed) << c.what;
        EXPECT_EQ(item, c.shownItem) << c.what;
        EXPECT_EQ(rate, c.shownRate) << c.what;
        EXPECT_STREQ(Main()->Record().EncodeQuality, c.quality) << c.what;
        EXPECT_EQ(Main()->Record().MaxVideoRate, c.maxVideoRate) << c.what;
    }
}

// The list holds the program's language, then the menu languages in their order (English, German,
// French, Spanish, Italian, Brazilian Portuguese, ...).
TEST_F(UiDialogs, TheMenuLanguageShowsTheSettingAndOkStoresTheChosenOne)
{
    WriteSettings("MenuLanguage=pt-br\n");
    StartApp(true);
    // The item shown is the one stored by the case before: French (3) is stored by the second and
    // shown by the third, whose choice of item 0 is shown by the fourth. The first case matches
    // "pt-br" to item 6 in spite of its case and hyphen and stores the list's own "pt_BR".
    struct Case {
        const char* what;
        SHORT item;       // -1: as shown
        SHORT shownItem;  // what the dialog showed
        const char* stored;
    } cases[] = {
        {"as the file has it, in its own spelling", -1, 6, "pt_BR"},
        {"French", 3, 6, "fr"},
        {"the program's language", 0, 3, ""},
        {"Simplified Chinese, the last", 11, 0, "zh_CN"},
    };
    for (const Case& c : cases) {
        // Start values that no case expects, in case the dialog does not open.
        SHORT shown = -1, count = 0;
        WinPostMsg(Main()->Window, WM_COMMAND, MPFROMSHORT(bdres::CMD_CONFIGURE), nullptr);
        bool closed = false;
        Drive([&] {
            HWND dlg = WaitForWindow("Configure program");
            ASSERT_NE(dlg, 0u);
            shown = SHORT1FROMMR(
                WinSendDlgItemMsg(dlg, bdres::ID_MENU_LANGUAGE, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), nullptr));
            // Item 0 is the program's language, so twelve entries put the last language at item
            // 11, the one the last case chooses.
            count = SHORT1FROMMR(WinSendDlgItemMsg(dlg, bdres::ID_MENU_LANGUAGE, LM_QUERYITEMCOUNT, nullptr, nullptr));
            if (c.item >= 0)
                WinSendDlgItemMsg(dlg, bdres::ID_MENU_LANGUAGE, LM_SELECTITEM, MPFROMSHORT(c.item), MPFROMLONG(TRUE));
            WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
            closed = WaitUntil([&] { return !WinIsWindowVisible(dlg); });
        });
        EXPECT_TRUE(closed) << c.what;
        EXPECT_EQ(count, 12) << "the program's language and eleven menu languages";
        EXPECT_EQ(shown, c.shownItem) << c.what;
        EXPECT_STREQ(Main()->Record().MenuLanguage, c.stored) << c.what;
    }
}

TEST_F(UiDialogs, TheCheckedRecorderAndCheckBoxesAreStoredOnOk)
{
    StartApp(true);
    // A check box shows the stored value, so a click turns the default (on) off and the next
    // opening's click turns it on again.
    struct Case {
        // The two recorder buttons share one setting: choosing the one for DVD DAO stores 1 in
        // UseDVDDAO, choosing the other stores 0.
        ULONG button;
        // A pointer to the member lets one loop check different settings; it is applied to the
        // record after each OK.
        std::uint32_t ProjectRecord::*field;
        std::uint32_t stored;
    } cases[] = {
        {bdres::ID_USE_DVDDAO, &ProjectRecord::UseDVDDAO, 1}, {bdres::ID_USE_CDRECORD, &ProjectRecord::UseDVDDAO, 0},
        {bdres::ID_VERIFY, &ProjectRecord::VerifyDisc, 0},    {bdres::ID_VERIFY, &ProjectRecord::VerifyDisc, 1},
        {bdres::ID_TITLE_MENU, &ProjectRecord::TitleMenu, 0}, {bdres::ID_TITLE_MENU, &ProjectRecord::TitleMenu, 1},
    };
    for (const Case& c : cases) {
        WinPostMsg(Main()->Window, WM_COMMAND, MPFROMSHORT(bdres::CMD_CONFIGURE), nullptr);
        bool closed = false;
        Drive([&] {
            HWND dlg = WaitForWindow("Configure program");
            ASSERT_NE(dlg, 0u);
            // Sent, so the button has changed before the OK posted next is handled. One click per
            // opening also shows that the next opening loads the stored value.
            WinSendDlgItemMsg(dlg, c.button, BM_CLICK, nullptr, nullptr);
            WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
            closed = WaitUntil([&] { return !WinIsWindowVisible(dlg); });
        });
        EXPECT_TRUE(closed) << c.button;
        EXPECT_EQ(Main()->Record().*c.field, c.stored) << c.button;
    }
}

TEST_F(UiDialogs, HelpInConfigureShowsItsOwnPanel)
{
    StartApp(true);
    WithConfigure([&](HWND dlg) {
        WinPostMsg(dlg, WM_HELP, nullptr, nullptr);  // handled before the Cancel posted after it
    });
    ULONG panel = 0;
    char heading[128] = {};
    char text[64] = {};
    // Asked after Configure has closed, so no thread is still working on the dialog; the help
    // instance still tells which panel was shown last.
    ASSERT_TRUE(PmTestHelpShown(app->HelpInstance, &panel, sizeof heading, heading, sizeof text, text));
    EXPECT_EQ(panel, bdres::HLP_CONFIGURE);
}

TEST_F(UiDialogs, TheChosenDeviceIsProposedAndCancelOrNoChoiceChangesNothing)
{
    StartApp(true);
    CScriptedAspiDriver driver;
    // Two recorders, so that the second can be chosen and told apart from the first, and so that
    // no drive letter can be proposed.
    AddRecorders(driver, 2);
    SetScanDriver(&driver);
    // With OK the address of item 1 is stored and the letter is emptied, as there are two devices.
    // In the other two cases both markers must survive, which tells "not touched" from "cleared".
    struct Case {
        const char* what;
        SHORT select;  // item to choose in the list, LIT_NONE to clear the choice
        USHORT button;
        std::string address, letter;
    } cases[] = {
        {"second device, OK", 1, DID_OK, "0,2,0", ""},
        {"second device, Cancel", 1, DID_CANCEL, "9,9,9", "X"},
        {"no device chosen, OK", LIT_NONE, DID_OK, "9,9,9", "X"},
    };
    for (const Case& c : cases) {
        std::string address, letter, listed;
        WithConfigure([&](HWND dlg) {
            HWND select = OpenDeviceSelection(dlg);
            ASSERT_NE(select, 0u);
            char text[80] = {};
            // The first parameter packs the item's index, 1, with the room in the buffer. The text
            // is read before the selection changes, while the dialog is certain to be open.
            WinSendDlgItemMsg(select, bdres::ID_DEVICE_LIST, LM_QUERYITEMTEXT, MPFROM2SHORT(1, sizeof text),
                              MPFROMP(text));
            listed = text;
            // The second parameter selects when it is not 0. For LIT_NONE it is FALSE, which takes
            // the choice away that the dialog opened with.
            WinSendDlgItemMsg(select, bdres::ID_DEVICE_LIST, LM_SELECTITEM, MPFROMSHORT(c.select),
                              MPFROMLONG(c.select != LIT_NONE));
            WinPostMsg(select, WM_COMMAND, MPFROMSHORT(c.button), nullptr);
            // The dialog is destroyed once its modal run is over; the next query to Configure is
            // answered only after Propose has returned to the message loop.
            WaitUntil([&] { return !WinIsWindow(0, select); });
            address = FieldText(dlg, bdres::ID_DEV_ADDR);
            letter = FieldText(dlg, bdres::ID_DRV_LETTER);
        });
        // The blank after the address makes sure that the whole address is compared: "0,2,01"
        // would not match.
        EXPECT_EQ(listed.rfind("0,2,0 ", 0), 0u) << "the list shows the scan's entries in order: " << listed;
        EXPECT_EQ(address, c.address) << c.what;
        EXPECT_EQ(letter, c.letter) << c.what;
    }
}

namespace {

// Every text of the window and its children that does not fit its rectangle, as "id: text";
// `measured` counts the texts looked at.
void CollectOverflows(HWND hwnd, std::vector<std::string>* out, int* measured)
{
    // Goes over the direct children from the top one down through the sibling order; the recursion
    // below takes in the children of each.
    for (HWND child = WinQueryWindow(hwnd, QW_TOP); child; child = WinQueryWindow(child, QW_NEXT)) {
        // A result below 0 counts as not measured, 0 as a text that fits, and above 0 as the
        // number of pixels it is too long.
        LONG over = PmTestTextOverflow(child);
        *measured += over >= 0 ? 1 : 0;
        // Hidden windows add to `measured` but are not reported, so the caller has to show a
        // window before it walks it.
        if (over > 0 && WinIsWindowVisible(child)) {
            char text[128] = {};
            WinQueryWindowText(child, sizeof text, text);
            out->push_back(std::to_string(WinQueryWindowUShort(child, QWS_ID)) + ": " + text + " (" +
                           std::to_string(over) + " px)");
        }
        // Runs for hidden children and for those without a text as well, since they may hold
        // windows that do have one.
        CollectOverflows(child, out, measured);
    }
}

}  // namespace

// Run at the usual density and, as a CTest of its own, with QT_SCALE_FACTOR=2.
TEST_F(UiTest, TemplateTextsFitTheirRectanglesAtTheScreensScale)
{
    // getenv gives null when the variable is unset, and a null pointer must not be added to a
    // string, hence the choice in the trace text.
    const char* scale = std::getenv("QT_SCALE_FACTOR");
    SCOPED_TRACE(std::string("QT_SCALE_FACTOR=") + (scale ? scale : "unset"));
    StartApp(true);
    std::vector<HWND> windows = {Main()->Window};
    // Loaded with the default dialog procedure, so the templates are measured as they are, without
    // what the program's own dialogs fill in or change when they open.
    for (USHORT id : {bdres::DLG_CONFIGURE, bdres::DLG_DEVICE, bdres::DLG_ABOUT, bdres::DLG_SUBTITLES, bdres::DLG_LABEL,
                      bdres::DLG_PREVIEW})
        windows.push_back(WinLoadDlg(HWND_DESKTOP, Main()->Window, WinDefDlgProc, 0, id, nullptr));
    for (HWND w : windows) {
        ASSERT_NE(w, 0u);
        // Needed before the walk: texts in a window that is not visible would not be reported, and
        // the test would pass without having checked them.
        WinShowWindow(w, TRUE);
        std::vector<std::string> overflows;
        int measured = 0;
        CollectOverflows(w, &overflows, &measured);
        char title[64] = {};
        WinQueryWindowText(w, sizeof title, title);
        EXPECT_GE(measured, 3) << title;  // the walk reached the buttons and texts
        EXPECT_TRUE(overflows.empty()) << title << ": " << testing::PrintToString(overflows);
    }
    // Starts at 1 because entry 0 is the main window, which belongs to the program; only the
    // dialogs loaded here are destroyed.
    for (size_t i = 1; i < windows.size(); ++i)
        WinDestroyWindow(windows[i]);
}

TEST_F(UiDialogs, TheTitleMenuGroupShowsItsSettingsAndOkStoresThem)
{
    // The chooser answers with files that are there.
    std::filesystem::create_directories(dir + "/music");
    std::filesystem::create_directories(dir + "/pictures");
    for (const char* file : {"/music/summer.ogg", "/music/autumn.flac", "/pictures/garden.jpg"})
        std::ofstream(dir + file) << "x";
    // MenuBackground is left out on purpose for the checks: its field has to show empty, and its
    // chooser then starts in the current folder.
    WriteSettings("MenuTitle=Summer 2026\nMenuMusic=" + dir + "/music/summer.ogg\n");
    StartApp(true);
    std::string shown[3];
    // The order of these ids is the order of `shown`: heading, background, music.
    const ULONG ids[3] = {bdres::ID_MENU_TITLE, bdres::ID_MENU_BACKGROUND, bdres::ID_MENU_MUSIC};
    files.answer = dir + "/pictures/garden.jpg";
    WinPostMsg(Main()->Window, WM_COMMAND, MPFROMSHORT(bdres::CMD_CONFIGURE), nullptr);
    bool closed = false;
    Drive([&] {
        HWND dlg = WaitForWindow("Configure program");
        ASSERT_NE(dlg, 0u);
        for (int i = 0; i < 3; ++i)
            shown[i] = FieldText(dlg, ids[i]);
        // The escapes are the UTF-8 bytes of an accented e. The t between them is no hex digit, so
        // the escape before it ends there. The record must give back the same bytes.
        WinSetDlgItemText(dlg, bdres::ID_MENU_TITLE, "Garden \xC3\xA9t\xC3\xA9");
        // Select offers pictures for the background and audio for the music, where the field points.
        WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(bdres::ID_SELECT_MENU_BACKGROUND), nullptr);
        {
            // The command above was sent, so the background chooser has already taken its answer,
            // and the next one can be set without mixing the two up.
            std::lock_guard<std::mutex> lock(files.mu);
            files.answer = dir + "/music/autumn.flac";
        }
        WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(bdres::ID_SELECT_MENU_MUSIC), nullptr);
        WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
        closed = WaitUntil([&] { return !WinIsWindowVisible(dlg); });
    });
    ASSERT_TRUE(closed);
    EXPECT_EQ(shown[0], "Summer 2026");
    EXPECT_EQ(shown[1], "");
    EXPECT_EQ(shown[2], dir + "/music/summer.ogg");
    // Makes the indexes 0 and 1 below valid: the first call was for the background, the second for
    // the music.
    ASSERT_EQ(files.Count(), 2u);
    EXPECT_EQ(files.directories[0], Cwd());
    EXPECT_EQ(files.patterns[0].rfind("*.png *.jpg", 0), 0u) << files.patterns[0];
    // The music field held a file's path, so its chooser starts in that file's folder.
    EXPECT_EQ(files.directories[1], dir + "/music");
    EXPECT_EQ(files.patterns[1].rfind("*.mp3 *.ogg", 0), 0u) << files.patterns[1];
    EXPECT_STREQ(Main()->Record().MenuTitle, "Garden \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(Main()->Record().MenuBackground, dir + "/pictures/garden.jpg");
    EXPECT_EQ(Main()->Record().MenuMusic, dir + "/music/autumn.flac");
    // Default empties them: the heading is the project name again, the menu as it always was.
    WithConfigure([&](HWND dlg) {
        // Reuses `shown`, which still holds the texts of the first opening, two of them not empty,
        // so the loop after this fails unless the fields are read again and are empty.
        WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(bdres::ID_DEFAULT), nullptr);
        for (int i = 0; i < 3; ++i)
            shown[i] = FieldText(dlg, ids[i]);
    });
    for (const std::string& text : shown)
        EXPECT_EQ(text, "");
}

TEST_F(UiDialogs, ALabelIsEditedInItsDialogMovesWithItsTitleSetAndReachesTheRecord)
{
    StartApp(true);
    TasksPage* tasks = Main()->Tasks();
    for (const char* name : {"garden01.mpg", "harbour.mpg"}) {
        std::ofstream(dir + "/" + name) << "x";
        ASSERT_TRUE(tasks->AddTitleSet((dir + "/" + name).c_str()));
    }
    // Without a label of the user's the list shows the file name without its extension; "garden01"
    // keeps its number.
    EXPECT_EQ(tasks->TitleLabelShown(0), "garden01");
    EXPECT_EQ(tasks->TitleLabelShown(1), "harbour");

    // Enter on a title set opens its label dialog; OK takes what was typed, Cancel nothing.
    auto edit = [&](ULONG index, const char* typed, USHORT button, std::string* shownText) {
        // The dialog is for the selected title set, so the selection has to be made before Enter
        // is posted.
        ASSERT_TRUE(tasks->SelectTitleSet(index));
        // The notice the container gives its owner when Enter is pressed on an entry, posted here
        // directly so that no key has to be played.
        WinPostMsg(tasks->Window, WM_CONTROL, MPFROM2SHORT(bdres::ID_TITLE_LIST, CN_ENTER), nullptr);
        bool closed = false;
        // Indexes count from 0 and the title from 1: index 1 opens "Label of title set 2". Waiting
        // for that title also checks that the dialog is for the right entry.
        const std::string title = "Label of title set " + std::to_string(index + 1);
        Drive([&] {
            HWND dlg = WaitForWindow(title.c_str());
            ASSERT_NE(dlg, 0u);
            *shownText = FieldText(dlg, bdres::ID_LABEL_TEXT);
            WinSetDlgItemText(dlg, bdres::ID_LABEL_TEXT, typed);
            WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(button), nullptr);
            closed = WaitUntil([&] { return !WinIsWindowVisible(dlg); });
        });
        EXPECT_TRUE(closed) << title;
    };
    std::string shownText;
    // The blank in front and the tab at the end have to be gone in what is stored.
    edit(1, " Harbour at dawn\t", DID_OK, &shownText);
    EXPECT_EQ(shownText, "") << "the file name's label is no label of the user's";
    EXPECT_EQ(tasks->TitleLabelShown(1), "Harbour at dawn");
    edit(1, "Something else", DID_CANCEL, &shownText);
    // This time the field opens with the label, since it is now the user's own and not derived
    // from the file name.
    EXPECT_EQ(shownText, "Harbour at dawn");
    EXPECT_EQ(tasks->TitleLabelShown(1), "Harbour at dawn");

    // Up takes the label along; the record holds the user's labels, empty for the file name's.
    ASSERT_TRUE(tasks->SelectTitleSet(1));
    tasks->MoveSelected(-1);
    EXPECT_EQ(tasks->TitleLabelShown(0), "Harbour at dawn");
    EXPECT_EQ(tasks->TitleLabelShown(1), "garden01");
    // The record is compared only after this call, by which the page hands its labels over; its
    // answer does not matter here.
    tasks->CanLeave();
    EXPECT_STREQ(Main()->Record().TitleLabel[0], "Harbour at dawn");
    EXPECT_STREQ(Main()->Record().TitleLabel[1], "");

    // An empty label gives the title set its file name again.
    edit(0, "", DID_OK, &shownText);
    // After the move entry 0 is harbour.mpg, so its label falls back to "harbour" and not to
    // "garden01".
    EXPECT_EQ(tasks->TitleLabelShown(0), "harbour");
    tasks->CanLeave();
    EXPECT_STREQ(Main()->Record().TitleLabel[0], "");
}

TEST_F(UiDialogs, PreviewMenuShowsEachPageWithBackAndNextAndSaysWhyWhenItCannot)
{
    // ffmpeg is needed both to make the clip below and to draw the menu, so without it the test is
    // skipped, not failed.
    if (std::system("command -v ffmpeg >/dev/null") != 0)
        GTEST_SKIP() << "ffmpeg is not installed";
    StartApp(true);
    // Written straight into the record, which spares a trip through Configure. The empty Probe
    // keeps title sets from being probed when they are added.
    CopyField(Main()->Record().Convert, "ffmpeg");
    CopyField(Main()->Record().Probe, "");
    TasksPage* tasks = Main()->Tasks();

    // No title set: nothing to draw, and the box says so.
    WinPostMsg(tasks->Window, WM_COMMAND, MPFROMSHORT(bdres::ID_PREVIEW_MENU), nullptr);
    ASSERT_TRUE(PumpUntil([&] {
        return boxes.Saw("The title menu cannot be drawn: there is no title set to show on "
                         "the menu.");
    }));

    // The path goes into a shell command between single quotes, so it may hold blanks but no
    // single quote.
    const std::string clip = dir + "/clip.mp4";
    ASSERT_EQ(std::system(("ffmpeg -loglevel error -f lavfi -i testsrc=size=320x240:rate=25 -t 1 -c:v libx264 "
                           "-pix_fmt yuv420p -y '" +
                           clip + "'")
                              .c_str()),
              0);
    // The same file may be added again and again. Seven title sets are more than one menu page
    // takes, which gives the two pages the buttons need.
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(tasks->AddTitleSet(clip.c_str()));

    // One look at the preview window: the page text, the text of the picture control, and whether
    // Back and Next can be used.
    struct Seen {
        std::string page, picture;
        bool back, next;
    };
    std::vector<Seen> seen;
    // The preview opens from the Tasks page's button and from the main window's menu. Each command
    // goes to its own window, and both must give the same four looks.
    for (ULONG command : {ULONG{bdres::ID_PREVIEW_MENU}, ULONG{bdres::CMD_PREVIEW_MENU}}) {
        seen.clear();
        HWND target = command == bdres::ID_PREVIEW_MENU ? tasks->Window : Main()->Window;
        WinPostMsg(target, WM_COMMAND, MPFROMSHORT(static_cast<USHORT>(command)), nullptr);
        bool closed = false;
        Drive([&] {
            HWND dlg = WaitForWindow("Title menu preview");
            ASSERT_NE(dlg, 0u);
            auto look = [&] {
                seen.push_back({FieldText(dlg, bdres::ID_PREVIEW_PAGE), FieldText(dlg, bdres::ID_PREVIEW_PICTURE),
                                WinIsWindowEnabled(WinWindowFromID(dlg, bdres::ID_PREVIEW_BACK)) != FALSE,
                                WinIsWindowEnabled(WinWindowFromID(dlg, bdres::ID_PREVIEW_NEXT)) != FALSE});
            };
            look();
            // Next, Next, Back: the second Next is sent although the button is disabled on the
            // last page, and must leave the page as it is. The looks therefore read 1, 2, 2, 1.
            for (USHORT button : {bdres::ID_PREVIEW_NEXT, bdres::ID_PREVIEW_NEXT, bdres::ID_PREVIEW_BACK}) {
                WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(button), nullptr);
                look();
            }
            WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
            closed = WaitUntil([&] { return !WinIsWindowVisible(dlg); });
        });
        ASSERT_TRUE(closed) << command;
        // Four looks, one on opening and one after each of the three commands; the fixed indexes
        // below depend on it.
        ASSERT_EQ(seen.size(), 4u);
        const char* pages[] = {"Page 1 of 2", "Page 2 of 2", "Page 2 of 2", "Page 1 of 2"};
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].page, pages[i]) << i;
            EXPECT_EQ(seen[i].back, seen[i].page == "Page 2 of 2") << i;
            EXPECT_EQ(seen[i].next, seen[i].page == "Page 1 of 2") << i;
            ASSERT_EQ(seen[i].picture.rfind("@", 0), 0u) << seen[i].picture;
        }
        // Page 2 has a picture of its own, and going back to page 1 shows the same picture file as
        // at the start. Its text is "@" followed by the path, so the "@" is cut off where the file
        // itself is looked for.
        EXPECT_NE(seen[0].picture, seen[1].picture);
        EXPECT_EQ(seen[0].picture, seen[3].picture);
        EXPECT_TRUE(EndsWithText(seen[1].picture, "/menu-menu2.png")) << seen[1].picture;
        // The pictures were BurnDeck's own, and go with the window.
        EXPECT_FALSE(std::filesystem::exists(seen[0].picture.substr(1))) << seen[0].picture;
    }
}

namespace {

std::vector<std::string> ListItems(HWND list)
{
    CListBox box(list);
    std::vector<std::string> items;
    // The limit of 64 ends the loop even if the list box kept answering; the lists read in these
    // tests are far shorter.
    for (LONG i = 0; i < 64; ++i) {
        char text[300] = {};
        // A length of 0 or below means that there is no such item, so the first index past the end
        // finishes the list. An item with an empty text would end it as well.
        if (box.QueryItemText(i, text, sizeof text) <= 0)
            break;
        items.push_back(text);
    }
    return items;
}

}  // namespace

// Subtitles... names subtitle files for the selected title set: the language from the file's
// name, or asked for and chosen; removed again; kept with the title set when it moves; OK
// gives them to the record, Cancel changes nothing.
TEST_F(UiDialogs, SubtitleFilesAreNamedForATitleSetWithTheirLanguagesAndReachTheRecord)
{
    StartApp(true);
    TasksPage* tasks = Main()->Tasks();
    std::filesystem::create_directories(dir + "/films");
    std::filesystem::create_directories(dir + "/subs");
    for (const char* name : {"/films/garden01.mpg", "/films/harbour.mpg", "/subs/harbour.fr.srt", "/subs/notes.srt"})
        std::ofstream(dir + name) << "x";
    ASSERT_TRUE(tasks->AddTitleSet((dir + "/films/garden01.mpg").c_str()));
    ASSERT_TRUE(tasks->AddTitleSet((dir + "/films/harbour.mpg").c_str()));

    // Without one title set selected there is nothing to name them for.
    WinPostMsg(tasks->Window, WM_COMMAND, MPFROMSHORT(bdres::ID_SUBTITLES), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return boxes.Saw("Select the one title set the subtitle files are for."); }));

    // One look at the dialog: the listed files with their languages, the note below them, and
    // whether Remove can be used.
    struct Seen {
        std::vector<std::string> items;
        std::string note;
        bool removeEnabled = false;
    };
    std::vector<Seen> seen;
    // Opens the dialog for entry `index` and runs `act` in it; `button` ends it.
    auto withDialog = [&](ULONG index, const std::function<void(HWND)>& act, USHORT button) {
        // Selecting one title set is what the dialog asks for; without it the message checked
        // above would come instead.
        ASSERT_TRUE(tasks->SelectTitleSet(index));
        WinPostMsg(tasks->Window, WM_COMMAND, MPFROMSHORT(bdres::ID_SUBTITLES), nullptr);
        bool closed = false;
        // Index 1 waits for "Subtitles of title set 2", so a dialog opened for another entry is
        // not accepted.
        const std::string title = "Subtitles of title set " + std::to_string(index + 1);
        Drive([&] {
            HWND dlg = WaitForWindow(title.c_str());
            ASSERT_NE(dlg, 0u);
            act(dlg);
            WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(button), nullptr);
            closed = WaitUntil([&] { return !WinIsWindowVisible(dlg); });
        });
        EXPECT_TRUE(closed) << title;
    };
    auto look = [&](HWND dlg) {
        seen.push_back({ListItems(WinWindowFromID(dlg, bdres::ID_SUBTITLE_LIST)),
                        FieldText(dlg, bdres::ID_SUBTITLE_NOTE),
                        WinIsWindowEnabled(WinWindowFromID(dlg, bdres::ID_SUBTITLE_REMOVE)) != FALSE});
    };
    auto answer = [&](const std::string& path) {
        // Locked because this runs on the driver thread while the GUI thread may be in the hook.
        std::lock_guard<std::mutex> lock(files.mu);
        files.answer = path;
    };
    withDialog(
        1,
        [&](HWND dlg) {
            // The looks taken here are seen[0] to seen[4]: the empty list, the first file, the
            // file without a language, the language chosen, and the repeated file.
            look(dlg);
            answer(dir + "/subs/harbour.fr.srt");
            // Sent, so the file dialog has been answered and the list filled in before the next
            // look.
            WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(bdres::ID_SUBTITLE_ADD), nullptr);
            look(dlg);
            // A name that gives no language: the dialog asks, and the choice takes its place.
            answer(dir + "/subs/notes.srt");
            WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(bdres::ID_SUBTITLE_ADD), nullptr);
            look(dlg);
            CListBox languages(WinWindowFromID(dlg, bdres::ID_SUBTITLE_LANG));
            const LONG de = languages.Search("de", LIT_FIRST, TRUE);
            // LIT_NONE is below 0 and means not found. Item 0 is refused too, so the language has
            // to stand further down the list.
            ASSERT_GT(de, 0);
            // The choice goes to notes.srt, the file added last, and leaves harbour.fr.srt at
            // "fr"; the fourth look checks both.
            languages.Select(de);
            look(dlg);
            // The same file again is not listed twice.
            WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(bdres::ID_SUBTITLE_ADD), nullptr);
            look(dlg);
        },
        DID_OK);
    // Stops before the indexes below if the lambda ended early, for instance at the language
    // search.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_TRUE(seen[0].items.empty());
    EXPECT_FALSE(seen[0].removeEnabled);
    EXPECT_EQ(seen[1].items, std::vector<std::string>{"fr  harbour.fr.srt"});
    EXPECT_EQ(seen[1].note, "");
    EXPECT_TRUE(seen[1].removeEnabled);
    // "--" stands in the place of the language until one is chosen, and the note names the file
    // that needs it.
    EXPECT_EQ(seen[2].items, (std::vector<std::string>{"fr  harbour.fr.srt", "--  notes.srt"}));
    EXPECT_EQ(seen[2].note, "The name of notes.srt gives no language: choose one.");
    EXPECT_EQ(seen[3].items, (std::vector<std::string>{"fr  harbour.fr.srt", "de  notes.srt"}));
    EXPECT_EQ(seen[3].note, "");
    EXPECT_EQ(seen[4].items, seen[3].items);
    {
        std::lock_guard<std::mutex> lock(files.mu);
        ASSERT_FALSE(files.directories.empty());
        EXPECT_EQ(files.directories[0], dir + "/films");  // beside the title file
        EXPECT_EQ(files.patterns[0].rfind("*.srt *.ass *.ssa *.vtt *.sub", 0), 0u) << files.patterns[0];
    }
    // The order is that of adding, and the page, the tooltip and the record all have to keep it.
    const std::vector<TitleSubtitle> named = {{dir + "/subs/harbour.fr.srt", "fr"}, {dir + "/subs/notes.srt", "de"}};
    EXPECT_EQ(tasks->TitleSubtitles(1), named);
    EXPECT_EQ(tasks->TitleSubtitlesShown(1), "fr de");
    EXPECT_EQ(tasks->TitleSubtitlesShown(0), "");
    // The Name cell's tooltip lists them below the folder.
    char tip[1024] = {};
    HWND titles = WinWindowFromID(tasks->Window, bdres::ID_TITLE_LIST);
    // The first number is the entry: 1 is harbour.mpg, with two subtitle files. Entry 0 has none,
    // so its tooltip below is the folder alone, without a second line.
    ASSERT_TRUE(PmTestContainerCellTip(titles, 1, 1, sizeof tip, tip));
    EXPECT_EQ(std::string(tip), dir + "/films\nSubtitle files: harbour.fr.srt (fr), notes.srt (de)");
    ASSERT_TRUE(PmTestContainerCellTip(titles, 0, 1, sizeof tip, tip));
    EXPECT_EQ(std::string(tip), dir + "/films");

    // They move with their title set, and the record names them for its place.
    ASSERT_TRUE(tasks->SelectTitleSet(1));
    tasks->MoveSelected(-1);
    EXPECT_EQ(tasks->TitleSubtitles(0), named);
    EXPECT_TRUE(tasks->TitleSubtitles(1).empty());
    // The page's files reach the record with this call, so the comparison comes after it.
    tasks->CanLeave();
    ASSERT_EQ(Main()->Record().NamedSubtitleCount, 2u);
    for (unsigned i = 0; i < 2; ++i) {
        // After the move the title set is entry 0, and the record has to name that place, not the
        // one where the files were added.
        EXPECT_EQ(Main()->Record().NamedSubtitles[i].title, 0u);
        EXPECT_EQ(Main()->Record().NamedSubtitles[i].path, named[i].path);
        EXPECT_EQ(Main()->Record().NamedSubtitles[i].language, named[i].language);
    }

    // Remove and Cancel change nothing; Remove and OK take the file out.
    for (USHORT button : {USHORT{DID_CANCEL}, USHORT{DID_OK}}) {
        // Cancel goes first. Had it kept the removal, the second round would find only notes.srt,
        // remove that, and look at an empty list; seeing notes.srt both times shows that the list
        // was whole again.
        withDialog(
            0,
            [&](HWND dlg) {
                CListBox list(WinWindowFromID(dlg, bdres::ID_SUBTITLE_LIST));
                // Item 0 is harbour.fr.srt in both rounds; Remove works on the chosen item.
                list.Select(0);
                WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(bdres::ID_SUBTITLE_REMOVE), nullptr);
                look(dlg);
            },
            button);
        EXPECT_EQ(seen.back().items, std::vector<std::string>{"de  notes.srt"});
    }
    // Only the round ended by OK counts: the "de" file is left on the page, and the record's count
    // goes from 2 to 1 after CanLeave.
    EXPECT_EQ(tasks->TitleSubtitles(0), std::vector<TitleSubtitle>{named[1]});
    tasks->CanLeave();
    EXPECT_EQ(Main()->Record().NamedSubtitleCount, 1u);
}
