#pragma once
// Decoding GBK (code page 936) text into UTF-8; pure functions, any thread.

#include <string>
#include <string_view>

namespace text {

// The stored title is GBK bytes; the window shows UTF-8. ASCII stays as it is, 0x80 is the euro sign,
// and a lead byte 0x81 to 0xFE with a trail byte 0x40 to 0xFE (not 0x7F) is one character. A byte
// that starts no character, a lead byte without a valid trail, or an unassigned code becomes U+FFFD;
// a lead byte followed by a bad trail byte is replaced alone, so the trail byte is read afresh.
[[nodiscard]] std::string gbkToUtf8(std::string_view gbk);

// The system's own converter behind gbkToUtf8 (GbkIconv.cpp on Linux): appends the UTF-8 of `pairs`,
// a run of well-formed two-byte codes, with U+FFFD for each code the code page leaves unassigned.
void appendGbkPairs(std::string_view pairs, std::string& out);

} // namespace text
