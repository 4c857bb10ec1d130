/*
 * Lets the user name subtitle files for one title set and give each a language. The dialog works
 * on Files, a copy of the caller's list, and writes it back only on OK. A change goes into Files
 * first; FillList then rebuilds the list box from it, and ShowSelected fits the language box and
 * the buttons to the selection. Filling is set during these steps, so that the notifications they
 * cause are not taken for the user's choices. A position in the list box is an index into Files.
 */
#include "ui/subtitles_dialog.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "burndeck/burndeck_resources.h"
#include "jobs/subtitles.h"
#include "platform/i18n/i18n.h"
#include "ui/choosers.h"
#include "ui/deck_window.h"
#include "winlib/application.h"

namespace {

// The choice the language box offers first; a file's language that is not among them is added.
constexpr const char* kLanguages[] = {"en", "de", "fr", "es", "it", "nl", "pt", "sv", "da", "no", "fi",
                                      "pl", "cs", "hu", "el", "ru", "tr", "ar", "he", "zh", "ja", "ko"};
// TRANSLATORS: the first choice of the language box: the subtitle file's language is not known.
constexpr char kNoLanguage[] = N_("none");
constexpr char kSubtitlePattern[] = "*.srt *.ass *.ssa *.vtt *.sub;;*";

std::string FileName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // "a.mkv" gives ".", "/a.mkv" gives "/" and "/v/a.mkv" gives "/v".
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

// The list is copied here and written on OK, so subtitles must not be null and must outlive the
// dialog. room is the number of files at which Add stops taking more.
SubtitlesDialog::SubtitlesDialog(ULONG dialogId, unsigned titleNumber, const std::string& titlePath,
                                 std::vector<TitleSubtitle>* subtitles, std::size_t room)
    : CDialog(dialogId, nullptr, 0), TitleNumber(titleNumber), TitlePath(titlePath), Result(subtitles),
      Files(*subtitles), Room(room), List(this, bdres::ID_SUBTITLE_LIST), Language(this, bdres::ID_SUBTITLE_LANG),
      Note(this, bdres::ID_SUBTITLE_NOTE)
{}

SubtitlesDialog::~SubtitlesDialog() = default;

HWND SubtitlesDialog::OnInitDialog(HWND focus)
{
    char title[64];
    std::snprintf(title, sizeof title, _("Subtitles of title set %u"), TitleNumber);
    SetText(title);
    Filling = true;
    // Inserted first because ShowSelected and LanguageChosen take index 0 as no language.
    Language.Insert(_(kNoLanguage), LIT_END);
    for (const char* code : kLanguages)
        Language.Insert(code, LIT_END);
    Filling = false;
    FillList(Files.empty() ? -1 : 0);
    return focus ? List.Handle() : DEFAULT_FOCUS;
}

void SubtitlesDialog::FillList(LONG select)
{
    Filling = true;
    List.DeleteAll();
    for (const TitleSubtitle& file : Files) {
        // A file without a language is listed as "--  a.srt", one with a language as "de  a.srt".
        const std::string entry =
            (file.language.empty() ? std::string("--") : file.language) + "  " + FileName(file.path);
        List.Insert(entry.c_str(), LIT_END);
    }
    if (select >= 0)
        List.Select(select);
    Filling = false;
    // Called directly, since OnControl ignores the selection notice while Filling is set. With
    // nothing selected it still has to run, to disable Remove and the language box.
    ShowSelected();
}

void SubtitlesDialog::ShowSelected()
{
    const LONG selected = List.Selection();
    // The sign is tested before the cast, which would turn -1 into a huge index.
    const bool any = selected >= 0 && static_cast<std::size_t>(selected) < Files.size();
    WinEnableWindow(WinWindowFromID(Window, bdres::ID_SUBTITLE_REMOVE), any ? TRUE : FALSE);
    Language.Enable(any ? TRUE : FALSE);
    WinEnableWindow(WinWindowFromID(Window, bdres::ID_SUBTITLE_ADD), Files.size() < Room ? TRUE : FALSE);
    Filling = true;
    if (!any) {
        Language.Select(0);
        Filling = false;
        return;
    }
    const std::string& code = Files[static_cast<std::size_t>(selected)].language;
    // A code the box does not offer is added at its end, so a later search finds it there.
    LONG index = code.empty() ? 0 : Language.Search(code.c_str(), LIT_FIRST, TRUE);
    if (index < 0)
        index = Language.Insert(code.c_str(), LIT_END);
    Language.Select(index);
    Filling = false;
}

void SubtitlesDialog::LanguageChosen()
{
    const LONG selected = List.Selection();
    if (selected < 0 || static_cast<std::size_t>(selected) >= Files.size())
        return;
    // The first choice is none; the others are codes.
    char code[8] = {};
    // Choice 0 or no choice leaves code empty, which is how Files stores an unknown language.
    if (Language.Selection() > 0)
        Language.GetSelectedText(code, sizeof code);
    Files[static_cast<std::size_t>(selected)].language = code;
    Note.SetText("");
    // The list entry shows the language, so the list is rebuilt with the same file selected.
    FillList(selected);
}

void SubtitlesDialog::OnAdd()
{
    const std::string pattern = FolderOf(TitlePath) + "/" + kSubtitlePattern;
    FileChooser chooser(bdres::DLG_FILE, pattern.c_str());
    std::vector<std::string> chosen;
    if (!chooser.ChooseFiles(Window, chosen, kPathSize))
        return;
    std::vector<std::string> refused;
    LONG asked = -1;  // the first added file whose name gives no language
    LONG last = -1;
    for (const std::string& path : chosen) {
        struct stat info {};
        bool known = false;
        // Files grows inside this loop, so a path that occurs twice in the choice is also found.
        // Such a file is passed over silently, not reported as refused.
        for (const TitleSubtitle& file : Files)
            known = known || file.path == path;
        if (known)
            continue;
        if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            refused.push_back(i18n::Format(_("%s: it is not a file."), path.c_str()));
            continue;
        }
        // Checked for each file, so as many as fit are taken: with Room 3 and 2 files listed, the
        // first of two new ones is added and the second refused.
        if (Files.size() >= Room) {
            refused.push_back(
                i18n::Format(_("%s: this title set takes no more than %zu subtitle files."), path.c_str(), Room));
            continue;
        }
        char code[3];
        SubtitleNameLanguage(TitlePath, path, code);
        Files.push_back({path, code});
        last = static_cast<LONG>(Files.size() - 1);
        if (code[0] == '\0' && asked < 0)
            asked = last;
    }
    // The first file lacking a language is selected, else the last one added, else the old
    // selection. If files 2 and 3 are new and only 2 lacks a language, 2 is selected and the
    // language box applies to it.
    FillList(asked >= 0 ? asked : last >= 0 ? last : List.Selection());
    if (asked >= 0) {
        // The name tells no language: the box below asks for it.
        const std::string note = i18n::Format(_("The name of %s gives no language: choose one."),
                                              FileName(Files[static_cast<std::size_t>(asked)].path).c_str());
        Note.SetText(note.c_str());
        Language.SetFocus();
    }
    if (!refused.empty())
        if (CApplication* app = GetApp()) {
            // The refusals are gathered into one box, shown after the list has been brought up to
            // date.
            std::string text = _("Not added:");
            for (const std::string& line : refused)
                text += "\n" + line;
            app->ErrorBox(kDeckCaption, 0, "%s", text.c_str());
        }
}

