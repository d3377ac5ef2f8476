// The structure container on real files: what reaches the disk, stamps, deletions, markers, byte order, faults.
#include "resources/resman/tests/ResmanTestSupport.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "platform/dbzq/CDBZqQuery.h"
#include "platform/dbzq/CDBZqRecord.h"
#include "platform/dbzq/CDBZqSelection.h"
#include "platform/dbzq/CDBZqTable.h"
#include "platform/dbzq/DBZqBagKeys.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/values/VBlob.h"
#include "resources/resman/CPseudoCustResDbZq.h"
#include "resources/resman/VResourceInfo.h"

using namespace restest;

namespace {

struct StructureContainerTest : public ::testing::Test {
    TempFolder fFolder;
    CPseudoResManager fManager;
    RecordingHost fHost;
    std::string fPath = fFolder.File("db.zqs");

    void SetUp() override { MakeStructure(fPath); }

    CPseudoResDBZq* Open(bool inReadOnly = false)
    {
        FileRef file(fPath);
        return fManager.OpenDBZq(file.f, nullptr, inReadOnly);
    }

    // The extra properties as the file holds them, read by a base of its own.
    bool HasStoredStamp(sLONG* outStamp = nullptr)
    {
        CDBZqManager* manager = CDBZqManager::RetainManager(nullptr);
        FileRef file(fPath);
        VError err = VE_OK;
        CDBZqBase* base = manager->OpenBase(*file.f, 0, false, &err);
        manager->Release();
        if (base == nullptr)
            return false;
        VValueBag* bag = base->RetainExtraProperties();
        sLONG stamp = 0;
        bool found = bag && bag->GetLong(DBZqBagKeys::resman_stamp, stamp);
        if (bag)
            bag->Release();
        base->Close();
        base->Release();
        if (outStamp)
            *outStamp = stamp;
        return found;
    }

    // Field 4 of the stored record (type, id), read through the engine.
    bool StoredLittleEndian(CPseudoResDBZq* inContainer, OsType inType, sLONG inID)
    {
        CDBZqTable* table = inContainer->GetTable();
        CDBZqQuery* query = table->NewQuery();
        CDBZqField* type = table->RetainNthField(1);
        CDBZqField* id = table->RetainNthField(2);
        query->AddCriterion(type, DBZq_Equal, VLong(sLONG(inType)));
        query->AddConjunction(DBZq_And);
        query->AddCriterion(id, DBZq_Equal, VLong(inID));
        VError err = VE_OK;
        CDBZqQueryResult* result = table->ExecuteQuery(query, inContainer->GetBaseContext(), nullptr, nullptr, &err);
        CDBZqRecord* record = result->GetSelection()->LoadRecordAtPos(1, false, inContainer->GetBaseContext(), &err);
        bool little = record->GetFieldValue(4)->GetBoolean();
        record->Release();
        result->Release();
        type->Release();
        id->Release();
        query->Release();
        return little;
    }
};

TEST_F(StructureContainerTest, WhatIsWrittenIsReadBackAfterAnOrderlyClose)
{
    CPseudoResDBZq* c = Open();
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->HasTypeAndIDIndex());
    const char text[] = "some text\0with a zero";
    VString name("Readme");
    VResourceInfo info(&name, VTime::Now());
    ASSERT_EQ(kResOK, c->AddResData(text, sizeof(text), 'TEXT', 128, &info, nullptr, true));
    EXPECT_FALSE(HasStoredStamp());   // gone while the file is open for writing
    uLONG stamp = c->GetDatabaseStamp();
    c->Close(true);
    sLONG stored = 0;
    EXPECT_TRUE(HasStoredStamp(&stored));
    EXPECT_EQ(sLONG(stamp), stored);

