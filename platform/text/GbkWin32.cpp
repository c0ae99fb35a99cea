// GBK through the system's converter on Windows: code page 936. Windows maps the codes GBK leaves
// unassigned (its user-defined areas) into the private use area instead of refusing them; they become
// U+FFFD here as on every other system.

#include "platform/text/Gbk.h"

#include "platform/text/Utf8.h"

#include <windows.h>

#include <string>

namespace text {
namespace {

void appendDecoded(wchar_t c, std::string& out)
{
    const bool privateUse = c >= 0xE000 && c <= 0xF8FF;
    appendUtf8(out, privateUse ? char32_t{0xFFFD} : static_cast<char32_t>(c));
}

// One code's character, or nothing when the code page leaves the code unassigned.
bool appendPair(std::string_view pair, std::string& out)
{
    wchar_t wide[2];
    const int count = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, pair.data(), 2, wide, 2);
    if (count != 1)
        return false;
    appendDecoded(wide[0], out);
    return true;
}

} // namespace

void appendGbkPairs(std::string_view pairs, std::string& out)
{
    // The whole run at once when every code in it is assigned, which is the usual case.
    const int size = static_cast<int>(pairs.size());
    std::wstring wide(pairs.size(), L'\0');
    const int count = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, pairs.data(), size, wide.data(), size);
    if (count * 2 == size) {
        for (int i = 0; i < count; ++i)
            appendDecoded(wide[static_cast<size_t>(i)], out);
        return;
    }
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
        if (!appendPair(pairs.substr(i, 2), out))
            appendUtf8(out, 0xFFFD);
}

} // namespace text
