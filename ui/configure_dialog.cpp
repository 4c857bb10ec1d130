/*
 * Shows the project's settings in controls and writes them to the record when OK finds the
 * required fields filled. Copy is a snapshot of the record's settings; OnInitDialog and ShowVideo
 * fill the controls from it, and it does not follow what the user types. Default loads the default
 * settings into Copy and fills the controls again. On OK, ValidateAndStore reads and checks the
 * controls and writes to Target, with StoreVideo doing the video and menu part. The choosers and
 * Propose change text in the controls, so Cancel drops their results as well.
 */
#include "ui/configure_dialog.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "burndeck/burndeck_resources.h"
#include "jobs/disc_plan.h"
#include "jobs/encode_quality.h"
#include "jobs/menu_language.h"
#include "jobs/settings.h"
#include "jobs/settings_table.h"
#include "ui/choosers.h"
#include "ui/device_dialog.h"
#include "winlib/application.h"
#include "platform/i18n/i18n.h"

namespace {

// The size comes from the array type, so a plain pointer does not compile here; clearing first
// leaves no old text behind a shorter one.
template <size_t N>
void ReadField(CEntryField& field, char (&out)[N])
{
    std::memset(out, 0, N);
    field.GetText(out, static_cast<LONG>(N));
}

// The directory a chooser starts in when a field names none: the current one.
void CurrentDirectory(char* out, size_t size)
{
    // getcwd fails, for example, when the path does not fit in the buffer; "." then still names
    // the current directory.
    if (!getcwd(out, size))
        std::snprintf(out, size, ".");
}

}  // namespace

ConfigureDialog::ConfigureDialog(ULONG dialogId, ProjectRecord* record, const char* programDir)
    : CDialog(dialogId, record, 0), Target(record), WorkPath(this, bdres::ID_WORK_PATH),
      Prepare(this, bdres::ID_PREPARE), Author(this, bdres::ID_AUTHOR), Image(this, bdres::ID_IMAGE),
      Record(this, bdres::ID_RECORD), Record2(this, bdres::ID_RECORD2), DevAddr(this, bdres::ID_DEV_ADDR),
      DrvLetter(this, bdres::ID_DRV_LETTER), Recorder(this, bdres::ID_USE_CDRECORD),
      BurnSpeed(this, bdres::ID_BURN_SPEED), BufferSize(this, bdres::ID_BUFFER_SIZE),
      DummyMode(this, bdres::ID_DUMMY_MODE), Eject(this, bdres::ID_EJECT), Verify(this, bdres::ID_VERIFY),
      TitleMenu(this, bdres::ID_TITLE_MENU), TvStandard(this, bdres::ID_TV_STANDARD),
      DiscKind(this, bdres::ID_DISC_SINGLE), DiscSize(this, bdres::ID_DISC_SIZE), Convert(this, bdres::ID_CONVERT),
      Probe(this, bdres::ID_PROBE), MenuTitle(this, bdres::ID_MENU_TITLE),
      MenuBackground(this, bdres::ID_MENU_BACKGROUND), MenuMusic(this, bdres::ID_MENU_MUSIC),
      MenuLanguage(this, bdres::ID_MENU_LANGUAGE), EncodeQuality(this, bdres::ID_ENCODE_QUALITY),
      MaxVideoRate(this, bdres::ID_MAX_VIDEO_RATE)
{
    CopyField(ProgramDir, programDir);
    // The record must not be null and must outlive the dialog: it is read here and written through
    // Target on OK.
    Copy = *record;
}

ConfigureDialog::~ConfigureDialog() = default;

void ConfigureDialog::LoadDefaults() { SetDefaultSettings(Copy, ProgramDir); }

namespace {

// The TV standard list in its order: the empty setting first.
constexpr const char* kStandardItems[] = {N_("From the title sets"), "PAL", "NTSC"};
// The encoder's effort in the order of ::EncodeQuality.
// TRANSLATORS: the encoder's effort, chosen beside "Encoding:".
constexpr const char* kQualityItems[] = {N_("Fast"), N_("Standard"), N_("Best")};

}  // namespace

