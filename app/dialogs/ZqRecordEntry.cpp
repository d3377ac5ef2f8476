#include "app/dialogs/ZqRecordEntry.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/dialogs/DialZqRec.h"
#include "app/dialogs/ZqStandardDialogs.h"
#include "dbbinding/contexts/VDBRecord.h"
#include "forms/context/saisierec.h"
#include "dbbinding/contexts/VDBTableContext.h"
#include "dbbinding/structure/VDBZqTableProxy.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/CDBZqRecord.h"
#include "platform/dbzq/CDBZqSelection.h"
#include "platform/dbzq/CDBZqTable.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "language/values/LanguageValue.h"
#include "platform/fundo/bags/VValueBag.h"
#include "language/interpreter/ZqErrors.h"
#include "platform/fenestra/VWindowMgr.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/fundo/tasks/VTask.h"
#include "resources/localization/VZqLocalizationManager.h"

using qov::VJSONValue;
using qov::VString;

namespace {

// The buttons of the standard record actions the forms carry besides accept and cancel.
const std::map<std::string, const char*> kRecordActions = {
    {"bDelete", "deleteRecord"}, {"bFirst", "firstRecord"}, {"bPrevious", "previousRecord"},
    {"bNext", "nextRecord"},     {"bLast", "lastRecord"},
};

VString TableName(VDBTableContext* inTable)
{
    VString name;
    if (inTable != nullptr && inTable->GetTableProxy() != nullptr)
        VDBZqTableProxy::GetName(inTable->GetTableProxy(), name);
    return name;
}

// The table's form: its fields as entry areas bound to "[Table]Field" (the list form shows them
// as columns), the record action buttons, accept and cancel.
VZqFormDescription* MakeTableForm(VDBTableContext* inTable, bool inList)
{
    const VString table = TableName(inTable);
    qov::VRefPtr<qov::VJSONObject> form(new qov::VJSONObject(), qov::VRefPtr<qov::VJSONObject>::AdoptTag{});
    form->SetProperty(VString("name"), VJSONValue(table + VString(inList ? ".Output" : ".Input")));
    qov::VRefPtr<qov::VJSONArray> objects(new qov::VJSONArray(), qov::VRefPtr<qov::VJSONArray>::AdoptTag{});
    auto add = [&](const VString& inName, const char* inKind, const VString& inVariable, const char* inAction,
                   bool inDefault, int32_t inTop) {
        qov::VRefPtr<qov::VJSONObject> object(new qov::VJSONObject(), qov::VRefPtr<qov::VJSONObject>::AdoptTag{});
        object->SetProperty(VString("name"), VJSONValue(inName));
        object->SetProperty(VString("kind"), VJSONValue(inKind));
        if (!inVariable.IsEmpty())
            object->SetProperty(VString("variable"), VJSONValue(inVariable));
        if (inAction != nullptr)
            object->SetProperty(VString("action"), VJSONValue(inAction));
        if (inDefault)
            object->SetProperty(VString("default"), VJSONValue::MakeBool(true));
        qov::VRefPtr<qov::VJSONArray> rect(new qov::VJSONArray(), qov::VRefPtr<qov::VJSONArray>::AdoptTag{});
        for (int32_t edge : {120, inTop, 400, inTop + 20})
            rect->Push(VJSONValue(double(edge)));
        object->SetProperty(VString("rect"), VJSONValue(rect.Get()));
        objects->Push(VJSONValue(object.Get()));
    };
    int32_t top = 10;
    VDBZqTableProxy* proxy = inTable != nullptr ? inTable->GetTableProxy() : nullptr;
    const int16_t count = proxy != nullptr ? proxy->GetFieldCount() : 0;
    for (int16_t field = 1; field <= count; ++field) {
        VString name;
        VDBZqTableProxy::GetFieldName(proxy, field, name);
        if (name.IsEmpty() || VDBZqTableProxy::IsFieldSubTable(proxy, field))
            continue;
        const VString variable = VString("[") + table + VString("]") + name;
        add(variable, inList ? "column" : "input", variable, nullptr, false, top);
        top += 26;
    }
    if (!inList)
        for (const auto& [button, action] : kRecordActions) {
            add(VString(button.c_str()), "button", VString(), nullptr, false, top);
            top += 26;
        }
    add(VString("bCancel"), "button", VString(), "cancel", false, top);
    add(VString("bOK"), "button", VString(), "accept", true, top + 26);
    form->SetProperty(VString("objects"), VJSONValue(objects.Get()));
    VString text;
    form->Stringify(text);
    return VZqFormDescription::FromJSON(text);
}

void ThrowRecordError(int16_t inNumber)
{
    qov::vThrowError(MakeZqError(inNumber));
}

VString ListText(int32_t inIndex)
{
    VString text;
    VZqLocalizationManager* localizer = VZqLocalizationManager::GetApplicationManager();
    if (localizer == nullptr || !localizer->LocalizeStrSharpCode(176, inIndex, text))
        text = VString();
    return text;
}

}  // namespace

