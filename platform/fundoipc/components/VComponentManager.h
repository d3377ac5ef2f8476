// Components: outside services found by a four-character type in a group, and the manager that hands them out.
#pragma once

#include <vector>

#include "platform/fundo/base/Forward.h"
#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"

namespace qov {

// Component types and groups are four-character codes ('Zip ', 'LDAP'; group 'BBBB').
using CType = OsType;

// Asked as a group, it matches a component registered in any group.
constexpr CType kCOMPONENT_GROUP_ANY = 0;
// The group of the components the application loads as libraries.
constexpr CType kCOMPONENT_GROUP_LIBRARIES = 'BBBB';

// The base of every component object. A component's own interface derives from it and names its
// type in an enum member Component_Type, so that RetainComponentOfType can find it. Components
// are reference counted: RetainComponent hands out a new reference that the caller releases.
class CComponent : public IRefCountable {
public:
    virtual CType GetComponentType() const = 0;

protected:
    ~CComponent() override = default;
};

// Makes a new component object (count 1, owned by the caller), or null when it cannot.
using ComponentCreator = CComponent* (*)(CType inType, CType inGroup);

// The process-wide table of known components, safe to use from any thread.
//
// Components are compiled into the program and register a creator at start (before main runs);
// each RetainComponent call makes a new object through that creator, so a caller that wants one
// shared instance (the application for 'Zip ' or 'LDAP') retains it once and keeps it. A type
// that nobody registered is simply absent: RetainComponent answers null and raises nothing, since
// most components are optional.
class VComponentManager {
public:
    VComponentManager() = delete;

    // A new reference on a component of that type in that group, or null when none is registered
    // or its creator fails.
    static CComponent* RetainComponent(CType inType, CType inGroup = kCOMPONENT_GROUP_ANY);

    template <class T>
    static T* RetainComponentOfType(CType inGroup = kCOMPONENT_GROUP_ANY)
    {
        return static_cast<T*>(RetainComponent(CType(T::Component_Type), inGroup));
    }

    // Whether RetainComponent could find a creator; no component is made.
    static bool IsComponentAvailable(CType inType, CType inGroup = kCOMPONENT_GROUP_ANY);

    // Registers the creator of a type in a group. A type can be registered once per group;
    // a second registration answers VE_COMPONENT_ALREADY_REGISTERED (and is pushed on the error stack).
    static VError RegisterComponentCreator(CType inType, CType inGroup, ComponentCreator inCreator);
    static VError UnRegisterComponentCreator(CType inType, CType inGroup);

    // Registers a component bundle folder. The folder must exist (VE_COMPONENT_LIBRARY_NOT_FOUND
    // otherwise); it is remembered once. This build links its components into the program, so a
    // bundle adds no component types yet: the registration only records where it lies.
    static VError RegisterComponentLibrary(const VFilePath& inFolder);
    // The bundle folders registered so far, in registration order.
    static std::vector<VFilePath> GetRegisteredLibraries();
};

}  // namespace qov
