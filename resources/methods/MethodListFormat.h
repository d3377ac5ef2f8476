// The stored form of the project method list ('TPZq') and of its older layout.
#pragma once

/*
** PROJECT METHOD LIST ('TPZq'), current layout
**
**   offset 0  int16   format marker, always -1
**   offset 2  int16   reserved (swapped as a 16-bit word, otherwise not read; 0 in new lists)
**   offset 4  int32   record count
**   offset 8  76 × count records (procrec below), in list order; spare bytes after the last
**             record are tolerated (a new list has one zeroed spare record: 84 bytes)
**
** Multi-byte fields are in the byte order of the structure that stores the resource (native in
** memory). The older layout (V6) has 44-byte records and no header:
**   0 name (length byte, up to 31 bytes), 32 int16 method id, 34 flags (bit 0 invisible, 1 SOAP,
**   2 WSDL, 3 NOT on the web, 4 trashed, 6 shared), 38 int16 owner group, 40 int16 access group.
*/

#include <cstdint>

#include "platform/fundo/base/Types.h"

constexpr qov::OsType kMethodListType = qov::FourCC("TPZq");
constexpr qov::OsType kMethodTokensType = qov::FourCC("CCZq");
constexpr int16_t kMethodListMarker = -1;
constexpr int32_t kMethodListHeaderSize = 8;
constexpr int32_t kMethodRecordSize = 76;
constexpr int32_t kMethodRecordV6Size = 44;

// One method of the list.
struct procrec {
    uint8_t name[32];          // length byte (0 to 31) and the name in the legacy code page
    int32_t id;                // the id of the method's tokens resource ('CCZq')
    int32_t owner;             // owner group
    int32_t access;            // access group
    uint8_t invisible;
    uint8_t publishedSoap;
    uint8_t publishedWsdl;
    uint8_t publishedWeb;
    uint8_t trashed;           // the name begins with "("
    uint8_t preemptive;        // 0 indifferent, 1 incapable, 2 capable
    uint8_t shared;            // shared between a host database and its components
    uint8_t publishedSql;
    uint8_t executedOnServer;
    uint8_t restMode;          // 0 none, 1 table, 2 record, 3 selection
    int16_t restTable;         // table number of the REST publication (0: none)
    uint8_t reserved[20];
};
static_assert(sizeof(procrec) == kMethodRecordSize, "the stored record is 76 bytes");

// Preemptive modes of a method.
enum : uint8_t { kPreemptiveIndifferent = 0, kPreemptiveIncapable = 1, kPreemptiveCapable = 2 };
