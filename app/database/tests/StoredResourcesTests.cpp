// Project methods deleted with their resources under their locks, and
// the conversion of the forms of an older structure.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "app/database/VZqUserLocks.h"
#include "app/database/ZqStoredResources.h"
#include "app/database/tests/TestStructure.h"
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
class StoredResources : public testing::Test, protected TestStructure {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateStructure("zq_stored_"));
        fList.reset(LoadEmptyProjectMethodList(*this, fOwner, 1));
        ASSERT_NE(fList, nullptr);
    }
    void TearDown() override
    {
        fList.reset();
        DisposeStructure();
    }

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

    TestMethodListOwner fOwner;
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
    VZqUserLock* other = VZqUserLockManager::GetDefault()->AcquireMultipleObjects(
        nullptr, nullptr, qov::VString(), 0, nullptr, {{VZqUserLock::kMethod, 6}});
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(stored.DeleteProjectMethod(6));
    EXPECT_TRUE(Has(VZqStoredResources::kTokensType, 6));
    VZqUserLockManager::Release(other);

    EXPECT_TRUE(stored.DeleteProjectMethod(6));
    EXPECT_FALSE(Has(VZqStoredResources::kTokensType, 6));
    EXPECT_FALSE(Has(VZqStoredResources::kTokensCompanionType, 6));
    EXPECT_EQ(VRefPtr<VMethodInfo_resource>(fList->RetainMethodInfo(6), false).Get(), nullptr);
    EXPECT_TRUE(Has(VZqStoredResources::kTokensType, 5));
    EXPECT_FALSE(VZqUserLockManager::GetDefault()->IsLocked({VZqUserLock::kMethodList, 0}));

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

// One form in the project list: its form method, the object methods of its document, what was
// asked of it.
class TestFormLayer : public IZqFormLayer {
public:
    bool GetFormInfo(sWORD, sLONG inFormID, FormInfo& outInfo) override
    {
        if (inFormID != fFormID || fRemoved)
            return false;
        outInfo.fListID = 3;
        outInfo.fMethodID = fMethodID;
        outInfo.fDecoratedName = u"Entry";
        return true;
    }
    bool ReadObjectMethods(sWORD, sLONG, std::vector<sLONG>& outMethodIDs) override
    {
        outMethodIDs = fObjectMethods;
        return fReadable;
    }
    void DeleteObjects(sWORD, sLONG) override { fObjectsDeleted = true; }
    bool RemoveFromList(sWORD, sLONG) override { return fRemoved = true; }

    sLONG fFormID = 40;
    sLONG fMethodID = 900;
    std::vector<sLONG> fObjectMethods{901};
    bool fReadable = true;
    bool fObjectsDeleted = false;
    bool fRemoved = false;
};

TEST_F(StoredResources, DeleteFormUnderItsLocks)
{
    const char bytes[] = "FORM";
    const std::pair<OsType, sLONG> resources[] = {{FourCC("FOZq"), 40}, {FourCC("LAYc"), 40}, {FourCC("CCZq"), 900},
                                                  {FourCC("FOHE"), 40}, {FourCC("CCHE"), 900}, {FourCC("PSZq"), 40}};
    for (const auto& [type, id] : resources)
        Put(type, id, bytes, sizeof(bytes));
    VZqStoredResources stored(&fManager, fList.get());

    // An object method held by someone else: the form stays whole and the answer says so.
    TestFormLayer forms;
    VZqUserLock* other = VZqUserLockManager::GetDefault()->AcquireMultipleObjects(
        nullptr, nullptr, qov::VString(), 0, nullptr, {{VZqUserLock::kMethod, 901}});
    EXPECT_FALSE(stored.DeleteForm(forms, 0, 40));
    EXPECT_FALSE(forms.fObjectsDeleted);
    EXPECT_FALSE(forms.fRemoved);
    for (const auto& [type, id] : resources)
        EXPECT_TRUE(Has(type, id));
    VZqUserLockManager::Release(other);

    sWORD removalError = 1;
    EXPECT_TRUE(stored.DeleteForm(forms, 0, 40, &removalError));
    EXPECT_TRUE(forms.fObjectsDeleted);
    EXPECT_TRUE(forms.fRemoved);
    EXPECT_EQ(removalError, 0);
    for (const auto& [type, id] : resources)
        EXPECT_FALSE(Has(type, id));
    EXPECT_FALSE(VZqUserLockManager::GetDefault()->IsLocked({VZqUserLock::kFormList, 3}));
    EXPECT_FALSE(stored.DeleteForm(forms, 0, 40));   // no longer listed

    // An unreadable document deletes no objects and locks no object method; the rest goes.
    TestFormLayer plain;
    plain.fFormID = 41;
    plain.fReadable = false;
    for (const auto& [type, id] : resources)
        Put(type, id == 40 ? 41 : id, bytes, sizeof(bytes));
    VZqUserLock* objectMethod = VZqUserLockManager::GetDefault()->AcquireMultipleObjects(
        nullptr, nullptr, qov::VString(), 0, nullptr, {{VZqUserLock::kMethod, 901}});
    EXPECT_TRUE(stored.DeleteForm(plain, 0, 41));
    VZqUserLockManager::Release(objectMethod);
    EXPECT_FALSE(plain.fObjectsDeleted);
    EXPECT_TRUE(plain.fRemoved);
    EXPECT_FALSE(Has(FourCC("FOZq"), 41));
}

}  // namespace
