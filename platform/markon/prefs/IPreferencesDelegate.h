// Where a preferences object keeps its bag: the storage interface and the XML file store.
#pragma once

#include <memory>

#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

namespace qov {

class VFile;
class VValueBag;

// A store for the bag of one preferences object.
class IPreferencesDelegate : public IRefCountable {
public:
    virtual VError DoWritePreferences(const VValueBag& inBag) = 0;
    // A new bag (the caller releases it), or null when the store cannot be read.
    virtual VValueBag* DoReadPreferences() = 0;
    // Like DoReadPreferences, but null when the store did not change since the last read or write.
    virtual VValueBag* DoReadPreferencesIfNecessary() = 0;

protected:
    ~IPreferencesDelegate() override = default;
};

// Keeps the bag in an XML file under a root element ("preferences" by default). A missing file
// reads as an empty bag. Writes replace the file atomically (VValueBagXML.h: SaveBagToXMLFile).
class VFilePreferencesDelegate : public VObject, public IPreferencesDelegate {
public:
    explicit VFilePreferencesDelegate(const VFile* inFile, const VString& inRootElementName = VString("preferences"));

    VError DoWritePreferences(const VValueBag& inBag) override;
    VValueBag* DoReadPreferences() override;
    VValueBag* DoReadPreferencesIfNecessary() override;

    const VFile* GetFile() const { return fFile.Get(); }

    // What tells a change of the file: existence, size and modification time.
    struct Stamp;

protected:
    ~VFilePreferencesDelegate() override;

private:
    void _RememberStamp();

    VRefPtr<VFile> fFile;
    VString fRootElementName;
    std::unique_ptr<Stamp> fStamp;
};

}  // namespace qov
