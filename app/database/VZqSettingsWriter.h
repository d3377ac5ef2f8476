// Writing a database's settings outside the settings dialog: the writer that holds the settings
// lock and the level the user works with for its life, and the store of a remote database's user
// settings on its server.
//
// The remote settings file: UTF-8 text, `<?xml version="1.0" encoding="UTF-8"?>` then the bag as
// XML under the root element "preferences" (VValueBag::DumpXML), kept by the server in its
// structure preferences folder (kind 42) or data preferences folder (kind 51). Pinned by
// tests/data/remote-settings.xml (ZQ_REGENERATE_GOLDEN=1 rewrites it).
#pragma once

#include "app/database/ZqDBParam.h"
#include "platform/fundo/base/VObject.h"
#include "platform/markon/prefs/IPreferencesDelegate.h"

namespace qov {
class VPreferences;
}
class VZqDatabase;
class VZqDatabase_application;
class VZqUserLock;

class VZqSettingsWriter : public qov::VObject, public IZqSettingsWriter {
public:
    // On the host application database: takes the settings lock (given back when inLock holds it
    // already) and the most specific settings level (user settings of the data file, else user
    // settings, else structure settings), brought up to date. On a component or the internal
    // dialogs: nothing is locked and what is written goes to settings that are not stored.
    VZqSettingsWriter(VZqDatabase* inDatabase, VZqUserLock* inLock = nullptr);
    // Stores the settings, then gives the lock back.
    ~VZqSettingsWriter() override;
    VZqSettingsWriter(const VZqSettingsWriter&) = delete;
    VZqSettingsWriter& operator=(const VZqSettingsWriter&) = delete;

    // The level written into; null when the lock could not be had (someone else holds it): then
    // nothing is written.
    qov::VPreferences* GetSettings() const override { return fSettings; }
    bool HoldsSettingsLevel() const { return fSettings != nullptr; }
    const VZqUserLock* GetLock() const { return fLock; }

private:
    VZqUserLock* fLock = nullptr;              // retained
    qov::VPreferences* fSettings = nullptr;    // retained
};

class VDBRemoteSettingsDelegate : public qov::VObject, public qov::IPreferencesDelegate {
public:
    static constexpr int32_t kStructureLevelKind = 42;
    static constexpr int32_t kDataLevelKind = 51;

    VDBRemoteSettingsDelegate(VZqDatabase_application* inDatabase, const qov::VString& inFileName, bool inStructureLevel);

    int32_t GetFolderKind() const { return fFolderKind; }
    const qov::VString& GetFileName() const { return fFileName; }

    // Errors stay silent: the answer tells.
    qov::VError DoWritePreferences(const qov::VValueBag& inBag) override;
    // None for a missing or empty file, a failed read or text that is not well-formed XML.
    qov::VValueBag* DoReadPreferences() override;
    // The server's file is read only on a full read.
    qov::VValueBag* DoReadPreferencesIfNecessary() override { return nullptr; }

protected:
    ~VDBRemoteSettingsDelegate() override = default;

private:
    VZqDatabase_application* fDatabase;   // not owned
    qov::VString fFileName;
    int32_t fFolderKind;
};
