// The SAX wrapper: the handler tree, skipped elements, text runs, style-sheet instructions, errors,
// and the refusal of external entities and entity bombs.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "platform/fundo/errors/VErrorContext.h"
#include "platform/markon/tests/HostileXML.h"
#include "platform/markon/xml/IXMLHandler.h"
#include "platform/markon/xml/VXMLParser.h"
#include "platform/markon/xml/XMLErrors.h"

using namespace qov;

namespace {

// Writes every call it receives into a shared transcript. Elements named "skip" are refused.
class TranscriptHandler : public IXMLHandler {
public:
    explicit TranscriptHandler(std::string* ioLog) : fLog(ioLog) {}

    IXMLHandler* StartElement(const VString& inName) override
    {
        Log({"<", inName.ToUTF8()});
        if (inName.EqualToStringRaw(VString("skip"))) {
            *fLog += "!>";
            return nullptr;
        }
        *fLog += ">";
        return new TranscriptHandler(fLog);
    }
    void EndElement(const VString& inName) override { Log({"</", inName.ToUTF8(), ">"}); }
    void SetAttribute(const VString& inName, const VString& inValue) override
    {
        Log({"@", inName.ToUTF8(), "=", inValue.ToUTF8(), ";"});
    }
    void SetText(const VString& inText) override { Log({"[", inText.ToUTF8(), "]"}); }
    void processingInstruction(const VString& inTarget, const VString& inData) override
    {
        Log({"?", inTarget.ToUTF8(), " ", inData.ToUTF8(), "?"});
    }
    void StartStyleSheet() override { *fLog += "{css"; }
    void SetStyleSheetAttribute(const VString& inName, const VString& inValue) override
    {
        Log({" ", inName.ToUTF8(), ":", inValue.ToUTF8()});
    }
    void EndStyleSheet() override { *fLog += "}"; }

private:
    void Log(std::initializer_list<std::string> inPieces)
    {
        for (const std::string& piece : inPieces)
            *fLog += piece;
    }

    std::string* fLog;
};

std::string ParseToTranscript(const VString& inText, uLONG inOptions = XML_Default, bool* outOK = nullptr)
{
    std::string log;
    VRefPtr<TranscriptHandler> root(new TranscriptHandler(&log), VRefPtr<TranscriptHandler>::AdoptTag{});
    VXMLParser parser;
    bool ok = parser.Parse(inText, root.Get(), inOptions);
    if (outOK)
        *outOK = ok;
    return log;
}

}  // namespace

TEST(XMLParser, ReportsTheDocumentThroughTheHandlerTree)
{
    bool ok = false;
    std::string log = ParseToTranscript(
        VString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<?xml-stylesheet type=\"text/css\" href='a.css'?>"
                "<root a=\"1\" qz:b=\"&lt;2&gt;\">\n  <child>t&amp;u</child>\n  <skip x=\"1\"><child>hidden</child>gone</skip>"
                "<?app do it?>tail</root>"),
        XML_Default, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ("{css type:text/css href:a.css}<root>@a=1;@qz:b=<2>;<child>[t&u]</child><skip!>?app do it?[tail]</root>",
              log);
}

TEST(XMLParser, KeepsWhiteSpaceTextOnlyWhenAsked)
{
    VString text("<r> <a/> </r>");
    EXPECT_EQ("<r><a></a></r>", ParseToTranscript(text));
    EXPECT_EQ("<r>[ ]<a></a>[ ]</r>", ParseToTranscript(text, XML_KeepWhiteSpaceText));
}

TEST(XMLParser, ParsesBytesInTheirDeclaredEncoding)
{
    // "é" in Latin-1 is the single byte E9.
    const char bytes[] = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xE9</r>";
    std::string log;
    VRefPtr<TranscriptHandler> root(new TranscriptHandler(&log), VRefPtr<TranscriptHandler>::AdoptTag{});
    VXMLParser parser;
    EXPECT_TRUE(parser.Parse(bytes, sizeof(bytes) - 1, root.Get()));
    EXPECT_EQ("<r>[\xC3\xA9]</r>", log);
}

TEST(XMLParser, MalformedInputFailsWithPosition)
{
    StErrorContextInstaller errors(false);
    std::string log;
    VRefPtr<TranscriptHandler> root(new TranscriptHandler(&log), VRefPtr<TranscriptHandler>::AdoptTag{});
    VXMLParser parser;
    EXPECT_FALSE(parser.Parse(VString("<r>\n<a></b></r>"), root.Get()));
    EXPECT_EQ(VE_XML_PARSE_ERROR, errors.GetLastError());
    EXPECT_GT(parser.GetLastErrorMessage().FindRawString(VString("[line: 2, column")), 0);
    // A later successful parse clears the message.
    EXPECT_TRUE(parser.Parse(VString("<r/>"), root.Get()));
    EXPECT_TRUE(parser.GetLastErrorMessage().IsEmpty());
}

