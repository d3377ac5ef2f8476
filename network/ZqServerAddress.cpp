// Server address records: parsed and resolved address texts.
#include "network/ZqServerAddress.h"
#include "network/ZqNetworkLayer.h"

#include <netdb.h>
#include <sys/socket.h>
#include <arpa/inet.h>

#include <cstdlib>

using namespace qov;

namespace {

struct ServerAddressRecord {
    std::string fIP;
    int32_t fPort = 0;
    bool fSSL = false;
};

bool ParsePort(const std::string& inText, int32_t& outPort)
{
    if (inText.empty() || inText.size() > 5 || inText.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long port = std::strtol(inText.c_str(), nullptr, 10);
    if (port <= 0 || port > 65535)
        return false;
    outPort = int32_t(port);
    return true;
}

}  // namespace

bool ParseServerAddressText(const VString& inText, ZqServerAddressText& outAddress)
{
    outAddress = ZqServerAddressText();
    std::string text = inText.ToUTF8();
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.erase(0, 1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    if (!text.empty() && text.front() == '^') {
        outAddress.fSSL = true;
        text.erase(0, 1);
    }
    if (text.empty())
        return false;
    if (text.front() == '[') {   // [v6] or [v6]:port
        const size_t close = text.find(']');
        if (close == std::string::npos || close == 1)
            return false;
        outAddress.fHost = text.substr(1, close - 1);
        const std::string rest = text.substr(close + 1);
        if (rest.empty())
            return true;
        return rest.front() == ':' && ParsePort(rest.substr(1), outAddress.fPort);
    }
    const size_t colon = text.find(':');
    if (colon != std::string::npos && text.find(':', colon + 1) != std::string::npos) {
        outAddress.fHost = text;   // a bare IPv6 address carries no port
        return true;
    }
    if (colon == std::string::npos) {
        outAddress.fHost = text;
        return true;
    }
    outAddress.fHost = text.substr(0, colon);
    return !outAddress.fHost.empty() && ParsePort(text.substr(colon + 1), outAddress.fPort);
}

int16_t findAddrComm(const VString& inAddress, char** outRecord, bool /*inWithTimeout*/, int32_t inDefaultPort)
{
    if (outRecord == nullptr)
        return kErrBadServerAddress;
    *outRecord = nullptr;
    ZqServerAddressText parsed;
    if (!ParseServerAddressText(inAddress, parsed))
        return kErrBadServerAddress;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(parsed.fHost.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return kErrServerNotFound;
    char ip[INET6_ADDRSTRLEN] = {};
    if (found->ai_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, ip, sizeof(ip));
    else
        ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(found->ai_addr)->sin6_addr, ip, sizeof(ip));
    ::freeaddrinfo(found);
    auto* record = new ServerAddressRecord;
    record->fIP = ip;
    record->fPort = parsed.fPort >= 0 ? parsed.fPort : inDefaultPort >= 0 ? inDefaultPort : GetServerPortNumber();
    record->fSSL = parsed.fSSL;
    *outRecord = reinterpret_cast<char*>(record);
    return 0;
}

int16_t DuplicateFindAddrPtr(char** ioRecord)
{
    if (ioRecord != nullptr && *ioRecord != nullptr)
        *ioRecord = reinterpret_cast<char*>(new ServerAddressRecord(*reinterpret_cast<ServerAddressRecord*>(*ioRecord)));
    return 0;
}

int16_t freefindAddrPtr(char* inRecord, bool /*inForce*/)
{
    delete reinterpret_cast<ServerAddressRecord*>(inRecord);
    return 0;
}

std::string GetServerAddressHost(const char* inRecord)
{
    return inRecord != nullptr ? reinterpret_cast<const ServerAddressRecord*>(inRecord)->fIP : std::string();
}

int32_t GetServerAddressPort(const char* inRecord)
{
    return inRecord != nullptr ? reinterpret_cast<const ServerAddressRecord*>(inRecord)->fPort : 0;
}

bool GetServerAddressSSL(const char* inRecord)
{
    return inRecord != nullptr && reinterpret_cast<const ServerAddressRecord*>(inRecord)->fSSL;
}
