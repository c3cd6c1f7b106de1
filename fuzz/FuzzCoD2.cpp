// Version 20: the descriptor and mesh readers on inputs of any content.
#include "FuzzGeneration.h"

#include "model/XmodelCoD2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzGeneration<corvane::CXmodelCoD2, corvane::CXmodelCoD2Surface>(data, size);
}
