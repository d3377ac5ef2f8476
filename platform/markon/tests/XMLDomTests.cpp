// DOM helpers: safe parsing, element creation in the parent's namespace, serialisation options
// and the copy of a serialiser's bytes; and the counted start of the XSLT engine.
#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>

#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/streams/VMemoryBuffer.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VBlob.h"
#include "platform/markon/tests/HostileXML.h"
#include "platform/markon/xml/IXMLDomWrapper.h"
#include "platform/markon/xml/VXMLParser.h"
#include "platform/markon/xml/XMLErrors.h"
#include "platform/markon/xslt/VXSLTSupport.h"

using namespace qov;

namespace {

std::string Bytes(const VMemoryBuffer& inBuffer)
{
    return std::string(static_cast<const char*>(inBuffer.GetDataPtr()), inBuffer.GetDataSize());
}

struct DocumentReleaser {
    void operator()(xercesc::DOMDocument* d) const
    {
        if (d)
            d->release();
    }
};
using StDocument = std::unique_ptr<xercesc::DOMDocument, DocumentReleaser>;

}  // namespace

TEST(XMLDom, CreatesElementsInTheParentsNamespaceAndSerialises)
{
    StDocument document(IXMLDomWrapper::ParseDocument(VString("<r xmlns=\"urn:a\" xmlns:p=\"urn:p\"><old/></r>")));
    ASSERT_TRUE(document);
    xercesc::DOMElement* root = document->getDocumentElement();
    xercesc::DOMElement* plain = IXMLDomWrapper::CreateElement(document.get(), root, VString("child"));
    xercesc::DOMElement* prefixed = IXMLDomWrapper::CreateElement(document.get(), root, VString("p:item"));
    ASSERT_NE(nullptr, plain);
    ASSERT_NE(nullptr, prefixed);
    EXPECT_EQ(nullptr, plain->getParentNode());   // not attached until the caller appends it
    root->appendChild(plain);
    root->appendChild(prefixed);

    VString text;
    ASSERT_TRUE(IXMLDomWrapper::SerializeToString(document.get(), text, XMLSerialize_NoDeclaration));
    EXPECT_EQ("<r xmlns=\"urn:a\" xmlns:p=\"urn:p\"><old/><child/><p:item/></r>", text.ToUTF8());

    {
        StErrorContextInstaller errors(false);
        EXPECT_EQ(nullptr, IXMLDomWrapper::CreateElement(document.get(), root, VString("1bad name")));
        EXPECT_EQ(VE_XML_INVALID_NAME, errors.GetLastError());
    }
}

TEST(XMLDom, SerialisationOptions)
{
    StDocument document(IXMLDomWrapper::ParseDocument(VString("<r><a>x</a></r>")));
    ASSERT_TRUE(document);
    VMemoryBuffer bytes;
    VString utf8("UTF-8"), utf16("UTF-16");

    ASSERT_TRUE(IXMLDomWrapper::SerializeToMemory(document.get(), bytes, XMLSerialize_Default, &utf8));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?><r><a>x</a></r>", Bytes(bytes));

    ASSERT_TRUE(IXMLDomWrapper::SerializeToMemory(document.get(), bytes, XMLSerialize_PrettyPrint | XMLSerialize_ByteOrderMark, &utf8));
    std::string pretty = Bytes(bytes);
    SCOPED_TRACE(pretty);
    EXPECT_EQ(0u, pretty.find("\xEF\xBB\xBF<?xml"));
    EXPECT_NE(std::string::npos, pretty.find("<r>\n  <a>x</a>\n</r>"));
    EXPECT_EQ(std::string::npos, pretty.find('\r'));

    // A node below the document gets the mark too when asked; UTF-16 comes with its own mark.
    xercesc::DOMNode* a = document->getDocumentElement()->getFirstChild();
    ASSERT_TRUE(IXMLDomWrapper::SerializeToMemory(a, bytes, XMLSerialize_ByteOrderMark, &utf8));
    EXPECT_EQ("\xEF\xBB\xBF<a>x</a>", Bytes(bytes));
    ASSERT_TRUE(IXMLDomWrapper::SerializeToMemory(a, bytes, XMLSerialize_ByteOrderMark, &utf16));
    EXPECT_EQ(std::string("\xFF\xFE<\0a\0>\0", 8), Bytes(bytes).substr(0, 8));
}

