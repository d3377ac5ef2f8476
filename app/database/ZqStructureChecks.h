// Checks of a structure while it opens: the entries of the parameters record whose table no
// longer exists give up their trigger and form list (the orphans), and orphan triggers become
// project methods under names of their own.
#pragma once

#include <functional>
#include <vector>

#include "platform/carbon/Forward.h"
#include "platform/fundo/base/Types.h"
#include "platform/fundo/strings/VString.h"

class VMethodList_resource;

// Ids collected from the entries of tables that no longer exist, kept between the steps of one
// opening.
struct ZqOrphans {
    std::vector<qov::sLONG> fFormLists;
    std::vector<qov::sLONG> fTriggers;
};

// For every table entry of the record whose table does not exist (inHasTable), moves its form list
// and trigger ids to the orphans and clears them; then the record describes exactly inTableCount
// tables. False when the record cannot be resized.
bool CollectOrphanTableEntries(Handle ioRecord, qov::sWORD inTableCount, const std::function<bool(qov::sWORD)>& inHasTable,
                               ZqOrphans& ioOrphans);

// Names are stored as legacy length-prefixed strings: at most this many characters.
constexpr qov::VIndex kZqLegacyNameLength = 31;

// The first name not taken among inBase, inBase + "_1", inBase + "_2" … each made to fit
// kZqLegacyNameLength characters by shortening inBase before its suffix, so that two long names
// never end up the same.
qov::VString MakeUniqueLegacyName(const qov::VString& inBase, const std::function<bool(const qov::VString&)>& inIsTaken);

// Every orphan trigger becomes a project method "___Orphan___Trigger" (or "___Orphan___Trigger_1"
// and so on); the trigger ids are cleared. False when a method cannot be added.
bool AdoptOrphanTriggers(VMethodList_resource& ioList, ZqOrphans& ioOrphans);

// The name an orphan form of that name takes in the project form list.
qov::VString MakeOrphanFormName(const qov::VString& inFormName, const std::function<bool(const qov::VString&)>& inIsTaken);
