// Design locks: conflicts by path, all-or-nothing requests, groups, waiting, and the locks of a
// remote database through a loopback server that names holders by their sessions.
#include "app/database/tests/DialogFormsFromSources.h"
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/database/VZqUserLockServer.h"
#include "app/database/VZqUserLocks.h"
#include "forms/description/VZqFormDescription.h"
#include "network/VZqServerRequests.h"
#include "platform/fundo/bags/VValueBag.h"

using namespace qov;

namespace {

using Object = VZqUserLock::Object;

struct ManagerRef {
    explicit ManagerRef(VZqUserLockManager* inManager) : fManager(inManager) {}
    ~ManagerRef() { ReleaseRefCountable(&fManager); }
    VZqUserLockManager* operator->() const { return fManager; }
    VZqUserLockManager* fManager;
};

VZqUserLock* Take(VZqUserLockManager* inManager, std::vector<Object> inObjects, uint32_t inOptions = 0)
{
    return inManager->AcquireMultipleObjects("LOCKED_CS_Form", "LOCKED_CS_ExplainCantEdit", VString(), inOptions,
                                             nullptr, inObjects);
}

TEST(UserLocks, ConflictsFollowThePaths)
{
    struct Case {
        Object held;
        Object asked;
        bool conflict;
    } cases[] = {
        {{"form", 0}, {"form", 12}, true},
        {{"form", 12}, {"form", 0}, true},
        {{"form", 12}, {"form", 12}, true},
        {{"form", 1}, {"form", 12}, false},
        {{"form", 12}, {"form", 1}, false},
        {{"method", 0}, {"method_list", 0}, false},
        {{"method_list", 0}, {"method", 5}, false},
        {{"method", 5}, {"method_comment", 5}, false},
        {{"compiler", 0}, {"compiler", 0}, true},
    };
    for (const Case& c : cases) {
        ManagerRef manager(VZqUserLockManager::Create(nullptr));
        VZqUserLock* held = Take(manager.fManager, {c.held});
        ASSERT_NE(held, nullptr);
        VZqUserLock* asked = Take(manager.fManager, {c.asked});
        EXPECT_EQ(asked == nullptr, c.conflict) << c.held.fKind << c.held.fID << " / " << c.asked.fKind << c.asked.fID;
        EXPECT_EQ(manager->IsLocked(c.asked), true);
        VZqUserLockManager::Release(asked);
        VZqUserLockManager::Release(held);
        EXPECT_FALSE(manager->IsLocked(c.asked));   // released with the last reference
    }
}

TEST(UserLocks, RequestsAreAllOrNothingAndGroupsReleaseTogether)
{
    ManagerRef manager(VZqUserLockManager::Create(nullptr));
    VZqUserLock* other = Take(manager.fManager, {{"form", 2}});
    // The second object is held: the first is not kept.
    EXPECT_EQ(Take(manager.fManager, {{"form", 1}, {"form", 2}}), nullptr);
    EXPECT_FALSE(manager->IsLocked({"form", 1}));
    VZqUserLockManager::Release(other);

    VZqUserLock* both = Take(manager.fManager, {{"form", 1}, {"method", 7}});
    ASSERT_NE(both, nullptr);
    EXPECT_TRUE(both->IsAcquired("form", 1));
    EXPECT_FALSE(both->IsAcquired("form", 2));
    EXPECT_TRUE(manager->IsLocked({"form", 1}));
    EXPECT_TRUE(manager->IsLocked({"method", 7}));
    // The group's id releases every object of it, and only once.
    EXPECT_TRUE(manager->DoRelinquish(both->GetID()));
    EXPECT_FALSE(manager->IsLocked({"form", 1}));
    EXPECT_FALSE(manager->IsLocked({"method", 7}));
    EXPECT_FALSE(manager->DoRelinquish(both->GetID()));
    VZqUserLockManager::Release(both);
    EXPECT_EQ(Take(manager.fManager, {}), nullptr);

    // Asking through a lock that covers the object gives that lock back.
    VZqUserLock* forms = manager->AcquireFormList(0, nullptr, 0, nullptr);
    ASSERT_NE(forms, nullptr);
    VZqUserLock* again = manager->AcquireFormList(3, forms, 0, nullptr);
    EXPECT_EQ(again, forms);
    VZqUserLockManager::Release(again);
    EXPECT_TRUE(manager->IsLocked({"form_list", 3}));
    VZqUserLockManager::Release(forms);
    EXPECT_FALSE(manager->IsLocked({"form_list", 3}));
}

TEST(UserLocks, RequestsWithoutLockerOrObjectsStoreNothing)
{
    ManagerRef manager(VZqUserLockManager::Create(nullptr));
    VRefPtr<VValueBag> request(new VValueBag, false);
    VValueBag* object = new VValueBag;
    object->SetString(StPackedDictionaryKey("object_kind"), VString("form"));
    request->AddElement(StPackedDictionaryKey("object"), object);
    object->Release();
    VValueBag* holder = nullptr;
    VUUID id;
    EXPECT_FALSE(manager->DoAcquire(*request, &holder, id));   // no locker
    EXPECT_TRUE(manager->DoCanAcquire(*request, &holder, id));
    EXPECT_TRUE(id.IsNullUUID());
    EXPECT_FALSE(manager->IsLocked({"form", 0}));
}

TEST(UserLocks, WaitingUntilTheHolderReleases)
{
    ManagerRef manager(VZqUserLockManager::Create(nullptr));
    VZqUserLock* held = Take(manager.fManager, {{"menu", 0}});
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(manager->AcquireMenu(nullptr, 0, nullptr), nullptr);   // options 0: at once

    std::atomic<bool> released{false};
    std::thread holder([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        released = true;
        VZqUserLockManager::Release(held);
    });
    VZqUserLock* waited = manager->AcquireMenu(nullptr, kZqUserLock_Wait, nullptr);
    EXPECT_TRUE(released);
    EXPECT_NE(waited, nullptr);
    holder.join();
    VZqUserLockManager::Release(waited);
}

// A served database "db1" and its clients, each on its own session.
class RemoteLocksTest : public testing::Test {
protected:
    void SetUp() override
    {
        fLocal = VZqUserLockManager::Create(nullptr);
        fServer = std::make_unique<VZqUserLockServer>(fLocal);
        fServer->Register(fDispatcher);
        fProxy = new VZqUserLockManager_proxy(nullptr);
    }
    void TearDown() override
    {
        VZqRequest::SetProcessConnection(nullptr);
        VZqUserLockManager::SetCurrentUserNameSource(nullptr);
        ReleaseRefCountable(&fProxy);
        fServer.reset();
        ReleaseRefCountable(&fLocal);
    }
    static VZqServerSession Session(const char* inUser, bool inAuthenticated = true, const char* inDatabase = "db1")
    {
        VZqServerSession session;
        session.fAuthenticated = inAuthenticated;
        session.fDatabaseID = inDatabase;
        session.fUserName = inUser;
        session.fLoginName = VString(std::string(inUser) + "-login");
        session.fHostName = VString(std::string(inUser) + "-host");
        return session;
    }

