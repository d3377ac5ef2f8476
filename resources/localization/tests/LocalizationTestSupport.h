// What the localization tests share: a scratch folder and classic resource files built in it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/carbon/LegacyHandles.h"
#include "platform/carbon/ResourceFiles.h"

// A fresh folder under the temporary folder, removed with everything in it at the end.
class StScratchFolder {
public:
    StScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zq-localization-XXXXXX").string();
        fPath = mkdtemp(pattern.data());
    }
    ~StScratchFolder() { std::filesystem::remove_all(fPath); }
    std::string Path(const std::string& name) const { return fPath + "/" + name; }

private:
    std::string fPath;
};

// The bytes of a "STR#" list: a 16-bit count, then length-prefixed entries.
inline std::vector<char> MakeStringList(const std::vector<std::string>& entries)
{
    std::vector<char> bytes{char(entries.size() >> 8), char(entries.size() & 0xFF)};
    for (const std::string& e : entries) {
        bytes.push_back(char(e.size()));
        bytes.insert(bytes.end(), e.begin(), e.end());
    }
    return bytes;
}

struct TestResource {
    ResType type;
    int16_t id;
    std::vector<char> data;
    const char* name = nullptr;
};

// Writes a resource file holding the resources, closed again; false when it could not be made.
inline bool WriteResourceFile(const std::string& path, const std::vector<TestResource>& resources)
{
    if (CreateResFileAtPath(path) != 0)
        return false;
    const ResFileRefNum saved = CurResFile();
    const ResFileRefNum file = OpenResFileAtPath(path, fsRdWrPerm);
    if (file == -1)
        return false;
    for (const TestResource& r : resources) {
        Handle h = nouvhandle(int32_t(r.data.size()));
        if (!r.data.empty())
            std::memcpy(*h, r.data.data(), r.data.size());
        unsigned char name[256] = {};
        if (r.name != nullptr) {
            name[0] = uint8_t(std::strlen(r.name));
            std::memcpy(name + 1, r.name, name[0]);
        }
        AddResource(h, r.type, r.id, r.name != nullptr ? name : nullptr);
        if (ResError() != 0)
            return false;
    }
    CloseResFile(file);
    if (saved != -1)
        UseResFile(saved);
    return ResError() == 0;
}
