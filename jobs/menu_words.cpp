#include "jobs/menu_words.h"

#include "jobs/mo_catalog.h"
#include "jobs/text_mark.h"  // N_ marks the words for the burndeck-menu template made from this file

#include <iterator>
#include <map>

namespace {

// In the order of MenuWord.
constexpr const char* kEnglish[] = {
    // TRANSLATORS: a button on a DVD's title menu that plays every title one after another.
    N_("Play all"),
    // TRANSLATORS: a button on a DVD's title menu that shows the next page of titles.
    N_("Next"),
    // TRANSLATORS: a button on a DVD's title menu that shows the previous page of titles (on
    // the "Audio and subtitles" page: the page of titles it was opened from).
    N_("Back"),
    // TRANSLATORS: a button on a DVD's title menu, and the heading of the page it opens, where
    // the viewer chooses the language of the sound and of the subtitles.
    N_("Audio and subtitles"),
    // TRANSLATORS: on a DVD menu's "Audio and subtitles" page, the heading over the buttons
    // that choose the language of the sound ("EN", "DE", ...).
    N_("Audio"),
    // TRANSLATORS: on a DVD menu's "Audio and subtitles" page, the heading over the buttons
    // that choose the language of the subtitles ("EN", "DE", ...) or none.
    N_("Subtitles"),
    // TRANSLATORS: on a DVD menu's "Audio and subtitles" page, the button that shows no
    // subtitles; it stands beside buttons that read "EN", "DE", so keep it about as short.
    N_("Off"),
};
static_assert(std::size(kEnglish) == kMenuWordCount, "a word for every MenuWord");

}  // namespace

const char* EnglishMenuWord(MenuWord word) { return kEnglish[static_cast<std::size_t>(word)]; }

MenuWords::MenuWords()
{
    for (std::size_t i = 0; i < kMenuWordCount; ++i)
        words_[i] = kEnglish[i];
}

bool MenuWords::Load(const std::string& moPath, std::string* error)
{
    *this = MenuWords();
    std::map<std::string, std::string> catalog;
    if (!ReadMoCatalog(moPath, &catalog, error))
        return false;
    for (std::size_t i = 0; i < kMenuWordCount; ++i)
        if (auto found = catalog.find(kEnglish[i]); found != catalog.end())
            words_[i] = found->second;
    return true;
}

const MenuWords& EnglishMenuWords()
{
    static const MenuWords english;
    return english;
}
