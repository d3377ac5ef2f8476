// Dialogs: window kinds, the delegate timer, modal runs answered headlessly, refused ends, closing,
// variables and plug-in areas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dialogs/VZqDialog.h"
#include "platform/fenestra/VWindowMgr.h"

using namespace qov;

namespace {

VZqFormDescription* Form(const char* inSizingX, const char* inSizingY)
{
    std::string text = std::string(R"({"name": "Ask", "windowSizingX": ")") + inSizingX +
                       R"(", "windowSizingY": ")" + inSizingY + R"(", "objects": [
        {"name": "vName", "kind": "input", "variable": "vName"},
        {"name": "bOther", "kind": "button", "variable": "bOther"},
        {"name": "cKeep", "kind": "checkbox", "variable": "cKeep"},
        {"name": "bCancel", "kind": "button", "variable": "bCancel", "action": "cancel"},
        {"name": "bOK", "kind": "button", "variable": "bOK", "action": "accept", "default": true}]})";
    return VZqFormDescription::FromJSON(VString(text.c_str()));
}

struct Recorder : public IZqDialogDelegate {
    int fRefusals = 0;
    int fValidations = 0;
    int fTimers = 0;
    bool fAcceptPlugIns = true;
    std::vector<std::string> fCalls;
    bool DoDialogCanValidate(VZqDialog*) override
    {
        ++fValidations;
        return fValidations > fRefusals;
    }
    void DoDialogDelegateTimer(VZqDialog*) override { ++fTimers; }
    void DoDialogWillShow(VZqDialog*) override { fCalls.push_back("willShow"); }
    void DoDialogWillClose(VZqDialog*) override { fCalls.push_back("willClose"); }
    void DoDialogValidated(VZqDialog*) override { fCalls.push_back("validated"); }
    void DoDialogCanceled(VZqDialog*) override { fCalls.push_back("canceled"); }
    void DoDialogClosed(VZqDialog*) override { fCalls.push_back("closed"); }
    void DoDialogDestroyed(VZqDialog*) override { fCalls.push_back("destroyed"); }
    void DoUserAction(VZqDialog*, const VString& object, const VString&) override
    {
        fCalls.push_back("action " + object.ToUTF8());
    }
    bool DoCreatePlugIn(VZqDialog*, const VString&, int32_t) override { return fAcceptPlugIns; }
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VWindowMgr::Reset();
        VZqDialog::ClearHeadlessAnswers();
    }
    void TearDown() override
    {
        VZqDialog::ClearHeadlessAnswers();
        VWindowMgr::Reset();
    }
    VZqDialog* Make(const char* x = "fixed", const char* y = "fixed")
    {
        VRefPtr<VZqFormDescription> form;
        form.Adopt(Form(x, y));
        return VZqDialog::Create(form.Get(), &fDelegate);
    }
    Recorder fDelegate;
};

TEST(DialogKinds, MapToModesWindowTypesAndOptions)
{
    struct Case { long kind; int32_t level; bool resizable; int32_t mode, type; uint32_t added; };
    const Case cases[] = {
        {0, 0, true, 0, 8, 0x4},     {0, 4, true, 0, 0, 0},      {1, 0, false, 1, 5, 0},
        {1, 0, true, 1, 0, 0},       {2, 0, true, 2, 1990, 0x4}, {2, 0, false, 2, 1984, 0x4},
        {3, 0, true, 0, 4, 0x4},     {3, 4, true, 0, 0, 0},      {4, 0, true, 2, 1984, 0},
        {5, 0, true, 3, 2, 0},       {6, 0, true, 4, 32, 0},     {9, 0, true, 2, 1984, 0},
    };
    for (const Case& c : cases) {
        int32_t mode = -1, type = -1;
        uint32_t added = 99;
        VZqDialog::MapWindowKind(c.kind, c.level, c.resizable, mode, type, added);
        EXPECT_EQ(mode, c.mode) << c.kind << "/" << c.level;
        EXPECT_EQ(type, c.type) << c.kind << "/" << c.level;
        EXPECT_EQ(added, c.added) << c.kind << "/" << c.level;
    }
}

