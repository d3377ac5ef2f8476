// The process launcher: runs another program from an argument vector, with pipes to its standard streams.
#pragma once

#include <string>

#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/streams/VMemoryBuffer.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundoipc/launcher/VEnvironmentVariables.h"

namespace qov {

// A launcher runs one program at a time.
//
// - The program is started directly from its argument vector, never through a shell: no text is
//   ever interpreted for redirections, variables or wildcards. A whole command line given to
//   CreateArgumentsFromFullCommandLine is split by the quoting rules below, and that is all.
// - The argument list is the program's whole argv: its first entry is the name the program sees
//   as argv[0] (the binary path, by custom). When no argument was added, argv is the binary path
//   alone. A binary path without "/" is looked up in PATH.
// - The child gets this process's environment with the launcher's variables added or replaced,
//   its own process group (so that it and its children can be ended together), the default
//   action for every signal this process may ignore (SIGPIPE among them), and no descriptor of
//   ours but the three standard ones.
// - Standard input, output and error are pipes to the launcher unless switched off, in which case
//   the child shares ours. The launcher drains the child's output into its own buffers whenever
//   it waits or writes, so a child never blocks on a full pipe that nobody reads yet; the bytes
//   wait there until ReadFromChild or ReadErrorFromChild takes them.
//
// Errors are pushed on the current task's error stack and answered.
class VProcessLauncher : public VObject {
public:
    VProcessLauncher();
    // A child still running is waited for when the launcher waits on close (within the time-out),
    // otherwise left running.
    ~VProcessLauncher() override;
    VProcessLauncher(const VProcessLauncher&) = delete;
    VProcessLauncher& operator=(const VProcessLauncher&) = delete;

    // --- What to run
    void SetBinaryPath(const VString& inPosixPath) { fBinaryPath = inPosixPath; }
    const VString& GetBinaryPath() const { return fBinaryPath; }
    void AddArgument(const VString& inArgument) { fArguments.push_back(inArgument); }
    void ClearArguments() { fArguments.clear(); }
    const VectorOfVString& GetArguments() const { return fArguments; }
    // Splits a command line: the first word becomes the binary path and every word, the first one
    // included, an argument. Words are separated by blanks, tabs and line ends; 'single quotes'
    // keep everything up to the next single quote; "double quotes" keep everything but a
    // backslash before " or \, which stands for that character; outside quotes a backslash takes
    // the next character as it is. Quoted parts join the text around them into one word, and ""
    // alone is an empty word. Unbalanced quotes or an empty line: VE_PROCESS_BAD_COMMAND_LINE, and
    // the launcher is left unchanged.
    VError CreateArgumentsFromFullCommandLine(const VString& inCommandLine);
    static VError SplitCommandLine(const VString& inCommandLine, VectorOfVString& outWords);

    // The child's working folder (POSIX path); empty keeps ours.
    void SetDefaultDirectory(const VString& inPosixPath) { fDefaultDirectory = inPosixPath; }
    void SetEnvironmentVariable(const VString& inName, const VString& inValue) { fEnvironment.SetVariable(inName, inValue); }
    // Adds or replaces every variable of the set.
    void SetEnvironmentVariables(const VEnvironmentVariables& inVariables);
    void ClearEnvironmentVariables() { fEnvironment.Clear(); }

    // --- Standard streams (all three redirected by default)
    void SetRedirectStandardInput(bool inRedirect) { fRedirectInput = inRedirect; }
    void SetRedirectStandardOutput(bool inRedirect) { fRedirectOutput = inRedirect; }
    void SetRedirectStandardError(bool inRedirect) { fRedirectError = inRedirect; }

    // --- Waiting and ending
    // Whether Shutdown without kill, and the destructor, wait for the child to end (default true).
    void SetWaitClosingChildProcess(bool inWait) { fWaitClosingChild = inWait; }
    // The longest such wait in milliseconds; negative or MaxLongInt: no limit (the default).
    void SetTimeout(sLONG inMilliseconds) { fTimeout = inMilliseconds; }
    // Whether killing the child also ends its children: its process group and every descendant
    // still running (default false: the child alone).
    void SetKillProcessTreeOnShutdown(bool inKillTree) { fKillTree = inKillTree; }

