// Version 62: the descriptor and mesh readers on inputs of any content.
#include "FuzzGeneration.h"

#include "model/XmodelCoDBO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzGeneration<corvane::CXmodelCoDBO, corvane::CXmodelCoDBOSurface>(data, size);
}
