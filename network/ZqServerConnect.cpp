// TCP connections to a database server, tried again while nothing accepts them.
#include "network/ZqServerConnect.h"

#include <boost/asio.hpp>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/fundo/progress/VProgressIndicator.h"

using namespace qov;
namespace asio = boost::asio;

namespace {

class AsioServerSocket : public VZqServerSocket {
public:
    AsioServerSocket(std::unique_ptr<asio::io_context> inContext, std::unique_ptr<asio::ip::tcp::socket> inSocket, bool inSSL)
        : fContext(std::move(inContext)), fSocket(std::move(inSocket)), fSSL(inSSL)
    {
    }
    bool IsOpen() const override { return fSocket->is_open(); }
    bool UsesSSL() const override { return fSSL; }

private:
    std::unique_ptr<asio::io_context> fContext;
    std::unique_ptr<asio::ip::tcp::socket> fSocket;
    bool fSSL;
};

// One attempt within the time left: true when the server accepted.
bool TryConnect(asio::io_context& ioContext, asio::ip::tcp::socket& ioSocket, const asio::ip::tcp::endpoint& inEndpoint,
                std::chrono::milliseconds inTimeLeft)
{
    boost::system::error_code result = asio::error::would_block;
    ioSocket.async_connect(inEndpoint, [&](const boost::system::error_code& inError) { result = inError; });
    ioContext.restart();
    ioContext.run_for(inTimeLeft);
    if (result == asio::error::would_block) {   // no answer in time
        boost::system::error_code ignored;
        ioSocket.close(ignored);
        ioContext.restart();
        ioContext.run();
        return false;
    }
    if (result) {
        boost::system::error_code ignored;
        ioSocket.close(ignored);
        return false;
    }
    return true;
}

}  // namespace

int16_t connectZqServer(const VString& inServerPath, char** ioAddress, VProgressIndicator* inProgress,
                        std::unique_ptr<VZqServerSocket>* outSocket, const ZqConnectTiming& inTiming)
{
    if (outSocket != nullptr)
        outSocket->reset();
    if (ioAddress == nullptr)
        return kErrBadServerAddress;
    if (*ioAddress == nullptr) {
        const int16_t found = findAddrComm(inServerPath, ioAddress, true);
        if (found != 0)
            return found;
    }
    boost::system::error_code error;
    const asio::ip::address ip = asio::ip::make_address(GetServerAddressHost(*ioAddress), error);
    if (error)
        return kErrBadServerAddress;
    const asio::ip::tcp::endpoint endpoint(ip, uint16_t(GetServerAddressPort(*ioAddress)));

    auto context = std::make_unique<asio::io_context>();
    auto socket = std::make_unique<asio::ip::tcp::socket>(*context);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(inTiming.fTotalMilliseconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (TryConnect(*context, *socket, endpoint, std::max(left, std::chrono::milliseconds(1)))) {
            if (outSocket != nullptr)
                *outSocket = std::make_unique<AsioServerSocket>(std::move(context), std::move(socket),
                                                                GetServerAddressSSL(*ioAddress));
            return 0;
        }
        // Nothing accepted: again after the retry delay, while time is left and the user waits.
        if (inProgress != nullptr && inProgress->IsInterrupted())
            return kErrServerNotFound;
        if (std::chrono::steady_clock::now() + std::chrono::milliseconds(inTiming.fRetryMilliseconds) >= deadline)
            return kErrServerNotFound;
        std::this_thread::sleep_for(std::chrono::milliseconds(inTiming.fRetryMilliseconds));
    }
}

bool ZqServerUsesSSL(const char* inAddressRecord, bool inServerAsksSSL)
{
    return GetServerAddressSSL(inAddressRecord) || inServerAsksSSL;
}
