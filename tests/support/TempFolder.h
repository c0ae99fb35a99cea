#pragma once
// A folder of a test's own for the files it writes, made with mkdtemp under the system's temporary
// folder (so no other process or user can have made it first) and removed with its content when the
// object goes. Tests, fuzzers and benchmarks write into such folders only, never straight into the
// shared temporary folder.

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "piano-test")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }
    [[nodiscard]] std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// One folder for the whole process, for helpers that write files from anywhere; removed at exit.
inline const TempFolder& processTempFolder()
{
    static const TempFolder folder;
    return folder;
}

} // namespace testsupport
