#include "design/primarykeys/VPrimaryKeyValidator.h"

#include "app/dialogs/VZqDialog.h"
#include "app/dialogs/VZqEngineProgress.h"
#include "app/dialogs/ZqInternalDialogs.h"
#include "app/tasks/VZqTask.h"
#include "dbbinding/interface/VZqDatabase.h"
#include "dbbinding/structure/VDBZqTableProxy.h"
#include "language/text/LegacyInterface.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/CDBZqTable.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/values/VUUID.h"

using namespace qov;

const VError VPrimaryKeyValidator::kNoDatabaseError = VE_UNKNOWN_ERROR;

namespace {

constexpr int32_t kStateDuplicates = 2, kStateNulls = 3, kStateMissing = 4;
constexpr int32_t kResultClose = 0, kResultContinue = 1, kResultMend = 2;
constexpr int32_t kCompiledOnly = 1;

// The dialog's buttons give its answer.
class PrimaryKeysDialogAnswers : public IZqDialogDelegate {
public:
    void DoUserAction(VZqDialog* inDialog, const VString& inObject, const VString&) override
    {
        const std::string name = inObject.ToUTF8();
        if (name == "bClose")
            inDialog->SetLong(VString("PKresult"), kResultClose);
        else if (name == "bContinue")
            inDialog->SetLong(VString("PKresult"), kResultContinue);
        else if (name == "bMend")
            inDialog->SetLong(VString("PKresult"), kResultMend);
    }
};

VString JoinLines(const std::vector<VString>& inLines)
{
    std::u16string text;
    for (size_t i = 0; i < inLines.size(); ++i) {
        if (i > 0)
            text += u'\r';
        text += std::u16string(inLines[i].View());
    }
    return VString(text);
}

}  // namespace

VPrimaryKeyValidator::VPrimaryKeyValidator(VZqDatabase* inDatabase) : fDatabase(inDatabase) {}

VPrimaryKeyValidator::~VPrimaryKeyValidator()
{
    if (fResult != nullptr)
        fResult->Release();
}

VString VPrimaryKeyValidator::GetMessageForState(int32_t inState)
{
    switch (inState) {
        case kStateDuplicates: return KeyText("PrimaryKeyContainsDuplicateValuesMsg");
        case kStateNulls: return KeyText("PrimaryKeyContainsNullValuesMsg");
        case kStateMissing: return KeyText("PrimaryKeyIsMissingMsg");
        default: return VString();
    }
}

VError VPrimaryKeyValidator::CheckValidity()
{
    if (fResult != nullptr) {
        fResult->Release();
        fResult = nullptr;
    }
    fIssues = fBlockingIssues = 0;
    CDBZqBase* base = fDatabase != nullptr ? fDatabase->GetDBZqBase() : nullptr;
    if (base == nullptr)
        return kNoDatabaseError;
    VZqEngineProgress progress;
    fResult = new VJSONObject;
    while (base->IsBuildingIndexes())
        VTask::Sleep(500);
    {
        StMessageOffSetter messagesOff(true);
        StErrorContextInstaller silenced(false, true);
        CDBZqManager* manager = fDatabase->GetDBZqManager();
        VRefPtr<CDBZqContext> context(manager != nullptr ? manager->NewContext(nullptr, true) : nullptr,
                                      VRefPtr<CDBZqContext>::AdoptTag{});
        VRefPtr<CDBZqBaseContext> baseContext(context ? context->NewBaseContext(base) : nullptr,
                                              VRefPtr<CDBZqBaseContext>::AdoptTag{});
        base->CheckPrimaryKeys(*fResult, baseContext.Get(), &progress, nullptr);
    }
    std::vector<Entry> tables;
    _CollectTables(tables, &fBlockingIssues);
    fIssues = int32_t(tables.size());
    return VE_OK;
}

void VPrimaryKeyValidator::_CollectTables(std::vector<Entry>& outTables, int32_t* outBlocking) const
{
    outTables.clear();
    if (outBlocking != nullptr)
        *outBlocking = 0;
    CDBZqBase* base = fDatabase != nullptr ? fDatabase->GetDBZqBase() : nullptr;
    VJSONArray* tables = fResult != nullptr ? fResult->GetProperty(VString("tables")).GetArray() : nullptr;
    if (base == nullptr || tables == nullptr)
        return;
    for (size_t i = 0; i < tables->GetCount(); ++i) {
        VJSONObject* entry = tables->GetAt(i).GetObject();
        VString id, name;
        if (entry == nullptr || !entry->GetPropertyAsString(VString("ID"), id) ||
            !entry->GetPropertyAsString(VString("name"), name))
            continue;
        VUUID uuid;
        uuid.FromString(id);
        VRefPtr<CDBZqTable> table(base->RetainTableByUUID(uuid), VRefPtr<CDBZqTable>::AdoptTag{});
        const sLONG number = table ? table->GetNum() : 0;
        VDBZqTableProxy* proxy = number > 0 && number <= 32767 ? fDatabase->GetCritHandle(int16_t(number)) : nullptr;
        if (proxy == nullptr || proxy->IsTrashed())
            continue;
        outTables.push_back({name, entry->GetProperty(VString("primaryKeyValidityState")).GetLong()});
        if (outBlocking != nullptr && !table->IsPrimaryKeyValid())
            ++*outBlocking;
    }
}

int32_t VPrimaryKeyValidator::ShowErrorDialog(VError& outError, int32_t inContext)
{
    if (fDatabase == nullptr || fDatabase->GetDBZqBase() == nullptr || fResult == nullptr) {
        outError = kNoDatabaseError;
        return kResultContinue;
    }
    VRefPtr<VZqFormDescription> form(RetainInternalDialogForm(VString(kDialogName)),
                                     VRefPtr<VZqFormDescription>::AdoptTag{});
    PrimaryKeysDialogAnswers answers;
    VZqDialog* dialog = form ? VZqDialog::Create(form.Get(), &answers) : nullptr;
    if (dialog == nullptr)
        return kResultContinue;
    std::vector<Entry> tables;
    _CollectTables(tables, nullptr);
    std::vector<VString> names, messages;
    int32_t missing = 0;
    for (const Entry& entry : tables) {
        names.push_back(entry.fName);
        messages.push_back(GetMessageForState(entry.fState));
        if (entry.fState == kStateMissing)
            ++missing;
    }
    dialog->SetString(VString("tTxt_tables"), JoinLines(names));
    dialog->SetString(VString("tTxt_messages"), JoinLines(messages));
    dialog->SetLong(VString("PKerrorContext"), inContext);
    const bool compiledOnly = fDatabase->GetType() == kCompiledOnly || missing == 0;
    dialog->SetBool(VString("pkCompiledOnly"), compiledOnly);
    dialog->SetVisible(VString("bMend"), !compiledOnly);
    dialog->SetEnabled(VString("bMend"), !compiledOnly);
    // Left as it is, the dialog's answer is the one for an unknown choice.
    dialog->SetLong(VString("PKresult"), -1);
    int32_t result = kResultContinue;
    if (dialog->Show(VZqDialog::kModalDialog, 0)) {
        dialog->RunEventLoop();
        const long answer = dialog->GetLong(VString("PKresult"));
        if (answer == kResultClose || answer == kResultContinue || answer == kResultMend)
            result = int32_t(answer);
    }
    VZqDialog::CloseAndRelease(dialog, true);
    return result;
}