    c = Open();
    ASSERT_TRUE(c);
    EXPECT_EQ(stamp, c->GetDatabaseStamp());
    EXPECT_EQ(std::string(text, sizeof(text)), HandleBytes(c->GetRes('TEXT', 128, nullptr)));
    VString readName;
    EXPECT_EQ(kResOK, c->GetResName('TEXT', 128, readName));
    EXPECT_EQ("Readme", readName.ToUTF8());
    EXPECT_EQ(sLONG(sizeof(text)), c->GetResSize('TEXT', 128));
    EXPECT_EQ(128, c->GetResID('TEXT', VString("Readme")));
    c->Close(true);
}

TEST_F(StructureContainerTest, AKilledWriterLeavesTheLargestStampAndNoDeletions)
{
    CPseudoResDBZq* c = Open();
    ASSERT_TRUE(c);
    for (sLONG id = 1; id <= 3; ++id)
        ASSERT_EQ(kResOK, c->AddResData("x", 1, 'TEXT', id, nullptr, nullptr, true));
    ASSERT_EQ(kResOK, c->RemoveResource('TEXT', 3));
    c->Close(true);
    c = Open();
    ASSERT_EQ(1u, c->GetDeletions().size());   // taken back after an orderly close
    c->Close(true);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CPseudoResManager manager;
        FileRef file(fPath);
        CPseudoResDBZq* writer = manager.OpenDBZq(file.f, nullptr, false);
        if (writer) {
            writer->AddResData("y", 1, 'TEXT', 10, nullptr, nullptr, true);
            writer->AddResData("z", 1, 'TEXT', 11, nullptr, nullptr, true);
        }
        kill(getpid(), SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_FALSE(HasStoredStamp());
    c = Open();
    ASSERT_TRUE(c);
    uLONG eleven = 0;
    ASSERT_EQ(kResOK, c->GetResStamp('TEXT', 11, eleven));
    EXPECT_EQ(eleven, c->GetDatabaseStamp());
    uLONG ten = 0;
    c->GetResStamp('TEXT', 10, ten);
    EXPECT_LT(ten, eleven);
    EXPECT_TRUE(c->GetDeletions().empty());
    c->Close(true);
}

TEST_F(StructureContainerTest, WhileOneProcessWritesAnotherMayReadButNotWrite)
{
    // The child is started before the parent opens the file, and waits for its turn.
    int go[2], answer[2];
    ASSERT_EQ(0, pipe(go));
    ASSERT_EQ(0, pipe(answer));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char byte = 0;
        if (read(go[0], &byte, 1) != 1)
            _exit(1);
        CPseudoResManager manager;
        FileRef file(fPath);
        char result = 0;
        if (CPseudoResDBZq* writer = manager.OpenDBZq(file.f, nullptr, false)) {
            result |= 1;
            writer->Close(true);
        }
        if (CPseudoResDBZq* reader = manager.OpenDBZq(file.f, nullptr, true)) {
            if (!reader->FindID('TEXT', 1))
                result |= 2;
            reader->Close(false);
        } else {
            result |= 4;
        }
        _exit(write(answer[1], &result, 1) == 1 ? 0 : 1);
    }
    CPseudoResDBZq* c = Open();
    ASSERT_TRUE(c);
    ASSERT_EQ(kResOK, c->AddResData("x", 1, 'TEXT', 1, nullptr, nullptr, true));
    char byte = 1, result = -1;
    ASSERT_EQ(1, write(go[1], &byte, 1));
    ASSERT_EQ(1, read(answer[0], &result, 1));
    waitpid(child, nullptr, 0);
    for (int fd : {go[0], go[1], answer[0], answer[1]})
        close(fd);
    EXPECT_EQ(0, result & 1) << "a second writer was let in";
    EXPECT_EQ(0, result & 2) << "the reader does not see the committed resource";
    EXPECT_EQ(0, result & 4) << "the reader was refused";
    ASSERT_EQ(kResOK, c->AddResData("y", 1, 'TEXT', 2, nullptr, nullptr, true));
    c->Close(true);
}

