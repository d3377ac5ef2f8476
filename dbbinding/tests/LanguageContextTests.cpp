// The language context: variables by scope, the pending error, the error stack and the stack guard.
#include <gtest/gtest.h>

#include <cstring>

#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "dbbinding/language/VDBLanguageContext_interpreted.h"
#include "dbbinding/language/VDBLanguageRoot_interpreted.h"
#include "language/interpreter/Interpreter.h"
#include "language/interpreter/ZqErrors.h"
#include "language/syntax/VZqFormulaBuilder.h"
#include "language/values/LanguageValue.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/tasks/VTaskMgr.h"
#include "platform/fundo/tests/FunctionTask.h"


namespace {

const uint8_t kNameA[] = {1, 'a'};

champvar ContextTestLong(int32_t n)
{
    champvar v;
    v.typ = kCV_LongInt;
    v.flags = 0;
    v.longint = n;
    return v;
}

TEST(LanguageContext, VariablesLiveInTheirScope)
{
    VDBLanguageRoot* root = new VDBLanguageRoot_interpreted(true);
    VDBLanguageContext* process1 = new VDBLanguageContext_interpreted(root);
    VDBLanguageContext* process2 = new VDBLanguageContext_interpreted(root);
    VDBLanguageContext* preemptive = new VDBLanguageContext_interpreted(root, nullptr, true);

    champvar v = ContextTestLong(7);
    EXPECT_EQ(process1->SetVariable(1, kNameA, 0, &v, 0), 0);
    v = ContextTestLong(9);
    EXPECT_EQ(process1->SetVariable(2, kNameA, 0, &v, 0), 0);

    champvar read;
    ASSERT_TRUE(process1->GetVariable(1, kNameA, 0, read));
    EXPECT_EQ(read.longint, 7);
    EXPECT_FALSE(process2->GetVariable(1, kNameA, 0, read));  // process variables are per process
    EXPECT_EQ(read.typ, kCV_Undefined);
    ASSERT_TRUE(process2->GetVariable(2, kNameA, 0, read));   // inter-process ones are shared
    EXPECT_EQ(read.longint, 9);
    // A preemptive process has no inter-process table; without a running method, no local one.
    EXPECT_EQ(preemptive->SetVariable(2, kNameA, 0, &v, 0), -1);
    EXPECT_EQ(process1->SetVariable(0, kNameA, 0, &v, 0), -1);

    preemptive->Release();
    process2->Release();
    process1->Release();
    root->Release();
}

TEST(LanguageContext, CheckErrorStackMakesThePendingError)
{
    VDBLanguageRoot* root = new VDBLanguageRoot_interpreted(true);
    VDBLanguageContext* context = new VDBLanguageContext_interpreted(root);
    VDBLanguageContext* component = new VDBLanguageContext_interpreted(root, context);

    qov::VErrorTaskContext::GetCurrent().FlushLastContext();

    calcblock block(component, -1, nullptr);
    ThrowErrorZq(&block, kErrIndexOutOfRange);
    EXPECT_EQ(component->CheckErrorStack(false), kErrIndexOutOfRange);
    EXPECT_EQ(context->GetError(), kErrIndexOutOfRange);  // kept on the top context
    EXPECT_TRUE(qov::VErrorTaskContext::GetCurrent().GetLastContext()->IsEmpty());
    champvar error;
    ASSERT_TRUE(context->GetVariable(1, reinterpret_cast<const uint8_t*>("\x05" "Error"), 0, error));
    EXPECT_EQ(error.longint, kErrIndexOutOfRange);

    context->SetError(0);
    EXPECT_EQ(component->GetError(), 0);
    component->Release();
    context->Release();
    root->Release();
}

// A method that calls itself without end stops on the stack guard with -9996, never a crash.
TEST(LanguageContext, EndlessRecursionStopsOnTheStackGuard)
{
    VDBLanguageRoot* root = new VDBLanguageRoot_interpreted(true);
    VDBLanguageContext* context = new VDBLanguageContext_interpreted(root);
    VZqFormulaBuilder builder;
    champoper call{};
    call.kind = xproc;
    const uint8_t name[] = {4, 'l', 'o', 'o', 'p'};
    std::memcpy(call.Bytes() + 2, name, sizeof name);
    builder.Put(call);
    root->AddProjectMethod(qov::VString("loop"), {builder.Create()});

    const int16_t code = context->ExecuteProjectMethod(qov::VString("loop"), -1, nullptr);
    EXPECT_EQ(code, kErrStackFull);
    EXPECT_EQ(context->GetCallDepth(), 0);
    qov::VErrorTaskContext::GetCurrent().FlushLastContext();
    context->Release();
    root->Release();
}

// A process (here a fiber of the main thread, as cooperative processes are) keeps its own current
// context through the switches to other processes of the same thread, which set theirs; a process
// that starts has none, whatever the one before it on the thread had.
TEST(LanguageContext, EachProcessSeesItsOwnCurrentContextAcrossSwitches)
{
    VDBLanguageRoot* root = new VDBLanguageRoot_interpreted(true);
    VDBLanguageContext* mine = new VDBLanguageContext_interpreted(root);
    VDBLanguageContext* theirs[2] = {new VDBLanguageContext_interpreted(root), new VDBLanguageContext_interpreted(root)};
    VDBLanguageContext* const before = VDBLanguageContext::GetCurrent();
    VDBLanguageContext::SetCurrent(mine);

    int mismatches = 0;
    VDBLanguageContext* seenAtStart[2] = {mine, mine};
    std::vector<qov::VRefPtr<qov::VTask>> tasks;
    for (int i = 0; i < 2; ++i) {
        tasks.push_back(qov::VRefPtr<qov::VTask>::AdoptRef(new FunctionTask([&, i] {
            seenAtStart[i] = VDBLanguageContext::GetCurrent();
            VDBLanguageContext::SetCurrent(theirs[i]);
            for (int round = 0; round < 5; ++round) {
                qov::VTaskMgr::YieldNow();
                if (VDBLanguageContext::GetCurrent() != theirs[i])
                    ++mismatches;
            }
            VDBLanguageContext::SetCurrent(nullptr);
            if (VDBLanguageContext::GetCurrent() != nullptr)
                ++mismatches;
        })));
    }
    for (auto& task : tasks)
        ASSERT_TRUE(task->Run());
    for (auto& task : tasks) {
        while (task->GetState() != qov::TS_DEAD) {
            qov::VTaskMgr::YieldNow();
            if (VDBLanguageContext::GetCurrent() != mine)
                ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(seenAtStart[0], nullptr);
    EXPECT_EQ(seenAtStart[1], nullptr);
    EXPECT_EQ(VDBLanguageContext::GetCurrent(), mine);

    // A task that begins after one that ended on this thread starts without a context too.
    VDBLanguageContext* seenLater = mine;
    auto later = qov::VRefPtr<qov::VTask>::AdoptRef(
        new FunctionTask([&] { seenLater = VDBLanguageContext::GetCurrent(); }));
    ASSERT_TRUE(later->Run());
    while (later->GetState() != qov::TS_DEAD)
        qov::VTaskMgr::YieldNow();
    EXPECT_EQ(seenLater, nullptr);

    VDBLanguageContext::SetCurrent(before);
    for (VDBLanguageContext* context : theirs)
        context->Release();
    mine->Release();
    root->Release();
}

}  // namespace
