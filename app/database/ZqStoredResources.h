// Methods and forms as stored resources of the structure: deleting a project method with its
// resources under its design locks, and the one-time conversion of the forms of an older
// structure. (A method's tokens are read by VZqDatabaseMethods::LoadTokens.)
#pragma once

/*
** RESOURCES
**
**   'CCZq' method id   the packed tokens of a method (VZqTokens::Pack)
**   'CCHE' method id   a companion of a method, deleted with it
**   'FOV5' 1           forms still to be converted: a plain array of signed 32-bit form ids in
**                      the processor's byte order (little-endian here), no header; trailing bytes
**                      past the last whole id are ignored. Removed once every listed form has
**                      converted; after a failure it keeps the ids not yet converted, in order.
*/

#include <cstdint>

#include "platform/fundo/base/Types.h"

class CPseudoResManager;
class VMethodList_resource;

// What converting one form of an older structure means belongs to the form layer: read the form
// and save it in the current layout. False when the form could not be read or saved.
class IZqFormConverter {
public:
    virtual ~IZqFormConverter() = default;
    virtual bool ConvertForm(qov::sLONG inFormID) = 0;
};

class VZqStoredResources {
public:
    static constexpr qov::OsType kTokensType = qov::FourCC("CCZq");
    static constexpr qov::OsType kTokensCompanionType = qov::FourCC("CCHE");
    static constexpr qov::OsType kFormsToConvertType = qov::FourCC("FOV5");

    // The manager (its designated container holds the structure's resources) and the project
    // method list; neither is owned, either may be null.
    VZqStoredResources(CPseudoResManager* inManager, VMethodList_resource* inMethods)
        : fManager(inManager), fMethods(inMethods)
    {
    }

    // Removes the method from the list and its resources, under the locks of the method, its
    // comment and the list. False when it is not listed, a lock is refused or its tokens remain.
    bool DeleteProjectMethod(qov::sLONG inID);
    // True when the method's tokens are gone or were never there.
    bool _DeleteCCZq(qov::sLONG inID);
    // Converts the forms listed in 'FOV5' in order, stopping at the first failure; true when
    // every listed form converted (or none was listed).
    bool _ConvertV5Forms(IZqFormConverter& inConverter);

private:
    CPseudoResManager* fManager;
    VMethodList_resource* fMethods;
};
