// Subform objects: the form a subform object shows opens and closes with its form, and a method of
// the form runs a method in the subform's form with the object as Self.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dbbinding/interface/IDBFormServices.h"
#include "dbbinding/interface/tests/DatabaseStandIn.h"
#include "forms/context/saisierec.h"
#include "language/interpreter/QuietEvaluation.h"
#include "language/tests/LanguageContextTest.h"
#include "resources/resman/VResourceInfo.h"
#include "resources/resman/tests/ResmanTestSupport.h"

using qov::VString;

namespace {

// "Orders" shows "Lines" in its subform "sub"; "Lines" shows "Notes" in "inner"; "Notes" would
// show "Orders" again, which is not opened a second time. "plain" is no subform, "broken" shows a
// form that does not exist. bGo runs GoM when clicked.
const char* kOrders = R"({"name": "Orders", "objects": [
  {"name": "bGo", "kind": "button", "method": "GoM", "events": ["onClick"], "rect": [0, 0, 50, 20]},
  {"name": "sub", "kind": "subform", "detailForm": "Lines", "variable": "vSub", "rect": [0, 30, 200, 130]},
  {"name": "plain", "kind": "button", "variable": "vPlain", "rect": [0, 140, 50, 160]},
  {"name": "broken", "kind": "subform", "detailForm": "Missing", "rect": [0, 170, 200, 200]}]})";
const char* kLines = R"({"name": "Lines", "objects": [
  {"name": "inner", "kind": "subform", "detailForm": "Notes", "variable": "vInner", "rect": [0, 0, 100, 50]}]})";
const char* kNotes = R"({"name": "Notes", "objects": [
  {"name": "back", "kind": "subform", "detailForm": "Orders", "rect": [0, 0, 100, 50]}]})";

// A database whose structure resources are a real structure file's container.
class StructureDatabase : public VZqDatabaseStandIn {
public:
    explicit StructureDatabase(CPseudoResContainer* container) : fContainer(container) {}
    CPseudoResContainer* GetStructureResources() const override { return fContainer; }

private:
    CPseudoResContainer* fContainer;
};

class SubformMethods : public LanguageContextTest {
protected:
    void SetUp() override
    {
        LanguageContextTest::SetUp();
        const std::string path = fFolder.File("Forms.ZqS");
        restest::MakeStructure(path);
        restest::FileRef file(path);
        fContainer = fManager.OpenDBZq(file.f, nullptr, false);
        ASSERT_TRUE(fContainer != nullptr);
        AddForm(3, "Orders", kOrders);
        AddForm(4, "Lines", kLines);
        AddForm(5, "Notes", kNotes);
        fDatabase = std::make_unique<StructureDatabase>(fContainer);

        const std::set<std::string> calls;
        Add("GoM", "Execute Method In Subform(vTarget;\"SubM\";vR;\"a\";7)\nvOK:=OK\nvDepthAfter:=vDepth");
        Add("SubM",
            "$0:=$1+String($2)\nSelf->:=\"self of sub\"\nvEvent:=Form Event Code\n"
            "Execute Method In Subform(\"inner\";\"InnerM\";vInnerR)\nvInnerOK:=OK\nvDepth:=1");
        Add("InnerM", "$0:=\"inner ran\"\nSelf->:=\"self of inner\"");
        Run("vTarget:=\"sub\"\nvR:=\"\"\nvOK:=-1\nvSub:=\"\"\nvInner:=\"\"\nvInnerR:=\"\"\nvInnerOK:=-1\nvEvent:=-1\n"
            "vDepth:=0\nvDepthAfter:=-1\nvPlain:=\"\"");
    }
    void TearDown() override
    {
        delete fForm;
        fForm = nullptr;
        if (fContainer != nullptr)
            fContainer->Close(false);
        fDatabase.reset();
        LanguageContextTest::TearDown();
    }
    void AddForm(qov::sLONG id, const char* name, const char* json)
    {
        const VString formName(name);
        VResourceInfo info(&formName, qov::VTime::Now());
        ASSERT_EQ(fContainer->AddResData(json, qov::sLONG(std::strlen(json)), VFormContext::kFormResourceType, id, &info,
                                         nullptr, false),
                  0);
    }
    void Add(const char* name, const std::string& text)
    {
        fRoot->AddProjectMethod(VString(name), MethodLines(text));
    }
    void Run(const std::string& text)
    {
        std::vector<calcrec> lines = MethodLines(text);
        fContext->Execute(&lines, 0, 0, -1, nullptr);
        for (calcrec line : lines)
            DisposeFormula(line);
    }
    std::string Read(const char* expression) { return EvalText(expression); }
    saisierec* OpenOrders()
    {
        fForm = new saisierec(fDatabase.get(), fContext, nullptr);
        EXPECT_TRUE(fForm->LoadForm(VCurrentForm{0, VString("Orders")}));
        EXPECT_TRUE(fForm->Open(false));
        return fForm;
    }
    void ClickGo()
    {
        VFormEvent click;
        click.what = 1;
        click.x = 10;
        click.y = 10;
        EXPECT_TRUE(fForm->HandleEvent(click));
    }

