// What a project method list needs of the database that owns it; the program's database objects
// implement it.
#pragma once

#include "platform/fundo/base/Types.h"
#include "platform/fundo/base/VObject.h"

class CPseudoResManager;
class VMethodList_resource;

namespace qov {
class VString;
}

class IMethodListDatabase {
public:
    virtual ~IMethodListDatabase() = default;

    // The database's resource chain (null when it has no structure resources).
    virtual CPseudoResManager* GetResourceManager() = 0;
    virtual VMethodList_resource* GetMethodList() = 0;
    virtual void GetName(qov::VString& outName) = 0;
    // The open application database, the internal dialog database, a component.
    virtual bool IsApplicationDatabase() = 0;
    virtual bool IsDialogDatabase() = 0;
    // Opened as a client of a server.
    virtual bool IsRemote() = 0;
    // The components of a host, from 1; the host of a component.
    virtual qov::sLONG CountComponents() = 0;
    virtual IMethodListDatabase* GetNthComponent(qov::sLONG inIndex) = 0;
    virtual IMethodListDatabase* GetHostDatabase() = 0;
    // Whether a design object is visible for a security token (no token: the current user's).
    virtual bool IsObjectVisible(qov::OsType inType, qov::sLONG inID, qov::sLONG inGroup, const void* inToken) = 0;
    // Legacy group numbers moved out of ±15000; 0 for a group that does not exist.
    virtual qov::sLONG GetCodepassModifpass(qov::sLONG inID) = 0;
    // The design lock of the project method list (taken or extended): a reference the caller
    // releases, null when someone else holds it (the conflict is reported to the user).
    virtual qov::IRefCountable* AcquireProjectMethodList(qov::sLONG inID, qov::sLONG inMode, qov::IRefCountable* inLock) = 0;
    // Compiled code is outdated (a method was renamed, added, removed or changed mode).
    virtual void InvalidateCompiledCode() = 0;
    // The engine base is told that the REST publication of methods changed.
    virtual void NotifyRESTPublicationChanged() = 0;
    virtual bool WithUnicodeTokens() = 0;
    // The current process is the structure process (it refreshes the explorer's lists).
    virtual bool IsStructureProcess() = 0;
    // The explorer's method lists are refreshed (id 0: all of them).
    virtual void UpdateProcInList(qov::sLONG inID, bool inKeepSelection, bool inNextSelection, bool inFlag) = 0;
};
