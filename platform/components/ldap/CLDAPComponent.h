// The LDAP component's interface: clients made from options, login, search, and the entries found.
#pragma once

#include <vector>

#include "platform/fundo/base/Forward.h"
#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundoipc/components/VComponentManager.h"

namespace qov {

constexpr OsType kCOMPONENT_LDAP = 'LDAP';

// The directory service cannot be reached by this build of the program.
constexpr VError VE_LDAP_NOT_AVAILABLE = MAKE_VERROR(kCOMPONENT_LDAP, 1);

// One entry found by a search. Attributes are numbered from 1; values of an attribute too.
class ILDAPEntry : public IRefCountable {
public:
    virtual VIndex GetAttributesCount() const = 0;
    // The name of attribute inIndex; false outside.
    virtual bool GetAttributeName(VIndex inIndex, VString& outName) const = 0;
    // The number of values of a named attribute; 0 when the entry has no such attribute.
    virtual VIndex GetValuesCount(const VString& inAttribute) const = 0;
    // Value inIndex of a named attribute, owned by the entry; null outside.
    virtual const VValueSingle* GetValue(const VString& inAttribute, VIndex inIndex) const = 0;

protected:
    ~ILDAPEntry() override = default;
};

// A connection to one directory, made from options by the component.
class ILDAPClient : public IRefCountable {
public:
    enum LdapScopeSearch : sLONG {
        eScopeBase = 0,   // the root entry alone
        eScopeOne = 1,    // its direct children
        eScopeSub = 2     // the whole subtree
    };

    // Binds with a DN and a password. Errors go on the task's error stack and are answered.
    virtual VError Login(const VString& inDN, const VString& inPassword) = 0;
    // Searches under a root DN with a filter (empty: every entry), a scope and the attribute names
    // to return (empty: all). The entries found are appended to outEntries, each a new reference
    // the caller releases.
    virtual VError Search(const VString& inRootDN, const VString& inFilter, LdapScopeSearch inScope,
                          const std::vector<VString>& inAttributes, std::vector<ILDAPEntry*>& outEntries) = 0;

protected:
    ~ILDAPClient() override = default;
};

class CLDAPComponent : public CComponent {
public:
    enum { Component_Type = 'LDAP' };

    CType GetComponentType() const override { return Component_Type; }

    // A new client (count 1, owned by the caller) from an options object: "url" (text) and, for
    // digest authentication, "digest" set to true. Null with an error on the task's error stack
    // when the options cannot make one.
    virtual ILDAPClient* CreateLDAPClient(const VJSONObject& inOptions) = 0;

protected:
    ~CLDAPComponent() override = default;
};

}  // namespace qov