VZqRecordForm::VZqRecordForm(VDBTableContext* inTable, bool inList) : fTable(inTable), fList(inList)
{
    if (inTable != nullptr)
        fTableNumber = inTable->GetTableNumber();
}

VZqRecordForm::~VZqRecordForm()
{
    Close();
}

bool VZqRecordForm::Open()
{
    if (fDialog != nullptr)
        return true;
    qov::VRefPtr<VZqFormDescription> form(MakeTableForm(fTable, fList), qov::VRefPtr<VZqFormDescription>::AdoptTag{});
    if (!form)
        return false;
    fFields = GetFieldBoundObjects(form.Get(), fTable->GetTableProxy());
    fDialog = VZqDialog::Create(form.Get(), this);
    if (fDialog == nullptr)
        return false;
    Reaffecte();
    if (!fDialog->Show(VZqDialog::kDocumentWindow, nullptr, 0)) {
        VZqDialog::CloseAndRelease(fDialog, false);
        return false;
    }
    if (!fModifiable)
        for (const auto& [variable, field] : fFields)
            fDialog->SetEnabled(VString(variable), false);
    return true;
}

void VZqRecordForm::Close()
{
    if (fDialog != nullptr) {
        fDialog->Cancel();   // the form ends; the run's own flags are kept
        VZqDialog::CloseAndRelease(fDialog, false);
    }
}

void VZqRecordForm::RunEventLoopPass()
{
    if (fDialog == nullptr) {
        fEndRequested = fCancelled = true;
        return;
    }
    fDialog->ResetCanceled();
    fDialog->ProcessNextEvent();
    if (!fEndRequested && (fDialog->IsValidated() || fDialog->IsCanceled())) {
        // The dialog ended by itself (nothing could answer it).
        fEndRequested = true;
        fCancelled = fDialog->IsCanceled();
    }
}

void VZqRecordForm::DoUserAction(VZqDialog*, const VString& inObject, const VString& inAction)
{
    const std::string object = inObject.ToUTF8();
    const std::string action = inAction.ToUTF8();
    if (action == "accept") {
        fPendingAction = VString("accept");
        fEndRequested = true;
        fCancelled = false;
    } else if (action == "cancel") {
        fPendingAction = VString("cancel");
        fEndRequested = fCancelled = true;
    } else if (auto found = kRecordActions.find(object); found != kRecordActions.end()) {
        fPendingAction = VString(found->second);
        fEndRequested = true;
        fCancelled = fPendingAction.ToUTF8() == "deleteRecord";   // a confirmed delete cancels
    }
}

int16_t VZqRecordForm::GetBoundField(const VString& inObject) const
{
    const VZqFormDescription::Object* object =
        fDialog != nullptr && fDialog->GetForm() != nullptr ? fDialog->GetForm()->FindObject(inObject) : nullptr;
    const VString& variable = object != nullptr ? object->fVariable : inObject;
    const auto found = fFields.find(std::u16string(variable.View()));
    return found != fFields.end() ? found->second : 0;
}

