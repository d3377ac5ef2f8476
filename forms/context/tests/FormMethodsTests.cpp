// The methods of a form and of its objects: which runs for which event, in which order, with
// which event code, and what an error in one of them does.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "forms/context/saisierec.h"
#include "forms/description/VZqFormDescription.h"
#include "language/interpreter/ErrorDialog.h"
#include "language/interpreter/QuietEvaluation.h"
#include "language/tests/LanguageContextTest.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fenestra/VWindowMgr.h"
#include "platform/fundo/json/VJSONObject.h"

using qov::VString;

namespace {

// A form method and two buttons: b1 runs its method On Load and On Clicked, b2 only On Data
// Change; b3 has none. Each method writes its name and the event code it reads.
const char* kForm = R"({"name": "Log", "method": "FormM", "events": ["onLoad", "onClick", "onUnload", "onTimer"],
  "objects": [
  {"name": "b1", "kind": "button", "method": "B1M", "events": ["onClick", "onLoad"], "rect": [0, 0, 50, 20]},
  {"name": "b2", "kind": "button", "method": "B2M", "events": ["onDataChange"], "rect": [0, 30, 50, 50]},
  {"name": "b3", "kind": "button", "rect": [0, 60, 50, 80]}]})";

// Stands for the runtime error dialog: keeps where each error happened and answers as told.
class AnsweringErrorDialog : public IZqErrorDialogRunner {
public:
    int32_t RunErrorDialog(VErrorDialogDelegate& delegate) override
    {
        VString location;
        delegate.GetReport()->GetPropertyAsString(VString("location"), location);
        fLocations.push_back(location.ToUTF8());
        return fAnswer;
    }
    int32_t fAnswer = kErrorActionContinue;
    std::vector<std::string> fLocations;
};

class FormMethods : public LanguageContextTest {
protected:
    void SetUp() override
    {
        LanguageContextTest::SetUp();
        AddMethod("FormM", R"(vLog:=vLog+"form"+String(Form Event Code)+" ")");
        AddMethod("B1M", R"(vLog:=vLog+"b1:"+String(Form Event Code)+" ")");
        AddMethod("B2M", R"(vLog:=vLog+"b2:"+String(Form Event Code)+" ")");
        ResetLog();
    }
    void TearDown() override
    {
        delete fForm;
        qov::ReleaseRefCountable(&fDescription);
        SetErrorDialogRunner(nullptr);
        LanguageContextTest::TearDown();
    }
    void AddMethod(const char* name, const std::string& text, const std::set<std::string>& calls = {})
    {
        fRoot->AddProjectMethod(VString(name), MethodLines(text, calls));
    }
    void ResetLog()
    {
        std::vector<calcrec> clear = MethodLines(R"(vLog:="")");
        fContext->Execute(&clear, 0, 0, -1, nullptr);
        DisposeFormula(clear[0]);
    }
    std::string Log() { return EvalText("vLog"); }
    // The form opened in the test's language context (On Load has run).
    saisierec* Open(const char* json)
    {
        fDescription = VZqFormDescription::FromJSON(VString(json));
        EXPECT_NE(fDescription, nullptr);
        fForm = new saisierec(static_cast<VZqDatabase*>(nullptr), fContext, nullptr);
        fForm->LoadDetachedForm(fDescription);
        EXPECT_TRUE(fForm->Open(false));
        return fForm;
    }
    static VFormEvent Click(qov::Real x, qov::Real y, int32_t clicks = 1)
    {
        VFormEvent event;
        event.what = 1;
        event.x = x;
        event.y = y;
        event.clickCount = clicks;
        return event;
    }

    VZqFormDescription* fDescription = nullptr;
    saisierec* fForm = nullptr;
};

}  // namespace

TEST_F(FormMethods, EachEventRunsTheObjectsMethodThenTheFormsWhenTheyTakeIt)
{
    saisierec* form = Open(kForm);
    EXPECT_EQ(Log(), "b1:1 form1 ");   // On Load: the objects that take it, then the form

    struct Case {
        const char* name;
        VFormEvent event;
        const char* log;
    } cases[] = {
        {"click on b1", Click(10, 10), "b1:4 form4 "},
        {"click on b2, whose method takes no click", Click(10, 40), "form4 "},
        {"click on b3, without method", Click(10, 70), "form4 "},
        // Neither takes a double click: both receive it as a click.
        {"double click on b1", Click(10, 10, 2), "b1:4 form4 "},
        {"click outside the objects", Click(200, 200), ""},
    };
    for (const Case& c : cases) {
        ResetLog();
        EXPECT_TRUE(form->HandleEvent(c.event)) << c.name;
        EXPECT_EQ(Log(), c.log) << c.name;
    }
    ResetLog();
    form->CallCycle(kFormEventDataChange, fDescription->FindObject(VString("b2")));
    EXPECT_EQ(Log(), "b2:20 ");   // the form method does not take data changes
    EXPECT_EQ(form->GetCycleEvent(), kFormEventDataChange);

    // The timer runs the form method once its period has passed.
    ResetLog();
    form->SetTimer(-1, 0);
    form->Idle();
    EXPECT_EQ(Log(), "form27 ");

    ResetLog();
    form->Close();
    EXPECT_EQ(Log(), "form24 ");
}

