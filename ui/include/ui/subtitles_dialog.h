// The dialog that names subtitle files for one title set: each file with its language (from the
// file's name, or chosen from a short list of codes), added with the file chooser and removed
// again. The subtitle files found beside the title file need not be named: they come along.
#pragma once

#include <string>
#include <vector>

#include "jobs/project_record.h"
#include "winlib/controls.h"
#include "winlib/dialog.h"

// One subtitle file named for a title set and its language (empty: none known).
struct TitleSubtitle {
    std::string path;
    std::string language;
    bool operator==(const TitleSubtitle&) const = default;
};

class SubtitlesDialog : public CDialog {
public:
    // `subtitles` is shown, and on OK receives the list as edited. `titlePath` is where the
    // file chooser starts; `room` how many files the list may hold.
    SubtitlesDialog(ULONG dialogId, unsigned titleNumber, const std::string& titlePath,
                    std::vector<TitleSubtitle>* subtitles, std::size_t room);
    ~SubtitlesDialog() override;

    MRESULT OnCommand(Message& message) override;
    MRESULT OnControl(Message& message) override;
    HWND OnInitDialog(HWND focus) override;

private:
    void OnAdd();
    void OnRemove();
    void FillList(LONG select);
    // The language box shows the selected file's language; Remove needs a selection.
    void ShowSelected();
    void LanguageChosen();

    unsigned TitleNumber;
    std::string TitlePath;
    std::vector<TitleSubtitle>* Result;
    std::vector<TitleSubtitle> Files;
    std::size_t Room;
    bool Filling = false;
    CListBox List;
    CComboBox Language;
    CControl Note;
};
