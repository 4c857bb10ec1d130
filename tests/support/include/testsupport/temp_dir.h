// Scratch folders and small file helpers for tests. Plain C++ and POSIX: no window system, so
// every test folder may use them.
//
//   testsupport::TempDir dir("jobs-test");           // $TMPDIR/jobs-test-XXXXXX (or /tmp/...)
//   testsupport::WriteFile(dir / "in/a.txt", "x");  // makes "in" first
//   EXPECT_EQ(testsupport::ReadFile(dir / "in/a.txt"), "x");
//
// Every helper reports failure by its result (false, or an empty text); none of them throws.
#pragma once

#include <string>

namespace testsupport {

// A fresh folder below $TMPDIR (/tmp when unset or empty), removed with everything in it when
// the object goes. Removal never follows a symbolic link, so links to outside stay harmless.
class TempDir {
public:
    // The folder is named <prefix>-XXXXXX, so a left-over one shows which tests made it. When
    // it cannot be made the program ends with a message: a test must never fall back to
    // writing below "/".
    explicit TempDir(const char* prefix = "burndeck-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    // The full path of `relative` below the folder.
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
};

// Writes `content` byte for byte over the file (created or truncated), making missing parent
// folders first.
bool WriteFile(const std::string& path, const std::string& content);
// The whole file, byte for byte; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// A file of `size` bytes with no data written (a hole), so that huge sizes cost nothing;
// missing parent folders are made first.
bool MakeSizedFile(const std::string& path, long long size);
// A symbolic link at `path` pointing to `target`; missing parent folders are made first.
bool MakeLink(const std::string& path, const std::string& target);
// The folder and every missing parent (true when it is there already).
bool MakeDirs(const std::string& path);
// Something is at `path`: a file, a folder, or a link (even one whose target is gone).
bool PathExists(const std::string& path);
// What descriptor `fd` of process `pid` is open on, as /proc shows it ("/dev/null",
// "pipe:[1234]", a path); empty when it is closed.
std::string DescriptorTarget(int pid, int fd);

}  // namespace testsupport
