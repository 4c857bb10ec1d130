/*
 * Turns a language tag such as "en-US" or "GER" into its two-letter code. TwoLetterLanguage cuts
 * the tag at the first separator, lowers its letters and looks the result up in one constant
 * table: three letters by binary search, two letters by a scan that merely confirms the code. The
 * search depends on the table's order, which is checked at compile time, so a new entry must go in
 * its alphabetical place.
 */
#include "jobs/language_code.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Both arrays have room for the terminating zero, so they can be compared and copied as C strings.
struct LanguagePair {
    char three[4];
    char two[3];
};

// Every ISO 639-2 code, terminological and bibliographic, that has a two-letter code, sorted.
constexpr LanguagePair kLanguages[] = {
    {"aar", "aa"}, {"abk", "ab"}, {"afr", "af"}, {"aka", "ak"}, {"alb", "sq"}, {"amh", "am"}, {"ara", "ar"},
    {"arg", "an"}, {"arm", "hy"}, {"asm", "as"}, {"ava", "av"}, {"ave", "ae"}, {"aym", "ay"}, {"aze", "az"},
    {"bak", "ba"}, {"bam", "bm"}, {"baq", "eu"}, {"bel", "be"}, {"ben", "bn"}, {"bih", "bh"}, {"bis", "bi"},
    {"bod", "bo"}, {"bos", "bs"}, {"bre", "br"}, {"bul", "bg"}, {"bur", "my"}, {"cat", "ca"}, {"ces", "cs"},
    {"cha", "ch"}, {"che", "ce"}, {"chi", "zh"}, {"chu", "cu"}, {"chv", "cv"}, {"cor", "kw"}, {"cos", "co"},
    {"cre", "cr"}, {"cym", "cy"}, {"cze", "cs"}, {"dan", "da"}, {"deu", "de"}, {"div", "dv"}, {"dut", "nl"},
    {"dzo", "dz"}, {"ell", "el"}, {"eng", "en"}, {"epo", "eo"}, {"est", "et"}, {"eus", "eu"}, {"ewe", "ee"},
    {"fao", "fo"}, {"fas", "fa"}, {"fij", "fj"}, {"fin", "fi"}, {"fra", "fr"}, {"fre", "fr"}, {"fry", "fy"},
    {"ful", "ff"}, {"geo", "ka"}, {"ger", "de"}, {"gla", "gd"}, {"gle", "ga"}, {"glg", "gl"}, {"glv", "gv"},
    {"gre", "el"}, {"grn", "gn"}, {"guj", "gu"}, {"hat", "ht"}, {"hau", "ha"}, {"heb", "he"}, {"her", "hz"},
    {"hin", "hi"}, {"hmo", "ho"}, {"hrv", "hr"}, {"hun", "hu"}, {"hye", "hy"}, {"ibo", "ig"}, {"ice", "is"},
    {"ido", "io"}, {"iii", "ii"}, {"iku", "iu"}, {"ile", "ie"}, {"ina", "ia"}, {"ind", "id"}, {"ipk", "ik"},
    {"isl", "is"}, {"ita", "it"}, {"jav", "jv"}, {"jpn", "ja"}, {"kal", "kl"}, {"kan", "kn"}, {"kas", "ks"},
    {"kat", "ka"}, {"kau", "kr"}, {"kaz", "kk"}, {"khm", "km"}, {"kik", "ki"}, {"kin", "rw"}, {"kir", "ky"},
    {"kom", "kv"}, {"kon", "kg"}, {"kor", "ko"}, {"kua", "kj"}, {"kur", "ku"}, {"lao", "lo"}, {"lat", "la"},
    {"lav", "lv"}, {"lim", "li"}, {"lin", "ln"}, {"lit", "lt"}, {"ltz", "lb"}, {"lub", "lu"}, {"lug", "lg"},
    {"mac", "mk"}, {"mah", "mh"}, {"mal", "ml"}, {"mao", "mi"}, {"mar", "mr"}, {"may", "ms"}, {"mkd", "mk"},
    {"mlg", "mg"}, {"mlt", "mt"}, {"mon", "mn"}, {"mri", "mi"}, {"msa", "ms"}, {"mya", "my"}, {"nau", "na"},
    {"nav", "nv"}, {"nbl", "nr"}, {"nde", "nd"}, {"ndo", "ng"}, {"nep", "ne"}, {"nld", "nl"}, {"nno", "nn"},
    {"nob", "nb"}, {"nor", "no"}, {"nya", "ny"}, {"oci", "oc"}, {"oji", "oj"}, {"ori", "or"}, {"orm", "om"},
    {"oss", "os"}, {"pan", "pa"}, {"per", "fa"}, {"pli", "pi"}, {"pol", "pl"}, {"por", "pt"}, {"pus", "ps"},
    {"que", "qu"}, {"roh", "rm"}, {"ron", "ro"}, {"rum", "ro"}, {"run", "rn"}, {"rus", "ru"}, {"sag", "sg"},
    {"san", "sa"}, {"sin", "si"}, {"slk", "sk"}, {"slo", "sk"}, {"slv", "sl"}, {"sme", "se"}, {"smo", "sm"},
    {"sna", "sn"}, {"snd", "sd"}, {"som", "so"}, {"sot", "st"}, {"spa", "es"}, {"sqi", "sq"}, {"srd", "sc"},
    {"srp", "sr"}, {"ssw", "ss"}, {"sun", "su"}, {"swa", "sw"}, {"swe", "sv"}, {"tah", "ty"}, {"tam", "ta"},
    {"tat", "tt"}, {"tel", "te"}, {"tgk", "tg"}, {"tgl", "tl"}, {"tha", "th"}, {"tib", "bo"}, {"tir", "ti"},
    {"ton", "to"}, {"tsn", "tn"}, {"tso", "ts"}, {"tuk", "tk"}, {"tur", "tr"}, {"twi", "tw"}, {"uig", "ug"},
    {"ukr", "uk"}, {"urd", "ur"}, {"uzb", "uz"}, {"ven", "ve"}, {"vie", "vi"}, {"vol", "vo"}, {"wel", "cy"},
    {"wln", "wa"}, {"wol", "wo"}, {"xho", "xh"}, {"yid", "yi"}, {"yor", "yo"}, {"zha", "za"}, {"zho", "zh"},
    {"zul", "zu"},
};

