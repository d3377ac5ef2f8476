// The manager's chain: answers of an empty chain, file ids, search order, notifications, Clone.
#include "resources/resman/tests/ResmanTestSupport.h"

#include <cstring>
#include <thread>

#include "platform/fundo/streams/VStream.h"
#include "platform/fundo/values/VTime.h"
#include "resources/resman/VResourceInfo.h"

using namespace restest;

namespace {

struct ChainTest : public ::testing::Test {
    TempFolder fFolder;
    CPseudoResManager fManager;
    RecordingHost fHost;

    CPseudoResDBZq* Open(const std::string& inName, bool inReadOnly = false)
    {
        std::string path = fFolder.File(inName);
        if (!std::filesystem::exists(path))
            MakeStructure(path);
        FileRef file(path);
        return fManager.OpenDBZq(file.f, nullptr, inReadOnly);
    }
};

TEST_F(ChainTest, AnEmptyChainAnswersItsCodes)
{
    sWORD err = 0;
    EXPECT_EQ(nullptr, fManager.GetRes('TEXT', 128, &err));
    EXPECT_EQ(kResErrNotFound, err);
    VString name("x");
    EXPECT_EQ(kResErrNotFound, fManager.GetResName('TEXT', 128, name));
    EXPECT_EQ(kResErrStore, fManager.GetResSize('TEXT', 128));
    Handle data = nouvhandle(4, 0);
    EXPECT_EQ(kResErrNoFile, fManager.AddRes(data, 'TEXT', 128, true));
    effhandle(data);
    EXPECT_EQ(0, fManager.CountRes('TEXT'));
    uLONG stamp = 7;
    EXPECT_EQ(kResErrNoOwner, fManager.GetResStamp('TEXT', 128, stamp));
    EXPECT_EQ(0u, stamp);
    sLONG id = 0;
    OsType type = 0;
    EXPECT_FALSE(fManager.GetResInfo(data, &id, &type));
    EXPECT_EQ(kResUnknownHandleType, type);
    EXPECT_EQ(-10000, id);
}

TEST_F(ChainTest, FileIDsAreGivenInOrderAndAFreedOneIsReused)
{
    auto* a = new CPseudoResContainer(nullptr, false, &fManager);
    auto* b = new CPseudoResContainer(nullptr, false, &fManager);
    auto* c = new CPseudoResContainer(nullptr, false, &fManager);
    EXPECT_EQ(1, a->GetFileID());
    EXPECT_EQ(2, b->GetFileID());
    EXPECT_EQ(3, c->GetFileID());
    EXPECT_EQ(b, CPseudoResManager::FindFileByID(2));
    b->Close(false);
    EXPECT_EQ(nullptr, CPseudoResManager::FindFileByID(2));
    EXPECT_EQ(nullptr, CPseudoResManager::FindFileByID(0));
    EXPECT_EQ(nullptr, CPseudoResManager::FindFileByID(9));
    auto* d = new CPseudoResContainer(nullptr, false, &fManager);
    EXPECT_EQ(2, d->GetFileID());
    a->Close(false);
    c->Close(false);
    d->Close(false);
}

TEST_F(ChainTest, SearchesGoFromTheCurrentContainerTowardsOlderOnes)
{
    CPseudoResDBZq* a = Open("a.zqs");
    ASSERT_TRUE(a);
    ASSERT_EQ(kResOK, a->AddResData("from A", 6, 'TEXT', 128, nullptr, nullptr, true));
    ASSERT_EQ(kResOK, a->AddResData("only A", 6, 'TEXT', 300, nullptr, nullptr, true));
    CPseudoResDBZq* b = Open("b.zqs");
    ASSERT_TRUE(b);
    EXPECT_EQ(b, fManager.GetCurFile());
    ASSERT_EQ(kResOK, b->AddResData("only B", 6, 'TEXT', 200, nullptr, nullptr, true));

    // B is searched, then A: a resource of the older container keeps its real size.
    EXPECT_EQ("from A", HandleBytes(fManager.GetRes('TEXT', 128)));
    EXPECT_EQ(6, fManager.GetResSize('TEXT', 300));
    EXPECT_EQ(kResErrNotFound, fManager.GetResSize('TEXT', 999));
    ASSERT_EQ(kResOK, b->AddResData("from B!", 7, 'TEXT', 128, nullptr, nullptr, true));
    EXPECT_EQ("from B!", HandleBytes(fManager.GetRes('TEXT', 128)));
    EXPECT_EQ(b, fManager.FindID('TEXT', 128));

    // From A only A is seen; a container outside the chain cannot become current.
    fManager.SetCurFile(a);
    EXPECT_EQ("from A", HandleBytes(fManager.GetRes('TEXT', 128)));
    sWORD err = 0;
    EXPECT_EQ(nullptr, fManager.GetRes('TEXT', 200, &err));
    EXPECT_EQ(kResErrNotFound, err);
    auto* loose = new CPseudoResContainer(nullptr, false, &fManager);
    fManager.SetCurFile(loose);
    EXPECT_EQ(a, fManager.GetCurFile());
    loose->Close(false);

    // Removing the current container makes the older one current, or the newer when it was the oldest.
    fManager.SetCurFile(b);
    fManager.RemoveFile(b);
    EXPECT_EQ(a, fManager.GetCurFile());
    fManager.AddResFile(b);
    fManager.SetCurFile(a);
    fManager.RemoveFile(a);
    EXPECT_EQ(b, fManager.GetCurFile());
    b->Close(true);
    a->Close(true);
    EXPECT_EQ(nullptr, fManager.GetCurFile());
}

struct Seen {
    OsType fType;
    sLONG fID;
    sWORD fAction;
};
std::vector<Seen> gSeen;
CPseudoResDBZq* gChangeFrom = nullptr;

void RecordChange(OsType inType, sLONG inID, sWORD inAction)
{
    gSeen.push_back({inType, inID, inAction});
    if (gChangeFrom && inID == 1)
        gChangeFrom->AddResData("second", 6, 'TEXT', 2, nullptr, nullptr, true);
}

TEST_F(ChainTest, AChangeMadeInsideACallbackArrivesAtTheNextCheck)
{
    gSeen.clear();
    CPseudoResDBZq* a = Open("a.zqs");
    ASSERT_TRUE(a);
    gChangeFrom = a;
    fHost.fCurrent = 1;
    AddListener('TEXT', RecordChange);
    ASSERT_EQ(kResOK, a->AddResData("first", 5, 'TEXT', 1, nullptr, nullptr, true));
    ASSERT_EQ(kResOK, a->AddResData("other", 5, 'PICT', 1, nullptr, nullptr, true));   // nobody listens
    EXPECT_TRUE(gSeen.empty());   // delivered only at the process's idle point
    CheckResMessages();
    ASSERT_EQ(1u, gSeen.size());
    EXPECT_EQ(1, gSeen[0].fID);
    EXPECT_EQ(kResChangeAdded, gSeen[0].fAction);
    CheckResMessages();
    ASSERT_EQ(2u, gSeen.size());
    EXPECT_EQ(2, gSeen[1].fID);

    // The same callback registered again from another process: one entry, now that process's.
    size_t before = CountResListeners();
    fHost.fCurrent = 2;
    AddListener('TEXT', RecordChange);
    EXPECT_EQ(before, CountResListeners());
    ASSERT_EQ(kResOK, a->RemoveResource('TEXT', 2));
    EXPECT_EQ(1u, fHost.fQueues[2].Count());
    EXPECT_EQ(0u, fHost.fQueues.count(1));
    DeinitResMessages(2);
    EXPECT_EQ(before - 1, CountResListeners());
    gChangeFrom = nullptr;
    a->Close(true);
}

TEST_F(ChainTest, CloneCopiesEverythingAndSaysWhenSomethingWasNotCopied)
{
    CPseudoResDBZq* source = Open("source.zqs");
    ASSERT_TRUE(source);
    VString name("Greeting");
    VTime when;
    when.FromUTCTime(2020, 5, 6, 7, 8, 9);
    VResourceInfo info(&name, when);
    ASSERT_EQ(kResOK, source->AddResData("one", 3, 'TEXT', 1, &info, nullptr, true));
    ASSERT_EQ(kResOK, source->AddResData("two", 3, 'TEXT', 2, nullptr, nullptr, true));
    ASSERT_EQ(kResOK, source->AddResData("pict", 4, 'PICT', 9, nullptr, nullptr, true));

    CPseudoResDBZq* copy = Open("copy.zqs");
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->Clone(source, nullptr));
    EXPECT_EQ("one", HandleBytes(copy->GetRes('TEXT', 1, nullptr)));
    EXPECT_EQ("pict", HandleBytes(copy->GetRes('PICT', 9, nullptr)));
    VString copiedName;
    copy->GetResName('TEXT', 1, copiedName);
    EXPECT_EQ("Greeting", copiedName.ToUTF8());
    VTime copiedTime;
    ASSERT_TRUE(copy->GetResModificationTime('TEXT', 1, copiedTime));
    EXPECT_EQ(when.GetMilliseconds(), copiedTime.GetMilliseconds());
    copy->Close(true);

