#include "design/ZqToolKit.h"

#include "app/database/VZqDatabase_application.h"
#include "app/menus/ZqMenuCommands.h"
#include "app/menus/ZqMenuTable.h"
#include "app/processes/processid.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "platform/fundo/values/VValueSingle.h"

using qov::VString;

ToolKit* ToolKit::sCurrentToolkit = nullptr;

ToolKit::ToolKit(bool inCalledFromLanguage, qov::VValueSingle* inStartParameter)
    : fStartParameter(inStartParameter), fCalledFromLanguage(inCalledFromLanguage)
{
}

ToolKit::~ToolKit()
{
    if (sCurrentToolkit == this)
        sCurrentToolkit = nullptr;
    qov::ReleaseRefCountable(&fUserLock);
    delete fStartParameter;
}

void ToolKit::SetUserLock(qov::IRefCountable* inAdoptedLock)
{
    if (inAdoptedLock == fUserLock) {
        if (inAdoptedLock != nullptr)
            inAdoptedLock->Release();
        return;
    }
    qov::ReleaseRefCountable(&fUserLock);
    fUserLock = inAdoptedLock;
}

VDBLanguageContext* ToolKit::GetFormLanguageContext(VZqDatabase_application* inDatabase)
{
    if (VDBLanguageContext* current = VDBLanguageContext::GetCurrent())
        return current;
    return inDatabase != nullptr ? inDatabase->GetProcessLanguageContext() : nullptr;
}

void ToolKit::DoDialogLoaded(VZqDialog* inDialog)
{
    fDialog = inDialog;
    sCurrentToolkit = this;
    inDialog->SetLong(VString("bat_init_toolkit"), 1);
    inDialog->SetLong(VString("bat_mode_context"), processid() == structprocess ? 1 : 2);
    inDialog->SetLong(VString("bat_Call_From_Language"), fCalledFromLanguage ? 1 : 0);
    for (int32_t item = 1; item <= kToolKitMenuItemCount; ++item)
        SetMenuCommandCheck(MakeMenuCommand(kToolKitMenu, item), false);
}

void ToolKit::DoUserAction(VZqDialog* inDialog, const VString& inObject, const VString&)
{
    fModified = true;
    static const VString kEditorButton("bat_bEditor");
    const std::u16string_view name = inObject.View();
    const std::u16string_view prefix = kEditorButton.View();
    if (name.size() == prefix.size() + 1 && name.substr(0, prefix.size()) == prefix && name.back() >= u'1' &&
        name.back() <= u'9') {
        // The toolbox shows that page next: this one ends.
        fRequestedPage = int32_t(name.back() - u'0');
        if (fRequestedPage != GetToolKitPage() && inDialog != nullptr)
            inDialog->Validate();
    }
}

void ToolKit::DoDialogClosed(VZqDialog*)
{
    DoUpdateServer();
    if (sCurrentToolkit == this)
        sCurrentToolkit = nullptr;
}

void ToolKit::DoDialogDestroyed(VZqDialog*)
{
    fDialog = nullptr;
    delete this;
}
