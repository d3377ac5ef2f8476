// A structure file of a test's own in a temporary folder, with its engine base and its resource
// container opened by a resource manager of the test's.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/dbzq/CDBZqManager.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/strings/VString.h"
#include "resources/methods/IMethodListDatabase.h"
#include "resources/methods/MethodListFormat.h"
#include "resources/methods/VMethodList_resource.h"
#include "resources/resman/CPseudoResDBZq.h"
#include "resources/resman/CPseudoResManager.h"

struct TestStructure {
    std::filesystem::path fFolder;
    qov::VFile* fFile = nullptr;
    CDBZqManager* fEngine = nullptr;
    CDBZqBase* fBase = nullptr;
    CPseudoResManager fManager;
    CPseudoResDBZq* fContainer = nullptr;

    // Makes "<prefix><pid>_<test name>/Base.zqs" and opens its container, designated as the
    // manager's; false when the engine or the container refuses.
    bool CreateStructure(const std::string& inPrefix)
    {
        fFolder = std::filesystem::temp_directory_path() /
                  (inPrefix + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(fFolder);
        std::filesystem::create_directories(fFolder);
        fFile = new qov::VFile(qov::VString((fFolder / "Base.zqs").string().c_str()), qov::FPS_POSIX);
        fEngine = CDBZqManager::RetainManager(nullptr);
        qov::VError err = qov::VE_OK;
        fBase = fEngine->CreateBase(*fFile, 0, nullptr, nullptr, &err);
        if (fBase == nullptr)
            return false;
        fContainer = fManager.OpenDBZq(fFile, fBase, false);
        return fContainer != nullptr;
    }

    // Lets go of the test's own access to the structure (its container, then its engine base), so
    // that the structure can be opened as a database.
    void CloseStructureAccess()
    {
        if (fContainer != nullptr) {
            fContainer->Close(true);
            fContainer = nullptr;
        }
        if (fBase != nullptr) {
            fBase->Close();
            fBase->Release();
            fBase = nullptr;
        }
    }

    // Opens the structure again, as the test's own access, after a database let go of it (only
    // to read unless asked).
    bool ReopenStructureAccess(bool inForWriting = false)
    {
        fBase = fEngine->OpenBase(*fFile, 0, inForWriting, nullptr);
        if (fBase == nullptr)
            return false;
        fContainer = fManager.OpenDBZq(fFile, fBase, !inForWriting);
        return fContainer != nullptr;
    }

    void DisposeStructure()
    {
        if (fContainer != nullptr)
            fContainer->Close(true);
        if (fBase != nullptr) {
            fBase->Close();
            fBase->Release();
        }
        if (fEngine != nullptr)
            fEngine->Release();
        if (fFile != nullptr)
            fFile->Release();
        std::filesystem::remove_all(fFolder);
    }
};

// The database a method list belongs to, as the list sees it: an application database of the test's
// resource manager, with no components, every object visible.
struct TestMethodListOwner : IMethodListDatabase {
    CPseudoResManager* fResources = nullptr;
    VMethodList_resource* fList = nullptr;   // not owned

    struct Lock : qov::IRefCountable {};

    CPseudoResManager* GetResourceManager() override { return fResources; }
    VMethodList_resource* GetMethodList() override { return fList; }
    void GetName(qov::VString& outName) override { outName = qov::VString("Base"); }
    bool IsApplicationDatabase() override { return true; }
    bool IsDialogDatabase() override { return false; }
    bool IsRemote() override { return false; }
    qov::sLONG CountComponents() override { return 0; }
    IMethodListDatabase* GetNthComponent(qov::sLONG) override { return nullptr; }
    IMethodListDatabase* GetHostDatabase() override { return nullptr; }
    bool IsObjectVisible(qov::OsType, qov::sLONG, qov::sLONG, const void*) override { return true; }
    qov::sLONG GetCodepassModifpass(qov::sLONG inID) override { return inID; }
    qov::IRefCountable* AcquireProjectMethodList(qov::sLONG, qov::sLONG, qov::IRefCountable*) override
    {
        return new Lock;
    }
    void InvalidateCompiledCode() override {}
    void NotifyRESTPublicationChanged() override {}
    bool WithUnicodeTokens() override { return true; }
    bool IsStructureProcess() override { return false; }
    void UpdateProcInList(qov::sLONG, bool, bool, bool) override {}
};

// Makes the structure's container the designated one of its manager, gives it an empty project
// method list of that id and loads the list for the owner (a new list, null when it does not load).
inline VMethodList_resource* LoadEmptyProjectMethodList(TestStructure& ioStructure, TestMethodListOwner& ioOwner,
                                                        qov::sLONG inResID)
{
    ioStructure.fManager.AddResFile(ioStructure.fContainer);
    ioStructure.fManager.SetDBResFalse(ioStructure.fContainer);
    ioStructure.fContainer->AddResHandle(VMethodList_resource::CreateNewMethodListResourceHandle(), kMethodListType,
                                         inResID, nullptr, true);
    ioOwner.fResources = &ioStructure.fManager;
    VMethodList_resource* list = VMethodList_resource::LoadProjectMethodList(&ioOwner, inResID);
    ioOwner.fList = list;
    return list;
}
