// The state of standard actions as requesters and action handlers exchange it: the flags of one
// action, one named action, and the collection a requester fills and the handlers answer.
#pragma once

#include <cstdint>
#include <map>

#include "forms/actions/VZqActionManager.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

// One link of a chain of dirty flags. Raising or clearing a flag runs up to the root, so that a
// change anywhere below marks every owner above; the observers are told only when something in
// the chain actually changed, each with the observer that started it as the origin.
class IDirtyFlagObserver {
public:
    virtual ~IDirtyFlagObserver() = default;

    virtual void OnNotifyFlag(IDirtyFlagObserver* inOrigin) {}

    void SetDirtyFlag() { _Change(true); }
    // Clears this flag and every ancestor's.
    void ResetDirtyFlag() { _Change(false); }
    // This flag or any ancestor's.
    bool HasDirtyFlagSet() const;

    IDirtyFlagObserver* GetObserverParent() const { return fParent; }
    void SetObserverParent(IDirtyFlagObserver* inParent) { fParent = inParent; }
    bool GetOwnDirtyFlag() const { return fDirty; }

protected:
    IDirtyFlagObserver() = default;
    // Copies carry no link and no flag: the owner of a copy links it itself.
    IDirtyFlagObserver(const IDirtyFlagObserver&) {}
    IDirtyFlagObserver& operator=(const IDirtyFlagObserver&) { return *this; }

    // The parent first, then this flag; true when this flag or any ancestor's changed.
    bool _SetFlag(bool inFlag);
    void _CopyObserver(const IDirtyFlagObserver& inOther)
    {
        fParent = inOther.fParent;
        fDirty = inOther.fDirty;
    }

private:
    void _Change(bool inFlag);

    IDirtyFlagObserver* fParent = nullptr;   // not owned
    bool fDirty = false;
};

// The flags of one action. A new state is visible and unknown; every setter makes it known.
class VZqUIState : public qov::VObject, public IDirtyFlagObserver {
public:
    enum : uint32_t { kVisible = 1, kEnabled = 4, kChecked = 8, kMixed = 16, kUnknown = 32 };
    static constexpr uint32_t kNewState = kVisible | kUnknown;

    VZqUIState() = default;
    // The flags only: the copy has no parent and a clear flag.
    VZqUIState(const VZqUIState& inOther) : VObject(inOther), IDirtyFlagObserver(), fFlags(inOther.fFlags) {}
    // The flags only; nothing is notified.
    VZqUIState& operator=(const VZqUIState& inOther)
    {
        fFlags = inOther.fFlags;
        return *this;
    }

    uint32_t GetFlags() const { return fFlags; }
    bool IsVisible() const { return (fFlags & kVisible) != 0; }
    bool IsEnabled() const { return (fFlags & kEnabled) != 0; }
    bool IsChecked() const { return (fFlags & kChecked) != 0; }
    bool IsMixed() const { return (fFlags & kMixed) != 0; }
    bool IsUnknownState() const { return (fFlags & kUnknown) != 0; }

    void SetVisible(bool inSet) { _SetBit(kVisible, inSet); }
    void SetEnabled(bool inSet) { _SetBit(kEnabled, inSet); }
    void SetChecked(bool inSet) { _SetBit(kChecked, inSet); }
    void SetMixed(bool inSet) { _SetBit(kMixed, inSet); }
    // Visible and unknown again, and the chain's flags cleared.
    void Reset();

private:
    friend class VZqActionUIState;
    void _SetBit(uint32_t inBit, bool inSet);

    uint32_t fFlags = kNewState;
};

// One action: its name (the action string before any "?"), the action string itself (the key in a
// collection), its state, a display name and a free value a handler leaves for the requester.
class VZqActionUIState : public qov::VObject, public IDirtyFlagObserver {
public:
    explicit VZqActionUIState(const qov::VString& inAction);
    // The flags, flag and parent of the state are taken; the state's parent is then this action.
    VZqActionUIState(const qov::VString& inAction, const VZqUIState& inState);
    // Strings and flags; both flags start clear and the state belongs to the copy.
    VZqActionUIState(const VZqActionUIState& inOther);
    VZqActionUIState& operator=(const VZqActionUIState&) = delete;

    // The action name of an action string: before its first "?".
    static qov::VString GetActionName(const qov::VString& inAction);

    bool Match(const qov::VString& inAction) const { return fAction.EqualToString(inAction, false); }
    const qov::VString& Action() const { return fAction; }
    const qov::VString& GetName() const { return fName; }
    const VZqUIState& State() const { return fState; }
    VZqUIState& State() { return fState; }

    // The given state's flags, flag and parent; the change is told with this action as origin.
    void SetState(const VZqUIState& inState);
    void SetStateEnabled(bool inEnabled) { fState.SetEnabled(inEnabled); }
    // What the standard action manager answers for the action.
    bool IsActionForFocus() const;
    bool IsActionDeactivable() const;

