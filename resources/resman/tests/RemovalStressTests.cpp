// Many additions, removals and look-ups of absent resources in one structure, across reopenings,
// with a second reader on the same file: every call answers, and answers what the file holds.
#include "resources/resman/tests/ResmanTestSupport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <set>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace restest;

namespace {

// Runs the work and fails the whole program when it does not end in time: a hang must not pass
// as a slow test.
template <class Work>
void WithinSeconds(int inSeconds, Work inWork)
{
    auto done = std::async(std::launch::async, inWork);
    if (done.wait_for(std::chrono::seconds(inSeconds)) != std::future_status::ready) {
        std::fprintf(stderr, "the resource operations did not end within %d s\n", inSeconds);
        std::abort();
    }
    done.get();
}

TEST(ResourceRemovalStressTest, RemovalsAndAbsentLookupsAnswerAcrossReopenings)
{
    TempFolder folder;
    const std::string path = folder.File("stress.zqs");
    MakeStructure(path);
    RecordingHost host;

    WithinSeconds(120, [&] {
        std::set<std::pair<OsType, sLONG>> held;   // what the file must hold
        const OsType types[] = {'TEXT', 'CCZq', 'FOZq'};
        sLONG nextID = 1;
        for (int round = 0; round < 6; ++round) {
            CPseudoResManager manager;
            FileRef file(path);
            CPseudoResDBZq* c = manager.OpenDBZq(file.f, nullptr, false);
            ASSERT_TRUE(c) << "round " << round;
            manager.SetCurFile(c);
            // A second manager reads the same file meanwhile.
            CPseudoResManager readerManager;
            CPseudoResDBZq* reader = readerManager.OpenDBZq(file.f, nullptr, true);
            ASSERT_TRUE(reader) << "round " << round;

            // What earlier rounds left is there.
            for (const auto& [type, id] : held)
                ASSERT_EQ(c, manager.FindID(type, id)) << "round " << round << " id " << id;

            // Add 120, reading a few back so that their handles are held.
            for (int n = 0; n < 120; ++n) {
                OsType type = types[n % 3];
                sLONG id = nextID++;
                std::string bytes(40 + n, char('a' + n % 26));
                ASSERT_EQ(kResOK, c->AddResData(bytes.data(), sLONG(bytes.size()), type, id, nullptr, nullptr, true));
                held.insert({type, id});
                if (n % 7 == 0) {
                    ASSERT_EQ(bytes, HandleBytes(manager.GetRes(type, id)));
                }
            }
            // Remove two thirds through the manager, each followed by look-ups of what is gone
            // and of what never was.
            int removed = 0;
            for (auto it = held.begin(); it != held.end();) {
                if ((it->second + round) % 3 == 0) {
                    ++it;
                    continue;
                }
                auto [type, id] = *it;
                ASSERT_EQ(kResOK, manager.RemoveResource(type, id)) << "round " << round << " id " << id;
                ASSERT_EQ(nullptr, manager.FindID(type, id));
                ASSERT_EQ(kResErrNotFound, manager.RemoveResource(type, id));
                ASSERT_EQ(nullptr, manager.FindID(type, 1000000 + id));
                ASSERT_EQ(kResErrNotFound, c->RemoveResource('NONE', id));
                sWORD status = 0;
                ASSERT_EQ(nullptr, c->GetRes(type, id, &status));
                ASSERT_EQ(kResErrNotFound, status);
                it = held.erase(it);
                if (++removed % 25 == 0) {
                    // The reader sees the writer's removals.
                    ASSERT_FALSE(reader->FindID(type, id));
                    ASSERT_EQ(nullptr, readerManager.FindID(type, 1000000 + id));
                }
            }
            // The reader sees what stays.
            for (const auto& [type, id] : held)
                ASSERT_TRUE(reader->FindID(type, id)) << "round " << round << " id " << id;
            reader->Close(false);
            // Every other round ends without saving the stamps, as a program that stops would.
            c->Close(round % 2 == 0);
        }
        CPseudoResManager manager;
        FileRef file(path);
        CPseudoResDBZq* c = manager.OpenDBZq(file.f, nullptr, false);
        ASSERT_TRUE(c);
        for (OsType type : types) {
            std::set<sLONG> expected;
            for (const auto& [t, id] : held)
                if (t == type)
                    expected.insert(id);
            EXPECT_EQ(sLONG(expected.size()), c->CountRes(type));
        }
        c->Close(true);
    });
}

TEST(ResourceRemovalStressTest, AnotherProcessReadsMeanwhile)
{
    TempFolder folder;
    const std::string path = folder.File("shared.zqs");
    MakeStructure(path);
    RecordingHost host;

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Opens and closes its own reader over and over, looking up what is absent. (A structure
        // has one writer at a time.)
        int wrong = 0;
        for (int n = 0; n < 150; ++n) {
            CPseudoResManager manager;
            FileRef file(path);
            CPseudoResDBZq* reader = manager.OpenDBZq(file.f, nullptr, true);
            if (reader) {
                for (sLONG id = 0; id < 20; ++id)
                    wrong += reader->FindID('TEXT', 5000 + id);
                reader->Close(false);
            }
        }
        _exit(wrong == 0 ? 0 : 1);
    }
    WithinSeconds(120, [&] {
        for (int round = 0; round < 4; ++round) {
            CPseudoResManager manager;
            FileRef file(path);
            CPseudoResDBZq* c = manager.OpenDBZq(file.f, nullptr, false);
            ASSERT_TRUE(c);
            manager.SetCurFile(c);
            for (sLONG id = 1; id <= 60; ++id)
                ASSERT_EQ(kResOK, c->AddResData("abc", 3, 'TEXT', id, nullptr, nullptr, true));
            for (sLONG id = 1; id <= 60; ++id) {
                ASSERT_EQ(kResOK, manager.RemoveResource('TEXT', id));
                ASSERT_EQ(nullptr, manager.FindID('TEXT', id));
                ASSERT_EQ(kResErrNotFound, manager.RemoveResource('TEXT', 5000 + id));
            }
            c->Close(round % 2 == 0);
        }
    });
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
