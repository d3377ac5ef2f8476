// The process launcher against real programs: arguments, streams, environment, waits and kills.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundoipc/VFundoIPCErrors.h"
#include "platform/fundoipc/launcher/VProcessLauncher.h"

using namespace qov;

namespace {

std::string LauncherTestText(const VMemoryBuffer& buffer)
{
    return std::string(static_cast<const char*>(buffer.GetDataPtr()), buffer.GetDataSize());
}

// Everything the child writes on its standard output, until it closes it.
std::string LauncherTestReadAll(VProcessLauncher& launcher, bool errorStream = false)
{
    std::string text;
    char buffer[2048];
    for (;;) {
        sLONG got = errorStream ? launcher.ReadErrorFromChild(buffer, sizeof(buffer))
                                : launcher.ReadFromChild(buffer, sizeof(buffer));
        if (got < 0)
            return text;
        text.append(buffer, size_t(got));
    }
}

// True once the process is gone or only waits to be reaped by whoever adopted it.
bool LauncherTestProcessEnded(sLONG pid)
{
    for (int i = 0; i < 500; ++i) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!stat || !std::getline(stat, line))
            return true;
        size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && (line[close + 2] == 'Z' || line[close + 2] == 'X'))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

TEST(ProcessLauncherTest, EchoKeepsSpacesAndQuotesOfAnArgument)
{
    const char* tricky = "two  spaces \"double\" 'single' $HOME `id` ; * \\ end";
    VProcessLauncher launcher;
    launcher.SetBinaryPath(VString("/bin/echo"));
    launcher.AddArgument(VString("/bin/echo"));
    launcher.AddArgument(VString(tricky));
    VMemoryBuffer output;
    sLONG status = -1;
    ASSERT_EQ(VE_OK, launcher.Execute(&output, nullptr, &status));
    EXPECT_EQ(std::string(tricky) + "\n", LauncherTestText(output));
    EXPECT_EQ(0, status);

    // The same word through the command-line form, quoted.
    VMemoryBuffer fromLine;
    ASSERT_EQ(VE_OK, VProcessLauncher::ExecuteCommandLine(
                         VString("/bin/echo 'two  spaces \"double\" '\\''single'\\'' $HOME `id` ; * \\ end'"), &status, &fromLine));
    EXPECT_EQ(std::string(tricky) + "\n", LauncherTestText(fromLine));
}

TEST(ProcessLauncherTest, SplitsCommandLines)
{
    struct Case {
        const char* line;
        std::vector<const char*> words;
    };
    const Case cases[] = {
        {"open -a \"/Apps/My App.app\" --args \"/tmp/x y.zqlink\"", {"open", "-a", "/Apps/My App.app", "--args", "/tmp/x y.zqlink"}},
        {"  a\tb\n c  ", {"a", "b", "c"}},
        {"a\"b c\"d 'e f'g", {"ab cd", "e fg"}},
        {"\"\" x ''", {"", "x", ""}},
        {"\"say \\\"hi\\\" \\\\ \\n\"", {"say \"hi\" \\ \\n"}},
        {"a\\ b \\'c", {"a b", "'c"}},
        {"'no \\escape \"here\"'", {"no \\escape \"here\""}},
    };
    for (const Case& c : cases) {
        VectorOfVString words;
        ASSERT_EQ(VE_OK, VProcessLauncher::SplitCommandLine(VString(c.line), words)) << c.line;
        std::vector<std::string> got;
        for (const VString& w : words)
            got.push_back(w.ToUTF8());
        EXPECT_EQ(std::vector<std::string>(c.words.begin(), c.words.end()), got) << c.line;
    }

    StErrorContextInstaller errors(false);
    for (const char* bad : {"echo 'open", "echo \"open", "   ", ""}) {
        VectorOfVString words{VString("kept")};
        EXPECT_EQ(VE_PROCESS_BAD_COMMAND_LINE, VProcessLauncher::SplitCommandLine(VString(bad), words)) << bad;
        EXPECT_EQ(1u, words.size());
    }
}

