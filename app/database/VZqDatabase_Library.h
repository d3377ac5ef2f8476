// An object library: a structure file of forms, methods and other design objects kept for reuse,
// read through a database of its own that has no data file and runs no code.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dbbinding/interface/VZqDatabase.h"
#include "platform/carbon/Forward.h"
#include "platform/fundo/base/Types.h"

namespace qov {
class VFile;
class VFolder;
class VPreferences;
}  // namespace qov
class VResourceChain;
class VZqDatabaseMethods;
class VZqLocalizationManager;

class VZqDatabase_Library : public VZqDatabase {
public:
    // Opens the library writable when it can (unless asked read-only), else read-only; null when it
    // cannot be opened at all, when its parameters record is not of a version this program reads
    // (17 to 24) or describes more tables than it holds, or when a resource file beside it ("RSR"
    // extension) cannot be opened. A record that describes fewer tables grows to describe them
    // all and is written back.
    static VZqDatabase_Library* Open(qov::VFile* inFile, bool inReadOnly);

    CDBZqBase* GetDBZqBase() const override { return fBase; }
    CDBZqManager* GetDBZqManager() const override { return fManager; }
    // Tables: one per table of the library, numbered from 1; none where the engine has no table.
    int16_t GetLastTableNo() const override { return int16_t(fTables.size()); }
    VDBZqTableProxy* GetCritHandle(int16_t inTable) const override;
    int16_t GetNextTableNo(int16_t inTable) const override;

    bool AreMultiLevelTransactionsAllowed() const override { return false; }
    bool GetBoolSetting(const qov::VString&) const override { return false; }
    bool IsRemote() const override { return false; }
    bool WithUnicodeLanguage() const override { return fUnicode; }
    bool TimesInMilliseconds() const override { return false; }
    qov::VLocalizationManager* GetLocalizer() const override { return nullptr; }

    // The file's name without its extension; GetID gives it with the extension.
    void GetName(qov::VString& outName) const override;
    void GetID(qov::VString& outID) const override;
    bool IsHostDatabase() const override { return true; }

    bool IsStructureWritable() const { return fWritable; }
    qov::VFile* GetStructureFile() const { return fFile; }
    // "Resources" beside the library file (retained).
    qov::VFolder* RetainResourcesFolder() const;
    qov::VPreferences* GetSettings() const { return fSettings; }
    VZqDatabaseMethods* GetMethods() const { return fMethods.get(); }
    VZqLocalizationManager* GetLocalizationManager() const { return fLocalization; }
    // The parameters record ('PRZq' id 0), owned by the structure's resources.
    Handle GetParam() const { return fParam; }

protected:
    ~VZqDatabase_Library() override;

private:
    explicit VZqDatabase_Library(qov::VFile* inFile);
    bool _Open(bool inReadOnly);
    bool _Init_CritHandles();
    void _WriteParam();

    qov::VFile* fFile;                           // retained
    CDBZqManager* fManager = nullptr;            // retained
    CDBZqBase* fBase = nullptr;                  // retained
    std::unique_ptr<VZqDatabaseMethods> fMethods;   // the resources and the method list
    VResourceChain* fChain = nullptr;            // retained
    std::vector<VDBZqTableProxy*> fTables;       // owned, null where the engine has no table
    qov::VPreferences* fSettings = nullptr;      // retained
    VZqLocalizationManager* fLocalization = nullptr;   // retained
    Handle fParam = nullptr;
    bool fWritable = false;
    bool fUnicode = true;
};
