#include "platform/i18n/i18n.h"

#include <libintl.h>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>

namespace i18n {
namespace {

const char* NonEmptyEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] ? value : nullptr;
}

// The first of the variables that names the messages' language, as the C library reads them.
const char* RequestedLocale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = NonEmptyEnv(name))
            return value;
    return nullptr;
}

bool IsPlainC(const char* name) { return !name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0; }

void Bind()
{
    const char* chosen = std::setlocale(LC_MESSAGES, "");
    // gettext ignores LANGUAGE under the plain C locale, and a requested locale that is not
    // installed leaves it there: a UTF-8 C locale keeps the English defaults for everything but
    // lets the catalog named by LANGUAGE, or by the requested locale, answer.
    if (IsPlainC(chosen)) {
        const char* requested = RequestedLocale();
        const bool wantsLanguage = NonEmptyEnv("LANGUAGE") || !IsPlainC(requested);
        if (wantsLanguage && std::setlocale(LC_MESSAGES, "C.UTF-8") && !NonEmptyEnv("LANGUAGE") && requested)
            setenv("LANGUAGE", requested, 1);
    }
    // The windows and the console take UTF-8 whatever the character type locale says.
    for (const char* domain : {kDomain, kHelpDomain}) {
        bindtextdomain(domain, LocaleDir().c_str());
        bind_textdomain_codeset(domain, "UTF-8");
    }
}

std::once_flag bound;

}  // namespace

void Init() { std::call_once(bound, Bind); }

std::string LocaleDir()
{
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return "/usr/share/locale";
    exe[n] = '\0';
    std::string dir(exe);
    dir.erase(dir.rfind('/'));
    const std::size_t up = dir.rfind('/');
    return (up == std::string::npos ? std::string() : dir.substr(0, up)) + "/share/locale";
}

std::string CatalogLanguage()
{
    // A catalog's translation of the empty text is its header.
    const char* header = dgettext(kDomain, "");
    if (!header || !header[0])
        return "";
    const std::string text = std::string("\n") + header;
    const std::size_t at = text.find("\nLanguage: ");
    if (at == std::string::npos)
        return "";
    const char* field = text.c_str() + at + std::strlen("\nLanguage: ");
    return std::string(field, std::strcspn(field, "\n"));
}

const char* Translate(const char* msgid)
{
    if (!msgid || !msgid[0])
        return msgid;
    return dgettext(kDomain, msgid);
}

const char* TranslatePlural(const char* singular, const char* plural, unsigned long count)
{
    return dngettext(kDomain, singular, plural, count);
}

namespace {

const char* LookUpInContext(const char* domain, const char* context, const char* msgid)
{
    if (!msgid || !msgid[0])
        return msgid;
    // The catalog keys a text in context as "context\004text".
    std::string key = std::string(context) + '\004' + msgid;
    const char* found = dgettext(domain, key.c_str());
    return found == key.c_str() ? msgid : found;
}

}  // namespace

const char* TranslateInContext(const char* context, const char* msgid)
{
    return LookUpInContext(kDomain, context, msgid);
}

const char* TranslateHelp(const char* context, const char* text) { return LookUpInContext(kHelpDomain, context, text); }

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(length));
    }
    va_end(again);
    return text;
}

}  // namespace i18n
