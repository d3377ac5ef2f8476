// Orphan triggers and forms of tables that no longer exist.
#include "app/database/ZqStructureChecks.h"

#include <cstring>
#include <string>

#include "app/database/ZqParameters.h"
#include "resources/methods/MethodListFormat.h"
#include "resources/methods/VMethodList_resource.h"

using namespace qov;

namespace {

const char16_t kOrphanPrefix[] = u"___Orphan___";

}  // namespace

bool CollectOrphanTableEntries(Handle ioRecord, sWORD inTableCount, const std::function<bool(sWORD)>& inHasTable,
                               ZqOrphans& ioOrphans)
{
    const sWORD entries = ZqParam::GetTableCount(ioRecord);
    for (sWORD table = 1; table <= entries; ++table) {
        if (table <= inTableCount && inHasTable(table))
            continue;
        const sLONG formList = ZqParam::GetTableFormListID(ioRecord, table);
        const sLONG trigger = ZqParam::GetTriggerID(ioRecord, table);
        if (formList == 0 && trigger == 0)
            continue;
        if (formList != 0)
            ioOrphans.fFormLists.push_back(formList);
        if (trigger != 0)
            ioOrphans.fTriggers.push_back(trigger);
        ZqParam::SetTableIDs(ioRecord, table, 0, 0);
    }
    return ZqParam::SetTableCount(ioRecord, inTableCount);
}

VString MakeUniqueLegacyName(const VString& inBase, const std::function<bool(const VString&)>& inIsTaken)
{
    const std::u16string base(inBase.View());
    for (sLONG n = 0;; ++n) {
        const std::u16string suffix = n == 0 ? std::u16string() : u"_" + std::u16string(VString(std::to_string(n)).View());
        const size_t room = size_t(kZqLegacyNameLength) > suffix.size() ? size_t(kZqLegacyNameLength) - suffix.size() : 0;
        const std::u16string candidate = base.substr(0, room) + suffix;
        VString name(candidate.data(), VIndex(candidate.size()));
        if (!inIsTaken(name))
            return name;
    }
}

VString MakeOrphanFormName(const VString& inFormName, const std::function<bool(const VString&)>& inIsTaken)
{
    return MakeUniqueLegacyName(VString(kOrphanPrefix) + inFormName, inIsTaken);
}

bool AdoptOrphanTriggers(VMethodList_resource& ioList, ZqOrphans& ioOrphans)
{
    bool added = true;
    for (sLONG id : ioOrphans.fTriggers) {
        const VString name = MakeUniqueLegacyName(VString(kOrphanPrefix) + VString("Trigger"), [&](const VString& inName) {
            return ioList.GetMethodIDFromName(inName) != 0;
        });
        procrec record;
        std::memset(&record, 0, sizeof(record));
        const std::string text = name.ToUTF8();   // the names made here are ASCII
        record.name[0] = uint8_t(text.size());
        std::memcpy(record.name + 1, text.data(), text.size());
        added = ioList.AddMethodWithLegacyInfo(id, record, nullptr) && added;
    }
    ioOrphans.fTriggers.clear();
    return added;
}
