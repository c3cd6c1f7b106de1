/*
 * Ties a temporary folder's life to an object through mkdtemp and remove_all.
 */
#include "ScratchFolder.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace corvane::test {

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // Taking an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace corvane::test
