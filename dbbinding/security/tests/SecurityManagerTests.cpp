// Users, groups, granters and schema rights over a real structure file: defaults, what is stored,
// passwords, group membership and the users-and-groups block.
#include "resources/resman/tests/ResmanTestSupport.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>
#include <string>

#include "app/tasks/VZqTask.h"
#include "app/tasks/VZqTaskManager.h"
#include "platform/fundo/tasks/VTask.h"
#include "dbbinding/interface/VZqDatabaseWithoutEngine.h"
#include "dbbinding/security/VSecurityManager.h"
#include "network/VZqRequest.h"
#include "maintenance/GenericDataTools.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/fundo/values/VBlob.h"
#include "platform/fundo/values/VTime.h"

using namespace restest;

namespace {

constexpr OsType kPAZq = VSecurityManager::kResourceType;

struct SecurityManagerTest : public ::testing::Test {
    TempFolder fFolder;
    CPseudoResManager fManager;
    RecordingHost fHost;
    std::string fPath = fFolder.File("db.zqs");
    CPseudoResDBZq* fContainer = nullptr;

    void SetUp() override
    {
        MakeStructure(fPath);
        Reopen();
    }
    void TearDown() override
    {
        if (fContainer != nullptr)
            fContainer->Close(true);
    }
    void Reopen(bool inReadOnly = false)
    {
        if (fContainer != nullptr)
            fContainer->Close(true);
        FileRef file(fPath);
        fContainer = fManager.OpenDBZq(file.f, nullptr, inReadOnly);
        ASSERT_TRUE(fContainer);
    }
    // A manager over the container that has opened its stores.
    VRefPtr<VSecurityManager> Opened()
    {
        VRefPtr<VSecurityManager> manager(new VSecurityManager(fContainer), false);
        EXPECT_TRUE(manager->BaseOpened());
        return manager;
    }
    std::string Stored(sLONG inID)
    {
        VBlobWithPtr blob;
        if (fContainer->GetResBlob(kPAZq, inID, true, blob, nullptr) != kResOK)
            return "<none>";
        return std::string(static_cast<const char*>(blob.GetDataPtr()), blob.GetSize());
    }
    void StoreBag(sLONG inID, const VValueBag& inBag)
    {
        VPtrStream stream;
        ASSERT_EQ(VE_OK, stream.OpenWriting());
        ASSERT_EQ(VE_OK, inBag.WriteToStream(&stream));
        stream.CloseWriting();
        ASSERT_EQ(kResOK, fContainer->AddResData(stream.GetDataPtr(), sLONG(stream.GetDataSize()), kPAZq, inID,
                                                 nullptr, nullptr, true));
    }
};

// The data-file store of eve (-11, startup method "EveStart") and Night (-15001, member -11).
const char* const kGoldenDataBlock =
    "474142560100000000000000020000000400757365720100000003000000e06a383702006964040000f5ffffffe6bd39"
    "8d04006e616d650a00000300000065007600650086e998020e00737461727475705f6d6574686f640a00000800000045"
    "007600650053007400610072007400000000000a00757365725f67726f75700100000002000000e06a38370200696404"
    "000067c5ffffe6bd398d04006e616d650a0000050000004e0069006700680074000100000006006d656d626572010000"
    "0001000000e06a383702006964040000f5ffffff00000000";

// Texts are stored as UTF-16 code units, low byte first.
std::string Stored16(const char* inText)
{
    std::string bytes;
    for (const char* c = inText; *c != 0; ++c) {
        bytes += *c;
        bytes += '\0';
    }
    return bytes;
}

std::string Hex(const std::vector<uint8_t>& inBytes)
{
    std::string hex;
    char digits[3];
    for (uint8_t byte : inBytes) {
        std::snprintf(digits, sizeof(digits), "%02x", byte);
        hex += digits;
    }
    return hex;
}

TEST_F(SecurityManagerTest, ANewStructureGetsTheDefaultUsersAndSchemaStoredAndReadBack)
{
    {
        VRefPtr<VSecurityManager> made(new VSecurityManager(fContainer), false);
        ASSERT_TRUE(made->InitAsDefaults());
        EXPECT_EQ("<none>", Stored(0));   // nothing is written before Validate
        ASSERT_TRUE(made->Validate());
    }
    for (sLONG id = 0; id <= 3; ++id)
        EXPECT_NE("<none>", Stored(id)) << id;
    Reopen();
    VRefPtr<VSecurityManager> manager = Opened();
    EXPECT_TRUE(manager->IsInitialized());
    VString name;
    EXPECT_TRUE(manager->GetUserNameByID(VSecurityManager::kDesignerID, name));
    EXPECT_EQ("Designer", name.ToUTF8());
    EXPECT_TRUE(manager->GetUserNameByID(VSecurityManager::kAdministratorID, name));
    EXPECT_EQ("Administrator", name.ToUTF8());
    EXPECT_EQ(2, manager->GetUsersCount(kSecurityStructure));
    EXPECT_EQ(0, manager->GetUsersCount(kSecurityData));
    EXPECT_EQ(0, manager->GetUsersCount(kSecurityGranters));
    EXPECT_TRUE(manager->IsFreeAccess());
    EXPECT_EQ(manager->Lock(0, nullptr, nullptr), nullptr);   // no database: no editors to exclude
    sLONG ro = -5, rw = -5, all = -5;
    EXPECT_EQ(0, manager->SQLSchemaDescribe(1, &ro, &rw, &all));
    EXPECT_EQ((std::vector<sLONG>{VSecurityManager::NOBODY, VSecurityManager::NOBODY, VSecurityManager::NOBODY}),
              (std::vector<sLONG>{ro, rw, all}));
    // An unchanged opening writes nothing again.
    const std::string before = Stored(0);
    manager->UpdateVersion();
    EXPECT_EQ(before, Stored(0));
}

TEST_F(SecurityManagerTest, OpeningAnEmptyStructureMakesAndSavesItsStoresAndKeepsTakenNames)
{
    // An older structure already has a user named like the Administrator in its data-file store.
    VRefPtr<VValueBag> data(new VValueBag, false);
    VRefPtr<VValueBag> user(new VValueBag, false);
    user->SetLong("id", -11);
    user->SetString("name", VString("Administrator"));
    data->AddElement("user", user.Get());
    StoreBag(1, *data);

    VRefPtr<VSecurityManager> manager = Opened();
    VString name;
    EXPECT_TRUE(manager->GetUserNameByID(2, name));
    EXPECT_EQ("Administrator_1", name.ToUTF8());
    EXPECT_EQ(-11, manager->FindUserByName(VString("Administrator")));
    for (sLONG id = 0; id <= 3; ++id)
        EXPECT_NE("<none>", Stored(id)) << id;
    // A store made at opening has no version yet; the update stores the current one.
    manager->UpdateVersion();
    manager->BaseClosed();
    const std::string updated = Stored(0);
    Reopen();
    Opened()->UpdateVersion();
    EXPECT_EQ(updated, Stored(0));
}

TEST_F(SecurityManagerTest, PasswordsAreStoredAsSaltedHashesOnly)
{
    {
        VRefPtr<VSecurityManager> manager = Opened();
        ASSERT_TRUE(manager->SetUserPassword(1, VString("s3cret-Designer")));
        EXPECT_FALSE(manager->IsFreeAccess());
        const sLONG clerk = manager->CreateUser(kSecurityStructure, VString("clerk"));
        ASSERT_EQ(3, clerk);
        ASSERT_TRUE(manager->SetUserPassword(clerk, VString("s3cret-Designer")));
        ASSERT_TRUE(manager->Validate());
    }
    const std::string stored = Stored(0);
    EXPECT_EQ(std::string::npos, stored.find(Stored16("s3cret")));
    EXPECT_NE(std::string::npos, stored.find(Stored16("$2b$")));
    Reopen();
    VRefPtr<VSecurityManager> manager = Opened();
    EXPECT_FALSE(manager->IsFreeAccess());
    EXPECT_TRUE(manager->ValidateUserPassword(1, VString("s3cret-Designer")));
    EXPECT_TRUE(manager->ValidateUserPassword(3, VString("s3cret-Designer")));
    EXPECT_FALSE(manager->ValidateUserPassword(1, VString("s3cret-designer")));
    EXPECT_FALSE(manager->ValidateUserPassword(1, VString()));
    EXPECT_TRUE(manager->ValidateUserPassword(2, VString()));    // no password: only an empty one
    EXPECT_FALSE(manager->ValidateUserPassword(2, VString("x")));
    EXPECT_FALSE(manager->ValidateUserPassword(77, VString()));
    // Two users with one password do not share a hash.
    VString first, second;
    VRefPtr<VValueBag> bag(new VValueBag, false);
    VConstPtrStream stream(stored.data(), stored.size());
    ASSERT_EQ(VE_OK, stream.OpenReading());
    ASSERT_EQ(VE_OK, bag->ReadFromStream(&stream));
    stream.CloseReading();
    ASSERT_TRUE(bag->GetNthElement("user", 1)->GetString("password", first));
    ASSERT_TRUE(bag->GetNthElement("user", 3)->GetString("password", second));
    EXPECT_NE(first.ToUTF8(), second.ToUTF8());
    // Removing the password gives free access back.
    ASSERT_TRUE(manager->SetUserPassword(1, VString()));
    EXPECT_TRUE(manager->IsFreeAccess());
}

TEST_F(SecurityManagerTest, AClearPasswordOfAnOlderStoreIsHashedAndNoLongerStored)
{
    VRefPtr<VValueBag> structure(new VValueBag, false);
    structure->SetLong("version", 2);
    VRefPtr<VValueBag> designer(new VValueBag, false);
    designer->SetLong("id", 1);
    designer->SetString("name", VString("Designer"));
    designer->SetString("clear_password", VString("plain-old"));
    designer->SetString("startup_method", VString("DesignerStart"));
    structure->AddElement("user", designer.Get());
    StoreBag(0, *structure);

    VRefPtr<VSecurityManager> manager = Opened();
    EXPECT_EQ(std::string::npos, Stored(0).find(Stored16("plain-old")));
    EXPECT_TRUE(manager->ValidateUserPassword(1, VString("plain-old")));
    EXPECT_FALSE(manager->IsFreeAccess());
    VString method;
    EXPECT_TRUE(manager->GetStartupMethod(1, method));
    EXPECT_EQ("DesignerStart", method.ToUTF8());
    EXPECT_TRUE(manager->GetStartupMethod(2, method));
    EXPECT_TRUE(method.IsEmpty());
    method = VString("left");
    EXPECT_FALSE(manager->GetStartupMethod(9, method));
    EXPECT_TRUE(method.IsEmpty());
}

TEST_F(SecurityManagerTest, MembershipFollowsGroupsWithinGroupsAndEndsOnCycles)
{
    VRefPtr<VSecurityManager> manager = Opened();
    const sLONG alice = manager->CreateUser(kSecurityStructure, VString("alice"));
    const sLONG bob = manager->CreateUser(kSecurityData, VString("bob"));
    const sLONG carol = manager->CreateUser(kSecurityStructure, VString("carol"));
    EXPECT_EQ(-11, bob);
    EXPECT_EQ(0, manager->CreateUser(kSecurityData, VString("alice")));   // names are unique across stores
    const sLONG sales = manager->CreateGroup(kSecurityStructure, VString("Sales"));
    const sLONG staff = manager->CreateGroup(kSecurityStructure, VString("Staff"));
    const sLONG remote = manager->CreateGroup(kSecurityData, VString("Remote"));
    const sLONG loopA = manager->CreateGroup(kSecurityStructure, VString("LoopA"));
    const sLONG loopB = manager->CreateGroup(kSecurityStructure, VString("LoopB"));
    EXPECT_EQ(15001, sales);
    EXPECT_EQ(-15001, remote);
    ASSERT_TRUE(manager->AddGroupMember(sales, alice));
    ASSERT_TRUE(manager->AddGroupMember(staff, sales));
    ASSERT_TRUE(manager->AddGroupMember(remote, bob));
    ASSERT_TRUE(manager->AddGroupMember(staff, remote));
    ASSERT_TRUE(manager->AddGroupMember(loopA, loopB));
    ASSERT_TRUE(manager->AddGroupMember(loopB, loopA));
    ASSERT_TRUE(manager->AddGroupMember(loopB, staff));
    EXPECT_FALSE(manager->AddGroupMember(sales, alice));
    EXPECT_FALSE(manager->AddGroupMember(alice, bob));   // a user holds no members
    ASSERT_TRUE(manager->Validate());
    Reopen();
    manager = Opened();

    struct Case {
        sLONG group;
        sLONG user;
        bool in;
    } const cases[] = {
        {sales, alice, true},  {staff, alice, true},  {staff, bob, true},   {sales, bob, false},
        {staff, carol, false}, {loopA, alice, true},  {loopA, carol, false}, {VSecurityManager::EVERYONE, carol, true},
        {VSecurityManager::NOBODY, 1, false},          {VSecurityManager::NOBODY, alice, false},
        {20000, alice, false}, {alice, alice, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.in, manager->IsInGroup(c.group, c.user)) << c.group << " " << c.user;

    ASSERT_TRUE(manager->RemoveGroupMember(staff, sales));
    EXPECT_FALSE(manager->IsInGroup(staff, alice));
    std::set<sLONG> members;
    EXPECT_EQ(1, manager->GetGroupMembers(staff, members));
    EXPECT_EQ(std::set<sLONG>{remote}, members);
}

TEST_F(SecurityManagerTest, GrantersAndSchemaRights)
{
    VRefPtr<VSecurityManager> manager = Opened();
    const sLONG group = manager->CreateGroup(kSecurityStructure, VString("Designers"));
    const sLONG user = manager->CreateUser(kSecurityStructure, VString("dana"));

    EXPECT_EQ(VSecurityManager::EVERYONE, manager->GetGranterGroup(12000));   // made on demand
    manager->SetGranterGroup(12000, group);
    EXPECT_EQ(group, manager->GetGranterGroup(12000));
    manager->SetGranterGroup(12000, 20000);   // no such group
    EXPECT_EQ(VSecurityManager::NOBODY, manager->GetGranterGroup(12000));
    manager->SetGranterGroup(13000, user);    // a user is no group
    EXPECT_EQ(VSecurityManager::NOBODY, manager->GetGranterGroup(13000));
    manager->SetGranterGroup(3000, group);
    const VString web("WEB");
    EXPECT_EQ(group, manager->GetGranterGroup(3000, &web));

    EXPECT_EQ(VSecurityManager::kErrUnknownSchema, manager->SQLSchemaGrant(2, 7, group));
    sLONG ro = -5;
    EXPECT_EQ(VSecurityManager::kErrSchema, manager->SQLSchemaDescribe(7, &ro, nullptr, nullptr));
    EXPECT_EQ(-5, ro);
    EXPECT_EQ(VSecurityManager::kErrSchema, manager->SQLSchemaCreate(0, VString("zero")));
    EXPECT_EQ(0, manager->SQLSchemaGrant(2, 1, group));
    EXPECT_EQ(0, manager->SQLSchemaGrant(9, 1, user));   // no such level: nothing changes
    ASSERT_TRUE(manager->Validate());

    Reopen();
    manager = Opened();
    EXPECT_EQ(VSecurityManager::NOBODY, manager->GetGranterGroup(12000));
    EXPECT_EQ(group, manager->GetGranterGroup(3000));
    EXPECT_NE(std::string::npos, Stored(2).find(Stored16("WEB")));
    sLONG rw = -5, all = -5;
    EXPECT_EQ(0, manager->SQLSchemaDescribe(1, &ro, &rw, &all));
    EXPECT_EQ((std::vector<sLONG>{VSecurityManager::NOBODY, group, VSecurityManager::NOBODY}),
              (std::vector<sLONG>{ro, rw, all}));
}

TEST_F(SecurityManagerTest, TheUsersAndGroupsBlockHasAPinnedFormAndReplacesTheDataUsers)
{
    VRefPtr<VSecurityManager> manager = Opened();
    const sLONG eve = manager->CreateUser(kSecurityData, VString("eve"));
    const sLONG night = manager->CreateGroup(kSecurityData, VString("Night"));
    ASSERT_TRUE(manager->AddGroupMember(night, eve));
    ASSERT_TRUE(manager->SetStartupMethod(eve, VString("EveStart")));

    std::vector<uint8_t> block;
    ASSERT_TRUE(manager->CreateUGHandle(false, block));
    EXPECT_EQ(kGoldenDataBlock, Hex(block));
    std::vector<uint8_t> withStructure;
    ASSERT_TRUE(manager->CreateUGHandle(true, withStructure));
    ASSERT_GT(withStructure.size(), block.size());
    EXPECT_TRUE(std::equal(block.begin(), block.end(), withStructure.begin()));

    // Another database takes the block: its own data users go, its structure users stay, and the
    // structure part of the block is not read.
    TempFolder other;
    CPseudoResDBZq* second = nullptr;
    {
        MakeStructure(other.File("other.zqs"));
        FileRef file(other.File("other.zqs"));
        second = fManager.OpenDBZq(file.f, nullptr, false);
    }
    ASSERT_TRUE(second);
    {
        VRefPtr<VSecurityManager> target(new VSecurityManager(second), false);
        ASSERT_TRUE(target->BaseOpened());
        ASSERT_EQ(-11, target->CreateUser(kSecurityData, VString("mallory")));
        ASSERT_EQ(3, target->CreateUser(kSecurityStructure, VString("stays")));
        const uint8_t four[] = {0x47, 0x41, 0x42, 0x56};
        EXPECT_FALSE(target->LoadFromUGHandle(four, sizeof(four)));
        EXPECT_EQ(-11, target->FindUserByName(VString("mallory")));
        ASSERT_TRUE(target->LoadFromUGHandle(withStructure.data(), withStructure.size()));
        EXPECT_EQ(0, target->FindUserByName(VString("mallory")));
        EXPECT_EQ(3, target->FindUserByName(VString("stays")));
        EXPECT_EQ(eve, target->FindUserByName(VString("eve")));
        EXPECT_TRUE(target->IsInGroup(night, eve));
        VString method;
        EXPECT_TRUE(target->GetStartupMethod(eve, method));
        EXPECT_EQ("EveStart", method.ToUTF8());
        std::vector<uint8_t> back;
        ASSERT_TRUE(target->CreateUGHandle(false, back));
        EXPECT_EQ(Hex(block), Hex(back));
        target->BaseClosed();
    }
    second->Close(true);
}

TEST_F(SecurityManagerTest, ABlockWithStructureIdsKeepsNoneOfThem)
{
    VRefPtr<VValueBag> data(new VValueBag, false);
    for (sLONG id : {4, -12}) {
        VRefPtr<VValueBag> user(new VValueBag, false);
        user->SetLong("id", id);
        user->SetString("name", VString(id > 0 ? "intruder" : "guest"));
        data->AddElement("user", user.Get());
    }
    VPtrStream stream;
    ASSERT_EQ(VE_OK, stream.OpenWriting());
    ASSERT_EQ(VE_OK, data->WriteToStream(&stream));
    stream.CloseWriting();
    VRefPtr<VSecurityManager> manager = Opened();
    ASSERT_TRUE(manager->LoadFromUGHandle(stream.GetDataPtr(), stream.GetDataSize()));
    EXPECT_FALSE(manager->Exists(4));
    EXPECT_EQ(0, manager->FindUserByName(VString("intruder")));
    EXPECT_TRUE(manager->Exists(-12));
    EXPECT_EQ(1, manager->GetUsersCount(kSecurityData));
}

TEST_F(SecurityManagerTest, AnUnreadableStoreIsNeverWrittenOver)
{
    const char damaged[] = "GABV\x01\x00\x00\x00\xff\xff\xff\xff";
    ASSERT_EQ(kResOK, fContainer->AddResData(damaged, sizeof(damaged), kPAZq, 0, nullptr, nullptr, true));
    const std::string before = Stored(0);
    VRefPtr<VSecurityManager> manager = Opened();
    EXPECT_TRUE(manager->Exists(VSecurityManager::kDesignerID));   // the session goes on with the defaults
    EXPECT_EQ(3, manager->CreateUser(kSecurityStructure, VString("temp")));
    EXPECT_FALSE(manager->Validate());
    manager->BaseClosed();
    EXPECT_EQ(before, Stored(0));
    EXPECT_NE("<none>", Stored(1));   // the other stores are made and saved as usual
}

TEST_F(SecurityManagerTest, AReadOnlyStructureKeepsChangesInMemory)
{
    Opened()->BaseClosed();
    const std::string before = Stored(0);
    Reopen(true);
    VRefPtr<VSecurityManager> manager = Opened();
    EXPECT_EQ(3, manager->CreateUser(kSecurityStructure, VString("temp")));
    EXPECT_TRUE(manager->Validate());
    EXPECT_TRUE(manager->Exists(3));
    EXPECT_EQ(before, Stored(0));
}


// --- Login tokens and login

TEST_F(SecurityManagerTest, TokensAreHandedOutAgainstThePasswordOnePerUser)
{
    VRefPtr<VSecurityManager> manager = Opened();
    const sLONG eve = manager->CreateUser(kSecurityData, VString("eve"));
    ASSERT_EQ(eve, -11);
    VSecurityManager::ETokenError error = VSecurityManager::kTokenOK;
    // Free access: any password (or none) for an existing user.
    VRefPtr<VSecurityToken> free(manager->RetainToken(VString("eve"), VString("anything"), false, &error), false);
    ASSERT_TRUE(free);
    EXPECT_EQ(error, VSecurityManager::kTokenOK);
    EXPECT_EQ(free->GetUserID(), -11);
    EXPECT_FALSE(manager->RetainToken(VString("nobody"), VString(), false, &error));
    EXPECT_EQ(error, VSecurityManager::kTokenUnknownUser);

    // With a Designer password every password is checked.
    ASSERT_TRUE(manager->SetUserPassword(VSecurityManager::kDesignerID, VString("Chief!")));
    ASSERT_TRUE(manager->SetUserPassword(eve, VString("apple")));
    EXPECT_FALSE(manager->IsFreeAccess());
    const struct {
        const char* name;
        const char* password;
        VSecurityManager::ETokenError error;
    } cases[] = {
            {"Designer", "chief!", VSecurityManager::kTokenWrongPassword},
            {"Designer", "", VSecurityManager::kTokenWrongPassword},
            {"eve", "Chief!", VSecurityManager::kTokenWrongPassword},
            {"Administrator", "x", VSecurityManager::kTokenWrongPassword},   // no password: only an empty one
            {"Administrator", "", VSecurityManager::kTokenOK},
            {"Designer", "Chief!", VSecurityManager::kTokenOK},
            {"eve", "apple", VSecurityManager::kTokenOK},
    };
    for (const auto& c : cases) {
        VRefPtr<VSecurityToken> token(manager->RetainToken(VString(c.name), VString(c.password), false, &error), false);
        EXPECT_EQ(error, c.error) << c.name << " / " << c.password;
        EXPECT_EQ(bool(token), c.error == VSecurityManager::kTokenOK) << c.name << " / " << c.password;
    }
    // The same user gets the same token, retained each time; a wrong password later gives none
    // and leaves the first one as it was.
    VRefPtr<VSecurityToken> first(manager->RetainToken(eve, VString("apple"), false), false);
    VRefPtr<VSecurityToken> second(manager->RetainToken(eve, VString("apple"), false), false);
    EXPECT_EQ(first.Get(), free.Get());
    EXPECT_EQ(second.Get(), first.Get());
    EXPECT_FALSE(manager->RetainToken(eve, VString("pear"), false));
    VString name;
    EXPECT_TRUE(first->GetUserName(name));
    EXPECT_EQ(name.ToUTF8(), "eve");
    // The stored hash logs its user in, and only its user; the password itself is no hash.
    VString storedName, digest;
    ASSERT_TRUE(manager->GetUserNameAndCypheredPassword(eve, storedName, digest));
    EXPECT_NE(digest.ToUTF8().find("$2b$"), std::string::npos);
    VRefPtr<VSecurityToken> byDigest(manager->RetainToken(VString("eve"), digest, true, &error), false);
    EXPECT_EQ(byDigest.Get(), first.Get());
    EXPECT_FALSE(manager->RetainToken(VString("Designer"), digest, true, &error));
    EXPECT_FALSE(manager->RetainToken(VString("eve"), VString("apple"), true, &error));
    EXPECT_EQ(error, VSecurityManager::kTokenWrongPassword);
    // Without a check for an existing user only.
    VRefPtr<VSecurityToken> unchecked(manager->RetainToken(VSecurityManager::kAdministratorID), false);
    ASSERT_TRUE(unchecked);
    EXPECT_TRUE(unchecked->IsAdministrator());
    EXPECT_FALSE(unchecked->IsDesigner());
    EXPECT_FALSE(manager->RetainToken(-12));
    manager->BaseClosed();
}

TEST_F(SecurityManagerTest, ATokenAnswersTheGroupsOfItsUser)
{
    VRefPtr<VSecurityManager> manager = Opened();
    const sLONG eve = manager->CreateUser(kSecurityData, VString("eve"));
    const sLONG a = manager->CreateGroup(kSecurityStructure, VString("A"));
    const sLONG b = manager->CreateGroup(kSecurityData, VString("B"));
    ASSERT_TRUE(manager->AddGroupMember(a, b));
    ASSERT_TRUE(manager->AddGroupMember(b, a));
    ASSERT_TRUE(manager->AddGroupMember(b, eve));
    VRefPtr<VSecurityToken> designer(manager->RetainToken(VSecurityManager::kDesignerID), false);
    VRefPtr<VSecurityToken> admin(manager->RetainToken(VSecurityManager::kAdministratorID), false);
    VRefPtr<VSecurityToken> user(manager->RetainToken(eve), false);
    EXPECT_TRUE(designer->IsInGroup(VSecurityManager::NOBODY));
    EXPECT_FALSE(admin->IsInGroup(VSecurityManager::NOBODY));
    EXPECT_TRUE(admin->IsInGroup(VSecurityManager::EVERYONE));
    EXPECT_TRUE(user->IsInGroup(a));
    EXPECT_TRUE(user->IsInGroup(b));
    EXPECT_FALSE(admin->IsInGroup(a));
    manager->BaseClosed();
    // After the database closed a token still held answers by its id only.
    EXPECT_FALSE(user->IsInGroup(a));
    EXPECT_TRUE(user->IsInGroup(VSecurityManager::EVERYONE));
    EXPECT_EQ(user->GetUserID(), eve);
}

TEST_F(SecurityManagerTest, ALoginGivesTheProcessItsTokenAndCountsItOnTheStructure)
{
    VZqTask* current = GetCurrentZqTask();
    {
        VRefPtr<VSecurityManager> manager = Opened();
        const sLONG eve = manager->CreateUser(kSecurityStructure, VString("eve"));
        ASSERT_TRUE(manager->Validate());
        VRefPtr<VSecurityToken> token(manager->RetainToken(eve), false);
        ASSERT_TRUE(manager->Login(token.Get(), VSecurityManager::kLoginSession));
        VRefPtr<IRefCountable> held(current->RetainLoginToken(), false);
        EXPECT_EQ(held.Get(), static_cast<IRefCountable*>(token.Get()));
        // The web user's login is not counted.
        ASSERT_TRUE(manager->Login(token.Get(), VSecurityManager::kLoginWebUser));
        ASSERT_TRUE(manager->Login(token.Get(), VSecurityManager::kLoginOneCall));
        manager->Logout();
        VRefPtr<IRefCountable> none(current->RetainLoginToken(), false);
        EXPECT_FALSE(none);
        EXPECT_FALSE(manager->Login(nullptr, VSecurityManager::kLoginSession));
        // Closing the database logs its users out.
        ASSERT_TRUE(manager->Login(token.Get(), VSecurityManager::kLoginWebUser));
        manager->BaseClosed();
        VRefPtr<IRefCountable> closed(current->RetainLoginToken(), false);
        EXPECT_FALSE(closed);
    }
    // Two counted logins, saved in the structure.
    Reopen();
    VRefPtr<VSecurityManager> reopened = Opened();
    VRefPtr<VSecurityToken> token(reopened->RetainToken(reopened->FindUserByName(VString("eve"))), false);
    ASSERT_TRUE(token);
    const std::string stored = Stored(0);
    VConstPtrStream stream(stored.data(), stored.size());
    ASSERT_EQ(VE_OK, stream.OpenReading());
    VRefPtr<VValueBag> store(new VValueBag, false);
    ASSERT_EQ(VE_OK, store->ReadFromStream(&stream));
    const VBagArray* users = store->GetElements("user");
    sLONG count = -1;
    VTime last;
    for (VIndex i = 1; users != nullptr && i <= users->GetCount(); ++i) {
        VString name;
        users->GetNth(i)->GetString("name", name);
        if (name.ToUTF8() == "eve") {
            users->GetNth(i)->GetLong("use_count", count);
            EXPECT_TRUE(users->GetNth(i)->GetTime("last_use_time", last));
        }
    }
    EXPECT_EQ(count, 2);
    // A user deleted since the token was made no longer logs in, and no process changes.
    VRefPtr<VSecurityToken> ghost(new VSecurityToken(reopened.Get(), 77), false);
    EXPECT_FALSE(reopened->Login(ghost.Get(), VSecurityManager::kLoginSession));
    VRefPtr<IRefCountable> none(current->RetainLoginToken(), false);
    EXPECT_FALSE(none);
    reopened->BaseClosed();
}


// A process that waits until told to end.
struct Waiting : public VObject, public IRefCountable {
    std::atomic<bool> fRun{true};
};

void Wait(VZqTask*, IRefCountable* inParameter)
{
    auto* waiting = static_cast<Waiting*>(inParameter);
    while (waiting->fRun.load())
        VTask::Sleep(2);
}

TEST_F(SecurityManagerTest, ASessionLoginReachesTheProcessesThatFollowTheUser)
{
    VRefPtr<VSecurityManager> manager = Opened();
    const sLONG eve = manager->CreateUser(kSecurityData, VString("eve"));
    VRefPtr<Waiting> waiting(new Waiting, false);
    // Type 4 follows a session login; type 7 keeps its own.
    VRefPtr<VZqTask> follower(VZqTaskManager::Get()->CreateTask(&Wait, 0, VString("follower"), 4,
                                                               kZqTaskPreemptive | kZqTaskWaitForStart, nullptr,
                                                               waiting.Get()),
                              false);
    VRefPtr<VZqTask> other(VZqTaskManager::Get()->CreateTask(&Wait, 0, VString("other"), 7,
                                                            kZqTaskPreemptive | kZqTaskWaitForStart, nullptr,
                                                            waiting.Get()),
                           false);
    ASSERT_TRUE(follower && other);
    VRefPtr<VSecurityToken> token(manager->RetainToken(eve), false);
    // A login for one call leaves the other processes alone.
    ASSERT_TRUE(manager->Login(token.Get(), VSecurityManager::kLoginOneCall));
    VRefPtr<IRefCountable> before(follower->RetainLoginToken(), false);
    EXPECT_FALSE(before);
    ASSERT_TRUE(manager->Login(token.Get(), VSecurityManager::kLoginSession));
    VRefPtr<IRefCountable> followed(follower->RetainLoginToken(), false);
    VRefPtr<IRefCountable> kept(other->RetainLoginToken(), false);
    EXPECT_EQ(followed.Get(), static_cast<IRefCountable*>(token.Get()));
    EXPECT_FALSE(kept);
    // Closing logs every process out.
    manager->BaseClosed();
    VRefPtr<IRefCountable> after(follower->RetainLoginToken(), false);
    EXPECT_FALSE(after);
    waiting->fRun = false;
    follower->GetTask()->WaitForDeath(-1);
    other->GetTask()->WaitForDeath(-1);
}

// A client of a server over the test's structure; the requests it sends are recorded.
class ClientDatabase : public VZqDatabaseWithoutEngine {
public:
    explicit ClientDatabase(CPseudoResContainer* inContainer) : fContainer(inContainer) {}
    bool IsRemote() const override { return true; }
    CPseudoResContainer* GetStructureResources() const override { return fContainer; }

private:
    CPseudoResContainer* fContainer;
};

class RecordingServer : public IZqServerConnection {
public:
    VError Send(int16_t inNumber, const void* inBody, VSize inSize, VPtrStream&) override
    {
        fNumbers.push_back(inNumber);
        fLastBody.assign(static_cast<const char*>(inBody), inSize);
        return VE_OK;
    }
    std::vector<int16_t> fNumbers;
    std::string fLastBody;
};

TEST_F(SecurityManagerTest, ASessionLoginOnAClientTellsTheServerAndCountsNothingHere)
{
    Opened()->BaseClosed();   // the stores exist, as on the server
    ClientDatabase client(fContainer);
    VRefPtr<VSecurityManager> manager(new VSecurityManager(&client), false);
    ASSERT_TRUE(manager->BaseOpened());
    const std::string stored = Stored(0);
    RecordingServer recorder;
    RecordingServer* server = &recorder;
    VZqRequest::SetProcessConnection(server);
    struct Unset {
        ~Unset() { VZqRequest::SetProcessConnection(nullptr); }
    } unset;
    VRefPtr<VSecurityToken> designer(manager->RetainToken(VSecurityManager::kDesignerID), false);
    ASSERT_TRUE(manager->Login(designer.Get(), VSecurityManager::kLoginOneCall));
    EXPECT_TRUE(server->fNumbers.empty());
    ASSERT_TRUE(manager->Login(designer.Get(), VSecurityManager::kLoginSession));
    ASSERT_EQ(server->fNumbers, std::vector<int16_t>{20});
    // The user's name, then the stored hash (none here), as values without kind.
    VPtrStream expected;
    ASSERT_EQ(VE_OK, expected.OpenWriting());
    expected.PutValue(VString("Designer"), false);
    expected.PutValue(VString(), false);
    expected.CloseWriting();
    EXPECT_EQ(server->fLastBody,
              std::string(static_cast<const char*>(expected.GetDataPtr()), expected.GetDataSize()));
    EXPECT_EQ(Stored(0), stored);
    manager->BaseClosed();
}

// --- Consistency check

VValueBag* Item(VBagArray* ioList, sLONG inID, const char* inName, std::initializer_list<sLONG> inMembers = {})
{
    VRefPtr<VValueBag> item(new VValueBag, false);
    item->SetLong("id", inID);
    item->SetString("name", VString(inName));
    for (sLONG member : inMembers) {
        VRefPtr<VValueBag> entry(new VValueBag, false);
        entry->SetLong("id", member);
        item->AddElement("member", entry.Get());
    }
    ioList->AddTail(item.Get());
    return item.Get();
}

std::vector<std::string> Entries(const GenericDataTools& inTools)
{
    std::vector<std::string> lines;
    for (const auto& entry : inTools.GetEntries()) {
        std::string line = entry.fKind == GenericDataTools::EKind::kError ? "error " : "warning ";
        line += std::to_string(entry.fCode) + " " + std::to_string(entry.fSubCode);
        for (const VString& name : entry.fNames)
            line += " " + name.ToUTF8();
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST_F(SecurityManagerTest, TheConsistencyCheckReportsWhatItRepairs)
{
    {
        VRefPtr<VValueBag> structure(new VValueBag, false);
        structure->SetLong("version", 2);
        VRefPtr<VBagArray> users(new VBagArray, false), groups(new VBagArray, false);
        Item(users.Get(), 1, "Designer");
        Item(users.Get(), 2, "Administrator");
        Item(users.Get(), 3, "bob");
        Item(users.Get(), 20000, "huge");
        Item(groups.Get(), 15001, "Staff", {3, 15001, 99, -11});
        Item(groups.Get(), 500, "Low");
        structure->SetElements("user", users.Get());
        structure->SetElements("user_group", groups.Get());
        StoreBag(0, *structure);
        VRefPtr<VValueBag> data(new VValueBag, false);
        VRefPtr<VBagArray> dataUsers(new VBagArray, false), dataGroups(new VBagArray, false);
        Item(dataUsers.Get(), -11, "eve");
        Item(dataUsers.Get(), -5, "five");
        Item(dataUsers.Get(), -12, "bob");
        Item(dataGroups.Get(), -15001, "Night", {-11, -99});
        Item(dataGroups.Get(), -15002, "Staff");
        Item(dataGroups.Get(), -14000, "mid");
        data->SetElements("user", dataUsers.Get());
        data->SetElements("user_group", dataGroups.Get());
        StoreBag(1, *data);
    }
    VRefPtr<VSecurityManager> manager = Opened();
    const std::string stored = Stored(1);
    GenericDataTools check;
    EXPECT_EQ(manager->SanityCheck(false, &check), 1);
    const std::vector<std::string> expected = {
            "error 8020 11 -5 five>-11",   "error 8020 12 -14000 mid>=-15000", "error 8020 13 20000 huge>15000",
            "error 8020 14 500 Low<=15000", "error 8020 4 -12 3",                  "error 8020 5 -15002 15001",
            "error 8020 6 -99 -15001",      "error 8020 6 15001 15001",            "error 8020 6 99 15001",
    };
    EXPECT_EQ(Entries(check), expected);
    // Checking changes nothing.
    EXPECT_TRUE(manager->Validate());
    EXPECT_EQ(Stored(1), stored);

    GenericDataTools repair;
    EXPECT_EQ(manager->SanityCheck(true, &repair), 1);
    EXPECT_EQ(repair.CountErrors(), 0);
    const std::vector<std::string> repaired = {
            "warning 8020 10 -99 -15001",   "warning 8020 10 15001 15001",          "warning 8020 10 99 15001",
            "warning 8020 11 -5 five>-11",  "warning 8020 12 -14000 mid>=-15000", "warning 8020 13 20000 huge>15000",
            "warning 8020 14 500 Low<=15000", "warning 8020 8 -12 3",            "warning 8020 9 -15002 15001",
    };
    EXPECT_EQ(Entries(repair), repaired);
    EXPECT_FALSE(manager->Exists(-12));
    EXPECT_FALSE(manager->Exists(-5));
    EXPECT_TRUE(manager->Exists(-11));
    EXPECT_TRUE(manager->IsInGroup(15001, -11));
    // Saved, and clean from then on.
    EXPECT_TRUE(manager->Validate());
    EXPECT_NE(Stored(1), stored);
    GenericDataTools again;
    EXPECT_EQ(manager->SanityCheck(false, &again), 0);
    EXPECT_TRUE(again.GetEntries().empty());
}

}  // namespace
