// Resources stored in the other byte order are read in native order by type; types whose layout
// is not known here are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "forms/legacy/SwapResource.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/CDBZqQuery.h"
#include "platform/dbzq/CDBZqRecord.h"
#include "platform/dbzq/CDBZqTable.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/values/VBlob.h"
#include "resources/methods/VMethodList_resource.h"
#include "resources/resman/CPseudoResDBZq.h"
#include "resources/resman/CPseudoResManager.h"

using namespace qov;

namespace {

// Stores (type, 1) with field 4 false: the data is taken as big-endian.
void StoreForeign(CPseudoResDBZq* inContainer, OsType inType, const std::vector<char>& inData)
{
    CDBZqTable* table = inContainer->GetTable();
    VError err = VE_OK;
    CDBZqRecord* record = table->NewRecord(&err, inContainer->GetBaseContext());
    record->SetFieldValue(1, VLong(sLONG(inType)));
    record->SetFieldValue(2, VLong(1));
    record->SetFieldValue(3, VBlobWithPtr(inData.data(), inData.size()));
    record->SetFieldValue(4, VBoolean(false));
    ASSERT_EQ(VE_OK, record->Save());
    record->Release();
}

TEST(SwapResourceTest, ForeignResourcesAreSwappedByTypeOrRefused)
{
    char pattern[] = "/tmp/zq-swap-XXXXXX";
    std::string folder = mkdtemp(pattern);
    std::string path = folder + "/s.zqs";
    VFile* file = new VFile(VString(path.c_str()), FPS_POSIX);
    CDBZqManager* manager = CDBZqManager::RetainManager(nullptr);
    VError err = VE_OK;
    CDBZqBase* base = manager->CreateBase(*file, 0, nullptr, nullptr, &err);
    base->Close();
    base->Release();
    manager->Release();

    InstallSwapResource();
    CPseudoResManager resources;
    CPseudoResDBZq* container = resources.OpenDBZq(file, nullptr, false);
    ASSERT_TRUE(container);
    // A list of one method, id 0x01020304, written big-endian.
    std::vector<char> list(8 + 76, 0);
    list[0] = list[1] = char(0xFF);
    list[7] = 1;
    list[8 + 32] = 1;
    list[8 + 33] = 2;
    list[8 + 34] = 3;
    list[8 + 35] = 4;
    StoreForeign(container, 'TPZq', list);
    StoreForeign(container, 'TEXT', {'a', 'b'});
    StoreForeign(container, 'vers', {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 'x'});
    StoreForeign(container, 'CCZq', {0x00, 0x01, 0x00, 0x02});

    Handle native = container->GetRes('TPZq', 1, nullptr);
    ASSERT_TRUE(native);
    int32_t count = 0, id = 0;
    std::memcpy(&count, *native + 4, 4);
    std::memcpy(&id, *native + 8 + 32, 4);
    EXPECT_EQ(1, count);
    EXPECT_EQ(0x01020304, id);
    Handle text = container->GetRes('TEXT', 1, nullptr);   // bytes only: the same either way
    ASSERT_TRUE(text);
    EXPECT_EQ("ab", std::string(*text, size_t(GetHandleSize(text))));
    Handle version = container->GetRes('vers', 1, nullptr);
    ASSERT_TRUE(version);
    int16_t words[3];
    std::memcpy(words, *version, sizeof(words));
    EXPECT_EQ(0x0102, words[0]);
    EXPECT_EQ(0x0506, words[2]);
    EXPECT_EQ('x', (*version)[6]);
    sWORD status = 0;
    EXPECT_EQ(nullptr, container->GetRes('CCZq', 1, &status));   // its swapper is not here: not misread
    EXPECT_EQ(kResErrStore, status);
    EXPECT_FALSE(SwapResource(true, 'TPZq', 8, list.data() + 40));   // no marker: not a list
    container->Close(true);
    file->Release();
    CPseudoResContainer::SetDefaultSwapRoutine(nullptr);
    std::filesystem::remove_all(folder);
}

}  // namespace
