// Starting outside tools as child processes with redirected standard handles, and reading
// their messages line by line. Tools are never started through a shell: the argument string
// is split into an argument vector by one quoting rule (see SplitArguments).
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

constexpr int kNoHandle = -1;
constexpr unsigned kMessagePipeSize = 4096;
constexpr unsigned kDataPipeSize = 65536;
constexpr unsigned kLineBufferSize = 512;
constexpr unsigned kToolLineSize = 256;  // 255 characters and the terminator

// The reading state of one pipe. `afterCR` remembers a carriage return that ended the last
// line, so that its line feed arriving with the next read does not make an empty line.
struct LineBuffer {
    char data[kLineBufferSize];
    unsigned fill = 0;
    bool afterCR = false;
};

// Makes a pipe whose kernel buffer is asked to hold `size` bytes. Both ends are returned
// non-inheritable. Returns false (both ends none) when no pipe can be made.
bool CreatePipe(int* readEnd, int* writeEnd, unsigned size);

// Starts `program` with the argument vector that `arguments` splits into; argv[0] is the
// program path as given. The tool leads a process group of its own (its id is the tool's), so
// that EndToolGroup reaches whatever it starts in turn. Each of the three standard handles is redirected to the given
// handle, or left as the parent's when it is none. A program name without a directory is
// searched on PATH (vobmend and the two recorder bridges first beside the running program). `extraEnv` ("NAME=value")
// is added to the inherited environment when not null. Stores the process id and returns
// true, or returns false when the program could not be started.
bool StartChild(const char* program, const char* arguments, int input, int output, int error,
                pid_t* pid, const char* extraEnv = nullptr);

// The next line of the pipe, or null at end of data. A line ends at LF, CR LF or a bare CR;
// a longer line or a full buffer without a line end is handed out in pieces of at most
// lineSize - 1 characters, none of them lost. A last line without a line end is handed out
// at end of data.
char* ReadPipeLine(int pipe, LineBuffer& buffer, char* line, unsigned lineSize);

// ReadPipeLine for a pipe in non-blocking mode: kWait when no whole line can be had without
// waiting (a part of a line stays in the buffer).
enum class PipeRead { kLine, kWait, kEnd };
PipeRead NextPipeLine(int pipe, LineBuffer& buffer, char* line, unsigned lineSize);

// What a step hands its tools' message lines to.
class LineSink {
public:
    virtual ~LineSink() = default;
    virtual void Started() {}
    virtual void Line(char* line) = 0;
};

// A LineSink that calls `handler` with each line.
template <class Handler>
class LineHandlerSink : public LineSink {
public:
    explicit LineHandlerSink(Handler handler) : handler_(handler) {}
    void Line(char* line) override { handler_(line); }

private:
    Handler handler_;
};

// Kills the process group that `leader` leads, and the leader itself should it have left its
// group. Only for a tool started by StartChild and not yet reaped: an unreaped id cannot have
// been given to another process, nor can a group of that id belong to anyone else.
void EndToolGroup(pid_t leader);

// Hands every line of a step's message pipe to the sink until the step's tools have ended.
// A tool's group lives no longer than the tool: when a tool exits, whatever it left behind in its
// group is killed, so that neither a grandchild holding a pipe nor a tool waiting for input
// from one keeps the step going. Once every tool has ended, what is left in the pipe is read and
// the step is over, whoever else may still hold the pipe; an end of data before that does not end
// the step while a tool still runs. The tools are left unreaped. Without a way to watch the
// tools, reading ends at end of data.
void ReadStepLines(int pipe, const pid_t* tools, int toolCount, LineSink& sink);

bool MakeNonInheritable(int handle);
int OpenNulDevice();

// Lowers the nice value of `pid` by `delta`. Fails without the right to do so.
bool RaiseProcessPriority(pid_t pid, int delta);

// Closes the handle when it is not none and sets it to none.
void CloseHandle(int& handle);

// How a reaped child ended.
struct ChildExit {
    bool reaped = false;
    bool signalled = false;
    int code = 0;  // exit code, or the signal number when signalled
};

// The handles and processes of a step that pipes one tool's output into another (vobmend into
// the authoring tool, the image builder into the recorder). Whatever is still open or unreaped
// when the step ends is closed and reaped, the consumer first.
struct PipelineStep {
    int dataRead = kNoHandle;
    int dataWrite = kNoHandle;
    int messageRead = kNoHandle;
    int messageWrite = kNoHandle;
    int nul = kNoHandle;
    pid_t consumer = -1;  // reads the data pipe
    pid_t producer = -1;  // writes the data pipe

    PipelineStep() = default;
    PipelineStep(const PipelineStep&) = delete;
    PipelineStep& operator=(const PipelineStep&) = delete;
    ~PipelineStep();
};

// Waits for the child and reports how it ended (reaped false when there is no such child).
ChildExit ReapChild(pid_t pid);

// Splits `arguments` into at most maxArgs - 1 words, written into `storage`, terminated by a
// null entry in `argv`. Blanks (space, tab) separate words; a double quote starts and ends a
// quoted part in which blanks are kept; a backslash before '"' or '\' stands for that
// character; any other backslash is itself. "" gives an empty word. Returns the word count,
// or -1 when a limit is exceeded or a quote is left open.
int SplitArguments(const char* arguments, char* storage, std::size_t storageSize, char** argv,
                   int maxArgs);

// Escapes `text` for a place between double quotes ('"' and '\' get a backslash). Returns
// false when the result does not fit.
bool EscapeQuoted(const char* text, char* out, std::size_t size);

// `text` unchanged when it is one plain word, otherwise quoted and escaped. Returns false when
// the result does not fit.
bool QuoteWordIfNeeded(const char* text, char* out, std::size_t size);
