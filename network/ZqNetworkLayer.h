// The network layer's own settings: the time-out of its connections and the server port, the port
// a server is published on and a client connects to when an address names none. The program sets
// them when it starts (initcommcode, then NC_SetTimeOut and SetServerPortNumber); deinitcomm
// (VZqRequest.h) ends the layer when it quits.
#pragma once

#include <cstdint>

// The port used while nothing else is set.
constexpr int32_t kDefaultServerPort = 19813;
// The connection time-out while nothing else is set, in seconds.
constexpr int32_t kDefaultNetworkTimeOutSeconds = 60;

// Starts the network layer: the first call since the program began or since deinitcomm puts the
// time-out and the server port back to their defaults and forgets a connection failure; later
// calls change nothing. 0.
int16_t initcommcode();
// Called by deinitcomm: the next initcommcode starts the layer again.
void ZqNetworkLayerDidEnd();

// The connection time-out, given in seconds and kept in milliseconds; 0 or less counts as one
// second.
void NC_SetTimeOut(int32_t inSeconds);
int32_t NC_GetTimeOutMilliseconds();

// The server port: 0, or kErrBadServerAddress (-10001) for a port outside 1 to 65535, which
// leaves the port as it was.
int16_t SetServerPortNumber(int32_t inPort);
int16_t GetServerPortNumber(int32_t* outPort);
// The same, read directly.
int32_t GetServerPortNumber();
