#include "ModelFactory.h"

#include "FileIo.h"
#include "XmodelCoD2.h"
#include "XmodelCoD4.h"
#include "XmodelCoDBO.h"
#include "XmodelUO.h"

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
    case 14:
        return std::make_unique<CXmodelUO>(settings);
    case 20:
        return std::make_unique<CXmodelCoD2>(settings);
    case 25:
        return std::make_unique<CXmodelCoD4>(isCoD5, settings);
    case 62:
        return std::make_unique<CXmodelCoDBO>(settings);
    default:
        return nullptr;
    }
}

} // namespace corvane
