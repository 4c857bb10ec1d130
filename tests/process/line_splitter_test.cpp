/*
 * Feeds chunks of tool output to a line splitter and compares the lines that reach its sink. Each
 * chunk stands for one read from a pipe, so a case with several chunks checks what the splitter
 * must remember between reads, such as a carriage return whose line feed is still to come. The
 * table covers line ends, overlong lines and progress numbers redrawn with backspaces.
 */
#include "process/line_splitter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class Collect : public LineSink {
public:
    void Line(const char* line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

// Finish must follow the last Feed: it hands over a final line that had no line end. With no
// chunks at all, no line comes out, not even an empty one.
std::vector<std::string> Split(const std::vector<std::string>& chunks, LineSplitter::Options options)
{
    Collect sink;
    LineSplitter splitter(sink, options);
    for (const std::string& chunk : chunks)
        splitter.Feed(chunk.data(), chunk.size());
    splitter.Finish();
    return sink.lines;
}

TEST(ProcessLineSplitter, CutsAtEveryKindOfLineEnd)
{
    // The 256 includes the terminator, so a piece carries at most 255 characters. The second value
    // says whether backspaces redraw or are kept as text.
    const LineSplitter::Options tool{256, false};
    const LineSplitter::Options redraw{LineSplitter::kMaxLineSize, true};
    // Comes out as pieces of 255 and 45 characters.
    const std::string longLine(300, 'x');
    // Comes out as 255, 255 and 90 characters, the last one only through Finish.
    const std::string noEnd(600, 'y');
    // In the redraw cases the first backspace of a run hands over the line so far, and the run
    // then erases: after "* blanking 1.0%" four backspaces leave "* blanking ", and "2.5%"
    // completes the next line. A run split over two reads still gives one line, and backspaces at
    // a line start give none.
    struct Case {
        const char* name;
        LineSplitter::Options options;
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
    } cases[] = {
        {"cr lf, bare cr, final line without end", tool, {"a\r\nb\rc\r\nd"}, {"a", "b", "c", "d"}},
        {"lf ends a line", tool, {"x\ny\r\n"}, {"x", "y"}},
        {"two cr lf pairs give an empty line", tool, {"a\r\n\r\n"}, {"a", ""}},
        {"lf lf gives an empty line", tool, {"a\n\nb\n"}, {"a", "", "b"}},
        {"progress redrawn with cr", tool, {" 10% done\r 20% done\r"}, {" 10% done", " 20% done"}},
        {"cr lf split over two reads", tool, {"one\r", "\ntwo\n"}, {"one", "two"}},
        {"nothing", tool, {}, {}},
        {"long line in pieces, nothing lost", tool, {longLine + "\n"}, {longLine.substr(0, 255), longLine.substr(255)}},
        {"no line end goes on in pieces",
         tool,
         {noEnd},
         {noEnd.substr(0, 255), noEnd.substr(255, 255), noEnd.substr(510)}},
        {"line of exactly 255", tool, {std::string(255, 'z') + "\r\n"}, {std::string(255, 'z')}},
        {"a line end after a full piece in the next read",
         tool,
         {std::string(255, 'z'), "\n"},
         {std::string(255, 'z')}},
        {"backspaces are text unless they redraw", tool, {"a\bb\n"}, {"a\bb"}},
        {"backspaces redraw a number",
         redraw,
         {"* blanking 1.0%\b\b\b\b2.5%\b\b\b\b10.0%\n"},
         {"* blanking 1.0%", "* blanking 2.5%", "* blanking 10.0%"}},
        {"a redraw over two reads",
         redraw,
         {"* formatting 9.5%\b\b\b", "\b10.0%\n"},
         {"* formatting 9.5%", "* formatting 10.0%"}},
        {"backspaces at a line start", redraw, {"\b\bx\n"}, {"x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.chunks, c.options), c.lines) << c.name;
}

}  // namespace
