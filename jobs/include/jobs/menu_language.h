// The language of the disc menu's words (the MenuLanguage setting): which languages there are,
// which one an empty setting means, and what making a menu in it takes: its catalog of words,
// a font that covers its script and the language code the disc's IFO carries.
#pragma once

#include "jobs/menu_words.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

struct MenuLanguage {
    const char* code;      // the setting's value and the catalog's folder: "fr", "pt_BR"
    const char* name;      // in English, as Configure lists it
    const char* discCode;  // the two-letter code in the disc's IFO
    bool cjk;              // written in Chinese characters or kana: needs a CJK font
};

// English first, the other languages after it.
std::span<const MenuLanguage> MenuLanguages();
const MenuLanguage& EnglishMenuLanguage();
// The language of `code` ("pt_BR", also "pt-br" in any case); nullptr for none of the list.
const MenuLanguage* FindMenuLanguage(std::string_view code);
// Whether MenuLanguage may hold `value`: empty (the program's language) or one of the codes.
bool AcceptsMenuLanguage(const char* value);

// Reads an environment variable (getenv, or a test's table).
using EnvLookup = const char* (*)(const char* name);
// The process's own environment.
const char* ProcessEnvironment(const char* name);
// The program's language as gettext picks it: the locale of LC_ALL, else LC_MESSAGES, else
// LANG; unless that is "C" or "POSIX", LANGUAGE's list (names separated by ':') comes first. A
// name "ll_CC.charset@modifier" matches the language "ll_CC", else "ll"; the first name that
// matches one of the list is the language, English when none does.
const MenuLanguage& ProgramMenuLanguage(EnvLookup env);
// The setting's language, or the program's when it is empty (or names no language).
const MenuLanguage& ChosenMenuLanguage(const char* setting, EnvLookup env);

// Where the compiled catalogs are: $BURNDECK_LOCALEDIR when set, else share/locale beside the
// running program's bin folder (a build tree's own, or the installed tree's).
std::string MenuLocaleDir();
// LOCALEDIR/CODE/LC_MESSAGES/burndeck-menu.mo
std::string MenuCatalogPath(const std::string& localeDir, const MenuLanguage& language);

// The CJK fonts looked for, in order: the bold and regular Noto Sans CJK collections where
// distributions install them (Debian's fonts-noto-cjk first). drawtext and the text measure
// both read a collection's first face.
std::span<const char* const> CjkFontFiles();
// The distribution package that installs the CJK font.
constexpr const char kCjkFontPackage[] = "fonts-noto-cjk";

// What a menu is made with. A language whose catalog cannot be read, or whose script no
// installed font covers, is made in English instead, and `problems` says why, one log line
// each.
struct MenuSpeech {
    const MenuLanguage* language = nullptr;  // what the words are in
    MenuWords words;
    std::string font;  // empty: ffmpeg's fontconfig picks one
    std::vector<std::string> problems;
};
MenuSpeech PrepareMenuSpeech(const char* setting, EnvLookup env, const std::string& localeDir,
                             std::span<const char* const> cjkFonts = CjkFontFiles());
// The two-letter code of the language the menu of `setting` is made in, as PrepareMenuSpeech
// decides it with the process's environment and catalogs: the title sets' own menus carry it too.
std::string MenuDiscLanguage(const char* setting);
