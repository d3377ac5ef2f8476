// Signal handling: the interrupt handler runs outside signal context, SIGPIPE is ignored here but
// not in launched programs.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "platform/fundoipc/launcher/VProcessLauncher.h"
#include "platform/fundoipc/signals/VProcessSignals.h"

using namespace qov;

namespace {

std::atomic<int> sSignalsTestCount{0};
std::atomic<int> sSignalsTestLastSignal{0};
std::atomic<bool> sSignalsTestOnOtherThread{false};
std::thread::id sSignalsTestMainThread;

void SignalsTestHandler(int inSignal)
{
    sSignalsTestLastSignal = inSignal;
    sSignalsTestOnOtherThread = std::this_thread::get_id() != sSignalsTestMainThread;
    // Ordinary code is allowed here: this allocates, which a real signal handler must not.
    std::string text = "signal " + std::to_string(inSignal);
    sSignalsTestCount.fetch_add(text.empty() ? 0 : 1);
}

bool SignalsTestWaitForCount(int inCount)
{
    for (int i = 0; i < 500 && sSignalsTestCount.load() < inCount; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return sSignalsTestCount.load() >= inCount;
}

}  // namespace

TEST(ProcessSignalsTest, InterruptReachesTheHandlerOnAnotherThread)
{
    sSignalsTestMainThread = std::this_thread::get_id();
    ASSERT_EQ(VE_OK, VProcessSignals::SetInterruptHandler(SignalsTestHandler));
    ASSERT_EQ(0, ::raise(SIGINT));
    ASSERT_TRUE(SignalsTestWaitForCount(1));
    EXPECT_EQ(SIGINT, sSignalsTestLastSignal.load());
    EXPECT_TRUE(sSignalsTestOnOtherThread.load());
    ASSERT_EQ(0, ::raise(SIGINT));
    EXPECT_TRUE(SignalsTestWaitForCount(2));

    // Removing the handler gives SIGINT its default action back.
    ASSERT_EQ(VE_OK, VProcessSignals::SetInterruptHandler(nullptr));
    struct sigaction current = {};
    ASSERT_EQ(0, ::sigaction(SIGINT, nullptr, &current));
    EXPECT_EQ(SIG_DFL, current.sa_handler);
}

// An interrupt that comes before the handler is installed, while SIGINT is still ignored (as for a
// program started in the background of a script), is held and reaches the handler once installed.
TEST(ProcessSignalsTest, InterruptHeldBeforeTheHandlerReachesIt)
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(0, ::sigaction(SIGINT, &ignore, nullptr));
    const int before = sSignalsTestCount.load();
    ASSERT_EQ(VE_OK, VProcessSignals::HoldInterrupt());
    ASSERT_EQ(0, ::raise(SIGINT));
    sigset_t pending;
    ASSERT_EQ(0, ::sigpending(&pending));
    EXPECT_EQ(1, sigismember(&pending, SIGINT));

    ASSERT_EQ(VE_OK, VProcessSignals::SetInterruptHandler(SignalsTestHandler));
    EXPECT_TRUE(SignalsTestWaitForCount(before + 1));
    EXPECT_EQ(before + 1, sSignalsTestCount.load());
    sigset_t blocked;
    ASSERT_EQ(0, ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked));
    EXPECT_EQ(0, sigismember(&blocked, SIGINT));
    ASSERT_EQ(VE_OK, VProcessSignals::SetInterruptHandler(nullptr));
}

TEST(ProcessSignalsTest, BrokenPipeIsIgnoredHereButNotInLaunchedPrograms)
{
    ASSERT_EQ(VE_OK, VProcessSignals::IgnoreBrokenPipe());
    int fds[2];
    ASSERT_EQ(0, ::pipe(fds));
    ::close(fds[0]);
    // Without the signal ignored this write would end the test program.
    EXPECT_EQ(-1, ::write(fds[1], "x", 1));
    EXPECT_EQ(EPIPE, errno);
    ::close(fds[1]);

    // The child's ignored-signal mask must not carry SIGPIPE.
    VMemoryBuffer output;
    sLONG status = -1;
    ASSERT_EQ(VE_OK, VProcessLauncher::ExecuteCommandLine(VString("/bin/cat /proc/self/status"), &status, &output));
    std::istringstream lines(std::string(static_cast<const char*>(output.GetDataPtr()), output.GetDataSize()));
    std::string line;
    bool found = false;
    while (std::getline(lines, line)) {
        if (line.rfind("SigIgn:", 0) == 0) {
            found = true;
            unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            EXPECT_EQ(0u, mask & (1ull << (SIGPIPE - 1))) << line;
        }
    }
    EXPECT_TRUE(found);
}
