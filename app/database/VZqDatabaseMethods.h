// The project methods of an open database as its processes run them: the method list and the
// method tokens kept in the structure's resources.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbbinding/interface/IDBMethodResolver.h"
#include "platform/dbzq/Forward.h"
#include "resources/methods/IMethodListDatabase.h"
#include "resources/resman/CPseudoResManager.h"

class CPseudoResDBZq;
class VMethodInfo_resource;
class VZqTokens;
namespace qov {
class VFile;
}

class VZqDatabaseMethods : public IMethodListDatabase, public IDBMethodResolver {
public:
    // Over the resources of an open structure (the engine base that holds them); none when they
    // cannot be opened. A structure without a method list has no project method.
    static std::unique_ptr<VZqDatabaseMethods> Open(const qov::VFile& structureFile, CDBZqBase* base, bool readOnly,
                                                    const qov::VString& databaseName, bool unicodeTokens);
    ~VZqDatabaseMethods() override;

    // The method a process may run by that name (a reference the caller releases), none when the
    // database has no method of that name.
    VMethodInfo_resource* RetainRunnableMethodInfo(const qov::VString& name);
    // The tokens of a method's 'CCZq' resource (the caller releases them). error: 0, -5 when the
    // resource cannot be read, -1 when it is stored in the other byte order and cannot be
    // converted, or the tokens' own error; none with id 0.
    VZqTokens* LoadTokens(int32_t id, int16_t* error);

    // The lines of a method by name, read from its tokens once and kept until the method list or
    // a method changes; the lines given out stay valid until the database closes, so that a run
    // that holds them is never left with freed lines.
    const std::vector<Handle>* FindMethod(const qov::VString& name) override;
    // The same, only for a method marked as shared with the host and the components.
    const std::vector<Handle>* FindSharedMethod(const qov::VString& name) override;
    // The method of that name when it is marked as shared (a reference the caller releases).
    VMethodInfo_resource* RetainSharedMethodInfo(const qov::VString& name);
    // The lines of a trigger by its method id, read once the same way; none when they cannot be read.
    const std::vector<Handle>* FindTrigger(int32_t id);

    CPseudoResManager* GetResourceManager() override { return &fManager; }
    VMethodList_resource* GetMethodList() override { return fList.get(); }
    // Reads the project method list again; a writable structure without one gets an empty one
    // when asked. False when there is no list. The lines read so far are read afresh at their next
    // call.
    bool ReloadMethodList(bool createMissing);
    void GetName(qov::VString& outName) override;
    bool IsApplicationDatabase() override { return true; }
    bool IsDialogDatabase() override { return false; }
    bool IsRemote() override { return false; }
    qov::sLONG CountComponents() override { return 0; }
    IMethodListDatabase* GetNthComponent(qov::sLONG) override { return nullptr; }
    IMethodListDatabase* GetHostDatabase() override { return nullptr; }
    bool IsObjectVisible(qov::OsType, qov::sLONG, qov::sLONG, const void*) override { return true; }
    qov::sLONG GetCodepassModifpass(qov::sLONG inID) override { return inID; }
    qov::IRefCountable* AcquireProjectMethodList(qov::sLONG inID, qov::sLONG inMode,
                                                 qov::IRefCountable* inLock) override;
    // A method or the list changed (the list's edits, deleted tokens): compiled code is outdated
    // and the lines read so far are read afresh at their next call.
    void InvalidateCompiledCode() override;
    void NotifyRESTPublicationChanged() override {}
    bool WithUnicodeTokens() override { return fUnicodeTokens; }
    bool IsStructureProcess() override { return false; }
    void UpdateProcInList(qov::sLONG, bool, bool, bool) override {}

private:
    // The lines of the tokens of a method id (copies the caller disposes); false when unreadable.
    bool _LoadLines(int32_t id, std::vector<Handle>& outLines);
    // The lines read so far are no longer found; they are kept until the database closes, as a
    // run of them may still be under way, and call sites find their methods afresh.
    void _RetireLines();
    static void _DisposeLines(std::vector<Handle>& ioLines);
    VZqDatabaseMethods(const qov::VString& databaseName, bool unicodeTokens);

    CPseudoResManager fManager;
    CPseudoResDBZq* fContainer = nullptr;
    std::unique_ptr<VMethodList_resource> fList;
    std::string fName;
    bool fUnicodeTokens;
    // Each set of lines lives at its own address, which stays while it is retired.
    using Lines = std::unique_ptr<std::vector<Handle>>;
    std::map<std::u16string, Lines> fLines;
    std::map<int32_t, Lines> fTriggerLines;
    std::vector<Lines> fRetiredLines;
};
