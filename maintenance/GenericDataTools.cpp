// The maintenance tools' log.
#include "maintenance/GenericDataTools.h"

#include <string>

using namespace qov;

void GenericDataTools::_Report(EKind inKind, sLONG inCode, sLONG inSubCode, const VString* const (&inNames)[4])
{
    Entry entry{inKind, inCode, inSubCode, {}};
    size_t count = 4;
    while (count > 0 && inNames[count - 1]->IsEmpty())
        --count;
    for (size_t n = 0; n < count; ++n)
        entry.fNames.push_back(*inNames[n]);
    fEntries.push_back(entry);
    DoReport(fEntries.back());
}

void GenericDataTools::ReportError(sLONG inCode, sLONG inSubCode, const VString& inName, const VString& inName2,
                                   const VString& inName3, const VString& inName4)
{
    _Report(EKind::kError, inCode, inSubCode, {&inName, &inName2, &inName3, &inName4});
}

void GenericDataTools::ReportWarning(sLONG inCode, sLONG inSubCode, const VString& inName, const VString& inName2,
                                     const VString& inName3, const VString& inName4)
{
    _Report(EKind::kWarning, inCode, inSubCode, {&inName, &inName2, &inName3, &inName4});
}

sLONG GenericDataTools::CountErrors() const
{
    sLONG count = 0;
    for (const Entry& entry : fEntries)
        count += entry.fKind == EKind::kError ? 1 : 0;
    return count;
}

VString GenericDataTools::GetLogText() const
{
    VString text;
    for (const Entry& entry : fEntries) {
        text += VString(entry.fKind == EKind::kError ? "error" : "warning");
        text += VString("\t") + VString(std::to_string(entry.fCode)) + VString("\t") + VString(std::to_string(entry.fSubCode));
        for (const VString& name : entry.fNames)
            text += VString("\t") + name;
        text += VString("\n");
    }
    return text;
}
