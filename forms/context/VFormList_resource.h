// A list of forms kept as a resource of the structure: the forms of one table ('TFZq').
#pragma once

/*
** FORM LIST ('TFZq' id n: a table's forms; the parameters record names the id of each table's)
**
** In the processor's byte order (little-endian here):
**   offset 0    number of entries n (signed 32-bit)
**   offset 4    default input form: 1-based entry index, -1 for none
**   offset 8    default output form: 1-based entry index, -1 for none
**   offset 12   n entries of 282 bytes, one per form:
**     0           the form's name: a length byte, then at most 31 bytes of UTF-8 (never cut
**                 inside a character)
**     32          the form id (signed 32-bit): its 'FOZq' resource
**     36          the id of the form's method (signed 32-bit), 0 when none
**     40 to 281   the form's other settings, kept as they are
** A new list is 294 bytes, all zero. A resource shorter than its count says does not read.
*/

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

class CPseudoResContainer;
class VFormInfo;

class VFormList_resource : public qov::VObject, public qov::IRefCountable {
public:
    static constexpr qov::OsType kTableFormListType = qov::FourCC("TFZq");
    static constexpr size_t kHeaderSize = 12;
    static constexpr size_t kEntrySize = 282;
    static constexpr size_t kMaxNameBytes = 31;

    struct FormEntry {
        qov::VString fName;
        qov::sLONG fID = 0;
        qov::sLONG fMethodID = 0;
        std::vector<uint8_t> fRecord;   // the whole entry as stored
    };

    // The table form list of that id in the container (not owned; it must outlive the list).
    // Null when missing or unreadable.
    static VFormList_resource* LoadTableFormList(CPseudoResContainer* inResources, qov::sLONG inID);
    // A new empty table form list, written under a free id (GetResourceID); null when it cannot
    // be written.
    static VFormList_resource* CreateNewTableFormList(CPseudoResContainer* inResources);

    // Appends the entry of a form to the bytes of a list (the header's count is the caller's).
    static void AppendEntry(std::vector<uint8_t>& ioList, const qov::VString& inName, qov::sLONG inID,
                            qov::sLONG inMethodID);
    // The entries of the bytes of a list; false when they do not read.
    static bool ReadEntries(const void* inBytes, size_t inSize, std::vector<FormEntry>& outEntries);

    // 0 once detached.
    qov::sLONG GetResourceID() const { return fID; }
    const std::vector<FormEntry>& GetForms() const { return fForms; }
    // The id of the named form (names compare as the language compares texts), 0 when none.
    qov::sLONG GetFormIDFromName(const qov::VString& inName) const;
    // The form of that id (a new reference), null when the list has none. inTable: the table whose
    // list this is, 0 for the project's.
    VFormInfo* RetainFormInfo(qov::sLONG inID, int16_t inTable) const;
    // Adds a form with its whole entry as another list stored it (kEntrySize bytes; the id in it is
    // made inID) and writes the list. False for an entry of another size, an id the list has
    // already, or a list that cannot be written (nothing added then).
    bool AddFormWithLegacyInfo(qov::sLONG inID, const std::vector<uint8_t>& inRecord);
    // Adds the form and writes the list; false when it cannot be written (nothing added then).
    bool AddForm(const qov::VString& inName, qov::sLONG inID, qov::sLONG inMethodID);
    // Removes the form and writes the list; false when it is not listed or cannot be written.
    bool Remove(qov::sLONG inID);
    // Gives each form that uses the form resource 1 after the first one a copy of that resource
    // under an id of its own, and writes the list. inOneTaken: a list before this one kept the
    // resource 1 already. Answers whether the resource 1 is taken once this list is done.
    bool RepairMultipleRefToFOZqIdOne(bool inOneTaken);
    // Moves every form of the other list to the end of this one and writes it; the other list
    // is detached: empty, and bound to no resource (its resource stays for its owner to remove).
    // False when this list cannot be written (the other keeps its forms then).
    bool CombineWithAndDetach(VFormList_resource* inOther);

private:
    VFormList_resource(CPseudoResContainer* inResources, qov::sLONG inID) : fResources(inResources), fID(inID) {}
    bool _Write(const std::vector<FormEntry>& inForms, const uint8_t* inHeader);

    CPseudoResContainer* fResources;
    qov::sLONG fID;
    std::vector<FormEntry> fForms;
    uint8_t fHeader[kHeaderSize] = {};
};
