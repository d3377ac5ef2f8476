// Progress windows: the manager, the window delegate, placement and the server's progress.
#include "app/dialogs/VZqProgressManager.h"

#include <chrono>

#include "app/dialogs/ZqInternalDialogs.h"
#include "dbbinding/interface/VZqDatabase.h"
#include "app/windows/VZqWindowPlacement.h"
#include "network/VZqRequest.h"
#include "resources/localization/VZqLocalizationManager.h"

using namespace qov;

VZqProgressManager* VZqProgressManager::sProgressManager = nullptr;

namespace {

std::function<bool(int32_t)>& AdministratorCheck()
{
    static std::function<bool(int32_t)> check;
    return check;
}

uint32_t NowMs()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

struct LevelNames {
    const char* fThermometer;
    const char* fObject;
    const char* fText;
    const char* fMessage;
};
constexpr LevelNames kLevelNames[3] = {
    {"Lon_Thermo", "0.1.Thermo", "Txt_Thermo", "Txt_Message"},
    {"Lon_Thermo_1", "0.2.Thermo", "Txt_Thermo_1", "Txt_Message_1"},
    {"Lon_Thermo_2", "0.3.Thermo", "Txt_Thermo_2", "Txt_Message_2"},
};

constexpr const char* kProgressMessageParam = VZqProgressIndicator::kParamElement;
constexpr const char* kDistantSessionInfo = "DistantSessionInfo";
constexpr const char* kProgressMessageKind = "progress_message";

}  // namespace

// --- The manager

VZqProgressManager::VZqProgressManager()
{
    VProgressManager::SetRemoteProgressCreator(this);
}

VZqProgressManager::~VZqProgressManager()
{
    if (VProgressManager::GetRemoteProgressCreator() == this)
        VProgressManager::SetRemoteProgressCreator(nullptr);
    fPending.clear();
    fWaiting.clear();
    for (VZqDialog*& dialog : fDialogs)
        ReleaseRefCountable(&dialog);
    fDialogs.clear();
}

void VZqProgressManager::Init()
{
    if (sProgressManager == nullptr)
        sProgressManager = new VZqProgressManager;
}

void VZqProgressManager::DeInit()
{
    delete std::exchange(sProgressManager, nullptr);
}

bool VZqProgressManager::Exists()
{
    return sProgressManager != nullptr;
}

void VZqProgressManager::Disable()
{
    if (VZqProgressManager* manager = sProgressManager) {
        std::lock_guard<std::mutex> guard(manager->fLock);
        manager->fEnabled = false;
        manager->fPending.clear();
        manager->fWaiting.clear();
        for (VZqDialog*& dialog : manager->fDialogs)
            ReleaseRefCountable(&dialog);
        manager->fDialogs.clear();
    }
}

void VZqProgressManager::SetAdministratorCheck(std::function<bool(int32_t)> inCheck)
{
    AdministratorCheck() = std::move(inCheck);
}

void VZqProgressManager::RegisterProgressIndicator(VZqProgressIndicator* inIndicator)
{
    if (VZqProgressManager* manager = sProgressManager)
        manager->_Register(inIndicator);
}

void VZqProgressManager::_Register(VZqProgressIndicator* inIndicator)
{
    std::lock_guard<std::mutex> guard(fLock);
    if (!fEnabled)
        return;
    fPending.push_back({VRefPtr<VZqProgressIndicator>(inIndicator), inIndicator->GetSessionStamp(), 0});
}

size_t VZqProgressManager::GetPendingCount() const
{
    std::lock_guard<std::mutex> guard(fLock);
    return fPending.size();
}

size_t VZqProgressManager::GetDialogCount() const
{
    return fDialogs.size();
}

VZqDialog* VZqProgressManager::GetDialog(size_t inIndex) const
{
    return inIndex < fDialogs.size() ? fDialogs[inIndex] : nullptr;
}

void VZqProgressManager::Idle()
{
    Idle(NowMs());
}

void VZqProgressManager::Idle(uint32_t inNowMs)
{
    if (VZqProgressManager* manager = sProgressManager; manager != nullptr && InternalDialogFormsExist())
        manager->_Idle(inNowMs);
}

