// What the legacy host tests share: golden files in tests/data.
//
// Regenerate the golden files after a deliberate change with
//   ZQ_REGENERATE_GOLDEN=1 ctest --test-dir build -R LegacyGolden
// and review the diff.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

inline void LegacyCheckGolden(const char* inName, const std::vector<char>& inBytes)
{
    const std::filesystem::path source = std::filesystem::path(__FILE__).parent_path() / "data" / inName;
    if (std::getenv("ZQ_REGENERATE_GOLDEN")) {
        std::ofstream out(source, std::ios::binary);
        out.write(inBytes.data(), std::streamsize(inBytes.size()));
        return;
    }
    const char* resources = std::getenv("RESOURCES_PATH");
    std::ifstream in(resources ? std::filesystem::path(resources) / inName : source, std::ios::binary);
    std::vector<char> golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(golden.empty()) << "missing golden file " << inName;
    EXPECT_EQ(inBytes, golden) << inName;
}
