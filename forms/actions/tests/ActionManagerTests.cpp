// Standard actions: which go to the focused object, which may be disabled, and invoking down a
// chain of handlers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/actions/VZqActionManager.h"

using namespace qov;

TEST(ActionManager, FocusAndDeactivableActions)
{
    struct Case {
        const char* action;
        bool focus;
        bool deactivable;
    } cases[] = {
        {"copy", true, false},          {"selectAll", true, false},       {"duplicate", true, false},
        {"fontBold?value=1", true, false}, {"a/b", true, false},          {"gotoPage?index=2", false, false},
        {"gotoPage", false, true},      {"quit", false, true},            {"msc", false, true},
        {"accept", false, true},        {"automaticSplitter", false, true}, {"showClipboard", false, false},
        {"refreshCurrentURL", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VZqActionManager::IsActionForFocus(VString(c.action)), c.focus) << c.action;
        EXPECT_EQ(VZqActionManager::IsActionDeactivable(VString(c.action)), c.deactivable) << c.action;
    }
}

namespace {

class Handler : public IZqActionHandler {
public:
    Handler(const char* inName, const char* inKnows, Handler* inNext, std::vector<std::string>& ioTrace)
        : fName(inName), fKnows(inKnows), fNext(inNext), fTrace(ioTrace)
    {
    }
    bool IAH_InvokeAction(const VString& inAction) override
    {
        fTrace.push_back(fName);
        return inAction.EqualToUSASCIICString(fKnows);
    }
    void IAH_GetActionsStatus(VZqActionUIStateCollection&) override {}
    IZqActionHandler* IAH_GetNextActionHandler() override { return fNext; }

private:
    const char* fName;
    const char* fKnows;
    Handler* fNext;
    std::vector<std::string>& fTrace;
};

}  // namespace

TEST(ActionManager, AnActionGoesDownTheChainUntilOneHandlerTakesIt)
{
    std::vector<std::string> trace;
    Handler application("application", "quit", nullptr, trace);
    Handler form("form", "accept", &application, trace);
    Handler object("object", "copy", &form, trace);
    EXPECT_TRUE(VZqActionManager::InvokeAction(&object, VString("accept")));
    EXPECT_EQ(trace, (std::vector<std::string>{"object", "form"}));
    trace.clear();
    EXPECT_FALSE(VZqActionManager::InvokeAction(&object, VString("nothing")));
    EXPECT_EQ(trace, (std::vector<std::string>{"object", "form", "application"}));
}
