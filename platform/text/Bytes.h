#pragma once
// Reading little- and big-endian integers out of a file's bytes; pure, any thread. The caller has checked
// that the bytes are there.

#include <cstddef>
#include <cstdint>
#include <span>

namespace text {

[[nodiscard]] inline uint16_t readLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

[[nodiscard]] inline uint32_t readLe32(const uint8_t* p)
{
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

[[nodiscard]] inline uint16_t readBe16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

[[nodiscard]] inline uint32_t readBe32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The same at byte `at` of `b`.
[[nodiscard]] inline uint16_t le16(std::span<const uint8_t> b, size_t at) { return readLe16(b.data() + at); }
[[nodiscard]] inline uint32_t le32(std::span<const uint8_t> b, size_t at) { return readLe32(b.data() + at); }

} // namespace text
