// The application's open database, as the binding reaches it.
#include "dbbinding/interface/VZqDatabase.h"

#include "platform/fundo/strings/VString.h"

namespace {

VZqDatabase* sApplicationDatabase = nullptr;

}  // namespace

VZqDatabase* VZqDatabase::GetApplicationDatabase() { return sApplicationDatabase; }

void VZqDatabase::SetApplicationDatabase(VZqDatabase* database) { sApplicationDatabase = database; }

VZqDatabase::~VZqDatabase()
{
    if (sApplicationDatabase == this)
        sApplicationDatabase = nullptr;
}

void VZqDatabase::GetID(qov::VString& outID) const { outID.Clear(); }

void VZqDatabase::GetName(qov::VString& outName) const { outName.Clear(); }

VZqDatabase* VZqDatabase::FindDatabaseWithID(const qov::VString& id)
{
    qov::VString own;
    GetID(own);
    return own.EqualToStringRaw(id) ? this : nullptr;
}
