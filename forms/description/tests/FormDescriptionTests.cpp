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

TEST(FormDescription, ReadsMethodsAndTheEventsTheyTake)
{
    using Events = VZqFormDescription::EventSet;
    auto bit = [](int event) { return Events(1) << event; };
    struct Case {
        const char* name;
        const char* events;   // the "events" key of the form and of its object, or none
        Events form, object;
    } cases[] = {
        {"no key: the form's default set, none for the object", nullptr, 0x0800D80A, 0},
        {"an empty array", R"("events": [])", 0, 0},
        {"names and numbers; unknown, out of range and fractional ones left out",
         R"("events": ["onLoad", 4, 60, 0, 2.5, "onNothing"])", bit(1) | bit(4), bit(1) | bit(4)},
        {"55 only by its number, 59 the last", R"("events": [55, "onScroll", "onDeleteAction"])",
         bit(55) | bit(59) | bit(58), bit(55) | bit(59) | bit(58)},
        {"no array", R"("events": "onLoad")", 0x0800D80A, 0},
    };
    for (const Case& c : cases) {
        const std::string events = c.events != nullptr ? std::string(c.events) + ", " : std::string();
        const std::string json = R"({"name": "F", )" + events + R"("method": "FormMethod", "objects": [{"name": "b", )" +
                                 events + R"("method": "ObjectMethod"}, {"name": "c"}]})";
        VRefPtr<VZqFormDescription> form;
        form.Adopt(VZqFormDescription::FromJSON(VString(json.c_str())));
        ASSERT_TRUE(form.Get() != nullptr) << c.name;
        EXPECT_EQ(form->GetEvents(), c.form) << c.name;
        EXPECT_EQ(form->GetObjects()[0].fEvents, c.object) << c.name;
        EXPECT_EQ(form->GetMethod().ToUTF8(), "FormMethod");
        EXPECT_EQ(form->GetObjects()[0].fMethod.ToUTF8(), "ObjectMethod");
        EXPECT_TRUE(form->GetObjects()[1].fMethod.IsEmpty());
        EXPECT_EQ(form->GetObjects()[1].fEvents, 0u);
    }
    EXPECT_EQ(VZqFormDescription::GetEventNumber(VString("onCloseBox")), 22);
    EXPECT_EQ(VZqFormDescription::GetEventName(27).ToUTF8(), "onTimer");
    EXPECT_TRUE(VZqFormDescription::GetEventName(55).IsEmpty());
}

}  // namespace
