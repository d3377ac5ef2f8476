// The parsed copies of XLIFF files: the same content as the parse, trusted only when they name
// the file's bytes, damaged ones replaced without a word.
#include <gtest/gtest.h>

#include <chrono>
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

// What a group gives the manager at load: names, units and inner groups.
std::string GroupUnits(const VXLIFFGroup& inGroup)
{
    std::string out = "[" + inGroup.GetName().ToUTF8() + "|" + inGroup.GetRestype().ToUTF8();
    for (const VXLIFFGroup::Unit& unit : inGroup.GetUnits())
        out += " " + unit.fID.ToUTF8() + "/" + unit.fKey.ToUTF8() + "=" + unit.fText.ToUTF8();
    for (const VXLIFFGroup& inner : inGroup.GetGroups())
        out += " " + GroupUnits(inner);
    return out + "]";
}

// A content in a comparable form: every part in order, the groups' units, and the groups in the
// bag stream form (bags last: read from a copy, a group's units come without decoding its bag).
std::string ContentBytes(const VXLIFFContent& inContent)
{
    std::string out;
    for (const VXLIFFContent::File& file : inContent.fFiles) {
        out += "file " + file.fLanguage.ToUTF8() + (file.fHasBody ? " body\n" : "\n");
        for (const auto& [key, text] : file.fKeyedUnits)
            out += "unit " + key.ToUTF8() + "=" + text.ToUTF8() + "\n";
        for (const VXLIFFGroup& group : file.fGroups)
            out += "group " + GroupUnits(group) + "\n";
        for (const VXLIFFGroup& group : file.fGroups)
            out += "bag " + std::to_string(BagBytes(*group).size()) + ":" + BagBytes(*group) + "\n";
    }
    return out;
}

