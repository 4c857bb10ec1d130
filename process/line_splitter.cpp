/*
 * Sorts incoming bytes one at a time into line ends, backspaces and text. Append stores text and
 * Emit hands the buffer to the sink. The buffer and both flags outlive a Feed call, so chunk
 * borders do not matter, and Finish belongs after the last chunk.
 */
#include "process/line_splitter.h"

LineSplitter::LineSplitter(LineSink& sink, Options options)
    : sink_(sink), lineSize_(options.lineSize < 2                  ? 2
                                 : options.lineSize > kMaxLineSize ? kMaxLineSize
                                                                   : options.lineSize),
      backspacesRedraw_(options.backspacesRedraw)
{}

void LineSplitter::Emit()
{
    // Append keeps length_ below lineSize_, which is at most kMaxLineSize, so the terminator fits.
    line_[length_] = '\0';
    sink_.Line(line_);
    length_ = 0;
}

void LineSplitter::Append(char c)
{
    if (length_ + 1 >= lineSize_)
        Emit();  // an overlong line comes out in pieces
    line_[length_++] = c;
}

void LineSplitter::Feed(const char* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\b' && backspacesRedraw_) {
            // Only the first backspace of a run emits: 12% and three backspaces hand out 12% once
            // and leave an empty buffer for 13%.
            if (!inBackspaces_ && length_ > 0) {
                const std::size_t kept = length_;
                Emit();
                length_ = kept;  // the text stays in place for the erasing
            }
            inBackspaces_ = true;
            if (length_ > 0)
                --length_;
            afterCr_ = false;
            continue;
        }
        inBackspaces_ = false;
        if (c == '\n') {
            if (afterCr_) {
                afterCr_ = false;  // CR LF is one line end
                continue;
            }
            Emit();
            continue;
        }
        afterCr_ = false;
        if (c == '\r') {
            Emit();
            afterCr_ = true;
            continue;
        }
        Append(c);
    }
}

void LineSplitter::Finish()
{
    if (length_ > 0)
        Emit();
    afterCr_ = false;
    inBackspaces_ = false;
}