TEST_F(DialogTest, AModalDialogOfAFixedSizeFormUsesWindowType5)
{
    struct Case { const char* x; const char* y; int32_t type; };
    for (Case c : {Case{"fixed", "fixed", 5}, Case{"fixed", "variable", 0}, Case{"variable", "fixed", 0}}) {
        VZqDialog* dialog = Make(c.x, c.y);
        ASSERT_TRUE(dialog->Show(1, 0));
        EXPECT_EQ(dialog->GetWindowType(), c.type) << c.x << " " << c.y;
        ASSERT_TRUE(dialog->GetWindow() != nullptr);
        EXPECT_TRUE(dialog->IsVisible());
        EXPECT_EQ(dialog->GetWindow()->GetClass(), WC_MovableModal);
        sLONG8 stored = -1;
        EXPECT_TRUE(dialog->GetWindow()->GetProperty('ZqDl', 'WTyp', stored));
        EXPECT_EQ(stored, c.type);
        VZqDialog::CloseAndRelease(dialog, false);
        EXPECT_EQ(dialog, nullptr);
    }
    EXPECT_TRUE(VWindowMgr::GetWindows().empty());
}

TEST_F(DialogTest, TheDelegateTimerFiresAfterItsPeriodHasPassed)
{
    VZqDialog* dialog = Make();
    EXPECT_EQ(dialog->StartDelegateTimer(30, 1000), 0);
    EXPECT_FALSE(dialog->CallDelegateTimerIfNecessary(1030));   // exactly the period: not yet
    EXPECT_TRUE(dialog->CallDelegateTimerIfNecessary(1031));
    EXPECT_FALSE(dialog->CallDelegateTimerIfNecessary(1050));   // measured from the last firing
    EXPECT_TRUE(dialog->CallDelegateTimerIfNecessary(1000));    // a clock that went back 31 ticks
    EXPECT_EQ(fDelegate.fTimers, 2);

    EXPECT_EQ(dialog->StartDelegateTimer(-1, 1000), 30);
    for (uint32_t now : {1000u, 1000u, 1001u})
        EXPECT_TRUE(dialog->CallDelegateTimerIfNecessary(now));
    dialog->StartDelegateTimer(0);
    for (uint32_t now : {1000u, 100000u})
        EXPECT_FALSE(dialog->CallDelegateTimerIfNecessary(now));
    EXPECT_EQ(fDelegate.fTimers, 5);
    dialog->Release();
}

TEST_F(DialogTest, ARefusedValidationKeepsTheLoopRunningUntilTheDelegateAgrees)
{
    fDelegate.fRefusals = 2;
    VZqDialog* dialog = Make();
    ASSERT_TRUE(dialog->Show(1, 0));
    dialog->RunEventLoop();   // answered by the default button, three times
    EXPECT_EQ(fDelegate.fValidations, 3);
    EXPECT_TRUE(dialog->IsValidated());
    EXPECT_FALSE(dialog->IsCanceled());
    EXPECT_EQ(dialog->GetLong(VString("bOK")), 1);
    VZqDialog::CloseAndRelease(dialog, false);
    const std::vector<std::string> expected = {"willShow", "action bOK", "action bOK", "action bOK",
                                               "willClose", "validated", "closed", "destroyed"};
    EXPECT_EQ(fDelegate.fCalls, expected);
}

