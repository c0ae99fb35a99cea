#include "platform/text/WholeFile.h"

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
    const uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > maxBytes)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

} // namespace text
