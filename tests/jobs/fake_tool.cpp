// A stand-in for one outside tool. It records how it was started into $FAKE_TOOL_DIR
// (NAME.N.args and NAME.N.env, NUL-separated; NAME.N.fds, the open descriptors; NAME.N.pid)
// and then follows NAME.N.script, or NAME.script when there is none, one directive a line:
//   out TEXT / err TEXT   write TEXT (escapes \r \n \t \\) to standard output / error
//   save-stdin            copy standard input to NAME.N.stdin until its end
//   slow-stdin BYTES MS   the same, BYTES per read with MS milliseconds between reads
//   drain-stdin           read standard input to its end and drop it
//   lines COUNT TEXT      write TEXT COUNT times to standard output
//   sleep MS / hang       wait MS milliseconds / until killed
//   close FD              close descriptor FD (0 its input, 2 its messages, ...)
//   wait-file PATH        wait until PATH exists (two minutes at most)
//   exit CODE / signal N  end with CODE / die of signal N
//   fill-o BYTES          write BYTES bytes of "I" into the file named after the -o argument
// N counts the runs of NAME, from 1.
// fake_author, as dvdauthor does, leaves VIDEO_TS/VIDEO_TS.IFO and VIDEO_TS.BUP in the -o folder
// when a table-of-contents run (-T, or -x with a project that has a <vmgm>) ends with status 0;
// "bare-exit CODE" ends with CODE and leaves nothing.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "testsupport/temp_dir.h"

extern char** environ;

namespace {

using testsupport::PathExists;
using testsupport::ReadFile;
using testsupport::WriteFile;

std::string gBase;  // $FAKE_TOOL_DIR/NAME.N

void WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t put = write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
}

std::string Unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out.push_back(text[i]);
            continue;
        }
        char c = text[++i];
        out.push_back(c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c);
    }
    return out;
}

