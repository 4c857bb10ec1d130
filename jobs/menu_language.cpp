/*
 * Chooses the language of the disc menu's buttons from a setting or the locale variables and falls
 * back to English when that language cannot be drawn. PrepareMenuSpeech resolves the choice, looks
 * for a font when the table marks the language as CJK, and loads its catalog; a failure on the way
 * leaves English and adds a line to problems. Lookups hand out addresses inside the one constant
 * table, which is why languages can be compared by pointer.
 */
#include "jobs/menu_language.h"

#include "jobs/text_mark.h"
#include "jobs/title_menu.h"
#include "platform/i18n/i18n.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The names are the program's texts (Configure lists them), not the menu's words.
constexpr MenuLanguage kLanguages[] = {
    // TRANSLATORS: a language the disc menu's buttons can be in, listed in Configure.
    {"en", N_("English"), "en", false},
    {"de", N_("German"), "de", false},
    {"fr", N_("French"), "fr", false},
    {"es", N_("Spanish"), "es", false},
    {"it", N_("Italian"), "it", false},
    {"pt_BR", N_("Brazilian Portuguese"), "pt", false},
    {"pl", N_("Polish"), "pl", false},
    {"nl", N_("Dutch"), "nl", false},
    {"ru", N_("Russian"), "ru", false},
    {"ja", N_("Japanese"), "ja", true},
    {"zh_CN", N_("Simplified Chinese"), "zh", true},
};

// Tried in this order, so a Bold file wins over the Regular one of the same folder.
constexpr const char* kCjkFonts[] = {
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc",   "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/google-noto-cjk/NotoSansCJK-Bold.ttc", "/usr/share/fonts/google-noto-cjk/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/noto-cjk/NotoSansCJK-Bold.ttc",        "/usr/share/fonts/noto-cjk/NotoSansCJK-Regular.ttc",
};

// Ignores case and treats '-' like '_', so "pt-br" matches "pt_BR"; "pt" does not, as the lengths
// differ.
bool SameCode(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // tolower is undefined for a negative char, hence the cast to unsigned char.
        const char x = a[i] == '-' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(a[i])));
        const char y = b[i] == '-' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(b[i])));
        if (x != y)
            return false;
    }
    return true;
}

// The language a locale name ("pt_BR.UTF-8@euro") stands for: "ll_CC", else "ll".
const MenuLanguage* LanguageOfLocale(std::string_view name)
{
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty())
        return nullptr;
    if (const MenuLanguage* language = FindMenuLanguage(name))
        return language;
    // The bare language is tried only after the full name: "de_AT" ends at "de", while "pt_PT"
    // finds nothing because the table has "pt_BR" but no "pt".
    const std::size_t territory = name.find('_');
    return territory == std::string_view::npos ? nullptr : FindMenuLanguage(name.substr(0, territory));
}

