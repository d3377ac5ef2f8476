// XML preference trees: paths, typed values, arrays, records, and files that keep what they held.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <sys/stat.h>
#include <utime.h>

#include "app/prefs/VXmlPrefs.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/values/VArrayValue.h"

using namespace qov;
namespace fs = std::filesystem;

namespace {

std::string Serialized(VXmlPrefs& inPrefs)
{
    EXPECT_TRUE(inPrefs.SerializeInXml(true, nullptr, nullptr));
    const VMemoryBuffer& bytes = inPrefs.GetSerializedForm();
    return std::string(static_cast<const char*>(bytes.GetDataPtr()), bytes.GetDataSize());
}

std::string ReadFile(const fs::path& inPath)
{
    std::ifstream in(inPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& inPath, const std::string& inBytes)
{
    std::ofstream(inPath, std::ios::binary) << inBytes;
}

VRefPtr<VFile> FileAt(const fs::path& inPath)
{
    return VRefPtr<VFile>(new VFile(VString(inPath.string()), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
}

class XmlPrefsFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        fFolder = fs::temp_directory_path() / ("zq-xmlprefs-" + std::to_string(::getpid()) + "-" +
                                               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(fFolder);
        fs::create_directories(fFolder);
        fPath = fFolder / "prefs.xml";
        fFile = FileAt(fPath);
    }
    void TearDown() override { fs::remove_all(fFolder); }

    fs::path fFolder;
    fs::path fPath;
    VRefPtr<VFile> fFile;
};

}  // namespace

TEST(XmlPrefs, PathFormsNameTheSameElement)
{
    VXmlPrefs prefs;
    ASSERT_TRUE(prefs.SetNodeText("/a/b", "x"));
    for (const char* path : {"/a/b", "a/b", "a/b/", "a//b"}) {
        VString text;
        EXPECT_TRUE(prefs.GetNodeText(path, &text)) << path;
        EXPECT_EQ(text.ToUTF8(), "x") << path;
    }
    std::string before = Serialized(prefs);
    // The first name is the root's: another root name finds nothing and creates nothing.
    VString text("kept");
    EXPECT_FALSE(prefs.GetNodeText("c/b", &text));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_FALSE(prefs.SetNodeText("c/b", "y"));
    EXPECT_EQ(Serialized(prefs), before);
}

TEST(XmlPrefs, EmptyTreeIsCreatedInTheCreationNamespace)
{
    VXmlPrefs prefs;
    prefs.SetGlobalCreationNamespace("urn:zq:test");
    ASSERT_TRUE(prefs.SetNodeLong("root/one/two", -42));
    long value = 0;
    EXPECT_TRUE(prefs.GetNodeLong("root/one/two", &value));
    EXPECT_EQ(value, -42);
    std::string xml = Serialized(prefs);
    EXPECT_NE(xml.find("<root xmlns=\"urn:zq:test\">"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("xmlns=\"\""), std::string::npos) << xml;
}

TEST(XmlPrefs, IndexedNameCreatesTheMissingSiblings)
{
    VXmlPrefs prefs;
    ASSERT_TRUE(prefs.InitFromXml("<r><v>1</v><w/></r>", 0));
    xercesc::DOMElement* third = prefs.FindNode(nullptr, "r/v[3]", true);
    ASSERT_NE(third, nullptr);
    std::vector<xercesc::DOMElement*> all;
    prefs.FindNodes(nullptr, "r/v", all);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2], third);
    EXPECT_TRUE(prefs.SetNodeText("r/v[3]", "3"));
    VString text;
    EXPECT_TRUE(prefs.GetNodeText("r/v[2]", &text));
    EXPECT_TRUE(text.IsEmpty());
    // Append always makes a new last element.
    EXPECT_NE(prefs.FindNode(nullptr, "v", true, true), third);
    prefs.FindNodes(nullptr, "r/v", all);
    EXPECT_EQ(all.size(), 4u);
}

TEST(XmlPrefs, BooleansAndTexts)
{
    VXmlPrefs prefs;
    ASSERT_TRUE(prefs.SetNodeBool("r/flag", 1));
    VString text;
    prefs.GetNodeText("r/flag", &text);
    EXPECT_EQ(text.ToUTF8(), "True");
    struct Case {
        const char* text;
        bool ok;
        bool value;
    };
    for (Case c : {Case{"TRUE", true, true}, Case{"true", true, true}, Case{"False", true, false},
                   Case{"yes", false, false}, Case{"", false, false}}) {
        prefs.SetNodeText("r/flag", c.text);
        bool value = !c.value;
        EXPECT_EQ(prefs.GetNodeBool("r/flag", &value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    // An element holding only elements has an empty text.
    EXPECT_TRUE(prefs.GetNodeText("r", &text));
    EXPECT_TRUE(text.IsEmpty());
}

TEST(XmlPrefs, ArrayShrinksWithoutLeavingItemsOrIndentation)
{
    VXmlPrefs prefs;
    VArrayString five{"a", "b", "c", "d", "e"};
    ASSERT_TRUE(prefs.SetNodeArrayText("r/list", five));
    // Through a pretty-printed file, as the program meets it.
    std::string xml = Serialized(prefs);
    VXmlPrefs reread;
    ASSERT_TRUE(reread.InitFromXml(xml.data(), long(xml.size()), 0));
    VArrayString two{"x", "y"};
    ASSERT_TRUE(reread.SetNodeArrayText("r/list", two));
    VArrayString back;
    EXPECT_TRUE(reread.GetNodeArrayText("r/list", &back));
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.GetVString(2).ToUTF8(), "y");
    std::string after = Serialized(reread);
    for (const char* gone : {"Item3", "Item4", "Item5"})
        EXPECT_EQ(after.find(gone), std::string::npos) << after;
    EXPECT_EQ(after.find("\n\n"), std::string::npos) << after;
    EXPECT_EQ(after.find("    \n"), std::string::npos) << after;
}

TEST(XmlPrefs, ArrayReadingCases)
{
    VXmlPrefs prefs;
    ASSERT_TRUE(prefs.InitFromXml("<r><empty><ItemsCount>0</ItemsCount></empty>"
                                  "<holed><ItemsCount>2</ItemsCount><Item1>7</Item1></holed></r>",
                                  0));
    VArrayString texts{"stale"};
    EXPECT_TRUE(prefs.GetNodeArrayText("r/empty", &texts));
    EXPECT_EQ(texts.GetCount(), 0);
    EXPECT_FALSE(prefs.GetNodeArrayText("r/holed", &texts));
    ASSERT_EQ(texts.GetCount(), 2);
    EXPECT_TRUE(texts.GetVString(2).IsEmpty());
    VArrayLong longs;
    EXPECT_FALSE(prefs.GetNodeArrayLong("r/missing", &longs));
    VArrayLong numbers{3, -4};
    ASSERT_TRUE(prefs.SetNodeArrayLong("r/n", numbers));
    EXPECT_TRUE(prefs.GetNodeArrayLong("r/n", &longs));
    EXPECT_EQ(longs.GetLong(2), -4);
}

namespace {

class BoundsNode : public VXmlComplexNode {
public:
    BoundsNode() : VXmlComplexNode("bounds", 2) {}
    VXmlComplexNode* CreateInstance() override { return new BoundsNode; }
    void GetFieldName(uLONG inIndex, VString& outName) override { outName = inIndex == 1 ? "name" : "left"; }
    void GetFieldValue(uLONG inIndex, VString& outValue) override { outValue = fields[inIndex - 1]; }
    void SetFieldValue(uLONG inIndex, VString& inValue) override { fields[inIndex - 1] = inValue; }
    VString fields[2];
};

}  // namespace

TEST(XmlPrefs, RecordsRoundTrip)
{
    VXmlPrefs prefs;
    std::vector<std::unique_ptr<VXmlComplexNode>> records;
    for (const char* name : {"main", "tools"}) {
        auto node = std::make_unique<BoundsNode>();
        node->fields[0] = name;
        node->fields[1] = "12";
        records.push_back(std::move(node));
    }
    ASSERT_TRUE(prefs.SetNodeArrayComplexNode("r/windows", records));
    BoundsNode prototype;
    std::vector<std::unique_ptr<VXmlComplexNode>> back;
    ASSERT_TRUE(prefs.GetNodeArrayComplexNode("r/windows", "bounds", prototype, &back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(static_cast<BoundsNode*>(back[1].get())->fields[0].ToUTF8(), "tools");
    BoundsNode missing;
    EXPECT_FALSE(prefs.GetComplexNode("r/windows/other", &missing));
}

TEST(XmlPrefs, ParseErrorsFailWithTheirPlace)
{
    VXmlPrefs prefs;
    // A truncated document has a root element, yet must not load.
    EXPECT_FALSE(prefs.InitFromXml("<r><a>1</a><b>", 0));
    EXPECT_TRUE(prefs.IsEmpty());
    EXPECT_NE(prefs.GetParseError().ToUTF8().find("[line: 1, column"), std::string::npos) << prefs.GetParseError().ToUTF8();
    // No external entity is fetched.
    EXPECT_FALSE(prefs.InitFromXml("<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r>&e;</r>", 0));
    EXPECT_TRUE(prefs.InitFromXml(nullptr, 0));
    EXPECT_TRUE(prefs.IsEmpty());
}

TEST(XmlPrefs, RandomBytesNeverCrash)
{
    const std::string seed = "<?xml version=\"1.0\"?><r a=\"1\"><x><ItemsCount>2</ItemsCount><Item1>&amp;</Item1></x>"
                             "<![CDATA[c]]><!-- n --><y xmlns:p=\"u\"><p:z/></y></r>";
    std::mt19937 random(20);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = seed;
        int edits = 1 + int(random() % 8);
        for (int e = 0; e < edits; ++e) {
            size_t at = random() % bytes.size();
            switch (random() % 3) {
                case 0: bytes[at] = char(random()); break;
                case 1: bytes.erase(at, 1 + random() % 6); break;
                default: bytes.insert(at, 1, char(random())); break;
            }
            if (bytes.empty())
                bytes = "<";
        }
        VXmlPrefs prefs;
        if (prefs.InitFromXml(bytes.data(), long(bytes.size()), 0)) {
            VString text;
            prefs.GetNodeText("r/x/Item1", &text);
            prefs.SetNodeText("r/x/Item2", "v");
            prefs.SerializeInXml(true, nullptr, nullptr);
        }
    }
}

TEST_F(XmlPrefsFileTest, MissingFileLoadsEmptyAndWritesNothing)
{
    VXmlPrefsFile prefs(fFile.Get());
    EXPECT_TRUE(prefs.InitFromXmlFile(0));
    EXPECT_TRUE(prefs.IsEmpty());
    EXPECT_EQ(prefs.SaveOnDisk(), VE_OK);
    EXPECT_FALSE(fs::exists(fPath));
}

TEST_F(XmlPrefsFileTest, UnchangedSaveKeepsTheFileUntouched)
{
    {
        VXmlPrefsFile prefs(fFile.Get());
        prefs.SetNodeText("prefs/name", "one");
        ASSERT_EQ(prefs.SaveOnDisk(), VE_OK);
    }
    struct utimbuf old = {1000000000, 1000000000};
    ASSERT_EQ(::utime(fPath.c_str(), &old), 0);
    std::string bytes = ReadFile(fPath);
    EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    VXmlPrefsFile prefs(fFile.Get());
    ASSERT_TRUE(prefs.InitFromXmlFile(0));
    EXPECT_EQ(prefs.SaveOnDisk(), VE_OK);
    struct stat st;
    ASSERT_EQ(::stat(fPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1000000000);
    EXPECT_EQ(ReadFile(fPath), bytes);
    prefs.SetNodeText("prefs/name", "two");
    EXPECT_EQ(prefs.SaveOnDisk(), VE_OK);
    EXPECT_NE(ReadFile(fPath).find("two"), std::string::npos);
}

TEST_F(XmlPrefsFileTest, Utf16FileReadsBackAfterASave)
{
    std::u16string text = u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?><prefs><name>\u00E9t\u00E9</name></prefs>";
    WriteFile(fPath, std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2));
    {
        VXmlPrefsFile prefs(fFile.Get());
        ASSERT_TRUE(prefs.InitFromXmlFile(0)) << prefs.GetParseError().ToUTF8();
        prefs.SetNodeLong("prefs/count", 3);
        ASSERT_EQ(prefs.SaveOnDisk(), VE_OK);
    }
    std::string bytes = ReadFile(fPath);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");   // still UTF-16, as the document declares
    VXmlPrefsFile prefs(fFile.Get());
    ASSERT_TRUE(prefs.InitFromXmlFile(0)) << prefs.GetParseError().ToUTF8();
    VString name;
    EXPECT_TRUE(prefs.GetNodeText("prefs/name", &name));
    EXPECT_EQ(name.ToUTF8(), "\u00E9t\u00E9");
    long count = 0;
    EXPECT_TRUE(prefs.GetNodeLong("prefs/count", &count));
    EXPECT_EQ(count, 3);
}

TEST_F(XmlPrefsFileTest, FileThatFailedToLoadSurvivesSaves)
{
    const std::string damaged = "<prefs><name>one</name><other>";
    WriteFile(fPath, damaged);
    VXmlPrefsFile prefs(fFile.Get());
    EXPECT_FALSE(prefs.InitFromXmlFile(0));
    EXPECT_NE(prefs.SaveOnDisk(), VE_OK);   // empty tree: would have deleted the file
    prefs.SetNodeText("prefs/name", "two");
    EXPECT_NE(prefs.SaveOnDisk(), VE_OK);   // new tree: would have overwritten it
    EXPECT_EQ(ReadFile(fPath), damaged);
}

TEST_F(XmlPrefsFileTest, EmptiedTreeDoesNotWriteStaleBytes)
{
    VXmlPrefsFile prefs(fFile.Get());
    prefs.SetNodeText("prefs/name", "one");
    ASSERT_EQ(prefs.SaveOnDisk(), VE_OK);
    ASSERT_TRUE(prefs.InitFromXml(nullptr, 0));
    EXPECT_EQ(prefs.SaveOnDisk(), VE_OK);
    EXPECT_FALSE(fs::exists(fPath));
}
