// Type identifiers.
#include "platform/markon/uti/VUTIManager.h"

#include <algorithm>

#include "platform/markon/localization/VLocalizationManager.h"

namespace qov {

namespace {
std::mutex sUTIManagerMutex;
VUTIManager* sUTIManager = nullptr;
int sUTIManagerUsers = 0;
}  // namespace

VUTIManager::VUTIManager()
{
    for (const VUTIDeclaration& declaration : GetBuiltInUTIDeclarations())
        RegisterType(declaration);
}

VUTIManager::~VUTIManager() = default;

bool VUTIManager::Init()
{
    std::lock_guard<std::mutex> lock(sUTIManagerMutex);
    if (sUTIManagerUsers++ == 0)
        sUTIManager = new VUTIManager;
    return true;
}

void VUTIManager::DeInit()
{
    std::lock_guard<std::mutex> lock(sUTIManagerMutex);
    if (sUTIManagerUsers == 0)
        return;
    if (--sUTIManagerUsers == 0) {
        delete sUTIManager;
        sUTIManager = nullptr;
    }
}

VUTIManager* VUTIManager::Get()
{
    std::lock_guard<std::mutex> lock(sUTIManagerMutex);
    return sUTIManager;
}

void VUTIManager::SetLocalizationManager(VLocalizationManager* inManager)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    fLocalizationManager = inManager;
}

std::string VUTIManager::_Fold(const VString& inText)
{
    std::string text = inText.ToUTF8();
    if (!text.empty() && text.front() == '.')
        text.erase(0, 1);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

void VUTIManager::RegisterType(const VUTIDeclaration& inDeclaration)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    std::string key = _Fold(inDeclaration.fIdentifier);
    if (key.empty())
        return;
    auto it = fByIdentifier.find(key);
    if (it != fByIdentifier.end()) {
        fTypes[it->second] = inDeclaration;
        return;
    }
    fByIdentifier[key] = fTypes.size();
    fTypes.push_back(inDeclaration);
}

const VUTIDeclaration* VUTIManager::_Find(const VString& inIdentifier) const
{
    auto it = fByIdentifier.find(_Fold(inIdentifier));
    return it == fByIdentifier.end() ? nullptr : &fTypes[it->second];
}

bool VUTIManager::IsDeclared(const VString& inIdentifier) const
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    return _Find(inIdentifier) != nullptr;
}

bool VUTIManager::GetTypeForExtension(const VString& inExtension, VString& outIdentifier) const
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    std::string extension = _Fold(inExtension);
    if (extension.empty())
        return false;
    for (const VUTIDeclaration& type : fTypes) {
        for (const VString& candidate : type.fExtensions) {
            if (_Fold(candidate) == extension) {
                outIdentifier = type.fIdentifier;
                return true;
            }
        }
    }
    return false;
}

bool VUTIManager::GetTypeForMIMEType(const VString& inMIMEType, VString& outIdentifier) const
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    std::string mime = _Fold(inMIMEType);
    if (mime.empty())
        return false;
    for (const VUTIDeclaration& type : fTypes) {
        for (const VString& candidate : type.fMIMETypes) {
            if (_Fold(candidate) == mime) {
                outIdentifier = type.fIdentifier;
                return true;
            }
        }
    }
    return false;
}

bool VUTIManager::GetPreferredExtension(const VString& inIdentifier, VString& outExtension) const
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    const VUTIDeclaration* type = _Find(inIdentifier);
    if (type == nullptr || type->fExtensions.empty())
        return false;
    outExtension = type->fExtensions.front();
    return true;
}

bool VUTIManager::GetExtensions(const VString& inIdentifier, std::vector<VString>& outExtensions) const
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    outExtensions.clear();
    const VUTIDeclaration* type = _Find(inIdentifier);
    if (type == nullptr)
        return false;
    outExtensions = type->fExtensions;
    return !outExtensions.empty();
}

bool VUTIManager::GetPreferredMIMEType(const VString& inIdentifier, VString& outMIMEType) const
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    const VUTIDeclaration* type = _Find(inIdentifier);
    if (type == nullptr || type->fMIMETypes.empty())
        return false;
    outMIMEType = type->fMIMETypes.front();
    return true;
}

bool VUTIManager::_ConformsTo(const std::string& inIdentifier, const std::string& inParent, int inDepth) const
{
    if (inIdentifier == inParent)
        return true;
    if (inDepth > 32)   // declarations that loop end here
        return false;
    auto it = fByIdentifier.find(inIdentifier);
    if (it == fByIdentifier.end())
        return false;
    for (const VString& parent : fTypes[it->second].fConformsTo) {
        if (_ConformsTo(_Fold(parent), inParent, inDepth + 1))
            return true;
    }
    return false;
}

bool VUTIManager::ConformsTo(const VString& inIdentifier, const VString& inParentIdentifier) const
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    return _ConformsTo(_Fold(inIdentifier), _Fold(inParentIdentifier), 0);
}

bool VUTIManager::GetDescription(const VString& inIdentifier, VString& outDescription) const
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    const VUTIDeclaration* type = _Find(inIdentifier);
    if (type == nullptr)
        return false;
    if (fLocalizationManager != nullptr) {
        VString key("UTI_");
        key.AppendString(type->fIdentifier);
        if (fLocalizationManager->LocalizeStringWithKey(key, outDescription))
            return true;
    }
    outDescription = type->fDescription;
    return true;
}

}  // namespace qov
