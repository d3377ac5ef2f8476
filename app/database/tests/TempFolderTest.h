// A test with a temporary folder of its own, removed afterwards, and files named in it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/fundo/files/VFile.h"
#include "platform/fundo/strings/VString.h"

class TempFolderTest : public testing::Test {
protected:
    explicit TempFolderTest(const char* inPrefix) : fPrefix(inPrefix) {}
    void SetUp() override
    {
        fFolder = std::filesystem::temp_directory_path() /
                  (fPrefix + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(fFolder);
        std::filesystem::create_directories(fFolder);
    }
    void TearDown() override { std::filesystem::remove_all(fFolder); }

    qov::VRefPtr<qov::VFile> File(const std::string& inName) const
    {
        return qov::VRefPtr<qov::VFile>(new qov::VFile(qov::VString((fFolder / inName).string()), qov::FPS_POSIX),
                                        qov::VRefPtr<qov::VFile>::AdoptTag{});
    }

    std::string fPrefix;
    std::filesystem::path fFolder;
};
