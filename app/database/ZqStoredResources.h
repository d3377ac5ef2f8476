// Methods and forms as stored resources of the structure: deleting a project method with its
// resources under its design locks, and the one-time conversion of the forms of an older
// structure. (A method's tokens are read by VZqDatabaseMethods::LoadTokens.)
#pragma once

/*
** RESOURCES
**
**   'CCZq' method id   the packed tokens of a method (VZqTokens::Pack)
**   'CCHE' method id   a companion of a method, deleted with it
**   'FOZq', 'LAYc', 'FOHE', 'PSZq' form id   a form's document, its companions and its print
**                      settings, deleted with it
**   'FOV5' 1           forms still to be converted: a plain array of signed 32-bit form ids in
**                      the processor's byte order (little-endian here), no header; trailing bytes
**                      past the last whole id are ignored. Removed once every listed form has
**                      converted; after a failure it keeps the ids not yet converted, in order.
*/

#include <cstdint>
#include <string>
#include <vector>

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

// What deleting a form asks of the form layer: the form's entry in its list (the table's, or the
// project's for table 0), the object methods its document holds, and the deletions.
class IZqFormLayer {
public:
    struct FormInfo {
        qov::sLONG fListID = 0;     // the form list's id
        qov::sLONG fMethodID = 0;   // the form method's id, 0 when none
        std::u16string fDecoratedName;
    };
    virtual ~IZqFormLayer() = default;
    // False when there is no such list or the list has no such form.
    virtual bool GetFormInfo(qov::sWORD inTable, qov::sLONG inFormID, FormInfo& outInfo) = 0;
    // The object methods of the form's objects; false when the document cannot be read.
    virtual bool ReadObjectMethods(qov::sWORD inTable, qov::sLONG inFormID, std::vector<qov::sLONG>& outMethodIDs) = 0;
    // Deletes every object of every page, their object methods marked for deletion with them.
    virtual void DeleteObjects(qov::sWORD inTable, qov::sLONG inFormID) = 0;
    virtual bool RemoveFromList(qov::sWORD inTable, qov::sLONG inFormID) = 0;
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
    // Deletes a form, its objects and its resources under the locks of the form, its comment, its
    // list, its form method and its object methods. False when the form is not listed or a lock
    // is refused (nothing is deleted then); true once the form was removed from its list or its
    // removal was attempted. The first resource removal that failed (other than not found) is
    // given in outRemovalError when asked.
    bool DeleteForm(IZqFormLayer& inForms, qov::sWORD inTable, qov::sLONG inFormID, qov::sWORD* outRemovalError = nullptr);
    // True when the method's tokens are gone or were never there.
    bool _DeleteCCZq(qov::sLONG inID);
    // Converts the forms listed in 'FOV5' in order, stopping at the first failure; true when
    // every listed form converted (or none was listed).
    bool _ConvertV5Forms(IZqFormConverter& inConverter);

private:
    CPseudoResManager* fManager;
    VMethodList_resource* fMethods;
};