    // A destination that refuses the data: the copy is not complete and says so.
    CPseudoResDBZq* readOnly = Open("copy.zqs", true);
    ASSERT_TRUE(readOnly);
    EXPECT_FALSE(readOnly->Clone(source, nullptr));
    readOnly->Close(false);

    // A source resource that cannot be loaded stops the copy with the "damaged" alert.
    ASSERT_EQ(kResOK, source->AddCachedResourceNoData('TEXT', 2, nullptr, 5));
    CPseudoResDBZq* other = Open("other.zqs");
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->Clone(source, nullptr));
    ASSERT_EQ(1u, fHost.fAlerts.size());
    EXPECT_EQ("Pseudo resource ('TEXT',2) damaged.", fHost.fAlerts[0]);
    other->Close(true);
    source->Close(true);
}

TEST_F(ChainTest, EveryKindOfChangeIsAnnounced)
{
    gSeen.clear();
    gChangeFrom = nullptr;
    CPseudoResDBZq* a = Open("a.zqs");
    ASSERT_TRUE(a);
    AddListener('MENU', RecordChange);
    ASSERT_EQ(kResOK, a->AddResData("m", 1, 'MENU', 4, nullptr, nullptr, true));
    ASSERT_EQ(kResOK, a->WriteResourceData('MENU', 4, "mm", 2, nullptr));
    ASSERT_EQ(kResOK, a->WriteResource(a->GetRes('MENU', 4, nullptr)));
    ASSERT_EQ(kResOK, a->SetResName('MENU', 4, VString("File")));
    ASSERT_EQ(kResOK, a->RemoveResource('MENU', 4));
    ASSERT_EQ(kResOK, a->RemoveResources('MENU'));
    EXPECT_EQ(kResErrNotFound, a->RemoveResource('MENU', 4));   // nothing changed, nothing told
    CheckResMessages();
    std::vector<std::pair<sLONG, sWORD>> seen;
    for (const Seen& s : gSeen)
        seen.emplace_back(s.fID, s.fAction);
    EXPECT_EQ((std::vector<std::pair<sLONG, sWORD>>{{4, kResChangeAdded},
                                                    {4, kResChangeWritten},
                                                    {4, kResChangeWritten},
                                                    {4, kResChangeRenamed},
                                                    {4, kResChangeRemoved},
                                                    {0, kResChangeTypeRemoved}}),
              seen);
    DelListener('MENU', RecordChange);
    a->Close(true);
}