void VZqRecordForm::DoObjectDataChanged(VZqDialog*, const VString& inObject)
{
    const int16_t field = GetBoundField(inObject);
    if (field == 0 || fDialog == nullptr || !fModifiable || fTable == nullptr || !fTable->IsCurrentRecordLoaded())
        return;
    const VZqFormDescription::Object* object = fDialog->GetForm()->FindObject(inObject);
    VString typed;
    fDialog->GetString(object != nullptr ? object->fVariable : inObject, typed);
    fTable->GetCurrentRecord()->SetFieldString(field, typed);
    // The related record the value names is loaded; when there is none, it may be created.
    if (!ActivateLinks(*this, inObject))
        CheckCreateLinkedRecord(*this, inObject, typed);
    Reaffecte();
}

void VZqRecordForm::SaveExternalsIntoFields()
{
    if (fDialog == nullptr || fTable == nullptr || !fTable->IsCurrentRecordLoaded() || !fModifiable)
        return;
    VDBRecord* record = fTable->GetCurrentRecord();
    for (const auto& [variable, field] : fFields) {
        VString shown, stored;
        fDialog->GetString(VString(variable), shown);
        record->GetFieldString(field, false, stored);
        if (!shown.EqualToStringRaw(stored))
            record->SetFieldString(field, shown);
    }
}

void VZqRecordForm::Reaffecte()
{
    if (fDialog == nullptr || fTable == nullptr)
        return;
    VDBRecord* record = fTable->GetCurrentRecord();
    for (const auto& [variable, field] : fFields) {
        VString text;
        if (record != nullptr)
            record->GetFieldString(field, false, text);
        fDialog->SetString(VString(variable), text);
    }
}

bool VZqRecordForm::CheckMandatoryFields()
{
    VString variable;
    if (FindMissingMandatoryValue(fTable, fFields, variable)) {
        attention(VString("The field ") + variable + VString(" must be filled."), nullptr, false);
        return false;
    }
    return true;
}

bool saverec(VZqRecordForm& inForm, bool inFlag)
{
    VDBTableContext* table = inForm.GetTable();
    if (table == nullptr || !table->IsCurrentRecordLoaded())
        return false;
    if (table->IsCurrentRecordNew())
        table->ReserveCurrentRecordNumber();
    const int32_t loaded = table->GetCurrentLoadedRecordNumber();
    if (inForm.fOnValidate)
        inForm.fOnValidate(inForm);
    if (table->GetCurrentLoadedRecordNumber() != loaded || !table->IsCurrentRecordLoaded()) {
        // On Validate loaded another record: the edit was not saved, and that is reported.
        ThrowRecordError(kZqErrRecordReplacedBeforeSave);
        return false;
    }
    return table->SaveCurrentRecord(inFlag ? 2 : 0);
}

bool savepagemodif(VZqRecordForm& inForm)
{
    VDBTableContext* table = inForm.GetTable();
    if (!inForm.CheckMandatoryFields()) {
        inForm.ClearEnd();
        return false;
    }
    if (table == nullptr || !inForm.fModifiable || !table->IsCurrentRecordModified(false))
        return true;
    bool saved = false;
    qov::StErrorContextInstaller errors(true, true);
    if (inForm.fRecordNumber == -3) {
        saved = saverec(inForm, true) && !table->IsCurrentRecordNew();
        if (saved)
            table->OneRecordSelect();
    } else if (table->GetCurrentLoadedRecordNumber() != inForm.fRecordNumber) {
        // Another record than the one the form was opened on is loaded: the edit cannot be saved.
        ThrowRecordError(kZqErrRecordReplacedBeforeSave);
    } else {
        saved = saverec(inForm, true);
    }
    if (saved && errors.GetContext()->GetLastError() == qov::VE_OK)
        return true;
    inForm.ClearEnd();   // the dialog stays open; the error goes to the process
    return false;
}

