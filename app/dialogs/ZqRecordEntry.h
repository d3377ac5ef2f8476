// Record entry: a record of a table edited in the table's input form, a selection shown in the
// table's list form, the record-in-use and related-record questions, and the save of a form's
// record. Each run is a record form in a window of the current process, driven until the form
// ends; its standard actions (accept, cancel, delete record, first, previous, next and last
// record) decide what happens to the record.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "app/dialogs/VZqDialog.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

class CDBZqBaseContext;
class CDBZqSelection;
class VDBTableContext;
class VFormContext;
namespace qov {
class VWindow;
}

// The language error of a record whose form can have no window (55627 as a 16-bit number).
constexpr int16_t kZqErrNoWindowForRecord = -9909;
// The language error of an edit whose record was replaced before it could be saved (the form's
// On Validate loaded another record): the edit is kept in the form, not saved.
constexpr int16_t kZqErrRecordReplacedBeforeSave = -10620;

// A record form: the table's input form (a field of the table is shown by the object whose
// variable is "[Table]Field") or its list form, in a dialog of the current process.
class VZqRecordForm : public qov::VObject, public IZqDialogDelegate {
public:
    VZqRecordForm(VDBTableContext* inTable, bool inList);
    ~VZqRecordForm() override;

    // What the run was asked for.
    int32_t fRecordNumber = -3;   // -3: a new record, and a list run
    int16_t fTableNumber = 0;
    bool fModifiable = true;
    bool fSubrecord = false;
    bool fScrollBars = true;
    bool fListInputWithoutScrollBars = false;
    int32_t fSelectionMode = 0;
    qov::VString fDoubleClickAction;
    qov::VString fEmptyAreaDoubleClickAction;
    bool fEnterableInList = false;
    // How it ended: accept sets the end; cancel and a confirmed delete set both.
    bool fEndRequested = false;
    bool fCancelled = false;
    qov::VString fPendingAction;
    // The form's On Validate cycle, run before a record is saved.
    std::function<void(VZqRecordForm&)> fOnValidate;

    VDBTableContext* GetTable() const { return fTable; }
    VZqDialog* GetDialog() const { return fDialog; }
    bool IsList() const { return fList; }
    // Opens the form in a window (false when no window can be had) and shows the loaded record.
    bool Open();
    void Close();
    // One pass of the event loop: the dialog's next answer.
    void RunEventLoopPass();
    // The values of the field-bound objects into the record, and back.
    void SaveExternalsIntoFields();
    void Reaffecte();
    // False, and an alert naming the field, when a mandatory field of the record has no value.
    bool CheckMandatoryFields();
    void ClearEnd() { fEndRequested = fCancelled = false; fPendingAction = qov::VString(); }
    // The field of the table an object shows (its variable "[Table]Field"), 0 when none.
    int16_t GetBoundField(const qov::VString& inObject) const;

    // IZqDialogDelegate
    void DoUserAction(VZqDialog* inDialog, const qov::VString& inObject, const qov::VString& inAction) override;
    // A value typed in a field goes into the record; at a field where an automatic relation
    // starts, the related record the value names is loaded, or offered for creation when there is
    // none.
    void DoObjectDataChanged(VZqDialog* inDialog, const qov::VString& inObject) override;

private:
    VDBTableContext* fTable;   // not retained: the process's
    bool fList;
    VZqDialog* fDialog = nullptr;
    std::map<std::u16string, int16_t> fFields;   // variable → field number
};

// Edits one record of the table in its input form (recordNumber -3: the new record the caller
// created). True when the form ended without being cancelled.
bool modif(VDBTableContext* inTable, int32_t inRecordNumber, int16_t inTableNumber, bool inModifiable,
           bool inSubrecord, bool inScrollBars, std::function<void(VZqRecordForm&)> inOnValidate = nullptr);
// Shows the table's current selection in its list form, or, with exactly one selected record and
// alwaysList false, that record in its input form. True when not cancelled.
bool visualise(VDBTableContext* inTable, bool inModifiable, bool inAlwaysList, bool inInputScrollBars,
               int32_t inSelectionMode, bool inEnterableInList);
// Tells the user why the current record of the table cannot be modified.
void dejaoccupe(VDBTableContext* inTable, qov::VWindow* inWindow);
// The automatic many-to-one relation of a field an object of the form shows: the related record
// the field's value names is chosen and loaded (the relation's wildcard appended to the value
// while choosing, when the relation asks for it). True when nothing was to be done or a related
// record was chosen.
bool ActivateLinks(VZqRecordForm& inForm, const qov::VString& inObject);
// When the value typed in a field with an automatic relation that creates related records names
// no related record, asks with "CreateLinkedRecord" whether to create it, and creates it through
// the related table's input form. False when the user refused or the creation did not complete.
bool CheckCreateLinkedRecord(VZqRecordForm& inForm, const qov::VString& inObject, const qov::VString& inTypedValue);
// The record chooser of the related-record choice: the records of the selection (at most the
// first 1000) listed in the dialog "Select Record" by the value of the field, followed by that of
// the choice field in parentheses when it is given and not empty. True and the chosen row's
// position (from 1) when the user accepted with a row selected; false and 0 otherwise.
bool ChooseRecordInSelection(CDBZqBaseContext* inContext, CDBZqSelection* inSelection, int16_t inField,
                             int16_t inChoiceField, VFormContext* inForm, int64_t* outPosition);
// Validates and saves the current record of the form's table: true only when the record the
// form was opened on was saved.
bool saverec(VZqRecordForm& inForm, bool inFlag);
// The save step of a record form: false (the form stays open, the error on the process) when the
// record could not be saved.
bool savepagemodif(VZqRecordForm& inForm);
