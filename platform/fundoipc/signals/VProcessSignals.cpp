// Signal handling through a self-pipe and a watcher thread.
#include "platform/fundoipc/signals/VProcessSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundoipc/VFundoIPCErrors.h"

namespace qov {

namespace {

sigset_t InterruptSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    return set;
}

// The write end is read by the signal handler, so it lives in a plain atomic, not in the object.
std::atomic<int> sSignalsWakeFd{-1};

// Only what is async-signal-safe: one byte (the signal number) into the pipe.
extern "C" void SignalsOnSignal(int inSignal)
{
    int savedErrno = errno;
    int fd = sSignalsWakeFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        unsigned char byte = static_cast<unsigned char>(inSignal);
        ssize_t ignored = ::write(fd, &byte, 1);
        (void)ignored;
    }
    errno = savedErrno;
}

class SignalsWatcher {
public:
    ~SignalsWatcher()
    {
        std::lock_guard<std::mutex> lock(fMutex);
        struct sigaction action = {};
        action.sa_handler = SIG_DFL;
        if (fHandler.load() != nullptr)
            ::sigaction(SIGINT, &action, nullptr);
        _Stop();
    }

    VError SetHandler(VProcessSignals::Handler inHandler)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (inHandler != nullptr && !_Start())
            return vThrowNativeError(VE_SIGNAL_CANNOT_INSTALL, errno);
        fHandler.store(inHandler);
        struct sigaction action = {};
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        action.sa_handler = inHandler != nullptr ? SignalsOnSignal : SIG_DFL;
        if (::sigaction(SIGINT, &action, nullptr) != 0)
            return vThrowNativeError(VE_SIGNAL_CANNOT_INSTALL, errno);
        // An interrupt held until now is delivered here, to the handler just installed.
        if (inHandler != nullptr) {
            const sigset_t interrupt = InterruptSignalSet();
            if (int error = ::pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr); error != 0)
                return vThrowNativeError(VE_SIGNAL_CANNOT_INSTALL, error);
        }
        return VE_OK;
    }

private:
    bool _Start()
    {
        if (fThread.joinable())
            return true;
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        // A burst of signals must never block the handler: extra bytes are simply dropped.
        ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
        fReadFd = fds[0];
        sSignalsWakeFd.store(fds[1]);
        fThread = std::thread([this] { _Run(); });
        return true;
    }

    void _Stop()
    {
        if (!fThread.joinable())
            return;
        int fd = sSignalsWakeFd.exchange(-1);
        unsigned char stop = 0;
        ssize_t ignored = ::write(fd, &stop, 1);
        (void)ignored;
        if (fThread.get_id() == std::this_thread::get_id())
            fThread.detach();   // the program is ending from inside a handler
        else
            fThread.join();
        ::close(fd);
        ::close(fReadFd);
        fReadFd = -1;
    }

    void _Run()
    {
        for (;;) {
            unsigned char byte = 0;
            ssize_t got = ::read(fReadFd, &byte, 1);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0 || byte == 0)
                return;
            if (VProcessSignals::Handler handler = fHandler.load())
                handler(int(byte));
        }
    }

    std::mutex fMutex;
    std::atomic<VProcessSignals::Handler> fHandler{nullptr};
    std::thread fThread;
    int fReadFd = -1;
};

SignalsWatcher& SignalsWatcherGet()
{
    static SignalsWatcher sWatcher;
    return sWatcher;
}

}  // namespace

VError VProcessSignals::IgnoreBrokenPipe()
{
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_IGN;
    if (::sigaction(SIGPIPE, &action, nullptr) != 0)
        return vThrowNativeError(VE_SIGNAL_CANNOT_INSTALL, errno);
    return VE_OK;
}

VError VProcessSignals::SetInterruptHandler(Handler inHandler)
{
    return SignalsWatcherGet().SetHandler(inHandler);
}

VError VProcessSignals::HoldInterrupt()
{
    // A blocked signal stays pending even while its action is to ignore it: it is delivered once
    // unblocked, under the action then in place.
    const sigset_t interrupt = InterruptSignalSet();
    if (int error = ::pthread_sigmask(SIG_BLOCK, &interrupt, nullptr); error != 0)
        return vThrowNativeError(VE_SIGNAL_CANNOT_INSTALL, error);
    return VE_OK;
}

}  // namespace qov
