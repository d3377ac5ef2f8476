// The standard alerts and questions answered headlessly, their transcript, and the standard dialog
// delegate run from a preemptive thread through the user-interface task.
#include <gtest/gtest.h>

#include "app/dialogs/tests/HeadlessDialogRun.h"

#include "app/dialogs/tests/DialogFormsFixture.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "app/dialogs/ZqStandardDialogs.h"
#include "app/menus/native/ZqNativeWindows.h"
#include "app/processes/VZqScheduler.h"
#include "app/windows/ZqProcessWindows.h"
#include "platform/fenestra/VScreen.h"
#include "platform/fenestra/VWindowMgr.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/fundo/tasks/VTask.h"

using qov::VJSONValue;
using qov::VString;

namespace {

class StandardDialogs : public ::testing::Test, protected HeadlessDialogRun {
protected:
    void SetUp() override
    {
        StartHeadlessRun();
    }
    void TearDown() override
    {
        StopHeadlessRun();
    }
    DialogForms fForms;
};

}  // namespace

TEST_F(StandardDialogs, ConfirmationsAreAnsweredByTheScriptOrTheDefaultButton)
{
    Answer({"bCancel"});
    EXPECT_FALSE(DoConfirm(VString("Delete the record?"), nullptr, nullptr, nullptr));
    EXPECT_TRUE(Logged("dialog doconfirm opened"));
    EXPECT_TRUE(Logged("dialog doconfirm mess0: Delete the record?"));
    EXPECT_TRUE(Logged("dialog doconfirm answered bCancel"));
    EXPECT_TRUE(Logged("dialog doconfirm canceled"));
    EXPECT_TRUE(DoConfirm(VString("Again?"), nullptr, nullptr, nullptr));   // the default button
    EXPECT_TRUE(Logged("dialog doconfirm answered bOK"));

    EXPECT_TRUE(daccord(nullptr, VString("Proceed?")));
    EXPECT_TRUE(Logged("dialog daccord mess0: Proceed?"));
    Answer({"bCancel"});
    EXPECT_FALSE(daccord(nullptr, VString("Proceed?")));
    EXPECT_TRUE(qov::VWindowMgr::GetWindows().empty());   // every dialog closed its window
}

TEST_F(StandardDialogs, QuestionsGiveBackTheirTextAsTheirRulesSay)
{
    VString text("first");
    Answer({"Ent0=edited", "bCancel"});
    EXPECT_FALSE(ask3(VString("Name?"), text, nullptr, nullptr, nullptr));
    EXPECT_EQ(text.ToUTF8(), "edited");   // also when cancelled

    VString request("first");
    Answer({"os_request=edited", "bCancel"});
    EXPECT_FALSE(Ask(VString("Title"), VString("Comment"), request, nullptr));
    EXPECT_EQ(request.ToUTF8(), "first");
    Answer({"os_request=edited", "bOK"});
    EXPECT_TRUE(Ask(VString("Title"), VString("Comment"), request, nullptr));
    EXPECT_EQ(request.ToUTF8(), "edited");
}

TEST_F(StandardDialogs, TheNoMoreBoxCountsOnlyWhenOffered)
{
    Answer({"bNoMore", "bOK"});
    EXPECT_TRUE(attention(VString("Careful"), nullptr, true));
    Answer({"bNoMore", "bOK"});
    EXPECT_FALSE(attention(VString("Careful"), nullptr, false));
    EXPECT_FALSE(attention(VString("Careful"), nullptr, true));   // not checked
    EXPECT_TRUE(Logged("dialog attention mess0: Careful"));
}

TEST_F(StandardDialogs, TheDelegateExchangesItsValuesAndRetitlesOnlyByStrings)
{
    struct Titles : VStandardDialogDelegate {
        using VStandardDialogDelegate::VStandardDialogDelegate;
        std::string fOK, fCancel;
        void DoDialogWillShow(VZqDialog* inDialog) override
        {
            VStandardDialogDelegate::DoDialogWillShow(inDialog);
            fOK = inDialog->GetObjectTitle(VString("bOK")).ToUTF8();
            fCancel = inDialog->GetObjectTitle(VString("bCancel")).ToUTF8();
        }
    };
    Titles delegate(VString("Ask2"));
    delegate.GetValues()->SetProperty(VString("mess0"), VJSONValue("Your name?"));
    delegate.GetValues()->SetProperty(VString("Ent0"), VJSONValue("Ada"));
    delegate.GetValues()->SetProperty(VString("bOK"), VJSONValue("Save"));
    delegate.GetValues()->SetProperty(VString("bCancel"), VJSONValue(2.0));   // no title: a number
    delegate.GetValues()->SetProperty(VString("flag"), VJSONValue::MakeBool(false));
    Answer({"Ent0=Grace", "bOK"});
    EXPECT_TRUE(delegate.RunModal(nullptr));
    EXPECT_EQ(delegate.fOK, "Save");
    EXPECT_EQ(delegate.fCancel, "Cancel");
    EXPECT_EQ(delegate.GetValues()->GetProperty(VString("Ent0")).GetString().ToUTF8(), "Grace");
    EXPECT_TRUE(delegate.GetValues()->GetProperty(VString("flag")).IsBool());
    EXPECT_TRUE(delegate.GetValues()->GetProperty(VString("bCancel")).IsNumber());

    Answer({"Ent0=Linus", "bCancel"});
    EXPECT_FALSE(delegate.RunModal(nullptr));   // cancelled: nothing written back
    EXPECT_EQ(delegate.GetValues()->GetProperty(VString("Ent0")).GetString().ToUTF8(), "Grace");
}

