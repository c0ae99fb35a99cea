// Linked into every test program on Linux: before main, the process gets a runtime folder of its own
// (XDG_RUNTIME_DIR, made with mkdtemp) and no sound server of the user's, so that a test that opens a
// sound client or a display never depends on who ran one before it, never plays into the user's own
// server, and never leaves the library's folders in the shared temporary folder. A test that starts a
// server of its own points the variables at it. The folder goes when the process ends.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

struct OwnRuntime {
    OwnRuntime()
    {
        // A death test's child process runs in its parent's folder.
        if (getenv("PIANO_TEST_RUNTIME") != nullptr)
            return;
        std::string pattern = (std::filesystem::temp_directory_path() / "piano-runtime-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        folder = pattern;
        setenv("PIANO_TEST_RUNTIME", folder.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        setenv("PULSE_RUNTIME_PATH", (folder / "pulse").c_str(), 1);
        unsetenv("PULSE_SERVER");
        unsetenv("PULSE_SINK");
        // PipeWire looks in its own runtime folder first, and may be told a server by name.
        unsetenv("PIPEWIRE_RUNTIME_DIR");
        unsetenv("PIPEWIRE_REMOTE");
    }
    ~OwnRuntime()
    {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
};

const OwnRuntime ownRuntime;

} // namespace
