// The self-checks' resource folder lookup: the environment variable, the executable's folder, the name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/fundo/files/VFilePath.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/process/VProcess.h"
#include "platform/fundo/strings/VString.h"
#include "selfchecks/RetainTestResourcesFolder.h"

namespace {

// Sets or clears RESOURCES_PATH for one test and puts the old value back.
class StResourcesPath {
public:
    explicit StResourcesPath(const char* inValue)
    {
        if (const char* old = std::getenv("RESOURCES_PATH"))
            fOld = old;
        if (inValue)
            setenv("RESOURCES_PATH", inValue, 1);
        else
            unsetenv("RESOURCES_PATH");
    }
    ~StResourcesPath()
    {
        if (fOld)
            setenv("RESOURCES_PATH", fOld->c_str(), 1);
        else
            unsetenv("RESOURCES_PATH");
    }

private:
    std::optional<std::string> fOld;
};

}  // namespace

TEST(RetainTestResourcesFolder, NoFolderWithoutNameOrVariable)
{
    StResourcesPath set("some/where/");
    EXPECT_EQ(RetainTestResourcesFolder(qov::VString()), nullptr);
    StResourcesPath unset(nullptr);
    EXPECT_EQ(RetainTestResourcesFolder(qov::VString("Localization")), nullptr);
}

TEST(RetainTestResourcesFolder, RelativePathBelowTheExecutableFolder)
{
    StResourcesPath set("../data/more/");
    qov::VFolder* folder = RetainTestResourcesFolder(qov::VString("Localization"));
    ASSERT_NE(folder, nullptr);
    qov::VString expected = qov::VProcess::Get()->GetExecutableFolderPath().GetPath(qov::FPS_POSIX);
    std::string executableFolder = expected.ToUTF8();
    // One level up from the executable's folder, then data/more/Localization/.
    std::string up = executableFolder.substr(0, executableFolder.find_last_of('/', executableFolder.size() - 2) + 1);
    EXPECT_EQ(folder->GetPath().GetPath(qov::FPS_POSIX).ToUTF8(), up + "data/more/Localization/");
    folder->Release();
}
