// Project methods deleted with their resources under their locks, and
// the conversion of the forms of an older structure.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "app/database/VZqUserLocks.h"
#include "app/database/ZqStoredResources.h"
#include "platform/fundo/strings/VString.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/values/VBlob.h"
#include "resources/methods/IMethodListDatabase.h"
#include "resources/methods/MethodListFormat.h"
#include "resources/methods/VMethodInfo_resource.h"
#include "resources/methods/VMethodList_resource.h"
#include "resources/resman/CPseudoResDBZq.h"
#include "resources/resman/CPseudoResManager.h"

using namespace qov;

namespace {

// A structure with its resource container in the chain and designated, and its method list.
class StoredResources : public testing::Test, public IMethodListDatabase {
protected:
    void SetUp() override
    {
        fFolder = std::filesystem::temp_directory_path() /
                  ("zq_stored_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(fFolder);
        std::filesystem::create_directories(fFolder);
        fFile = new VFile(VString((fFolder / "Base.zqs").string().c_str()), FPS_POSIX);
        CDBZqManager* engine = CDBZqManager::RetainManager(nullptr);
        VError err = VE_OK;
        CDBZqBase* base = engine->CreateBase(*fFile, 0, nullptr, nullptr, &err);
        ASSERT_NE(base, nullptr);
        base->Close();
        base->Release();
        engine->Release();
        fContainer = fManager.OpenDBZq(fFile, nullptr, false);
        ASSERT_NE(fContainer, nullptr);
        fManager.AddResFile(fContainer);
        fManager.SetDBResFalse(fContainer);
        fContainer->AddResHandle(VMethodList_resource::CreateNewMethodListResourceHandle(), kMethodListType, 1, nullptr,
                                 true);
        fList.reset(VMethodList_resource::LoadProjectMethodList(this, 1));
        ASSERT_NE(fList, nullptr);
    }
    void TearDown() override
    {
        fList.reset();
        fContainer->Close(true);
        fFile->Release();
        std::filesystem::remove_all(fFolder);
    }

    // --- IMethodListDatabase
    CPseudoResManager* GetResourceManager() override { return &fManager; }
    VMethodList_resource* GetMethodList() override { return fList.get(); }
    void GetName(VString& outName) override { outName = VString("Base"); }
    bool IsApplicationDatabase() override { return true; }
    bool IsDialogDatabase() override { return false; }
    bool IsRemote() override { return false; }
    sLONG CountComponents() override { return 0; }
    IMethodListDatabase* GetNthComponent(sLONG) override { return nullptr; }
    IMethodListDatabase* GetHostDatabase() override { return nullptr; }
    bool IsObjectVisible(OsType, sLONG, sLONG, const void*) override { return true; }
    sLONG GetCodepassModifpass(sLONG inID) override { return inID; }
    IRefCountable* AcquireProjectMethodList(sLONG, sLONG, IRefCountable* inLock) override
    {
        return new VZqListLock;
    }
    void InvalidateCompiledCode() override {}
    void NotifyRESTPublicationChanged() override {}
    bool WithUnicodeTokens() override { return true; }
    bool IsStructureProcess() override { return false; }
    void UpdateProcInList(sLONG, bool, bool, bool) override {}

    struct VZqListLock : IRefCountable {};

    void AddMethod(const char* inName, sLONG inID)
    {
        procrec record;
        std::memset(&record, 0, sizeof(record));
        record.name[0] = uint8_t(std::strlen(inName));
        std::memcpy(record.name + 1, inName, record.name[0]);
        ASSERT_TRUE(fList->AddMethodWithLegacyInfo(inID, record, nullptr));
    }
    void Put(OsType inType, sLONG inID, const void* inData, size_t inSize)
    {
        ASSERT_EQ(fContainer->AddResData(inData, sLONG(inSize), inType, inID, nullptr, nullptr, true), kResOK);
    }
    bool Has(OsType inType, sLONG inID) { return fContainer->FindID(inType, inID); }
    std::vector<sLONG> FormsToConvert()
    {
        VBlobWithPtr blob;
        if (fContainer->GetResBlob(VZqStoredResources::kFormsToConvertType, 1, true, blob, nullptr) != kResOK)
            return {};
        std::vector<sLONG> ids(blob.GetSize() / 4);
        std::memcpy(ids.data(), blob.GetDataPtr(), ids.size() * 4);
        return ids;
    }

    std::filesystem::path fFolder;
    VFile* fFile = nullptr;
    CPseudoResManager fManager;
    CPseudoResDBZq* fContainer = nullptr;
    std::unique_ptr<VMethodList_resource> fList;
};

TEST_F(StoredResources, DeleteProjectMethodUnderItsLocks)
{
    AddMethod("Kept", 5);
    AddMethod("Gone", 6);
    const char bytes[] = "tokens";
    for (sLONG id : {5, 6}) {
        Put(VZqStoredResources::kTokensType, id, bytes, sizeof(bytes));
        Put(VZqStoredResources::kTokensCompanionType, id, bytes, sizeof(bytes));
    }
    VZqStoredResources stored(&fManager, fList.get());

    // Someone editing the method: refused, nothing deleted.
    VZqUserLock* other = VZqUserLockManager::AcquireMultipleObjects({{VZqUserLock::kMethod, 6}}, nullptr, nullptr,
                                                                    u"", 0, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(stored.DeleteProjectMethod(6));
    EXPECT_TRUE(Has(VZqStoredResources::kTokensType, 6));
    VZqUserLockManager::Release(other);

    EXPECT_TRUE(stored.DeleteProjectMethod(6));
    EXPECT_FALSE(Has(VZqStoredResources::kTokensType, 6));
    EXPECT_FALSE(Has(VZqStoredResources::kTokensCompanionType, 6));
    EXPECT_EQ(VRefPtr<VMethodInfo_resource>(fList->RetainMethodInfo(6), false).Get(), nullptr);
    EXPECT_TRUE(Has(VZqStoredResources::kTokensType, 5));
    EXPECT_FALSE(VZqUserLockManager::IsLocked({VZqUserLock::kMethodList, 0}));

    EXPECT_FALSE(stored.DeleteProjectMethod(6));   // no longer listed
    EXPECT_TRUE(stored._DeleteCCZq(0));
}

// Converts every form but the ones it is told to fail on, and remembers what it was asked.
class TestConverter : public IZqFormConverter {
public:
    bool ConvertForm(sLONG inFormID) override
    {
        fAsked.push_back(inFormID);
        return inFormID != fFailing;
    }
    sLONG fFailing = -1;
    std::vector<sLONG> fAsked;
};

TEST_F(StoredResources, ConvertOlderForms)
{
    VZqStoredResources stored(&fManager, fList.get());
    TestConverter none;
    EXPECT_TRUE(stored._ConvertV5Forms(none));   // nothing listed
    EXPECT_TRUE(none.fAsked.empty());

    // 7 bytes hold one id; the trailing bytes are ignored.
    const char seven[7] = {21, 0, 0, 0, 1, 2, 3};
    Put(VZqStoredResources::kFormsToConvertType, 1, seven, sizeof(seven));
    TestConverter one;
    EXPECT_TRUE(stored._ConvertV5Forms(one));
    EXPECT_EQ(one.fAsked, std::vector<sLONG>{21});
    EXPECT_FALSE(Has(VZqStoredResources::kFormsToConvertType, 1));

    // A failure stops the conversion and keeps the ids from the failed one on.
    const sLONG ids[] = {31, 32, 33, 34};
    Put(VZqStoredResources::kFormsToConvertType, 1, ids, sizeof(ids));
    TestConverter failing;
    failing.fFailing = 32;
    EXPECT_FALSE(stored._ConvertV5Forms(failing));
    EXPECT_EQ(failing.fAsked, (std::vector<sLONG>{31, 32}));
    EXPECT_EQ(FormsToConvert(), (std::vector<sLONG>{32, 33, 34}));

    TestConverter again;
    EXPECT_TRUE(stored._ConvertV5Forms(again));
    EXPECT_EQ(again.fAsked, (std::vector<sLONG>{32, 33, 34}));
    EXPECT_FALSE(Has(VZqStoredResources::kFormsToConvertType, 1));
}

}  // namespace
