// The web server's live settings.
#include "web/VWebSettings.h"

#include <algorithm>

std::atomic<qov::sLONG> WEB_POOL_MIN{0};
std::atomic<qov::sLONG> WEB_POOL_MAX{10};

VWebServer& VWebServer::Get()
{
    static VWebServer sInstance;
    return sInstance;
}

qov::sLONG VWebSettings::GetListeningPortNumber(bool inRemote) const
{
    std::lock_guard<std::mutex> lock(fLock);
    return inRemote ? fRemotePort : fPort;
}

void VWebSettings::SetListeningPortNumber(qov::sLONG inPort, bool inRemote)
{
    std::lock_guard<std::mutex> lock(fLock);
    (inRemote ? fRemotePort : fPort) = inPort;
}

qov::VString VWebSettings::GetListeningIPAddress() const
{
    std::lock_guard<std::mutex> lock(fLock);
    return fAddress;
}

void VWebSettings::SetListeningIPAddress(const qov::VString& inAddress)
{
    std::lock_guard<std::mutex> lock(fLock);
    fAddress = inAddress;
}

qov::CharSet VWebSettings::GetDefaultCharSet() const
{
    std::lock_guard<std::mutex> lock(fLock);
    return fCharSet;
}

void VWebSettings::SetDefaultCharSet(qov::CharSet inCharSet)
{
    std::lock_guard<std::mutex> lock(fLock);
    fCharSet = inCharSet;
}

qov::sLONG VWebSettings::GetMaxWebProcessesCount() const
{
    std::lock_guard<std::mutex> lock(fLock);
    return fMaxProcesses;
}

void VWebSettings::SetMaxWebProcessesCount(qov::sLONG inCount)
{
    std::lock_guard<std::mutex> lock(fLock);
    fMaxProcesses = inCount;
}

qov::sLONG VWebSettings::GetLogFormat() const
{
    std::lock_guard<std::mutex> lock(fLock);
    return fLogFormat;
}

void VWebSettings::SetLogFormat(qov::sLONG inFormat)
{
    std::lock_guard<std::mutex> lock(fLock);
    fLogFormat = inFormat;
}

qov::sLONG VWebSettings::GetHTTPSPortNumber() const
{
    std::lock_guard<std::mutex> lock(fLock);
    return fHTTPSPort;
}

void VWebSettings::SetHTTPSPortNumber(qov::sLONG inPort)
{
    std::lock_guard<std::mutex> lock(fLock);
    fHTTPSPort = inPort;
}

qov::sLONG VWebSettings::GetHTTPCompressionLevel() const
{
    std::lock_guard<std::mutex> lock(fLock);
    return fCompressionLevel;
}

void VWebSettings::SetHTTPCompressionLevel(qov::sLONG inLevel)
{
    std::lock_guard<std::mutex> lock(fLock);
    fCompressionLevel = (inLevel >= 1 && inLevel <= 9) ? inLevel : -1;
}

qov::sLONG VWebSettings::GetHTTPCompressionMinThreshold() const
{
    std::lock_guard<std::mutex> lock(fLock);
    return fCompressionThreshold;
}

void VWebSettings::SetHTTPCompressionMinThreshold(qov::sLONG inBytes)
{
    std::lock_guard<std::mutex> lock(fLock);
    fCompressionThreshold = inBytes;
}

qov::sLONG VWebSettings::GetLogMaxNumberToKeep() const
{
    std::lock_guard<std::mutex> lock(fLock);
    return fLogMaxNumber;
}

void VWebSettings::SetLogMaxNumberToKeep(qov::sLONG inCount)
{
    std::lock_guard<std::mutex> lock(fLock);
    fLogMaxNumber = inCount;
}

qov::sLONG VWebSettings::GetMaxIncomingDataSize() const
{
    std::lock_guard<std::mutex> lock(fLock);
    return fMaxIncoming;
}

void VWebSettings::SetMaxIncomingDataSize(qov::sLONG inSize)
{
    std::lock_guard<std::mutex> lock(fLock);
    fMaxIncoming = std::max(inSize, kMinIncomingDataSize);
}