TEST_F(StructureContainerTest, TwoContainersOfOneProcessOnOneFileBothWrite)
{
    // One through the database's base, one that opens the file itself, as the tools do.
    CDBZqManager* engine = CDBZqManager::RetainManager(nullptr);
    FileRef file(fPath);
    VError err = VE_OK;
    CDBZqBase* base = engine->OpenBase(*file.f, 0, true, &err);
    ASSERT_TRUE(base);
    CPseudoResManager otherManager;
    CPseudoResDBZq* viaBase = fManager.OpenDBZq(file.f, base, false);
    CPseudoResDBZq* own = otherManager.OpenDBZq(file.f, nullptr, false);
    ASSERT_TRUE(viaBase && own);
    for (sLONG id = 1; id <= 5; ++id) {
        EXPECT_EQ(kResOK, viaBase->AddResData("base", 4, 'TEXT', id, nullptr, nullptr, true)) << id;
        EXPECT_EQ(kResOK, own->AddResData("own", 3, 'TEXT', 100 + id, nullptr, nullptr, true)) << id;
    }
    own->Close(true);
    viaBase->Close(true);
    base->Close();
    base->Release();
    engine->Release();

    CPseudoResDBZq* c = Open();
    ASSERT_TRUE(c);
    EXPECT_EQ(10, c->CountRes('TEXT'));
    for (sLONG id = 1; id <= 5; ++id) {
        EXPECT_EQ("base", HandleBytes(c->GetRes('TEXT', id, nullptr))) << id;
        EXPECT_EQ("own", HandleBytes(c->GetRes('TEXT', 100 + id, nullptr))) << id;
    }
    std::vector<std::pair<OsType, sLONG>> duplicates;
    c->CheckDuplicateResources({}, duplicates);
    EXPECT_TRUE(duplicates.empty());
    c->Close(true);
}

TEST_F(StructureContainerTest, MarkersKeepTheLastTwentyOpenings)
{
    std::vector<sLONG8> afterTwenty;
    for (int opening = 1; opening <= 21; ++opening) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        CPseudoResDBZq* c = Open();
        ASSERT_TRUE(c);
        if (opening == 20)
            afterTwenty = c->GetMarkers();
        if (opening == 21) {
            std::vector<sLONG8> markers = c->GetMarkers();
            ASSERT_EQ(20u, markers.size());
            // The first opening's marker is gone; the others moved up by one.
            EXPECT_EQ(std::vector<sLONG8>(afterTwenty.begin() + 1, afterTwenty.end()),
                      std::vector<sLONG8>(markers.begin(), markers.end() - 1));
            EXPECT_GT(markers.back(), afterTwenty.back());
        }
        c->Close(true);
    }
    EXPECT_EQ(20u, afterTwenty.size());
    CPseudoResDBZq* readOnly = Open(true);
    EXPECT_EQ(20u, readOnly->GetMarkers().size());   // read, not added to
    readOnly->Close(false);
}

TEST_F(StructureContainerTest, DeletionsKeepTheLastTwoThousand)
{
    CPseudoResDBZq* c = Open();
    ASSERT_TRUE(c);
    uLONG first = 0;
    for (sLONG n = 0; n < 2001; ++n) {
        uLONG stamp = 0;
        ASSERT_EQ(kResOK, c->RemoveResourcesAndGetStampNoNotify(nullptr, OsType(0x41000000 + n), &stamp));
        if (n == 0)
            first = stamp;
    }
    std::vector<DeleteResourceSpec> deletions = c->GetDeletions();
    ASSERT_EQ(2000u, deletions.size());
    EXPECT_EQ(0x41000001, deletions.front().fID);   // (0, type, stamp): the type's removal
    EXPECT_EQ(first, c->GetOldestDeletionStamp());
    c->Close(true);
    c = Open();
    EXPECT_EQ(2000u, c->GetDeletions().size());
    EXPECT_EQ(first, c->GetOldestDeletionStamp());
    c->Close(true);
}

