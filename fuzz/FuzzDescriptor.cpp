// Version 25 descriptors of any content: decoded with and without the CoD5 name.
#include "model/XmodelCoD4.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (uint8_t cod5 : {0, 1}) {
        corvane::CXmodelCoD4 model(cod5);
        model.folder = "/nonexistent-corvane/xmodel";
        (void)model.DecodeDescriptor({data, size});
    }
    return 0;
}
