// Type identifiers: reverse-domain document types with their extensions, MIME types and conformance.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

namespace qov {

class VLocalizationManager;

// One declared type.
struct VUTIDeclaration {
    VString fIdentifier;                 // "public.xml", "com.zq.zq.data-file"
    std::vector<VString> fConformsTo;    // direct parents
    std::vector<VString> fExtensions;    // without dot, the preferred one first
    std::vector<VString> fMIMETypes;     // the preferred one first
    VString fDescription;                // English; localised through the key "UTI_" + identifier
};

// The process-wide table. Init seeds it with the common public types and with the document types
// the application declares (its structure, data, journal, preference, settings, form, method and
// import/export files); more can be registered at any time. Identifiers and MIME types compare
// with ASCII case ignored, extensions too ("ZqD" and "zqd" are the same extension).
class VUTIManager : public VObject {
public:
    static bool Init();
    static void DeInit();
    // The manager between Init and DeInit, else null.
    static VUTIManager* Get();

    // Descriptions are looked up in this manager first (not retained: the caller keeps it alive
    // until it sets another one or null).
    void SetLocalizationManager(VLocalizationManager* inManager);

    // Adds a type, or replaces the declaration of an identifier already known.
    void RegisterType(const VUTIDeclaration& inDeclaration);
    bool IsDeclared(const VString& inIdentifier) const;

    // The first declared type that lists the extension (with or without its dot) or MIME type.
    bool GetTypeForExtension(const VString& inExtension, VString& outIdentifier) const;
    bool GetTypeForMIMEType(const VString& inMIMEType, VString& outIdentifier) const;
    bool GetPreferredExtension(const VString& inIdentifier, VString& outExtension) const;
    bool GetExtensions(const VString& inIdentifier, std::vector<VString>& outExtensions) const;
    bool GetPreferredMIMEType(const VString& inIdentifier, VString& outMIMEType) const;
    // True when the type is the other one or conforms to it through its parents.
    bool ConformsTo(const VString& inIdentifier, const VString& inParentIdentifier) const;
    bool GetDescription(const VString& inIdentifier, VString& outDescription) const;

private:
    VUTIManager();
    ~VUTIManager() override;
    static std::string _Fold(const VString& inText);
    const VUTIDeclaration* _Find(const VString& inIdentifier) const;
    bool _ConformsTo(const std::string& inIdentifier, const std::string& inParent, int inDepth) const;

    std::vector<VUTIDeclaration> fTypes;
    std::map<std::string, size_t> fByIdentifier;
    VLocalizationManager* fLocalizationManager = nullptr;
    mutable std::recursive_mutex fMutex;
};

// The seed table (VUTIDeclarations.cpp).
const std::vector<VUTIDeclaration>& GetBuiltInUTIDeclarations();

}  // namespace qov