TEST_F(ChainTest, LoadedHandlesArePurgedDetachedAndListed)
{
    CPseudoResDBZq* a = Open("a.zqs");
    ASSERT_EQ(kResOK, a->AddResData("0123456789", 10, 'DATA', 1, nullptr, nullptr, true));
    ASSERT_EQ(kResOK, a->AddResData("abc", 3, 'DATA', 2, nullptr, nullptr, true));
    Handle first = a->GetRes('DATA', 1, nullptr);
    Handle second = a->GetRes('DATA', 2, nullptr);
    EXPECT_EQ(kResErrNotFound, a->SetPurgeable('DATA', 3, true));
    ASSERT_EQ(kResOK, a->SetPurgeable('DATA', 1, true));
    sLONG attributes = 0;
    ASSERT_TRUE(a->GetNewResAttrs(first, attributes));
    EXPECT_EQ(0x40000000, attributes);
    EXPECT_EQ(10, a->LibereRes(5, false));   // the purgeable one only
    EXPECT_FALSE(a->FindRes(first));
    EXPECT_EQ(second, a->GetResConnect('DATA', 2));
    EXPECT_TRUE(fManager.DetachRes(second));   // the caller owns it now
    EXPECT_FALSE(a->FindRes(second));
    EXPECT_EQ("abc", HandleBytes(second));
    effhandle(second);
    EXPECT_EQ("0123456789", HandleBytes(a->GetRes('DATA', 1, nullptr)));

    // The list of every resource: type and id in the first two words of 20-byte entries.
    Handle list = a->GetResList();
    ASSERT_EQ(20 * a->CountRes(), GetHandleSize(list));
    std::vector<std::pair<OsType, sLONG>> entries;
    for (sLONG n = 0; n < a->CountRes(); ++n) {
        sLONG words[2];
        std::memcpy(words, *list + 20 * n, sizeof(words));
        entries.emplace_back(OsType(words[0]), words[1]);
    }
    EXPECT_EQ((std::vector<std::pair<OsType, sLONG>>{{1, 1}, {'DATA', 1}, {'DATA', 2}}), entries);
    effhandle(list);
    a->Close(true);
}

