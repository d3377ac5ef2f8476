// The list side of a list form.
#include "forms/context/VFormListContext.h"

#include "dbbinding/contexts/VDBTableContext.h"
#include "forms/context/saisierec.h"

using qov::VString;

// The context of a whole list form constructs the form context itself.
VFormListContext::VFormListContext() : VFormContext(nullptr, static_cast<VDBLanguageContext*>(nullptr), nullptr) {}

VFormListContext::~VFormListContext() = default;

int32_t VFormListContext::CountRows() const
{
    VDBTableContext* table = GetTableContext();
    return table != nullptr ? table->CountSelectedRecords() : 0;
}

bool VFormListContext::SelectRow(int32_t row, bool extend)
{
    if (fSelectionMode == kSelectionNone || row < 0 || row >= CountRows())
        return false;
    if (!extend || fSelectionMode != kSelectionMultiple)
        fSelectedRows.clear();
    fSelectedRows.insert(row);
    return true;
}

void VFormListContext::ClearListSelection()
{
    fSelectedRows.clear();
}

void VFormListContext::SelectAllRecordsInList()
{
    if (fSelectionMode != kSelectionMultiple)
        return;
    for (int32_t row = 0, count = CountRows(); row < count; ++row)
        fSelectedRows.insert(row);
}

int32_t VFormListContext::GetFirstSelectedRecordIndex() const
{
    return fSelectedRows.empty() ? -1 : *fSelectedRows.begin();
}

bool VFormListContext::DeleteSelectionInList(bool confirm)
{
    VDBTableContext* table = GetTableContext();
    if (table == nullptr || fSelectedRows.empty())
        return false;
    if (confirm) {
        IZqFormUserQuestions* questions = saisierec::GetUserQuestions();
        auto* form = dynamic_cast<saisierec*>(this);
        if (questions == nullptr || form == nullptr || !questions->ConfirmDelete(form))
            return false;
    }
    // From the last row up, so that the rows still to delete keep their positions.
    bool deleted = false;
    for (auto row = fSelectedRows.rbegin(); row != fSelectedRows.rend(); ++row)
        deleted = table->DeleteSelectedRecord(*row, 1) || deleted;
    fSelectedRows.clear();
    return deleted;
}

bool VFormListContext::IsValueAccessDisabled() const
{
    return fEditedRow >= 0 && fDrawnRow != fEditedRow;
}

bool VFormListContext::ILC_OpenRecord(int32_t, int32_t)
{
    return false;
}

bool VFormListContext::ILC_OpenNewRecord(int32_t)
{
    return false;
}

bool VFormListContext::IAH_InvokeAction(const VString& action)
{
    const std::string name = action.ToUTF8();
    if (name == "selectAll") {
        SelectAllRecordsInList();
    } else if (name == "clear" || name == "deleteSubrecord") {
        DeleteSelectionInList(true);
    } else if (name == "addSubrecord") {
        ILC_OpenNewRecord(1);   // rows are not entered in place here
    } else if (name == "editSubrecord" || name == "displaySubrecord") {
        const int32_t row = GetFirstSelectedRecordIndex();
        if (row >= 0) {
            fOpenForEditing = name == "editSubrecord";
            ILC_OpenRecord(row, 1);
        }
    } else {
        return false;
    }
    return true;
}

void VFormListContext::IAH_GetActionsStatus(VZqActionUIStateCollection&)
{
    // The states of the list's actions are set by the application's menus, which know the
    // collection; the list has none of its own to add yet.
}