namespace {

// Loads the record at that index of the selection into the form.
void newpagemodif(VZqRecordForm& inForm, int32_t inIndex)
{
    VDBTableContext* table = inForm.GetTable();
    const int32_t record = table->GetRecordNumber(inIndex);
    if (!table->IsRecordLoadable(record))
        return;
    const int32_t previous = table->GetCurrentLoadedRecordNumber();
    table->UnloadCurrentRecord(true);
    if (!table->GotoSelectedRecord(inIndex, inForm.fModifiable ? 3 : 7)) {
        table->GotoRecord(previous, inForm.fModifiable ? 3 : 7);
        return;
    }
    inForm.fRecordNumber = table->GetCurrentLoadedRecordNumber();
    if (table->IsCurrentRecordReadOnly() && inForm.fModifiable)
        dejaoccupe(table, nullptr);
    inForm.ClearEnd();
    inForm.Reaffecte();
}

bool RunRecordForm(VZqRecordForm& inForm)
{
    if (!inForm.Open()) {
        ThrowRecordError(kZqErrNoWindowForRecord);
        inForm.fEndRequested = inForm.fCancelled = true;
        return false;
    }
    VDBTableContext* table = inForm.GetTable();
    do {
        inForm.ClearEnd();
        while (!inForm.fEndRequested)
            inForm.RunEventLoopPass();
        inForm.SaveExternalsIntoFields();
        if (inForm.fSubrecord || inForm.IsList())
            break;
        const std::string action = inForm.fPendingAction.ToUTF8();
        if (!inForm.fCancelled) {
            if (action == "accept") {
                if (!savepagemodif(inForm) && !VZqDialog::HasHeadlessAnswers()) {
                    // Nobody is left to answer the form (the headless queue is empty): it ends
                    // cancelled, the failure reported, rather than offering the same answer forever.
                    inForm.fEndRequested = inForm.fCancelled = true;
                }
            } else if (action == "nextRecord" || action == "previousRecord" || action == "firstRecord" ||
                       action == "lastRecord") {
                const int32_t index = table->GetCurrentSelectedRecordNumber();
                const bool can = action == "nextRecord"       ? table->CanNextRecord()
                                 : action == "previousRecord" ? table->CanPreviousRecord()
                                 : action == "firstRecord"    ? table->CanFirstRecord()
                                                              : table->CanLastRecord();
                if (savepagemodif(inForm) && can)
                    newpagemodif(inForm, action == "nextRecord"       ? index + 1
                                         : action == "previousRecord" ? index - 1
                                         : action == "firstRecord"    ? 0
                                                                      : table->CountSelectedRecords() - 1);
                else
                    inForm.ClearEnd();
            }
        } else if (action == "deleteRecord") {
            if (!inForm.fModifiable)
                inForm.ClearEnd();
            else if (table->IsCurrentRecordLoaded() && !table->IsCurrentRecordNew())
                table->DeleteSelectedRecord(table->GetCurrentSelectedRecordNumber(), 1);
        }
    } while (!inForm.fEndRequested);
    const bool accepted = !inForm.fCancelled;
    inForm.Close();
    return accepted;
}

}  // namespace

bool modif(VDBTableContext* inTable, int32_t inRecordNumber, int16_t inTableNumber, bool inModifiable, bool inSubrecord,
           bool inScrollBars, std::function<void(VZqRecordForm&)> inOnValidate)
{
    if (inTable == nullptr)
        return false;
    VZqRecordForm form(inTable, false);
    form.fRecordNumber = inRecordNumber;
    form.fTableNumber = inTableNumber;
    form.fModifiable = inModifiable;
    form.fSubrecord = inSubrecord;
    form.fScrollBars = inScrollBars;
    form.fOnValidate = std::move(inOnValidate);
    qov::VWindowMgr::Trace("record form " + TableName(inTable).ToUTF8() + (inModifiable ? " modify" : " display"));
    return RunRecordForm(form);
}

