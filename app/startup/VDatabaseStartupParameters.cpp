// Startup parameters and the start-up search from the command line.
#include "app/startup/VDatabaseStartupParameters.h"

VDatabaseStartupParameters* VDatabaseStartupParameters::CloneForRestart() const
{
    if (fStructurePath.IsEmpty() && fServerAddress.IsEmpty())
        return nullptr;
    auto* copy = new VDatabaseStartupParameters;
    copy->fStructurePath = fStructurePath;
    copy->fStructureFileOpeningMode = fStructureFileOpeningMode;
    copy->fDataPath = fDataPath;
    copy->fDataFileOpeningMode = fDataFileOpeningMode;
    copy->fStructureOpeningMode = fStructureOpeningMode;
    copy->fStructureStamp = fStructureStamp;
    copy->fServerName = fServerName;
    copy->fServerAddress = fServerAddress;
    return copy;
}

bool GetSystemStartupDatabase(const qov::VString& inStructure, const qov::VString& inData,
                              VDatabaseStartupParameters& outParameters)
{
    if (inStructure.IsEmpty())
        return false;
    outParameters.SetStructurePath(inStructure);
    outParameters.SetStructureFileOpeningMode(0);
    outParameters.SetDataPath(inData);
    outParameters.SetDataFileOpeningMode(VDatabaseStartupParameters::kDataOpenExisting);
    return true;
}