TEST(ProcessLauncherTest, CapturesBothStreamsAndExitStatus)
{
    VMemoryBuffer output, error;
    sLONG status = -1;
    ASSERT_EQ(VE_OK, VProcessLauncher::ExecuteCommandLine(VString("/bin/sh -c 'echo out; echo err >&2; exit 3'"), &status,
                                                          &output, &error));
    EXPECT_EQ("out\n", LauncherTestText(output));
    EXPECT_EQ("err\n", LauncherTestText(error));
    EXPECT_EQ(3, status);

    // Killed by a signal: 128 plus its number.
    ASSERT_EQ(VE_OK, VProcessLauncher::ExecuteCommandLine(VString("/bin/sh -c 'kill -9 $$'"), &status));
    EXPECT_EQ(128 + SIGKILL, status);
}

TEST(ProcessLauncherTest, LargeOutputOnBothStreamsDoesNotBlock)
{
    // Far more than a pipe holds, on both streams: the child blocks unless both are drained.
    VMemoryBuffer output, error;
    sLONG status = -1;
    ASSERT_EQ(VE_OK, VProcessLauncher::ExecuteCommandLine(
                         VString("/bin/sh -c 'head -c 300000 /dev/zero >&2; head -c 500000 /dev/zero'"), &status, &output, &error));
    EXPECT_EQ(500000u, output.GetDataSize());
    EXPECT_EQ(300000u, error.GetDataSize());
    EXPECT_EQ(0, status);
}

TEST(ProcessLauncherTest, FeedsStandardInputWhileReadingOutput)
{
    std::string input;
    for (int i = 0; input.size() < 400000; ++i)
        input += "line " + std::to_string(i) + "\n";
    VProcessLauncher launcher;
    ASSERT_EQ(VE_OK, launcher.CreateArgumentsFromFullCommandLine(VString("/bin/cat")));
    ASSERT_EQ(VE_OK, launcher.Start());
    EXPECT_GT(launcher.GetPid(), 0);
    // cat echoes as it reads; the write would block forever if the output were not drained.
    ASSERT_EQ(VE_OK, launcher.WriteToChild(input.data(), input.size()));
    launcher.CloseStandardInput();
    EXPECT_EQ(input, LauncherTestReadAll(launcher));
    EXPECT_EQ(VE_OK, launcher.Shutdown());
    EXPECT_FALSE(launcher.IsRunning());
    EXPECT_EQ(0, launcher.GetExitStatus());

    StErrorContextInstaller errors(false);
    EXPECT_EQ(VE_PROCESS_CANNOT_WRITE, launcher.WriteToChild("x", 1));
}

TEST(ProcessLauncherTest, EnvironmentAndDirectory)
{
    char pattern[] = "/tmp/zq-launcher-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(pattern));
    ::setenv("ZQ_LAUNCHER_INHERITED", "from parent", 1);
    ::setenv("ZQ_LAUNCHER_REPLACED", "old", 1);

    VProcessLauncher launcher;
    ASSERT_EQ(VE_OK, launcher.CreateArgumentsFromFullCommandLine(VString(
                         "/bin/sh -c 'printf \"%s|%s|%s|%s\" \"$ZQ_LAUNCHER_INHERITED\" \"$ZQ_LAUNCHER_REPLACED\" \"$Zq_case\" \"$(pwd)\"'")));
    VEnvironmentVariables variables;
    variables.SetVariable(VString("ZQ_LAUNCHER_REPLACED"), VString("new value; $HOME"));
    variables.SetVariable(VString("Zq_case"), VString("lower"));
    variables.SetVariable(VString("ZQ_CASE"), VString("upper"));   // a different name
    launcher.SetEnvironmentVariables(variables);
    launcher.SetDefaultDirectory(VString(pattern));
    VMemoryBuffer output;
    sLONG status = -1;
    ASSERT_EQ(VE_OK, launcher.Execute(&output, nullptr, &status));
    EXPECT_EQ(std::string("from parent|new value; $HOME|lower|") + pattern, LauncherTestText(output));
    ::unsetenv("ZQ_LAUNCHER_INHERITED");
    ::unsetenv("ZQ_LAUNCHER_REPLACED");
    ::rmdir(pattern);
}

