// The process launcher over posix_spawn and pipes.
#include "platform/fundoipc/launcher/VProcessLauncher.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundoipc/VFundoIPCErrors.h"

extern char** environ;

namespace qov {

namespace {

constexpr sLONG kLauncherKillGraceMs = 1000;

using LauncherClock = std::chrono::steady_clock;

bool LauncherHasZero(const std::string& inText)
{
    return inText.find('\0') != std::string::npos;
}

// Milliseconds left before a deadline; a negative wait means no deadline (MaxLongInt too).
class LauncherDeadline {
public:
    explicit LauncherDeadline(sLONG inMilliseconds)
        : fUnlimited(inMilliseconds < 0 || inMilliseconds == MaxLongInt),
          fEnd(LauncherClock::now() + std::chrono::milliseconds(fUnlimited ? 0 : inMilliseconds))
    {
    }
    bool IsOver() const { return !fUnlimited && LauncherClock::now() >= fEnd; }
    // The next slice to wait, at most inSlice.
    sLONG Slice(sLONG inSlice) const
    {
        if (fUnlimited)
            return inSlice;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(fEnd - LauncherClock::now()).count();
        return left <= 0 ? 0 : sLONG(std::min<long long>(left, inSlice));
    }

private:
    bool fUnlimited;
    LauncherClock::time_point fEnd;
};

void LauncherClose(int& ioFd)
{
    if (ioFd >= 0) {
        ::close(ioFd);
        ioFd = -1;
    }
}

// A write to a pipe whose reader is gone raises SIGPIPE, which would end this process unless the
// program ignores it. The signal is held back for the calling thread and a pending one consumed,
// so the write just fails with EPIPE.
ssize_t LauncherWriteNoSigPipe(int inFd, const void* inData, size_t inSize)
{
    sigset_t pipeSet, oldSet;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSet, &oldSet);

    ssize_t written = ::write(inFd, inData, inSize);
    int savedErrno = errno;
    if (written < 0 && savedErrno == EPIPE && !wasPending) {
        struct timespec zero = {0, 0};
        while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &oldSet, nullptr);
    errno = savedErrno;
    return written;
}

// One process as /proc shows it: its parent and its start time (which tells a process from a
// later one that got the same id).
struct LauncherProcInfo {
    sLONG fParent = 0;
    unsigned long long fStartTime = 0;
};

bool LauncherReadProcInfo(sLONG inPid, LauncherProcInfo& outInfo)
{
    std::ifstream file("/proc/" + std::to_string(inPid) + "/stat");
    std::string line;
    if (!file || !std::getline(file, line))
        return false;
    // "pid (comm) state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime
    //  cutime cstime priority nice threads itrealvalue starttime ..."; comm may hold anything.
    size_t close = line.rfind(')');
    if (close == std::string::npos)
        return false;
    std::vector<std::string> fields;
    size_t pos = close + 2;
    while (pos < line.size()) {
        size_t end = line.find(' ', pos);
        if (end == std::string::npos)
            end = line.size();
        fields.push_back(line.substr(pos, end - pos));
        pos = end + 1;
    }
    // fields[0] is the state, [1] the parent, [19] the start time.
    if (fields.size() < 20)
        return false;
    if (fields[0] == "Z" || fields[0] == "X")
        return false;   // already ended, only waiting to be reaped
    outInfo.fParent = sLONG(std::strtol(fields[1].c_str(), nullptr, 10));
    outInfo.fStartTime = std::strtoull(fields[19].c_str(), nullptr, 10);
    return true;
}

// Every living descendant of a process, with its start time.
std::map<sLONG, unsigned long long> LauncherCollectDescendants(sLONG inRoot)
{
    std::multimap<sLONG, std::pair<sLONG, unsigned long long>> children;
    if (DIR* proc = ::opendir("/proc")) {
        while (struct dirent* entry = ::readdir(proc)) {
            char* end = nullptr;
            long pid = std::strtol(entry->d_name, &end, 10);
            if (end == entry->d_name || *end != 0 || pid <= 0)
                continue;
            LauncherProcInfo info;
            if (LauncherReadProcInfo(sLONG(pid), info))
                children.emplace(info.fParent, std::make_pair(sLONG(pid), info.fStartTime));
        }
        ::closedir(proc);
    }
    std::map<sLONG, unsigned long long> found;
    std::vector<sLONG> pending{inRoot};
    while (!pending.empty()) {
        sLONG parent = pending.back();
        pending.pop_back();
        auto range = children.equal_range(parent);
        for (auto it = range.first; it != range.second; ++it)
            if (found.emplace(it->second.first, it->second.second).second)
                pending.push_back(it->second.first);
    }
    return found;
}

// Signals a process from the list only while it is still the same process.
void LauncherSignalIfSame(sLONG inPid, unsigned long long inStartTime, int inSignal)
{
    LauncherProcInfo info;
    if (LauncherReadProcInfo(inPid, info) && info.fStartTime == inStartTime)
        ::kill(pid_t(inPid), inSignal);
}

}  // namespace