    VZqServerDispatcher fDispatcher{VString("db1")};
    VZqUserLockManager* fLocal = nullptr;
    std::unique_ptr<VZqUserLockServer> fServer;
    VZqUserLockManager* fProxy = nullptr;
};

TEST_F(RemoteLocksTest, HeldLocksNameTheHoldersSession)
{
    VZqLoopbackConnection bob(fDispatcher, Session("bob"));
    VZqLoopbackConnection alice(fDispatcher, Session("alice"));

    // Bob's client claims to be someone else: the server knows better.
    VZqUserLockManager::SetCurrentUserNameSource([] { return VString("mallory"); });
    VZqRequest::SetProcessConnection(&bob);
    VZqUserLock* bobsForm = fProxy->AcquireForm(5, VString("Form5"), nullptr, "LOCKED_CS_ExplainCantEdit", 0, nullptr);
    ASSERT_NE(bobsForm, nullptr);
    EXPECT_TRUE(fLocal->IsLocked({"form", 5}));

    VZqRequest::SetProcessConnection(&alice);
    EXPECT_EQ(fProxy->AcquireForm(5, VString(), nullptr, nullptr, 0, nullptr), nullptr);
    VZqUserLock* alicesForm = fProxy->AcquireForm(6, VString(), nullptr, nullptr, 0, nullptr);
    EXPECT_NE(alicesForm, nullptr);
    EXPECT_TRUE(fLocal->IsLocked({"form", 6}));
    VZqUserLockManager::Release(alicesForm);
    EXPECT_FALSE(fLocal->IsLocked({"form", 6}));

    // What request 86 answers for a held object: -1, the holder's id and locker.
    VRefPtr<VValueBag> request(new VValueBag, false);
    VValueBag* object = new VValueBag;
    object->SetString(StPackedDictionaryKey("object_kind"), VString("form"));
    object->SetLong(StPackedDictionaryKey("object_id"), 0);
    request->AddElement(StPackedDictionaryKey("object"), object);
    object->Release();
    VValueBag* locker = VZqUserLockManager::CreateLockerBag();
    request->AddElement(StPackedDictionaryKey("locker"), locker);
    locker->Release();
    {
        StZqRequest raw(86);
        raw->GetOutputStream()->PutByte(1);
        request->WriteToStream(raw->GetOutputStream());
        ASSERT_EQ(raw->Send(), VE_OK);
        VStream* reply = raw->GetInputStream();
        EXPECT_EQ(reply->GetLong(), -1);
        VUUID holderID;
        holderID.ReadFromStream(reply);
        EXPECT_TRUE(VZqSameUUID(holderID, bobsForm->GetID()));
        VRefPtr<VValueBag> holder(new VValueBag, false);
        ASSERT_EQ(holder->ReadFromStream(reply), VE_OK);
        VString name, login, host;
        holder->GetString(StPackedDictionaryKey("userZq_name"), name);
        holder->GetString(StPackedDictionaryKey("user_name"), login);
        holder->GetString(StPackedDictionaryKey("host_name"), host);
        EXPECT_EQ(name.ToUTF8(), "bob");
        EXPECT_EQ(login.ToUTF8(), "bob-login");
        EXPECT_EQ(host.ToUTF8(), "bob-host");
        reply->GetLong();
        EXPECT_EQ(reply->GetError(), VE_OK);

        // Alice now knows Bob's lock id, but cannot relinquish it.
        StZqRequest relinquish(87);
        holderID.WriteToStream(relinquish->GetOutputStream());
        ASSERT_EQ(relinquish->Send(), VE_OK);
        EXPECT_EQ(relinquish->GetInputStream()->GetLong(), -1);
        EXPECT_TRUE(fLocal->IsLocked({"form", 5}));
    }

    // Bob's release goes through request 87; a session that ends lets go of what it held.
    VZqRequest::SetProcessConnection(&bob);
    VZqUserLockManager::Release(bobsForm);
    EXPECT_FALSE(fLocal->IsLocked({"form", 5}));
    VZqUserLock* bobsCompiler = fProxy->AcquireCompiler(nullptr, 0, nullptr);
    ASSERT_NE(bobsCompiler, nullptr);
    fDispatcher.CloseSession(bob.GetSession());
    EXPECT_FALSE(fLocal->IsLocked({"compiler", 0}));
    VZqUserLockManager::Release(bobsCompiler);

    // A client of the other byte order: its numbers are swapped both ways.
    VZqServerSession swapped = Session("carol");
    swapped.fOtherByteOrder = true;
    VZqLoopbackConnection carol(fDispatcher, swapped);
    VZqRequest::SetProcessConnection(&carol);
    VZqUserLock* carolsMenu = fProxy->AcquireMenu(nullptr, 0, nullptr);
    ASSERT_NE(carolsMenu, nullptr);
    EXPECT_TRUE(fLocal->IsLocked({"menu", 0}));
    EXPECT_EQ(fProxy->AcquireMenu(nullptr, 0, nullptr), nullptr);
    VZqUserLockManager::Release(carolsMenu);
    EXPECT_FALSE(fLocal->IsLocked({"menu", 0}));
}

TEST_F(RemoteLocksTest, OnlyAuthenticatedSessionsOfTheDatabaseAreAnswered)
{
    VZqLoopbackConnection anonymous(fDispatcher, Session("eve", false));
    VZqLoopbackConnection elsewhere(fDispatcher, Session("eve", true, "db2"));
    for (VZqLoopbackConnection* connection : {&anonymous, &elsewhere}) {
        VZqRequest::SetProcessConnection(connection);
        EXPECT_EQ(fProxy->AcquireTips(nullptr, 0, nullptr), nullptr);
        EXPECT_FALSE(fLocal->IsLocked({"tips", 0}));
        StZqRequest raw(86);
        raw->GetOutputStream()->PutByte(0);
        EXPECT_EQ(raw->Send(), kErrSessionRefused);
    }
    // After the connection failed for good nothing is asked, and a release counts as done.
    VZqLoopbackConnection fine(fDispatcher, Session("carol"));
    VZqRequest::SetProcessConnection(&fine);
    VZqRequest::SetConnectionFailedFatally(true);
    EXPECT_EQ(fProxy->AcquireTips(nullptr, 0, nullptr), nullptr);
    EXPECT_TRUE(fProxy->DoRelinquish(VUUID(true)));
    VZqRequest::SetConnectionFailedFatally(false);
}

}  // namespace