void VZqProgressManager::_Idle(uint32_t inNowMs)
{
    if (!fDialogs.empty())
        _UpdateDialogs();
    {
        std::lock_guard<std::mutex> guard(fLock);
        for (_VRegisteredProgressInfo& info : fPending) {
            info.fTime = inNowMs;
            fWaiting.push_back(std::move(info));
        }
        fPending.clear();
    }
    for (auto it = fWaiting.begin(); it != fWaiting.end();) {
        VZqProgressIndicator* indicator = it->fIndicator.Get();
        if (indicator->GetSessionStamp() == it->fStamp) {
            if ((indicator->GetOptions() & VZqProgressIndicator::kDelayed) != 0 && inNowMs - it->fTime < kDelayMs) {
                ++it;
                continue;
            }
            // Read again: the session may have ended while the window was waited for.
            if (indicator->GetSessionStamp() == it->fStamp)
                _CreateGUI(indicator, it->fStamp);
        }
        it = fWaiting.erase(it);
    }
}

void VZqProgressManager::_UpdateDialogs()
{
    // Closing a dialog empties its entry through the delegate; the entries are removed after.
    for (size_t i = 0; i < fDialogs.size(); ++i) {
        VZqDialog* dialog = fDialogs[i];
        if (dialog == nullptr)
            continue;
        VRefPtr<VZqDialog> keep(dialog);
        auto* delegate = dynamic_cast<VZqProgressIndicatorDelegate*>(dialog->GetDelegate());
        if (delegate == nullptr)
            continue;
        if (delegate->GetIndicator()->GetSessionStamp() != delegate->GetSessionStamp())
            dialog->Cancel();
        if (dialog->GetWindow() != nullptr)
            dialog->HandleEvent(VString());
    }
    fDialogs.erase(std::remove(fDialogs.begin(), fDialogs.end(), nullptr), fDialogs.end());
}

void VZqProgressManager::Cleanup()
{
    if (VZqProgressManager* manager = sProgressManager)
        manager->_Cleanup();
}

void VZqProgressManager::_Cleanup()
{
    {
        std::lock_guard<std::mutex> guard(fLock);
        fPending.clear();
    }
    fWaiting.clear();
    if (!InternalDialogFormsExist())
        return;
    for (size_t i = 0; i < fDialogs.size(); ++i)
        if (VZqDialog* dialog = fDialogs[i]) {
            VRefPtr<VZqDialog> keep(dialog);
            dialog->Close(false);
        }
    for (VZqDialog*& dialog : fDialogs)
        ReleaseRefCountable(&dialog);
    fDialogs.clear();
}

void VZqProgressManager::_UnregisterVZqDialog(VZqDialog* inDialog)
{
    for (VZqDialog*& dialog : fDialogs)
        if (dialog == inDialog)
            ReleaseRefCountable(&dialog);
}

void VZqProgressManager::_CreateGUI(VZqProgressIndicator* inIndicator, sLONG inStamp)
{
    if (!InternalDialogFormsExist() || inIndicator->GetSessionStamp() != inStamp)
        return;
    for (VZqDialog* dialog : fDialogs)
        if (dialog != nullptr)
            if (auto* shown = dynamic_cast<VZqProgressIndicatorDelegate*>(dialog->GetDelegate());
                shown != nullptr && shown->GetIndicator() == inIndicator && shown->GetSessionStamp() == inStamp)
                return;
    auto* delegate = new VZqProgressIndicatorDelegate(inIndicator, inStamp);
    VRefPtr<VZqFormDescription> form;
    form.Adopt(RetainInternalDialogForm(inIndicator->GetDialogName()));
    VZqDialog* dialog = form ? VZqDialog::Create(form.Get(), delegate) : nullptr;
    if (dialog == nullptr) {
        delete delegate;
        return;
    }
    fDialogs.push_back(dialog);   // the creation's reference
    dialog->GotoPage(inIndicator->GetDialogStartPage());
    if ((inIndicator->GetOptions() & VZqProgressIndicator::kModal) != 0)
        dialog->Show(VZqDialog::kModalDialog, 0);
    else
        dialog->Show(VZqDialog::kProgressWindow, 0);
}

