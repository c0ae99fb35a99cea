// FluidSynth as cross-built for Windows, under Wine: it loads a General MIDI SoundFont and renders a
// note at its pitch; a SoundFont in a folder with a Chinese name loads (paths are UTF-8, opened with
// the wide calls); a damaged one is refused and the synth stays silent.

#include "../engine/synth/TinySoundFont.h"

#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;

struct SynthDeleter {
    void operator()(fluid_synth_t* synth) const { delete_fluid_synth(synth); }
};
struct SettingsDeleter {
    void operator()(fluid_settings_t* settings) const { delete_fluid_settings(settings); }
};

class Synth {
public:
    Synth() : m_settings(new_fluid_settings())
    {
        fluid_settings_setnum(m_settings.get(), "synth.sample-rate", kRate);
        // The library's log goes nowhere: a damaged file is an ordinary result here.
        for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
            fluid_set_log_function(level, nullptr, nullptr);
        m_synth.reset(new_fluid_synth(m_settings.get()));
    }
    fluid_synth_t* get() const { return m_synth.get(); }

    // `seconds` of the left channel with `key` held on `program`.
    std::vector<float> render(int program, int key, double seconds)
    {
        fluid_synth_program_change(get(), 0, program);
        fluid_synth_noteon(get(), 0, key, 100);
        std::vector<float> left(static_cast<std::size_t>(seconds * kRate)), right(left.size());
        for (std::size_t done = 0; done < left.size(); done += 256) {
            const int frames = static_cast<int>(std::min<std::size_t>(256, left.size() - done));
            fluid_synth_write_float(get(), frames, left.data() + done, 0, 1, right.data() + done, 0, 1);
        }
        return left;
    }

private:
    std::unique_ptr<fluid_settings_t, SettingsDeleter> m_settings;
    std::unique_ptr<fluid_synth_t, SynthDeleter> m_synth;
};

double peak(const std::vector<float>& x)
{
    double p = 0;
    for (float v : x)
        p = std::max(p, std::fabs(static_cast<double>(v)));
    return p;
}

// The fundamental near `expected`: the lag of the autocorrelation's highest peak within a fifth either
// side, refined between samples, over the steady part after the attack.
double pitch(const std::vector<float>& x, double expected)
{
    const std::size_t start = x.size() / 4, length = x.size() / 2;
    const int lowLag = static_cast<int>(kRate / (expected * 1.5)), highLag = static_cast<int>(kRate / (expected / 1.5));
    auto correlation = [&](int lag) {
        double sum = 0;
        for (std::size_t i = start; i < start + length; ++i)
            sum += static_cast<double>(x[i]) * x[i + static_cast<std::size_t>(lag)];
        return sum;
    };
    int best = lowLag;
    double bestValue = correlation(lowLag);
    for (int lag = lowLag + 1; lag <= highLag; ++lag)
        if (const double c = correlation(lag); c > bestValue) {
            bestValue = c;
            best = lag;
        }
    const double before = correlation(best - 1), after = correlation(best + 1);
    const double shift = 0.5 * (before - after) / (before - 2 * bestValue + after);
    return kRate / (best + shift);
}

std::filesystem::path folder(const std::string& name)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
        std::filesystem::path(std::u8string(name.begin(), name.end())) / std::to_string(GetCurrentProcessId());
    std::filesystem::create_directories(dir);
    return dir;
}

std::string utf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

void write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

TEST(FluidSynthOnWindows, GeneralMidiFontSoundsItsNotesAtTheirPitch)
{
    // The font beside piano.exe (tests/windows/run.sh names it), else Debian's under Wine's Z:.
    const char* named = std::getenv("PIANO_SOUNDFONT");
    const std::string font = named ? named : "Z:\\usr\\share\\sounds\\sf2\\FluidR3_GM.sf2";
    Synth synth;
    ASSERT_NE(fluid_synth_sfload(synth.get(), font.c_str(), 1), FLUID_FAILED) << font;
    const struct {
        int program, key;
        double hertz;
    } cases[] = {{0, 69, 440.0}, {19, 49, 138.59}, {19, 61, 277.18}, {73, 72, 523.25}};
    for (const auto& c : cases) {
        const std::vector<float> sound = synth.render(c.program, c.key, 1.0);
        fluid_synth_all_sounds_off(synth.get(), -1);
        EXPECT_GT(peak(sound), 0.01) << "program " << c.program << " key " << c.key;
        // The font's own samples are tuned within a few cents.
        EXPECT_NEAR(pitch(sound, c.hertz), c.hertz, c.hertz * 0.01) << "program " << c.program << " key " << c.key;
    }
}

TEST(FluidSynthOnWindows, FontInAFolderWithAChineseNameLoads)
{
    tiny::Font font;
    tiny::Sample sine;
    sine.cycles = 8; // 8 cycles over 512 frames at 44100 Hz: 689 Hz at its original key, 60
    font.samples = {sine};
    font.instruments = {{tiny::Zone{{{tiny::kSampleModes, 1}, {tiny::kSampleId, 0}}}}};
    font.presets = {tiny::Preset{0, 0, {tiny::Zone{{{tiny::kInstrument, 0}}}}}};
    const std::filesystem::path path = folder("音色") / "小字库.sf2";
    write(path, font.bytes());

    Synth synth;
    ASSERT_NE(fluid_synth_sfload(synth.get(), utf8(path).c_str(), 1), FLUID_FAILED) << utf8(path);
    const std::vector<float> sound = synth.render(0, 72, 1.0);
    EXPECT_GT(peak(sound), 0.01);
    EXPECT_NEAR(pitch(sound, 2 * 689.06), 2 * 689.06, 2 * 689.06 * 0.01);
    std::filesystem::remove_all(path.parent_path());
}

TEST(FluidSynthOnWindows, DamagedOrMissingFontIsRefusedAndTheSynthStaysSilent)
{
    const std::filesystem::path dir = folder("damaged");
    std::vector<std::uint8_t> truncated = tiny::Font{{tiny::Preset{0, 0, {}}}, {}, {}}.bytes();
    truncated.resize(truncated.size() / 2);
    write(dir / "truncated.sf2", truncated);
    write(dir / "text.sf2", {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'});
    for (const std::filesystem::path& path : {dir / "truncated.sf2", dir / "text.sf2", dir / "missing.sf2"}) {
        Synth synth;
        EXPECT_EQ(fluid_synth_sfload(synth.get(), utf8(path).c_str(), 1), FLUID_FAILED) << utf8(path);
        EXPECT_EQ(peak(synth.render(0, 60, 0.2)), 0.0) << utf8(path);
    }
    std::filesystem::remove_all(dir);
}

} // namespace
