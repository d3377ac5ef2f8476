// The network layer's settings.
#include "network/ZqNetworkLayer.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>

#include "network/VZqRequest.h"
#include "network/ZqServerAddress.h"

namespace {

std::atomic<int32_t> sServerPort{kDefaultServerPort};
std::atomic<int32_t> sTimeOutMilliseconds{kDefaultNetworkTimeOutSeconds * 1000};
std::mutex sStartLock;
bool sStarted = false;

}  // namespace

int16_t initcommcode()
{
    std::lock_guard<std::mutex> lock(sStartLock);
    if (sStarted)
        return 0;
    sStarted = true;
    sServerPort = kDefaultServerPort;
    sTimeOutMilliseconds = kDefaultNetworkTimeOutSeconds * 1000;
    VZqRequest::SetConnectionFailedFatally(false);
    return 0;
}

void ZqNetworkLayerDidEnd()
{
    std::lock_guard<std::mutex> lock(sStartLock);
    sStarted = false;
}

void NC_SetTimeOut(int32_t inSeconds)
{
    const int64_t seconds = inSeconds > 0 ? inSeconds : 1;
    sTimeOutMilliseconds = int32_t(std::min<int64_t>(seconds * 1000, INT32_MAX));
}

int32_t NC_GetTimeOutMilliseconds()
{
    return sTimeOutMilliseconds;
}

int16_t SetServerPortNumber(int32_t inPort)
{
    if (inPort < 1 || inPort > 65535)
        return kErrBadServerAddress;
    sServerPort = inPort;
    return 0;
}

int16_t GetServerPortNumber(int32_t* outPort)
{
    if (outPort != nullptr)
        *outPort = sServerPort;
    return 0;
}

int32_t GetServerPortNumber()
{
    return sServerPort;
}
