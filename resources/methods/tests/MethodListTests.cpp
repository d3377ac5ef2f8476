// The project method list: sizes on the disk, the older layout, lookups, edits and their faults, iteration.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/carbon/LegacyHandles.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/fundo/files/VFile.h"
#include "platform/carbon/ResourceFiles.h"
#include "resources/localization/VResourceChain.h"
#include "language/syntax/VZqTokens.h"
#include "resources/methods/IMethodListDatabase.h"
#include "resources/methods/VMethodInfo_resource.h"
#include "resources/methods/VMethodListIterator.h"
#include "resources/methods/VMethodList_resource.h"
#include "resources/resman/CPseudoResDBZq.h"
#include "resources/resman/CPseudoResManager.h"

using namespace qov;

namespace {

struct TestLock : IRefCountable {};

// A database over a structure file of its own, with its resource chain and method list.
class TestDatabase : public IMethodListDatabase {
public:
    TestDatabase(const std::string& inFolder, const std::string& inName, bool inApplication, bool inReadOnly = false)
        : fName(inName.c_str()), fApplication(inApplication)
    {
        std::string path = inFolder + "/" + inName + ".zqs";
        VFile* file = new VFile(VString(path.c_str()), FPS_POSIX);
        if (!std::filesystem::exists(path)) {
            CDBZqManager* manager = CDBZqManager::RetainManager(nullptr);
            VError err = VE_OK;
            CDBZqBase* base = manager->CreateBase(*file, 0, nullptr, nullptr, &err);
            base->Close();
            base->Release();
            manager->Release();
            CPseudoResDBZq* setup = fManager.OpenDBZq(file, nullptr, false);
            setup->AddResHandle(VMethodList_resource::CreateNewMethodListResourceHandle(), kMethodListType, 1, nullptr,
                                true);
            setup->Close(true);
        }
        fContainer = fManager.OpenDBZq(file, nullptr, inReadOnly);
        fManager.SetDBResFalse(fContainer);
        file->Release();
        fList.reset(VMethodList_resource::LoadProjectMethodList(this, 1));
    }
    ~TestDatabase() override
    {
        fList.reset();
        if (fContainer)
            fContainer->Close(true);
    }

    CPseudoResManager* GetResourceManager() override { return &fManager; }
    VMethodList_resource* GetMethodList() override { return fList.get(); }
    void GetName(VString& outName) override { outName = fName; }
    bool IsApplicationDatabase() override { return fApplication; }
    bool IsDialogDatabase() override { return false; }
    bool IsRemote() override { return false; }
    sLONG CountComponents() override { return sLONG(fComponents.size()); }
    IMethodListDatabase* GetNthComponent(sLONG inIndex) override
    {
        return inIndex >= 1 && inIndex <= CountComponents() ? fComponents[size_t(inIndex - 1)] : nullptr;
    }
    IMethodListDatabase* GetHostDatabase() override { return fHost; }
    bool IsObjectVisible(OsType, sLONG, sLONG, const void*) override { return true; }
    sLONG GetCodepassModifpass(sLONG inID) override { return inID; }
    IRefCountable* AcquireProjectMethodList(sLONG, sLONG, IRefCountable*) override
    {
        if (fLockRefused)
            return nullptr;
        return new TestLock;
    }
    void InvalidateCompiledCode() override { ++fInvalidations; }
    void NotifyRESTPublicationChanged() override { ++fRESTNotices; }
    bool WithUnicodeTokens() override { return true; }
    bool IsStructureProcess() override { return false; }
    void UpdateProcInList(sLONG, bool, bool, bool) override {}

    procrec Method(const char* inName, sLONG inID = 0)
    {
        procrec record;
        std::memset(&record, 0, sizeof(record));
        record.name[0] = uint8_t(std::strlen(inName));
        std::memcpy(record.name + 1, inName, record.name[0]);
        record.id = inID;
        return record;
    }
    void Add(const char* inName, sLONG inID, uint8_t inShared = 0)
    {
        procrec record = Method(inName);
        record.shared = inShared;
        ASSERT_TRUE(fList->AddMethodWithLegacyInfo(inID, record, nullptr));
    }

