#include "platform/text/Gbk.h"

#include "platform/text/Utf8.h"

namespace text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isTrail(unsigned char b) { return b >= 0x40 && b != 0x7F && b != 0xFF; }

} // namespace

// The byte structure is read here, the same on every system; only the runs of well-formed two-byte
// codes go to the system's converter, which knows which codes are assigned.
std::string gbkToUtf8(std::string_view gbk)
{
    std::string out;
    out.reserve(gbk.size() * 3 / 2);
    size_t runStart = 0, runEnd = 0;   // the pending run of two-byte codes
    const auto flush = [&] {
        if (runEnd > runStart)
            appendGbkPairs(gbk.substr(runStart, runEnd - runStart), out);
    };
    for (size_t i = 0; i < gbk.size();) {
        const auto lead = static_cast<unsigned char>(gbk[i]);
        const bool pair = lead >= 0x81 && lead <= 0xFE && i + 1 < gbk.size() &&
                          isTrail(static_cast<unsigned char>(gbk[i + 1]));
        if (pair) {
            if (runEnd != i) {
                flush();
                runStart = i;
            }
            i += 2;
            runEnd = i;
            continue;
        }
        flush();
        runStart = runEnd = 0;
        if (lead < 0x80)
            out += static_cast<char>(lead);
        else
            appendUtf8(out, lead == 0x80 ? char32_t{0x20AC} : kReplacement);
        ++i;
    }
    flush();
    return out;
}

} // namespace text