TEST_F(FormMethods, AnEventNoMethodTakesRunsNothing)
{
    // The form takes no event at all; its button takes only On Data Change.
    saisierec* form = Open(R"({"name": "Quiet", "method": "FormM", "events": [],
      "objects": [{"name": "b2", "kind": "button", "method": "B2M", "events": ["onDataChange"], "rect": [0, 0, 50, 20]}]})");
    form->SetTimer(-1, 0);
    EXPECT_TRUE(form->HandleEvent(Click(10, 10)));
    form->Idle();   // no On Timer for a form that does not take it
    EXPECT_FALSE(form->NeedsTimer(0));
    form->Close();
    EXPECT_EQ(Log(), "");
}

TEST_F(FormMethods, AnErrorInAnObjectMethodGoesThroughTheErrorFlow)
{
    AnsweringErrorDialog dialog;
    SetErrorDialogRunner(&dialog);
    AddMethod("B1M", "vLog:=vLog+\"b1 \"\nnoSuchMethod\nvLog:=vLog+\"after \"", {"noSuchMethod"});
    saisierec* form = Open(kForm);
    ASSERT_EQ(dialog.fLocations.size(), 1u);   // reported once, where it happened
    EXPECT_EQ(dialog.fLocations[0], "B1M");
    EXPECT_EQ(Log(), "b1 after form1 ");       // continued: the rest of the cycle ran

    // Aborted: the method stops, and so does its cycle; the form's method does not run for it.
    dialog.fAnswer = kErrorActionAbort;
    ResetLog();
    EXPECT_TRUE(form->HandleEvent(Click(10, 10)));
    EXPECT_EQ(Log(), "b1 ");
    EXPECT_EQ(dialog.fLocations.size(), 2u);
    // The abort ended that cycle only: the next runs in full.
    ResetLog();
    EXPECT_TRUE(form->HandleEvent(Click(10, 40)));
    EXPECT_EQ(Log(), "form4 ");

    // With an on-error method, that method takes the error and no dialog shows.
    AddMethod("Catch", R"(vLog:=vLog+"caught ")");
    fContext->SetOnErrorCallback(VString("Catch"));
    fContext->SetOnErrorCallbackEnabled(true);
    ResetLog();
    EXPECT_TRUE(form->HandleEvent(Click(10, 10)));
    EXPECT_EQ(Log(), "b1 caught after form4 ");
    EXPECT_EQ(dialog.fLocations.size(), 2u);
    fContext->SetOnErrorCallbackEnabled(false);
}

TEST_F(FormMethods, TheEventTestsOfTheLanguageAnswerForTheCurrentEvent)
{
    const std::pair<const char*, const char*> tests[] = {
        {"Is Load Or Display Event", "L"}, {"Is Entry Event", "E"},         {"Is Validate Event", "V"},
        {"Is Header Event", "H"},          {"Is Printing Break Event", "B"}, {"Is Printing Footer Event", "F"},
        {"Is Outside Call Event", "O"},    {"Is Activate Event", "A"},      {"Is Deactivate Event", "D"},
    };
    std::string text;
    for (const auto& [command, letter] : tests)
        text += std::string("If (") + command + ")\nvLog:=vLog+\"" + letter + "\"\nEnd if\n";
    text += "vLog:=vLog+\" \"";
    AddMethod("FormM", text);
    saisierec* form = Open(R"({"name": "Flags", "method": "FormM", "events": [1, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 27]})");
    for (int32_t event : {3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 27})
        form->CallCycle(event, nullptr);
    // Display Detail (8) is both a display and an entry event; a double click (13) an entry event.
    EXPECT_EQ(Log(), "L V E H B F LE O A D E  ");
}

TEST_F(FormMethods, LosingTheFocusValidatesAChangedEntryFirst)
{
    AddMethod("NameM", R"(vLog:=vLog+"name"+String(Form Event Code)+" ")");
    const char* json = R"({"name": "Entry", "objects": [
      {"name": "vName", "kind": "input", "variable": "vName", "method": "NameM", "events": ["onDataChange", "onLosingFocus"],
       "rect": [0, 0, 100, 20]}]})";
    const struct {
        bool validate, edited;
        const char* log;
    } cases[] = {{true, true, "name20 name14 "}, {true, false, "name14 "}, {false, true, "name14 "}};
    for (const auto& c : cases) {
        saisierec* form = Open(json);
        ASSERT_NE(form->GetFocusedObject(), nullptr);   // the entry took the focus
        ResetLog();
        form->SetEditedTextDirty(c.edited);
        EXPECT_TRUE(form->RemoveFocus(c.validate));
        EXPECT_EQ(form->GetFocusedObject(), nullptr);
        EXPECT_EQ(Log(), c.log) << c.validate << c.edited;
        EXPECT_TRUE(form->RemoveFocus(true));   // nothing holds it any more
        delete fForm;
        fForm = nullptr;
        qov::ReleaseRefCountable(&fDescription);
    }
}

