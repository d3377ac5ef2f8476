// The live settings of the web server: what the running server uses now, changed by the language's
// database parameters and by the settings pages. Stored settings are the database's; these are
// the values in force.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/fundo/base/Types.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/strings/VStringTypes.h"

class VWebSettings {
public:
    static constexpr qov::sLONG kDefaultPort = 80;
    static constexpr qov::sLONG kDefaultHTTPSPort = 443;

    // The listening port of the local server (remote false) or of the server of a remote client
    // (remote true).
    qov::sLONG GetListeningPortNumber(bool inRemote) const;
    void SetListeningPortNumber(qov::sLONG inPort, bool inRemote);
    // The listening address as text ("" or "0.0.0.0": every address).
    qov::VString GetListeningIPAddress() const;
    void SetListeningIPAddress(const qov::VString& inAddress);
    qov::CharSet GetDefaultCharSet() const;
    void SetDefaultCharSet(qov::CharSet inCharSet);
    qov::sLONG GetMaxWebProcessesCount() const;
    void SetMaxWebProcessesCount(qov::sLONG inCount);
    qov::sLONG GetMaxIncomingDataSize() const;
    // Values below the smallest size the server accepts are raised to it.
    void SetMaxIncomingDataSize(qov::sLONG inSize);
    qov::sLONG GetLogFormat() const;
    void SetLogFormat(qov::sLONG inFormat);
    qov::sLONG GetHTTPSPortNumber() const;
    void SetHTTPSPortNumber(qov::sLONG inPort);
    // 1 to 9, or -1 for the default level.
    qov::sLONG GetHTTPCompressionLevel() const;
    void SetHTTPCompressionLevel(qov::sLONG inLevel);
    qov::sLONG GetHTTPCompressionMinThreshold() const;
    void SetHTTPCompressionMinThreshold(qov::sLONG inBytes);
    qov::sLONG GetLogMaxNumberToKeep() const;
    void SetLogMaxNumberToKeep(qov::sLONG inCount);

    static constexpr qov::sLONG kMinIncomingDataSize = 100000;

private:
    mutable std::mutex fLock;
    qov::sLONG fPort = kDefaultPort;
    qov::sLONG fRemotePort = kDefaultPort;
    qov::VString fAddress;
    qov::CharSet fCharSet = qov::VTC_UTF_8;
    qov::sLONG fMaxProcesses = 100;
    qov::sLONG fMaxIncoming = 2147483647;
    qov::sLONG fLogFormat = 0;
    qov::sLONG fHTTPSPort = kDefaultHTTPSPort;
    qov::sLONG fCompressionLevel = -1;
    qov::sLONG fCompressionThreshold = 1024;
    qov::sLONG fLogMaxNumber = 0;
};

class VWebServer {
public:
    // The program's web server.
    static VWebServer& Get();
    VWebSettings& GetSettings() { return fSettings; }

private:
    VWebSettings fSettings;
};

// The live minimum and maximum of pooled web processes.
extern std::atomic<qov::sLONG> WEB_POOL_MIN;
extern std::atomic<qov::sLONG> WEB_POOL_MAX;
