// A folder of the run's own under TMPDIR (else /tmp) for what tools leave between steps: the
// analysing pass's log, the title menu's pictures and pages. It goes with what is in it.
#pragma once

#include <string>

class ScratchFolder {
public:
    // `prefix` names the folder: "<TMPDIR>/<prefix>-XXXXXX"; none: no folder is made.
    explicit ScratchFolder(const char* prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool Ok() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }
    // `name` inside the folder.
    std::string File(const char* name) const { return path_ + "/" + name; }
    // Writes `text` to `name` inside the folder; false when it cannot be written whole.
    bool Write(const char* name, const std::string& text) const;

private:
    std::string path_;
};
