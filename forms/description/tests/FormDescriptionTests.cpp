// Form descriptions: objects, sizing, the default button, refused texts, a form stored as a resource.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "forms/description/VZqFormDescription.h"
#include "resources/resman/tests/ResmanTestSupport.h"

using namespace qov;

namespace {

const char* kForm = R"({"name": "Confirm", "windowSizingX": "fixed", "windowSizingY": "fixed",
  "objects": [ {"name": "tMessage", "kind": "text", "variable": "vMessage"},
               {"name": "bCancel", "kind": "button", "variable": "bCancel", "action": "cancel"},
               {"name": "bOK", "kind": "button", "variable": "bOK", "action": "accept"} ]})";

TEST(FormDescription, ReadsNameSizingObjectsAndTheDefaultButton)
{
    VRefPtr<VZqFormDescription> form;
    form.Adopt(VZqFormDescription::FromJSON(VString(kForm)));
    ASSERT_TRUE(form.Get() != nullptr);
    EXPECT_TRUE(form->GetName().EqualToString(VString("Confirm")));
    EXPECT_TRUE(form->IsFixedWidth() && form->IsFixedHeight());
    EXPECT_FALSE(form->IsResizable());
    ASSERT_EQ(form->GetObjects().size(), 3u);
    const auto* message = form->FindObject(VString("tMessage"));
    ASSERT_TRUE(message != nullptr);
    EXPECT_TRUE(message->fVariable.EqualToString(VString("vMessage")));
    EXPECT_EQ(form->FindObject(VString("bCancel"))->fAction, VZqFormDescription::kCancel);
    // No button is marked: the accepting one answers.
    ASSERT_TRUE(form->GetDefaultButton() != nullptr);
    EXPECT_TRUE(form->GetDefaultButton()->fName.EqualToString(VString("bOK")));
}

TEST(FormDescription, RefusesBadTexts)
{
    for (const char* text : {"[1, 2]", "{\"objects\": [{\"kind\": \"button\"}]}",
                             "{\"objects\": [{\"name\": \"a\"}, {\"name\": \"a\"}]}", "{\"objects\": [3]}", "{"}) {
        VString error;
        EXPECT_EQ(VZqFormDescription::FromJSON(VString(text), &error), nullptr) << text;
        EXPECT_FALSE(error.IsEmpty()) << text;
    }
}

TEST(FormDescription, LoadsFromAResource)
{
    restest::TempFolder folder;
    std::string path = folder.File("Forms.ZqS");
    restest::MakeStructure(path);
    CPseudoResManager manager;
    restest::FileRef file(path);
    CPseudoResDBZq* container = manager.OpenDBZq(file.f, nullptr, false);
    ASSERT_TRUE(container != nullptr);
    ASSERT_EQ(container->AddResData(kForm, sLONG(std::strlen(kForm)), 'FOZq', 20, nullptr, nullptr, false), 0);
    VRefPtr<VZqFormDescription> form;
    form.Adopt(VZqFormDescription::FromResource(*container, 'FOZq', 20));
    ASSERT_TRUE(form.Get() != nullptr);
    EXPECT_TRUE(form->GetName().EqualToString(VString("Confirm")));
    EXPECT_EQ(VZqFormDescription::FromResource(*container, 'FOZq', 21), nullptr);
    container->Close(false);
}

}  // namespace
