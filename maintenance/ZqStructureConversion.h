// Bringing an open structure of an earlier release up to the current structure version, in place.
#pragma once

#include <cstdint>

#include "platform/fundo/base/VError.h"

class CPseudoResManager;
namespace qov {
class VPreferences;
}

// The structure version of this release.
constexpr int32_t kZqCurrentStructureVersion = 24;
// Thrown when a structure of that version cannot be brought up to date here ("version").
constexpr qov::VError kZqStructureVersionNotConvertible = qov::MAKE_VERROR('zqcv', 1);

// What the conversion needs of the open database.
class IZqStructureConversionHost {
public:
    virtual ~IZqStructureConversionHost() = default;
    virtual bool IsRemote() const = 0;
    // 0 interpreted only, 1 compiled only, 2 both.
    virtual int32_t GetDatabaseType() const = 0;
    virtual CPseudoResManager* GetStructureResources() const = 0;
    // The version of the parameters record, and a new one for it (written by the caller's edit).
    virtual int32_t GetStructureVersion() const = 0;
    virtual void SetStructureVersion(int32_t version) = 0;
    // The secondary version the parameters record keeps with its version.
    virtual int32_t GetSecondaryStructureVersion() const = 0;
    // The structure's own settings, which take the converted ones (null: none are converted).
    virtual qov::VPreferences* GetStructureSettings() const = 0;
    virtual void InvalidateCompiledCode() = 0;
};

// Converts the structure to the current version. Refuses a remote database; a version above the
// current one shows alert 12 of list 400; a structure without interpreted code, alert 14. With
// mode 0 the user is asked first, and a refusal sets erreure to -128. Versions 17 to 23 lose their
// stored index resource and their compiled code, have their settings converted (ConvertSettings)
// and take the current version. Older versions,
// whose form and method lists have another layout, are refused with kZqStructureVersionNotConvertible
// naming the version. True when the structure is at the current version.
bool ConvertStructureFromV11(IZqStructureConversionHost& database, int32_t mode);