TEST(XMLDom, ParseRefusesWhatTheSAXParserRefuses)
{
    StErrorContextInstaller errors(false);
    VString message;
    EXPECT_EQ(nullptr, IXMLDomWrapper::ParseDocument(VString("<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><r>&x;</r>"),
                                                     0, nullptr, &message));
    EXPECT_EQ(VE_XML_ENTITY_REFUSED, errors.GetLastError());
    EXPECT_EQ(nullptr, IXMLDomWrapper::ParseDocument(VString("<r><a></r>"), 0, nullptr, &message));
    EXPECT_EQ(VE_XML_PARSE_ERROR, errors.GetLastError());
    EXPECT_GT(message.FindRawString(VString("[line: 1, column")), 0);
    // Nesting the serialiser would follow down the stack, and amplified entities.
    const std::pair<std::string, VError> hostile[] = {
        {markontest::NestedXML(100000), VE_XML_TOO_DEEP},
        {markontest::AmplifiedXML(200000, 9000, true), VE_XML_ENTITY_EXPANSION},
    };
    for (const auto& [xml, expected] : hostile) {
        EXPECT_EQ(nullptr, IXMLDomWrapper::ParseDocument(xml.data(), xml.size(), 0, nullptr, &message));
        EXPECT_EQ(expected, errors.GetLastError());
    }
    StDocument deepest(IXMLDomWrapper::ParseDocument(VString(markontest::NestedXML(VXMLParser::kMaxElementDepth).c_str())));
    ASSERT_TRUE(deepest);
    VString text;
    EXPECT_TRUE(IXMLDomWrapper::SerializeToString(deepest.get(), text));
}

TEST(XMLDom, CopiesATargetIntoABlob)
{
    ASSERT_TRUE(VXMLParser::Start());   // the target is made here, with the library itself
    xercesc::MemBufFormatTarget target;
    target.writeChars(reinterpret_cast<const XMLByte*>("abcdef"), 6, nullptr);
    VBlobWithPtr blob;
    blob.SetData("0123456789", 10);
    VSize length = 0;
    ASSERT_TRUE(IXMLDomWrapper::CopyMemBufFormatTargetToBlob(blob, 2, length, &target, VString("UTF-8"), true));
    EXPECT_EQ(6u, length);
    char out[16] = {};
    VSize copied = 0;
    blob.GetData(out, sizeof(out), 0, &copied);
    EXPECT_EQ("01abcdef", std::string(out, copied));

    target.reset();
    target.writeChars(reinterpret_cast<const XMLByte*>("abc"), 3, nullptr);   // not whole UTF-16 units
    StErrorContextInstaller errors(false);
    EXPECT_FALSE(IXMLDomWrapper::CopyMemBufFormatTargetToBlob(blob, 0, length, &target, VString("UTF-16"), true));
}

TEST(XSLTSupport, StartsOnceAndStopsWithTheLastUser)
{
    ASSERT_TRUE(VXSLTSupport::Init());
    ASSERT_TRUE(VXSLTSupport::Init());
    EXPECT_TRUE(VXSLTSupport::IsInitialized());
    VXSLTSupport::DeInit();
    EXPECT_TRUE(VXSLTSupport::IsInitialized());
    VXSLTSupport::DeInit();
    EXPECT_FALSE(VXSLTSupport::IsInitialized());
    // The XML library it started stays up for its other users (the test environment holds one).
    StDocument document(IXMLDomWrapper::ParseDocument(VString("<r/>")));
    EXPECT_TRUE(document != nullptr);
}