TEST_F(DialogTest, QueuedAnswersDriveTheRunAndAreWrittenToTheTranscript)
{
    std::vector<std::string> transcript;
    VWindowMgr::SetTranscript([&](const std::string& line) { transcript.push_back(line); });
    VZqDialog* dialog = Make();
    dialog->SetString(VString("vName"), VString("Ada"));
    ASSERT_TRUE(dialog->Show(1, 0));
    for (const char* answer : {"nothing", "bOther", "bCancel"})
        VZqDialog::QueueHeadlessAnswer(VString(answer));
    dialog->RunEventLoop();
    EXPECT_TRUE(dialog->IsCanceled());
    EXPECT_EQ(dialog->GetLong(VString("bOther")), 1);
    EXPECT_EQ(dialog->GetLong(VString("bOK")), 0);
    VString name;
    dialog->GetString(VString("vName"), name);
    EXPECT_TRUE(name.EqualToString(VString("Ada")));
    VZqDialog::CloseAndRelease(dialog, false);
    VWindowMgr::SetTranscript(nullptr);
    auto has = [&](const std::string& line) {
        return std::find(transcript.begin(), transcript.end(), line) != transcript.end();
    };
    EXPECT_TRUE(has("dialog Ask has no object nothing"));
    EXPECT_TRUE(has("dialog Ask answered bOther"));
    EXPECT_TRUE(has("dialog Ask answered bCancel"));
    EXPECT_EQ(fDelegate.fCalls[fDelegate.fCalls.size() - 3], "canceled");
}

TEST_F(DialogTest, EachClickOnACheckBoxTurnsItOverWhileAButtonStaysClicked)
{
    VZqDialog* dialog = Make();
    ASSERT_TRUE(dialog->Show(1, 0));
    for (const char* answer : {"cKeep", "cKeep", "cKeep", "bOther", "bOther", "bOK"})
        VZqDialog::QueueHeadlessAnswer(VString(answer));
    dialog->RunEventLoop();
    EXPECT_TRUE(dialog->IsValidated());
    EXPECT_EQ(dialog->GetLong(VString("cKeep")), 1);    // three clicks: on, off, on
    EXPECT_EQ(dialog->GetLong(VString("bOther")), 1);
    VZqDialog::CloseAndRelease(dialog, false);

    // A check box shown checked is cleared by one click.
    dialog = Make();
    dialog->SetLong(VString("cKeep"), 1);
    ASSERT_TRUE(dialog->Show(1, 0));
    for (const char* answer : {"cKeep", "bOK"})
        VZqDialog::QueueHeadlessAnswer(VString(answer));
    dialog->RunEventLoop();
    EXPECT_EQ(dialog->GetLong(VString("cKeep")), 0);
    VZqDialog::CloseAndRelease(dialog, false);
}

// A variable nobody set reads as its object's empty value: text for an entry area, 0 for a button.
TEST_F(DialogTest, UntouchedVariablesReadAsTheirObjectsEmptyValue)
{
    VZqDialog* dialog = Make();
    ASSERT_TRUE(dialog->Show(1, 0));
    VZqDialog::QueueHeadlessAnswer(VString("bOK"));
    dialog->RunEventLoop();
    VString name("unread");
    dialog->GetString(VString("vName"), name);
    EXPECT_TRUE(name.IsEmpty()) << name.ToUTF8();
    EXPECT_EQ(dialog->GetLong(VString("vName")), 0);
    VString other;
    dialog->GetString(VString("bOther"), other);
    EXPECT_EQ(other.ToUTF8(), "0");
    EXPECT_EQ(dialog->GetLong(VString("bOK")), 1);
    VZqDialog::CloseAndRelease(dialog, false);
}