void ConfigureDialog::ShowVideo()
{
    // Default runs this again on the open dialog, so the lists are emptied before they are filled;
    // otherwise their items would double.
    TvStandard.DeleteAll();
    for (const char* item : kStandardItems)
        TvStandard.Insert(_(item), LIT_END);
    // Inside the class TvStandard is the combo box, so "::" is needed to reach the type of that
    // name; the same goes for MenuLanguage and EncodeQuality.
    const ::TvStandard standard = ParseTvStandard(Copy.TvStandard);
    TvStandard.Select(standard == ::TvStandard::kPal ? 1 : standard == ::TvStandard::kNtsc ? 2 : 0);
    // 0 has always meant a single-layer disc; the custom field keeps the size the setting names.
    const std::uint32_t size = Copy.DiscSize != 0 ? Copy.DiscSize : kSingleLayerMiB;
    // A size that matches neither standard disc exactly selects the custom button, the one case in
    // which StoreVideo reads the DiscSize field back.
    DiscKind.CheckIndex(size == kSingleLayerMiB ? 0 : size == kDoubleLayerMiB ? 1 : 2);
    DiscSize.SetLimits(MaxDiscSize, MinDiscSize);
    // The comparison is made on the unsigned value before the cast, so a setting too large for the
    // field becomes its maximum: 1500000 is shown as 999999.
    DiscSize.SetValue(size > static_cast<std::uint32_t>(MaxDiscSize) ? MaxDiscSize : static_cast<LONG>(size));
    Convert.SetTextLimit(Copy.Convert, sizeof Copy.Convert);
    Probe.SetTextLimit(Copy.Probe, sizeof Copy.Probe);
    MenuTitle.SetTextLimit(Copy.MenuTitle, sizeof Copy.MenuTitle);
    MenuBackground.SetTextLimit(Copy.MenuBackground, sizeof Copy.MenuBackground);
    MenuMusic.SetTextLimit(Copy.MenuMusic, sizeof Copy.MenuMusic);
    // The program's language first, then the menu languages in their order.
    MenuLanguage.DeleteAll();
    MenuLanguage.Insert(_("The program's language"), LIT_END);
    for (const ::MenuLanguage& language : MenuLanguages())
        MenuLanguage.Insert(_(language.name), LIT_END);
    const ::MenuLanguage* chosen = FindMenuLanguage(Copy.MenuLanguage);
    // The found entry lies in the language table, so the pointer difference is its index: the
    // third language has index 2 and is item 3, because item 0 is the program's language.
    MenuLanguage.Select(chosen == nullptr ? 0 : static_cast<LONG>(chosen - MenuLanguages().data()) + 1);
    EncodeQuality.DeleteAll();
    for (const char* item : kQualityItems)
        EncodeQuality.Insert(_(item), LIT_END);
    // The enum value serves directly as the list position, so kQualityItems has to keep the enum's
    // order.
    EncodeQuality.Select(static_cast<LONG>(SettingEncodeQuality(Copy.EncodeQuality)));
    // 0 means the default rate; a value out of range is shown as the rate it gives.
    MaxVideoRate.SetLimits(static_cast<LONG>(kPeakVideoKbps), static_cast<LONG>(kMinVideoKbps));
    const std::uint32_t rate =
        Copy.MaxVideoRate == 0 ? kDefaultMaxVideoKbps : std::clamp(Copy.MaxVideoRate, kMinVideoKbps, kPeakVideoKbps);
    MaxVideoRate.SetValue(static_cast<LONG>(rate));
}

void ConfigureDialog::StoreVideo()
{
    const LONG item = TvStandard.Selection();
    CopyField(Target->TvStandard, item == 1 ? "PAL" : item == 2 ? "NTSC" : "");
    switch (DiscKind.QueryCheckIndex()) {
    case 1: Target->DiscSize = kDoubleLayerMiB; break;
    case 2: Target->DiscSize = static_cast<std::uint32_t>(DiscSize.QueryValue()); break;
    // This also covers the case that no button is checked. A setting of 0 selects the first button
    // in ShowVideo, so OK stores it as kSingleLayerMiB even when the user changed nothing.
    default: Target->DiscSize = kSingleLayerMiB; break;
    }
    ReadField(Convert, Target->Convert);
    ReadField(Probe, Target->Probe);
    ReadField(MenuTitle, Target->MenuTitle);
    ReadField(MenuBackground, Target->MenuBackground);
    ReadField(MenuMusic, Target->MenuMusic);
    const LONG language = MenuLanguage.Selection();
    // Reverses the step in ShowVideo: item 3 takes table entry 2. Item 0, no selection or a
    // position past the table stores an empty code.
    CopyField(Target->MenuLanguage,
              language >= 1 && static_cast<std::size_t>(language) <= MenuLanguages().size()
                  ? MenuLanguages()[static_cast<std::size_t>(language - 1)].code
                  : "");
    const LONG quality = EncodeQuality.Selection();
    CopyField(Target->EncodeQuality,
              EncodeQualityName(quality >= 0 && quality <= 2 ? static_cast<::EncodeQuality>(quality)
                                                             : ::EncodeQuality::kStandard));
    // The field shows a rate even for a setting of 0, so OK puts that number in place of the 0.
    Target->MaxVideoRate = static_cast<std::uint32_t>(MaxVideoRate.QueryValue());
}

