#include "engine/synth/SoundFontLibrary.h"

#include "engine/synth/SoundFontIndex.h"

#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

namespace synth {

namespace {

std::mutex loadMutex;
std::atomic<std::uint64_t> totalBytesRead{0};
thread_local std::uint64_t threadBytesRead = 0;

// File access for FluidSynth's SoundFont loader, the same as its own but counting what it reads, and
// able to show a file with its preset data replaced (see loadPreset()).
struct OpenFile {
    std::FILE* file = nullptr;
    std::int64_t filePosition = 0;
    std::int64_t position = 0;
    // The whole file, or with preset data of our own: the file's first `prefix` bytes, then `hydra`.
    std::int64_t prefix = -1;
    std::vector<std::uint8_t> hydra;
    std::int64_t size() const { return prefix + static_cast<std::int64_t>(hydra.size()); }
};

// The next open of `path` shows the file with this preset data; set and consumed under loadMutex.
struct Replacement {
    std::string path;
    std::uint64_t prefix = 0;
    std::vector<std::uint8_t> hydra;
};
std::optional<Replacement> replacement;

void* openFile(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr || fseeko(file, 0, SEEK_END) != 0) {
        if (file != nullptr)
            std::fclose(file);
        return nullptr;
    }
    auto open = std::make_unique<OpenFile>();
    open->file = file;
    open->filePosition = static_cast<std::int64_t>(ftello(file));
    open->prefix = open->filePosition;
    if (replacement && replacement->path == path) {
        if (replacement->prefix > static_cast<std::uint64_t>(open->prefix)) {
            std::fclose(file); // the file has shrunk since it was indexed
            return nullptr;
        }
        open->prefix = static_cast<std::int64_t>(replacement->prefix);
        open->hydra = std::move(replacement->hydra);
        replacement.reset();
    }
    return open.release();
}

int readFile(void* buffer, fluid_long_long_t count, void* handle)
{
    auto* open = static_cast<OpenFile*>(handle);
    if (count < 0 || count > open->size() - open->position)
        return FLUID_FAILED;
    auto* to = static_cast<std::uint8_t*>(buffer);
    const std::int64_t start = open->position;
    // From the file up to the replaced preset data ...
    const std::int64_t fromFile = std::max<std::int64_t>(0, std::min<std::int64_t>(count, open->prefix - start));
    if (fromFile > 0) {
        if (open->filePosition != start && fseeko(open->file, static_cast<off_t>(start), SEEK_SET) != 0)
            return FLUID_FAILED;
        const std::size_t got = std::fread(to, 1, static_cast<std::size_t>(fromFile), open->file);
        totalBytesRead.fetch_add(got, std::memory_order_relaxed);
        threadBytesRead += got;
        open->filePosition = start + static_cast<std::int64_t>(got);
        if (got != static_cast<std::size_t>(fromFile))
            return FLUID_FAILED;
        // ... whose RIFF size then counts the replacement instead of what it replaced.
        if (!open->hydra.empty() && start < 8 && start + fromFile > 4) {
            const std::uint32_t riffSize = static_cast<std::uint32_t>(open->size() - 8);
            for (std::int64_t i = std::max<std::int64_t>(start, 4); i < std::min<std::int64_t>(start + fromFile, 8); ++i)
                to[i - start] = static_cast<std::uint8_t>(riffSize >> (8 * (i - 4)));
        }
    }
    // ... and from the replacement after it.
    if (count > fromFile)
        std::memcpy(to + fromFile, open->hydra.data() + (start + fromFile - open->prefix), static_cast<std::size_t>(count - fromFile));
    open->position = start + count;
    return FLUID_OK;
}

int seekFile(void* handle, fluid_long_long_t offset, int origin)
{
    auto* open = static_cast<OpenFile*>(handle);
    const std::int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? open->position : open->size();
    const std::int64_t to = base + offset;
    if ((origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) || to < 0 || to > open->size())
        return FLUID_FAILED;
    open->position = to;
    return FLUID_OK;
}

fluid_long_long_t tellFile(void* handle)
{
    return static_cast<fluid_long_long_t>(static_cast<OpenFile*>(handle)->position);
}

int closeFile(void* handle)
{
    std::unique_ptr<OpenFile> open(static_cast<OpenFile*>(handle));
    return std::fclose(open->file) == 0 ? FLUID_OK : FLUID_FAILED;
}

// FluidSynth's cache knows a file by the name it was loaded under; the Debian names are links to one
// another, so every load goes by the file's real name.
std::string realName(const std::string& path)
{
    std::error_code error;
    std::string real = std::filesystem::weakly_canonical(path, error).string();
    return error || real.empty() ? path : real;
}

bool addLoader(fluid_synth_t* synth)
{
    fluid_sfloader_t* loader = new_fluid_defsfloader(fluid_synth_get_settings(synth));
    if (loader == nullptr)
        return false;
    if (fluid_sfloader_set_callbacks(loader, openFile, readFile, seekFile, tellFile, closeFile) != FLUID_OK) {
        delete_fluid_sfloader(loader);
        return false;
    }
    // The synth takes the loader and asks it before its own default one.
    fluid_synth_add_sfloader(synth, loader);
    return true;
}

// A RIFF file of form "sfbk".
bool isSoundFont(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    char header[12] = {};
    const bool whole = std::fread(header, 1, sizeof header, file) == sizeof header;
    std::fclose(file);
    return whole && std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "sfbk", 4) == 0;
}

} // namespace

