// Bringing an open structure of an earlier release up to the current structure version.
#include "maintenance/ZqStructureConversion.h"

#include <string>

#include "app/dialogs/ZqStandardDialogs.h"
#include "language/text/LegacyInterface.h"
#include "maintenance/ZqSettingsConversion.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/strings/VString.h"
#include "resources/resman/CPseudoResContainer.h"
#include "resources/resman/CPseudoResManager.h"

namespace {

constexpr int32_t kAlertList = 400, kTooRecentItem = 12, kNotInterpretedItem = 14;
constexpr int32_t kConfirmList = 1012, kConfirmItem = 2;
constexpr int16_t kUserDeclined = -128;
// The oldest version whose form and method lists have the current layout.
constexpr int32_t kOldestListLayoutVersion = 17;
constexpr qov::OsType kStoredIndexType = qov::FourCC("INZq");

}  // namespace

bool ConvertStructureFromV11(IZqStructureConversionHost& database, int32_t mode)
{
    if (database.IsRemote())
        return false;
    const int32_t version = database.GetStructureVersion();
    if (version == kZqCurrentStructureVersion)
        return true;
    if (version > kZqCurrentStructureVersion) {
        attention(ListText(kAlertList, kTooRecentItem), nullptr, false);
        return false;
    }
    const int32_t type = database.GetDatabaseType();
    if (type != 0 && type != 2) {
        attention(ListText(kAlertList, kNotInterpretedItem), nullptr, false);
        return false;
    }
    if (mode == 0 && !daccord(nullptr, ListText(kConfirmList, kConfirmItem))) {
        erreure.store(kUserDeclined);
        return false;
    }
    if (version < kOldestListLayoutVersion) {
        qov::VRefPtr<qov::VErrorBase> error(new qov::VErrorBase(kZqStructureVersionNotConvertible),
                                            qov::VRefPtr<qov::VErrorBase>::AdoptTag{});
        error->SetParameter("version", qov::VString(std::to_string(version).c_str()));
        qov::vThrowError(error.Get());
        return false;
    }
    CPseudoResManager* resources = database.GetStructureResources();
    CPseudoResContainer* container = resources != nullptr ? resources->GetDBRes() : nullptr;
    if (container == nullptr || container->IsReadOnly())
        return false;
    // The index resource of the earlier release goes: nothing of this release reads it.
    if (container->FindID(kStoredIndexType, 0))
        container->RemoveResource(kStoredIndexType, 0);
    ConvertSettings(container, uint8_t(version), uint8_t(database.GetSecondaryStructureVersion()),
                    database.GetStructureSettings(), container);
    database.InvalidateCompiledCode();
    database.SetStructureVersion(kZqCurrentStructureVersion);
    return true;
}
