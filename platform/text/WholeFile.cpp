#include "platform/text/WholeFile.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace text {

std::optional<std::vector<uint8_t>> readWholeFile(std::string_view path, uintmax_t maxBytes)
{
    if (path.empty())
        return std::nullopt;
    const std::filesystem::path file(std::u8string(path.begin(), path.end()));
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    // The size is only a first guess: some files (the system's own, a file being written) give their
    // content without a size, or change it while they are read. What counts is what reads to the end.
    const uintmax_t size = std::filesystem::file_size(file, error);
    if (!error && size > maxBytes)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(error ? 0 : static_cast<size_t>(size));
    std::array<char, 65536> block;
    for (;;) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto got = static_cast<size_t>(in.gcount());
        // A read error is no end of file: the bytes so far are not the file.
        if (in.bad())
            return std::nullopt;
        if (got > maxBytes - bytes.size())
            return std::nullopt;
        bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
        if (in.eof())
            return bytes;
        if (!in)
            return std::nullopt;
    }
}

} // namespace text
