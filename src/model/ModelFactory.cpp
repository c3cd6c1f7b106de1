#include "ModelFactory.h"

#include "FileIo.h"
#include "XmodelCoD2.h"
#include "XmodelCoD4.h"
#include "XmodelCoDBO.h"
#include "XmodelUO.h"

namespace corvane {

int ReadVersionByte(const std::string& path) {
    return ReadFirstByte(ResolveAssetPath(path));
}

std::unique_ptr<CXmodel> CreateModel(int versionByte, bool isCoD5, const ModelSettings& settings) {
    switch (versionByte) {
    case kVersionUO:
        return std::make_unique<CXmodelUO>(settings);
    case kVersionCoD2:
        return std::make_unique<CXmodelCoD2>(settings);
    case kVersionCoD4:
        return std::make_unique<CXmodelCoD4>(isCoD5, settings);
    case kVersionCoDBO:
        return std::make_unique<CXmodelCoDBO>(settings);
    default:
        return nullptr;
    }
}

} // namespace corvane