TEST_F(StructureContainerTest, ByteOrderHandlesAndRefusals)
{
    CPseudoResDBZq* c = Open();
    ASSERT_TRUE(c);
    // A picture stays big-endian: stored with field 4 false, read back as it was.
    const unsigned char pict[] = {0x00, 0x0A, 0x11, 0x01};
    ASSERT_EQ(kResOK, c->AddResData(pict, sizeof(pict), 'PICT', 1, nullptr, nullptr, true));
    ASSERT_EQ(kResOK, c->AddResData("abc", 3, 'TEXT', 1, nullptr, nullptr, true));
    EXPECT_FALSE(StoredLittleEndian(c, 'PICT', 1));
    EXPECT_TRUE(StoredLittleEndian(c, 'TEXT', 1));
    c->Close(true);
    c = Open();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pict), sizeof(pict)), HandleBytes(c->GetRes('PICT', 1, nullptr)));

    // One handle per loaded resource, refilled in place.
    Handle first = c->GetRes('TEXT', 1, nullptr);
    EXPECT_EQ(first, c->GetRes('TEXT', 1, nullptr));
    ASSERT_EQ(kResOK, c->WriteResourceData('TEXT', 1, "abcd", 4, nullptr));
    EXPECT_EQ("abcd", HandleBytes(first));
    EXPECT_TRUE(c->ReloadRes(first));
    EXPECT_EQ(first, c->GetRes('TEXT', 1, nullptr));
    sLONG id = 0;
    OsType type = 0;
    EXPECT_TRUE(c->GetResInfo(first, &id, &type));
    EXPECT_EQ('TEXT', sLONG(type));

    // Type 0 names no resource; a missing one has no size.
    EXPECT_EQ(kResErrStore, c->AddResData("x", 1, 0, 5, nullptr, nullptr, true));
    EXPECT_EQ(kResErrNotFound, c->GetResSize('TEXT', 77));
    c->Close(true);

    struct Reader : IPseudoResFunctor {
        std::string fSeen;
        void Apply(CPseudoResContainer*, OsType, sLONG, const VBlob& inData) override
        {
            fSeen.resize(inData.GetSize());
            inData.GetData(fSeen.data(), fSeen.size());
        }
    } reader;
    CPseudoResDBZq* readOnly = Open(true);
    ASSERT_TRUE(readOnly);
    EXPECT_EQ(kResErrReadOnly, readOnly->AddResData("x", 1, 'TEXT', 2, nullptr, nullptr, true));
    EXPECT_EQ(kResErrReadOnly, readOnly->WriteResource(readOnly->GetRes('TEXT', 1, nullptr)));
    EXPECT_EQ(kResErrReadOnly, readOnly->SetResName('TEXT', 1, VString("n")));
    EXPECT_EQ(kResErrReadOnly, readOnly->RemoveResource('TEXT', 1));
    EXPECT_EQ(kResErrReadOnly, readOnly->RemoveResources('TEXT'));
    EXPECT_FALSE(readOnly->RemoveAll());
    // A read is a read, read-only or not.
    EXPECT_EQ(kResOK, readOnly->ApplyToRes('PICT', 1, reader));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pict), sizeof(pict)), reader.fSeen);
    EXPECT_EQ(kResErrNotFound, readOnly->ApplyToRes('PICT', 2, reader));
    readOnly->Close(false);
}

