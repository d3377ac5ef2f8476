// The process object: initialisation and run, exit status, the application folder layout, files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/process/VProcess.h"
#include "platform/fundo/tasks/VTaskTypes.h"

using namespace qov;

namespace {

// A program whose executable would be `fExecutable`; its folders are laid out the standard way.
class TestProcess : public VProcess {
public:
    explicit TestProcess(std::string inExecutable = {}) : fExecutable(std::move(inExecutable)) {}
    std::vector<std::string> fCalls;

    VFolder* RetainFolder(OsType inKind) const override
    {
        if (fExecutable.empty())
            return VProcess::RetainFolder(inKind);
        VFilePath path;
        if (!GetFolderPathForExecutable(inKind, VFilePath(VString(fExecutable), FPS_POSIX), path))
            return nullptr;
        return new VFolder(path);
    }

protected:
    void DoRun() override { fCalls.push_back("run"); }
    void DoQuit() override { fCalls.push_back("quit"); }

private:
    std::string fExecutable;
};

}  // namespace

TEST(ProcessTest, InitThenRunCallsDoRunThenDoQuitAndTheExitStatusIsTheProgramsChoice)
{
    TestProcess process;
    EXPECT_EQ(VProcess::Get(), &process);
    EXPECT_EQ(process.GetExitStatus(), 1);   // nothing said yet: not a success
    ASSERT_TRUE(process.Init(701));
    EXPECT_EQ(process.GetInitOptions(), 701u);
    process.SetExitStatus(0);
    process.Run();
    EXPECT_EQ(process.fCalls, (std::vector<std::string>{"run", "quit"}));
    EXPECT_EQ(process.GetExitStatus(), 0);
    EXPECT_EQ(process.GetSystemID(), sLONG(::getpid()));

    // Only the main thread may initialise the program.
    bool otherThreadInit = true;
    VError otherThreadError = VE_OK;
    std::thread([&] {
        StErrorContextInstaller errors(false);
        otherThreadInit = process.Init(1);
        otherThreadError = errors.GetLastError();
    }).join();
    EXPECT_FALSE(otherThreadInit);
    EXPECT_EQ(otherThreadError, VE_TASK_WRONG_THREAD);
}

TEST(ProcessTest, TheDefaultProcessStandsInWhenTheProgramHasNone)
{
    VProcess* before = VProcess::Get();
    ASSERT_NE(before, nullptr);
    {
        TestProcess process;
        EXPECT_EQ(VProcess::Get(), &process);
    }
    VProcess* after = VProcess::Get();
    ASSERT_NE(after, nullptr);
    EXPECT_FALSE(after->GetExecutableFilePath().IsEmpty());
    // The product name starts as the executable's name.
    VString exeName;
    after->GetExecutableFilePath().GetFileName(exeName, false);
    EXPECT_EQ(after->GetProductName().ToUTF8(), exeName.ToUTF8());
}

TEST(ProcessTest, FolderKindsFollowTheBundleLayoutBesideTheExecutable)
{
    const VFilePath exe(VString("/opt/zq/Zq"), FPS_POSIX);
    struct Case {
        OsType fKind;
        const char* fPath;
    };
    const Case cases[] = {
        {'EXEC', "/opt/zq/"},
        {'BNDL', "/opt/zq/Zq.bundle/"},
        {'RSRC', "/opt/zq/Zq.bundle/Contents/Resources/"},
        {'NCMP', "/opt/zq/Zq.bundle/Contents/Components/"},
        {'ZqEX', "/opt/zq/Zq.bundle/Contents/Extensions/"},
        {'DTDs', "/opt/zq/Zq.bundle/Contents/Resources/DTDs/"},
        {'XSLs', "/opt/zq/Zq.bundle/Contents/Resources/XSLs/"},
    };
    for (const Case& c : cases) {
        VFilePath path;
        ASSERT_TRUE(VProcess::GetFolderPathForExecutable(c.fKind, exe, path));
        EXPECT_EQ(path.GetPosixUTF8(), c.fPath);
    }
    VFilePath none;
    EXPECT_FALSE(VProcess::GetFolderPathForExecutable('xxxx', exe, none));
    EXPECT_EQ(VProcess::Get()->RetainFolder('xxxx'), nullptr);

    // The real process answers from its own executable.
    VRefPtr<VFolder> exec = VRefPtr<VFolder>::AdoptRef(VProcess::Get()->RetainFolder('EXEC'));
    ASSERT_TRUE(exec);
    EXPECT_EQ(exec->GetPath(), VProcess::Get()->GetExecutableFolderPath());
}

TEST(ProcessTest, RetainFileLooksInThePrimaryFolderThenTheSecondary)
{
    std::string base = (std::filesystem::temp_directory_path() / "zq-process-XXXXXX").string();
    ASSERT_NE(::mkdtemp(base.data()), nullptr);
    const std::string bundle = base + "/Zq.bundle/Contents/";
    std::filesystem::create_directories(bundle + "Resources");
    std::filesystem::create_directories(bundle + "Extensions");
    std::ofstream(bundle + "Resources/Both.xml") << "resources";
    std::ofstream(bundle + "Extensions/Both.xml") << "extensions";
    std::ofstream(bundle + "Extensions/OnlyExt.xml") << "extensions";

    TestProcess process(base + "/Zq");
    auto found = [&](const char* name) -> std::string {
        VRefPtr<VFile> file = VRefPtr<VFile>::AdoptRef(process.RetainFile('RSRC', VString(name), 'ZqEX'));
        return file ? file->GetPath().GetPosixUTF8() : std::string("none");
    };
    EXPECT_EQ(found("Both.xml"), bundle + "Resources/Both.xml");
    EXPECT_EQ(found("OnlyExt.xml"), bundle + "Extensions/OnlyExt.xml");
    EXPECT_EQ(found("Missing.xml"), "none");
    VRefPtr<VFile> primaryOnly = VRefPtr<VFile>::AdoptRef(process.RetainFile('RSRC', VString("OnlyExt.xml")));
    EXPECT_FALSE(primaryOnly);
    std::filesystem::remove_all(base);
}