std::string ReadAll(const fs::path& inPath)
{
    std::ifstream in(inPath, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void Put(std::string& ioBytes, uint64_t inValue, int inCount)
{
    for (int i = 0; i < inCount; ++i)
        ioBytes.push_back(char(inValue >> (8 * i)));
}

void PutText(std::string& ioBytes, const std::u16string& inText)
{
    Put(ioBytes, inText.size(), 4);
    for (char16_t unit : inText)
        Put(ioBytes, unit, 2);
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

    // The content as the XML parser gives it from the file.
    std::string Parsed()
    {
        VRefPtr<VValueBag> bag = NewBag();
        VRefPtr<VFile> file(new VFile(VString(fFile.string().c_str()), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
        EXPECT_EQ(LoadBagFromXMLFile(*file, VString("xliff"), *bag), VE_OK);
        VXLIFFContent content;
        GetXLIFFContent(*bag, content);
        return ContentBytes(content);
    }
    // A group of the parsed file, found by its resname anywhere in the document.
    VRefPtr<VValueBag> NewBagFromParse(const char* inName)
    {
        VRefPtr<VValueBag> bag = NewBag();
        VRefPtr<VFile> file(new VFile(VString(fFile.string().c_str()), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
        EXPECT_EQ(LoadBagFromXMLFile(*file, VString("xliff"), *bag), VE_OK);
        VXLIFFContent content;
        GetXLIFFContent(*bag, content);
        std::vector<VXLIFFGroup> groups;
        for (const VXLIFFContent::File& part : content.fFiles)
            groups.insert(groups.end(), part.fGroups.begin(), part.fGroups.end());
        for (size_t i = 0; i < groups.size(); ++i) {
            if (groups[i].GetName().ToUTF8() == inName)
                return VRefPtr<VValueBag>(groups[i].GetBag());
            groups.insert(groups.end(), groups[i].GetGroups().begin(), groups[i].GetGroups().end());
        }
        return NewBag();
    }
    std::string Loaded()
    {
        VXLIFFContent content;
        EXPECT_EQ(LoadXLIFFContent(VString(fFile.string().c_str()), content), VE_OK);
        return ContentBytes(content);
    }
    // A copy in the documented layout naming the given bytes, holding the given content bytes.
    void WriteCopy(const std::string& inNamedBytes, const std::string& inContent, uint32_t inVersion = 4,
                   const VDocumentStamp& inStamp = VDocumentStamp())
    {
        std::string header("ZQXLFBAG");
        Put(header, inVersion, 4);
        Put(header, 0, 4);
        Put(header, inNamedBytes.size(), 8);
        Put(header, XLIFFDocumentHash(inNamedBytes), 8);
        if (inVersion >= 4)
            for (const uint64_t part : {inStamp.fDevice, inStamp.fInode, inStamp.fModified, inStamp.fChanged})
                Put(header, part, 8);
        std::ofstream(fCopy, std::ios::binary) << header << inContent;
    }

    fs::path fRoot, fFile, fCopy;
};

}  // namespace

TEST_F(XLIFFDocumentCacheTest, TheCopyGivesTheParsedContentAndTheSameTables)
{
    const std::string parsed = Parsed();
    EXPECT_NE(parsed.find("unit Key=Caf\xC3\xA9 & <tea>"), std::string::npos);
    EXPECT_NE(parsed.find("group [7|x-STR# 2/=two 1/=<one> [Inner| z/=inner]]"), std::string::npos);
    EXPECT_EQ(Loaded(), parsed);   // parses and writes the copy
    ASSERT_TRUE(fs::exists(fCopy));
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
    // The inner group's bag is the list's element, whole, as the parse gives it.
    VRefPtr<VValueBag> listBag(manager->RetainGroupBag(VString("7")), VRefPtr<VValueBag>::AdoptTag{});
    ASSERT_TRUE(listBag);
    EXPECT_EQ(listBag->GetElementsCount("trans-unit"), 2);
    ASSERT_EQ(listBag->GetElementsCount("group"), 1);
    EXPECT_EQ(inner.Get(), listBag->GetNthElement("group", 1));
    EXPECT_EQ(BagBytes(*inner), BagBytes(*NewBagFromParse("Inner")));
    EXPECT_TRUE(manager->GetOrderedStringsOfGroup(VString("Inner"), list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].ToUTF8(), "inner");
}

TEST_F(XLIFFDocumentCacheTest, ACopyIsTrustedOnlyWhenItNamesTheFilesBytes)
{
    // A copy naming the file's bytes is read as it is, without parsing (it holds other content).
    std::string other;
    Put(other, 1, 4);
    PutText(other, u"en");
    Put(other, 1, 1);
    Put(other, 1, 4);
    PutText(other, u"Key");
    PutText(other, u"from the copy");
    Put(other, 0, 4);
    WriteCopy(kDocument, other);
    EXPECT_EQ(Loaded(), "file en body\nunit Key=from the copy\n");

    // The same size with other bytes, another size, another version: the file is parsed, and the
    // copy is made again from it.
    std::string sameSize = kDocument;
    sameSize[sameSize.find("two")] = 'T';
    for (const auto& [named, version] : {std::pair<std::string, uint32_t>{sameSize, 4}, {std::string(kDocument) + " ", 4},
                                         {std::string(kDocument), 3}, {std::string(kDocument), 1}}) {
        WriteCopy(named, other, version);
        EXPECT_EQ(Loaded(), Parsed());
        EXPECT_EQ(Loaded(), Parsed());
    }
}

TEST_F(XLIFFDocumentCacheTest, ADamagedCopyIsReplacedSilentlyAndABadFileFailsAsBefore)
{
    const std::string parsed = Parsed();
    EXPECT_EQ(Loaded(), parsed);
    const std::string good = ReadAll(fCopy);
    for (const std::string& damage : {std::string(), std::string("\x05\0\0\0", 4), good.substr(64, good.size() - 65),
                                      good.substr(64) + "x", std::string("garbage after the header")}) {
        WriteCopy(kDocument, damage);
        StErrorContextInstaller errors;
        EXPECT_EQ(Loaded(), parsed);
        EXPECT_EQ(errors.GetLastError(), VE_OK);
        EXPECT_EQ(ReadAll(fCopy), good);
    }
    // A copy left over from a good file does not hide what the file has become.
    Write("<xliff><file>");
    {
        StErrorContextInstaller errors(false);
        VXLIFFContent content;
        EXPECT_NE(LoadXLIFFContent(VString(fFile.string().c_str()), content), VE_OK);
        EXPECT_TRUE(content.fFiles.empty());
    }
    EXPECT_EQ(ReadAll(fCopy), good);
}

TEST_F(XLIFFDocumentCacheTest, ACopyStampedWithTheFileIsTakenUnreadAndAnyNewFileIsReadAgain)
{
    // The copy's content differs from the file's: what is loaded shows which one was read.
    std::string other;
    Put(other, 1, 4);
    PutText(other, u"en");
    Put(other, 1, 1);
    Put(other, 0, 4);
    Put(other, 0, 4);
    const std::string fromCopy = "file en body\n";
    const std::string parsed = Parsed();
    ASSERT_NE(parsed, fromCopy);

    // Stamped with the file as it is: taken without the file's bytes, even though the hash names
    // others of the same size.
    std::string sameSize = kDocument;
    sameSize[sameSize.find("two")] = 'T';
    WriteCopy(sameSize, other, 4, GetDocumentStamp(fFile.string()));
    const std::string stamped = ReadAll(fCopy);
    EXPECT_EQ(Loaded(), fromCopy);
    EXPECT_EQ(ReadAll(fCopy), stamped);

    // Another modification time, or the file put in place again by a rename (another inode): the
    // stamp no longer names it, and the file's bytes are not those the hash names.
    fs::last_write_time(fFile, fs::last_write_time(fFile) - std::chrono::hours(1));
    EXPECT_EQ(Loaded(), parsed);
    std::ofstream(fCopy, std::ios::binary) << stamped;
    const fs::path replacement = fRoot / "replacement.xlf";
    std::ofstream(replacement, std::ios::binary) << kDocument;
    fs::rename(replacement, fFile);
    EXPECT_EQ(Loaded(), Parsed());

    // A copy made of a file changed just now is left unstamped: only the hash can vouch for it.
    EXPECT_FALSE(StampForCopy(fFile.string(), GetDocumentStamp(fFile.string())).IsSet());
    EXPECT_EQ(ReadAll(fCopy).substr(32, 32), std::string(32, '\0'));
}
