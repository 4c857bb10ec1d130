// Languages as a DVD names them: the two-letter ISO 639-1 code its IFO files hold.
#pragma once

#include <string_view>

// The two-letter code of a stream's language tag: a three-letter ISO 639-2 code in either of its
// forms ("eng", "ger" or "deu"), a two-letter code, or a tag with a region ("en-US", "pt_BR"),
// in any case. False, with `code` empty, for "und", "mul", "zxx" and anything a DVD cannot name.
bool TwoLetterLanguage(std::string_view tag, char (&code)[3]);
