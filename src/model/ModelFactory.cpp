/*
 * A descriptor's first byte selects a generation row, whose create function builds the model; -1,
 * from an unreadable file, gives null.
 */
#include "ModelFactory.h"

#include "FileIo.h"
#include "Generation.h"

namespace corvane {

int ReadVersionByte(const std::string& path) {
    return ReadFirstByte(ResolveAssetPath(path));
}

std::unique_ptr<CXmodel> CreateModel(int versionByte, bool isCoD5, const ModelSettings& settings) {
    const Generation* generation = FindGeneration(versionByte);
    return generation ? generation->create(isCoD5, settings) : nullptr;
}

} // namespace corvane
