#pragma once
// The tests' one scratch folder: a fresh folder under the system's temporary folder, removed
// with its contents at the end. It depends on nothing, so that every test program can use it.

#include <string>

namespace corvane::test {

class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

} // namespace corvane::test