void VZqProgressManager::GetBestDialogPos(VZqDialog* inDialog, int16_t& outH, int16_t& outV, uint32_t inOptions) const
{
    VWindow* window = inDialog->GetWindow();
    outH = outV = 0;
    if (window == nullptr)
        return;
    AlignStyle h = 1, v = 1;
    float margin = 0;
    float dh = 20, dv = 20;
    if ((inOptions & VZqProgressIndicator::kPlaceBottomLeft) != 0) {
        h = 0, v = 2, margin = 10, dh = 20, dv = -20;
    } else if ((inOptions & VZqProgressIndicator::kPlaceTopRight) != 0) {
        h = 2, v = 0, margin = 10, dh = -20, dv = 20;
    } else if ((inOptions & VZqProgressIndicator::kPlaceBottomRight) != 0) {
        h = 2, v = 2, margin = 10, dh = -20, dv = -20;
    } else if ((inOptions & VZqProgressIndicator::kPlaceTopLeft) != 0) {
        h = 0, v = 0, margin = 10, dh = 20, dv = 20;
    }
    VRect area;
    GetScreenWorkingRect(0, area);
    auto inside = [&area](const VRect& r) {
        return r.GetLeft() >= area.GetLeft() && r.GetTop() >= area.GetTop() && r.GetRight() <= area.GetRight() &&
               r.GetBottom() <= area.GetBottom();
    };
    VRect first;
    GetWindowGlobalCoordsForPlacement(first, window, h, v, margin, margin);
    VRect candidate = first;
    float verticalMargin = margin;
    // Moves the candidate off every other progress window it would cover; gives up on the first
    // placement when no free place is left on the screen.
    for (bool moved = true; moved;) {
        moved = false;
        for (VZqDialog* other : fDialogs) {
            if (other == nullptr || other == inDialog || other->GetWindow() == nullptr)
                continue;
            const VRect f = other->GetWindow()->GetStructureFrame();
            const VRect grown(candidate.GetX() - 5, candidate.GetY() - 5, candidate.GetWidth() + 10,
                              candidate.GetHeight() + 10);
            const bool collides = f.GetLeft() >= grown.GetLeft() && f.GetTop() >= grown.GetTop() &&
                                  f.GetRight() <= grown.GetRight() && f.GetBottom() <= grown.GetBottom();
            if (!collides)
                continue;
            candidate = VRect(candidate.GetX() + dh, candidate.GetY() + dv, candidate.GetWidth(), candidate.GetHeight());
            if (!inside(candidate)) {
                verticalMargin += 20;
                GetWindowGlobalCoordsForPlacement(candidate, window, h, v, margin, verticalMargin);
                if (!inside(candidate)) {
                    candidate = first;
                    break;
                }
            }
            moved = true;
            break;
        }
    }
    const VRect frame = window->GetStructureFrame();
    const VRect content = window->GetContentFrame();
    outH = int16_t(content.GetLeft() + candidate.GetLeft() - frame.GetLeft());
    outV = int16_t(content.GetTop() + candidate.GetTop() - frame.GetTop());
}

// --- The server's progress

void VZqProgressManager::HandleRemoteMessage(const VValueBag& inMessage)
{
    sLONG action = 0;
    inMessage.GetLong("action", action);
    VUUID uuid;
    if (!inMessage.GetVUUID("UUID", uuid))
        uuid = VUUID();
    VRefPtr<VProgressIndicator> indicator(VProgressManager::RetainProgress(uuid), VRefPtr<VProgressIndicator>::AdoptTag{});
    if (!indicator) {
        const VValueBag* description = action == 2 ? inMessage.GetUniqueElement(kProgressMessageParam) : nullptr;
        if (description == nullptr)
            return;
        indicator = VRefPtr<VProgressIndicator>(new VZqProgressIndicator(*description, uuid),
                                                VRefPtr<VProgressIndicator>::AdoptTag{});
        VProgressManager::Register(indicator.Get());
    }
    VRemoteProgressSessionInfo remote;
    if (const VValueBag* info = inMessage.GetUniqueElement(kDistantSessionInfo))
        remote.LoadFromBag(*info);
    const bool wasOpen = [&] {
        VProgressSessionInfo current;
        return indicator->GetProgressInfo(current);
    }();
    if (remote.fChangeMask != 0)
        indicator->UpdateFromRemoteInfo(remote);
    const bool stopKnown = (remote.fChangeMask & VRemoteProgressSessionInfo::kStopChanged) != 0 && remote.fStopped;
    if (indicator->GetStopRequest() == 1 && !stopKnown) {
        StZqRequest request(kStopRequest);
        request->GetOutputStream()->PutData(uuid.GetBytes(), VUUID::kSize);
        request->GetOutputStream()->PutLong(1);
        request->Send();
    }
    // A server indicator whose session is over is forgotten: its window follows its own reference.
    VProgressSessionInfo after;
    if (wasOpen && !indicator->GetProgressInfo(after))
        VProgressManager::Unregister(uuid);
}