TEST_F(StructureContainerTest, ListsTypesNamesAndStamps)
{
    CPseudoResDBZq* c = Open();
    VString longName("A name far longer than thirty-one characters");
    VResourceInfo named(&longName, VTime::Now());
    ASSERT_EQ(kResOK, c->AddResData("1", 1, 'STR#', 5, &named, nullptr, true));
    ASSERT_EQ(kResOK, c->AddResData("2", 1, 'STR#', 3, nullptr, nullptr, true));
    uLONG stamp = 0;
    ASSERT_EQ(kResOK, c->AddResData("3", 1, 'MENU', 1, nullptr, &stamp, true));
    EXPECT_EQ(c->GetDatabaseStamp(), stamp);

    std::unique_ptr<std::vector<OsType>> types = c->GetTypeList();
    ASSERT_TRUE(types);
    // The markers record (type 1) is a record of the table like any other.
    EXPECT_EQ((std::vector<OsType>{1, 'MENU', 'STR#'}), *types);
    EXPECT_EQ(3, c->CompteTypes());
    EXPECT_EQ(OsType('STR#'), c->GetIndTyp(3));
    EXPECT_EQ(kResNoType, c->GetIndTyp(4));
    EXPECT_EQ((std::vector<sLONG>{5, 3}), *c->GetResIDList('STR#'));
    EXPECT_EQ(2, c->CountRes('STR#'));
    EXPECT_EQ(4, c->CountRes());

    Handle names = c->GetResNameList('STR#');
    ASSERT_EQ(32, GetHandleSize(names));   // the resource without a name is left out
    EXPECT_EQ(31, (*names)[0]);
    effhandle(names);

    std::vector<sLONG> newer;
    EXPECT_EQ(kResOK, c->GetResIDListGreaterStamp('STR#', stamp - 2, newer));
    EXPECT_EQ((std::vector<sLONG>{3}), newer);
    newer.clear();
    EXPECT_EQ(kResOK, c->GetResIDListGreaterStamp(1, 1, newer));
    EXPECT_TRUE(newer.empty());
    c->Close(true);
}

