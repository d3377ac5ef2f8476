// The LDAP component of a build without a directory client: present, with every operation refused.
#pragma once

#include "platform/components/ldap/CLDAPComponent.h"

namespace qov {

// The program requires the 'LDAP' component at start, so this build registers one. It makes
// clients, so that callers follow their normal path, but login and search answer
// VE_LDAP_NOT_AVAILABLE, whose message says that LDAP is not available in this build.
class VLDAPComponentUnavailable : public CLDAPComponent {
public:
    // The component creator registered for 'LDAP'.
    static CComponent* Create(CType inType, CType inGroup);

    ILDAPClient* CreateLDAPClient(const VJSONObject& inOptions) override;
};

}  // namespace qov
