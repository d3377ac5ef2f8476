// A snapshot of one project method.
#include "resources/methods/VMethodInfo_resource.h"

#include <algorithm>

#include "language/text/LegacyCodePage.h"
#include "resources/methods/IMethodListDatabase.h"
#include "resources/methods/VMethodList_resource.h"

using namespace qov;

VMethodInfo_resource::VMethodInfo_resource(VMethodList_resource* inList, const procrec& inRecord)
    : fList(inList), fRecord(inRecord)
{
    IMethodListDatabase* database = GetDatabase();
    if (database && (fRecord.owner != 0 || fRecord.access != 0)) {
        fRecord.owner = database->GetCodepassModifpass(fRecord.owner);
        fRecord.access = database->GetCodepassModifpass(fRecord.access);
    }
}

IMethodListDatabase* VMethodInfo_resource::GetDatabase() const { return fList ? fList->GetDatabase() : nullptr; }

void VMethodInfo_resource::GetName(VString& outName) const
{
    MacStringToVString(fRecord.name + 1, std::min<int32_t>(fRecord.name[0], 31), outName);
}

void VMethodInfo_resource::GetDecoratedName(VString& outName) const
{
    GetName(outName);
    IMethodListDatabase* database = GetDatabase();
    if (database && !database->IsApplicationDatabase() && !database->IsDialogDatabase()) {
        VString owner;
        database->GetName(owner);
        outName.AppendString(VString(" ("));
        outName.AppendString(owner);
        outName.AppendString(VString(")"));
    }
}

bool VMethodInfo_resource::IsAllowed(const void* inToken) const
{
    IMethodListDatabase* database = GetDatabase();
    return database && database->IsObjectVisible(kMethodTokensType, fRecord.id, fRecord.access, inToken);
}

bool VMethodInfo_resource::IsVisible(bool inIncludeInvisible) const
{
    IMethodListDatabase* database = GetDatabase();
    if (database == nullptr || !database->IsObjectVisible(kMethodTokensType, fRecord.id, 0, nullptr) || fRecord.trashed)
        return false;
    return inIncludeInvisible || !fRecord.invisible;
}

sLONG VMethodInfo_resource::GetIconID() const
{
    if (fRecord.publishedSoap)
        return fRecord.publishedWsdl ? 613 : 611;
    if (fRecord.publishedWeb)
        return 612;
    return IsVisible(false) ? 602 : 618;
}

bool VMethodInfo_resource::IsCompilerMethod() const
{
    VString name;
    GetName(name);
    return name.BeginsWith(VString("Compiler"), false);
}
