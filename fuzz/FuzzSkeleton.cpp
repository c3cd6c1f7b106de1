// Skeleton files of any content, in the version 25 and version 14 forms.
#include "model/Skeleton.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (bool version14 : {false, true}) {
        (void)corvane::DecodeSkeleton({data, size}, version14);
    }
    return 0;
}