TEST_F(DialogTest, AClickedRadioButtonTurnsOffTheOthersOfItsGroupOnly)
{
    VRefPtr<VZqFormDescription> form;
    form.Adopt(VZqFormDescription::FromJSON(VString(R"({"name": "Pick", "objects": [
        {"name": "rA", "kind": "radio", "radioGroup": "g", "variable": "rA"},
        {"name": "rB", "kind": "radio", "radioGroup": "g", "variable": "rB"},
        {"name": "rC", "kind": "radio", "radioGroup": "g", "variable": "rC"},
        {"name": "sX", "kind": "radio", "radioGroup": "h", "variable": "sX"},
        {"name": "sY", "kind": "radio", "radioGroup": "h", "variable": "sY"},
        {"name": "lone", "kind": "radio", "variable": "lone"},
        {"name": "cKeep", "kind": "checkbox", "radioGroup": "g", "variable": "cKeep"},
        {"name": "bOK", "kind": "button", "variable": "bOK", "action": "accept", "default": true}]})")));
    ASSERT_NE(form.Get(), nullptr);
    struct Case {
        std::vector<const char*> clicks;
        long rA, rB, rC, sX, sY, lone, cKeep;
    } cases[] = {
        // rA and sX start on, as do lone and cKeep.
        {{}, 1, 0, 0, 1, 0, 1, 1},
        {{"rB"}, 0, 1, 0, 1, 0, 1, 1},
        {{"rC", "rA"}, 1, 0, 0, 1, 0, 1, 1},
        {{"sY", "rC"}, 0, 0, 1, 0, 1, 1, 1},
        {{"rB", "rB"}, 0, 1, 0, 1, 0, 1, 1},   // a second click leaves it on
        {{"lone", "sY"}, 1, 0, 0, 0, 1, 1, 1},
    };
    for (const Case& c : cases) {
        VZqDialog* dialog = VZqDialog::Create(form.Get(), &fDelegate);
        for (const char* on : {"rA", "sX", "lone", "cKeep"})
            dialog->SetLong(VString(on), 1);
        ASSERT_TRUE(dialog->Show(1, 0));
        std::string trail;
        for (const char* click : c.clicks) {
            VZqDialog::QueueHeadlessAnswer(VString(click));
            trail += std::string(click) + " ";
        }
        VZqDialog::QueueHeadlessAnswer(VString("bOK"));
        dialog->RunEventLoop();
        EXPECT_TRUE(dialog->IsValidated()) << trail;
        const long seen[] = {dialog->GetLong(VString("rA")),   dialog->GetLong(VString("rB")),
                                dialog->GetLong(VString("rC")),   dialog->GetLong(VString("sX")),
                                dialog->GetLong(VString("sY")),   dialog->GetLong(VString("lone")),
                                dialog->GetLong(VString("cKeep"))};
        const long expected[] = {c.rA, c.rB, c.rC, c.sX, c.sY, c.lone, c.cKeep};
        for (size_t i = 0; i < 7; ++i)
            EXPECT_EQ(seen[i], expected[i]) << "after " << trail << "value " << i;
        VZqDialog::CloseAndRelease(dialog, false);
    }
}

TEST_F(DialogTest, ADisabledButtonDoesNotAnswer)
{
    VZqDialog* dialog = Make();
    dialog->SetEnabled(VString("bOK"), false);
    EXPECT_FALSE(dialog->IsEnabled(VString("bOK")));
    dialog->Show(1, 0);
    VZqDialog::QueueHeadlessAnswer(VString("bOK"));
    dialog->ProcessNextEvent();
    EXPECT_FALSE(dialog->IsValidated());
    EXPECT_EQ(dialog->GetLong(VString("bOK")), 0);
    // With nothing queued, a disabled default button leaves nothing to answer: the run ends canceled.
    dialog->RunEventLoop();
    EXPECT_TRUE(dialog->IsCanceled());
    VZqDialog::CloseAndRelease(dialog, false);
}

TEST_F(DialogTest, CloseOfADialogNeverShownDoesNothingAndShowingTwiceListsItOnce)
{
    VZqDialog* dialog = Make();
    dialog->Close(false);
    EXPECT_TRUE(fDelegate.fCalls.empty());
    dialog->Show(0, 0);
    VWindow* window = dialog->GetWindow();
    dialog->Show(0, 0);
    EXPECT_EQ(dialog->GetWindow(), window);
    EXPECT_EQ(VWindowMgr::GetWindows().size(), 1u);
    VZqDialog* found = VZqDialog::RetainDialogByWindow(window);
    EXPECT_EQ(found, dialog);
    found->Release();
    // The modeless path: the accepting button closes the dialog from its handler.
    dialog->HandleEvent(VString("bOK"));
    EXPECT_EQ(VZqDialog::RetainDialogByWindow(window), nullptr);
    EXPECT_TRUE(VWindowMgr::GetWindows().empty());
    EXPECT_EQ(std::count(fDelegate.fCalls.begin(), fDelegate.fCalls.end(), "willShow"), 1);
    EXPECT_EQ(std::count(fDelegate.fCalls.begin(), fDelegate.fCalls.end(), "closed"), 1);
    dialog->Release();   // the caller's reference was the last one
    EXPECT_EQ(fDelegate.fCalls.back(), "destroyed");
}

