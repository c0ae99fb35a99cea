#pragma once
// A whole file read for a test: its text, its bytes, or the samples a raw recording holds; empty when it
// cannot be read. Any thread.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport {

inline std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& path)
{
    const std::string bytes = readText(path);
    return {bytes.begin(), bytes.end()};
}

// Native 32-bit floats, as a raw recording (SDL's disk driver) holds them; a partial one at the end is
// left out.
inline std::vector<float> readFloats(const std::filesystem::path& path)
{
    const std::string bytes = readText(path);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

} // namespace testsupport