std::vector<std::string> SoundFontLibrary::defaultSoundFonts()
{
    return {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
        "/usr/share/soundfonts/default.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"};
}

std::string SoundFontLibrary::find(const std::vector<std::string>& candidates)
{
    for (const std::string& path : candidates.empty() ? defaultSoundFonts() : candidates) {
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error))
            return path;
    }
    return {};
}

int SoundFontLibrary::load(fluid_synth_t* synth, const std::string& path, Presets presets)
{
    if (synth == nullptr || path.empty())
        return FLUID_FAILED;
    const std::string real = realName(path);
    // Only SoundFont files go to FluidSynth: it would hand anything else to its other loaders, which
    // complain about it on standard error.
    if (!isSoundFont(real) || !addLoader(synth))
        return FLUID_FAILED;

    std::lock_guard lock(loadMutex);
    return fluid_synth_sfload(synth, real.c_str(), presets == Presets::Select ? 1 : 0);
}

fluid_synth_t* SoundFontLibrary::newSynth(fluid_settings_t* settings)
{
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (synth != nullptr && !addLoader(synth)) {
        delete_fluid_synth(synth);
        return nullptr;
    }
    return synth;
}

int SoundFontLibrary::loadPreset(fluid_synth_t* synth, const std::string& path, const SoundFontIndex& index, int bank, int program)
{
    std::vector<std::uint8_t> hydra = index.onePreset(bank, program);
    if (synth == nullptr || hydra.empty())
        return FLUID_FAILED;
    const std::string real = realName(path);
    std::lock_guard lock(loadMutex);
    replacement = Replacement{real, index.hydraOffset(), std::move(hydra)};
    int id = fluid_synth_sfload(synth, real.c_str(), 0);
    replacement.reset();
    if (id >= 0 && fluid_synth_pin_preset(synth, id, bank, program) != FLUID_OK) {
        (void)fluid_synth_sfunload(synth, id, 0);
        id = FLUID_FAILED;
    }
    return id;
}

void SoundFontLibrary::unloadPreset(fluid_synth_t* synth, int fontId, int bank, int program)
{
    std::lock_guard lock(loadMutex);
    (void)fluid_synth_unpin_preset(synth, fontId, bank, program);
    (void)fluid_synth_sfunload(synth, fontId, 0);
}

std::unique_lock<std::mutex> SoundFontLibrary::lock()
{
    return std::unique_lock(loadMutex);
}

void SoundFontLibrary::reportUnusable(const std::string& reason)
{
    static std::atomic<bool> reported{false};
    if (reported.exchange(true))
        return;
    std::fprintf(stderr,
        "piano: %s; the built-in synthesizer stays silent (the Debian package fluid-soundfont-gm brings the General "
        "MIDI SoundFont)\n",
        reason.c_str());
}

void SoundFontLibrary::deleteSynth(fluid_synth_t* synth)
{
    if (synth == nullptr)
        return;
    std::lock_guard lock(loadMutex);
    delete_fluid_synth(synth);
}

std::uint64_t SoundFontLibrary::bytesRead()
{
    return totalBytesRead.load(std::memory_order_relaxed);
}

std::uint64_t SoundFontLibrary::bytesReadOnThisThread()
{
    return threadBytesRead;
}

} // namespace synth
