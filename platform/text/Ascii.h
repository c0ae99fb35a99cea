#pragma once
// ASCII case folding for names, extensions and command words; pure, any thread. Bytes above 0x7F (every
// byte of a multi-byte UTF-8 character) stay as they are.

#include <string>
#include <string_view>

namespace text {

[[nodiscard]] inline char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

[[nodiscard]] inline std::string asciiLower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = asciiLower(c);
    return out;
}

} // namespace text