HWND ConfigureDialog::OnInitDialog(HWND focus)
{
    // The defaults have to be loaded before the controls are filled, since the values below are
    // read from Copy.
    if (!focus)
        LoadDefaults();
    BurnSpeed.SetLimits(MaxBurnSpeed, MinBurnSpeed);
    BufferSize.SetLimits(MaxBufferSize, MinBufferSize);
    WorkPath.SetTextLimit(Copy.WorkPath, sizeof Copy.WorkPath);
    Prepare.SetTextLimit(Copy.Prepare, sizeof Copy.Prepare);
    Author.SetTextLimit(Copy.Author, sizeof Copy.Author);
    Image.SetTextLimit(Copy.Image, sizeof Copy.Image);
    Record.SetTextLimit(Copy.Record, sizeof Copy.Record);
    Record2.SetTextLimit(Copy.Record2, sizeof Copy.Record2);
    DevAddr.SetTextLimit(Copy.DevAddr, sizeof Copy.DevAddr);
    DrvLetter.SetTextLimit(Copy.DrvLetter, sizeof Copy.DrvLetter);
    // Button 1 stands for UseDVDDAO; ValidateAndStore tests for 1, so the other button and no
    // button at all both store 0.
    Recorder.CheckIndex(Copy.UseDVDDAO ? 1 : 0);
    BurnSpeed.SetValue(static_cast<LONG>(Copy.BurnSpeed));
    BufferSize.SetValue(static_cast<LONG>(Copy.BufferSize));
    DummyMode.SetCheck(Copy.DummyMode ? 1 : 0);
    Eject.SetCheck(Copy.EjectDisc ? 1 : 0);
    Verify.SetCheck(Copy.VerifyDisc ? 1 : 0);
    TitleMenu.SetCheck(Copy.TitleMenu ? 1 : 0);
    ShowVideo();
    return focus ? focus : DEFAULT_FOCUS;
}

MRESULT ConfigureDialog::OnCommand(Message& m)
{
    switch (SHORT1FROMMP(m.mp1)) {
    case DID_OK:
        // On false the dialog stays open with the user's text in place; in both cases the command
        // ends here and does not reach CDialog.
        if (ValidateAndStore())
            WinDismissDlg(Window, DID_OK);
        return nullptr;
    case DID_CANCEL: WinDismissDlg(Window, DID_CANCEL); return nullptr;
    case bdres::ID_SELECT_PREPARE: ChooseTool(bdres::ID_PREPARE); return nullptr;
    case bdres::ID_SELECT_AUTHOR: ChooseTool(bdres::ID_AUTHOR); return nullptr;
    case bdres::ID_SELECT_IMAGE: ChooseTool(bdres::ID_IMAGE); return nullptr;
    case bdres::ID_SELECT_RECORD: ChooseTool(bdres::ID_RECORD); return nullptr;
    case bdres::ID_SELECT_RECORD2: ChooseTool(bdres::ID_RECORD2); return nullptr;
    case bdres::ID_SELECT_CONVERT: ChooseTool(bdres::ID_CONVERT); return nullptr;
    case bdres::ID_SELECT_PROBE: ChooseTool(bdres::ID_PROBE); return nullptr;
    case bdres::ID_SELECT_WORK_PATH: ChooseWorkPath(); return nullptr;
    case bdres::ID_SELECT_MENU_BACKGROUND:
        ChooseFile(bdres::ID_MENU_BACKGROUND, "*.png *.jpg *.jpeg *.bmp *.webp *.tif *.tiff;;*");
        return nullptr;
    case bdres::ID_SELECT_MENU_MUSIC:
        ChooseFile(bdres::ID_MENU_MUSIC, "*.mp3 *.ogg *.oga *.opus *.flac *.wav *.m4a *.aac *.ac3;;*");
        return nullptr;
    case bdres::ID_PROPOSE: Propose(); return nullptr;
    case bdres::ID_DEFAULT: OnInitDialog(0); return nullptr;
    default: return CDialog::OnCommand(m);
    }
}