TEST_F(DialogTest, PlugInAreasNeedADelegateThatAcceptsThem)
{
    VZqDialog* dialog = Make();
    dialog->NewPlugIn(VString("area"));
    EXPECT_EQ(dialog->InitPlugInArea(VString("unbound")), VZqDialog::kPlugInRefused);
    int32_t key = dialog->InitPlugInArea(VString("area"));
    EXPECT_EQ(key & 0x18000000, 0x18000000);
    EXPECT_NE(key & 0xFFF, 0);
    EXPECT_TRUE(VZqDialog::IsPlugInKeyInUse(key));
    dialog->ReleasePlugInArea(VString("area"));
    EXPECT_FALSE(VZqDialog::IsPlugInKeyInUse(key));
    fDelegate.fAcceptPlugIns = false;
    EXPECT_EQ(dialog->InitPlugInArea(VString("area")), VZqDialog::kPlugInRefused);
    dialog->Release();

    VRefPtr<VZqFormDescription> form;
    form.Adopt(Form("fixed", "fixed"));
    VZqDialog* alone = VZqDialog::Create(form.Get(), nullptr);
    alone->NewPlugIn(VString("area"));
    EXPECT_EQ(alone->InitPlugInArea(VString("area")), VZqDialog::kPlugInRefused);
    alone->Release();
}

}  // namespace

namespace {

// A form that asks to hear of its close box, and stays open when told.
struct StaysOpen : public Recorder {
    bool DoNeedCallCycleForCloseBox(VZqDialog*) override { return true; }
    void DoUserCloseWindow(VZqDialog*) override { fCalls.push_back("closeBox"); }
};

}  // namespace

TEST_F(DialogTest, AutoCloseClosesTheModelessDialogsOfTheProcess)
{
    VZqDialog* modeless = Make();
    modeless->Show(VZqDialog::kDocumentWindow, 0);
    VZqDialog* modal = Make();
    modal->Show(VZqDialog::kModalDialog, 0);
    StaysOpen stays;
    VRefPtr<VZqFormDescription> form;
    form.Adopt(Form("fixed", "fixed"));
    VZqDialog* asking = VZqDialog::Create(form.Get(), &stays);
    asking->Show(VZqDialog::kDocumentWindow, 0);
    ASSERT_EQ(VWindowMgr::GetWindows().size(), 3u);

    // Without force the asking dialog is told of its close box and stays: not all closed.
    EXPECT_FALSE(CloseAutoCloseModelessDialogs(false));
    EXPECT_EQ(std::count(stays.fCalls.begin(), stays.fCalls.end(), "closeBox"), 1);
    EXPECT_EQ(std::count(fDelegate.fCalls.begin(), fDelegate.fCalls.end(), "closed"), 1);
    EXPECT_EQ(VWindowMgr::GetWindows().size(), 2u);
    // With force it goes too; the modal dialog is not one of them.
    EXPECT_TRUE(CloseAutoCloseModelessDialogs(true));
    EXPECT_EQ(std::count(stays.fCalls.begin(), stays.fCalls.end(), "closed"), 1);
    ASSERT_EQ(VWindowMgr::GetWindows().size(), 1u);
    EXPECT_EQ(VWindowMgr::GetWindows().front(), modal->GetWindow());
    modal->Close(false);
    for (VZqDialog* dialog : {modeless, modal, asking})
        dialog->Release();
}
