// Preference keys: the deployment settings.
#pragma once

#include "app/prefs/keys/PrefsKeyTypes.h"

namespace SettingsDeployment {
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> generate_applications_for_read_only_deployment("generate_applications_for_read_only_deployment", "com.zq/deployment/options", false);
}  // namespace SettingsDeployment
