// Decodes every file under a folder as the score box does and prints one line per file: its frames'
// sizes, delays and a hash of their pixels. Built for Linux and for Windows: the Linux build's lines are
// the reference (its decoders are checked against ImageMagick), and the Windows build, run under Wine
// with the reference file as second argument, must print the same lines.
//
// Usage: picture_digest FOLDER [REFERENCE]   (exit 0: printed, or equal to REFERENCE; 1 otherwise)

#include "platform/picture/Picture.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr std::uintmax_t kLargestFile = 8u << 20;

std::uint64_t fnv1a(const std::vector<std::uint32_t>& pixels)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::uint32_t pixel : pixels) {
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (pixel >> shift) & 0xFF;
            hash *= 0x100000001b3ull;
        }
    }
    return hash;
}

std::string digest(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The box of the score picture: JPEGs are decoded at the DCT scale that covers it.
    const picture::Picture picture = picture::decode(bytes, 504, 512);
    std::string line = std::to_string(picture.frames.size()) + " loop " + std::to_string(picture.loopCount);
    for (const picture::Frame& frame : picture.frames) {
        char text[96];
        std::snprintf(text, sizeof text, " %dx%d/%d/%016llx", frame.width, frame.height, frame.delayMs,
            static_cast<unsigned long long>(fnv1a(frame.pixels)));
        line += text;
    }
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: picture_digest FOLDER [REFERENCE]\n");
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    std::vector<std::string> lines;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error)) {
        if (!entry.is_regular_file() || entry.file_size() > kLargestFile)
            continue;
        const std::string name = entry.path().lexically_relative(root).generic_string();
        lines.push_back(name + " " + digest(entry.path()));
    }
    std::sort(lines.begin(), lines.end());
    if (lines.empty()) {
        std::fprintf(stderr, "no files under %s\n", argv[1]);
        return 1;
    }
    if (argc == 2) {
        for (const std::string& line : lines)
            std::printf("%s\n", line.c_str());
        return 0;
    }

    std::ifstream referenceFile(argv[2]);
    std::vector<std::string> reference;
    for (std::string line; std::getline(referenceFile, line);)
        reference.push_back(line);
    if (reference.empty()) {
        std::fprintf(stderr, "no reference in %s\n", argv[2]);
        return 1;
    }
    std::vector<std::string> onlyHere, onlyThere;
    std::set_difference(lines.begin(), lines.end(), reference.begin(), reference.end(), std::back_inserter(onlyHere));
    std::set_difference(reference.begin(), reference.end(), lines.begin(), lines.end(), std::back_inserter(onlyThere));
    for (const std::string& line : onlyThere)
        std::printf("reference: %s\n", line.c_str());
    for (const std::string& line : onlyHere)
        std::printf("this build: %s\n", line.c_str());
    std::printf("%zu files, %zu differ\n", lines.size(), onlyThere.size());
    return onlyHere.empty() && onlyThere.empty() ? 0 : 1;
}
