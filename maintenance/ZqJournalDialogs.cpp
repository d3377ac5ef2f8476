#include "maintenance/ZqJournalDialogs.h"

#include "app/dialogs/ZqInternalDialogs.h"
#include "app/files/ZqFileKinds.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/DBZqBagKeys.h"
#include "platform/fenestra/VFileDialog.h"
#include "platform/fenestra/VWindowMgr.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/files/VFile.h"
#include "language/text/LegacyInterface.h"

using namespace qov;

namespace {

// Runs a form of the internal dialog database modally to its end; whether it was validated.
// False when the form is missing.
bool RunInternalDialog(const char* inForm, IZqDialogDelegate* inDelegate)
{
    VRefPtr<VZqFormDescription> form(RetainInternalDialogForm(VString(inForm)), VRefPtr<VZqFormDescription>::AdoptTag{});
    if (!form)
        return false;
    VZqDialog* dialog = VZqDialog::Create(form.Get(), inDelegate);
    if (dialog == nullptr)
        return false;
    dialog->Show(VZqDialog::kModalDialog, nullptr, 0);
    dialog->RunEventLoop();
    const bool validated = dialog->IsValidated();
    VWindowMgr::Trace(std::string("dialog ") + inForm + (validated ? " accepted" : " canceled"));
    VZqDialog::CloseAndRelease(dialog, true);
    return validated;
}

}  // namespace

// --- The journal of the data file

VError SetNextFilePathInJournalFileBag(CDBZqBase* inBase, const VString& inPath)
{
    return inBase != nullptr ? inBase->SetNextJournalPath(inPath) : VE_OK;
}

bool GetStructureJournalFlag(CDBZqBase* inBase)
{
    VRefPtr<VValueBag> properties(inBase != nullptr ? inBase->RetainExtraProperties() : nullptr,
                                  VRefPtr<VValueBag>::AdoptTag{});
    const VValueBag* journal = properties ? properties->GetUniqueElement(DBZqBagKeys::journal_file) : nullptr;
    bool enabled = false;
    if (journal != nullptr)
        journal->GetBool(DBZqBagKeys::journal_file_enabled, enabled);
    return enabled;
}

