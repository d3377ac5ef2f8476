// The structure's parameters record ('PRZq') with its previous version, its checks, repair and
// edits under the database settings lock, and the structure's extra properties (code stamps, last
// opening mode, journal flag).
#pragma once

/*
** PARAMETERS RECORD ('PRZq' id 0; previous version 'PRZq' id 1)
**
** A legacy record kept in a structure resource, in the processor's byte order (little-endian
** here; the resource layer swaps a record stored in the other order when it loads it). Offsets
** in bytes from the record's start; bytes not listed belong to other readers and are kept as
** they are.
**
**   offset            size  field
**   0                 2     magic, 4444 in a sound record (signed 16-bit)
**   2                 2     number of tables described by the per-table entries (signed 16-bit)
**   4                 4     structure version (signed 32-bit)
**   8                 4     secondary structure version (signed 32-bit)
**   16                4     id of the project form list, 0 when none
**   94 + 24 x (n-1)   24    entry of table n (n from 1):
**     entry + 12      4       user id of the table's owner
**     entry + 16      4       trigger method id of table n, 0 when none
**     entry + 20      4       id of the table form list of table n, 0 when none
**
** A record is sound when it holds at least 94 bytes and its magic is 4444. Each write first
** stores the new bytes as id 1 (the previous version a damaged id 0 is repaired from), then
** writes id 0.
*/

#include <cstdint>

#include "platform/carbon/Forward.h"
#include "platform/fundo/base/Types.h"

class CDBZqBase;
class CPseudoResManager;
class VZqUserLock;

namespace qov {
class VValueBag;
}

enum ECompilerLastOpeningMode : qov::sLONG { eInterpreted = 0, eCompiled = 1 };
enum ECompiledCodeArch : qov::sLONG { eIntel = 0, eIntel64 = 1 };

namespace ZqParam {
constexpr qov::OsType kType = qov::FourCC("PRZq");
constexpr qov::sWORD kMagic = 4444;
constexpr qov::sLONG kMinSize = 94;
constexpr qov::sLONG kTableEntrySize = 24;

bool IsSound(Handle inRecord);
qov::sWORD GetMagic(Handle inRecord);
qov::sWORD GetTableCount(Handle inRecord);
qov::sLONG GetVersion(Handle inRecord);
qov::sLONG GetSecondaryVersion(Handle inRecord);
qov::sLONG GetProjectFormListID(Handle inRecord);
// Table n's fields; 0 for a table the record does not describe.
qov::sLONG GetTriggerID(Handle inRecord, qov::sWORD inTable);
qov::sLONG GetTableFormListID(Handle inRecord, qov::sWORD inTable);
qov::sLONG GetTableOwnerID(Handle inRecord, qov::sWORD inTable);
// Table n's fields of a record that describes it; nothing otherwise.
void SetTableOwnerID(Handle ioRecord, qov::sWORD inTable, qov::sLONG inOwner);
void SetTableFormListID(Handle ioRecord, qov::sWORD inTable, qov::sLONG inID);
void SetMagic(Handle ioRecord, qov::sWORD inMagic);
void SetVersion(Handle ioRecord, qov::sLONG inVersion);
void SetProjectFormListID(Handle ioRecord, qov::sLONG inID);
// Makes the record describe exactly that many tables: it grows (new bytes zero) when it is too
// short for them, and its count is set. False when it cannot grow.
bool SetTableCount(Handle ioRecord, qov::sWORD inCount);
// Grows the record to describe the table when needed; false when it cannot grow.
bool SetTableIDs(Handle ioRecord, qov::sWORD inTable, qov::sLONG inTriggerID, qov::sLONG inFormListID);
}  // namespace ZqParam

// The parameters record and the extra properties of one open structure: its resource manager
// (whose designated container holds the record) and its engine base, both not owned.
class VZqParameters {
public:
    VZqParameters(CPseudoResManager* inManager, CDBZqBase* inBase, bool inWritable)
        : fManager(inManager), fBase(inBase), fWritable(inWritable)
    {
    }

    Handle GetParam() const { return fParam; }

    // --- Edits under the database settings lock
    // The lock (null when refused) and, when granted, the record read again.
    VZqUserLock* BeginEditParam(qov::uLONG inFlags, Handle* outRecord, VZqUserLock* inLock);
    // Reads 'PRZq' id 0 again (a writable structure only), makes it the record and checks it.
    void ReloadParam();
    void EndEditParam(VZqUserLock*& ioLock, bool inWrite);
    // Stores the record as the previous version (id 1), then writes it; nothing when it is
    // damaged in memory.
    void _WriteParam();
    // True when the record is sound, or was repaired from its previous version with the user's
    // consent.
    bool _CheckPRZq(Handle inRecord);

    // --- Extra properties of the structure and of the data file
    qov::VValueBag* RetainExtraProperties() const;
    qov::VValueBag* CopyExtraProperties() const;   // never null
    void SetExtraProperties(qov::VValueBag* inBag);
    qov::VValueBag* RetainDataFileExtraProperties() const;
    qov::VValueBag* CopyDataFileExtraProperties() const;
    void SetDataFileExtraProperties(qov::VValueBag* inBag);

    bool ContainsValidSourceCode() const;
    bool ContainsValidCompiledCode(ECompiledCodeArch inArch) const;
    qov::uLONG GetSourceCodeStamp() const;
    // A new source stamp, never 0, so that no compiled code matches it.
    void InvalidateCompiledCode();
    void SetCompiledCodeStamps(qov::uLONG inStamp, bool inIntel, bool inIntel64);
    // 0 interpreted only, 1 compiled only, 2 both; the mode the database opens in.
    static qov::sLONG GetDatabaseTypeFromBag(const qov::VValueBag* inBag, ECompilerLastOpeningMode* outMode);
    qov::sLONG GetType(ECompilerLastOpeningMode* outMode) const;
    void SetLastOpeningMode(ECompilerLastOpeningMode inMode);
    void SetStructJournalFlagEnabled(bool inEnabled);
    bool GetStructJournalFlagEnabled() const;

private:
    template <class Change>
    void _ChangeExtraProperties(Change inChange);

    CPseudoResManager* fManager;
    CDBZqBase* fBase;
    bool fWritable;
    Handle fParam = nullptr;   // the loaded resource, owned by its container
};

// An edit of the parameters record for a scope: written and unlocked at its end unless flushed.
class StParamEdit {
public:
    StParamEdit(VZqParameters* inParameters, qov::uLONG inFlags, VZqUserLock* inLock);
    ~StParamEdit();
    StParamEdit(const StParamEdit&) = delete;
    StParamEdit& operator=(const StParamEdit&) = delete;

    bool IsGranted() const { return fLock != nullptr; }
    Handle GetRecord() const { return fRecord; }
    // Writes when asked, then gives the lock up: the end of the scope does nothing more.
    void Flush(bool inWrite);

private:
    VZqParameters* fParameters;
    VZqUserLock* fLock = nullptr;
    Handle fRecord = nullptr;
};
