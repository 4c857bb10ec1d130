#include "jobs/error_text.h"

#include <cstring>
#include <locale.h>

const char* ErrorText(int error)
{
    // The C locale's messages are the untranslated ones; strerror_l looks them up in it alone.
    static const locale_t english = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return english ? strerror_l(error, english) : std::strerror(error);
}
