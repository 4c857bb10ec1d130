// Cuts a tool's output into lines. A line ends at LF, CR LF or a bare CR (progress lines
// that redraw themselves); a run of backspaces, which some tools use to redraw a number in
// place, also ends the line and then erases that many characters, so the redrawn text comes
// out as a line of its own.
#pragma once

#include <cstddef>

class LineSplitter {
 public:
  static constexpr std::size_t kLineSize = 1024;

  class Sink {
   public:
    virtual ~Sink() = default;
    // Called for every line, empty ones included; `line` has no line end.
    virtual void Line(const char* line) = 0;
  };

  explicit LineSplitter(Sink& sink) : sink_(sink) {}

  void Feed(const char* data, std::size_t size);
  // Hands out a last line that had no line end.
  void Finish();

 private:
  void Emit();
  void Append(char c);

  Sink& sink_;
  char line_[kLineSize] = {};
  std::size_t length_ = 0;
  bool afterCr_ = false;
  bool inBackspaces_ = false;
};
