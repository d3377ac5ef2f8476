// Registration of the compiled-in components.
#include "platform/components/BuiltInComponents.h"

#include <mutex>

#include "platform/components/ldap/VLDAPComponentUnavailable.h"
#include "platform/components/zip/VZipComponent.h"
#include "platform/fundoipc/components/VComponentManager.h"

namespace qov {

void RegisterBuiltInComponents()
{
    static std::once_flag sOnce;
    std::call_once(sOnce, [] {
        // Registration before main must not touch the task's error stack, which may not exist
        // yet: the table is empty then, so these cannot collide.
        VComponentManager::RegisterComponentCreator(CType(CZipComponent::Component_Type), kCOMPONENT_GROUP_LIBRARIES,
                                                    VZipComponent::Create);
        VComponentManager::RegisterComponentCreator(CType(CLDAPComponent::Component_Type), kCOMPONENT_GROUP_LIBRARIES,
                                                    VLDAPComponentUnavailable::Create);
    });
}

namespace {

struct BuiltInComponentsRegistrar {
    BuiltInComponentsRegistrar() { RegisterBuiltInComponents(); }
};

BuiltInComponentsRegistrar sBuiltInComponentsRegistrar;

}  // namespace

}  // namespace qov

// Named on the link line (see CMakeLists.txt) so that the linker keeps this object and with it
// the registrar above.
extern "C" void qov_BuiltInComponentsAnchor() {}