    VString fName;
    bool fApplication;
    bool fLockRefused = false;
    int fInvalidations = 0;
    int fRESTNotices = 0;
    CPseudoResManager fManager;
    CPseudoResDBZq* fContainer = nullptr;
    std::unique_ptr<VMethodList_resource> fList;
    std::vector<IMethodListDatabase*> fComponents;
    IMethodListDatabase* fHost = nullptr;
};

struct MethodListTest : public ::testing::Test {
    std::string fFolder;
    MethodListTest()
    {
        char pattern[] = "/tmp/zq-methods-XXXXXX";
        fFolder = mkdtemp(pattern);
    }
    ~MethodListTest() override { std::filesystem::remove_all(fFolder); }
};

std::string Name(VMethodInfo_resource* inInfo)
{
    VString name;
    if (inInfo)
        inInfo->GetName(name);
    return inInfo ? name.ToUTF8() : "<none>";
}

TEST_F(MethodListTest, TheStoredListGrowsAndShrinksByWholeRecords)
{
    {
        TestDatabase db(fFolder, "Base", true);
        ASSERT_TRUE(db.fList);
        EXPECT_EQ(84, GetHandleSize(db.fList->GetHandle()));
        EXPECT_EQ(0, db.fList->GetCount());
        db.Add("m", 5);
        EXPECT_EQ(84, GetHandleSize(db.fList->GetHandle()));
        EXPECT_EQ(1, db.fList->GetCount());
        EXPECT_EQ(1, db.fInvalidations);
    }
    {
        TestDatabase db(fFolder, "Base", true);   // read back from the disk
        ASSERT_EQ(1, db.fList->GetCount());
        EXPECT_EQ(5, db.fList->GetMethodIDFromName(VString("M")));
        ASSERT_TRUE(db.fList->Remove(5, nullptr));
    }
    TestDatabase db(fFolder, "Base", true);
    EXPECT_EQ(8, GetHandleSize(db.fList->GetHandle()));
    EXPECT_EQ(0, db.fList->GetCount());
}

TEST_F(MethodListTest, TheOlderLayoutIsConverted)
{
    // Two 44-byte records and 12 bytes that are not a record.
    Handle old = nouvhandle(100, 0);
    uint8_t* p = reinterpret_cast<uint8_t*>(*old);
    const char* names[] = {"First", "Second"};
    for (int i = 0; i < 2; ++i) {
        uint8_t* r = p + 44 * i;
        r[0] = uint8_t(std::strlen(names[i]));
        std::memcpy(r + 1, names[i], r[0]);
        int16_t id = int16_t(10 + i), owner = -3, access = 4;
        std::memcpy(r + 32, &id, 2);
        std::memcpy(r + 38, &owner, 2);
        std::memcpy(r + 40, &access, 2);
    }
    p[34] = 0x01 | 0x02 | 0x10 | 0x40;   // invisible, SOAP, trashed, shared; published on the web
    p[44 + 34] = 0x08;                   // not on the web
    Handle copy = nullptr;
    handletohandle(old, copy);

    ASSERT_EQ(0, VMethodList_resource::ConvertTabProcV6Resource(old, 15, false));
    ASSERT_EQ(8 + 2 * 76, GetHandleSize(old));
    VMethodList_resource v15(nullptr, nullptr, old, 0, 1, false);
    procrec first, second;
    ASSERT_TRUE(v15.GetRecord(1, first));
    ASSERT_TRUE(v15.GetRecord(2, second));
    EXPECT_EQ(10, first.id);
    EXPECT_EQ(-3, first.owner);
    EXPECT_EQ(4, first.access);
    EXPECT_EQ(1, first.invisible);
    EXPECT_EQ(1, first.publishedSoap);
    EXPECT_EQ(1, first.publishedWeb);
    EXPECT_EQ(1, first.trashed);
    EXPECT_EQ(0, first.shared);   // counts from version 16
    EXPECT_EQ(0, second.publishedWeb);
    EXPECT_EQ("Second", Name(std::unique_ptr<VMethodInfo_resource, void (*)(VMethodInfo_resource*)>(
                                 v15.RetainNthMethodInfo(2), [](VMethodInfo_resource* i) { i->Release(); })
                                 .get()));

    ASSERT_EQ(0, VMethodList_resource::ConvertTabProcV6Resource(copy, 16, false));
    VMethodList_resource v16(nullptr, nullptr, copy, 0, 1, false);
    ASSERT_TRUE(v16.GetRecord(1, first));
    EXPECT_EQ(1, first.shared);
}

TEST_F(MethodListTest, NamesAreNamesAndCompilerMethodsFollowTheirRule)
{
    TestDatabase db(fFolder, "Base", true);
    db.Add("Compiler", 1);
    db.Add("Compiler_Vars", 2);
    db.Add("Alpha", 3);
    db.Add("a@b", 4);
    std::vector<sLONG> compiler;
    db.fList->GetCompilerMethods(compiler);
    EXPECT_EQ((std::vector<sLONG>{2}), compiler);
    VMethodInfo_resource* info = db.fList->RetainMethodInfo(1);
    EXPECT_TRUE(info->IsCompilerMethod());
    info->Release();

    // A wildcard in a searched name is a character like the others.
    struct Case {
        const char* fSearched;
        sLONG fExpected;
    } cases[] = {{"alpha", 3}, {"A@", 0}, {"@", 0}, {"Compiler@", 0}, {"A@B", 4}, {"Beta", 0}};
    for (const Case& test : cases)
        EXPECT_EQ(test.fExpected, db.fList->GetMethodIDFromName(VString(test.fSearched))) << test.fSearched;
}

TEST_F(MethodListTest, EditsAnswerFalseWhenTheyCannotLockOrWrite)
{
    {
        TestDatabase db(fFolder, "Base", true);
        db.Add("Keep", 1);
        db.fLockRefused = true;
        EXPECT_FALSE(db.fList->SetMethodName(1, VString("Renamed"), nullptr));
        EXPECT_EQ(1, db.fList->GetMethodIDFromName(VString("Keep")));
    }
    TestDatabase readOnly(fFolder, "Base", true, true);
    ASSERT_TRUE(readOnly.fList);
    int before = readOnly.fInvalidations;
    EXPECT_FALSE(readOnly.fList->SetMethodName(1, VString("Renamed"), nullptr));
    EXPECT_EQ(kResErrReadOnly, erreure.load());
    EXPECT_EQ(before, readOnly.fInvalidations);   // nothing was stored: compiled code stands
}

TEST_F(MethodListTest, AMethodIsRemovedByItsPositionWhenIDsAreDuplicated)
{
    TestDatabase db(fFolder, "Base", true);
    db.Add("Live", 7);
    db.Add("(Old", 7);
    db.fList->UpdateTrashedBits();
    procrec record;
    ASSERT_TRUE(db.fList->GetRecord(2, record));
    ASSERT_EQ(1, record.trashed);
    EXPECT_EQ("Live", Name(std::unique_ptr<VMethodInfo_resource, void (*)(VMethodInfo_resource*)>(
                               db.fList->RetainMethodInfo(7), [](VMethodInfo_resource* i) { i->Release(); })
                               .get()));
    ASSERT_TRUE(db.fList->RemoveNth(2, nullptr));
    ASSERT_EQ(1, db.fList->GetCount());
    ASSERT_TRUE(db.fList->GetRecord(1, record));
    EXPECT_EQ(0, record.trashed);
    EXPECT_EQ(0, db.fList->GetMethodIDFromName(VString("(Old")));
}

TEST_F(MethodListTest, LookupsFromManyThreadsShareTheIndexes)
{
    TestDatabase db(fFolder, "Base", true);
    procrec record = db.Method("x");
    // Written straight into the handle: one edit would do the same 300 times more slowly.
    Handle list = db.fList->GetHandle();
    ASSERT_EQ(0, sethsize(list, 8 + 76 * 300));
    int32_t count = 300;
    std::memcpy(*list + 4, &count, 4);
    for (int i = 0; i < 300; ++i) {
        std::string name = "Method" + std::to_string(i);
        record.name[0] = uint8_t(name.size());
        std::memcpy(record.name + 1, name.data(), name.size());
        record.id = 1000 + i;
        std::memcpy(*list + 8 + 76 * i, &record, sizeof(record));
    }
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = t; i < 300; i += 3) {
                std::string name = "method" + std::to_string(i);
                if (db.fList->GetMethodIDFromName(VString(name.c_str())) != 1000 + i)
                    ++wrong;
                VString found;
                if (!db.fList->GetMethodName(1000 + i, found))
                    ++wrong;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, wrong.load());
}

