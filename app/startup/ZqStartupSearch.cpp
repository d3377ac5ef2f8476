// The start-up search from the command line.
#include "app/startup/ZqStartupSearch.h"

bool GetSystemStartupDatabase(const qov::VString& inStructure, const qov::VString& inData,
                              VDatabaseStartupParameters& outParameters)
{
    if (inStructure.IsEmpty())
        return false;
    outParameters.SetStructurePath(inStructure);
    outParameters.SetDataPath(inData);
    outParameters.SetDataFileOpeningMode(VDatabaseStartupParameters::kDataOpenExisting);
    return true;
}
