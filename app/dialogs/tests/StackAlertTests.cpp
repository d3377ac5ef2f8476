// The stack measure and the stack-full alert.
#include <gtest/gtest.h>

#include "app/dialogs/StackAlert.h"
#include "dbbinding/language/VDBLanguageContext_interpreted.h"
#include "dbbinding/language/VDBLanguageRoot_interpreted.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fenestra/VAlert.h"
#include "platform/fundo/tasks/VTask.h"

namespace {

// Measures the stack under a few kilobytes of frames of its own.
int64_t MeasureDeeper(int depth)
{
    volatile char frame[2048];
    frame[0] = char(depth);
    const int64_t free = depth == 0 ? freestack() : MeasureDeeper(depth - 1);
    return free + frame[0] * 0;
}

TEST(StackAlert, TheSmallestFreeStackIsKept)
{
    const int64_t shallow = freestack();
    EXPECT_GT(shallow, 0);
    EXPECT_EQ(shallow, GetSmallestFreeStack());
    const int64_t deep = MeasureDeeper(8);
    EXPECT_LT(deep, shallow);
    EXPECT_EQ(deep, GetSmallestFreeStack());
    freestack();  // shallower again: the smallest stays
    EXPECT_EQ(deep, GetSmallestFreeStack());
}

TEST(StackAlert, TheAlertSetsTheErrorsOfTheProcess)
{
    VDBLanguageRoot* root = new VDBLanguageRoot_interpreted(true);
    VDBLanguageContext* context = new VDBLanguageContext_interpreted(root);
    VDBLanguageContext::SetCurrent(context);
    const size_t shown = qov::VAlert::GetShownAlerts().size();
    erreure = 0;
    AlertStack();
    EXPECT_EQ(shown, qov::VAlert::GetShownAlerts().size());  // shown by the main task, when it reads its messages
    qov::VTask::GetCurrent()->ExecuteMessages();
    EXPECT_EQ(shown + 1, qov::VAlert::GetShownAlerts().size());
    EXPECT_EQ(-9996, context->GetError());
    EXPECT_EQ(-9996, erreure.load());
    VDBLanguageContext::SetCurrent(nullptr);
    context->Release();
    root->Release();
}

}  // namespace
