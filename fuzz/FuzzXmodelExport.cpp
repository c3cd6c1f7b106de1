// XMODEL_EXPORT text of any content, read as data.
#include "model/XmodelExport.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)corvane::ReadXmodelExport(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
