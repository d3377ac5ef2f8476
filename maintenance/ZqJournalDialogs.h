// The journal (log file) of the open data file as the opening of a database handles it: the next
// journal path kept by the data file, turning the journal off, and the dialogs that ask which
// journal to use and whether to integrate one.
#pragma once

#include "app/dialogs/VZqDialog.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/files/VFilePath.h"
#include "platform/fundo/strings/VString.h"

class CDBZqBase;
namespace qov {
class VFile;
}

// The data file of the base keeps the path as the journal to open from its next opening on.
qov::VError SetNextFilePathInJournalFileBag(CDBZqBase* inBase, const qov::VString& inPath);
// The base stops journaling, its data file forgets its journal, and the structure's journal flag
// goes off.
qov::VError DisableDatabaseJournalFile(CDBZqBase* inBase);
// The structure's journal flag (the "journal_file_enabled" of its extra properties).
bool GetStructureJournalFlag(CDBZqBase* inBase);
void SetStructureJournalFlag(CDBZqBase* inBase, bool inEnabled);

// Asks for an existing journal; false when none was chosen.
bool AskUserForOldJournalPath(qov::VFilePath& outPath);
// Asks where to create a new journal, proposing the name; the path chosen gets the journal
// extension. False when none was chosen.
bool AskUserForNewJournalPath(const qov::VString& inName, qov::VFilePath& outPath);

// The answer of the dialog about a journal that cannot be opened.
enum eJournalPathUserAnswer { kJournalAnswerCancel = 0, kJournalAnswerOpen = 1, kJournalAnswerCreate = 2,
                              kJournalAnswerDebug = 3 };

// The dialog "LogFileNotFound": open an existing journal ("bOpen"), create a new one ("bCreate"),
// or go on without ("bCancel"; "bDebug" when the form shows it).
class VJournalOpenCreateDelegate : public qov::VObject, public IZqDialogDelegate {
public:
    // Runs the dialog for the journal (its name proposed for a new one); whether it was validated,
    // with the chosen path and the answer.
    static bool Choose(const qov::VFile* inJournal, qov::VFilePath* outPath, eJournalPathUserAnswer* outAnswer);

    explicit VJournalOpenCreateDelegate(const qov::VString& inProposedName) : fProposedName(inProposedName) {}
    void DoUserAction(VZqDialog* inDialog, const qov::VString& inObject, const qov::VString& inAction) override;

private:
    qov::VString fProposedName;
    qov::VFilePath fPath;
    eJournalPathUserAnswer fAnswer = kJournalAnswerCancel;
};

// The dialog "BackupIntegrat": integrate the journal (choice 1, "br_Integrate") or not (2).
class VBackupIntegrateDelegate : public qov::VObject, public IZqDialogDelegate {
public:
    // Whether the dialog was validated, with the choice.
    static bool Show(qov::sLONG* outChoice);

    explicit VBackupIntegrateDelegate(qov::sLONG* ioChoice) : fChoice(ioChoice) {}
    void DoDialogWillShow(VZqDialog* inDialog) override;
    void DoUserAction(VZqDialog* inDialog, const qov::VString& inObject, const qov::VString& inAction) override;
    void DoDialogValidated(VZqDialog* inDialog) override;

private:
    qov::sLONG* fChoice;
};

// The dialog "BackupRestoreManual" about a damaged data file before a restore: keep it renamed
// (choice 1, "rd_Rename", the default) or delete it (2, "rd_Delete"); "b_next" goes on.
class VBackupRestoreManualDelegate : public qov::VObject, public IZqDialogDelegate {
public:
    // Whether the dialog was validated, with the choice; the name is the one the damaged data file
    // would take.
    static bool Show(const qov::VString& inFileName, qov::sLONG* outChoice);

    // The text of the rename choice: list 3100 item 77 with the name in place of "{FileName}".
    void SetFileName(const qov::VString& inName);
    qov::sLONG GetUserChoice() const { return fChoice; }
    void DoDialogWillShow(VZqDialog* inDialog) override;
    void DoUserAction(VZqDialog* inDialog, const qov::VString& inObject, const qov::VString& inAction) override;

private:
    qov::VString fMessage;
    qov::sLONG fChoice = 1;
};
