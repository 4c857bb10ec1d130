/*
 * Builds small file trees below a unique folder and deletes that folder with its contents on
 * destruction. If mkdtemp fails, root_ stays empty; the public methods that create entries then
 * return false and the destructor removes nothing.
 */
#include "temp_tree.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

}  // namespace

TempTree::TempTree() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/burndeck-devices-XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable, NUL-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data())) root_ = name.data();
}

TempTree::~TempTree() {
  // FTW_DEPTH visits contents before their folder, since remove() needs an empty one; FTW_PHYS
  // keeps the walk from following links out of the tree.
  if (!root_.empty()) nftw(root_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// Creates each prefix that ends before a slash: "a/b/c" makes a and a/b and leaves c to the
// caller.
bool TempTree::MakeParents(const std::string& relative) const {
  for (std::size_t slash = relative.find('/'); slash != std::string::npos;
       slash = relative.find('/', slash + 1)) {
    const std::string dir = Path(relative.substr(0, slash));
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool TempTree::MakeDir(const std::string& relative) const {
  if (root_.empty() || !MakeParents(relative)) return false;
  return mkdir(Path(relative).c_str(), 0755) == 0 || errno == EEXIST;
}

bool TempTree::MakeFile(const std::string& relative, long long size) const {
  if (root_.empty() || !MakeParents(relative)) return false;
  const int fd = open(Path(relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool sized = ftruncate(fd, static_cast<off_t>(size)) == 0;
  // close() comes first so that the descriptor is released even if resizing failed.
  return close(fd) == 0 && sized;
}

bool TempTree::WriteText(const std::string& relative, const std::string& text) const {
  if (root_.empty() || !MakeParents(relative)) return false;
  FILE* file = std::fopen(Path(relative).c_str(), "w");
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

bool TempTree::MakeLink(const std::string& relative, const std::string& target) const {
  if (root_.empty() || !MakeParents(relative)) return false;
  return symlink(target.c_str(), Path(relative).c_str()) == 0;
}
