// The internal dialog database: the program's own forms ('FOZq') and methods ('CCZq' tokens),
// read from a resource container rather than from a structure, and nothing written back.
//
// The forms list it hands to the form list loader is a 12-byte header whose first 32-bit word
// counts the entries, followed by one 282-byte entry per named 'FOZq' resource, in this machine's
// byte order:
//   offset 0   the name as a length-prefixed string of at most 31 characters (longer names are cut)
//   offset 32  the form id (32-bit)
//   offset 36  the id of the form's method: the same id when a 'CCZq' resource of it exists, else 0
// The rest of an entry and of the header is zero.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

class CPseudoResContainer;
class VZqTokens;

class VZqDatabase_dialzq : public qov::VObject, public qov::IRefCountable {
public:
    static constexpr size_t kFormsListHeaderSize = 12;
    static constexpr size_t kFormsListEntrySize = 282;
    static constexpr int16_t kErrorNotFound = -5;

    // The application's instance with an empty plug-in name; a plug-in's instance is named after
    // the plug-in. The container is not owned and must outlive the database.
    explicit VZqDatabase_dialzq(CPseudoResContainer* inResources, const qov::VString& inPlugInName = qov::VString());
    ~VZqDatabase_dialzq() override;

    bool IsDialZqForPlugin() const { return !fPlugInName.IsEmpty(); }
    // "dialzq", followed for a plug-in by "_" and its name.
    void GetName(qov::VString& outName) const;
    // "/" and the name.
    void GetID(qov::VString& outID) const;

    // The forms list described above.
    std::vector<uint8_t> BuildFormsList() const;

    // The tokens of a method (a new reference), read once and then kept; null with error -5 for an
    // id of 0, outside -32767..32767, without a 'CCZq' resource or whose tokens do not read.
    VZqTokens* LoadTokens(int32_t inID, int16_t* outError);

private:
    CPseudoResContainer* fResources;
    qov::VString fPlugInName;
    std::map<int32_t, VZqTokens*> fTokens;   // retained
};