void SubtitlesDialog::OnRemove()
{
    const LONG selected = List.Selection();
    if (selected < 0 || static_cast<std::size_t>(selected) >= Files.size())
        return;
    Files.erase(Files.begin() + selected);
    Note.SetText("");
    // The file after the removed one takes its place and is selected; at the end it is the one
    // before. Of 3 files, removing index 1 selects 1, and removing index 2 also selects 1.
    FillList(Files.empty() ? -1 : std::min<LONG>(selected, static_cast<LONG>(Files.size()) - 1));
}

MRESULT SubtitlesDialog::OnControl(Message& m)
{
    const USHORT id = SHORT1FROMMP(m.mp1), code = SHORT2FROMMP(m.mp1);
    if (!Filling && id == bdres::ID_SUBTITLE_LIST && code == LN_SELECT) {
        ShowSelected();
        return nullptr;
    }
    if (!Filling && id == bdres::ID_SUBTITLE_LANG && code == CBN_LBSELECT) {
        LanguageChosen();
        return nullptr;
    }
    return CDialog::OnControl(m);
}

MRESULT SubtitlesDialog::OnCommand(Message& m)
{
    switch (SHORT1FROMMP(m.mp1)) {
    case bdres::ID_SUBTITLE_ADD: OnAdd(); return nullptr;
    case bdres::ID_SUBTITLE_REMOVE: OnRemove(); return nullptr;
    // Result is written before the dialog is dismissed, so the caller finds the new list when its
    // modal call returns.
    case DID_OK:
        *Result = Files;
        WinDismissDlg(Window, DID_OK);
        return nullptr;
    case DID_CANCEL: WinDismissDlg(Window, DID_CANCEL); return nullptr;
    default: return CDialog::OnCommand(m);
    }
}
