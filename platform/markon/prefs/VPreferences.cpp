// Preferences objects and the XML file store.
#include "platform/markon/prefs/VPreferences.h"

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/process/VProcess.h"
#include "platform/markon/xml/VValueBagXML.h"
#include "platform/markon/xml/VXMLParser.h"

namespace qov {

// ---------------------------------------------------------------------------------------------
// VFilePreferencesDelegate

struct VFilePreferencesDelegate::Stamp {
    bool fExists = false;
    sLONG8 fSize = 0;
    sLONG8 fTime = 0;   // nanoseconds
    bool operator==(const Stamp&) const = default;
};

VFilePreferencesDelegate::VFilePreferencesDelegate(const VFile* inFile, const VString& inRootElementName)
    : fFile(const_cast<VFile*>(inFile)), fRootElementName(inRootElementName), fStamp(std::make_unique<Stamp>())
{
}

VFilePreferencesDelegate::~VFilePreferencesDelegate() = default;

namespace {

VFilePreferencesDelegate::Stamp PreferencesReadStamp(const VFile* inFile)
{
    VFilePreferencesDelegate::Stamp stamp;
    if (inFile == nullptr)
        return stamp;
    // A missing file is a stamp like any other, not an error.
    StErrorContextInstaller quiet(false, true);
    if (inFile->GetSize(&stamp.fSize) != VE_OK || inFile->GetModificationTime(nullptr, &stamp.fTime) != VE_OK)
        return VFilePreferencesDelegate::Stamp();
    stamp.fExists = true;
    return stamp;
}

}  // namespace

void VFilePreferencesDelegate::_RememberStamp()
{
    *fStamp = PreferencesReadStamp(fFile.Get());
}

VError VFilePreferencesDelegate::DoWritePreferences(const VValueBag& inBag)
{
    if (!fFile)
        return vThrowError(VE_INVALID_PARAMETER);
    VError error = SaveBagToXMLFile(inBag, fRootElementName, *fFile, true);
    if (error == VE_OK)
        _RememberStamp();
    return error;
}

VValueBag* VFilePreferencesDelegate::DoReadPreferences()
{
    if (!fFile)
        return nullptr;
    VRefPtr<VValueBag> bag(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    Stamp before = PreferencesReadStamp(fFile.Get());
    if (before.fExists) {
        VXMLParser::Init();
        VError error = LoadBagFromXMLFile(*fFile, fRootElementName, *bag);
        VXMLParser::DeInit();
        if (error != VE_OK)
            return nullptr;
    }
    *fStamp = before;
    return bag.Forget();
}

VValueBag* VFilePreferencesDelegate::DoReadPreferencesIfNecessary()
{
    if (PreferencesReadStamp(fFile.Get()) == *fStamp)
        return nullptr;
    return DoReadPreferences();
}

// ---------------------------------------------------------------------------------------------
// VPreferences: creation

VPreferences::VPreferences() : fBag(new VValueBag, VRefPtr<VValueBag>::AdoptTag{}) {}

VPreferences::~VPreferences() = default;

VPreferences* VPreferences::Create()
{
    return new VPreferences;
}

VPreferences* VPreferences::Create(const VValueBag& inBag)
{
    VPreferences* preferences = new VPreferences;
    preferences->_SetBag(inBag.Clone());
    return preferences;
}

VPreferences* VPreferences::Create(IPreferencesDelegate* inDelegate, VPreferences* inParent)
{
    VPreferences* preferences = new VPreferences;
    preferences->fDelegate = VRefPtr<IPreferencesDelegate>(inDelegate);
    preferences->fParent = VRefPtr<VPreferences>(inParent);
    if (inDelegate != nullptr) {
        if (VValueBag* bag = inDelegate->DoReadPreferences())
            preferences->_SetBag(bag);
    }
    return preferences;
}

VPreferences* VPreferences::Create(const VFile* inFile, const VFile* inDefaultsFile)
{
    VRefPtr<VPreferences> parent;
    if (inDefaultsFile != nullptr) {
        VRefPtr<VFilePreferencesDelegate> defaults(new VFilePreferencesDelegate(inDefaultsFile),
                                                   VRefPtr<VFilePreferencesDelegate>::AdoptTag{});
        VRefPtr<VValueBag> bag(defaults->DoReadPreferences(), VRefPtr<VValueBag>::AdoptTag{});
        // The defaults are only read: the parent keeps no store, so nothing is ever written back.
        parent.Adopt(bag ? Create(*bag) : Create());
    }
    if (inFile == nullptr) {
        VPreferences* preferences = Create();
        preferences->fParent = parent;
        return preferences;
    }
    VRefPtr<VFilePreferencesDelegate> delegate(new VFilePreferencesDelegate(inFile), VRefPtr<VFilePreferencesDelegate>::AdoptTag{});
    return Create(delegate.Get(), parent.Get());
}

VFile* VPreferences::RetainDefaultPreferencesFile(const VString& inExtension)
{
    VString extension(inExtension);
    if (extension.BeginsWith(VString(".")))
        extension.SubString(2, extension.GetLength() - 1);
    if (extension.IsEmpty())
        return nullptr;
    return VProcess::Get()->RetainFile('RSRC', VString("Default Preferences.") + extension);
}

void VPreferences::SetParent(VPreferences* inParent)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    // A chain that loops would make every lookup endless.
    for (VPreferences* p = inParent; p != nullptr; p = p->GetParent()) {
        if (p == this)
            return;
    }
    fParent = VRefPtr<VPreferences>(inParent);
}

void VPreferences::_SetBag(VValueBag* inAdoptedBag)
{
    fBag.Adopt(inAdoptedBag);
    fModified = false;
}

// ---------------------------------------------------------------------------------------------
// Paths

std::vector<StPackedDictionaryKey> VPreferences::_SplitPath(const VString& inPath)
{
    std::vector<StPackedDictionaryKey> path;
    std::vector<VString> parts;
    inPath.GetSubStrings(UniChar('/'), parts, false, false);
    for (const VString& part : parts)
        path.emplace_back(part);
    return path;
}

const VValueBag* VPreferences::_WalkPath(const std::vector<StPackedDictionaryKey>& inPath) const
{
    const VValueBag* bag = fBag.Get();
    for (const StPackedDictionaryKey& component : inPath) {
        if (component.IsEmpty())
            continue;
        bag = bag->GetNthElement(component, 1);
        if (bag == nullptr)
            return nullptr;
    }
    return bag;
}

VValueBag* VPreferences::_WalkPath(const std::vector<StPackedDictionaryKey>& inPath, bool inCreate)
{
    VValueBag* bag = fBag.Get();
    for (const StPackedDictionaryKey& component : inPath) {
        if (component.IsEmpty())
            continue;
        VValueBag* child = bag->GetNthElement(component, 1);
        if (child == nullptr) {
            if (!inCreate)
                return nullptr;
            child = new VValueBag;
            bag->AddElement(component, child);
            child->Release();
            fModified = true;
        }
        bag = child;
    }
    return bag;
}

const VValueSingle* VPreferences::_FindValue(const StPackedDictionaryKey& inName,
                                             const std::vector<StPackedDictionaryKey>& inPath, bool inOwnBagOnly) const
{
    if (const VValueBag* bag = _WalkPath(inPath)) {
        if (const VValueSingle* value = bag->GetAttribute(inName))
            return value;
    }
    if (inOwnBagOnly || !fParent)
        return nullptr;
    // Child to parent: the parent's lock is taken while ours is held, never the reverse.
    std::lock_guard<std::recursive_mutex> parentLock(fParent->fMutex);
    return fParent->_FindValue(inName, inPath, false);
}

bool VPreferences::_StoreValue(const StPackedDictionaryKey& inName, const std::vector<StPackedDictionaryKey>& inPath,
                               const VValueSingle& inValue)
{
    VValueBag* bag = _WalkPath(inPath, true);
    const VValueSingle* current = bag->GetAttribute(inName);
    if (current != nullptr && current->GetValueKind() == inValue.GetValueKind() && current->EqualToSameKind(inValue, true))
        return false;
    bag->SetAttribute(inName, inValue);
    fModified = true;
    return true;
}

bool VPreferences::_RemoveValue(const StPackedDictionaryKey& inName, const std::vector<StPackedDictionaryKey>& inPath)
{
    VValueBag* bag = _WalkPath(inPath, false);
    if (bag == nullptr || !bag->RemoveAttribute(inName))
        return false;
    fModified = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Elements

VValueBag* VPreferences::RetainBag(const VString& inPath, bool inCreate)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    VValueBag* bag = _WalkPath(_SplitPath(inPath), inCreate);
    if (bag != nullptr)
        bag->Retain();
    return bag;
}

void VPreferences::ReplaceBag(const VString& inPath, const VValueBag* inBag)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    std::vector<StPackedDictionaryKey> path = _SplitPath(inPath);
    while (!path.empty() && path.back().IsEmpty())
        path.pop_back();
    if (path.empty())
        return;
    StPackedDictionaryKey last = path.back();
    path.pop_back();
    VValueBag* parent = _WalkPath(path, inBag != nullptr);
    if (parent == nullptr)
        return;
    if (inBag == nullptr) {
        if (parent->GetElementsCount(last) > 0) {
            parent->RemoveElements(last);
            fModified = true;
        }
        return;
    }
    VValueBag* copy = inBag->Clone();
    parent->ReplaceElement(last, copy);
    copy->Release();
    fModified = true;
}

