// The application's open database, as the binding reaches it.
#include "dbbinding/interface/VZqDatabase.h"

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
