#pragma once
// Skipping a test for want of a peer (a program, a server, a file set, a right): on a developer's machine
// the test is skipped and says what was missing; on a CI machine (CI=true), which installs every peer,
// a missing one is a broken set-up and the test fails saying so. Only the tests named in tests/README.md
// may skip there, with GTEST_SKIP, for what the machine kind cannot give.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

inline bool onCi()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

// The shared corpus of test files from other projects' suites (../shared/corpus beside the clone).
inline const std::filesystem::path& corpusDir()
{
    static const std::filesystem::path dir(PIANO_CORPUS_DIR);
    return dir;
}

} // namespace testsupport

// Ends the test: skipped for want of `what` (a string), or failed on a CI machine.
#define PIANO_SKIP_WITHOUT(what)                                                                               \
    do {                                                                                                       \
        if (testsupport::onCi())                                                                               \
            FAIL() << "missing on this CI machine, which must have it: " << (what);                           \
        else                                                                                                   \
            GTEST_SKIP() << "skipped: missing " << (what);                                                    \
    } while (0)

// At the start of a test that reads the shared corpus.
#define PIANO_NEED_CORPUS()                                                                                    \
    do {                                                                                                       \
        if (!std::filesystem::is_directory(testsupport::corpusDir()))                                          \
            PIANO_SKIP_WITHOUT("the shared corpus of test files at " + testsupport::corpusDir().string());     \
    } while (0)