TEST(ProcessLauncherTest, RefusesWhatCannotBeHandedOver)
{
    StErrorContextInstaller errors(false);
    VProcessLauncher noProgram;
    EXPECT_EQ(VE_PROCESS_NO_PROGRAM, noProgram.Start());

    VProcessLauncher missing;
    missing.SetBinaryPath(VString("/nonexistent/program"));
    EXPECT_EQ(VE_PROCESS_CANNOT_START, missing.Start());
    ASSERT_NE(nullptr, errors.GetContext()->GetLast());
    EXPECT_NE(0, errors.GetContext()->GetLast()->GetNativeError());
    EXPECT_FALSE(missing.IsRunning());

    VProcessLauncher badName;
    badName.SetBinaryPath(VString("/bin/true"));
    badName.SetEnvironmentVariable(VString("A=B"), VString("x"));
    EXPECT_EQ(VE_PROCESS_BAD_ARGUMENT, badName.Start());

    const UniChar withZero[] = {u'a', 0, u'b'};
    VProcessLauncher zero;
    zero.SetBinaryPath(VString("/bin/echo"));
    zero.AddArgument(VString("/bin/echo"));
    zero.AddArgument(VString(withZero, 3));
    EXPECT_EQ(VE_PROCESS_BAD_ARGUMENT, zero.Start());

    VProcessLauncher badDirectory;
    badDirectory.SetBinaryPath(VString("/bin/true"));
    badDirectory.SetDefaultDirectory(VString("/nonexistent/folder"));
    EXPECT_EQ(VE_PROCESS_CANNOT_START, badDirectory.Start());

    for (sLONG pid : {-1, 0, 1, sLONG(::getpid())})
        EXPECT_FALSE(VProcessLauncher::KillProcess(pid)) << pid;
}

TEST(ProcessLauncherTest, KillingAShellEndsItsChildToo)
{
    VProcessLauncher launcher;
    ASSERT_EQ(VE_OK, launcher.CreateArgumentsFromFullCommandLine(VString("/bin/sh -c 'sleep 60 & echo $!; wait'")));
    launcher.SetKillProcessTreeOnShutdown(true);
    ASSERT_EQ(VE_OK, launcher.Start());

    std::string line;
    char buffer[64];
    while (line.find('\n') == std::string::npos) {
        sLONG got = launcher.ReadFromChild(buffer, sizeof(buffer));
        ASSERT_GE(got, 0);
        line.append(buffer, size_t(got));
    }
    sLONG sleeper = std::atoi(line.c_str());
    ASSERT_GT(sleeper, 1);
    sLONG shell = launcher.GetPid();
    EXPECT_TRUE(launcher.IsRunning());

    EXPECT_EQ(VE_OK, launcher.Shutdown(true));
    EXPECT_FALSE(launcher.IsRunning());
    EXPECT_TRUE(LauncherTestProcessEnded(shell));
    EXPECT_TRUE(LauncherTestProcessEnded(sleeper));
}

TEST(ProcessLauncherTest, WaitsWithinTheTimeOutOrLeavesTheChild)
{
    StErrorContextInstaller errors(false);
    // Execute kills what outlives its time-out.
    VProcessLauncher timed;
    ASSERT_EQ(VE_OK, timed.CreateArgumentsFromFullCommandLine(VString("/bin/sleep 30")));
    timed.SetTimeout(200);
    sLONG status = 0;
    EXPECT_EQ(VE_PROCESS_TIMEOUT, timed.Execute(nullptr, nullptr, &status));
    EXPECT_FALSE(timed.IsRunning());
    EXPECT_EQ(128 + SIGKILL, status);

    // Shutdown without kill, when the launcher waits: the child outlives the wait and stays.
    VProcessLauncher waiting;
    ASSERT_EQ(VE_OK, waiting.CreateArgumentsFromFullCommandLine(VString("/bin/sleep 30")));
    waiting.SetTimeout(100);
    ASSERT_EQ(VE_OK, waiting.Start());
    EXPECT_EQ(VE_PROCESS_TIMEOUT, waiting.Shutdown());
    EXPECT_TRUE(waiting.IsRunning());

    // A launcher that does not wait returns at once and leaves the child running.
    VProcessLauncher detached;
    ASSERT_EQ(VE_OK, detached.CreateArgumentsFromFullCommandLine(VString("/bin/sleep 30")));
    detached.SetWaitClosingChildProcess(false);
    ASSERT_EQ(VE_OK, detached.Start());
    EXPECT_EQ(VE_OK, detached.Shutdown());
    EXPECT_TRUE(detached.IsRunning());

    for (VProcessLauncher* launcher : {&waiting, &detached}) {
        EXPECT_EQ(VE_OK, launcher->Shutdown(true, true));
        EXPECT_FALSE(launcher->IsRunning());
        EXPECT_EQ(128 + SIGKILL, launcher->GetExitStatus());
    }
}