void VZqProgressManager::ConnectSignals(VZqDatabase* inDatabase)
{
    VZqProgressManager* manager = sProgressManager;
    if (manager == nullptr || inDatabase == nullptr)
        return;
    VZqDatabase::SignalMail* mail = inDatabase->CreateSignalMail(VString(kProgressMessageKind));
    mail->Disconnect(manager);
    mail->Connect(manager, nullptr, [](VZqDatabase*, VRefPtr<VValueBag> inMessage) {
        if (inMessage && sProgressManager != nullptr)
            HandleRemoteMessage(*inMessage);
    });
}

void VZqProgressManager::DisconnectSignals(VZqDatabase* inDatabase)
{
    if (VZqProgressManager* manager = sProgressManager; manager != nullptr && inDatabase != nullptr)
        if (VZqDatabase::SignalMail* mail = inDatabase->GetSignalMail(VString(kProgressMessageKind)))
            mail->Disconnect(manager);
}

// --- The window's delegate

VZqProgressIndicatorDelegate::VZqProgressIndicatorDelegate(VZqProgressIndicator* inIndicator, sLONG inStamp)
    : fType(inIndicator->GetProgressType()),
      fIndicator(inIndicator),
      fSessionStamp(inStamp),
      fOutsideCall((inIndicator->GetOptions() & VZqProgressIndicator::kOutsideCallEachTick) != 0),
      fAdministrator(!AdministratorCheck() || AdministratorCheck()(inIndicator->GetBeginProcess()))
{
}

VZqProgressIndicatorDelegate::~VZqProgressIndicatorDelegate() = default;

void VZqProgressIndicatorDelegate::DoDialogLoaded(VZqDialog* inDialog)
{
    inDialog->SetLong(VString("bCancel"), 0);
    inDialog->SetLong(VString("cadran_W_Number"), 0);
    inDialog->SetLong(VString("cadran_W_Mode"), fType == kProgressThermometer ? 1 : 2);
    inDialog->SetLong(VString("cadran_W_ShowButton"), fIndicator->CanInterrupt() ? 1 : 0);
}

void VZqProgressIndicatorDelegate::DoDialogWillShow(VZqDialog* inDialog)
{
    for (const LevelNames& names : kLevelNames) {
        inDialog->SetString(VString(names.fText), VString());
        inDialog->SetString(VString(names.fMessage), VString());
        inDialog->SetLong(VString(names.fThermometer), 0);
    }
    VString title = fIndicator->GetTitle();
    if (VZqLocalizationManager* localizer = VZqLocalizationManager::GetApplicationManager()) {
        VString localized;
        if (localizer->LocalizeString(title, nullptr, nullptr, localized))
            title = localized;
    }
    inDialog->SetWindowTitle(title);
    if (fType == kProgressThermometer)
        for (int i = 0; i < 3; ++i)
            fLevels[i].fThermometer = inDialog->GetThermometer(VString(kLevelNames[i].fObject));
    _UpdateVals(inDialog);
    if (VZqProgressManager* manager = VZqProgressManager::Get(); manager != nullptr && inDialog->GetWindow() != nullptr) {
        int16_t h = 0, v = 0;
        manager->GetBestDialogPos(inDialog, h, v, fIndicator->GetOptions());
        inDialog->GetWindow()->MoveTo(h, v);
    }
    inDialog->StartTimer(60);
}

void VZqProgressIndicatorDelegate::DoDialogClosed(VZqDialog* inDialog)
{
    if (VZqProgressManager* manager = VZqProgressManager::Get())
        manager->_UnregisterVZqDialog(inDialog);
}

void VZqProgressIndicatorDelegate::DoDialogDestroyed(VZqDialog*)
{
    delete this;
}

void VZqProgressIndicatorDelegate::DoDialogTimer(VZqDialog* inDialog)
{
    if (fIndicator->GetSessionStamp() == fSessionStamp) {
        _UpdateVals(inDialog);
        if (fOutsideCall)
            inDialog->AskSynchronize();
    } else {
        inDialog->StopTimer();
        inDialog->Cancel();
    }
}

void VZqProgressIndicatorDelegate::DoUserAction(VZqDialog*, const VString& inObject, const VString&)
{
    if (!inObject.EqualToUSASCIICString("bCancel"))
        return;
    const VProgressIndicatorInfo* current = fLastShown.GetCurrentLevelInfo();
    if (current != nullptr && current->fInterruptible)
        fIndicator->SetStopRequest(1);
}

