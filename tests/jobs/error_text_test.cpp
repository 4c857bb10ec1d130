// The engine's error texts stay English when the program speaks another language: they end up
// in the log's own lines, which scripts and bug reports read.
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>

#include "jobs/error_text.h"
#include "testsupport/scoped_env.h"

TEST(ErrorText, StaysEnglishWhenTheMessagesLocaleIsAnother)
{
    testsupport::ScopedEnv language("LANGUAGE", "de");
    const std::string before = std::setlocale(LC_MESSAGES, nullptr);
    ASSERT_NE(std::setlocale(LC_MESSAGES, "de_DE.UTF-8"), nullptr) << "the German locale (locales-all)";
    // The C library's German texts (libc-l10n) are what the user's window would show.
    EXPECT_STRNE(std::strerror(ENOENT), "No such file or directory");

    const struct {
        int error;
        const char* text;
    } cases[] = {
        {ENOENT, "No such file or directory"},
        {EACCES, "Permission denied"},
        {ENOSPC, "No space left on device"},
        {ELOOP, "Too many levels of symbolic links"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(ErrorText(c.error), c.text);
    std::setlocale(LC_MESSAGES, before.c_str());
}
