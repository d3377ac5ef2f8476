// Progress indicators of the application.
#include "app/dialogs/VZqProgressIndicator.h"

#include "app/dialogs/VZqProgressManager.h"
#include "app/tasks/VZqTask.h"
#include "resources/localization/VZqLocalizationManager.h"

using namespace qov;

namespace {

// The string list and index of each action's title; actions not listed have none.
struct ActionTitle {
    actionzq fAction;
    long fList;
    long fIndex;
};
constexpr ActionTitle kActionTitles[] = {
    {6, 58, 1},    {7, 25, 5},    {8, 25, 6},   {10, 39, 7},   {12, 144, 1},  {15, 101, 9},
    {18, 138, 5},  {19, 138, 7},  {20, 171, 1}, {21, 178, 2},  {22, 25, 6},   {23, 175, 2},
    {24, 2000, 5}, {25, 25, 20},  {27, 25, 21}, {28, 901, 2},
};

}  // namespace

VZqProgressIndicator::VZqProgressIndicator(const VString& inDialogName, const VString& inTitle,
                                           ProgressIndicatorType inType, uint32_t inOptions)
    : fTitle(inTitle), fDialogName(inDialogName), fType(inType == 255 ? kProgressThermometer : inType), fOptions(inOptions)
{
    VProgressIndicator::SetTitle(inTitle);
    _GetCurrentProcess(fCreationProcess, fCreationTask);
    if (fCreationProcess <= 0)
        fCreationTask = 0;
    _ApplyOptions();
}

VZqProgressIndicator::VZqProgressIndicator(const VValueBag& inDescription, const VUUID& inUUID)
    : VProgressIndicator(inUUID)
{
    sLONG flags = 0, type = 0, page = 0;
    inDescription.GetLong("fFlags", flags);
    inDescription.GetLong("fProgressType", type);
    inDescription.GetString("fTitle", fTitle);
    inDescription.GetString("fDialogName", fDialogName);
    inDescription.GetLong("fDialogStartPage", page);
    fOptions = uint32_t(flags);
    fType = type == 255 ? kProgressThermometer : type;
    fStartPage = int16_t(page);
    VProgressIndicator::SetTitle(fTitle);
    _ApplyOptions();
}

void VZqProgressIndicator::_ApplyOptions()
{
    SetCanInterrupt((fOptions & kNotInterruptible) == 0);
    SetManaged((fOptions & kUnmanaged) == 0);
}

void VZqProgressIndicator::_GetCurrentProcess(int32_t& outProcess, int32_t& outTask)
{
    VZqTask* process = GetCurrentZqTask();
    outProcess = process != nullptr ? process->GetNumber() : 0;
    outTask = process != nullptr ? int32_t(process->GetUniqueID()) : 0;
}

VZqProgressIndicator* VZqProgressIndicator::CreateStdProgress(actionzq inAction, uint32_t inOptions)
{
    VString title;
    GetTitleFromAction(inAction, title);
    return new VZqProgressIndicator(VString(kStandardDialog), title, kProgressThermometer, inOptions);
}

void VZqProgressIndicator::GetTitleFromAction(actionzq inAction, VString& outTitle)
{
    outTitle = VString();
    for (const ActionTitle& entry : kActionTitles)
        if (entry.fAction == inAction) {
            LocalizeZqString(entry.fList, entry.fIndex, outTitle);
            return;
        }
}

bool VZqProgressIndicator::IsManagerValid() const
{
    return VZqProgressManager::Exists();
}

void VZqProgressIndicator::SetTitle(const VString& inTitle)
{
    fTitle = inTitle;
    VProgressIndicator::SetTitle(inTitle);
}

void VZqProgressIndicator::SaveProgressParamToBag(VValueBag& ioBag, VString& outElementName) const
{
    ioBag.SetLong("fFlags", sLONG(fOptions));
    ioBag.SetLong("fProgressType", fType);
    ioBag.SetString("fTitle", GetTitle());
    ioBag.SetString("fDialogName", fDialogName);
    ioBag.SetLong("fDialogStartPage", fStartPage);
    outElementName = VString(kParamElement);
}

void VZqProgressIndicator::DoBeginSession(sLONG inLevel)
{
    if (inLevel != 1 || !IsManaged())
        return;
    _GetCurrentProcess(fBeginProcess, fBeginTask);
    VZqProgressManager::RegisterProgressIndicator(this);
}