bool ConfigureDialog::ValidateAndStore()
{
    // The texts go into a local record first, so an empty required field returns before Target is
    // touched: the record takes all the settings or none.
    Settings v{};
    ReadField(WorkPath, v.WorkPath);
    ReadField(Prepare, v.Prepare);
    ReadField(Author, v.Author);
    ReadField(Image, v.Image);
    // Both record tools are required below, whichever recorder button is checked.
    ReadField(Record, v.Record);
    ReadField(Record2, v.Record2);
    ReadField(DevAddr, v.DevAddr);
    ReadField(DrvLetter, v.DrvLetter);
    // The device address may stay empty: only burning and preparing media need it.
    for (const char* required : {v.WorkPath, v.Prepare, v.Author, v.Image, v.Record, v.Record2})
        if (!required[0])
            return false;  // the dialog stays, without a message
    CopyField(Target->WorkPath, v.WorkPath);
    CopyField(Target->Prepare, v.Prepare);
    CopyField(Target->Author, v.Author);
    CopyField(Target->Image, v.Image);
    CopyField(Target->Record, v.Record);
    CopyField(Target->Record2, v.Record2);
    Target->UseDVDDAO = Recorder.QueryCheckIndex() == 1 ? 1 : 0;
    Target->DummyMode = DummyMode.QueryCheck() ? 1 : 0;
    Target->EjectDisc = Eject.QueryCheck() ? 1 : 0;
    Target->VerifyDisc = Verify.QueryCheck() ? 1 : 0;
    Target->TitleMenu = TitleMenu.QueryCheck() ? 1 : 0;
    Target->BurnSpeed = static_cast<std::uint32_t>(BurnSpeed.QueryValue());
    Target->BufferSize = static_cast<std::uint32_t>(BufferSize.QueryValue());
    CopyField(Target->DevAddr, v.DevAddr);
    CopyField(Target->DrvLetter, v.DrvLetter);
    // StoreVideo writes to Target directly, so it has to come after the check. The video tools and
    // the menu texts it reads are not checked and may be empty.
    StoreVideo();
    return true;
}

void ConfigureDialog::ChooseTool(ULONG fieldId) { ChooseFile(fieldId, "*"); }

void ConfigureDialog::ChooseFile(ULONG fieldId, const char* filters)
{
    char text[kPathSize] = {};
    GetItemText(fieldId, sizeof text, text);
    char start[kPathSize];
    // "/usr/bin/tool" starts in "/usr/bin". For "/tool" the start is empty, and the slash added
    // below makes it the root. A bare name or an empty field starts in the current directory.
    if (const char* slash = std::strrchr(text, '/'))
        std::snprintf(start, sizeof start, "%.*s", static_cast<int>(slash - text), text);
    else
        CurrentDirectory(start, sizeof start);
    // The extra 96 characters hold the slash and the longest filter list passed in here, so a path
    // of full length does not cut the filters off.
    char pattern[kPathSize + 96];
    std::snprintf(pattern, sizeof pattern, "%s/%s", start, filters);
    char chosen[kPathSize] = {};
    FileChooser chooser(bdres::DLG_FILE, pattern);
    if (chooser.Choose(Window, chosen, sizeof chosen))
        SetItemText(fieldId, chosen);
}

void ConfigureDialog::ChooseWorkPath()
{
    char start[kPathSize] = {};
    GetItemText(bdres::ID_WORK_PATH, sizeof start, start);
    if (!start[0] || std::strcmp(start, ".") == 0 || std::strcmp(start, "..") == 0)
        CurrentDirectory(start, sizeof start);
    for (size_t n = std::strlen(start); n > 1 && start[n - 1] == '/'; --n)
        start[n - 1] = '\0';
    char chosen[kPathSize] = {};
    DirectoryChooser chooser(bdres::DLG_DIRECTORY, start);
    if (chooser.Choose(Window, chosen, sizeof chosen))
        SetItemText(bdres::ID_WORK_PATH, chosen);
}

void ConfigureDialog::Propose()
{
    // ProposeDevice fills both buffers for kChosen alone; the other cases must not read them.
    char address[kDevAddrSize];
    char letter[kDrvLetterSize];
    switch (ProposeDevice(Window, address, sizeof address, letter, sizeof letter)) {
    case ProposeResult::kChosen:
        SetItemText(bdres::ID_DEV_ADDR, address);
        SetItemText(bdres::ID_DRV_LETTER, letter);
        // Removes the note that an earlier search without a device may have left.
        SetItemText(bdres::ID_DEVICE_NOTE, "");
        break;
    case ProposeResult::kNoDevice: SetItemText(bdres::ID_DEVICE_NOTE, kNoDeviceNote); break;
    case ProposeResult::kKept: break;
    }
}
