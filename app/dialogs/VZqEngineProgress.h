// The standard progress window of a long engine operation, which cannot be interrupted (shown
// only when the operation lasts).
#pragma once

#include "app/dialogs/VZqProgressIndicator.h"
#include "platform/dbzq/DBZqCallbacks.h"
#include "platform/fundo/base/VObject.h"

class VZqEngineProgress : public IDBZq_Progress {
public:
    VZqEngineProgress();
    void BeginSession(qov::sLONG8 inMax, const qov::VString& inTitle) override;
    bool Progress(qov::sLONG8 inCurrent) override;
    void EndSession() override;

private:
    qov::VRefPtr<VZqProgressIndicator> fIndicator;
};