// Another connection holds the file's write lock: every save of the container fails.
struct StWriteLockHolder {
    sqlite3* fDB = nullptr;
    explicit StWriteLockHolder(const std::string& inPath)
    {
        sqlite3_open(inPath.c_str(), &fDB);
        sqlite3_exec(fDB, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    }
    ~StWriteLockHolder()
    {
        sqlite3_exec(fDB, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(fDB);
    }
};

TEST_F(StructureContainerTest, AFailedWriteGivesNoStampAndAFailedCacheSaveEndsWithAFailureStatus)
{
    CPseudoResDBZq* c = Open();
    ASSERT_TRUE(c);
    {
        StWriteLockHolder holder(fPath);
        uLONG stamp = 99;
        EXPECT_EQ(kResErrStore, c->AddResData("x", 1, 'TEXT', 1, nullptr, &stamp, true));
        EXPECT_EQ(0u, stamp);
    }
    EXPECT_FALSE(c->FindID('TEXT', 1));
    EXPECT_EQ(fHost.fExitStatus, -1);   // not a cache: only answered
    c->Close(true);

    FileRef file(fPath);
    auto* cache = new CPseudoResDBZq(file.f, false, &fManager, nullptr, true);
    ASSERT_EQ(kResOK, cache->Init(false, true, false));
    fHost.fPendingError = true;
    {
        StWriteLockHolder holder(fPath);
        cache->AddCachedResourceData("x", 1, 'TEXT', 1, nullptr, 7);
    }
    EXPECT_EQ(1, fHost.fExitStatus);
    cache->Close(false);
}

TEST_F(StructureContainerTest, CacheOperationsKeepTheServersStamps)
{
    FileRef file(fPath);
    auto* cache = new CPseudoResDBZq(file.f, false, &fManager, nullptr, true);
    ASSERT_EQ(kResOK, cache->Init(false, true, false));
    cache->UpdateCacheStamp(40);
    ASSERT_EQ(kResOK, cache->AddCachedResourceNoData('FOZq', 3, nullptr, 12));
    sWORD err = 0;
    EXPECT_EQ(nullptr, cache->GetRes('FOZq', 3, &err));
    EXPECT_EQ(kResErrNullData, err);
    ASSERT_EQ(kResOK, cache->WriteCachedResource("form", 4, 'FOZq', 3, 13, VTime::Now(), nullptr));
    EXPECT_EQ("form", HandleBytes(cache->GetRes('FOZq', 3, nullptr)));
    uLONG stamp = 0;
    cache->GetResStamp('FOZq', 3, stamp);
    EXPECT_EQ(13u, stamp);
    EXPECT_EQ(kResOK, cache->RemoveCachedResource('FOZq', 3, true));
    EXPECT_EQ(40u, cache->GetDatabaseStamp());
    EXPECT_TRUE(cache->GetDeletions().empty());
    cache->WriteCacheFileMarker(0x123456789LL);
    EXPECT_EQ(0x123456789LL, cache->ReadCacheFileMarker());
    cache->Close(false);
}

// --- Unique ids and repair

TEST_F(StructureContainerTest, UniqueIDsSkipWhatIsStoredOrReserved)
{
    struct Case {
        std::vector<sLONG> fStored;
        sLONG fExpected;
    } cases[] = {{{1, 2, 4}, 3}, {{1, 2, 3}, 4}, {{-5, 0, 1, 2}, 5}, {{}, 1}};
    CPseudoResDBZq* c = Open();
    OsType type = 'Ua00';
    for (const Case& test : cases) {
        ++type;
        for (sLONG id : test.fStored)
            ASSERT_EQ(kResOK, c->AddResData("u", 1, type, id, nullptr, nullptr, true));
        sWORD err = -1;
        EXPECT_EQ(test.fExpected, c->UniqueID(type, &err));
        EXPECT_EQ(kResOK, err);
    }

    sWORD err = 0;
    EXPECT_EQ(1, c->UniqueID32('EMPT', &err));
    EXPECT_EQ(2, c->UniqueID32('EMPT', &err));   // the first is reserved until stored
    for (sLONG id : {1, 2, 3})
        ASSERT_EQ(kResOK, c->AddResData("u", 1, 'RSV ', id, nullptr, nullptr, true));
    EXPECT_EQ(4, c->UniqueID32('RSV ', &err));
    EXPECT_EQ(5, c->UniqueID32('RSV ', &err));

    for (sLONG id : {1, 3})
        ASSERT_EQ(kResOK, c->AddResData("a", 1, 'TYPA', id, nullptr, nullptr, true));
    ASSERT_EQ(kResOK, c->AddResData("b", 1, 'TYPB', 2, nullptr, nullptr, true));
    EXPECT_EQ(4, c->UniqueID32_TwoTypes('TYPA', 'TYPB', &err));
    c->Close(true);
}

TEST_F(StructureContainerTest, NoSixteenBitIDIsGivenWhenAllAreTaken)
{
    // Every 16-bit id of the type is stored (written in one transaction through the engine).
    {
        CPseudoResDBZq* c = Open();
        CDBZqBaseContext* bc = c->GetBaseContext();
        ASSERT_EQ(VE_OK, bc->StartTransaction());
        for (sLONG id = 1; id <= 0xFFFF; ++id) {
            VError e = VE_OK;
            CDBZqRecord* r = c->GetTable()->NewRecord(&e, bc);
            r->SetFieldValue(1, VLong(sLONG('FULL')));
            r->SetFieldValue(2, VLong(id));
            r->SetFieldValue(4, VBoolean(true));
            ASSERT_EQ(VE_OK, r->Save());
            r->Release();
        }
        ASSERT_EQ(VE_OK, bc->CommitTransaction());
        sWORD err = 0;
        EXPECT_EQ(0, c->UniqueID('FULL', &err));
        EXPECT_EQ(kResErrNoUniqueID, err);
        EXPECT_EQ(0x10000, c->UniqueID32('FULL', &err));   // 32-bit ids go on
        c->Close(true);
    }
}

TEST_F(StructureContainerTest, DuplicatesKeepTheNewestAndAreRenumberedOrDeleted)
{
    // Records written through the engine before any container made the unique index.
    {
        CDBZqManager* manager = CDBZqManager::RetainManager(nullptr);
        FileRef file(fPath);
        VError err = VE_OK;
        CDBZqBase* base = manager->OpenBase(*file.f, 0, true, &err);
        CDBZqBase* structure = base->RetainStructDatabase();
        CDBZqContext* context = manager->NewContext(nullptr, false);
        CDBZqBaseContext* bc = context->NewBaseContext(structure);
        CDBZqTable* table = structure->RetainTableByName(VString("Resources"));
        struct Row {
            OsType fType;
            sLONG fID, fStamp;
            const char* fData;
        } rows[] = {{'FOZq', 7, 10, "older"}, {'FOZq', 7, 12, "newer"}, {'MENU', 2, 3, "old menu"}, {'MENU', 2, 4, "menu"}};
        for (const Row& row : rows) {
            CDBZqRecord* r = table->NewRecord(&err, bc);
            r->SetFieldValue(1, VLong(sLONG(row.fType)));
            r->SetFieldValue(2, VLong(row.fID));
            r->SetFieldValue(3, VBlobWithPtr(row.fData, std::strlen(row.fData)));
            r->SetFieldValue(4, VBoolean(true));
            r->SetFieldValue(5, VLong(row.fStamp));
            ASSERT_EQ(VE_OK, r->Save());
            r->Release();
        }
        table->Release();
        bc->Release();
        context->Release();
        structure->Release();
        base->Close();
        base->Release();
        manager->Release();
    }
    CPseudoResDBZq* c = Open();
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->HasTypeAndIDIndex());   // refused while the duplicates are there
    std::vector<std::pair<OsType, sLONG>> duplicates;
    c->CheckDuplicateResources({'CCZq', 'FOZq'}, duplicates);
    EXPECT_EQ((std::vector<std::pair<OsType, sLONG>>{{'FOZq', 7}, {'MENU', 2}}), duplicates);
    EXPECT_TRUE(c->HasTypeAndIDIndex());
    EXPECT_EQ("newer", HandleBytes(c->GetRes('FOZq', 7, nullptr)));
    std::unique_ptr<std::vector<sLONG>> forms = c->GetResIDList('FOZq');
    ASSERT_EQ(2u, forms->size());
    sLONG renumbered = (*forms)[0] == 7 ? (*forms)[1] : (*forms)[0];
    EXPECT_EQ("older", HandleBytes(c->GetRes('FOZq', renumbered, nullptr)));
    EXPECT_EQ(1, c->CountRes('MENU'));
    EXPECT_EQ("menu", HandleBytes(c->GetRes('MENU', 2, nullptr)));
    c->Close(true);
}

// --- The custom file

TEST_F(StructureContainerTest, TheCustomFileAppearsWithItsFirstWrite)
{
    CPseudoResDBZq* c = Open();
    CPseudoCustResDbZq* custom = c->OpenCustFile('BAS5', 'ZqAP');
    ASSERT_TRUE(custom);
    EXPECT_EQ(kResKindCustom, custom->GetKind());
    std::string customPath = fFolder.File("db.ZqA");
    EXPECT_FALSE(std::filesystem::exists(customPath));
    sWORD err = 0;
    EXPECT_EQ(nullptr, custom->GetRes('TEXT', 1, &err));
    EXPECT_EQ(kResErrNotFound, err);
    EXPECT_EQ(1, custom->UniqueID32('TEXT', &err));
    EXPECT_EQ(kResErrNoUniqueID, err);
    EXPECT_FALSE(std::filesystem::exists(customPath));

    ASSERT_EQ(kResOK, custom->AddResData("custom", 6, 'TEXT', 1, nullptr, nullptr, true));
    EXPECT_TRUE(std::filesystem::exists(customPath));
    EXPECT_EQ("custom", HandleBytes(custom->GetRes('TEXT', 1, nullptr)));
    EXPECT_EQ(2, custom->UniqueID32('TEXT', &err));
    EXPECT_EQ(kResOK, err);
    // It does not join the chain: the structure's own search does not see it.
    EXPECT_EQ(nullptr, fManager.GetRes('TEXT', 1));
    c->Close(true);   // closes the custom file first

    std::filesystem::remove(customPath);
    CPseudoResDBZq* readOnly = Open(true);
    CPseudoCustResDbZq* missing = readOnly->OpenCustFile('BAS5', 'ZqAP');
    ASSERT_TRUE(missing);
    EXPECT_EQ(kResErrStore, missing->AddResData("no", 2, 'TEXT', 1, nullptr, nullptr, true));
    EXPECT_FALSE(std::filesystem::exists(customPath));
    readOnly->Close(false);
}

}  // namespace
