// The resource chain over real resource files: search order, indexed lookups, string lists, and
// lookups from several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/fundo/base/VObject.h"
#include "resources/localization/VResourceChain.h"
#include "resources/localization/tests/LocalizationTestSupport.h"

namespace {

class ResourceChain : public ::testing::Test {
protected:
    ResFileRefNum Open(const std::string& name, const std::vector<TestResource>& resources)
    {
        EXPECT_TRUE(WriteResourceFile(fFolder.Path(name), resources));
        return OpenResFileAtPath(fFolder.Path(name), fsRdPerm);
    }
    std::string IndString(VResourceChain& chain, int16_t list, int16_t index)
    {
        unsigned char entry[256];
        chain.GetIndString(entry, list, index);
        return std::string(reinterpret_cast<char*>(entry + 1), entry[0]);
    }

    StScratchFolder fFolder;
};

TEST_F(ResourceChain, NewestFileFirstAndOnlyItsList)
{
    const ResFileRefNum a = Open("a.rsrc", {{'STR#', 200, MakeStringList({"a1", "a2", "a3"})}, {'TEXT', 1, {'x'}}});
    const ResFileRefNum b = Open("b.rsrc", {{'STR#', 200, MakeStringList({"b1"})}});
    ASSERT_NE(a, -1);
    ASSERT_NE(b, -1);
    qov::VRefPtr<VResourceChain> chain(new VResourceChain, false);
    chain->AddRef(a, true);
    chain->AddRef(b, true);
    UseResFile(a);

    EXPECT_EQ(IndString(*chain, 200, 1), "b1");
    EXPECT_EQ(IndString(*chain, 200, 2), "");        // the newer list is too short: a's is not read
    EXPECT_EQ(IndString(*chain, 200, 0), "");
    EXPECT_EQ(IndString(*chain, 201, 1), "");
    Handle text = chain->GetResource('TEXT', 1);     // only a has it
    ASSERT_NE(text, nullptr);
    int16_t id = 0;
    ResType type = 0;
    EXPECT_EQ(chain->GetResInfo(text, &id, &type, nullptr), 0);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(type, ResType('TEXT'));
    EXPECT_EQ(chain->GetResource(a, 'STR#', 200), chain->GetResource(a, 'STR#', 200));
    EXPECT_EQ(chain->CountResources('STR#'), 2);
    EXPECT_EQ(chain->CountResources(b, 'TEXT'), 0);
    EXPECT_EQ(chain->CountResources(int16_t(999), 'TEXT'), 1);   // outside the chain: the whole chain
    EXPECT_EQ(CurResFile(), a);                                  // every lookup restores the current file
}

TEST_F(ResourceChain, IndexedTypesFromTheFirstFileResourcesFromTheLast)
{
    const ResFileRefNum a = Open("a.rsrc", {{'AAAA', 1, {}}, {'BBBB', 1, {}}, {'CCCC', 1, {}}, {'DDDD', 5, {'a'}}});
    const ResFileRefNum b = Open("b.rsrc", {{'DDDD', 7, {'b'}}, {'EEEE', 1, {}}});
    qov::VRefPtr<VResourceChain> chain(new VResourceChain, false);
    chain->AddRef(a, true);
    chain->AddRef(b, true);
    EXPECT_EQ(chain->CountTypes(), 6);
    ResType type = 0;
    chain->GetIndType(&type, 5);
    EXPECT_EQ(type, ResType('DDDD'));   // b's first type: a has four
    type = 0;
    chain->GetIndType(&type, 7);
    EXPECT_EQ(type, ResType(0));
    Handle first = chain->GetIndResource('DDDD', 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ((*first)[0], 'b');
    Handle second = chain->GetIndResource('DDDD', 2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ((*second)[0], 'a');
    EXPECT_EQ(chain->GetIndResource('DDDD', 3), nullptr);
}

TEST_F(ResourceChain, MembershipAndClosing)
{
    const ResFileRefNum a = Open("a.rsrc", {{'TEXT', 1, {'a'}}});
    const ResFileRefNum outside = Open("o.rsrc", {{'TEXT', 2, {'o'}}});
    qov::VRefPtr<VResourceChain> chain(new VResourceChain, false);
    EXPECT_EQ(chain->Get1Resource(-1, 'TEXT', 1), nullptr);   // empty chain
    EXPECT_EQ(CurResFile(), outside);
    chain->AddRef(-1, true);
    chain->AddRef(a, false);
    chain->AddRef(a, true);
    bool close = true;
    EXPECT_TRUE(chain->GoodRef(a, &close));
    EXPECT_FALSE(close);                                        // the first flag stays
    EXPECT_FALSE(chain->GoodRef(-1));
    EXPECT_NE(chain->Get1Resource(-1, 'TEXT', 1), nullptr);
    EXPECT_EQ(chain->Get1Resource(outside, 'TEXT', 2), nullptr);   // not in the chain

    chain->CloseResFile(outside);                              // not the chain's: stays open
    EXPECT_EQ(FindOpenResFile(fFolder.Path("o.rsrc")), outside);
    chain->CloseResFile(a);                                    // the chain does not own it
    EXPECT_FALSE(chain->GoodRef(a));
    EXPECT_EQ(FindOpenResFile(fFolder.Path("a.rsrc")), a);
    CloseResFile(a);
    CloseResFile(outside);
}

TEST_F(ResourceChain, AddAndRemoveReachTheFile)
{
    ASSERT_TRUE(WriteResourceFile(fFolder.Path("w.rsrc"), {}));
    const ResFileRefNum w = OpenResFileAtPath(fFolder.Path("w.rsrc"), fsRdWrPerm);
    {
        qov::VRefPtr<VResourceChain> chain(new VResourceChain, false);
        chain->AddRef(w, true);
        Handle h = nouvhandle(3, 'z');
        const unsigned char name[] = "\x04note";
        EXPECT_EQ(chain->AddResource(-1, h, 'TEXT', 9, name), 0);
        EXPECT_EQ(chain->GetNamedResource('TEXT', name), h);
        Handle gone = nouvhandle(1, 'g');
        EXPECT_EQ(chain->AddResource(-1, gone, 'GONE', 1, nullptr), 0);
        EXPECT_EQ(chain->RemoveResource(-1, gone), 0);
        effhandle(&gone);
    }   // the chain writes and closes its file
    EXPECT_EQ(FindOpenResFile(fFolder.Path("w.rsrc")), -1);
    const ResFileRefNum again = OpenResFileAtPath(fFolder.Path("w.rsrc"), fsRdPerm);
    ASSERT_NE(again, -1);
    Handle h = Get1Resource('TEXT', 9);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(std::string(*h, 3), "zzz");
    EXPECT_EQ(Get1Resource('GONE', 1), nullptr);
    CloseResFile(again);
}

// Lookups switch the process-wide current file: from several threads at once, each must still
// read its own chain's list.
TEST_F(ResourceChain, LookupsFromSeveralThreadsReadTheirOwnChain)
{
    constexpr int kThreads = 4;
    std::vector<qov::VRefPtr<VResourceChain>> chains;
    for (int t = 0; t < kThreads; ++t) {
        const std::string word = "thread" + std::to_string(t);
        const ResFileRefNum file = Open("t" + std::to_string(t) + ".rsrc", {{'STR#', 128, MakeStringList({word})}});
        chains.emplace_back(new VResourceChain, false);
        chains.back()->AddRef(file, true);
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::string expected = "thread" + std::to_string(t);
            for (int i = 0; i < 3000; ++i)
                if (IndString(*chains[size_t(t)], 128, 1) != expected)
                    ++wrong;
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
