#include "trees/VTree.h"

#include <algorithm>

VTreeItem::VTreeItem(const qov::VString& inText, int32_t inReference) : fText(inText), fReference(inReference) {}

VTreeItem::~VTreeItem()
{
    for (VTreeItem* child : fChildren) {
        child->fParent = nullptr;
        child->Release();
    }
}

VTreeItem* VTreeItem::GetChild(int32_t inIndex) const
{
    return inIndex >= 0 && inIndex < int32_t(fChildren.size()) ? fChildren[size_t(inIndex)] : nullptr;
}

int32_t VTreeItem::GetIndexOf(const VTreeItem* inChild) const
{
    const auto found = std::find(fChildren.begin(), fChildren.end(), inChild);
    return found != fChildren.end() ? int32_t(found - fChildren.begin()) : -1;
}

bool VTreeItem::IsInside(const VTreeItem* inOther) const
{
    for (const VTreeItem* item = this; item != nullptr; item = item->fParent) {
        if (item == inOther)
            return true;
    }
    return false;
}

bool VTreeItem::AddChild(VTreeItem* inItem, int32_t inIndex)
{
    if (inItem == nullptr || IsInside(inItem))
        return false;
    inItem->Retain();
    if (inItem->fParent != nullptr)
        inItem->fParent->DetachChild(inItem);
    const auto at = inIndex >= 0 && inIndex < int32_t(fChildren.size()) ? fChildren.begin() + inIndex : fChildren.end();
    fChildren.insert(at, inItem);
    inItem->fParent = this;
    return true;
}

bool VTreeItem::DetachChild(VTreeItem* inChild)
{
    const auto found = std::find(fChildren.begin(), fChildren.end(), inChild);
    if (found == fChildren.end())
        return false;
    fChildren.erase(found);
    inChild->fParent = nullptr;
    inChild->Release();
    return true;
}

VTreeItem* VTreeItem::Clone() const
{
    auto* copy = new VTreeItem(fText, fReference);
    copy->fExpanded = fExpanded;
    for (const VTreeItem* child : fChildren) {
        VTreeItem* childCopy = child->Clone();
        copy->AddChild(childCopy);
        childCopy->Release();
    }
    return copy;
}

VTree::VTree(VZqDatabase* inDatabase) : fRoot(new VTreeItem), fDatabase(inDatabase)
{
    fRoot->SetExpanded(true);
}

VTree::VTree(const VTree& inSource, VZqDatabase* inDatabase) : fRoot(inSource.fRoot->Clone()), fDatabase(inDatabase) {}

VTree::~VTree()
{
    fRoot->Release();
}

namespace {

// Walks the items below the item depth first, counting down to the one wanted (position from 1);
// the item found, or null with the count of the items passed taken from the position.
VTreeItem* Walk(const VTreeItem* inItem, int32_t& ioPosition, bool inShownOnly)
{
    for (int32_t i = 0; i < inItem->GetChildCount(); ++i) {
        VTreeItem* child = inItem->GetChild(i);
        if (--ioPosition == 0)
            return child;
        if (!inShownOnly || child->IsExpanded()) {
            if (VTreeItem* found = Walk(child, ioPosition, inShownOnly))
                return found;
        }
    }
    return nullptr;
}

}  // namespace

VTreeItem* VTreeTools::DD_UsingState_GetItemByPosition(const VTree* inTree, int32_t inPosition, bool inShownOnly)
{
    if (inTree == nullptr || inPosition < 1)
        return nullptr;
    return Walk(inTree->GetRoot(), inPosition, inShownOnly);
}

int32_t VTreeTools::DD_UsingState_GetItemCount(const VTree* inTree, bool inShownOnly)
{
    if (inTree == nullptr)
        return 0;
    // A position no list reaches: what the walk took from it is the count.
    int32_t rest = INT32_MAX;
    Walk(inTree->GetRoot(), rest, inShownOnly);
    return INT32_MAX - rest;
}
