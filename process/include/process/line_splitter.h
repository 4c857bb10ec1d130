// Cuts a tool's output into lines. A line ends at LF, CR LF or a bare CR (progress lines that
// redraw themselves); a CR LF split between two reads is still one line end. A line longer
// than the line size comes out in pieces of lineSize - 1 characters, none of them lost.
// Optionally a run of backspaces, which some tools use to redraw a number in place, also ends
// the line and then erases that many characters, so the redrawn text comes out as a line of
// its own.
#pragma once

#include <cstddef>

// What a splitter hands its lines to.
class LineSink {
public:
    virtual ~LineSink() = default;
    // Called for every line, empty ones included; `line` has no line end.
    virtual void Line(const char* line) = 0;
};

class LineSplitter {
public:
    static constexpr std::size_t kMaxLineSize = 1024;
    // Line sizes count the terminator.
    struct Options {
        std::size_t lineSize = kMaxLineSize;
        bool backspacesRedraw = false;
    };

    LineSplitter(LineSink& sink, Options options);
    explicit LineSplitter(LineSink& sink) : LineSplitter(sink, Options{}) {}

    void Feed(const char* data, std::size_t size);
    // Hands out a last line that had no line end.
    void Finish();

private:
    void Emit();
    void Append(char c);

    LineSink& sink_;
    std::size_t lineSize_;
    bool backspacesRedraw_;
    char line_[kMaxLineSize] = {};
    std::size_t length_ = 0;
    bool afterCr_ = false;
    bool inBackspaces_ = false;
};
