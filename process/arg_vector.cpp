/*
 * Builds an argument list in two parallel forms: the exact words for an argv array, and a readable
 * text with quotes where needed. AddJoined and Append go through Push, which enforces the limits.
 * A refused addition clears ok_, and nothing here sets it again.
 */
#include "process/arg_vector.h"

#include <cstdarg>
#include <cstdio>

std::string QuoteWord(std::string_view word, bool always)
{
    // An empty word is quoted too, or it would vanish from the joined text.
    bool plain = !word.empty() && word.find_first_of(" \t\"\\") == std::string_view::npos;
    if (plain && !always)
        return std::string(word);
    std::string shown = "\"";
    for (char c : word) {
        if (c == '"' || c == '\\')
            shown += '\\';
        shown += c;
    }
    shown += '"';
    return shown;
}

ArgVector& ArgVector::Push(std::string word, std::string shown)
{
    // The extra 1 counts the terminator, so abc uses 4. Once a word is refused, later ones are
    // too, so no list continues past a gap.
    if (!ok_ || words_.size() >= kMaxArgs || used_ + word.size() + 1 > kMaxText) {
        ok_ = false;
        return *this;
    }
    used_ += word.size() + 1;
    words_.push_back(std::move(word));
    shown_.push_back(std::move(shown));
    return *this;
}

ArgVector& ArgVector::AddJoined(std::string_view name, std::string_view value)
{
    std::string word(name);
    word += value;
    return Push(std::move(word), std::string(name) + QuoteWord(value));
}

ArgVector& ArgVector::Addf(const char* format, ...)
{
    char buffer[1024];
    va_list list;
    va_start(list, format);
    int length = std::vsnprintf(buffer, sizeof buffer, format, list);
    va_end(list);
    // At most 1023 characters fit; longer text is refused whole, not added cut.
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof buffer) {
        ok_ = false;
        return *this;
    }
    return Add(std::string_view(buffer, static_cast<std::size_t>(length)));
}

ArgVector& ArgVector::Append(const ArgVector& other)
{
    if (!other.ok_)
        ok_ = false;
    for (std::size_t i = 1; i < other.words_.size(); ++i)
        Push(other.words_[i], other.shown_[i]);
    return *this;
}

std::string ArgVector::Text() const
{
    std::string text;
    for (std::size_t i = 1; i < words_.size(); ++i) {
        if (i > 1)
            text += ' ';
        text += shown_[i];
    }
    return text;
}

std::vector<char*> ArgVector::Vector() const
{
    std::vector<char*> argv;
    argv.reserve(words_.size() + 1);
    // The pointers lead into words_, so the array is valid only while this object lives unchanged.
    for (const std::string& word : words_)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    return argv;
}