TEST_F(MethodListTest, ComponentsShareTheirExportedMethodsAndAreNamedInDecoratedNames)
{
    TestDatabase host(fFolder, "Host", true);
    TestDatabase component(fFolder, "Comp", false);
    host.fComponents.push_back(&component);
    component.fHost = &host;
    host.Add("a", 1, 1);
    host.Add("b", 2, 0);
    component.Add("m", 3, 1);
    component.Add("private", 4, 0);

    std::vector<std::string> seen;
    for (VMethodListIterator it(&host, true); it.GetCurrent(); ++it) {
        VString name;
        it.GetCurrent()->GetDecoratedName(name);
        seen.push_back(name.ToUTF8());
    }
    EXPECT_EQ((std::vector<std::string>{"a", "b", "m (Comp)"}), seen);
    seen.clear();
    for (VMethodListIterator it(&component, true); it.GetCurrent(); ++it)
        seen.push_back(Name(it.GetCurrent()));
    EXPECT_EQ((std::vector<std::string>{"m", "private", "a"}), seen);
    seen.clear();
    for (VMethodListIterator it(component.fList.get()); it.GetCurrent(); ++it)
        seen.push_back(Name(it.GetCurrent()));
    EXPECT_EQ((std::vector<std::string>{"m", "private"}), seen);
}

