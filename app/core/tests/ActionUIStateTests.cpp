// Action states: flags of a state, how handlers' answers are counted in a collection, merging.
#include <gtest/gtest.h>

#include "app/core/VZqActionUIState.h"

using namespace qov;

TEST(ActionUIState, NewStateAndSetters)
{
    VZqUIState state;
    EXPECT_EQ(state.GetFlags(), 33u);
    EXPECT_TRUE(state.IsVisible());
    EXPECT_FALSE(state.IsEnabled());
    EXPECT_FALSE(state.IsChecked());
    EXPECT_FALSE(state.IsMixed());
    EXPECT_TRUE(state.IsUnknownState());

    // Clearing a bit that was clear still makes the state known: a change.
    state.SetChecked(false);
    EXPECT_EQ(state.GetFlags(), 1u);
    EXPECT_TRUE(state.HasDirtyFlagSet());

    state.SetMixed(true);
    state.SetVisible(false);
    EXPECT_EQ(state.GetFlags(), uint32_t(VZqUIState::kMixed));
    VZqUIState copy(state);
    EXPECT_EQ(copy.GetFlags(), state.GetFlags());
    EXPECT_FALSE(copy.HasDirtyFlagSet());
    state.Reset();
    EXPECT_EQ(state.GetFlags(), 33u);
    EXPECT_FALSE(state.HasDirtyFlagSet());
}

TEST(ActionUIState, NameIsTheActionBeforeItsParameters)
{
    VZqActionUIState withParameters(VString("fontSize?value=12"));
    EXPECT_EQ(withParameters.GetName(), VString("fontSize"));
    EXPECT_EQ(withParameters.Action(), VString("fontSize?value=12"));
    EXPECT_TRUE(withParameters.Match(VString("fontSize?value=12")));
    EXPECT_FALSE(withParameters.Match(VString("fontSize")));
    VZqActionUIState plain(VString("copy"));
    EXPECT_EQ(plain.GetName(), VString("copy"));
}

TEST(ActionUIState, EachEntryCountsOnceUntilAllAnswered)
{
    VZqActionUIStateCollection states;
    EXPECT_TRUE(states.Insert(VString("copy")));
    EXPECT_TRUE(states.Insert(VString("paste")));
    EXPECT_FALSE(states.GotAllStatuses());

    states.SetActionStateEnabled(VString("copy"), true);
    states.SetActionStateEnabled(VString("copy"), true);
    states.Find(VString("copy"))->State().SetChecked(true);
    EXPECT_EQ(states.GetReceivedCount(), 1);
    EXPECT_FALSE(states.GotAllStatuses());

    states.Find(VString("paste"))->State().SetEnabled(false);
    EXPECT_EQ(states.GetReceivedCount(), 2);
    EXPECT_TRUE(states.GotAllStatuses());
    EXPECT_TRUE(states.HasDirtyFlagSet());

    // A reset of one entry clears the chain up to the collection: the next change counts again.
    states.Find(VString("copy"))->State().Reset();
    EXPECT_FALSE(states.HasDirtyFlagSet());
    states.Find(VString("paste"))->State().SetEnabled(true);
    EXPECT_EQ(states.GetReceivedCount(), 3);

    states.Clear();
    EXPECT_TRUE(states.Empty());
    EXPECT_TRUE(states.GotAllStatuses());
}

TEST(ActionUIState, SetStateInsertAndLookUps)
{
    VZqActionUIStateCollection states;
    states.Insert(VString("cut"));
    states.Find(VString("cut"))->SetDisplayName(VString("Cut"));
    states.Find(VString("cut"))->SetValueForUpdate(VString("v"));

    VZqUIState known;
    known.SetEnabled(true);
    // On an existing entry the flags change but nothing is counted.
    states.SetActionState(VString("cut"), known);
    EXPECT_EQ(states.GetActionState(VString("cut")).GetFlags(), 5u);
    EXPECT_EQ(states.GetReceivedCount(), 0);
    // On an absent action a known state is inserted and counted.
    states.SetActionState(VString("undo"), known);
    EXPECT_EQ(states.GetReceivedCount(), 1);

    // A second insertion keeps the first entry whole.
    EXPECT_FALSE(states.Insert(VString("cut"), VZqUIState()));
    VString name;
    states.GetActionDisplayName(VString("cut"), name);
    EXPECT_EQ(name, VString("Cut"));
    EXPECT_EQ(states.Find(VString("cut"))->GetValueForUpdate(), VString("v"));
    EXPECT_EQ(states.GetActionState(VString("cut")).GetFlags(), 5u);

    EXPECT_EQ(states.GetActionState(VString("absent")).GetFlags(), 33u);
    states.GetActionDisplayName(VString("absent"), name);
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_TRUE(states.Find(VString("absent")) == states.End());

    states.ResetActionState(VString("undo"));
    EXPECT_TRUE(states.GetActionState(VString("undo")).IsUnknownState());
}

TEST(ActionUIState, MergeTakesStatesOfKnownActionsAndAddsTheOthers)
{
    VZqActionUIStateCollection target;
    target.Insert(VString("copy"));
    VZqActionUIStateCollection source;
    VZqUIState enabled;
    enabled.SetEnabled(true);
    source.Insert(VString("copy"), enabled);
    source.Insert(VString("paste"), enabled);
    source.Find(VString("copy"))->SetDisplayName(VString("Copy"));

    EXPECT_EQ(target.Insert(source.Begin(), source.End()), 2);
    EXPECT_EQ(target.GetCount(), 2u);
    EXPECT_TRUE(target.GetActionState(VString("copy")).IsEnabled());
    VString name;
    target.GetActionDisplayName(VString("copy"), name);
    EXPECT_EQ(name, VString("Copy"));
    // Merging a collection into itself changes nothing.
    EXPECT_EQ(target.Insert(target.Begin(), target.End()), 0);
    // After the merge the entries belong to the target: changing one marks the target.
    target.ResetDirtyFlag();
    target.Find(VString("paste"))->State().SetChecked(true);
    EXPECT_TRUE(target.HasDirtyFlagSet());
}

namespace {

// A handler that knows one action; it records that it was asked.
class Knowing : public IZqActionHandler {
public:
    Knowing(const char* inAction, IZqActionHandler* inNext) : fAction(inAction), fNext(inNext) {}
    bool IAH_InvokeAction(const VString&) override { return false; }
    void IAH_GetActionsStatus(VZqActionUIStateCollection& ioStates) override
    {
        ++fAsked;
        ioStates.SetActionStateEnabled(VString(fAction), true);
    }
    IZqActionHandler* IAH_GetNextActionHandler() override { return fNext; }
    const char* fAction;
    IZqActionHandler* fNext;
    int fAsked = 0;
};

}  // namespace

TEST(ActionUIState, HandlersAreAskedUntilEveryActionHasAStatus)
{
    Knowing last("paste", nullptr);
    Knowing middle("copy", &last);
    Knowing first("cut", &middle);
    VZqActionUIStateCollection states;
    states.Insert(VString("cut"));
    states.Insert(VString("copy"));
    states.AskHandlers(&first);
    EXPECT_TRUE(states.GotAllStatuses());
    EXPECT_EQ(first.fAsked, 1);
    EXPECT_EQ(middle.fAsked, 1);
    EXPECT_EQ(last.fAsked, 0);   // nothing left to learn

    VZqActionUIState focused(VString("copy"));
    EXPECT_TRUE(focused.IsActionForFocus());
    EXPECT_FALSE(focused.IsActionDeactivable());
    EXPECT_TRUE(VZqActionUIState(VString("quit")).IsActionDeactivable());
}