// An empty variable counts as unset, so an empty LC_ALL lets LC_MESSAGES or LANG decide.
const char* NonEmpty(EnvLookup env, const char* name)
{
    const char* value = env(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

bool IsFile(const char* path)
{
    struct stat info {};
    return stat(path, &info) == 0 && S_ISREG(info.st_mode) && access(path, R_OK) == 0;
}

}  // namespace

std::span<const MenuLanguage> MenuLanguages() { return kLanguages; }

const char* ProcessEnvironment(const char* name) { return std::getenv(name); }

// English must stay the first row of kLanguages: each fallback here, and the test that skips
// loading a catalog, relies on it.
const MenuLanguage& EnglishMenuLanguage() { return kLanguages[0]; }

const MenuLanguage* FindMenuLanguage(std::string_view code)
{
    for (const MenuLanguage& language : kLanguages)
        if (SameCode(code, language.code))
            return &language;
    return nullptr;
}

// Empty is accepted because ChosenMenuLanguage then follows the locale; value must not be null.
bool AcceptsMenuLanguage(const char* value) { return value[0] == '\0' || FindMenuLanguage(value) != nullptr; }

const MenuLanguage& ProgramMenuLanguage(EnvLookup env)
{
    const char* locale = NonEmpty(env, "LC_ALL");
    if (locale == nullptr)
        locale = NonEmpty(env, "LC_MESSAGES");
    if (locale == nullptr)
        locale = NonEmpty(env, "LANG");
    // The plain locales, "C.UTF-8" among them, mean English even when LANGUAGE is set, so this
    // test has to come before the list is read.
    const bool plain = locale == nullptr || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0 ||
        std::strncmp(locale, "C.", 2) == 0;
    if (plain)
        return EnglishMenuLanguage();
    if (const char* list = NonEmpty(env, "LANGUAGE")) {
        std::string_view names(list);
        while (!names.empty()) {
            const std::size_t colon = names.find(':');
            if (const MenuLanguage* language = LanguageOfLocale(names.substr(0, colon)))
                return *language;
            // Unknown or empty entries are passed over: "xx::fr" gives French on the third turn.
            // Without a colon the view becomes empty and the loop ends.
            names = colon == std::string_view::npos ? std::string_view() : names.substr(colon + 1);
        }
    }
    const MenuLanguage* language = LanguageOfLocale(locale);
    return language != nullptr ? *language : EnglishMenuLanguage();
}

// A setting that is not in the table is no error here: it falls through to the locale like an
// empty one.
const MenuLanguage& ChosenMenuLanguage(const char* setting, EnvLookup env)
{
    if (setting != nullptr && setting[0] != '\0')
        if (const MenuLanguage* language = FindMenuLanguage(setting))
            return *language;
    return ProgramMenuLanguage(env);
}

std::string MenuLocaleDir()
{
    if (const char* dir = std::getenv("BURNDECK_LOCALEDIR"); dir != nullptr && dir[0] != '\0')
        return dir;
    // Beside the program's own catalogs when there are any, else where the package puts them.
    const std::string beside = i18n::LocaleDir();
    struct stat info {};
    if (stat(beside.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return beside;
    return BURNDECK_INSTALL_LOCALEDIR;
}

std::string MenuCatalogPath(const std::string& localeDir, const MenuLanguage& language)
{
    return localeDir + "/" + language.code + "/LC_MESSAGES/" + kMenuTextDomain + ".mo";
}

std::span<const char* const> CjkFontFiles() { return kCjkFonts; }

MenuSpeech PrepareMenuSpeech(const char* setting, EnvLookup env, const std::string& localeDir,
                             std::span<const char* const> cjkFonts)
{
    MenuSpeech speech;
    const MenuLanguage& chosen = ChosenMenuLanguage(setting, env);
    // The English result is complete before anything can fail, so each early return below hands
    // back a usable one.
    speech.language = &EnglishMenuLanguage();
    speech.font = MenuFontFile();
    if (&chosen == &EnglishMenuLanguage())
        return speech;

    // Kept apart from speech.font until the catalog has loaded, or a failure would pair English
    // words with the CJK font.
    std::string font = MenuFontFile();
    if (chosen.cjk) {
        font.clear();
        for (const char* candidate : cjkFonts)
            if (IsFile(candidate)) {
                font = candidate;
                break;
            }
        if (font.empty()) {
            speech.problems.push_back(std::string("DECK: The title menu's buttons are in English: ") + chosen.name +
                                      " needs a CJK font, which the package " + kCjkFontPackage + " installs !");
            return speech;
        }
    }
    const std::string catalog = MenuCatalogPath(localeDir, chosen);
    std::string error;
    MenuWords words;
    if (!words.Load(catalog, &error)) {
        speech.problems.push_back(std::string("DECK: The title menu's buttons are in English: the ") + chosen.name +
                                  " words in " + catalog + " cannot be read (" + error + ") !");
        return speech;
    }
    // Nothing can fail from here on, so language, words and font change together.
    speech.language = &chosen;
    speech.words = std::move(words);
    speech.font = font;
    return speech;
}

// Goes through the whole preparation so the code agrees with the words drawn: "ja" without a CJK
// font gives "en", not "ja".
std::string MenuDiscLanguage(const char* setting)
{
    return PrepareMenuSpeech(setting, ProcessEnvironment, MenuLocaleDir()).language->discCode;
}