    // --- Running
    VError Start();
    // The child's process id, 0 before the first start.
    sLONG GetPid() const { return fPid; }
    // True while the child has not ended (and not been reaped).
    bool IsRunning();
    // Writes bytes to the child's standard input, draining its output meanwhile so that both can
    // progress. Answers VE_PROCESS_CANNOT_WRITE when the input is not a pipe, is closed, or the
    // child stopped reading.
    VError WriteToChild(const void* inData, VSize inSize);
    // Closes the child's standard input: it reads the end of its input.
    void CloseStandardInput();
    // Takes at most inSize bytes of the child's standard output (error). Answers the count taken;
    // 0 when nothing came within inWaitMilliseconds; -1 once the stream has ended and everything
    // was taken, or when it is not a pipe.
    sLONG ReadFromChild(void* outBuffer, VSize inSize, sLONG inWaitMilliseconds = 100);
    sLONG ReadErrorFromChild(void* outBuffer, VSize inSize, sLONG inWaitMilliseconds = 100);

    // Ends the launch. The child's standard input is closed first. Then:
    // - without inKill: when the launcher waits on close, waits for the child to end, at most the
    //   time-out; a child still running after it is left running and VE_PROCESS_TIMEOUT answered;
    // - with inKill: a running child is ended (with its tree when enabled): SIGTERM, then SIGKILL
    //   after a grace of one second, or SIGKILL at once with inForce. The child is reaped.
    // Output not taken yet stays readable.
    VError Shutdown(bool inKill = false, bool inForce = false);

    // After the child ended: its exit code, or 128 plus the signal that ended it; -1 before.
    sLONG GetExitStatus() const { return fExitStatus; }

    // Starts the child with its input closed, collects its output and error until it ends (within
    // the time-out, after which it is killed with its tree and VE_PROCESS_TIMEOUT is answered),
    // and gives back everything it wrote and its exit status.
    VError Execute(VMemoryBuffer* outStandardOutput, VMemoryBuffer* outStandardError, sLONG* outExitStatus);

    // Splits the command line, runs it as Execute does, and answers the launcher's error (a
    // program that ran and failed is not an error: see the exit status).
    static VError ExecuteCommandLine(const VString& inCommandLine, sLONG* outExitStatus,
                                     VMemoryBuffer* outStandardOutput = nullptr,
                                     VMemoryBuffer* outStandardError = nullptr);

    // Ends a process by id with SIGKILL. Ids below 2 and our own id are refused (0 and -1 would
    // reach whole groups). False when the process does not exist or may not be signalled.
    static bool KillProcess(sLONG inPid);

private:
    // Bytes drained from one of the child's output pipes; fTaken bytes at the front were handed out.
    struct PipeBuffer {
        std::string fData;
        size_t fTaken = 0;
    };

    bool _Pump(sLONG inWaitMilliseconds, bool inWantWrite);
    void _Reap(bool inBlocking);
    bool _WaitForExit(sLONG inMilliseconds);
    bool _Kill(bool inForce);
    void _CloseAll();
    sLONG _Take(PipeBuffer& ioBuffer, const int& inFd, void* outBuffer, VSize inSize, sLONG inWaitMilliseconds);

    VString fBinaryPath;
    VectorOfVString fArguments;
    VString fDefaultDirectory;
    VEnvironmentVariables fEnvironment;
    bool fRedirectInput = true;
    bool fRedirectOutput = true;
    bool fRedirectError = true;
    bool fWaitClosingChild = true;
    bool fKillTree = false;
    sLONG fTimeout = -1;

    sLONG fPid = 0;
    bool fRunning = false;
    sLONG fExitStatus = -1;
    int fInputFd = -1;    // our ends of the pipes, -1 when closed
    int fOutputFd = -1;
    int fErrorFd = -1;
    PipeBuffer fOutputBuffer;
    PipeBuffer fErrorBuffer;
};

}  // namespace qov
