// The named entry filters of a database: each a name and a filter text, kept in the structure.
#pragma once

/*
** STORED LIST ('STZq' id 0 of the structure's resource container)
**
** A value bag in the toolbox's binary bag stream form (see VValueBag.h for the stream), holding
** one element list "filters"; each element has two string attributes:
**   "name"    the filter's name
**   "value"   the filter text, in the syntax of an entry filter typed on an object
** Elements are written in ascending index order. A missing or empty resource is an empty list.
** Reading renumbers the filters 1 to n in element order.
*/

#include <cstdint>
#include <map>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

namespace qov {
class VValueBag;
}
class VZqDatabase;

// One named filter; never changed once built (a change replaces the filter).
class VFilter : public qov::VObject, public qov::IRefCountable {
public:
    VFilter(const qov::VString& inName, const qov::VString& inValue) : fName(inName), fValue(inValue) {}

    // "name" and "value" of the bag; an absent attribute is an empty text.
    static VFilter* CreateFromBag(const qov::VValueBag& inBag);
    void SaveToBag(qov::VValueBag& ioBag) const;

    const qov::VString& GetName() const { return fName; }
    const qov::VString& GetValue() const { return fValue; }

private:
    const qov::VString fName;
    const qov::VString fValue;
};

// The filters by index (from 1; 0 means "not found"). Names compare without regard to
// diacritics; when two filters share a name the lowest index wins.
class VFilterManager : public qov::VObject, public qov::IRefCountable {
public:
    ~VFilterManager() override;

    // The database that owns the list (not retained).
    virtual VZqDatabase* GetDatabase() const = 0;

    int32_t CountFilters() const { return int32_t(fFilters.size()); }
    int32_t FindIndex(const qov::VString& inName) const;
    // Not retained; null when none.
    VFilter* FindByName(const qov::VString& inName) const;
    VFilter* FindByIndex(int32_t inIndex) const;
    // The name at that index (cleared first); false when there is no filter there.
    bool FindName(int32_t inIndex, qov::VString& outName) const;
    // The filter text of that name; false (and the text as it was) when there is none.
    bool GetFilterValue(const qov::VString& inName, qov::VString& outValue) const;
    // The indices in ascending order.
    const std::map<int32_t, VFilter*>& GetFilters() const { return fFilters; }

protected:
    std::map<int32_t, VFilter*> fFilters;   // one reference each
};

// The list as the structure keeps it (see the top of this header).
class VFilterManager_resource : public VFilterManager {
public:
    static constexpr qov::OsType kResourceType = qov::FourCC("STZq");
    static constexpr qov::sLONG kResourceID = 0;

    // A list bound to the database (one reference for the caller), loaded from its structure; the
    // database owns the list and is not retained. Null without a database.
    static VFilterManager_resource* Create(VZqDatabase* inDatabase);

    VZqDatabase* GetDatabase() const override { return fDatabase; }

    // Reads the stored list: false only without a database or when the stored bag cannot be read
    // (the list is then left as it was).
    bool InitFromPseudoResource();
    // Writes the list to the structure; false without a database or when the structure refuses it.
    bool SaveToPseudoResource() const;
    // The whole list replaced by the elements of "filters", numbered 1 to n.
    void LoadFromBag(const qov::VValueBag& inBag);
    void SaveToBag(qov::VValueBag& ioBag) const;

    // Stores the filter (retained) after the last one; its index.
    int32_t AddFilter(VFilter* inFilter);
    int32_t AddFilter(const qov::VString& inName, const qov::VString& inValue);

private:
    explicit VFilterManager_resource(VZqDatabase* inDatabase) : fDatabase(inDatabase) {}
    void _Clear();

    VZqDatabase* fDatabase;
};
