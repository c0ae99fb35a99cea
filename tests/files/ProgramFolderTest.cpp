// The folder of the running program: the one this test program lies in, with its separator.

#include "platform/files/ProgramFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(ProgramFolder, HoldsTheRunningProgram)
{
    const std::string folder = files::programFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "files_test"));
}
