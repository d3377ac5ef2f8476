// Type identifiers: extensions and MIME types both ways, conformance, registration, descriptions.
#include <gtest/gtest.h>

#include "platform/markon/uti/VUTIManager.h"

using namespace qov;

namespace {

class UTIManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(VUTIManager::Init());
        fManager = VUTIManager::Get();
        ASSERT_NE(nullptr, fManager);
    }
    void TearDown() override { VUTIManager::DeInit(); }
    VUTIManager* fManager = nullptr;
};

}  // namespace

TEST_F(UTIManagerTest, ApplicationKindsAndPublicTypesBothWays)
{
    struct Case {
        const char* extension;
        const char* identifier;
    };
    const Case cases[] = {
        {"ZqD", "com.zq.zq.data-file"},       {".zqd", "com.zq.zq.data-file"},
        {"ZqB", "com.zq.zq.interpreted-structure-file"},
        {"ZqPreferences", "com.zq.zq.preferences"}, {"ZqLink", "com.zq.zq.database-shortcut"},
        {"zqie", "com.zq.zq.importExportFile"}, {"slk", "com.zq.foreign-types.sylk"},
        {"xml", "public.xml"},                {"JPEG", "public.jpeg"}, {"sql", "public.sql"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        VString identifier;
        ASSERT_TRUE(fManager->GetTypeForExtension(VString(c.extension), identifier));
        EXPECT_EQ(std::string(c.identifier), identifier.ToUTF8());
    }
    VString extension, mime, identifier;
    EXPECT_TRUE(fManager->GetPreferredExtension(VString("com.zq.zq.labelFile"), extension));
    EXPECT_EQ("zqlb", extension.ToUTF8());
    EXPECT_TRUE(fManager->GetPreferredMIMEType(VString("public.xml"), mime));
    EXPECT_EQ("application/xml", mime.ToUTF8());
    EXPECT_TRUE(fManager->GetTypeForMIMEType(VString("TEXT/XML"), identifier));
    EXPECT_EQ("public.xml", identifier.ToUTF8());
    EXPECT_FALSE(fManager->GetTypeForExtension(VString("nosuchext"), identifier));
    EXPECT_FALSE(fManager->GetTypeForExtension(VString(""), identifier));
    EXPECT_FALSE(fManager->GetPreferredExtension(VString("com.zq.zq.list"), extension));   // declared, no extension
}

TEST_F(UTIManagerTest, ConformanceFollowsParents)
{
    EXPECT_TRUE(fManager->ConformsTo(VString("com.zq.zq.compiled-structure-file"), VString("com.zq.zq.structure-file")));
    EXPECT_TRUE(fManager->ConformsTo(VString("com.zq.zq.preferences"), VString("public.text")));
    EXPECT_TRUE(fManager->ConformsTo(VString("public.png"), VString("public.data")));
    EXPECT_TRUE(fManager->ConformsTo(VString("public.xml"), VString("public.xml")));
    EXPECT_FALSE(fManager->ConformsTo(VString("public.data"), VString("public.xml")));
    EXPECT_FALSE(fManager->ConformsTo(VString("com.zq.zq.data-file"), VString("public.text")));
    EXPECT_FALSE(fManager->ConformsTo(VString("unknown.type"), VString("public.data")));

    // Declarations that loop do not hang the question.
    VUTIDeclaration a, b;
    a.fIdentifier = VString("test.loop-a");
    a.fConformsTo = {VString("test.loop-b")};
    b.fIdentifier = VString("test.loop-b");
    b.fConformsTo = {VString("test.loop-a")};
    fManager->RegisterType(a);
    fManager->RegisterType(b);
    EXPECT_FALSE(fManager->ConformsTo(VString("test.loop-a"), VString("public.data")));
    EXPECT_TRUE(fManager->ConformsTo(VString("test.loop-a"), VString("test.loop-b")));
}

TEST_F(UTIManagerTest, RegisteredTypesAndDescriptions)
{
    VUTIDeclaration type;
    type.fIdentifier = VString("com.example.report");
    type.fConformsTo = {VString("public.json")};
    type.fExtensions = {VString("rpt")};
    type.fDescription = VString("Report");
    fManager->RegisterType(type);
    VString identifier, description;
    EXPECT_TRUE(fManager->GetTypeForExtension(VString("RPT"), identifier));
    EXPECT_EQ("com.example.report", identifier.ToUTF8());
    EXPECT_TRUE(fManager->ConformsTo(identifier, VString("public.text")));
    EXPECT_TRUE(fManager->GetDescription(identifier, description));
    EXPECT_EQ("Report", description.ToUTF8());
    EXPECT_FALSE(fManager->GetDescription(VString("com.example.none"), description));
}