bool visualise(VDBTableContext* inTable, bool inModifiable, bool inAlwaysList, bool inInputScrollBars,
               int32_t inSelectionMode, bool inEnterableInList)
{
    if (inTable == nullptr)
        return false;
    if (inAlwaysList || inTable->CountSelectedRecords() != 1) {
        VZqRecordForm list(inTable, true);
        list.fRecordNumber = -3;
        list.fModifiable = inModifiable;
        list.fScrollBars = true;
        list.fListInputWithoutScrollBars = !inInputScrollBars;
        list.fSelectionMode = inSelectionMode;
        list.fDoubleClickAction = VString(inModifiable ? "editSubrecord" : "displaySubrecord");
        list.fEmptyAreaDoubleClickAction = VString("none");
        list.fEnterableInList = inEnterableInList;
        qov::VWindowMgr::Trace("record list " + TableName(inTable).ToUTF8());
        return RunRecordForm(list);
    }
    inTable->GotoSelectedRecord(0, 3);
    bool readOnly = false;
    if (inTable->IsCurrentRecordReadOnly() && inModifiable) {
        if (!inTable->IsReadOnly())
            dejaoccupe(inTable, nullptr);
        readOnly = true;
    }
    return modif(inTable, inTable->GetCurrentLoadedRecordNumber(), inTable->GetTableNumber(), inModifiable && !readOnly,
                 false, inInputScrollBars);
}

void dejaoccupe(VDBTableContext* inTable, qov::VWindow* inWindow)
{
    if (inTable == nullptr)
        return;
    int32_t taskId = 0, userId = 0;
    VString user, host, process;
    const int32_t status = inTable->WhoLockedCurrentRecord(&taskId, &userId, user, host, process);
    if (status == 5 || status == 6) {
        attention(ListText(4), inWindow, false);
        return;
    }
    if (status != 0) {
        // The form is chosen at the first use and kept for the rest of the run.
        static const char* sForm = nullptr;
        if (sForm == nullptr)
            sForm = inTable->IsRemote() ? "messdejaoccupe" : "messdejaoccupe2";
        DialZqRec* record = NewEmptyDialZqForComponent(sForm);
        if (record == nullptr)
            return;
        record->fParentWindow = inWindow;
        DialZqSetString(record, "mess0", ListText(3));
        DialZqSetString(record, "mess1", user);
        DialZqSetString(record, "mess2", host);
        DialZqSetString(record, "mess3", process);
        NewDialZqstr(VString(sForm), qov::VRect(), 1, 5, 0, record, false, nullptr, 0);
        bool ended = false, cancelled = false;
        VString object;
        while (!ended && !qov::VTask::IsCurrentDying())
            ended = ModalDialZqWithProcPtr(record, object, cancelled);
        CloseDialZq(record, false);
        return;
    }
    if (inTable->IsCurrentRecordReadOnly())
        attention(ListText(2), inWindow, false);
}

namespace {

// The wildcard of the collation of the table's database.
qov::UniChar WildChar(VDBTableContext* inTable)
{
    CDBZqBaseContext* context = inTable->GetDBZqBaseContext();
    CDBZqBase* base = context != nullptr ? context->GetBase() : nullptr;
    qov::VIntlMgr* intl = base != nullptr ? base->GetIntlMgr() : nullptr;
    return intl != nullptr ? intl->GetWildChar() : qov::UniChar('@');
}

}  // namespace

