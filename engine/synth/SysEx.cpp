#include "engine/synth/SysEx.h"

namespace synth {

namespace {

constexpr std::uint8_t kUniversalNonRealTime = 0x7E;
constexpr std::uint8_t kAllDevices = 0x7F;
constexpr std::uint8_t kRoland = 0x41;
constexpr std::uint8_t kYamaha = 0x43;

bool forUs(std::uint8_t device) { return device == kDeviceId || device == kAllDevices; }

// GS "data set 1": address (3 bytes), one data byte, and a checksum that makes the address and data sum
// to a multiple of 128. FluidSynth drops any other length or a wrong checksum.
bool gsDataSetIsWhole(std::span<const std::uint8_t> d)
{
    if (d.size() != 9)
        return false;
    int sum = 0;
    for (std::size_t i = 4; i < 9; ++i)
        sum += d[i];
    return sum % 128 == 0;
}

} // namespace

SysEx classifySysEx(std::span<const std::uint8_t> d, BankStyle current) noexcept
{
    SysEx result;
    if (d.size() < 4 || !forUs(d[1]))
        return result;
    if (d[0] == kUniversalNonRealTime && d[2] == 0x09) {
        if (d[3] == 0x01 || d[3] == 0x03) { // GM or GM2 system on; GM off changes nothing
            result.kind = SysEx::Kind::Reset;
            result.style = BankStyle::Gm;
        }
    } else if (d[0] == kRoland && d[2] == 0x42 && d[3] == 0x12 && gsDataSetIsWhole(d)) {
        const int address = d[4] << 16 | d[5] << 8 | d[6];
        const int value = d[7];
        if (address == 0x40007F && (value == 0x00 || value == 0x7F)) {
            result.kind = SysEx::Kind::Reset;
            result.style = value == 0x00 ? BankStyle::Gs : BankStyle::Gm;
        } else if (current == BankStyle::Gs && (address & 0xFFF0FF) == 0x401015 && value <= 2) {
            // Parts are numbered 1-16 with the drum part first: part 10 is channel 9's.
            const int part = (address >> 8) & 0x0F;
            result.kind = SysEx::Kind::RhythmPart;
            result.channel = part >= 0x0A ? part : (part == 0 ? 9 : part - 1);
            result.drum = value != 0;
        }
    } else if (d[0] == kYamaha && d[2] == 0x4C && d.size() == 7 && d[3] == 0 && d[4] == 0
               && (d[5] == 0x7E || d[5] == 0x7F) && d[6] == 0) {
        result.kind = SysEx::Kind::Reset; // XG system on, or its reset to factory settings
        result.style = BankStyle::Xg;
    }
    return result;
}

std::span<const std::uint8_t> sysexBody(std::span<const std::uint8_t> data) noexcept
{
    if (!data.empty() && data.back() == 0xF7)
        return data.first(data.size() - 1);
    return data;
}

} // namespace synth
