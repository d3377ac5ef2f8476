// The stack-space alert and the engine flush.
#include "app/processes/ZqProcessHelpers.h"

#include "platform/dbzq/CDBZqManager.h"
#include "platform/fenestra/VAlert.h"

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
