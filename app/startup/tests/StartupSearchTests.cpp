// The start-up search on real folders: packages, the command line and launch files, the database a
// built application carries with its data file, and the data file chosen when it is missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/dialogs/VZqDialog.h"
#include "app/startup/ZqDataFileChoice.h"
#include "app/startup/ZqStartupSearch.h"
#include "forms/description/VZqFormDescription.h"
#include "platform/fenestra/VFileDialog.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFilePath.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/values/VBlob.h"
#include "platform/markon/xml/VXMLParser.h"
#include "resources/resman/CPseudoResContainer.h"

namespace fs = std::filesystem;
using namespace qov;

namespace {

using ParametersRef = VRefPtr<VDatabaseStartupParameters>;

ParametersRef NewParameters()
{
    return ParametersRef(new VDatabaseStartupParameters, ParametersRef::AdoptTag{});
}

VZqFormDescription* FormFromSources(const VString& inName)
{
    std::ifstream in(std::string(ZQ_DIALOG_FORMS_DIR) + inName.ToUTF8() + ".json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str().empty() ? nullptr : VZqFormDescription::FromJSON(VString(text.str()));
}

class StartupSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fFolder = fs::temp_directory_path() / ("zq_startup_search_" + std::to_string(::getpid()));
        fs::remove_all(fFolder);
        fs::create_directories(fFolder);
        ASSERT_TRUE(VXMLParser::Init());
    }
    void TearDown() override
    {
        SetStartupSources(VZqStartupSources());
        SetDataPathMappingUse(nullptr, 0);
        VFileDialog::ClearAnswers();
        VZqDialog::ClearHeadlessAnswers();
        VZqDialog::SetInternalFormSource(nullptr);
        VErrorTaskContext::GetCurrent().FlushLastContext();
        VXMLParser::DeInit();
        fs::remove_all(fFolder);
    }
    std::string Path(const fs::path& inName) const { return (fFolder / inName).string(); }
    void Touch(const fs::path& inName) const
    {
        fs::create_directories((fFolder / inName).parent_path());
        std::ofstream(fFolder / inName) << "x";
    }
    VRefPtr<VFile> File(const fs::path& inName) const
    {
        return VRefPtr<VFile>(new VFile(VFilePath(VString(Path(inName)), FPS_POSIX)), VRefPtr<VFile>::AdoptTag{});
    }

    fs::path fFolder;
};

}  // namespace

// A package gives NAME.ZqB, else any structure file, else NAME.ZqC, else any compiled structure:
// Shop.zqbase holding Other.ZqB and Shop.ZqC opens Other.
TEST_F(StartupSearchTest, APackageFolderGivesItsStructureFile)
{
    struct Case {
        std::string package;
        std::vector<std::string> files;
        std::string expected;
    };
    for (const Case& c : std::vector<Case>{{"Shop.zqbase", {"Other.ZqB", "Shop.ZqC"}, "Other.ZqB"},
                                           {"Shop.zqbase", {"A.ZqB", "Shop.ZqB"}, "Shop.ZqB"},
                                           {"Shop.zqbase", {"A.ZqC", "Shop.ZqC", "notes.txt"}, "Shop.ZqC"},
                                           {"Shop.zqbase", {"b.ZqC"}, "b.ZqC"},
                                           {"Shop.zqbase", {"notes.txt"}, ""},
                                           {"Shop", {"Shop.ZqB"}, ""}}) {
        fs::remove_all(fFolder / c.package);
        for (const std::string& file : c.files)
            Touch(fs::path(c.package) / file);
        VRefPtr<VFolder> folder(new VFolder(VString(Path(c.package) + "/"), FPS_POSIX), VRefPtr<VFolder>::AdoptTag{});
        VRefPtr<VFile> found(RetainStructureFileFromPackageFolder(folder.Get()), VRefPtr<VFile>::AdoptTag{});
        EXPECT_EQ(found ? found->GetPath().GetPath(FPS_POSIX).ToUTF8() : std::string(),
                  c.expected.empty() ? std::string() : Path(fs::path(c.package) / c.expected))
                << c.package << " " << c.files.size();
    }
    // Through a path, a package gives its structure, opened interpreted.
    fs::remove_all(fFolder / "Shop.zqbase");
    Touch("Shop.zqbase/Other.ZqB");
    Touch("Shop.zqbase/Shop.ZqC");
    ParametersRef parameters = NewParameters();
    ASSERT_TRUE(GetStartupParametersForFilePath(VFilePath(VString(Path("Shop.zqbase") + "/"), FPS_POSIX), parameters.Get()));
    EXPECT_EQ(parameters->GetStructurePath().ToUTF8(), Path("Shop.zqbase/Other.ZqB"));
    EXPECT_EQ(parameters->GetStructureOpeningMode(), VDatabaseStartupParameters::kStructureInterpreted);
    // So does a file URL naming the package, with or without its closing slash.
    for (const std::string& url : {"file://" + Path("Shop.zqbase"), "file://" + Path("Shop.zqbase") + "/"}) {
        parameters = NewParameters();
        ASSERT_TRUE(GetStartupParametersForURL(VString(url.c_str()), *parameters)) << url;
        EXPECT_EQ(parameters->GetStructurePath().ToUTF8(), Path("Shop.zqbase/Other.ZqB")) << url;
    }
    // Any other file, or a file that is not there, names nothing.
    Touch("notes.txt");
    for (const char* name : {"notes.txt", "missing.ZqB"})
        EXPECT_FALSE(GetStartupParametersForFilePath(VFilePath(VString(Path(name)), FPS_POSIX), NewParameters().Get())) << name;
}

