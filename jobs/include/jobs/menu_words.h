// Every word the disc menu draws besides the user's own texts, in one table: English, as the
// originals of the burndeck-menu message catalogs, and in the language a menu is made in.
#pragma once

#include <array>
#include <cstddef>
#include <string>

// The message domain of the menu's words, apart from the program's own.
constexpr const char kMenuTextDomain[] = "burndeck-menu";

enum class MenuWord : unsigned {
    kPlayAll,
    kNext,
    kBack,
    kAudioAndSubtitles,  // the streams page's heading and the button that opens it
    kAudio,              // the streams page's row headings
    kSubtitles,
    kSubtitlesOff,  // the streams page's button that turns subtitles off
};
constexpr std::size_t kMenuWordCount = 7;

// The English word, which is also its catalog original.
const char* EnglishMenuWord(MenuWord word);

// The menu's words in one language; made once before a menu's pages are drawn and only read
// afterwards, so the pages drawn at once may share it.
class MenuWords {
public:
    // The English words.
    MenuWords();

    // The words of the compiled catalog `moPath`; a word the catalog does not translate stays
    // English. False, with `error` saying why, when the catalog cannot be read (the words stay
    // English then).
    bool Load(const std::string& moPath, std::string* error);

    const std::string& operator[](MenuWord word) const { return words_[static_cast<std::size_t>(word)]; }

private:
    std::array<std::string, kMenuWordCount> words_;
};

// The English words, for callers that draw an English menu.
const MenuWords& EnglishMenuWords();
