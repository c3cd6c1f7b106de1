// Version 14: the descriptor and mesh readers on inputs of any content.
#include "FuzzGeneration.h"

#include "model/XmodelUO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzGeneration<corvane::CXmodelUO, corvane::CXmodelUOSurface>(data, size);
}
