// Hierarchical lists: a tree of items, each with a text, a reference number, whether it shows its
// sub-list (expanded) and the items of that sub-list. The tree's root item is not shown; its
// children are the list's top-level items. Positions "as shown" count the items from 1, depth
// first, skipping those inside a collapsed item.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

class VZqDatabase;

class VTreeItem : public qov::VObject, public qov::IRefCountable {
public:
    explicit VTreeItem(const qov::VString& inText = qov::VString(), int32_t inReference = 0);

    const qov::VString& GetString() const { return fText; }
    void SetString(const qov::VString& inText) { fText = inText; }
    int32_t GetReference() const { return fReference; }
    void SetReference(int32_t inReference) { fReference = inReference; }
    bool IsExpanded() const { return fExpanded; }
    void SetExpanded(bool inExpanded) { fExpanded = inExpanded; }
    bool HasSubTree() const { return !fChildren.empty(); }

    // The item holding this one in its sub-list (not retained); null for a root or a free item.
    VTreeItem* GetParent() const { return fParent; }
    int32_t GetChildCount() const { return int32_t(fChildren.size()); }
    // The child at an index from 0 (not retained), null outside the sub-list.
    VTreeItem* GetChild(int32_t inIndex) const;
    // The index (from 0) of a child, -1 when the item is not one.
    int32_t GetIndexOf(const VTreeItem* inChild) const;
    // Puts the item (retained) in the sub-list before the child at that index; an index outside the
    // sub-list appends. An item held by another parent leaves it first. False for this item itself
    // or one of its ancestors, which would make a cycle.
    bool AddChild(VTreeItem* inItem, int32_t inIndex = -1);
    // Takes a child out of the sub-list (its reference released); false when it is not a child.
    bool DetachChild(VTreeItem* inChild);
    // Whether this item is the other one or lies inside its sub-lists.
    bool IsInside(const VTreeItem* inOther) const;
    // A new item (one reference) with the same text, reference, expansion and copies of the sub-list.
    VTreeItem* Clone() const;

protected:
    ~VTreeItem() override;

private:
    qov::VString fText;
    int32_t fReference;
    bool fExpanded = false;
    VTreeItem* fParent = nullptr;
    std::vector<VTreeItem*> fChildren;   // retained
};

class VTree : public qov::VObject, public qov::IRefCountable {
public:
    // An empty list of the database (not retained; none for a list of no database).
    explicit VTree(VZqDatabase* inDatabase = nullptr);
    // A list holding copies of all items of the source, attached to the database.
    VTree(const VTree& inSource, VZqDatabase* inDatabase);
    VTree(const VTree&) = delete;
    VTree& operator=(const VTree&) = delete;

    VTreeItem* GetRoot() const { return fRoot; }
    VZqDatabase* GetDatabase() const { return fDatabase; }

protected:
    ~VTree() override;

private:
    VTreeItem* fRoot;   // retained
    VZqDatabase* fDatabase;
};

// Items of a list by position.
class VTreeTools {
public:
    // The item at a position from 1 (not retained), null outside the list. Shown only: as shown,
    // items inside a collapsed item skipped; else every item counts, depth first.
    static VTreeItem* DD_UsingState_GetItemByPosition(const VTree* inTree, int32_t inPosition, bool inShownOnly);
    static int32_t DD_UsingState_GetItemCount(const VTree* inTree, bool inShownOnly);
};