TEST(MethodListSwapTest, TheStoredListSwapsBothWays)
{
    Handle list = VMethodList_resource::CreateNewMethodListResourceHandle();
    ASSERT_EQ(0, sethsize(list, 8 + 2 * 76, 0));
    int32_t count = 2;
    std::memcpy(*list + 4, &count, 4);
    procrec record;
    std::memset(&record, 0, sizeof(record));
    record.id = 0x01020304;
    record.restTable = 0x0506;
    std::memcpy(*list + 8 + 76, &record, sizeof(record));
    std::vector<char> original(*list, *list + GetHandleSize(list));

    VMethodList_resource::ByteSwapResource(*list, GetHandleSize(list), false);   // to big-endian
    EXPECT_EQ(0x01, uint8_t((*list)[8 + 76 + 32]));
    EXPECT_EQ(0x02, uint8_t((*list)[7]));
    VMethodList_resource::ByteSwapResource(*list, GetHandleSize(list), true);    // and back
    EXPECT_EQ(original, std::vector<char>(*list, *list + GetHandleSize(list)));

    // A count beyond the data is not followed.
    count = 1000;
    std::memcpy(*list + 4, &count, 4);
    VMethodList_resource::ByteSwapResource(*list, GetHandleSize(list), false);
    effhandle(list);
}

}  // namespace

namespace {

TEST_F(MethodListTest, TheDialogDatabasesListComesFromTheApplicationChain)
{
    VResourceChain* chain = new VResourceChain;
    std::unique_ptr<VMethodList_resource> empty(VMethodList_resource::LoadDialZqProjectMethodList(nullptr, chain, 1));
    ASSERT_TRUE(empty);
    EXPECT_EQ(0, empty->GetCount());
    EXPECT_FALSE(empty->IsEditable());

    std::string path = fFolder + "/app.rsrc";
    ASSERT_EQ(0, CreateResFileAtPath(path));
    ResFileRefNum file = OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_GE(file, 0);
    Handle old = nouvhandle(88, 0);
    for (int i = 0; i < 2; ++i) {
        (*old)[44 * i] = 1;
        (*old)[44 * i + 1] = char('a' + i);
        int16_t id = int16_t(20 + i);
        std::memcpy(*old + 44 * i + 32, &id, 2);
    }
    AddResource(old, kMethodListType, 1, nullptr);
    UpdateResFile(file);
    chain->AddRef(file, true);
    std::unique_ptr<VMethodList_resource> list(VMethodList_resource::LoadDialZqProjectMethodList(nullptr, chain, 1));
    ASSERT_TRUE(list);
    EXPECT_EQ(2, list->GetCount());
    EXPECT_EQ(21, list->GetMethodIDFromName(VString("B")));
    EXPECT_EQ(88, GetHandleSize(old));   // the chain's own handle is left as it was
    chain->Release();
}

}  // namespace

namespace {

TEST_F(MethodListTest, RepairedMethodsGetTheirTokensThroughTheContainer)
{
    TestDatabase db(fFolder, "Base", true);
    db.Add("Empty", 30);
    db.Add("Missing", 31);
    ASSERT_EQ(kResOK, db.fContainer->AddResData("", 0, kMethodTokensType, 30, nullptr, nullptr, true));

    ASSERT_TRUE(db.fList->RepairEmptyMethod(1));
    sLONG size = 0;
    EXPECT_EQ(kResOK, db.fList->GetMethodSizeByIndex(1, size));
    EXPECT_GT(size, 0);
    EXPECT_EQ(kResErrNotFound, db.fList->GetMethodSizeByIndex(2, size));

    sLONG newID = 0;
    ASSERT_TRUE(db.fList->RepairMethod(2, newID));
    EXPECT_NE(0, newID);
    EXPECT_EQ(newID, db.fList->GetMethodIDFromName(VString("Missing")));
    VMethodInfo_resource* info = db.fList->RetainMethodInfo(newID);
    sWORD status = -1;
    VZqTokens* tokens = db.fList->LoadTokens(info, &status);
    ASSERT_TRUE(tokens) << status;
    EXPECT_EQ(1, tokens->GetCount());
    tokens->Release();
    info->Release();
}

}  // namespace
