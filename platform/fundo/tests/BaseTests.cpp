// Reference counting, the smart pointer and per-task storage.
#include <gtest/gtest.h>

#include <thread>

#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/base/VTaskLocal.h"

using namespace qov;

namespace {

class Counted : public VObject, public IRefCountable {
public:
    explicit Counted(int* deaths) : fDeaths(deaths) {}
    ~Counted() override { ++*fDeaths; }

private:
    int* fDeaths;
};

// Keeps itself when its count reaches zero, so that the count can still be looked at.
class Dying : public VObject, public IRefCountable {
public:
    bool fZero = false;

protected:
    void DoOnRefCountZero() override { fZero = true; }
};

class Marker : public VObject {
public:
    int fValue = 0;
};

}  // namespace

TEST(RefCounting, StartsAtOneAndLastReleaseDeletes)
{
    int deaths = 0;
    auto* object = new Counted(&deaths);
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(object->Retain(), 2);
    EXPECT_EQ(object->Release(), 1);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(deaths, 1);
}

TEST(RefCounting, RefPtrRetainsAdoptsAndReleases)
{
    int deaths = 0;
    {
        VRefPtr<Counted> adopted(new Counted(&deaths), false);
        EXPECT_EQ(adopted->GetRefCount(), 1);
        VRefPtr<Counted> shared(adopted.Get());  // retains
        EXPECT_EQ(adopted->GetRefCount(), 2);
        VRefPtr<Counted> moved(std::move(shared));
        EXPECT_TRUE(shared.IsNull());
        EXPECT_EQ(moved->GetRefCount(), 2);
        Counted* handedOut = moved.Retain();
        EXPECT_EQ(handedOut->GetRefCount(), 3);
        handedOut->Release();
        moved = nullptr;
        EXPECT_EQ(adopted->GetRefCount(), 1);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(RefCounting, TryRetainNeverRevivesAnObjectWhoseCountReachedZero)
{
    Dying object;
    EXPECT_TRUE(object.TryRetain());
    EXPECT_EQ(object.GetRefCount(), 2);
    object.Release();
    object.Release();
    ASSERT_TRUE(object.fZero);
    EXPECT_FALSE(object.TryRetain());
    EXPECT_EQ(object.GetRefCount(), 0);
}

TEST(RefCounting, CopyRefCountableKeepsSelfAssignmentAlive)
{
    int deaths = 0;
    Counted* slot = new Counted(&deaths);
    CopyRefCountable(&slot, slot);
    EXPECT_EQ(slot->GetRefCount(), 1);
    ReleaseRefCountable(&slot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(deaths, 1);
}

TEST(ErrorCodes, ComponentAndNumberRoundTrip)
{
    VError err = MAKE_VERROR('dbmg', 1227);
    EXPECT_EQ(COMPONENT_FROM_VERROR(err), FourCC("dbmg"));
    EXPECT_EQ(ERRCODE_FROM_VERROR(err), 1227);
    EXPECT_EQ(ERRCODE_FROM_VERROR(MAKE_VERROR('ZqRT', -108)), -108);
    EXPECT_TRUE(IS_NATIVE_VERROR(MAKE_VERROR(0, 5)));
}

TEST(TaskLocal, InstalledBlockReplacesTheThreadsOwn)
{
    VTaskLocalStorage::Current().GetOrCreate<Marker>(ETaskLocalSlot::Reserved2).fValue = 1;
    VTaskLocalStorage task;
    VTaskLocalStorage::SetCurrent(&task);
    EXPECT_EQ(VTaskLocalStorage::Current().GetOrCreate<Marker>(ETaskLocalSlot::Reserved2).fValue, 0);
    VTaskLocalStorage::SetCurrent(nullptr);
    EXPECT_EQ(VTaskLocalStorage::Current().GetOrCreate<Marker>(ETaskLocalSlot::Reserved2).fValue, 1);

    int seenOnOtherThread = -1;
    std::thread([&] {
        seenOnOtherThread = VTaskLocalStorage::Current().GetOrCreate<Marker>(ETaskLocalSlot::Reserved2).fValue;
    }).join();
    EXPECT_EQ(seenOnOtherThread, 0);
}