void VZqProgressIndicatorDelegate::_UpdateStopButton(VZqDialog* inDialog, bool inShow)
{
    if ((fIndicator->GetOptions() & VZqProgressIndicator::kStopForAdministrators) != 0)
        inShow = inShow && fAdministrator;
    inDialog->SetLong(VString("cadran_W_ShowButton"), inShow ? 1 : 0);
}

void VZqProgressIndicatorDelegate::_UpdateVals(VZqDialog* inDialog)
{
    VProgressSessionInfo info;
    if (!fIndicator->GetProgressInfo(info) || (fShownOnce && info.fChangeStamp == fLastShown.fChangeStamp))
        return;
    const long hideFirst = (fIndicator->GetOptions() & VZqProgressIndicator::kHideFirst) != 0 ? 1 : 0;
    const VProgressIndicatorInfo* current = info.GetCurrentLevelInfo();
    if (info.GetLevelCount() == fLastShown.GetLevelCount()) {
        const VProgressIndicatorInfo* shown = fLastShown.GetCurrentLevelInfo();
        if (current != nullptr && (shown == nullptr || shown->fInterruptible != current->fInterruptible)) {
            _UpdateStopButton(inDialog, current->fInterruptible);
            inDialog->SetLong(VString("Cadran_W_HideFirst"), hideFirst);
            inDialog->SetLong(VString("cadran_W_Number"), info.GetLevelCount());
            inDialog->AskSynchronize();
        }
    } else {
        if (info.GetLevelCount() != 0 && current != nullptr)
            _UpdateStopButton(inDialog, current->fInterruptible);
        inDialog->SetLong(VString("cadran_W_Number"), info.GetLevelCount());
        inDialog->SetLong(VString("Cadran_W_HideFirst"), hideFirst);
        inDialog->AskSynchronize();
    }
    const sLONG levels = std::max<sLONG>(1, std::min<sLONG>(info.GetLevelCount(), VProgressSessionInfo::kMaxShownLevels));
    for (sLONG i = 0; i < levels && i < info.GetLevelCount(); ++i) {
        const bool changed = !fShownOnce || i >= fLastShown.GetLevelCount() || !info.fLevels[size_t(i)].SameAs(fLastShown.fLevels[size_t(i)]);
        if (changed)
            _UpdateVal(inDialog, i, info.fLevels[size_t(i)]);
    }
    fLastShown = info;
    fShownOnce = true;
}

void VZqProgressIndicatorDelegate::_UpdateVal(VZqDialog* inDialog, sLONG inLevel, const VProgressIndicatorInfo& inInfo)
{
    if (inLevel < 0 || inLevel > 2)
        return;
    const LevelNames& names = kLevelNames[inLevel];
    // The thermometer and the long variables hold 31 bits: both are halved until the maximum fits.
    sLONG8 value = inInfo.fValue, max = inInfo.fMax;
    while (max >= (sLONG8(1) << 31)) {
        value >>= 1;
        max >>= 1;
    }
    if (fType == kProgressThermometer) {
        if (VFormObject_ThermoRuler* thermometer = fLevels[inLevel].fThermometer) {
            if (max == -1) {
                thermometer->SetIndeterminate(true);
            } else {
                thermometer->SetIndeterminate(false);
                thermometer->SetMax(int32_t(max));
                inDialog->SetLong(VString(names.fThermometer), long(value));
            }
        } else if (max != -1) {
            inDialog->SetLong(VString(names.fThermometer), long(value));
        }
    } else {
        inDialog->SetLong(VString(names.fText), long(value));
        inDialog->SetLong(VString(names.fThermometer), long(value));
    }
    VRefPtr<VValueBag> extra(inInfo.RetainExtraInfoBag(), VRefPtr<VValueBag>::AdoptTag{});
    if (extra) {
        for (VIndex i = 1; i <= extra->GetAttributesCount(); ++i) {
            VString name;
            const VValueSingle* attribute = extra->GetNthAttribute(i, &name);
            if (attribute == nullptr)
                continue;
            switch (int(attribute->GetValueKind())) {
                case VK_BYTE:
                case VK_WORD:
                case VK_LONG:
                    inDialog->SetLong(name, attribute->GetLong());
                    break;
                case VK_REAL:
                case VK_FLOAT:
                    inDialog->SetReal(name, attribute->GetReal());
                    break;
                case VK_STRING:
                case 14: {
                    VString text;
                    attribute->GetString(text);
                    inDialog->SetString(name, text);
                    break;
                }
                default:
                    break;
            }
        }
    }
    inDialog->SetString(VString(names.fMessage), inInfo.fMessage);
}
