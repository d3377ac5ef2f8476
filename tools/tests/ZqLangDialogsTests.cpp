// The internal dialog resource file written from a folder of forms and read back by the internal
// dialog database through the resource chain.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/database/VZqDatabase_dialzq.h"
#include "forms/description/VZqFormDescription.h"
#include "language/syntax/VZqTokens.h"
#include "platform/carbon/ResourceFiles.h"
#include "resources/localization/VResourceChain.h"
#include "tools/zqlang/ZqLangHarness.h"

namespace {

class DialogsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zq-dialogs-XXXXXX";
        fFolder = mkdtemp(pattern);
        std::system(("mkdir -p '" + fFolder + "/forms'").c_str());
    }
    void TearDown() override { std::system(("rm -rf '" + fFolder + "'").c_str()); }
    void Write(const std::string& name, const std::string& text) const
    {
        std::ofstream(fFolder + "/forms/" + name, std::ios::binary) << text;
    }
    bool Make(std::string& err) const
    {
        std::ostringstream errors;
        const bool made = zqlang::MakeDialogs(ZQ_RESOURCES_DIR, fFolder + "/forms", fFolder + "/Dialogs.rsrc", errors);
        err = errors.str();
        return made;
    }

    std::string fFolder;
};

std::string Form(const char* name)
{
    return std::string(R"({"name": ")") + name +
           R"(", "objects": [{"name": "bOK", "kind": "button", "action": "accept", "default": true}]})";
}

TEST_F(DialogsFile, FormsAndMethodsReachTheDialogDatabaseThroughTheChain)
{
    Write("Ask.json", Form("Ask"));
    Write("Ask.zq", "$a:=1\n$b:=$a+1\n");
    Write("A form with a name longer than thirty-one.json", Form("Long"));
    Write("notes.txt", "not a form");
    std::string err;
    ASSERT_TRUE(Make(err)) << err;

    const ResFileRefNum file = OpenResFileAtPath(fFolder + "/Dialogs.rsrc", fsRdPerm);
    ASSERT_NE(file, -1);
    qov::VRefPtr<VResourceChain> chain(new VResourceChain, false);
    chain->AddRef(file, true);
    VZqDatabase_dialzq* dialogs = VZqDatabase_dialzq::OpenForZq(chain.Get());
    ASSERT_NE(dialogs, nullptr);

    // Forms in name order, ids from 1; the method shares the id of its form.
    const std::vector<uint8_t> list = dialogs->BuildFormsList();
    ASSERT_EQ(list.size(), VZqDatabase_dialzq::kFormsListHeaderSize + 2 * VZqDatabase_dialzq::kFormsListEntrySize);
    auto entry = [&list](int n) { return list.data() + VZqDatabase_dialzq::kFormsListHeaderSize +
                                         n * VZqDatabase_dialzq::kFormsListEntrySize; };
    int32_t id = 0, method = 0;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry(0) + 1), entry(0)[0]),
              "A form with a name longer than ");
    std::memcpy(&method, entry(0) + 36, 4);
    EXPECT_EQ(method, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry(1) + 1), entry(1)[0]), "Ask");
    std::memcpy(&id, entry(1) + 32, 4);
    std::memcpy(&method, entry(1) + 36, 4);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(method, 2);

    int16_t error = 1;
    VZqTokens* tokens = dialogs->LoadTokens(2, &error);
    EXPECT_NE(tokens, nullptr);
    EXPECT_EQ(error, 0);
    if (tokens != nullptr)
        tokens->Release();
    EXPECT_EQ(dialogs->LoadTokens(1, &error), nullptr);
    EXPECT_EQ(error, -5);

    qov::VRefPtr<VZqFormDescription> form(dialogs->RetainForm(qov::VString("Ask")), false);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->GetName().ToUTF8(), "Ask");
    EXPECT_EQ(dialogs->RetainForm(qov::VString("Nothing")), nullptr);
    dialogs->Release();
}

TEST_F(DialogsFile, AMethodThatDoesNotTokeniseLeavesNoFile)
{
    Write("Ask.json", Form("Ask"));
    std::string text;
    for (int32_t i = 0; i <= kTokensMaxLines; ++i)
        text += "$a:=1\n";
    Write("Ask.zq", text);
    std::string err;
    EXPECT_FALSE(Make(err));
    EXPECT_NE(err.find("Ask"), std::string::npos) << err;
    EXPECT_FALSE(std::ifstream(fFolder + "/Dialogs.rsrc").good());
}

}  // namespace