void VPreferences::AddElementForPath(const VString& inPath, const VString& inElementName, const VValueBag& inBag)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    VValueBag* parent = _WalkPath(_SplitPath(inPath), true);
    VValueBag* copy = inBag.Clone();
    parent->AddElement(StPackedDictionaryKey(inElementName), copy);
    copy->Release();
    fModified = true;
}

bool VPreferences::AddOrReplaceSubElement(const VString& inPath, const VString& inElementName, const VString& inAttributeKey,
                                          const VString& inAttributeValue, const VValueBag& inBag, bool inOnlyReplace)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    VValueBag* parent = _WalkPath(_SplitPath(inPath), !inOnlyReplace);
    if (parent == nullptr)
        return false;
    StPackedDictionaryKey elementName(inElementName);
    StPackedDictionaryKey attributeKey(inAttributeKey);
    VBagArray* elements = parent->GetElements(elementName);
    if (elements != nullptr) {
        for (VIndex i = 1; i <= elements->GetCount(); ++i) {
            VString value;
            if (elements->GetNth(i)->GetString(attributeKey, value) && value.EqualToStringRaw(inAttributeValue)) {
                VValueBag* copy = inBag.Clone();
                elements->SetNth(copy, i);
                copy->Release();
                fModified = true;
                return true;
            }
        }
    }
    if (inOnlyReplace)
        return false;
    VValueBag* copy = inBag.Clone();
    parent->AddElement(elementName, copy);
    copy->Release();
    fModified = true;
    return true;
}

