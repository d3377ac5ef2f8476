// Standard actions: which go to the focused object, which may be disabled, and invoking down a
// chain of handlers.
#include <gtest/gtest.h>

#include <algorithm>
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

TEST(ActionManager, ActionListsByObjectKind)
{
    struct Case {
        int32_t kind;
        size_t count;   // the empty action included
        const char* second;
        const char* last;
    } cases[] = {
        {-1, 58, "cancel", "moveToBack"},
        {16, 59, "automaticSplitter", "moveToBack"},
        {37, 2, "gotoPage", "gotoPage"},
        {20, 28, "fontItalic", "section/differentLeftRightPages"},
        {30, 163, "fontSize", "anchorPage"},
        {28, 164, "gotoPage", "anchorPage"},
    };
    for (const Case& c : cases) {
        std::vector<VString> actions{VString("kept")}, names;
        VZqActionManager::GetActionListAndDisplayNames(actions, names, c.kind);
        // Appended after what the vectors held; the empty action first.
        ASSERT_EQ(actions.size(), c.count + 1) << c.kind;
        ASSERT_EQ(names.size(), c.count) << c.kind;
        EXPECT_EQ(actions[0].ToUTF8(), "kept");
        EXPECT_TRUE(actions[1].IsEmpty());
        EXPECT_EQ(actions[2].ToUTF8(), c.second) << c.kind;
        EXPECT_EQ(actions.back().ToUTF8(), c.last) << c.kind;
        // The names shown are the action strings.
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(names[i], actions[i + 1]) << c.kind;
    }
    std::vector<VString> actions, names;
    VZqActionManager::GetActionListAndDisplayNames(actions, names, 28);
    // The property list: section-targeted variants follow their plain names; margins under nine
    // targets.
    auto at = [&actions](const char* inName) {
        return std::find(actions.begin(), actions.end(), VString(inName)) - actions.begin();
    };
    EXPECT_EQ(at("section/pageOrientation"), at("pageOrientation") + 1);
    EXPECT_EQ(at("footer/margin"), at("margin") + 8);
    EXPECT_EQ(std::count(actions.begin(), actions.end(), VString("backgroundColor")), 1);
}