namespace {

// A server whose object is held by Bob until the client has asked a given number of times.
class BusyServer : public IZqServerRequestHandler {
public:
    VError HandleRequest(const VZqServerSession&, int16_t inNumber, VStream& inBody, VStream& outReply) override
    {
        if (inNumber == kZqRequestRelinquishUserLock) {
            outReply.PutLong(0);
            return VE_OK;
        }
        ++fAsked;
        const bool held = fAsked <= fHeldFor;
        outReply.PutLong(held ? -1 : 0);
        VUUID(true).WriteToStream(&outReply);
        if (held) {
            VRefPtr<VValueBag> bob(new VValueBag, false);
            bob->SetString(LockerBagKey::userZq_name, VString("Bob"));
            bob->SetString(LockerBagKey::host_name, VString("bob-host"));
            bob->WriteToStream(&outReply);
        }
        outReply.PutLong(fAsked);
        return VE_OK;
    }
    int fHeldFor = 1;
    int fAsked = 0;
};

class LockDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        VZqDialog::SetInternalFormSource(FormFromSources);
        VZqDialog::ClearHeadlessAnswers();
        fDispatcher.SetHandler(kZqRequestAcquireUserLock, &fServer);
        fDispatcher.SetHandler(kZqRequestRelinquishUserLock, &fServer);
        VZqServerSession session;
        session.fAuthenticated = true;
        session.fDatabaseID = "db";
        fConnection = std::make_unique<VZqLoopbackConnection>(fDispatcher, session);
        VZqRequest::SetProcessConnection(fConnection.get());
        fProxy = new VZqUserLockManager_proxy(nullptr);
    }
    void TearDown() override
    {
        ReleaseRefCountable(&fProxy);
        VZqRequest::SetProcessConnection(nullptr);
        VZqDialog::ClearHeadlessAnswers();
        VZqDialog::SetInternalFormSource(nullptr);
    }

    BusyServer fServer;
    VZqServerDispatcher fDispatcher{VString("db")};
    std::unique_ptr<VZqLoopbackConnection> fConnection;
    VZqUserLockManager_proxy* fProxy = nullptr;
};

