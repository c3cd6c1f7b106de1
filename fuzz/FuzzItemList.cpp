// Item lists of any content.
#include "model/ItemList.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvane::ItemList list =
        corvane::ParseItemList(std::string_view(reinterpret_cast<const char*>(data), size));
    // The same fixed name is looked up whatever was parsed, even when the input is empty.
    corvane::IsItem(list, "folder/name", 0);
    return 0;
}
