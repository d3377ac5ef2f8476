// The notification of a stored procedure that failed on the server, and the notifications' texts.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dbbinding/interface/tests/DatabaseStandIn.h"
#include "language/interpreter/ErrorDialog.h"
#include "language/text/LegacyInterface.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/logging/VProcessLogger.h"

using qov::VString;

namespace {

class ListTexts : public IZqStringLocalizer {
public:
    bool GetListString(int32_t list, int32_t item, VString& outString) override
    {
        const auto found = fTexts.find({list, item});
        if (found == fTexts.end())
            return false;
        outString = VString(found->second.c_str());
        return true;
    }
    bool LocalizeKey(const VString&, VString&) override { return false; }
    std::map<std::pair<int32_t, int32_t>, std::string> fTexts = {
        {{100, 11}, "Error ^0 in the method ^1"}, {{29, 7}, "seven"}, {{35, 2}, "thirty-five two"},
        {{159, 3}, "compiled three"},
    };
};

class MethodsDatabase : public VZqDatabaseStandIn {
public:
    bool GetMethodInfo(int32_t methodId, MethodInfo& ioInfo) const override
    {
        if (methodId != 12)
            return false;
        if (ioInfo.name != nullptr)
            *ioInfo.name = VString("SP_Update");
        return true;
    }
};

class Notes : public qov::VObject, public qov::ILogListener {
public:
    qov::VLevelFilter GetLevelFilter() const override { return qov::kLEVEL_FILTER_ALL; }
    void Put(const qov::VLogRecord& record) override
    {
        if (record.fComponent == qov::FourCC("ZqRT"))
            fTexts.push_back(record.fMessage.ToUTF8());
    }
    std::vector<std::string> fTexts;
};

}  // namespace

TEST(StoredProcNotification, TheErrorTextComesFromItsListByNumberWithTheMethodsName)
{
    ListTexts texts;
    IZqStringLocalizer* previousTexts = GetZqStringLocalizer();
    SetZqStringLocalizer(&texts);
    MethodsDatabase database;
    VZqDatabase* previousDatabase = VZqDatabase::GetApplicationDatabase();
    VZqDatabase::SetApplicationDatabase(&database);
    auto* notes = new Notes;
    qov::VProcessLogger::Get()->AddLogListener(notes);

    NotifyStoredProcError(12, 7);
    NotifyStoredProcError(12, 1002);
    NotifyStoredProcError(12, -43);
    NotifyStoredProcError(12, -20003);
    NotifyStoredProcError(99, 7);   // no such method: no name
    NotifyStoredProcError(12, 0);   // nothing
    InstallNotification(VString(), true);
    InstallNotification(29, 7, false);
    InstallNotification(29, 8, false);

    qov::VProcessLogger::Get()->RemoveLogListener(notes);
    EXPECT_EQ(notes->fTexts, (std::vector<std::string>{
                                 "Error seven in the method SP_Update",
                                 "Error thirty-five two in the method SP_Update",
                                 "Error -43 in the method SP_Update",
                                 "Error compiled three in the method SP_Update",
                                 "Error seven in the method ",
                                 "seven",
                                 "STR# 29,8",
                             }));
    notes->Release();
    VZqDatabase::SetApplicationDatabase(previousDatabase);
    SetZqStringLocalizer(previousTexts);
}
