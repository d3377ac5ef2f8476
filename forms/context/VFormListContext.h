// The list side of a list form: the rows of the table's selection, which of them are selected,
// what a double click does, and the list's standard actions (select all, delete the selection,
// add, edit or display a record).
#pragma once

#include <cstdint>
#include <set>

#include "forms/context/VFormContext.h"
#include "platform/fundo/strings/VString.h"

class VZqActionUIStateCollection;

class VFormListContext : public virtual VFormContext {
public:
    enum ESelectionMode : int32_t { kSelectionNone = 0, kSelectionSingle = 1, kSelectionMultiple = 2 };

    VFormListContext();
    ~VFormListContext() override;

    // --- Set by the owner after construction
    int32_t fSelectionMode = kSelectionSingle;
    qov::VString fDoubleClickAction;             // "editSubrecord", "displaySubrecord" ...
    qov::VString fEmptyAreaDoubleClickAction;    // "none" ...
    bool fEnterableInList = false;
    bool fDeletableInList = false;
    bool fOpenForEditing = false;                // the last record opened was opened to be edited

    // --- Rows are the positions (from 0) in the table's selection
    int32_t CountRows() const;
    // Selects a row (in multiple mode, added to the selection when extend is set); false for a
    // row outside the selection or with selection mode none.
    bool SelectRow(int32_t row, bool extend = false);
    void ClearListSelection();
    void SelectAllRecordsInList();
    const std::set<int32_t>& GetSelectedRows() const { return fSelectedRows; }
    // -1 when no row is selected.
    int32_t GetFirstSelectedRecordIndex() const;
    // Deletes the records of the selected rows, once the user confirmed when asked; false when
    // nothing was deleted.
    bool DeleteSelectionInList(bool confirm);

    // Objects must not touch their data while another row than the one edited in the list is
    // drawn.
    virtual bool IsValueAccessDisabled() const;
    void SetEditedRow(int32_t row) { fEditedRow = row; }
    void SetDrawnRow(int32_t row) { fDrawnRow = row; }

    // Opening a record of a row, or a new record, is the owner's: none here.
    virtual bool ILC_OpenRecord(int32_t row, int32_t page);
    virtual bool ILC_OpenNewRecord(int32_t page);

    // "selectAll", "clear" and "deleteSubrecord", "addSubrecord", "editSubrecord" and
    // "displaySubrecord": true for those six names (also when nothing could be done).
    virtual bool IAH_InvokeAction(const qov::VString& action);
    virtual void IAH_GetActionsStatus(VZqActionUIStateCollection& states);

private:
    std::set<int32_t> fSelectedRows;
    int32_t fEditedRow = -1;
    int32_t fDrawnRow = -1;
};
