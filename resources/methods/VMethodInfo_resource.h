// A snapshot of one project method, handed to callers.
#pragma once

#include "dbbinding/interface/IDBMethodInfo.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"
#include "resources/methods/MethodListFormat.h"

class IMethodListDatabase;
class VMethodList_resource;

class VMethodInfo_resource : public qov::VObject, public qov::IRefCountable, public IDBMethodInfo {
public:
    // A copy of the record; its groups pass through the database's security manager.
    VMethodInfo_resource(VMethodList_resource* inList, const procrec& inRecord);

    void GetName(qov::VString& outName) const;
    // The name, followed by " (" the owning database's name ")" outside the application and
    // dialog databases.
    void GetDecoratedName(qov::VString& outName) const;
    IMethodListDatabase* GetDatabase() const;
    VMethodList_resource* GetList() const { return fList; }
    qov::sLONG GetID() const { return fRecord.id; }
    const procrec& GetRecord() const { return fRecord; }
    bool IsShared() const { return fRecord.shared != 0; }
    bool IsTrashed() const { return fRecord.trashed != 0; }
    bool IsInvisible() const { return fRecord.invisible != 0; }
    bool IsExecutedOnServer() const { return fRecord.executedOnServer != 0; }
    qov::sLONG GetOwner() const { return fRecord.owner; }
    qov::sLONG GetAccess() const { return fRecord.access; }

    int32_t GetMethodID() const override { return fRecord.id; }
    void GetMethodName(qov::VString& outName) const override { GetName(outName); }
    bool IsMethodTrashed() const override { return IsTrashed(); }

    bool IsAllowed(const void* inToken) const;
    bool IsVisible(bool inIncludeInvisible) const;
    qov::sLONG GetIconID() const;
    // The name begins with "Compiler" (accents ignored).
    bool IsCompilerMethod() const;

private:
    VMethodList_resource* fList;
    procrec fRecord;
};
