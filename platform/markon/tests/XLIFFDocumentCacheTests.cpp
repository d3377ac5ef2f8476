// The parsed copies of XLIFF files: the same document as the parse, trusted only when they name
// the file's bytes, damaged ones replaced without a word.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/markon/localization/VLocalizationManager.h"
#include "platform/markon/localization/VXLIFFDocumentCache.h"
#include "platform/markon/xml/VValueBagXML.h"

using namespace qov;

namespace fs = std::filesystem;

namespace {

const char* const kDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n"
    "  <file original=\"a\" source-language=\"en\" target-language=\"en\"><body>\n"
    "    <trans-unit id=\"k1\" resname=\"Key\"><source>s</source><target>Caf\xC3\xA9 &amp; &lt;tea&gt;</target></trans-unit>\n"
    "    <group restype=\"x-STR#\" resname=\"7\"><note>a list</note>\n"
    "      <trans-unit id=\"2\"><source>two</source></trans-unit>\n"
    "      <trans-unit id=\"1\"><source>one</source><target><![CDATA[<one>]]></target></trans-unit>\n"
    "      <group resname=\"Inner\"><trans-unit id=\"z\"><source>inner</source></trans-unit></group>\n"
    "    </group>\n"
    "  </body></file>\n"
    "  <file original=\"b\" source-language=\"en\" target-language=\"fr\"><body>\n"
    "    <trans-unit id=\"k2\" resname=\"Key\"><source>s</source><target>Cl\xC3\xA9</target></trans-unit>\n"
    "  </body></file>\n"
    "</xliff>\n";

VRefPtr<VValueBag> NewBag()
{
    return VRefPtr<VValueBag>(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
}

std::string BagBytes(const VValueBag& inBag)
{
    VPtrStream stream;
    EXPECT_EQ(stream.OpenWriting(), VE_OK);
    EXPECT_EQ(inBag.WriteToStream(&stream), VE_OK);
    stream.CloseWriting();
    return std::string(static_cast<const char*>(stream.GetDataPtr()), stream.GetDataSize());
}

std::string ReadAll(const fs::path& inPath)
{
    std::ifstream in(inPath, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class XLIFFDocumentCacheTest : public testing::Test {
protected:
    void SetUp() override
    {
        fRoot = fs::temp_directory_path() / ("markon-xlfcopy-" + std::to_string(::getpid()) + "-" +
                                             testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(fRoot);
        fs::create_directories(fRoot);
        fFile = fRoot / "texts.xlf";
        fCopy = XLIFFDocumentCopyPath(fFile.string());
        Write(kDocument);
    }
    void TearDown() override { fs::remove_all(fRoot); }

    void Write(const std::string& inText) { std::ofstream(fFile, std::ios::binary) << inText; }

    // The document as the XML parser reads it from the file, in the bag stream form.
    std::string Parsed()
    {
        VRefPtr<VValueBag> bag = NewBag();
        VRefPtr<VFile> file(new VFile(VString(fFile.string().c_str()), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
        EXPECT_EQ(LoadBagFromXMLFile(*file, VString("xliff"), *bag), VE_OK);
        return BagBytes(*bag);
    }
    std::string Loaded()
    {
        VRefPtr<VValueBag> bag = NewBag();
        EXPECT_EQ(LoadXLIFFDocument(VString(fFile.string().c_str()), *bag), VE_OK);
        return BagBytes(*bag);
    }
    // A copy in the documented layout naming the given bytes, holding the given bag.
    void WriteCopy(const std::string& inNamedBytes, const std::string& inBagBytes, uint32_t inVersion = 1)
    {
        std::string header("ZQXLFBAG");
        auto put = [&](uint64_t value, int count) {
            for (int i = 0; i < count; ++i)
                header.push_back(char(value >> (8 * i)));
        };
        put(inVersion, 4);
        put(0, 4);
        put(inNamedBytes.size(), 8);
        put(XLIFFDocumentHash(inNamedBytes), 8);
        std::ofstream(fCopy, std::ios::binary) << header << inBagBytes;
    }

    fs::path fRoot, fFile, fCopy;
};

}  // namespace

TEST_F(XLIFFDocumentCacheTest, TheCopyGivesTheParsedDocumentAndTheSameTables)
{
    const std::string parsed = Parsed();
    EXPECT_EQ(Loaded(), parsed);   // parses and writes the copy
    ASSERT_TRUE(fs::exists(fCopy));
    EXPECT_EQ(ReadAll(fCopy).substr(32), parsed);
    EXPECT_EQ(Loaded(), parsed);   // from the copy

    // A manager fed from the copy answers as one fed from the text.
    VRefPtr<VLocalizationManager> manager(new VLocalizationManager(DC_ENGLISH_US), VRefPtr<VLocalizationManager>::AdoptTag{});
    ASSERT_EQ(manager->LoadFile(VRefPtr<VFile>(new VFile(VString(fFile.string().c_str()), FPS_POSIX),
                                               VRefPtr<VFile>::AdoptTag{}).Get()), VE_OK);
    VString text;
    ASSERT_TRUE(manager->LocalizeStringWithKey(VString("Key"), text));
    EXPECT_EQ(text.ToUTF8(), "Caf\xC3\xA9 & <tea>");
    std::vector<VString> list;
    ASSERT_TRUE(manager->LocalizeGroupOfStringsWithAStrSharpID(7, list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].ToUTF8(), "<one>");
    EXPECT_EQ(list[1].ToUTF8(), "two");
    VRefPtr<VValueBag> inner(manager->RetainGroupBag(VString("Inner")), VRefPtr<VValueBag>::AdoptTag{});
    ASSERT_TRUE(inner);
    EXPECT_TRUE(manager->GetOrderedStringsOfGroup(VString("Inner"), list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].ToUTF8(), "inner");
}

TEST_F(XLIFFDocumentCacheTest, ACopyIsTrustedOnlyWhenItNamesTheFilesBytes)
{
    // A copy naming the file's bytes is read as it is, without parsing (it holds another document).
    VRefPtr<VValueBag> other = NewBag();
    other->SetString("version", VString("other"));
    const std::string otherBytes = BagBytes(*other);
    WriteCopy(kDocument, otherBytes);
    EXPECT_EQ(Loaded(), otherBytes);

    // The same size with other bytes, another size, another version: the file is parsed, and the
    // copy is made again from it.
    std::string sameSize = kDocument;
    sameSize[sameSize.find("two")] = 'T';
    for (const auto& [named, version] : {std::pair<std::string, uint32_t>{sameSize, 1}, {std::string(kDocument) + " ", 1},
                                         {std::string(kDocument), 2}}) {
        WriteCopy(named, otherBytes, version);
        EXPECT_EQ(Loaded(), Parsed());
        EXPECT_EQ(ReadAll(fCopy).substr(32), Parsed());
    }
}

TEST_F(XLIFFDocumentCacheTest, ADamagedCopyIsReplacedSilentlyAndABadFileFailsAsBefore)
{
    const std::string parsed = Parsed();
    for (const std::string& damage : {std::string(), std::string("ZQXLFBAG"), BagBytes(*NewBag()).substr(0, 5),
                                      std::string("garbage after the header"), parsed + "x"}) {
        WriteCopy(kDocument, damage);
        StErrorContextInstaller errors;
        EXPECT_EQ(Loaded(), parsed);
        EXPECT_EQ(errors.GetLastError(), VE_OK);
        EXPECT_EQ(ReadAll(fCopy).substr(32), parsed);
    }
    // A copy left over from a good file does not hide what the file has become.
    Write("<xliff><file>");
    {
        StErrorContextInstaller errors(false);
        EXPECT_NE(LoadXLIFFDocument(VString(fFile.string().c_str()), *NewBag()), VE_OK);
    }
    EXPECT_EQ(ReadAll(fCopy).substr(32), parsed);
}