VValueBag* VPreferences::RetainOwnBag() const
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    return fBag->Clone();
}

void VPreferences::DumpXML(VString& outXML) const
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    WriteBagToXML(*fBag, VString("preferences"), outXML, true, true);
}

// ---------------------------------------------------------------------------------------------
// Store

bool VPreferences::IsModified() const
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    return fModified;
}

VError VPreferences::Flush(bool inForce)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    if (!fDelegate)
        return VE_OK;
    if (!fModified && !inForce)
        return VE_OK;
    VError error = fDelegate->DoWritePreferences(*fBag);
    if (error == VE_OK)
        fModified = false;
    return error;
}

VError VPreferences::Update()
{
    {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        if (!fDelegate)
            return VE_OK;
        VValueBag* bag = fDelegate->DoReadPreferences();
        if (bag == nullptr) {
            VError error = vGetLastError();
            return error != VE_OK ? error : VE_UNKNOWN_ERROR;
        }
        _SetBag(bag);
    }
    TellPrefsHaveChanged();
    return VE_OK;
}

bool VPreferences::UpdateIfNecessary()
{
    {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        if (!fDelegate)
            return false;
        VValueBag* bag = fDelegate->DoReadPreferencesIfNecessary();
        if (bag == nullptr)
            return false;
        _SetBag(bag);
    }
    TellPrefsHaveChanged();
    return true;
}

sLONG VPreferences::AddChangeListener(ChangeListener inListener)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    sLONG id = fNextListenerID++;
    fListeners.emplace_back(id, std::move(inListener));
    return id;
}

void VPreferences::RemoveChangeListener(sLONG inListenerID)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    std::erase_if(fListeners, [&](const auto& entry) { return entry.first == inListenerID; });
}

void VPreferences::TellPrefsHaveChanged()
{
    std::vector<ChangeListener> listeners;
    {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        for (const auto& entry : fListeners)
            listeners.push_back(entry.second);
    }
    VRefPtr<VPreferences> keepAlive(this);
    for (const ChangeListener& listener : listeners)
        listener(this);
}

}  // namespace qov