bool ActivateLinks(VZqRecordForm& inForm, const VString& inObject)
{
    VDBTableContext* table = inForm.GetTable();
    const int16_t field = inForm.GetBoundField(inObject);
    VDBZqTableProxy* proxy = table != nullptr ? table->GetTableProxy() : nullptr;
    if (field == 0 || !VDBZqTableProxy::IsFieldIndexed(proxy, field))
        return true;
    const bool manyToOne = table->WithAutoManyToOneLink(field);
    if (!manyToOne && !table->IsAutoOneToManyLinkTarget(field))
        return true;
    VDBRecord* record = table->GetCurrentRecord();
    bool appended = false;
    if (manyToOne && record != nullptr && VDBZqTableProxy::IsFieldLinkAutoWildChar(proxy, field) &&
        IsAlphaKind(VDBZqTableProxy::GetFieldKind(proxy, field, nullptr, false))) {
        VString text;
        record->GetFieldString(field, false, text);
        const qov::UniChar wild = WildChar(table);
        if (text.IsEmpty() || text.View().back() != wild) {
            text.AppendUniChar(wild);
            record->SetFieldString(field, text);
            appended = true;
        }
    }
    int16_t choiceField = 0;
    VDBZqTableProxy::GetFieldLinkChoiceField(proxy, field, &choiceField);
    const bool chosen = table->ChooseManyToOneRecord(true, field, false, choiceField, true, nullptr);
    if (appended && !chosen && record != nullptr) {
        // Nothing chosen: the typed value comes back without the wildcard.
        VString text;
        record->GetFieldString(field, false, text);
        if (!text.IsEmpty())
            text = VString(text.View().substr(0, text.View().size() - 1));
        record->SetFieldString(field, text);
    }
    inForm.Reaffecte();
    return chosen;
}

bool CheckCreateLinkedRecord(VZqRecordForm& inForm, const VString& inObject, const VString& inTypedValue)
{
    VDBTableContext* table = inForm.GetTable();
    const int16_t field = inForm.GetBoundField(inObject);
    if (field == 0 || table == nullptr || !table->IsCurrentRecordLoaded())
        return true;
    int16_t destinationField = 0;
    VDBTableContext* destination = table->GetLinkDestination(field, &destinationField);
    if (destination == nullptr || destination == table || destination->IsSubTable())
        return true;
    VDBZqTableProxy* proxy = table->GetTableProxy();
    if (!VDBZqTableProxy::IsFieldLinkAutoCreate(proxy, field))
        return true;
    if ((!table->WithAutoManyToOneLink(field) || inTypedValue.IsEmpty()) && !VDBZqTableProxy::IsFieldMandatory(proxy, field))
        return true;

    // The related table already holds the value: nothing to create.
    const qov::VValueSingle* value = nullptr;
    bool owned = false;
    if (table->GetCurrentRecord()->GetFieldVValue(field, false, &value, &owned) != 0 || value == nullptr)
        return true;
    std::unique_ptr<const qov::VValueSingle> ownedValue(owned ? value : nullptr);
    int32_t found = -1;
    if (destination->QuerySingle(destinationField, *value, false, nullptr, &found))
        return true;

    // Ask whether to create it.
    DialZqRec* question = NewEmptyDialZqForComponent("CreateLinkedRecord");
    if (question == nullptr)
        return false;
    question->fParentWindow = inForm.GetDialog() != nullptr ? inForm.GetDialog()->GetWindow() : nullptr;
    DialZqSetString(question, "mess0", TableName(destination));
    NewDialZqstr(VString("CreateLinkedRecord"), qov::VRect(), 1, 5, 0, question, false, nullptr, 0);
    bool ended = false, cancelled = true;
    VString touched;
    while (!ended && !qov::VTask::IsCurrentDying())
        ended = ModalDialZqWithProcPtr(question, touched, cancelled);
    CloseDialZq(question, false);
    if (!ended || cancelled)
        return false;

    // Create it in the related table's input form, the typed value in its relation field.
    table->ExcludeFromAutoLinkActivation();
    bool done = false;
    if (destination->CreateRecord(0)) {
        VDBZqTableProxy* oneProxy = destination->GetTableProxy();
        if (VDBZqTableProxy::GetFieldKind(oneProxy, destinationField, nullptr, false) ==
            VDBZqTableProxy::GetFieldKind(proxy, field, nullptr, false))
            destination->GetCurrentRecord()->SetFieldVValue(destinationField, value, 0);
        done = modif(destination, -3, destination->GetTableNumber(), true, false, inForm.fScrollBars) &&
               destination->IsCurrentRecordLoaded() && !destination->IsCurrentRecordModified(false);
    }
    if (done)
        destination->OneRecordSelect();
    else
        destination->UnloadCurrentRecord(false);
    table->IncludeInAutoLinkActivation();
    inForm.Reaffecte();
    return done;
}