void SleepMs(long ms)
{
    timespec pause = {ms / 1000, (ms % 1000) * 1000000};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

void CopyStdin(long chunk, long pauseMs, bool keep)
{
    int out = keep ? open((gBase + ".stdin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
    char buffer[65536];
    std::size_t size =
        chunk > 0 && chunk < static_cast<long>(sizeof buffer) ? static_cast<std::size_t>(chunk) : sizeof buffer;
    for (;;) {
        ssize_t got = read(0, buffer, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        if (out >= 0)
            WriteAll(out, buffer, static_cast<std::size_t>(got));
        if (pauseMs > 0)
            SleepMs(pauseMs);
    }
    if (out >= 0)
        close(out);
}

void Record(int argc, char** argv)
{
    std::string args;
    for (int i = 0; i < argc; ++i)
        args.append(argv[i]).push_back('\0');
    WriteFile(gBase + ".args", args);
    std::string env;
    for (char** e = environ; *e != nullptr; ++e)
        env.append(*e).push_back('\0');
    WriteFile(gBase + ".env", env);
    std::string fds;
    if (DIR* dir = opendir("/proc/self/fd")) {
        int own = dirfd(dir);
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != own)
                fds.append(entry->d_name).push_back('\n');
        closedir(dir);
    }
    WriteFile(gBase + ".fds", fds);
    WriteFile(gBase + ".pid", std::to_string(getpid()) + "\n");
}

// Claims the next run number by creating its args file exclusively.
bool ClaimRun(const char* dir)
{
    for (int n = 1; n < 10000; ++n) {
        std::string base = std::string(dir) + "/" + FAKE_TOOL_NAME + "." + std::to_string(n);
        int fd = open((base + ".args").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            close(fd);
            gBase = base;
            return true;
        }
    }
    return false;
}

int gArgc = 0;
char** gArgv = nullptr;

void FillOutputFile(long bytes)
{
    for (int i = 1; i + 1 < gArgc; ++i) {
        if (std::strcmp(gArgv[i], "-o") != 0)
            continue;
        int fd = open(gArgv[i + 1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        const std::string block(4096, 'I');
        for (long left = bytes; left > 0; left -= static_cast<long>(block.size()))
            WriteAll(fd, block.data(), left < 4096 ? static_cast<std::size_t>(left) : block.size());
        close(fd);
        return;
    }
}

// The -o argument, or empty.
std::string OutputArgument()
{
    for (int i = 1; i + 1 < gArgc; ++i)
        if (std::strcmp(gArgv[i], "-o") == 0)
            return gArgv[i + 1];
    return "";
}

void WriteTableOfContents()
{
    bool toc = false;
    for (int i = 1; i < gArgc; ++i) {
        if (std::strcmp(gArgv[i], "-T") == 0)
            toc = true;
        else if (std::strcmp(gArgv[i], "-x") == 0 && i + 1 < gArgc)
            toc = toc || ReadFile(gArgv[i + 1]).find("<vmgm") != std::string::npos;
    }
    const std::string out = OutputArgument();
    if (!toc || out.empty())
        return;
    mkdir((out + "/VIDEO_TS").c_str(), 0777);
    WriteFile(out + "/VIDEO_TS/VIDEO_TS.IFO", "ifo");
    WriteFile(out + "/VIDEO_TS/VIDEO_TS.BUP", "ifo");
}

int RunDirective(const std::string& line)
{
    std::size_t space = line.find(' ');
    std::string verb = line.substr(0, space);
    std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (verb == "out" || verb == "err") {
        std::string text = Unescape(rest);
        WriteAll(verb == "out" ? 1 : 2, text.data(), text.size());
    } else if (verb == "save-stdin") {
        CopyStdin(0, 0, true);
    } else if (verb == "slow-stdin") {
        char* end = nullptr;
        long chunk = std::strtol(rest.c_str(), &end, 10);
        CopyStdin(chunk, std::strtol(end, nullptr, 10), true);
    } else if (verb == "drain-stdin") {
        CopyStdin(0, 0, false);
    } else if (verb == "lines") {
        char* end = nullptr;
        long count = std::strtol(rest.c_str(), &end, 10);
        std::string text = Unescape(end != nullptr && *end == ' ' ? end + 1 : "");
        std::string block;
        for (long i = 0; i < count; ++i) {
            block += text;
            if (block.size() > 60000 || i + 1 == count) {
                WriteAll(1, block.data(), block.size());
                block.clear();
            }
        }
    } else if (verb == "sleep") {
        SleepMs(std::strtol(rest.c_str(), nullptr, 10));
    } else if (verb == "wait-file") {
        for (int i = 0; i < 12000 && access(rest.c_str(), F_OK) != 0; ++i)
            SleepMs(10);
    } else if (verb == "close") {
        close(static_cast<int>(std::strtol(rest.c_str(), nullptr, 10)));
    } else if (verb == "hang") {
        for (;;)
            pause();
    } else if (verb == "fill-o") {
        FillOutputFile(std::strtol(rest.c_str(), nullptr, 10));
    } else if (verb == "bare-exit") {
        std::exit(static_cast<int>(std::strtol(rest.c_str(), nullptr, 10)));
    } else if (verb == "exit") {
        return static_cast<int>(std::strtol(rest.c_str(), nullptr, 10));
    } else if (verb == "signal") {
        int number = static_cast<int>(std::strtol(rest.c_str(), nullptr, 10));
        signal(number, SIG_DFL);
        raise(number);
    }
    return -1;
}

// The tool's status 0, after what the real tool leaves behind.
int Finish()
{
    if (std::strcmp(FAKE_TOOL_NAME, "fake_author") == 0)
        WriteTableOfContents();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    signal(SIGPIPE, SIG_DFL);
    const char* dir = std::getenv("FAKE_TOOL_DIR");
    if (dir == nullptr || !ClaimRun(dir))
        return 99;
    gArgc = argc;
    gArgv = argv;
    Record(argc, argv);
    const std::string runScript = gBase + ".script";
    const std::string script =
        ReadFile(PathExists(runScript) ? runScript : std::string(dir) + "/" + FAKE_TOOL_NAME + ".script");
    std::size_t start = 0;
    while (start < script.size()) {
        std::size_t end = script.find('\n', start);
        if (end == std::string::npos)
            end = script.size();
        int code = RunDirective(script.substr(start, end - start));
        if (code >= 0)
            return code == 0 ? Finish() : code;
        start = end + 1;
    }
    return Finish();
}
