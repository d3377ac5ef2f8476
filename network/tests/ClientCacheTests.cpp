// The cache description of a client folder: what it lists, when it is kept and when written again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

#include "network/ZqClientCache.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/markon/xml/VValueBagXML.h"
#include "platform/markon/xml/VXMLParser.h"

namespace fs = std::filesystem;
using namespace qov;

namespace {

void Write(const fs::path& inPath, const std::string& inBytes)
{
    fs::create_directories(inPath.parent_path());
    std::ofstream(inPath, std::ios::binary) << inBytes;
}

// Path to size, as the description lists them.
std::map<std::string, sLONG8> ReadDescription(const fs::path& inFolder)
{
    std::map<std::string, sLONG8> listed;
    VRefPtr<VValueBag> bag(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    VRefPtr<VFile> file(new VFile(VString((inFolder / "Cache.xml").string()), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
    if (LoadBagFromXMLFile(*file, VString("cache"), *bag) != VE_OK)
        return {{"<unreadable>", -1}};
    if (const VBagArray* files = bag->GetElements("file")) {
        for (VIndex n = 1; n <= files->GetCount(); ++n) {
            VString path;
            sLONG8 size = -1;
            files->GetNth(n)->GetString("path", path);
            files->GetNth(n)->GetLong8("size", size);
            listed[path.ToUTF8()] = size;
        }
    }
    return listed;
}

}  // namespace

TEST(ClientCache, TheDescriptionListsTheFolderAndIsRebuiltOnlyWhenAsked)
{
    VXMLParser::Init();
    const fs::path root = fs::temp_directory_path() / ("zq_clientcache_" + std::to_string(::getpid()));
    fs::remove_all(root);
    Write(root / "a.txt", "abc");
    Write(root / "sub" / "b.bin", "12345");
    VRefPtr<VFolder> held(new VFolder(VString(root.string() + "/"), FPS_POSIX), VRefPtr<VFolder>::AdoptTag{});
    VFolder& folder = *held;

    ASSERT_TRUE(BuildCacheFile(&folder, true));
    const std::map<std::string, sLONG8> first{{"a.txt", 3}, {"sub/b.bin", 5}};
    EXPECT_EQ(ReadDescription(root), first);

    // Kept unless a rebuild is asked.
    Write(root / "c.txt", "x");
    ASSERT_TRUE(BuildCacheFile(&folder, false));
    EXPECT_EQ(ReadDescription(root), first);
    ASSERT_TRUE(BuildCacheFile(&folder, true));
    EXPECT_EQ(ReadDescription(root).count("c.txt"), 1u);

    // A damaged description is written again even without a rebuild.
    Write(root / "Cache.xml", "<cache><file");
    ASSERT_TRUE(BuildCacheFile(&folder, false));
    EXPECT_EQ(ReadDescription(root).size(), 3u);

    fs::remove_all(root);
    EXPECT_FALSE(BuildCacheFile(&folder, true));
    EXPECT_FALSE(BuildCacheFile(nullptr, true));
    VXMLParser::DeInit();
}
