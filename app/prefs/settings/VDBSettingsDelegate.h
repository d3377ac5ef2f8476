// The store of a database's settings inside its structure: a preferences delegate over the
// structure's resource container.
#pragma once

/*
** SETTINGS RESOURCE ('DBSt', id 0)
**
** The database settings bag, stored as the resource of type 'DBSt' and id 0 of the structure's
** resource container. Its bytes are exactly the stream form of a value bag, version 1 (see the
** top of platform/fundo/bags/VValueBag.h: little-endian, magic 'VBAG', version, flags, then the
** root bag's body). Keys are the settings keys' paths as nested elements ("com.zq/database/misc"
** is the element "com.zq" holding "database" holding "misc") with each value as an attribute.
** Only values that differ from the defaults are kept, so a structure without the resource, or with
** an empty one, has every setting at its default.
*/

#include "platform/fundo/base/VObject.h"
#include "platform/markon/prefs/IPreferencesDelegate.h"
#include "resources/resman/ResTypes.h"

class CPseudoResContainer;

namespace qov {
class VValueBag;
}

class VDBSettingsDelegate : public qov::VObject, public qov::IPreferencesDelegate {
public:
    static constexpr qov::OsType kSettingsType = qov::FourCC("DBSt");
    static constexpr qov::sLONG kSettingsID = 0;

    // The container is not retained: it outlives the delegate (it closes with the structure).
    explicit VDBSettingsDelegate(CPseudoResContainer* inContainer) : fContainer(inContainer) {}

    // Stores the bag as the settings resource, replacing the previous one. False without a
    // container or when the container refuses the resource.
    static bool WritePreferences(CPseudoResContainer* inContainer, const qov::VValueBag& inBag);
    // Reads the settings resource into the bag; a missing or empty resource empties the bag and
    // succeeds. False without a container or when the bytes are not a bag.
    static bool ReadPreferences(CPseudoResContainer* inContainer, qov::VValueBag& outBag);

    qov::VError DoWritePreferences(const qov::VValueBag& inBag) override;
    // The settings, or null when they cannot be read. Every call reads the resource again.
    qov::VValueBag* DoReadPreferences() override;
    qov::VValueBag* DoReadPreferencesIfNecessary() override;

protected:
    ~VDBSettingsDelegate() override = default;

private:
    CPseudoResContainer* fContainer;
};