TEST_F(StandardDialogs, ALongerOKTitleMovesCancelLeftByTheSameGrowth)
{
    struct Geometry : VStandardDialogDelegate {
        using VStandardDialogDelegate::VStandardDialogDelegate;
        int32_t fOK[4] = {}, fCancel[4] = {};
        void DoDialogWillShow(VZqDialog* inDialog) override
        {
            VStandardDialogDelegate::DoDialogWillShow(inDialog);
            inDialog->GetObjectRect(VString("bOK"), fOK);
            inDialog->GetObjectRect(VString("bCancel"), fCancel);
        }
    };
    Geometry wide(VString("doconfirm"));
    const VString title("Delete everything");   // wider than the 80-point button
    wide.GetValues()->SetProperty(VString("bOK"), VJSONValue(title));
    wide.GetValues()->SetProperty(VString("bCancel"), VJSONValue(""));   // the form's title kept
    EXPECT_TRUE(wide.RunModal(nullptr));
    const int32_t growth = GetButtonTitleWidth(title) + 30 - 80;
    ASSERT_GT(growth, 0);
    EXPECT_EQ(wide.fOK[2], 350);                  // the right edge stays
    EXPECT_EQ(wide.fOK[0], 270 - growth);
    EXPECT_EQ(wide.fCancel[0], 180 - growth);     // moved by the OK button's growth
    EXPECT_EQ(wide.fCancel[2], 260 - growth);

    Geometry narrow(VString("doconfirm"));
    narrow.GetValues()->SetProperty(VString("bOK"), VJSONValue("Go"));   // never narrowed
    EXPECT_TRUE(narrow.RunModal(nullptr));
    EXPECT_EQ(narrow.fOK[0], 270);
    EXPECT_EQ(narrow.fCancel[0], 180);
}

namespace {

VStandardDialogDelegate* sThreadDelegate = nullptr;
std::atomic<int> sThreadAnswer{-1};

void RunModalOnThread(qov::VTask*)
{
    sThreadAnswer = sThreadDelegate->RunModal(nullptr) ? 1 : 0;
}

// Runs a delegate on a preemptive thread; the main task (the user-interface task) executes its
// messages and, once the dialog is up, answers it with the object.
int RunFromThread(VStandardDialogDelegate& inDelegate, const char* inAnswer)
{
    sThreadDelegate = &inDelegate;
    sThreadAnswer = -1;
    qov::VRefPtr<qov::VTask> task(new qov::VTask(nullptr, 0, qov::eTaskStylePreemptive, &RunModalOnThread),
                                  qov::VRefPtr<qov::VTask>::AdoptTag{});
    EXPECT_TRUE(task->Run());
    for (int i = 0; i < 2000 && sThreadAnswer < 0; ++i) {
        qov::VTask::GetMain()->ExecuteMessagesWithTimeout(5);
        if (qov::VWindow* window = qov::VWindowMgr::GetModalWindow()) {
            if (VZqDialog* dialog = VZqDialog::RetainDialogByWindow(window)) {
                dialog->HandleEvent(VString(inAnswer));
                dialog->Release();
            }
        }
    }
    task->WaitForDeath(5000);
    return sThreadAnswer;
}

}  // namespace

TEST_F(StandardDialogs, APreemptiveCallerIsShownByTheUserInterfaceTaskAndNeverWaitsForADialogThatCannotShow)
{
    VStandardDialogDelegate confirm(VString("doconfirm"));
    confirm.GetValues()->SetProperty(VString("mess0"), VJSONValue("From a thread"));
    EXPECT_EQ(RunFromThread(confirm, "bOK"), 1);
    EXPECT_TRUE(Logged("dialog doconfirm mess0: From a thread"));
    EXPECT_EQ(RunFromThread(confirm, "bCancel"), 0);

    // A form the user-interface task cannot show: the caller gets its answer instead of waiting.
    VStandardDialogDelegate missing(VString("NoSuchForm"));
    EXPECT_EQ(RunFromThread(missing, "bOK"), 0);
    // No task for user interface: false at once.
    SetPreferredTaskForUserInterface([]() -> qov::VTask* { return nullptr; });
    EXPECT_EQ(RunFromThread(confirm, "bOK"), 0);
    SetPreferredTaskForUserInterface(nullptr);
}
