// Argument vectors for tools that are started without a shell. Each argument is kept as the
// exact word the tool receives; the one-line text that traces and logs show is derived from the
// words by one quoting rule, so what is shown is never parsed back into a command.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The quoting rule of the shown text: a word is shown between double quotes, with a backslash
// before every '"' and '\' inside, when it is empty or holds a blank, a tab, '"' or '\'; any
// other word is shown as it stands. Paths are always shown quoted (AddQuoted).
std::string QuoteWord(std::string_view word, bool always = false);

class ArgVector {
public:
    static constexpr std::size_t kMaxArgs = 128;   // argv[0] included
    static constexpr std::size_t kMaxText = 8192;  // all words with their terminators

    ArgVector() = default;
    // argv[0]: the program as the caller names it.
    explicit ArgVector(std::string_view program) { Add(program); }

    // A word, shown quoted only when the rule requires it.
    ArgVector& Add(std::string_view word) { return Push(std::string(word), QuoteWord(word)); }
    // A word that is always shown between quotes: a path or a name from the user.
    ArgVector& AddQuoted(std::string_view word) { return Push(std::string(word), QuoteWord(word, true)); }
    // One word made of `name` and `value`, shown as the name followed by the value as the rule
    // shows it: dev="0 -x".
    ArgVector& AddJoined(std::string_view name, std::string_view value);
    // A printf-formatted word ("-speed=4").
    ArgVector& Addf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Every word of `other` after its argv[0], shown as `other` shows it.
    ArgVector& Append(const ArgVector& other);

    // False once a word was refused for the limits above: nothing is ever cut short.
    bool Ok() const { return ok_; }
    std::size_t Count() const { return words_.size(); }
    const char* At(std::size_t index) const { return words_[index].c_str(); }

    // The words after argv[0], each as the quoting rule shows it, separated by one blank.
    std::string Text() const;
    // A null-terminated vector for exec; valid while this object is unchanged.
    std::vector<char*> Vector() const;

private:
    ArgVector& Push(std::string word, std::string shown);

    std::vector<std::string> words_;
    std::vector<std::string> shown_;
    std::size_t used_ = 0;
    bool ok_ = true;
};
