// The state of standard actions: flags, named actions and the collection a requester fills.
#include "app/core/VZqActionUIState.h"

using namespace qov;

// --- IDirtyFlagObserver

bool IDirtyFlagObserver::_SetFlag(bool inFlag)
{
    const bool parentChanged = fParent != nullptr && fParent->_SetFlag(inFlag);
    const bool changed = fDirty != inFlag;
    fDirty = inFlag;
    return changed || parentChanged;
}

void IDirtyFlagObserver::_Change(bool inFlag)
{
    if (!_SetFlag(inFlag))
        return;
    for (IDirtyFlagObserver* observer = this; observer != nullptr; observer = observer->fParent)
        observer->OnNotifyFlag(this);
}

bool IDirtyFlagObserver::HasDirtyFlagSet() const
{
    for (const IDirtyFlagObserver* observer = this; observer != nullptr; observer = observer->fParent)
        if (observer->fDirty)
            return true;
    return false;
}

// --- VZqUIState

void VZqUIState::_SetBit(uint32_t inBit, bool inSet)
{
    const uint32_t flags = (fFlags & ~(inBit | kUnknown)) | (inSet ? inBit : 0);
    if (flags == fFlags)
        return;
    fFlags = flags;
    SetDirtyFlag();
}

void VZqUIState::Reset()
{
    fFlags = kNewState;
    ResetDirtyFlag();
}

// --- VZqActionUIState

VString VZqActionUIState::GetActionName(const VString& inAction)
{
    const std::u16string_view units = inAction.View();
    const size_t mark = units.find(u'?');
    return mark == std::u16string_view::npos ? inAction : VString(units.substr(0, mark));
}

VZqActionUIState::VZqActionUIState(const VString& inAction) : fName(GetActionName(inAction)), fAction(inAction)
{
    fState.SetObserverParent(this);
}

VZqActionUIState::VZqActionUIState(const VString& inAction, const VZqUIState& inState) : VZqActionUIState(inAction)
{
    fState.fFlags = inState.fFlags;
    fState._CopyObserver(inState);
    fState.SetObserverParent(this);
}

VZqActionUIState::VZqActionUIState(const VZqActionUIState& inOther)
    : VObject(inOther),
      IDirtyFlagObserver(),
      fName(inOther.fName),
      fAction(inOther.fAction),
      fState(inOther.fState),
      fDisplayName(inOther.fDisplayName),
      fValueForUpdate(inOther.fValueForUpdate)
{
    fState.SetObserverParent(this);
}

bool VZqActionUIState::IsActionForFocus() const
{
    return VZqActionManager::IsActionForFocus(fName);
}

bool VZqActionUIState::IsActionDeactivable() const
{
    return VZqActionManager::IsActionDeactivable(fName);
}

void VZqActionUIState::SetState(const VZqUIState& inState)
{
    const uint32_t old = fState.fFlags;
    if (&inState != &fState) {
        fState.fFlags = inState.fFlags;
        fState._CopyObserver(inState);
    }
    fState.SetObserverParent(this);
    if (fState.fFlags != old)
        SetDirtyFlag();
}

void VZqActionUIState::SetDisplayName(const VString& inName)
{
    if (fDisplayName.EqualToString(inName, false))
        return;
    fDisplayName = inName;
    SetDirtyFlag();
}

// --- VZqActionUIStateCollection

bool VZqActionUIStateCollection::Insert(const VZqActionUIState& inState)
{
    if (fEntries.find(inState.Action()) != fEntries.end())
        return false;
    if (!inState.State().IsUnknownState())
        ++fReceived;
    auto [it, inserted] = fEntries.emplace(inState.Action(), DirtyFlagAdapter<VZqActionUIState>(inState));
    it->second.Get().SetObserverParent(this);
    it->second.Get().fState.SetObserverParent(&it->second.Get());
    SetDirtyFlag();
    return true;
}

int32_t VZqActionUIStateCollection::Insert(const_iterator inFirst, const_iterator inLast)
{
    int32_t merged = 0;
    for (auto it = inFirst; it != inLast; ++it) {
        const VZqActionUIState& source = *it;
        if (source.GetObserverParent() == this)
            continue;
        auto found = fEntries.find(source.Action());
        if (found != fEntries.end()) {
            VZqActionUIState& entry = found->second.Get();
            entry.SetState(source.State());
            entry.SetDisplayName(source.GetDisplayName());
            entry.SetValueForUpdate(source.GetValueForUpdate());
        } else {
            Insert(source);
        }
        ++merged;
    }
    return merged;
}

void VZqActionUIStateCollection::SetActionStateEnabled(const VString& inAction, bool inEnabled)
{
    auto found = fEntries.find(inAction);
    if (found != fEntries.end())
        found->second.Get().SetStateEnabled(inEnabled);
}

void VZqActionUIStateCollection::SetActionState(const VString& inAction, const VZqUIState& inState)
{
    auto found = fEntries.find(inAction);
    if (found != fEntries.end())
        found->second.Get().SetState(inState);
    else
        Insert(inAction, inState);
}

VZqUIState VZqActionUIStateCollection::GetActionState(const VString& inAction) const
{
    auto found = fEntries.find(inAction);
    return found != fEntries.end() ? VZqUIState(found->second.Get().State()) : VZqUIState();
}

void VZqActionUIStateCollection::GetActionDisplayName(const VString& inAction, VString& outName) const
{
    auto found = fEntries.find(inAction);
    if (found != fEntries.end())
        outName = found->second.Get().GetDisplayName();
    else
        outName = VString();
}

void VZqActionUIStateCollection::Clear()
{
    fEntries.clear();
    fReceived = 0;
}

void VZqActionUIStateCollection::AskHandlers(IZqActionHandler* inFirst)
{
    VZqActionManager::GetActionsStatus(inFirst, *this,
                                       [](const VZqActionUIStateCollection& inStates) { return inStates.GotAllStatuses(); });
}

void VZqActionUIStateCollection::OnNotifyFlag(IDirtyFlagObserver* inOrigin)
{
    if (auto* state = dynamic_cast<VZqUIState*>(inOrigin); state != nullptr && !state->IsUnknownState())
        ++fReceived;
}
