// Value bags as XML: round trips through text and files, root checks, and hostile input.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/strings/VString.h"
#include "platform/markon/tests/HostileXML.h"
#include "platform/markon/xml/VValueBagXML.h"
#include "platform/markon/xml/XMLErrors.h"

using namespace qov;

namespace {

VRefPtr<VValueBag> NewBag()
{
    return VRefPtr<VValueBag>(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
}

// A bag with every shape the mapping must keep: attributes needing escapes, character data,
// repeated elements in order, nested elements, and an empty element.
VRefPtr<VValueBag> MakeSampleBag()
{
    VRefPtr<VValueBag> bag = NewBag();
    bag->SetString("name", VString("a <b> & \"c\" 'd'"));
    bag->SetString("accents", VString(u"\u00e9t\u00e9 \u4e2d"));
    for (int i = 1; i <= 3; ++i) {
        VRefPtr<VValueBag> item = NewBag();
        item->SetString("index", VString(std::to_string(i).c_str()));
        item->SetCData(VString(("text " + std::to_string(i) + " <&>").c_str()));
        bag->AddElement("item", item.Get());
    }
    VRefPtr<VValueBag> outer = NewBag();
    VRefPtr<VValueBag> inner = NewBag();
    inner->SetString("deep", VString("yes"));
    outer->AddElement("inner", inner.Get());
    bag->AddElement("outer", outer.Get());
    VRefPtr<VValueBag> empty = NewBag();
    bag->AddElement("empty", empty.Get());
    return bag;
}

void ExpectSameDump(const VValueBag& a, const VValueBag& b)
{
    VString dumpA, dumpB;
    a.DumpXML(dumpA, VString("r"), false);
    b.DumpXML(dumpB, VString("r"), false);
    EXPECT_EQ(dumpA.ToUTF8(), dumpB.ToUTF8());
}

}  // namespace

TEST(ValueBagXML, RoundTripsThroughTextWithAndWithoutIndentation)
{
    VRefPtr<VValueBag> bag = MakeSampleBag();
    for (bool indent : {false, true}) {
        SCOPED_TRACE(indent ? "indented" : "compact");
        VString xml;
        WriteBagToXML(*bag, VString("settings"), xml, true, indent);
        EXPECT_TRUE(xml.BeginsWith(VString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"), true));
        VRefPtr<VValueBag> back = NewBag();
        ASSERT_EQ(VE_OK, LoadBagFromXML(xml, VString("settings"), *back));
        ExpectSameDump(*bag, *back);

        VString cdata;
        ASSERT_NE(nullptr, back->GetNthElement("item", 2));
        EXPECT_TRUE(back->GetNthElement("item", 2)->GetCData(cdata));
        EXPECT_EQ("text 2 <&>", cdata.ToUTF8());
        EXPECT_EQ(0, back->GetUniqueElement("empty")->GetAttributesCount());
    }
}

TEST(ValueBagXML, ReadsHandWrittenDocuments)
{
    VRefPtr<VValueBag> bag = NewBag();
    ASSERT_EQ(VE_OK, LoadBagFromXML(VString("<KeyboardMapping>\n  <Enable_Keyboard_Switching>1</Enable_Keyboard_Switching>\n"
                                            "  <Mapping><Keyboard><DialectCode> 1036 </DialectCode></Keyboard>"
                                            "<Keyboard/></Mapping>\n</KeyboardMapping>"),
                                    VString("KeyboardMapping"), *bag));
    VString text;
    ASSERT_NE(nullptr, bag->GetUniqueElement("Enable_Keyboard_Switching"));
    EXPECT_TRUE(bag->GetUniqueElement("Enable_Keyboard_Switching")->GetCData(text));
    EXPECT_EQ("1", text.ToUTF8());
    const VValueBag* mapping = bag->GetUniqueElement("Mapping");
    ASSERT_NE(nullptr, mapping);
    EXPECT_EQ(2, mapping->GetElementsCount("Keyboard"));
    EXPECT_TRUE(mapping->GetNthElement("Keyboard", 1)->GetUniqueElement("DialectCode")->GetCData(text));
    EXPECT_EQ(" 1036 ", text.ToUTF8());   // text inside an element is kept as written
    EXPECT_FALSE(bag->GetCData(text));      // indentation between elements is not character data
}

TEST(ValueBagXML, RefusesWrongRootsAndBadDocumentsAndLeavesTheBagEmpty)
{
    struct Case {
        const char* xml;
        const char* root;
        VError expected;
    };
    const Case cases[] = {
        {"<other a=\"1\"/>", "preferences", VE_XML_WRONG_ROOT},
        {"<preferences a=\"1\">", "preferences", VE_XML_PARSE_ERROR},
        {"", "preferences", VE_XML_PARSE_ERROR},
        {"<!DOCTYPE preferences [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><preferences>&x;</preferences>", "preferences",
         VE_XML_ENTITY_REFUSED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        StErrorContextInstaller errors(false);
        VRefPtr<VValueBag> bag = MakeSampleBag();
        EXPECT_EQ(c.expected, LoadBagFromXML(VString(c.xml), VString(c.root), *bag));
        EXPECT_TRUE(bag->IsEmpty());
    }
    // A document nested deeper than a bag may be is refused; one as deep as allowed loads whole.
    {
        StErrorContextInstaller errors(false);
        VRefPtr<VValueBag> bag = MakeSampleBag();
        std::string deep = markontest::NestedXML(100000);
        EXPECT_EQ(VE_XML_TOO_DEEP, LoadBagFromXML(deep.data(), deep.size(), VString("e"), *bag));
        EXPECT_TRUE(bag->IsEmpty());
        deep = markontest::NestedXML(VValueBag::kMaxDepth + 1);
        ASSERT_EQ(VE_OK, LoadBagFromXML(deep.data(), deep.size(), VString("e"), *bag));
        int levels = 0;
        for (const VValueBag* level = bag.Get(); level; level = level->GetUniqueElement("e"))
            ++levels;
        EXPECT_EQ(VValueBag::kMaxDepth + 1, levels);
    }
    // An empty root name accepts any document element.
    VRefPtr<VValueBag> bag = NewBag();
    EXPECT_EQ(VE_OK, LoadBagFromXML(VString("<other a=\"1\"/>"), VString(), *bag));
    EXPECT_TRUE(bag->AttributeExists("a"));
}

TEST(ValueBagXML, SavesFilesWholeAndReadsThemBack)
{
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("markon-bagxml-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::path path = folder / "bag.xml";
    std::ofstream(path) << "old content that is longer than nothing";

    VRefPtr<VFile> fileRef(new VFile(VString(path.string().c_str()), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
    const VFile& file = *fileRef;
    VRefPtr<VValueBag> bag = MakeSampleBag();
    ASSERT_EQ(VE_OK, SaveBagToXMLFile(*bag, VString("preferences"), file));
    VRefPtr<VValueBag> back = NewBag();
    ASSERT_EQ(VE_OK, LoadBagFromXMLFile(file, VString("preferences"), *back));
    ExpectSameDump(*bag, *back);
    // Nothing but the file itself is left in the folder: the temporary file was renamed over it.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));

    // Into a folder that does not exist: an error, and no file appears.
    VRefPtr<VFile> nowhereRef(new VFile(VString((folder / "missing" / "bag.xml").string().c_str()), FPS_POSIX),
                              VRefPtr<VFile>::AdoptTag{});
    const VFile& nowhere = *nowhereRef;
    StErrorContextInstaller errors(false);
    EXPECT_NE(VE_OK, SaveBagToXMLFile(*bag, VString("preferences"), nowhere));
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    std::filesystem::remove_all(folder);
}
