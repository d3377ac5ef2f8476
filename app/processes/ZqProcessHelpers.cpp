// The stack-space alert, the engine flush, the access check and the refusal alerts.
#include "app/processes/ZqProcessHelpers.h"

#include "app/processes/IZqProcessesHost.h"
#include "app/tasks/VZqTask.h"
#include "app/tasks/VZqTaskManager.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/fenestra/VAlert.h"
#include "resources/localization/VZqLocalizationManager.h"

namespace {

IZqProcessesHost* gProcessesHost = nullptr;

// Items of the refusal list: the common beginning, then the form's and the menu's endings.
constexpr long kRefusalList = 56, kRefusalStart = 5, kRefusalForm = 6, kRefusalMenu = 7;

void ShowRefusal(long ending)
{
    qov::VString start, end;
    LocalizeZqString(kRefusalList, kRefusalStart, start);
    LocalizeZqString(kRefusalList, ending, end);
    start += end;
    // The legacy alert takes one length-prefixed text.
    if (start.GetLength() > 255)
        start.Truncate(255);
    qov::VAlert::Show(qov::VString(), start, {qov::VString("OK")}, 1);
}

}  // namespace

bool gCanGoUserMode = true;
bool inusermode = false;

void SetZqProcessesHost(IZqProcessesHost* host)
{
    gProcessesHost = host;
}

IZqProcessesHost* GetZqProcessesHost()
{
    return gProcessesHost;
}

void VAlertStackMessage::DoExecute()
{
    qov::VAlert::Show(qov::VString(), qov::VString("Not enough stack space to complete the current method."),
                      {qov::VString("OK")}, 1);
}

void flush_all()
{
    // 206: the reason the engine's log gives for a flush the application asked for.
    if (CDBZqManager* manager = CDBZqManager::RetainManager(nullptr)) {
        manager->FlushAll(true, 206);
        manager->Release();
    }
}

bool IsCurrentUserInGroup(int32_t group, qov::IRefCountable* token)
{
    if (group == 0)
        return true;
    // Only the process's own login counts: a process that has none is nobody, and whether nobody
    // may pass (no database, no security, free access) is the application's answer.
    qov::VRefPtr<qov::IRefCountable> held;
    if (token == nullptr) {
        held.Adopt(GetCurrentZqTask()->RetainLoginToken());
        token = held.Get();
    }
    IZqProcessesHost* host = GetZqProcessesHost();
    if (host == nullptr)
        return token == nullptr;
    return host->IsUserOfTokenInGroup(token, group);
}

bool ok2pass(int32_t group, qov::IRefCountable* token)
{
    return IsCurrentUserInGroup(group, token);
}

void sorryform()
{
    ShowRefusal(kRefusalForm);
    if (VDBLanguageContext* context = VDBLanguageContext::GetCurrent())
        context->SetError(kErrFormNotAllowed);
}

void sorrymenu()
{
    ShowRefusal(kRefusalMenu);
}