    restest::TempFolder fFolder;
    CPseudoResManager fManager;
    CPseudoResContainer* fContainer = nullptr;
    std::unique_ptr<StructureDatabase> fDatabase;
    saisierec* fForm = nullptr;
};

}  // namespace

TEST_F(SubformMethods, ASubformObjectShowsItsFormOpenedWithItsParentAndNeverItsAncestorsAgain)
{
    saisierec* form = OpenOrders();
    VFormObject* sub = form->FindObjectByName(VString("sub"));
    ASSERT_NE(sub, nullptr);
    ASSERT_TRUE(sub->IsSubform());
    VFormContext* lines = static_cast<VFormObject_Subform*>(sub)->GetSubForm();
    ASSERT_NE(lines, nullptr);
    EXPECT_TRUE(lines->GetDescription()->GetName().EqualToString(VString("Lines")));
    EXPECT_EQ(lines->GetParent(), static_cast<VFormContext*>(form));
    EXPECT_EQ(lines->GetHostObject(), sub);
    EXPECT_EQ(lines->GetLanguageContext(), fContext);

    VFormObject* inner = lines->FindObjectByName(VString("inner"));
    ASSERT_NE(inner, nullptr);
    VFormContext* notes = static_cast<VFormObject_Subform*>(inner)->GetSubForm();
    ASSERT_NE(notes, nullptr);
    // Notes would show Orders, which already shows it: that subform shows nothing.
    VFormObject* back = notes->FindObjectByName(VString("back"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(static_cast<VFormObject_Subform*>(back)->GetSubForm(), nullptr);

    EXPECT_EQ(static_cast<VFormObject_Subform*>(form->FindObjectByName(VString("broken")))->GetSubForm(), nullptr);
    EXPECT_FALSE(form->FindObjectByName(VString("plain"))->IsSubform());
    EXPECT_EQ(form->FindObjectByName(VString("nothing")), nullptr);

    // Reloading closes the forms shown before: an object kept from then shows none.
    qov::VRefPtr<VFormObject> kept(sub);
    ASSERT_TRUE(form->LoadForm(VCurrentForm{0, VString("Lines")}));
    EXPECT_EQ(static_cast<VFormObject_Subform*>(kept.Get())->GetSubForm(), nullptr);
}

TEST_F(SubformMethods, AMethodRunsInTheSubformsFormWithTheObjectAsSelf)
{
    OpenOrders();
    ClickGo();
    EXPECT_EQ(Read("String(vOK)"), "1");
    EXPECT_EQ(Read("vR"), "a7");                  // its parameters in, its result back
    EXPECT_EQ(Read("vSub"), "self of sub");       // Self was the subform object
    EXPECT_EQ(Read("String(vEvent)"), "0");               // run for no event
    // It ran in the subform's form: that form's own subform was found from it.
    EXPECT_EQ(Read("String(vInnerOK)"), "1");
    EXPECT_EQ(Read("vInnerR"), "inner ran");
    EXPECT_EQ(Read("vInner"), "self of inner");
    EXPECT_EQ(Read("String(vDepthAfter)"), "1");
    // Self was popped and the form of the cycle put back once the cycle ended.
    EXPECT_EQ(fContext->GetSelfStackDepth(), 0u);
    EXPECT_EQ(fContext->GetCurrentFormContext(), nullptr);

    // With "*" no result comes back, and the method still runs.
    Add("GoM", "Execute Method In Subform(\"sub\";\"SubM\";*;\"b\";8)\nvOK:=OK");
    Run("vR:=\"untouched\"\nvSub:=\"\"\nvOK:=-1");
    ClickGo();
    EXPECT_EQ(Read("String(vOK)"), "1");
    EXPECT_EQ(Read("vR"), "untouched");
    EXPECT_EQ(Read("vSub"), "self of sub");
}

TEST_F(SubformMethods, WithoutTheFormTheObjectOrItsSubformNothingRunsAndOKIsZero)
{
    OpenOrders();
    for (const char* target : {"nothing", "plain", "broken"}) {
        Run(std::string("vTarget:=\"") + target + "\"\nvOK:=-1\nvR:=\"untouched\"\nvPlain:=\"\"");
        ClickGo();
        EXPECT_EQ(Read("String(vOK)"), "0") << target;
        EXPECT_EQ(Read("vR"), "untouched") << target;
        EXPECT_EQ(Read("vPlain"), "") << target;
        EXPECT_EQ(Read("String(vDepthAfter)"), "0") << target;   // SubM did not run
        EXPECT_EQ(fContext->GetSelfStackDepth(), 0u) << target;
    }
    // Outside any form's cycle there is no current form.
    Run("vOK:=-1\nExecute Method In Subform(\"sub\";\"SubM\";vR;\"a\";7)\nvOK:=OK");
    EXPECT_EQ(Read("String(vOK)"), "0");
    EXPECT_EQ(Read("vR"), "untouched");
}
