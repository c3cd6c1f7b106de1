// Material files of any content, in the version 20 and version 25 layouts.
#include "model/Material.h"
#include "model/Reporter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int version : {20, 25}) {
        corvane::CMaterial material;
        material.Decode({data, size}, version, "listed", "/nonexistent-corvane/images/",
                        corvane::ModelSettings{});
        material.GetColorMap();
    }
    return 0;
}
