// The settings writer and the remote settings store.
#include "app/database/VZqSettingsWriter.h"

#include "app/database/VZqDatabase_application.h"
#include "app/database/VZqUserLocks.h"
#include "network/ZqServerFiles.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/markon/prefs/VPreferences.h"
#include "platform/markon/xml/VValueBagXML.h"

using namespace qov;

VZqSettingsWriter::VZqSettingsWriter(VZqDatabase* inDatabase, VZqUserLock* inLock)
{
    auto* database = dynamic_cast<VZqDatabase_application*>(inDatabase);
    const bool host = database != nullptr &&
                      (database->GetHostDatabase() == nullptr || database->GetHostDatabase() == database);
    if (!host) {
        fSettings = VPreferences::Create();
        return;
    }
    // Without waiting: a writer asked while another user edits the settings writes nothing, and
    // says so, rather than blocking the process that asked.
    if (VZqUserLockManager* locks = database->GetUserLockManager())
        fLock = locks->AcquireDatabaseSettings(0, nullptr, inLock);
    if (fLock == nullptr)
        return;
    VPreferences* level = database->GetUserDataFileSettings(fLock);
    if (level == nullptr)
        level = database->GetUserSettings(fLock);
    if (level == nullptr)
        level = database->GetStructureSettings(fLock);
    if (level != nullptr) {
        fSettings = RetainRefCountable(level);
        fSettings->Update();
    }
}

VZqSettingsWriter::~VZqSettingsWriter()
{
    if (fSettings != nullptr) {
        fSettings->Flush(false);
        ReleaseRefCountable(&fSettings);
    }
    ReleaseRefCountable(&fLock);
}

// --- The remote store

VDBRemoteSettingsDelegate::VDBRemoteSettingsDelegate(VZqDatabase_application* inDatabase, const VString& inFileName,
                                                     bool inStructureLevel)
    : fDatabase(inDatabase), fFileName(inFileName), fFolderKind(inStructureLevel ? kStructureLevelKind : kDataLevelKind)
{
}

VError VDBRemoteSettingsDelegate::DoWritePreferences(const VValueBag& inBag)
{
    StErrorContextInstaller silent(false, true);
    VString xml;
    inBag.DumpXML(xml, VString("preferences"), true);
    xml = VString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + xml;
    const std::string bytes = xml.ToUTF8();
    return WriteFileOnServer(fFolderKind, fFileName, bytes.data(), int32_t(bytes.size()));
}

VValueBag* VDBRemoteSettingsDelegate::DoReadPreferences()
{
    StErrorContextInstaller silent(false, true);
    std::vector<uint8_t> buffer;
    if (ReadFileOnServer(fFolderKind, fFileName, buffer) != VE_OK || buffer.empty())
        return nullptr;
    auto* bag = new VValueBag;
    if (LoadBagFromXML(buffer.data(), VSize(buffer.size()), VString("preferences"), *bag) != VE_OK)
        ReleaseRefCountable(&bag);
    return bag;
}