    void SetDisplayName(const qov::VString& inName);
    const qov::VString& GetDisplayName() const { return fDisplayName; }
    // Marks nothing dirty.
    void SetValueForUpdate(const qov::VString& inValue) { fValueForUpdate = inValue; }
    qov::VString GetValueForUpdate() const { return fValueForUpdate; }

private:
    friend class VZqActionUIStateCollection;
    qov::VString fName;
    qov::VString fAction;
    VZqUIState fState;
    qov::VString fDisplayName;
    qov::VString fValueForUpdate;
};

// The map value: copying it copies the action and also its link and flag.
template <class T>
class DirtyFlagAdapter {
public:
    explicit DirtyFlagAdapter(const T& inValue) : fValue(inValue) {}
    DirtyFlagAdapter(const DirtyFlagAdapter& inOther) : fValue(inOther.fValue) { fValue.CopyObserverOf(inOther.fValue); }
    DirtyFlagAdapter& operator=(const DirtyFlagAdapter&) = delete;
    T& Get() { return fValue; }
    const T& Get() const { return fValue; }

private:
    struct Holder : public T {
        explicit Holder(const T& inValue) : T(inValue) {}
        void CopyObserverOf(const T& inOther) { this->_CopyObserver(inOther); }
    };
    Holder fValue;
};

// The actions a requester asks about, keyed by action string, with the count of statuses
// received: the handler chain stops once every entry has one.
class VZqActionUIStateCollection : public qov::VObject, public IDirtyFlagObserver {
    struct KeyLess {
        bool operator()(const qov::VString& a, const qov::VString& b) const
        {
            return a.CompareToString(b, false) == qov::CR_SMALLER;
        }
    };
    using Map = std::map<qov::VString, DirtyFlagAdapter<VZqActionUIState>, KeyLess>;

public:
    // Walks the entries in key order, yielding each action state.
    template <class It, class Ref>
    class _Iterator {
    public:
        explicit _Iterator(It inIt) : fIt(inIt) {}
        // A modifiable position reads as a constant one.
        template <class OtherIt, class OtherRef>
        _Iterator(const _Iterator<OtherIt, OtherRef>& inOther) : fIt(inOther.Base()) {}
        It Base() const { return fIt; }
        Ref operator*() const { return fIt->second.Get(); }
        auto operator->() const { return &fIt->second.Get(); }
        _Iterator& operator++()
        {
            ++fIt;
            return *this;
        }
        bool operator==(const _Iterator& o) const { return fIt == o.fIt; }
        bool operator!=(const _Iterator& o) const { return fIt != o.fIt; }

    private:
        It fIt;
    };
    using iterator = _Iterator<Map::iterator, VZqActionUIState&>;
    using const_iterator = _Iterator<Map::const_iterator, const VZqActionUIState&>;

    VZqActionUIStateCollection() = default;
    VZqActionUIStateCollection(const VZqActionUIStateCollection&) = delete;
    VZqActionUIStateCollection& operator=(const VZqActionUIStateCollection&) = delete;

    // False, changing nothing, when the action is already there; a known state counts at once.
    bool Insert(const VZqActionUIState& inState);
    bool Insert(const qov::VString& inAction) { return Insert(VZqActionUIState(inAction)); }
    bool Insert(const qov::VString& inAction, const VZqUIState& inState)
    {
        return Insert(VZqActionUIState(inAction, inState));
    }
    // Merges entries of another collection; the number merged.
    int32_t Insert(const_iterator inFirst, const_iterator inLast);
    int32_t Insert(iterator inFirst, iterator inLast) { return Insert(const_iterator(inFirst), const_iterator(inLast)); }

    void SetActionStateEnabled(const qov::VString& inAction, bool inEnabled);
    void SetActionState(const qov::VString& inAction, const VZqUIState& inState);
    void ResetActionState(const qov::VString& inAction) { SetActionState(inAction, VZqUIState()); }
    VZqUIState GetActionState(const qov::VString& inAction) const;
    void GetActionDisplayName(const qov::VString& inAction, qov::VString& outName) const;

    iterator Find(const qov::VString& inAction) { return iterator(fEntries.find(inAction)); }
    const_iterator Find(const qov::VString& inAction) const { return const_iterator(fEntries.find(inAction)); }
    iterator Begin() { return iterator(fEntries.begin()); }
    iterator End() { return iterator(fEntries.end()); }
    const_iterator Begin() const { return const_iterator(fEntries.begin()); }
    const_iterator End() const { return const_iterator(fEntries.end()); }

    bool GotAllStatuses() const { return fReceived == int32_t(fEntries.size()); }
    bool Empty() const { return fEntries.empty(); }
    size_t GetCount() const { return fEntries.size(); }
    int32_t GetReceivedCount() const { return fReceived; }
    // Every entry goes and the count restarts; the flag stays.
    void Clear();

    // Asks the handlers from the first one down until every entry has a status.
    void AskHandlers(IZqActionHandler* inFirst);

    void OnNotifyFlag(IDirtyFlagObserver* inOrigin) override;

private:
    Map fEntries;
    int32_t fReceived = 0;
};
