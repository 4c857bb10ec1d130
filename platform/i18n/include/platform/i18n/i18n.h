// The program's own texts in the user's language. Sources keep the English text; a message is
// looked up in the "burndeck" catalogs, whose template the build extracts from the sources:
//   _("text")          translated where it is used
//   N_("text")         marked only (a table entry translated later with _() or by the window system)
//   C_("ctx", "text")  translated in a context, for an English word with two meanings
//   P_("one", "many", n)  the form for the number n
// A text without a translation, or a language without a catalog, stays English.
#pragma once

#include <string>

namespace i18n {

constexpr const char* kDomain = "burndeck";
// The help library's panel titles and paragraphs, each in the context "panel <id>".
constexpr const char* kHelpDomain = "burndeck-help";

// Picks the language from LANGUAGE, LC_ALL, LC_MESSAGES and LANG and binds the catalogs in
// LocaleDir(). Only the messages' category follows the environment: numbers and the rest keep the
// C locale that the tools' arguments and the files are written in. Safe to call more than once.
void Init();

// <program folder>/../share/locale: the build tree's and the installed package's alike.
std::string LocaleDir();

// The language of the catalog the messages come from ("de", "pt_BR"), as its header names it;
// "" when they stay English.
std::string CatalogLanguage();

// The translation of msgid; msgid itself without one. An empty text stays empty.
const char* Translate(const char* msgid);
const char* TranslateInContext(const char* context, const char* msgid);
// A help library's text in its panel's context, looked up in kHelpDomain.
const char* TranslateHelp(const char* context, const char* text);
// The form for `count` of a text with a singular and a plural (and more, as a language has them).
const char* TranslatePlural(const char* singular, const char* plural, unsigned long count);

// printf into a string, for a translated format whose arguments a translation may reorder
// ("%2$s ... %1$s").
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace i18n

#define _(text) ::i18n::Translate(text)
#define N_(text) text
#define C_(context, text) ::i18n::TranslateInContext(context, text)
#define P_(singular, plural, count) ::i18n::TranslatePlural(singular, plural, count)
