// Hierarchical lists: items by position as shown or counting all, copies of a list, and the moves
// between sub-lists.
#include <gtest/gtest.h>

#include "trees/VTree.h"

using qov::VRefPtr;
using qov::VString;

namespace {

VTreeItem* Add(VTreeItem* parent, const char* text, bool expanded = false)
{
    auto* item = new VTreeItem(VString(text));
    item->SetExpanded(expanded);
    parent->AddChild(item);
    item->Release();
    return item;
}

std::string TextAt(const VTree* tree, int32_t position, bool shownOnly)
{
    const VTreeItem* item = VTreeTools::DD_UsingState_GetItemByPosition(tree, position, shownOnly);
    return item != nullptr ? item->GetString().ToUTF8() : "-";
}

}  // namespace

TEST(Trees, PositionsCountTheItemsShownOrAllDepthFirst)
{
    VRefPtr<VTree> tree(new VTree(), VRefPtr<VTree>::AdoptTag{});
    VTreeItem* a = Add(tree->GetRoot(), "A", true);
    Add(a, "A1");
    Add(a, "A2");
    VTreeItem* b = Add(tree->GetRoot(), "B");
    Add(Add(b, "B1", true), "B11");
    Add(tree->GetRoot(), "C");

    EXPECT_EQ(VTreeTools::DD_UsingState_GetItemCount(tree.Get(), true), 5);
    EXPECT_EQ(VTreeTools::DD_UsingState_GetItemCount(tree.Get(), false), 7);
    std::string shown, all;
    for (int32_t i = 0; i <= 8; ++i) {
        shown += TextAt(tree.Get(), i, true) + " ";
        all += TextAt(tree.Get(), i, false) + " ";
    }
    EXPECT_EQ(shown, "- A A1 A2 B C - - - ");
    EXPECT_EQ(all, "- A A1 A2 B B1 B11 C - ");
    EXPECT_EQ(VTreeTools::DD_UsingState_GetItemCount(nullptr, true), 0);
}

TEST(Trees, ItemsMoveBetweenSubListsButNeverIntoThemselves)
{
    VRefPtr<VTree> tree(new VTree(), VRefPtr<VTree>::AdoptTag{});
    VTreeItem* a = Add(tree->GetRoot(), "A", true);
    VTreeItem* a1 = Add(a, "A1", true);
    VTreeItem* b = Add(tree->GetRoot(), "B");

    // A child of one item taken by another leaves the first.
    EXPECT_TRUE(b->AddChild(a1, 0));
    EXPECT_EQ(a->GetChildCount(), 0);
    EXPECT_EQ(a1->GetParent(), b);
    EXPECT_EQ(b->GetIndexOf(a1), 0);
    EXPECT_EQ(a->GetIndexOf(a1), -1);
    // Into itself or below itself: refused, nothing changes.
    EXPECT_FALSE(a1->AddChild(b));
    EXPECT_FALSE(b->AddChild(b));
    EXPECT_EQ(b->GetParent(), tree->GetRoot());
    EXPECT_EQ(a1->GetChildCount(), 0);
    // Inserted at an index, or appended for any index outside the sub-list.
    VTreeItem* c = Add(tree->GetRoot(), "C");
    EXPECT_TRUE(tree->GetRoot()->AddChild(c, 0));
    EXPECT_EQ(TextAt(tree.Get(), 1, false), "C");
    EXPECT_TRUE(tree->GetRoot()->AddChild(c, 99));
    EXPECT_EQ(tree->GetRoot()->GetIndexOf(c), 2);
    // A detached item lives on while held.
    VRefPtr<VTreeItem> held(a1);
    EXPECT_TRUE(b->DetachChild(a1));
    EXPECT_FALSE(b->DetachChild(a1));
    EXPECT_EQ(held->GetParent(), nullptr);
    EXPECT_EQ(held->GetString().ToUTF8(), "A1");
}

TEST(Trees, ACopyHoldsItsOwnItemsAndTheGivenDatabase)
{
    VRefPtr<VTree> source(new VTree(), VRefPtr<VTree>::AdoptTag{});
    VTreeItem* a = Add(source->GetRoot(), "A", true);
    a->SetReference(12);
    Add(a, "A1");
    auto* database = reinterpret_cast<VZqDatabase*>(0x10);
    VRefPtr<VTree> copy(new VTree(*source, database), VRefPtr<VTree>::AdoptTag{});
    EXPECT_EQ(copy->GetDatabase(), database);
    EXPECT_EQ(source->GetDatabase(), nullptr);
    VTreeItem* copied = VTreeTools::DD_UsingState_GetItemByPosition(copy.Get(), 1, true);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, a);
    EXPECT_EQ(copied->GetReference(), 12);
    EXPECT_TRUE(copied->IsExpanded());
    EXPECT_EQ(TextAt(copy.Get(), 2, true), "A1");
    a->SetString(VString("changed"));
    Add(a, "A2");
    EXPECT_EQ(copied->GetString().ToUTF8(), "A");
    EXPECT_EQ(VTreeTools::DD_UsingState_GetItemCount(copy.Get(), true), 2);
}