TEST(XMLParser, RefusesExternalEntitiesAndEntityBombs)
{
    struct Case {
        const char* name;
        const char* xml;
        VError expected;
    };
    const Case cases[] = {
        {"external general entity (file)",
         "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><r>&x;</r>", VE_XML_ENTITY_REFUSED},
        {"external general entity (network)",
         "<!DOCTYPE r [<!ENTITY x SYSTEM \"http://127.0.0.1:9/x\">]><r>&x;</r>", VE_XML_ENTITY_REFUSED},
        {"external parameter entity",
         "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file:///etc/hostname\"> %p;]><r/>", VE_XML_ENTITY_REFUSED},
        {"billion laughs",
         "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
         "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]><r>&f;</r>",
         VE_XML_ENTITY_EXPANSION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StErrorContextInstaller errors(false);
        bool ok = true;
        std::string log = ParseToTranscript(VString(c.xml), XML_Default, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(c.expected, errors.GetLastError());
        EXPECT_EQ(std::string::npos, log.find('['));   // no entity text ever reached the handler
    }
    // Internal entities within the limit still work.
    bool ok = false;
    EXPECT_EQ("<r>[ab]</r>", ParseToTranscript(VString("<!DOCTYPE r [<!ENTITY x \"ab\">]><r>&x;</r>"), XML_Default, &ok));
    EXPECT_TRUE(ok);
}

TEST(XMLParser, BoundsNestingAndTheTextEntitiesDeliver)
{
    using namespace markontest;
    struct Case {
        const char* name;
        std::string xml;
        VError expected;   // VE_OK: read whole
    };
    const Case cases[] = {
        {"as deep as allowed", NestedXML(VXMLParser::kMaxElementDepth), VE_OK},
        {"one level deeper", NestedXML(VXMLParser::kMaxElementDepth + 1), VE_XML_TOO_DEEP},
        {"100,000 levels", NestedXML(100000), VE_XML_TOO_DEEP},
        // 9,000 uses stay under the count of expansions; 1.8e9 characters do not.
        {"amplified text", AmplifiedXML(200000, 9000, false), VE_XML_ENTITY_EXPANSION},
        {"amplified attributes", AmplifiedXML(200000, 9000, true), VE_XML_ENTITY_EXPANSION},
        // 5,000,000 characters from 5,000 uses of a 1,000-character entity are within both limits.
        {"heavy but allowed", AmplifiedXML(1000, 5000, false), VE_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StErrorContextInstaller errors(false);
        std::string log;
        VRefPtr<TranscriptHandler> root(new TranscriptHandler(&log), VRefPtr<TranscriptHandler>::AdoptTag{});
        VXMLParser parser;
        bool ok = parser.Parse(c.xml.data(), c.xml.size(), root.Get());
        EXPECT_EQ(c.expected == VE_OK, ok);
        EXPECT_EQ(c.expected, errors.GetLastError());
        const char* told = c.expected == VE_XML_TOO_DEEP           ? "nested more than 257 deep [line: 1"
                           : c.expected == VE_XML_ENTITY_EXPANSION ? "more than 10000000 characters"
                                                                   : nullptr;
        if (told != nullptr) {
            EXPECT_GT(parser.GetLastErrorMessage().FindRawString(VString(told)), 0);
        }
    }
}

TEST(XMLParser, LoadsExternalDTDOnlyFromRegisteredFoldersWhenAllowed)
{
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("markon-dtd-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "r.dtd") << "<!ATTLIST r a CDATA \"fromdtd\">";

    std::string fileID = "file://" + (folder / "r.dtd").string();
    VString viaFile(("<!DOCTYPE r SYSTEM \"" + fileID + "\"><r/>").c_str());
    VString viaPrefix("<!DOCTYPE r SYSTEM \"http://dtd.example/zq/r.dtd\"><r/>");
    VString escaping("<!DOCTYPE r SYSTEM \"http://dtd.example/zq/../r.dtd\"><r/>");

    std::string log;
    VRefPtr<TranscriptHandler> root(new TranscriptHandler(&log), VRefPtr<TranscriptHandler>::AdoptTag{});
    VXMLParser parser;
    parser.AddLocalEntityFolder(VString("http://dtd.example/zq/"), VString(folder.string().c_str()));

    // By default the DTD is never read: no default attribute, and no error either.
    EXPECT_TRUE(parser.Parse(viaFile, root.Get()));
    EXPECT_TRUE(parser.Parse(viaPrefix, root.Get()));
    EXPECT_EQ("<r></r><r></r>", log);

    // Allowed: only ids under the registered prefix are read, and never outside the folder.
    log.clear();
    EXPECT_TRUE(parser.Parse(viaPrefix, root.Get(), XML_AllowLocalEntities));
    EXPECT_EQ("<r>@a=fromdtd;</r>", log);
    {
        StErrorContextInstaller errors(false);
        EXPECT_FALSE(parser.Parse(viaFile, root.Get(), XML_AllowLocalEntities));
        EXPECT_EQ(VE_XML_ENTITY_REFUSED, errors.GetLastError());
        EXPECT_FALSE(parser.Parse(escaping, root.Get(), XML_AllowLocalEntities));
        EXPECT_EQ(VE_XML_ENTITY_REFUSED, errors.GetLastError());
    }
    std::filesystem::remove_all(folder);
}

TEST(XMLParser, IsXMLChar)
{
    const std::pair<UniChar, bool> cases[] = {{0x09, true}, {0x0A, true}, {0x0D, true}, {0x01, false}, {0x1F, false},
                                              {0x20, true}, {0xD7FF, true}, {0xD800, false}, {0xDFFF, false},
                                              {0xE000, true}, {0xFFFD, true}, {0xFFFE, false}, {0xFFFF, false}};
    for (auto [c, expected] : cases)
        EXPECT_EQ(expected, IXMLHandler::IsXMLChar(c)) << std::hex << int(c);
}