// The command line decides alone when it names a structure; otherwise the launch files are read:
// the first that names a database is taken, then a data file among the others.
TEST_F(StartupSearchTest, TheCommandLineComesBeforeTheLaunchFiles)
{
    Touch("Shop.ZqB");
    Touch("Shop.ZqD");
    Touch("Other.ZqD");
    Touch("data.txt");
    VZqStartupSources sources;
    sources.fLaunchFiles = {VString(Path("Shop.ZqB"))};
    sources.fStructureOption = VString(Path("missing.ZqB"));
    SetStartupSources(sources);
    ParametersRef parameters = NewParameters();
    EXPECT_FALSE(GetSystemStartupDatabase(parameters.Get()));
    EXPECT_TRUE(parameters->GetStructurePath().IsEmpty());
    EXPECT_EQ(GetStartupSources().fLaunchFiles.size(), 1u);   // not even looked at

    // A data path of another kind is ignored; one with the data extension is taken, there or not.
    for (const auto& [data, expected] : std::vector<std::pair<std::string, std::string>>{
                 {Path("data.txt"), ""}, {Path("New.ZqD"), Path("New.ZqD")}, {Path("Other.ZqD"), Path("Other.ZqD")}}) {
        sources.fStructureOption = VString(Path("Shop.ZqB"));
        sources.fDataOption = VString(data);
        SetStartupSources(sources);
        parameters = NewParameters();
        ASSERT_TRUE(GetSystemStartupDatabase(parameters.Get())) << data;
        EXPECT_EQ(parameters->GetStructurePath().ToUTF8(), Path("Shop.ZqB"));
        EXPECT_EQ(parameters->GetDataPath().ToUTF8(), expected) << data;
    }

    // Launch files [data, structure]: the structure is taken and leaves the list, then the data.
    sources = VZqStartupSources();
    sources.fLaunchFiles = {VString(Path("data.txt")), VString(Path("Other.ZqD")), VString(Path("Shop.ZqB"))};
    SetStartupSources(sources);
    parameters = NewParameters();
    ASSERT_TRUE(GetSystemStartupDatabase(parameters.Get()));
    EXPECT_EQ(parameters->GetStructurePath().ToUTF8(), Path("Shop.ZqB"));
    EXPECT_EQ(parameters->GetDataPath().ToUTF8(), Path("Other.ZqD"));
    ASSERT_EQ(GetStartupSources().fLaunchFiles.size(), 2u);
    EXPECT_EQ(GetStartupSources().fLaunchFiles[1].ToUTF8(), Path("Other.ZqD"));
}

