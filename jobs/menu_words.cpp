#include "jobs/menu_words.h"

#include "jobs/mo_catalog.h"
#include "jobs/text_mark.h"  // N_ marks the words for the burndeck-menu template made from this file

#include <map>

namespace {

// In the order of MenuWord.
constexpr const char* kEnglish[kMenuWordCount] = {
    // TRANSLATORS: a button on a DVD's title menu that plays every title one after another.
    N_("Play all"),
    // TRANSLATORS: a button on a DVD's title menu that shows the next page of titles.
    N_("Next"),
    // TRANSLATORS: a button on a DVD's title menu that shows the previous page of titles.
    N_("Back"),
};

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