// Uses >= so that a repeated three-letter code is rejected as well as a misplaced one. Several
// codes may still share a two-letter code, as "deu" and "ger" both give "de".
constexpr bool Sorted()
{
    for (std::size_t i = 1; i < std::size(kLanguages); ++i)
        if (std::string_view(kLanguages[i - 1].three) >= std::string_view(kLanguages[i].three))
            return false;
    return true;
}
static_assert(Sorted(), "the table is searched by halves");

}  // namespace

// On every false return code is an empty string, because it is cleared first and written only once
// a match is certain.
bool TwoLetterLanguage(std::string_view tag, char (&code)[3])
{
    code[0] = '\0';
    // find gives npos, the largest value, for a missing separator, so the minimum is the earlier
    // one present: 2 for "zh-Hant_TW". With neither present, substr takes the whole tag.
    const std::size_t end = std::min(tag.find('-'), tag.find('_'));
    const std::string_view primary = tag.substr(0, end);
    if (primary.size() != 2 && primary.size() != 3)
        return false;
    // Zero-filled with room for four, so two or three letters are always followed by a terminator.
    char lower[4] = {};
    for (std::size_t i = 0; i < primary.size(); ++i) {
        const char c = primary[i];
        // The ranges are compared directly instead of using tolower, which depends on the locale.
        // A digit or any other character rejects the tag.
        if (c >= 'A' && c <= 'Z')
            lower[i] = static_cast<char>(c - 'A' + 'a');
        else if (c >= 'a' && c <= 'z')
            lower[i] = c;
        else
            return false;
    }
    if (primary.size() == 2) {
        // Only the codes ISO 639-1 has.
        const bool known = std::any_of(std::begin(kLanguages), std::end(kLanguages),
                                       [&](const LanguagePair& p) { return std::strcmp(p.two, lower) == 0; });
        if (!known)
            return false;
        // Three bytes include the terminating zero.
        std::memcpy(code, lower, 3);
        return true;
    }
    const auto at = std::lower_bound(std::begin(kLanguages), std::end(kLanguages), std::string_view(lower),
                                     [](const LanguagePair& p, std::string_view key) { return p.three < key; });
    // lower_bound returns the place where the key would stand, not necessarily a match: "gem"
    // lands on "geo". The equality test turns such near misses away.
    if (at == std::end(kLanguages) || std::string_view(at->three) != lower)
        return false;
    std::memcpy(code, at->two, 3);
    return true;
}
