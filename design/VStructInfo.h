// Structure-change notices: a client tells its server that it changed part of the structure
// (users, groups, menus ...) so that the server and the other clients reload it.
#pragma once

#include <cstdint>

// The request that carries a notice: five longs, in the connection's byte order: the action, the
// object's id, its group id, a table number and a parameter. The reply is not read.
constexpr int16_t kZqRequestStructureChange = 70;

// The notices' actions.
enum : int32_t {
    kStructInfoUsersChanged = 0x70000,
    kStructInfoGroupsChanged = 0x70001,
    kStructInfoMenusChanged = 0x70002,
};

class VStructInfo {
public:
    // Sends the notice to the server; false when no connection could carry it.
    static bool Send(int32_t inAction, int32_t inID, int32_t inGroupID, int32_t inTableID, int32_t inParameter);
};
