// Feeds arbitrary bytes to the GBK decoder: every byte must come out as one character or as part of
// one, the result must be well-formed UTF-8 and at most three bytes per input byte.

#include "platform/text/Gbk.h"
#include "platform/text/Utf8.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string utf8 = text::gbkToUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    if (utf8.size() > 3 * size)
        __builtin_trap();
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const size_t length = text::utf8Length(lead);
        if ((lead >= 0x80 && length == 1) || i + length > utf8.size())
            __builtin_trap();
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80)
                __builtin_trap();
        i += length;
    }
    return 0;
}
