// Any bytes as an IWI file: the conversion gives a DDS or one of its messages, and a DDS never
// holds more than the header plus the file's own bytes.

#include "tintora/Conversion.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tintora::MemoryConversion out = tintora::ConvertIwiBytes(std::span<const uint8_t>(data, size));
    bool converted = out.failure == tintora::Failure::None;
    if (converted != out.message.empty()) std::abort();
    if (converted &&
        (out.dds.size() < tintora::kDdsHeaderSize || out.dds.size() > tintora::kDdsHeaderSize + size))
        std::abort();
    if (!converted && !out.dds.empty()) std::abort();
    return 0;
}
