// The data path mapping file on disk and the name proposed for a new data file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/startup/ZqDataFileChoice.h"
#include "platform/fenestra/VFileDialog.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFilePath.h"
#include "platform/markon/xml/VXMLParser.h"

namespace fs = std::filesystem;
using namespace qov;

namespace {

class DataFileChoiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fFolder = fs::temp_directory_path() / ("zq_data_choice_" + std::to_string(::getpid()));
        fs::remove_all(fFolder);
        fs::create_directories(fFolder);
        ASSERT_TRUE(VXMLParser::Init());
    }
    void TearDown() override
    {
        SetDataPathMappingUse(nullptr, 0);
        VFileDialog::ClearAnswers();
        VXMLParser::DeInit();
        fs::remove_all(fFolder);
    }
    std::string Path(const std::string& inName) const { return (fFolder / inName).string(); }
    VRefPtr<VFile> File(const std::string& inName) const
    {
        return VRefPtr<VFile>(new VFile(VFilePath(VString(Path(inName)), FPS_POSIX)), VRefPtr<VFile>::AdoptTag{});
    }
    void Touch(const std::string& inName) const { std::ofstream(Path(inName)) << "x"; }
    void UseMapping(sLONG inMode) { SetDataPathMappingUse(File("lastDataPath.xml").Get(), inMode); }
    VString Find(sLONG inMode, const std::string& inExecutable)
    {
        VRefPtr<VValueBag> mapping(LoadDataPathMapping(), VRefPtr<VValueBag>::AdoptTag{});
        return mapping ? FindMappedDataFilePath(*mapping, inMode, VFilePath(VString(inExecutable), FPS_POSIX)) : VString("none");
    }

    fs::path fFolder;
};

}  // namespace

TEST_F(DataFileChoiceTest, EntriesAreFoundByExecutablePathOrByTheLatestOpening)
{
    for (const char* name : {"a.ZqD", "b.ZqD", "c.ZqD"})
        Touch(name);
    std::ofstream(Path("lastDataPath.xml"))
            << "<DataPathMapping>"
            << "<DataPathEntry executablePath=\"/app/Shop\" dataFilePath=\"" << Path("a.ZqD")
            << "\" lastOpened=\"2024-05-01T10:00:00Z\"/>"
            << "<DataPathEntry executablePath=\"/app/Shop\" dataFilePath=\"" << Path("b.ZqD")
            << "\" lastOpened=\"2024-04-01T10:00:00Z\"/>"
            << "<DataPathEntry executablePath=\"/app/Other\" dataFilePath=\"" << Path("c.ZqD") << "\"/>"
            << "</DataPathMapping>";
    UseMapping(2);
    // By path: the later of two entries of the executable.
    EXPECT_EQ(Find(2, "/app/Shop").ToUTF8(), Path("b.ZqD"));
    EXPECT_EQ(Find(2, "/app/Other").ToUTF8(), Path("c.ZqD"));
    EXPECT_EQ(Find(2, "/app/Unknown").ToUTF8(), "");
    // By name: the latest opening; an entry without "lastOpened" is never chosen.
    EXPECT_EQ(Find(1, "/app/Other").ToUTF8(), Path("a.ZqD"));
    fs::remove(Path("a.ZqD"));
    EXPECT_EQ(Find(1, "/app/Shop").ToUTF8(), "");   // the file it names is gone

    // Mode 0 keeps the path in the structure: no mapping at all.
    UseMapping(0);
    EXPECT_EQ(LoadDataPathMapping(), nullptr);
    EXPECT_FALSE(SaveDataFilePathMapping(VFilePath(VString("/app/Shop"), FPS_POSIX), VFilePath(VString(Path("c.ZqD")), FPS_POSIX)));
}

TEST_F(DataFileChoiceTest, SavingReplacesTheExecutablesLastEntryOrAppends)
{
    Touch("a.ZqD");
    Touch("b.ZqD");
    UseMapping(2);
    ASSERT_TRUE(SaveDataFilePathMapping(VFilePath(VString("/app/Shop"), FPS_POSIX), VFilePath(VString(Path("a.ZqD")), FPS_POSIX)));
    ASSERT_TRUE(SaveDataFilePathMapping(VFilePath(VString("/app/Other"), FPS_POSIX), VFilePath(VString(Path("a.ZqD")), FPS_POSIX)));
    ASSERT_TRUE(SaveDataFilePathMapping(VFilePath(VString("/app/Shop"), FPS_POSIX), VFilePath(VString(Path("b.ZqD")), FPS_POSIX)));
    VRefPtr<VValueBag> mapping(LoadDataPathMapping(), VRefPtr<VValueBag>::AdoptTag{});
    ASSERT_TRUE(mapping);
    EXPECT_EQ(mapping->GetElementsCount("DataPathEntry"), 2);
    EXPECT_EQ(Find(2, "/app/Shop").ToUTF8(), Path("b.ZqD"));
    EXPECT_EQ(Find(2, "/app/Other").ToUTF8(), Path("a.ZqD"));
    VString opened;
    EXPECT_TRUE(mapping->GetNthElement("DataPathEntry", 1)->GetString("lastOpened", opened));
    EXPECT_FALSE(opened.IsEmpty());
}

// A mapping file that cannot be read is set aside, never lost, before the new one is written.
TEST_F(DataFileChoiceTest, AnUnreadableMappingIsSetAsideNotReplaced)
{
    Touch("a.ZqD");
    std::ofstream(Path("lastDataPath.xml")) << "<DataPathMapping><DataPathEntry executablePath=";
    UseMapping(2);
    EXPECT_EQ(LoadDataPathMapping(), nullptr);
    ASSERT_TRUE(SaveDataFilePathMapping(VFilePath(VString("/app/Shop"), FPS_POSIX), VFilePath(VString(Path("a.ZqD")), FPS_POSIX)));
    EXPECT_EQ(Find(2, "/app/Shop").ToUTF8(), Path("a.ZqD"));
    std::ifstream aside(Path("lastDataPath (unreadable).xml"));
    std::stringstream kept;
    kept << aside.rdbuf();
    EXPECT_EQ(kept.str(), "<DataPathMapping><DataPathEntry executablePath=");
}

TEST_F(DataFileChoiceTest, ANewDataFileIsProposedBesideTheOthersAndGetsTheExtension)
{
    Touch("Shop.ZqD");
    Touch("Shop1.ZqD");
    EXPECT_EQ(ProposeNewDataFileName(*File("Shop.ZqS")).ToUTF8(), "Shop2.ZqD");
    EXPECT_EQ(ProposeNewDataFileName(*File("Other.ZqS")).ToUTF8(), "Other.ZqD");

    VFileDialog::ClearAnswers();
    VFileDialog::PushAnswer(VString(Path("New")));
    VFileDialog::PushAnswer(VString());
    VFile* chosen = nullptr;
    ASSERT_EQ(CreateDataFile(File("Shop.ZqS").Get(), &chosen), 2);
    ASSERT_NE(chosen, nullptr);
    VString path;
    chosen->GetPath(path, FPS_POSIX);
    EXPECT_EQ(path.ToUTF8(), Path("New.ZqD"));
    EXPECT_FALSE(chosen->Exists());
    chosen->Release();
    EXPECT_EQ(CreateDataFile(File("Shop.ZqS").Get(), &chosen), 1);
    EXPECT_EQ(chosen, nullptr);
    const std::vector<VString> shown = VFileDialog::GetShownDialogs();
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.front().ToUTF8().find("Shop2.ZqD"), std::string::npos) << shown.front().ToUTF8();
}
