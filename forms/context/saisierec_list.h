// The data-entry context of a list form shown in a window: the data-entry side and the list side
// of one form context, the data-entry side answering first.
#pragma once

#include <functional>

#include "forms/context/VFormListContext.h"
#include "forms/context/saisierec.h"

class saisierec_list : public saisierec, public VFormListContext {
public:
    saisierec_list(VZqDatabase* database, VDBLanguageContext* context, VDBZqTableProxy* table);

    // How the owner opens a record of the list in the input form: (list, row, or -1 for a new
    // record) → whether it was opened. The row's record is loaded first.
    std::function<bool(saisierec_list&, int32_t)> fOpenRecord;

    bool IsValueAccessDisabled() const override;
    bool IAH_InvokeAction(const qov::VString& action) override;
    void IAH_GetActionsStatus(VZqActionUIStateCollection& states) override;
    bool ILC_OpenRecord(int32_t row, int32_t page) override;
    bool ILC_OpenNewRecord(int32_t page) override;
};