// A built application carries "Database/<executable>.ZqC" beside its executable's folder. Its data
// file: the mapping's (by executable path or latest opening), else the first that exists of the
// structure's stored path, the provisioned "Default Data/Default.ZqD" and "<name>.ZqD".
TEST_F(StartupSearchTest, ABuiltApplicationOpensItsStructureWithTheDataFileFound)
{
    const std::string executable = Path("bin/Shop");
    VZqStartupSources sources;
    sources.fExecutablePath = VString(executable);
    SetStartupSources(sources);
    auto search = [&](std::string* outData = nullptr) {
        ParametersRef parameters = NewParameters();
        const bool found = GetEngineDataBase(parameters.Get());
        if (outData != nullptr)
            *outData = parameters->GetDataPath().ToUTF8();
        if (found)
            EXPECT_EQ(parameters->GetStructurePath().ToUTF8(), Path("Database/Shop.ZqC"));
        return found;
    };
    EXPECT_FALSE(search());
    Touch("Database/Shop.ZqC");
    std::string data;
    ASSERT_TRUE(search(&data));
    EXPECT_EQ(data, "");   // the structure alone
    Touch("Database/Shop.ZqD");
    ASSERT_TRUE(search(&data));
    EXPECT_EQ(data, Path("Database/Shop.ZqD"));
    Touch("Database/Default Data/Default.ZqD");
    ASSERT_TRUE(search(&data));
    EXPECT_EQ(data, Path("Database/Default Data/Default.ZqD"));

    // The mapping, in mode 2, by this executable's path; an entry naming a missing file is passed.
    Touch("Saved.ZqD");
    std::ofstream(Path("lastDataPath.xml")) << "<DataPathMapping>"
                                            << "<DataPathEntry executablePath=\"" << executable << "\" dataFilePath=\""
                                            << Path("Gone.ZqD") << "\"/>"
                                            << "<DataPathEntry executablePath=\"/other/Shop\" dataFilePath=\""
                                            << Path("Other.ZqD") << "\" lastOpened=\"2030-01-01T00:00:00Z\"/>"
                                            << "</DataPathMapping>";
    SetDataPathMappingUse(File("lastDataPath.xml").Get(), 2);
    sources.fDataLookupMode = 2;
    SetStartupSources(sources);
    ASSERT_TRUE(search(&data));
    EXPECT_EQ(data, Path("Database/Default Data/Default.ZqD"));
    std::ofstream(Path("lastDataPath.xml")) << "<DataPathMapping>"
                                            << "<DataPathEntry executablePath=\"" << executable << "\" dataFilePath=\""
                                            << Path("Saved.ZqD") << "\"/>"
                                            << "</DataPathMapping>";
    ASSERT_TRUE(search(&data));
    EXPECT_EQ(data, Path("Saved.ZqD"));
    // Mode 1 never takes an entry without its opening time.
    SetDataPathMappingUse(File("lastDataPath.xml").Get(), 1);
    sources.fDataLookupMode = 1;
    SetStartupSources(sources);
    ASSERT_TRUE(search(&data));
    EXPECT_EQ(data, Path("Database/Default Data/Default.ZqD"));

    // The database kept outside the package: its structure must exist; its data file is taken as
    // the shortcut names it.
    sources = VZqStartupSources();
    sources.fDatabaseOutsidePackage = true;
    sources.fOutsideStructure = VString(Path("Outside/Shop.ZqC"));
    sources.fOutsideData = VString(Path("Outside/Later.ZqD"));
    SetStartupSources(sources);
    ParametersRef parameters = NewParameters();
    EXPECT_FALSE(GetEngineDataBase(parameters.Get()));
    Touch("Outside/Shop.ZqC");
    ASSERT_TRUE(GetEngineDataBase(parameters.Get()));
    EXPECT_EQ(parameters->GetStructurePath().ToUTF8(), Path("Outside/Shop.ZqC"));
    EXPECT_EQ(parameters->GetDataPath().ToUTF8(), Path("Outside/Later.ZqD"));
}

namespace {

// Resources held in memory, by type and id.
class ResourcesInMemory : public CPseudoResContainer {
public:
    ResourcesInMemory() : CPseudoResContainer(nullptr, false, nullptr) {}
    sWORD AddResData(const void* inData, sLONG inSize, OsType inType, sLONG inID, const VResourceInfo*, uLONG*,
                     bool) override
    {
        const auto* bytes = static_cast<const char*>(inData);
        fResources[{inType, inID}] = std::string(bytes, bytes + inSize);
        return 0;
    }
    sWORD GetResBlob(OsType inType, sLONG inID, bool, VBlob& outBlob, bool*) override
    {
        const auto found = fResources.find({inType, inID});
        if (found == fResources.end())
            return -1;
        outBlob.SetSize(found->second.size());
        outBlob.PutData(found->second.data(), found->second.size());
        return 0;
    }

private:
    std::map<std::pair<OsType, sLONG>, std::string> fResources;
};

}  // namespace

