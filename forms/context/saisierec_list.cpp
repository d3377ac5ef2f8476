// The data-entry context of a list form.
#include "forms/context/saisierec_list.h"

#include "dbbinding/contexts/VDBTableContext.h"

saisierec_list::saisierec_list(VZqDatabase* database, VDBLanguageContext* context, VDBZqTableProxy* table)
    : VFormContext(database, context, table), saisierec(database, context, table)
{
    fEntry.fRecordNumber = -3;
}

bool saisierec_list::IsValueAccessDisabled() const
{
    return VFormListContext::IsValueAccessDisabled();   // the data-entry side never disables it
}

bool saisierec_list::IAH_InvokeAction(const qov::VString& action)
{
    return saisierec::IAH_InvokeAction(action) || VFormListContext::IAH_InvokeAction(action);
}

void saisierec_list::IAH_GetActionsStatus(VZqActionUIStateCollection& states)
{
    saisierec::IAH_GetActionsStatus(states);
    VFormListContext::IAH_GetActionsStatus(states);
}

bool saisierec_list::ILC_OpenRecord(int32_t row, int32_t)
{
    VDBTableContext* table = GetTableContext();
    if (table == nullptr || !fOpenRecord || row < 0 || row >= CountRows())
        return false;
    // Kinds of loading: 3 for a record that may be modified, 7 read only.
    if (!table->GotoSelectedRecord(row, fOpenForEditing && fEntry.fModifiable ? 3 : 7))
        return false;
    return fOpenRecord(*this, row);
}

bool saisierec_list::ILC_OpenNewRecord(int32_t)
{
    return fOpenRecord && fEntry.fModifiable && fOpenRecord(*this, -1);
}