TEST_F(FormMethods, TheWindowShowsWhatTheMethodsChangedOnceTheCycleEnds)
{
    AddMethod("SetM", R"(vName:="Ann")");
    saisierec* form = Open(R"({"name": "Show", "objects": [
      {"name": "vName", "kind": "text", "variable": "vName", "rect": [0, 0, 100, 20]},
      {"name": "bSet", "kind": "button", "method": "SetM", "events": ["onClick"], "rect": [0, 30, 50, 50]}]})");
    qov::VWindowMgr::Reset();
    qov::VWindow* window = qov::VWindowMgr::CreateWindow(qov::WC_Document, 0, qov::VRect(100, 50, 300, 200));
    form->SetWindow(window);
    window->Validate();
    EXPECT_TRUE(form->HandleEvent(Click(10, 40)));
    ASSERT_EQ(window->GetContentValues().count("vName"), 1u);
    EXPECT_EQ(window->GetContentValues().at("vName").ToUTF8(), "Ann");
    EXPECT_TRUE(window->GetInvalidRegion().Intersects(qov::VRect(10, 10, 10, 5)));     // vName is redrawn
    EXPECT_FALSE(window->GetInvalidRegion().Intersects(qov::VRect(10, 35, 10, 5)));    // bSet is not
    // The same value again: nothing to redraw.
    window->Validate();
    EXPECT_TRUE(form->HandleEvent(Click(10, 40)));
    EXPECT_TRUE(window->GetInvalidRegion().IsEmpty());
    form->ForgetWindow();
    qov::VWindowMgr::Reset();
}

TEST_F(FormMethods, AMethodCalledFromAFormsMethodRunsForTheSameEvent)
{
    AddMethod("Sub", R"(vLog:=vLog+"sub"+String(Form Event Code)+" ")");
    AddMethod("FormM", "Sub\nvLog:=vLog+\"form\"+String(Form Event Code)+\" \"", {"Sub"});
    saisierec* form = Open(R"({"name": "Calls", "method": "FormM", "events": ["onLoad", "onClick"]})");
    form->CallCycle(kFormEventClicked, nullptr);
    EXPECT_EQ(Log(), "sub1 form1 sub4 form4 ");
    // Outside any form event, a method reads 0.
    ResetLog();
    std::vector<calcrec> call = MethodLines("Sub", {"Sub"});
    fContext->Execute(&call, 0, 0, -1, nullptr);
    DisposeFormula(call[0]);
    EXPECT_EQ(Log(), "sub0 ");
}

TEST_F(FormMethods, AMethodRunByNameFromAnObjectsMethodRunsForTheSameEvent)
{
    AddMethod("Sub", R"(vLog:=vLog+"sub"+String(Form Event Code)+" ")");
    AddMethod("B1M", R"(Execute Method("Sub")
vLog:=vLog+"b1:"+String(Form Event Code)+String(OK)+" ")");
    saisierec* form = Open(kForm);
    EXPECT_EQ(Log(), "sub1 b1:11 form1 ");
    ResetLog();
    EXPECT_TRUE(form->HandleEvent(Click(10, 10)));
    EXPECT_EQ(Log(), "sub4 b1:41 form4 ");
}

TEST_F(FormMethods, AnObjectsMethodRunsWithTheObjectAsSelf)
{
    const char* who = "Resolve Pointer(Self;vN;vT;vF)\nvLog:=vLog+\"%s:\"+vN+\"/\"+Self Object Name+\" \"";
    char text[128];
    for (const char* name : {"FormM", "B1M", "B2M", "B3M"}) {
        std::snprintf(text, sizeof text, who, name);
        AddMethod(name, text);
    }
    saisierec* form = Open(R"({"name": "Selves", "method": "FormM", "events": ["onClick"], "objects": [
      {"name": "b1", "kind": "button", "variable": "vB1", "method": "B1M", "events": ["onClick"], "rect": [0, 0, 50, 20]},
      {"name": "b2", "kind": "button", "variable": "vB2", "method": "B2M", "events": ["onClick"], "rect": [0, 30, 50, 50]},
      {"name": "b3", "kind": "button", "method": "B3M", "events": ["onClick"], "rect": [0, 60, 50, 80]}]})");
    struct Case {
        qov::Real y;
        const char* log;
    } cases[] = {
        {10, "B1M:vB1/b1 FormM:/ "},
        {40, "B2M:vB2/b2 FormM:/ "},
        {70, "B3M:/b3 FormM:/ "},   // an object without a variable: no pointer, but its name
    };
    for (const Case& c : cases) {
        ResetLog();
        EXPECT_TRUE(form->HandleEvent(Click(10, c.y)));
        EXPECT_EQ(Log(), c.log);
        EXPECT_EQ(fContext->GetSelfStackDepth(), 0u);
    }
}
