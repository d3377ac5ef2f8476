// Preferences: a bag of values read by typed keys with defaults, a parent chain, and an optional store.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "platform/fundo/bags/StBagKey.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"
#include "platform/markon/prefs/IPreferencesDelegate.h"

namespace qov {

class VFile;

// A key's value lies in the attribute named by the key, inside the element reached from the bag's
// root by the key's path, one nested element per path component (empty components are skipped).
// A lookup asks the object's own bag, then its parent, recursively, then answers the key's
// default. Each object has its own lock; a lookup that falls back to the parent takes the
// parent's lock while holding its own (child to parent, never the other way).
//
// Writing: SetValue and the element operations change the bag in memory and mark it changed.
// Flush(false) writes to the store only what changed since the last read or write; Flush(true)
// writes in any case. Objects without a store keep everything in memory.
class VPreferences : public VObject, public IRefCountable {
public:
    // An empty object not bound to any store.
    static VPreferences* Create();
    // A copy of the bag, not bound to any store.
    static VPreferences* Create(const VValueBag& inBag);
    // Bound to an XML file (root element "preferences"), read at once; a missing file is an empty
    // bag until the first flush. A defaults file, when given, becomes the parent (read only).
    static VPreferences* Create(const VFile* inFile, const VFile* inDefaultsFile = nullptr);
    // Bound to a store, read at once, with an optional parent.
    static VPreferences* Create(IPreferencesDelegate* inDelegate, VPreferences* inParent = nullptr);
    // The defaults the program ships for its preferences files of an extension ("ZqPreferences"):
    // the file "Default Preferences.<extension>" of its Resources folder ('RSRC'), retained; null
    // when the program ships none.
    static VFile* RetainDefaultPreferencesFile(const VString& inExtension);

    VPreferences* GetParent() const { return fParent.Get(); }
    void SetParent(VPreferences* inParent);

    // --- Values by key
    template <class T, class VT>
    T GetValue(const StBagKeyWithDefault<T, VT>& inKey) const
    {
        T value = inKey.GetDefault();
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        if (const VValueSingle* stored = _FindValue(inKey, inKey.GetPath(), false))
            BagKeyDetail::ReadAs(*stored, value);
        return value;
    }
    // Text keys: fills outValue and answers whether a stored value (not the default) was found.
    template <class VT>
    bool GetValue(const StBagKeyWithDefault<VString, VT>& inKey, VString& outValue) const
    {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        if (const VValueSingle* stored = _FindValue(inKey, inKey.GetPath(), false)) {
            outValue.FromValue(*stored);
            return true;
        }
        outValue = inKey.GetDefault();
        return false;
    }
    // Whether a value is stored: with inOwnBagOnly only this object's bag is asked, otherwise the
    // parents too.
    template <class T, class VT>
    bool HasAttribute(const StBagKeyWithDefault<T, VT>& inKey, bool inOwnBagOnly) const
    {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        return _FindValue(inKey, inKey.GetPath(), inOwnBagOnly) != nullptr;
    }
    // Stores the value in this object's bag. With inOnlyIfChanged, a value equal to what the
    // parents (or the default) already give is not stored, and a stored one is removed, so the
    // bag keeps only what differs. Answers whether the bag changed.
    template <class T, class VT>
    bool SetValue(const StBagKeyWithDefault<T, VT>& inKey, const T& inValue, bool inOnlyIfChanged = false)
    {
        VT value;
        BagKeyDetail::WriteAs(inValue, value);
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        if (inOnlyIfChanged) {
            T inherited = inKey.GetDefault();
            if (fParent) {
                std::lock_guard<std::recursive_mutex> parentLock(fParent->fMutex);
                if (const VValueSingle* stored = fParent->_FindValue(inKey, inKey.GetPath(), false))
                    BagKeyDetail::ReadAs(*stored, inherited);
            }
            if (BagKeyDetail::Equal(inherited, inValue))
                return _RemoveValue(inKey, inKey.GetPath());
        }
        return _StoreValue(inKey, inKey.GetPath(), value);
    }
    // Removes this object's own value of the key; answers whether there was one.
    template <class T, class VT>
    bool RemoveValue(const StBagKeyWithDefault<T, VT>& inKey)
    {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        return _RemoveValue(inKey, inKey.GetPath());
    }

    // --- Elements by slash-separated path ("internal_prefs_zq/windows")
    // The element bag at the path in this object's bag, retained; with inCreate the missing
    // elements are made (and the bag marked changed). Null when absent.
    VValueBag* RetainBag(const VString& inPath, bool inCreate = false);
    // Replaces the element at the path (its last component) by a copy of inBag; null removes it.
    void ReplaceBag(const VString& inPath, const VValueBag* inBag);
    // Appends a copy of inBag as an element named inElementName under the element at the path.
    void AddElementForPath(const VString& inPath, const VString& inElementName, const VValueBag& inBag);
    // Under the element at the path, replaces the first element named inElementName whose
    // attribute inAttributeKey equals inAttributeValue by a copy of inBag; adds it when there is
    // none (or, with inOnlyReplace, does nothing then). Answers whether the bag changed.
    bool AddOrReplaceSubElement(const VString& inPath, const VString& inElementName, const VString& inAttributeKey,
                                const VString& inAttributeValue, const VValueBag& inBag, bool inOnlyReplace = false);
    // A copy of this object's own bag, retained.
    VValueBag* RetainOwnBag() const;
    void DumpXML(VString& outXML) const;

    // --- Store
    bool HasStore() const { return fDelegate.Get() != nullptr; }
    bool IsModified() const;
    // Writes to the store: only when changed, or always with inForce. VE_OK without a store.
    VError Flush(bool inForce = false);
    // Reads the store again, dropping unsaved changes; fires the change signal when it read.
    VError Update();
    // Reads the store again only when it changed since the last read or write. True when it did.
    bool UpdateIfNecessary();

    // --- Change signal: the listeners run on the caller's thread, outside the object's lock.
    using ChangeListener = std::function<void(VPreferences* inPreferences)>;
    sLONG AddChangeListener(ChangeListener inListener);
    void RemoveChangeListener(sLONG inListenerID);
    void TellPrefsHaveChanged();

    // The object's lock, for callers that read several values as one.
    void Lock() const { fMutex.lock(); }
    void Unlock() const { fMutex.unlock(); }

protected:
    VPreferences();
    ~VPreferences() override;

private:
    const VValueSingle* _FindValue(const StPackedDictionaryKey& inName, const std::vector<StPackedDictionaryKey>& inPath,
                                   bool inOwnBagOnly) const;
    bool _StoreValue(const StPackedDictionaryKey& inName, const std::vector<StPackedDictionaryKey>& inPath,
                     const VValueSingle& inValue);
    bool _RemoveValue(const StPackedDictionaryKey& inName, const std::vector<StPackedDictionaryKey>& inPath);
    VValueBag* _WalkPath(const std::vector<StPackedDictionaryKey>& inPath, bool inCreate);
    const VValueBag* _WalkPath(const std::vector<StPackedDictionaryKey>& inPath) const;
    static std::vector<StPackedDictionaryKey> _SplitPath(const VString& inPath);
    void _SetBag(VValueBag* inAdoptedBag);

    VRefPtr<VValueBag> fBag;
    VRefPtr<VPreferences> fParent;
    VRefPtr<IPreferencesDelegate> fDelegate;
    bool fModified = false;
    std::vector<std::pair<sLONG, ChangeListener>> fListeners;
    sLONG fNextListenerID = 1;
    mutable std::recursive_mutex fMutex;
};

}  // namespace qov