void IgnoreChange(OsType, sLONG, sWORD) {}

TEST_F(ChainTest, PreemptiveProcessesShareTheRegistryTheChainAndTheListeners)
{
    // Threads make and end containers, change the chain and the listeners while others search:
    // every structure they share is read and changed under its lock.
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                auto* c = new CPseudoResContainer(nullptr, false, &fManager);
                fManager.AddResFile(c);
                if (CPseudoResManager::FindFileByID(c->GetFileID()) != c)
                    ++wrong;
                fManager.SetDBResFalse(c);
                fManager.CountRes('TEXT');
                fManager.GetResIDList('TEXT');
                AddListener(OsType('L000' + t), IgnoreChange);
                NotifyResChanged(OsType('L000' + t), i, kResChangeAdded);
                DelListener(OsType('L000' + t), IgnoreChange);
                c->Close(false);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, wrong.load());
    EXPECT_EQ(nullptr, fManager.GetCurFile());
    EXPECT_EQ(nullptr, fManager.GetDBRes());
}

TEST(ResourceInfoTest, TimeStampsCountSecondsFrom1904)
{
    VTime time;
    VResourceInfo::ConvertTimeStampToVTime(0, time, false);
    sWORD y, m, d, h, mi, s, ms;
    time.GetUTCTime(y, m, d, h, mi, s, ms);
    EXPECT_EQ(1904, y);
    EXPECT_EQ(1, m);
    EXPECT_EQ(1, d);
    VResourceInfo::ConvertTimeStampToVTime(86400 + 61, time, false);
    uLONG stamp = 0;
    VResourceInfo::ConvertVTimeToTimeStamp(time, stamp);
    EXPECT_EQ(86400u + 61u, stamp);
    time.FromUTCTime(2024, 1, 1);
    VResourceInfo::ConvertVTimeToTimeStamp(time, stamp);
    EXPECT_EQ(3786912000u, stamp);   // beyond 2^31: stamps are unsigned
    VResourceInfo empty(false), now(true);
    EXPECT_TRUE(empty.GetName() && empty.GetName()->IsEmpty());
    EXPECT_EQ(0, empty.GetTime().GetMilliseconds());
    EXPECT_EQ(nullptr, now.GetName());

    // The stream form: the name, then the time.
    VString name("Über");
    VResourceInfo written(&name, time);
    VPtrStream stream;
    stream.OpenWriting();
    ASSERT_EQ(VE_OK, written.WriteToStream(&stream));
    stream.CloseWriting();
    VConstPtrStream input(stream.GetDataPtr(), stream.GetDataSize());
    input.OpenReading();
    VResourceInfo read(false);
    ASSERT_EQ(VE_OK, read.ReadFromStream(&input));
    input.CloseReading();
    EXPECT_EQ("Über", read.GetName()->ToUTF8());
    EXPECT_EQ(time.GetMilliseconds(), read.GetTime().GetMilliseconds());
}

}  // namespace