// A legacy structure is marked by its 'PRZq' resource; its data path is the 'DTPT' text.
TEST(LegacyStructure, TheMarkAndTheDataPathAreReadFromItsResources)
{
    ResourcesInMemory file;
    EXPECT_EQ(legacy_GetDBStructFileProperty(nullptr), 1);
    EXPECT_EQ(legacy_GetDBStructFileProperty(&file), 1);
    std::vector<uBYTE> properties(78, 0);
    properties[10] = 4444 >> 8;
    properties[11] = 4444 & 0xFF;
    ASSERT_EQ(file.AddResData(properties.data(), 77, 'PRZq', 0, nullptr, nullptr, true), 0);
    EXPECT_EQ(legacy_GetDBStructFileProperty(&file), 1);   // 77 bytes are too few
    ASSERT_EQ(file.AddResData(properties.data(), 78, 'PRZq', 0, nullptr, nullptr, true), 0);
    EXPECT_EQ(legacy_GetDBStructFileProperty(&file), 2);
    properties[11] = 0;
    ASSERT_EQ(file.AddResData(properties.data(), 78, 'PRZq', 0, nullptr, nullptr, true), 0);
    EXPECT_EQ(legacy_GetDBStructFileProperty(&file), 1);

    VString path("stale");
    legacy_GetStructPathToData(&file, path);
    EXPECT_TRUE(path.IsEmpty());
    const char stored[] = "Disk:Caf\x8E.data";   // Mac Roman e-acute
    ASSERT_EQ(file.AddResData(stored, sLONG(sizeof(stored) - 1), 'DTPT', -1, nullptr, nullptr, true), 0);
    legacy_GetStructPathToData(&file, path);
    EXPECT_EQ(path.ToUTF8(), "Disk:Caf\xC3\xA9.data");
}

// The data file of a structure at opening: the parameters' (an alias gives its target), else the
// structure's own; a missing one is kept only to be created, else the user is asked.
TEST_F(StartupSearchTest, AMissingDataFileIsCreatedOrChosenOrGoneWithout)
{
    Touch("Shop.ZqB");
    Touch("Shop1.ZqD");
    Touch("Real.ZqD");
    fs::create_symlink(fFolder / "Real.ZqD", fFolder / "Alias.ZqD");
    VZqDialog::SetInternalFormSource(&FormFromSources);
    auto retain = [&](const std::string& inData, bool inCreateStructure, bool& outCreated) {
        ParametersRef parameters = NewParameters();
        if (!inData.empty())
            parameters->SetDataPath(VString(Path(inData)));
        parameters->SetCreateStructureFile(inCreateStructure);
        outCreated = false;
        VRefPtr<VFile> file(RetainDataFileForStructure(File("Shop.ZqB").Get(), parameters.Get(), false, &outCreated),
                            VRefPtr<VFile>::AdoptTag{});
        return file ? file->GetPath().GetPath(FPS_POSIX).ToUTF8() : std::string();
    };
    bool created = false;
    EXPECT_EQ(retain("Alias.ZqD", false, created), Path("Real.ZqD"));
    EXPECT_FALSE(created);
    EXPECT_EQ(retain("", true, created), Path("Shop.ZqD"));   // to be created with the structure
    EXPECT_TRUE(created);

    // Missing: the dialog asks. Create proposes the next free name; Open takes an existing file;
    // going on without data, or no answer at all, gives nothing.
    VZqDialog::QueueHeadlessAnswer(VString("bCreate"));
    VFileDialog::PushAnswer(VString(Path("Fresh")));
    EXPECT_EQ(retain("", false, created), Path("Fresh.ZqD"));
    EXPECT_TRUE(created);
    EXPECT_EQ(VFileDialog::GetShownDialogs().back().ToUTF8(), "com.zq.zq.data-file: Shop.ZqD");
    VZqDialog::QueueHeadlessAnswer(VString("bOpen"));
    VFileDialog::PushAnswer(VString(Path("Real.ZqD")));
    EXPECT_EQ(retain("", false, created), Path("Real.ZqD"));
    EXPECT_FALSE(created);
    VZqDialog::QueueHeadlessAnswer(VString("bOpen"));   // cancelled: the dialog stays
    VZqDialog::QueueHeadlessAnswer(VString("bNoData"));
    EXPECT_EQ(retain("Missing.ZqD", false, created), "");
    EXPECT_EQ(retain("Missing.ZqD", false, created), "");
    EXPECT_FALSE(created);
}
