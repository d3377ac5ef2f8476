// A database that keeps no engine, no tables and no settings of its own: the program's dialog
// database, and the stand-ins of tests, which add what they need.
#pragma once

#include "dbbinding/interface/VZqDatabase.h"
#include "platform/fundo/strings/VString.h"

class VZqDatabaseWithoutEngine : public VZqDatabase {
public:
    CDBZqBase* GetDBZqBase() const override { return nullptr; }
    CDBZqManager* GetDBZqManager() const override { return nullptr; }
    int16_t GetLastTableNo() const override { return 0; }
    VDBZqTableProxy* GetCritHandle(int16_t) const override { return nullptr; }
    int16_t GetNextTableNo(int16_t) const override { return 0; }
    bool AreMultiLevelTransactionsAllowed() const override { return false; }
    bool GetBoolSetting(const qov::VString&) const override { return false; }
    bool IsRemote() const override { return false; }
    bool WithUnicodeLanguage() const override { return true; }
    bool TimesInMilliseconds() const override { return false; }
    qov::VLocalizationManager* GetLocalizer() const override { return nullptr; }
};
