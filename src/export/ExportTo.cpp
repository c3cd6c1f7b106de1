/*
 * Carries a finished OBJ export's files to another folder, one by one, so a file that fails does
 * not hold up the rest.
 */
#include "ExportTo.h"

#include <cstdio>
#include <filesystem>

namespace corvane {

namespace {

// Moves a file, replacing the target; across file systems by copying.
bool MoveFile(const std::string& source, const std::string& target) {
    // A rename cannot cross file systems, and on Windows it does not replace an existing target;
    // both cases fall through to the copy.
    if (std::rename(source.c_str(), target.c_str()) == 0) return true;
    std::error_code error;
    if (!std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, error))
        return false;
    // Reached only once the copy has succeeded, so a failed copy leaves the source in place.
    return std::filesystem::remove(source, error);
}

bool CopyFile(const std::string& source, const std::string& target) {
    std::error_code error;
    return std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing,
                                      error);
}

} // namespace

void MoveExportedObj(const std::string& workingFolder, const std::string& meshName,
                     const std::string& modelName, const std::vector<std::string>& images,
                     const std::string& destination, bool keepCopy) {
    const std::string source = workingFolder + "/obj/";
    const std::string target = destination + "/";
    auto transfer = [keepCopy](const std::string& from, const std::string& to) {
        return keepCopy ? CopyFile(from, to) : MoveFile(from, to);
    };
    for (const std::string& name : {meshName + ".obj", meshName + ".mtl", modelName + "_tags.html"})
        transfer(source + name, target + name);
    // Images land directly in the destination, beside the MTL file, with no images subfolder.
    for (const std::string& image : images)
        transfer(workingFolder + "/images/" + image, target + image);
}

} // namespace corvane