VProcessLauncher::VProcessLauncher() = default;

VProcessLauncher::~VProcessLauncher()
{
    if (fRunning) {
        CloseStandardInput();
        if (fWaitClosingChild)
            _WaitForExit(fTimeout);
        else
            _Reap(false);
    }
    _CloseAll();
}

void VProcessLauncher::SetEnvironmentVariables(const VEnvironmentVariables& inVariables)
{
    for (const auto& [name, value] : inVariables.GetVariables())
        fEnvironment.SetVariable(name, value);
}

VError VProcessLauncher::SplitCommandLine(const VString& inCommandLine, VectorOfVString& outWords)
{
    std::u16string_view text = inCommandLine.View();
    VectorOfVString words;
    std::u16string word;
    bool inWord = false;
    size_t i = 0;
    while (i < text.size()) {
        char16_t c = text[i];
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
            if (inWord) {
                words.emplace_back(std::u16string_view(word));
                word.clear();
                inWord = false;
            }
            ++i;
            continue;
        }
        inWord = true;
        if (c == u'\'') {
            size_t close = text.find(u'\'', i + 1);
            if (close == std::u16string_view::npos)
                return vThrowError(VE_PROCESS_BAD_COMMAND_LINE, inCommandLine);
            word.append(text.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (c == u'"') {
            ++i;
            bool closed = false;
            while (i < text.size()) {
                char16_t d = text[i];
                if (d == u'"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (d == u'\\' && i + 1 < text.size() && (text[i + 1] == u'"' || text[i + 1] == u'\\')) {
                    word.push_back(text[i + 1]);
                    i += 2;
                    continue;
                }
                word.push_back(d);
                ++i;
            }
            if (!closed)
                return vThrowError(VE_PROCESS_BAD_COMMAND_LINE, inCommandLine);
        } else if (c == u'\\' && i + 1 < text.size()) {
            word.push_back(text[i + 1]);
            i += 2;
        } else {
            word.push_back(c);
            ++i;
        }
    }
    if (inWord)
        words.emplace_back(std::u16string_view(word));
    if (words.empty())
        return vThrowError(VE_PROCESS_BAD_COMMAND_LINE, inCommandLine);
    outWords = std::move(words);
    return VE_OK;
}

VError VProcessLauncher::CreateArgumentsFromFullCommandLine(const VString& inCommandLine)
{
    VectorOfVString words;
    VError error = SplitCommandLine(inCommandLine, words);
    if (error != VE_OK)
        return error;
    fBinaryPath = words.front();
    fArguments = std::move(words);
    return VE_OK;
}

VError VProcessLauncher::Start()
{
    if (IsRunning())
        return vThrowError(VE_PROCESS_ALREADY_RUNNING);
    if (fBinaryPath.IsEmpty())
        return vThrowError(VE_PROCESS_NO_PROGRAM);

    // Everything the child receives, checked before anything is created: a zero character would
    // silently cut a text, and a variable name with "=" would change what the child reads.
    std::string binary = fBinaryPath.ToUTF8();
    if (LauncherHasZero(binary))
        return vThrowError(VE_PROCESS_BAD_ARGUMENT, fBinaryPath);
    std::vector<std::string> arguments;
    if (fArguments.empty())
        arguments.push_back(binary);
    for (const VString& argument : fArguments) {
        arguments.push_back(argument.ToUTF8());
        if (LauncherHasZero(arguments.back()))
            return vThrowError(VE_PROCESS_BAD_ARGUMENT, argument);
    }
    std::map<std::string, std::string> overrides;
    for (const auto& [name, value] : fEnvironment.GetVariables()) {
        std::string utf8Name = name.ToUTF8();
        std::string utf8Value = value.ToUTF8();
        if (utf8Name.empty() || utf8Name.find('=') != std::string::npos || LauncherHasZero(utf8Name) ||
            LauncherHasZero(utf8Value))
            return vThrowError(VE_PROCESS_BAD_ARGUMENT, name);
        overrides[utf8Name] = utf8Value;
    }
    std::string directory = fDefaultDirectory.ToUTF8();
    if (LauncherHasZero(directory))
        return vThrowError(VE_PROCESS_BAD_ARGUMENT, fDefaultDirectory);

    std::vector<std::string> environment;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const char* equal = std::strchr(*entry, '=');
        std::string name = equal != nullptr ? std::string(*entry, equal - *entry) : std::string(*entry);
        if (overrides.count(name) == 0)
            environment.emplace_back(*entry);
    }
    for (const auto& [name, value] : overrides)
        environment.push_back(name + "=" + value);

    // A new run starts clean.
    _CloseAll();
    fOutputBuffer = PipeBuffer();
    fErrorBuffer = PipeBuffer();
    fExitStatus = -1;
    fPid = 0;

    int inputPipe[2] = {-1, -1}, outputPipe[2] = {-1, -1}, errorPipe[2] = {-1, -1};
    auto closePipes = [&]() {
        for (int* fds : {inputPipe, outputPipe, errorPipe}) {
            LauncherClose(fds[0]);
            LauncherClose(fds[1]);
        }
    };
    if ((fRedirectInput && ::pipe2(inputPipe, O_CLOEXEC) != 0) || (fRedirectOutput && ::pipe2(outputPipe, O_CLOEXEC) != 0) ||
        (fRedirectError && ::pipe2(errorPipe, O_CLOEXEC) != 0)) {
        int savedErrno = errno;
        closePipes();
        return vThrowNativeError(VE_PROCESS_CANNOT_CREATE_PIPE, savedErrno);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (fRedirectInput)
        posix_spawn_file_actions_adddup2(&actions, inputPipe[0], STDIN_FILENO);
    if (fRedirectOutput)
        posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDOUT_FILENO);
    if (fRedirectError)
        posix_spawn_file_actions_adddup2(&actions, errorPipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    // Ignored signals survive exec; the child must not inherit our choice for SIGPIPE and the like.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGCHLD, SIGUSR1, SIGUSR2, SIGALRM, SIGTSTP, SIGTTIN, SIGTTOU})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigdefault(&attributes, &defaults);

    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    int result = binary.find('/') != std::string::npos
                     ? posix_spawn(&pid, binary.c_str(), &actions, &attributes, argv.data(), envp.data())
                     : posix_spawnp(&pid, binary.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);

    if (result != 0) {
        closePipes();
        VErrorBase* error = new VErrorBase(VE_PROCESS_CANNOT_START, result);
        error->SetParameter("path", fBinaryPath);
        vThrowError(error);
        error->Release();
        return VE_PROCESS_CANNOT_START;
    }

    LauncherClose(inputPipe[0]);
    LauncherClose(outputPipe[1]);
    LauncherClose(errorPipe[1]);
    fInputFd = inputPipe[1];
    fOutputFd = outputPipe[0];
    fErrorFd = errorPipe[0];
    for (int fd : {fInputFd, fOutputFd, fErrorFd})
        if (fd >= 0)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    fPid = sLONG(pid);
    fRunning = true;
    return VE_OK;
}

bool VProcessLauncher::IsRunning()
{
    if (fRunning)
        _Reap(false);
    return fRunning;
}

void VProcessLauncher::_Reap(bool inBlocking)
{
    if (!fRunning)
        return;
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(pid_t(fPid), &status, inBlocking ? 0 : WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == pid_t(fPid)) {
        fRunning = false;
        if (WIFEXITED(status))
            fExitStatus = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            fExitStatus = 128 + WTERMSIG(status);
    } else if (result < 0) {
        // Reaped elsewhere (or SIGCHLD is ignored): it has ended, its status is lost.
        fRunning = false;
    }
}

bool VProcessLauncher::_Pump(sLONG inWaitMilliseconds, bool inWantWrite)
{
    struct pollfd fds[3];
    int* owners[3];
    nfds_t count = 0;
    for (int* fd : {&fOutputFd, &fErrorFd}) {
        if (*fd >= 0) {
            fds[count] = {*fd, POLLIN, 0};
            owners[count++] = fd;
        }
    }
    nfds_t writeIndex = count;
    if (inWantWrite && fInputFd >= 0) {
        fds[count] = {fInputFd, POLLOUT, 0};
        owners[count++] = &fInputFd;
    }

    int ready = ::poll(count != 0 ? fds : nullptr, count, inWaitMilliseconds < 0 ? -1 : inWaitMilliseconds);
    if (ready <= 0)
        return false;

    bool writable = false;
    for (nfds_t i = 0; i < count; ++i) {
        if (fds[i].revents == 0)
            continue;
        if (i == writeIndex) {
            writable = true;   // POLLERR or POLLHUP too: the write will tell
            continue;
        }
        PipeBuffer& buffer = owners[i] == &fOutputFd ? fOutputBuffer : fErrorBuffer;
        // Read straight into the buffer: a fiber's stack is too small for a large chunk.
        constexpr size_t kChunk = 16384;
        for (;;) {
            size_t used = buffer.fData.size();
            buffer.fData.resize(used + kChunk);
            ssize_t got = ::read(*owners[i], buffer.fData.data() + used, kChunk);
            int savedErrno = errno;
            buffer.fData.resize(used + (got > 0 ? size_t(got) : 0));
            if (got > 0)
                continue;
            if (got < 0 && savedErrno == EINTR)
                continue;
            if (got == 0 || (savedErrno != EAGAIN && savedErrno != EWOULDBLOCK))
                LauncherClose(*owners[i]);
            break;
        }
    }
    return writable;
}

VError VProcessLauncher::WriteToChild(const void* inData, VSize inSize)
{
    if (fInputFd < 0)
        return vThrowError(VE_PROCESS_CANNOT_WRITE);
    const char* data = static_cast<const char*>(inData);
    VSize left = inSize;
    LauncherDeadline deadline(fTimeout);
    while (left > 0) {
        ssize_t written = LauncherWriteNoSigPipe(fInputFd, data, left);
        if (written > 0) {
            data += written;
            left -= VSize(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (deadline.IsOver())
                return vThrowError(VE_PROCESS_TIMEOUT);
            // Wait for room, reading what the child writes meanwhile.
            _Pump(deadline.Slice(100), true);
            continue;
        }
        return vThrowNativeError(VE_PROCESS_CANNOT_WRITE, errno);
    }
    return VE_OK;
}

void VProcessLauncher::CloseStandardInput()
{
    LauncherClose(fInputFd);
}

sLONG VProcessLauncher::_Take(PipeBuffer& ioBuffer, const int& inFd, void* outBuffer, VSize inSize,
                              sLONG inWaitMilliseconds)
{
    if (ioBuffer.fTaken == ioBuffer.fData.size() && inFd >= 0)
        _Pump(inWaitMilliseconds, false);
    size_t available = ioBuffer.fData.size() - ioBuffer.fTaken;
    if (available == 0) {
        ioBuffer = PipeBuffer();
        return inFd >= 0 ? 0 : -1;
    }
    size_t count = std::min<size_t>(available, std::min<VSize>(inSize, VSize(MaxLongInt)));
    std::memcpy(outBuffer, ioBuffer.fData.data() + ioBuffer.fTaken, count);
    ioBuffer.fTaken += count;
    // Drop what was handed out once it is most of the buffer, so taking stays linear.
    if (ioBuffer.fTaken > 65536 && ioBuffer.fTaken * 2 > ioBuffer.fData.size()) {
        ioBuffer.fData.erase(0, ioBuffer.fTaken);
        ioBuffer.fTaken = 0;
    }
    return sLONG(count);
}

sLONG VProcessLauncher::ReadFromChild(void* outBuffer, VSize inSize, sLONG inWaitMilliseconds)
{
    return _Take(fOutputBuffer, fOutputFd, outBuffer, inSize, inWaitMilliseconds);
}

sLONG VProcessLauncher::ReadErrorFromChild(void* outBuffer, VSize inSize, sLONG inWaitMilliseconds)
{
    return _Take(fErrorBuffer, fErrorFd, outBuffer, inSize, inWaitMilliseconds);
}

bool VProcessLauncher::_WaitForExit(sLONG inMilliseconds)
{
    LauncherDeadline deadline(inMilliseconds);
    for (;;) {
        _Reap(false);
        if (!fRunning)
            return true;
        if (deadline.IsOver())
            return false;
        // Draining the pipes is also what lets a chatty child reach its end.
        _Pump(deadline.Slice(10), false);
    }
}

bool VProcessLauncher::_Kill(bool inForce)
{
    _Reap(false);
    if (!fRunning)
        return true;

    // The tree is listed before anything is signalled: once the child is gone its children are
    // handed to another parent and can no longer be found from it.
    std::map<sLONG, unsigned long long> descendants;
    if (fKillTree)
        descendants = LauncherCollectDescendants(fPid);

    auto signalAll = [&](int inSignal) {
        if (fRunning)
            ::kill(pid_t(fPid), inSignal);
        if (fKillTree) {
            ::kill(-pid_t(fPid), inSignal);   // the child's process group
            for (const auto& [pid, startTime] : descendants)
                LauncherSignalIfSame(pid, startTime, inSignal);
        }
    };

    if (!inForce) {
        signalAll(SIGTERM);
        _WaitForExit(kLauncherKillGraceMs);
        // Children that outlived the grace (or ignored SIGTERM) are ended now.
        if (fKillTree || fRunning)
            signalAll(SIGKILL);
    } else {
        signalAll(SIGKILL);
    }
    _Reap(true);
    return !fRunning;
}

VError VProcessLauncher::Shutdown(bool inKill, bool inForce)
{
    CloseStandardInput();
    if (!IsRunning())
        return VE_OK;
    if (inKill)
        return _Kill(inForce) ? VE_OK : vThrowError(VE_PROCESS_CANNOT_KILL);
    if (fWaitClosingChild && !_WaitForExit(fTimeout))
        return vThrowError(VE_PROCESS_TIMEOUT);
    return VE_OK;
}

VError VProcessLauncher::Execute(VMemoryBuffer* outStandardOutput, VMemoryBuffer* outStandardError, sLONG* outExitStatus)
{
    VError error = Start();
    if (error != VE_OK)
        return error;
    CloseStandardInput();

    LauncherDeadline deadline(fTimeout);
    while ((fOutputFd >= 0 || fErrorFd >= 0) && !deadline.IsOver()) {
        _Pump(deadline.Slice(100), false);
        _Reap(false);
        if (!fRunning) {
            // The child has ended; a process it left behind may hold the pipes open forever, so
            // only what is already in them is taken.
            size_t drained;
            do {
                drained = fOutputBuffer.fData.size() + fErrorBuffer.fData.size();
                _Pump(0, false);
            } while (drained != fOutputBuffer.fData.size() + fErrorBuffer.fData.size());
            break;
        }
    }
    bool unlimited = fTimeout < 0 || fTimeout == MaxLongInt;
    if (!_WaitForExit(unlimited ? -1 : deadline.Slice(MaxLongInt))) {
        bool killTree = fKillTree;
        fKillTree = true;
        _Kill(true);
        fKillTree = killTree;
        error = vThrowError(VE_PROCESS_TIMEOUT);
    }
    // Whatever is still in the pipes after the end (a descendant may keep them open) is left.
    for (auto [buffer, out] : {std::make_pair(&fOutputBuffer, outStandardOutput), std::make_pair(&fErrorBuffer, outStandardError)}) {
        if (out != nullptr) {
            out->SetSize(0);
            out->PutDataAmortized(0, buffer->fData.data() + buffer->fTaken, buffer->fData.size() - buffer->fTaken);
        }
        *buffer = PipeBuffer();
    }
    _CloseAll();
    if (outExitStatus != nullptr)
        *outExitStatus = fExitStatus;
    return error;
}

VError VProcessLauncher::ExecuteCommandLine(const VString& inCommandLine, sLONG* outExitStatus,
                                            VMemoryBuffer* outStandardOutput, VMemoryBuffer* outStandardError)
{
    if (outExitStatus != nullptr)
        *outExitStatus = -1;
    VProcessLauncher launcher;
    VError error = launcher.CreateArgumentsFromFullCommandLine(inCommandLine);
    if (error != VE_OK)
        return error;
    return launcher.Execute(outStandardOutput, outStandardError, outExitStatus);
}

bool VProcessLauncher::KillProcess(sLONG inPid)
{
    if (inPid < 2 || pid_t(inPid) == ::getpid())
        return false;
    return ::kill(pid_t(inPid), SIGKILL) == 0;
}

void VProcessLauncher::_CloseAll()
{
    LauncherClose(fInputFd);
    LauncherClose(fOutputFd);
    LauncherClose(fErrorFd);
}

}  // namespace qov
