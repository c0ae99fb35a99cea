// Reads arbitrary bytes as a SoundFont file (after two bytes that choose a program and a bank) and cuts
// the chosen preset out of it. A preset cut out must make a font that reads back as that one preset and
// cuts out to the same bytes again.

#include "engine/synth/SoundFontIndex.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int program = data[0] & 0x7F;
    const int bank = data[1] == 0xFF ? 128 : data[1] & 0x7F;
    const std::span<const std::uint8_t> file(data + 2, size - 2);
    const auto index = synth::SoundFontIndex::parse(file);
    if (!index)
        return 0;
    const std::vector<std::uint8_t> hydra = index->onePreset(bank, program);
    if (hydra.empty())
        return 0;
    if (!index->contains(bank, program))
        __builtin_trap();
    std::vector<std::uint8_t> cut(file.begin(), file.begin() + static_cast<long>(index->hydraOffset()));
    cut.insert(cut.end(), hydra.begin(), hydra.end());
    const std::size_t riffSize = cut.size() - 8;
    for (int i = 0; i < 4; ++i)
        cut[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(riffSize >> (8 * i));
    const auto again = synth::SoundFontIndex::parse(cut);
    if (!again || again->presetCount() != 1 || !again->contains(bank, program) || again->onePreset(bank, program) != hydra)
        __builtin_trap();
    return 0;
}
