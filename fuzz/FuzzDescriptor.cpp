// Version 25 descriptors of any content: decoded with and without the CoD5 name, in the real
// working folder, so that the names they hold reach the material files, the images lookup and
// the skeleton files as they do in use.
#include "model/XmodelCoD4.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (uint8_t cod5 : {0, 1}) {
        corvane::CXmodelCoD4 model(cod5);
        model.folder = CORVANE_REALDATA "/cod4/xmodel";
        if (model.DecodeDescriptor({data, size})) model.LoadParts();
    }
    return 0;
}
