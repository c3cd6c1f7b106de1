#include "ModelFactory.h"

#include "FileIo.h"
#include "XmodelCoD4.h"

#include <cstdio>

namespace corvane {

int ReadVersionByte(const std::string& path) {
    std::string found = ResolveAssetPath(path);
    if (!FileExists(found)) return -1;
    FILE* f = std::fopen(found.c_str(), "rb");
    if (!f) return -1;
    int c = std::fgetc(f);
    std::fclose(f);
    return c == EOF ? -1 : c;
}

bool IsModelVersion(int versionByte) {
    return versionByte == 14 || versionByte == 20 || versionByte == 25 || versionByte == 62;
}

std::unique_ptr<CXmodel> CreateModel(int versionByte, bool isCoD5, const ModelSettings& settings) {
    switch (versionByte) {
    case 25:
        return std::make_unique<CXmodelCoD4>(isCoD5, settings);
    default:
        return nullptr;
    }
}

} // namespace corvane
