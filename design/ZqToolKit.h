// The toolbox editor's pages: each page of the design environment's toolbox (users, groups, menus
// ...) is a dialog delegate over one form of the internal dialog database. The base keeps what
// every page shares: its dialog, the user lock it holds on what it edits, whether the user changed
// something since the server was last told, whether a language command opened the toolbox, and the
// object the toolbox was opened on.
#pragma once

#include <cstdint>

#include "app/dialogs/VZqDialog.h"
#include "platform/fundo/base/VObject.h"

namespace qov {
class VValueSingle;
}
class VDBLanguageContext;
class VTreeMenu;
class VZqDatabase_application;

// The toolbox menu and its items, one per page.
constexpr int32_t kToolKitMenu = 162;
constexpr int32_t kToolKitMenuItemCount = 9;

class ToolKit : public qov::VObject, public IZqDialogDelegate {
public:
    // The start parameter is adopted (deleted with the page); null for none.
    ToolKit(bool inCalledFromLanguage, qov::VValueSingle* inStartParameter);
    ~ToolKit() override;

    // The page shown, null when none.
    static ToolKit* sCurrentToolkit;

    // --- What each page may answer.
    virtual VTreeMenu* GetMenuBarTree() { return nullptr; }
    virtual void RempliListeMenuBar() {}
    // Tells the server of a remote database that the page changed the structure.
    virtual void DoUpdateServer() {}
    // The page's number in the toolbox (1 users, 2 groups, 3 menus ...).
    virtual int32_t GetToolKitPage() const = 0;

    // --- The dialog's events the base handles.
    // Records the dialog and the page, tells the form the page is starting, in which process it
    // runs and whether a language command opened it, and unchecks the toolbox menu's items.
    void DoDialogLoaded(VZqDialog* inDialog) override;
    // Any action changes the page; "bat_bEditor" and a digit asks for that page.
    void DoUserAction(VZqDialog* inDialog, const qov::VString& inObject, const qov::VString& inAction) override;
    // Tells the server.
    void DoDialogClosed(VZqDialog* inDialog) override;
    // The page goes with its dialog (a page is made with new and given to its dialog).
    void DoDialogDestroyed(VZqDialog* inDialog) override;

    VZqDialog* GetDialog() const { return fDialog; }
    qov::IRefCountable* GetUserLock() const { return fUserLock; }
    // Adopts the lock, releasing the one held before.
    void SetUserLock(qov::IRefCountable* inAdoptedLock);
    bool IsModified() const { return fModified; }
    void SetModified(bool inModified) { fModified = inModified; }
    bool IsCalledFromLanguage() const { return fCalledFromLanguage; }
    const qov::VValueSingle* GetStartParameter() const { return fStartParameter; }
    // The language context the page's form runs in: the current process's, else the database's
    // context of the process.
    static VDBLanguageContext* GetFormLanguageContext(VZqDatabase_application* inDatabase);

    // The page a "bat_bEditor" button asked for (0 for none).
    int32_t GetRequestedPage() const { return fRequestedPage; }

private:
    VZqDialog* fDialog = nullptr;               // not retained: the dialog owns its delegate's life
    qov::IRefCountable* fUserLock = nullptr;    // retained
    qov::VValueSingle* fStartParameter = nullptr;   // owned
    bool fModified = false;
    bool fCalledFromLanguage = false;
    int32_t fRequestedPage = 0;
};