TEST_F(LockDialogTest, TheUserRetriesOrGivesUp)
{
    // The dialog names the holder; "bRetry" asks again, and the object is free by then.
    VZqDialog::QueueHeadlessAnswer(VString("bRetry"));
    VZqUserLock* lock = fProxy->AcquireForm(3, VString("Invoice"), nullptr, "LOCKED_CS_ExplainCantEdit",
                                            kZqUserLock_ShowDialog, nullptr);
    EXPECT_NE(lock, nullptr);
    EXPECT_EQ(fServer.fAsked, 2);
    VZqUserLockManager::Release(lock);

    // Without an answer the dialog's default button cancels: no lock.
    fServer.fAsked = 0;
    fServer.fHeldFor = 100;
    EXPECT_EQ(fProxy->AcquireForm(3, VString("Invoice"), nullptr, nullptr, kZqUserLock_ShowDialog, nullptr), nullptr);
    EXPECT_EQ(fServer.fAsked, 1);
}

TEST_F(LockDialogTest, TheMessageNamesTheObjectAndItsHolder)
{
    VRefPtr<VValueBag> request(new VValueBag, false);
    request->SetString(LockInfoBagKey::object_name, VString("Invoice"));
    VRefPtr<VValueBag> holder(new VValueBag, false);
    holder->SetString(LockerBagKey::userZq_name, VString("Bob"));
    for (bool retry : {true, false}) {
        VZqUserLockDelegate* delegate = VZqUserLockDelegate::CreateAndShow(
            request.Get(), holder.Get(), "LOCKED_CS_Form", "LOCKED_CS_ExplainCantEdit", nullptr, retry);
        ASSERT_NE(delegate, nullptr);
        VString message;
        delegate->GetDialog()->GetString(VString("mess0"), message);
        // Without the program's texts the key stands for the text; its placeholders are filled.
        EXPECT_NE(message.ToUTF8().find("LOCKED_CS_Form"), std::string::npos);
        EXPECT_EQ(delegate->GetDialog()->GetVisible(VString("bRetry")), retry);
        delete delegate;
    }
    VZqDialog::SetInternalFormSource([](const VString&) -> VZqFormDescription* { return nullptr; });
    EXPECT_EQ(VZqUserLockDelegate::CreateAndShow(request.Get(), holder.Get(), "LOCKED_CS_Form", nullptr, nullptr, true),
              nullptr);
}

}  // namespace
