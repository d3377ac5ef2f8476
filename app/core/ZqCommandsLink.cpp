// The application's side of the commands that show dialogs or end the program.
#include "app/core/ZqCommandsLink.h"

#include "app/core/VZqApplication.h"
#include "app/database/VDatabaseStartupParameters.h"
#include "app/dialogs/ZqStandardDialogs.h"
#include "commands/ZqApplicationLink.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"

using namespace qov;

namespace {

class VZqCommandsLink : public IZqApplicationLink {
public:
    explicit VZqCommandsLink(VZqApplication* inApplication) : fApplication(inApplication) {}

    // No process of this program refuses dialogs: the headless window system answers them.
    DialogPermission GetModalDialogPermission(runtimezqLink&) override { return DialogPermission::kAllowed; }

    bool RunStandardDialog(const VString& inDialogName, VJSONObject* ioValues) override
    {
        VStandardDialogDelegate delegate(inDialogName);
        VJSONObject* values = delegate.GetValues();
        for (VIndex i = 0; i < ioValues->GetPropertyCount(); ++i)
            values->SetProperty(ioValues->GetPropertyNameAt(i), ioValues->GetPropertyValueAt(i));
        const bool accepted = delegate.RunModal(nullptr);
        if (accepted)
            for (VIndex i = 0; i < values->GetPropertyCount(); ++i)
                ioValues->SetProperty(values->GetPropertyNameAt(i), values->GetPropertyValueAt(i));
        return accepted;
    }

    bool IsQuitting() override { return fApplication->IsQuitting(); }
    void QuitAsynchronously() override { fApplication->QuitAsynchronously(); }
    void RestartAsynchronously() override
    {
        VRefPtr<IRefCountable> current(fApplication->CloneStartupParametersForRestart(),
                                       VRefPtr<IRefCountable>::AdoptTag{});
        auto* parameters = dynamic_cast<VDatabaseStartupParameters*>(current.Get());
        if (parameters == nullptr) {
            fApplication->QuitAsynchronously();
            return;
        }
        VRefPtr<VDatabaseStartupParameters> restart(parameters->CloneForRestart(),
                                                    VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
        fApplication->RestartAsynchronously(restart ? restart.Get() : parameters);
    }

private:
    VZqApplication* fApplication;
};

VZqCommandsLink* sLink = nullptr;

}  // namespace

void InstallZqCommandsLink(VZqApplication* inApplication)
{
    RemoveZqCommandsLink();
    sLink = new VZqCommandsLink(inApplication);
    SetZqApplicationLink(sLink);
}

void RemoveZqCommandsLink()
{
    if (sLink == nullptr)
        return;
    if (GetZqApplicationLink() == sLink)
        SetZqApplicationLink(nullptr);
    delete sLink;
    sLink = nullptr;
}
