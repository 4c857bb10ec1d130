// A scratch folder for one test, removed with everything in it when the test ends.
#pragma once

#include <string>

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& Root() const { return root_; }
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

  // Each creates missing parent folders and returns false on failure.
  bool MakeDir(const std::string& relative) const;
  // A sparse file of `size` bytes, so that huge sizes cost nothing.
  bool MakeFile(const std::string& relative, long long size) const;
  bool WriteText(const std::string& relative, const std::string& text) const;
  bool MakeLink(const std::string& relative, const std::string& target) const;

 private:
  bool MakeParents(const std::string& relative) const;
  std::string root_;
};
