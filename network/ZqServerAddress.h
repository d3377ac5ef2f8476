// The address record of a database server: the host and port a client connects to, and whether
// the connection is made over TLS. Client code holds it as an opaque handle.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fundo/strings/VString.h"

// Nothing accepted a connection at that address.
constexpr int16_t kErrServerNotFound = -10002;
// The address text is empty or cannot be read as host and port.
constexpr int16_t kErrBadServerAddress = -10001;

// Parsed form of an address text: "host", "host:port", "[v6]:port", "a.b.c.d:port", a leading
// "^" asking for TLS. A missing port is -1.
struct ZqServerAddressText {
    std::string fHost;
    int32_t fPort = -1;
    bool fSSL = false;
};
bool ParseServerAddressText(const qov::VString& inText, ZqServerAddressText& outAddress);

// Resolves an address text into a new address record (freed with freefindAddrPtr); a missing port
// takes inDefaultPort, or the network layer's server port (SetServerPortNumber) when that is -1.
// 0, or kErrBadServerAddress / kErrServerNotFound when the host is unknown.
int16_t findAddrComm(const qov::VString& inAddress, char** outRecord, bool inWithTimeout,
                     int32_t inDefaultPort = -1);
// Replaces a non-null record by a copy of it; 0.
int16_t DuplicateFindAddrPtr(char** ioRecord);
// Frees a record; null is ignored; 0.
int16_t freefindAddrPtr(char* inRecord, bool inForce = false);

// What a record holds.
std::string GetServerAddressHost(const char* inRecord);      // the resolved IP address
int32_t GetServerAddressPort(const char* inRecord);
bool GetServerAddressSSL(const char* inRecord);