void SetStructureJournalFlag(CDBZqBase* inBase, bool inEnabled)
{
    if (inBase == nullptr)
        return;
    VRefPtr<VValueBag> properties(inBase->RetainExtraProperties(), VRefPtr<VValueBag>::AdoptTag{});
    VRefPtr<VValueBag> copy(properties ? properties->Clone() : new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    VValueBag* journal = copy->GetUniqueElement(DBZqBagKeys::journal_file);
    if (journal == nullptr) {
        VRefPtr<VValueBag> created(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
        copy->ReplaceElement(DBZqBagKeys::journal_file, created.Get());
        journal = created.Get();
    }
    journal->SetBool(DBZqBagKeys::journal_file_enabled, inEnabled);
    inBase->SetExtraProperties(copy.Get());
}

VError DisableDatabaseJournalFile(CDBZqBase* inBase)
{
    if (inBase == nullptr)
        return VE_OK;
    const VError err = inBase->SetJournalFile(nullptr);
    SetStructureJournalFlag(inBase, false);
    return err;
}

// --- File dialogs

bool AskUserForOldJournalPath(VFilePath& outPath)
{
    VRefPtr<VFile> file(VFileDialog::GetFile({kZqJournalFileKind}, VString(), VString(), 0), VRefPtr<VFile>::AdoptTag{});
    if (!file)
        return false;
    outPath = file->GetPath();
    return true;
}

bool AskUserForNewJournalPath(const VString& inName, VFilePath& outPath)
{
    VRefPtr<VFile> file(VFileDialog::PutFile(kZqJournalFileKind, inName), VRefPtr<VFile>::AdoptTag{});
    if (!file)
        return false;
    outPath = file->GetPath();
    outPath.SetExtension(kZqJournalFileExtension);
    return true;
}

// --- Journal choice

bool VJournalOpenCreateDelegate::Choose(const VFile* inJournal, VFilePath* outPath, eJournalPathUserAnswer* outAnswer)
{
    VString name;
    if (inJournal != nullptr)
        inJournal->GetNameWithoutExtension(name);
    name += ".";
    name += kZqJournalFileExtension;
    VJournalOpenCreateDelegate delegate(name);
    const bool validated = RunInternalDialog("LogFileNotFound", &delegate);
    if (outPath != nullptr)
        *outPath = delegate.fPath;
    if (outAnswer != nullptr)
        *outAnswer = delegate.fAnswer;
    return validated;
}

void VJournalOpenCreateDelegate::DoUserAction(VZqDialog* inDialog, const VString& inObject, const VString&)
{
    if (inObject.EqualToString(VString("bCreate"), true)) {
        fAnswer = kJournalAnswerCreate;
        if (AskUserForNewJournalPath(fProposedName, fPath))
            inDialog->Validate();
    } else if (inObject.EqualToString(VString("bOpen"), true)) {
        fAnswer = kJournalAnswerOpen;
        if (AskUserForOldJournalPath(fPath))
            inDialog->Validate();
    } else {
        fAnswer = inObject.EqualToString(VString("bDebug"), true) ? kJournalAnswerDebug : kJournalAnswerCancel;
        inDialog->Cancel();
    }
}

// --- Integration choice

bool VBackupIntegrateDelegate::Show(sLONG* outChoice)
{
    sLONG choice = 1;
    VBackupIntegrateDelegate delegate(&choice);
    const bool validated = RunInternalDialog("BackupIntegrat", &delegate);
    if (outChoice != nullptr)
        *outChoice = choice;
    return validated;
}

void VBackupIntegrateDelegate::DoDialogWillShow(VZqDialog* inDialog)
{
    *fChoice = 1;
    inDialog->SetLong(VString("br_Integrate"), 1);
    inDialog->SetLong(VString("br_NewLog"), 0);
}

void VBackupIntegrateDelegate::DoUserAction(VZqDialog* inDialog, const VString& inObject, const VString&)
{
    // The two radio buttons exclude each other.
    if (inObject.EqualToString(VString("br_Integrate"), true))
        inDialog->SetLong(VString("br_NewLog"), 0);
    else if (inObject.EqualToString(VString("br_NewLog"), true))
        inDialog->SetLong(VString("br_Integrate"), 0);
}

void VBackupIntegrateDelegate::DoDialogValidated(VZqDialog* inDialog)
{
    *fChoice = inDialog->GetLong(VString("br_Integrate")) != 0 ? 1 : 2;
}

// --- Damaged data file

bool VBackupRestoreManualDelegate::Show(const VString& inFileName, sLONG* outChoice)
{
    VBackupRestoreManualDelegate delegate;
    delegate.SetFileName(inFileName);
    const bool validated = RunInternalDialog("BackupRestoreManual", &delegate);
    if (outChoice != nullptr)
        *outChoice = delegate.GetUserChoice();
    return validated;
}

void VBackupRestoreManualDelegate::SetFileName(const VString& inName)
{
    gs(fMessage, 3100, 77);
    const std::u16string text(fMessage.View());
    const std::u16string placeholder(u"{FileName}");
    if (const size_t at = text.find(placeholder); at != std::u16string::npos)
        fMessage = VString(text.substr(0, at) + std::u16string(inName.View()) + text.substr(at + placeholder.size()));
}

void VBackupRestoreManualDelegate::DoDialogWillShow(VZqDialog* inDialog)
{
    inDialog->SetObjectTitle(VString("rd_Rename"), fMessage);
    inDialog->SetLong(VString("rd_Rename"), 1);
    inDialog->SetLong(VString("rd_Delete"), 0);
    inDialog->SetVisible(VString("thermo_Restore"), false);
}

void VBackupRestoreManualDelegate::DoUserAction(VZqDialog* inDialog, const VString& inObject, const VString&)
{
    if (inObject.EqualToString(VString("rd_Delete"), true)) {
        fChoice = 2;
        inDialog->SetLong(VString("rd_Rename"), 0);
    } else if (inObject.EqualToString(VString("rd_Rename"), true)) {
        fChoice = 1;
        inDialog->SetLong(VString("rd_Delete"), 0);
    } else if (inObject.EqualToString(VString("b_next"), true)) {
        inDialog->Validate();
    }
}