namespace {

// The text of a field of a record of the selection (empty when it has no value).
VString FieldText(CDBZqRecord* inRecord, int16_t inField)
{
    VString text;
    if (const qov::VValueSingle* value = inRecord != nullptr ? inRecord->GetFieldValue(inField) : nullptr)
        value->GetString(text);
    return text;
}

}  // namespace

bool ChooseRecordInSelection(CDBZqBaseContext* inContext, CDBZqSelection* inSelection, int16_t inField,
                             int16_t inChoiceField, VFormContext*, int64_t* outPosition)
{
    if (outPosition != nullptr)
        *outPosition = 0;
    if (inSelection == nullptr || inField <= 0)
        return false;
    // No more than 1000 records are listed.
    constexpr int64_t kListed = 1000;
    const int64_t count = inSelection->CountRecords();
    DialZqRec* record = NewEmptyDialZqForComponent("Select Record");
    if (record == nullptr || count == 0) {
        CloseDialZq(record, false);
        return false;
    }
    DialZqNewArrayString(record, "tRecords");
    for (int64_t position = 1; position <= std::min(count, kListed); ++position) {
        qov::VRefPtr<CDBZqRecord> row(inSelection->LoadRecordAtPos(position, false, inContext),
                                      qov::VRefPtr<CDBZqRecord>::AdoptTag{});
        VString text = FieldText(row.Get(), inField);
        if (inChoiceField > 0)
            if (const VString second = FieldText(row.Get(), inChoiceField); !second.IsEmpty())
                text += VString("  (") + second + VString(")");
        DialZqSetArrayString(record, "tRecords", -1, text);
    }
    if (DialZqCountArray(record, "tRecords") == 0) {
        // The dialog keeps no rows (it has no language context): nothing can be chosen.
        CloseDialZq(record, false);
        return false;
    }
    VString table;
    if (inSelection->GetTable() != nullptr)
        inSelection->GetTable()->GetName(table);
    DialZqSetString(record, "vTitre", table);
    DialZqSetString(record, "vNbRecords", VString(std::to_string(count)));
    VString warning;
    if (count > kListed) {
        if (VZqLocalizationManager* localizer = VZqLocalizationManager::GetApplicationManager())
            localizer->LocalizeStrSharpCode(852, 51, warning);
    }
    DialZqSetString(record, "vWarning", warning);
    DialZqSetLong(record, "tRecords", 1);   // the first row is selected
    NewDialZqstr(VString("Select Record"), qov::VRect(), 1, 0, 0, record, false, nullptr, 0);
    bool ended = false, cancelled = true;
    VString touched;
    while (!ended && !qov::VTask::IsCurrentDying()) {
        // OK takes a selected row only.
        DialZqMarkVar(record);
        DialZqSetEnable(record, "bok", DialZqGetLong(record, "tRecords") > 0);
        DialZqRestoreVar(record);
        ended = ModalDialZqWithProcPtr(record, touched, cancelled,
                                       [](DialZqRec* inRecord, const void*, const VString& inObject, int32_t inEvent,
                                          bool) -> int32_t {
                                           // A double click on a row chooses it.
                                           if (inEvent == kFormEventDoubleClicked && VarSelected(inObject, "tRecords") &&
                                               inRecord->fForm != nullptr)
                                               inRecord->fForm->Validate();
                                           return 0;
                                       });
    }
    const int64_t row = ended && !cancelled ? DialZqGetLong(record, "tRecords") : 0;
    CloseDialZq(record, false);
    if (row < 1 || row > std::min(count, kListed))
        return false;
    if (outPosition != nullptr)
        *outPosition = row;
    return true;
}
