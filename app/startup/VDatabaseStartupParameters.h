// What a cycle of the program opens: the structure and data files (or a server), and how.
#pragma once

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

class VDatabaseStartupParameters : public qov::VObject, public qov::IRefCountable {
public:
    enum { kStructureInterpreted = 1, kStructureCompiled = 2 };
    enum { kDataOpenExisting = 0, kDataCreate = 1 };

    VDatabaseStartupParameters() = default;

    // Full paths; empty when not given.
    const qov::VString& GetStructurePath() const { return fStructurePath; }
    void SetStructurePath(const qov::VString& inPath) { fStructurePath = inPath; }
    qov::sLONG GetStructureFileOpeningMode() const { return fStructureFileOpeningMode; }
    void SetStructureFileOpeningMode(qov::sLONG inMode) { fStructureFileOpeningMode = inMode; }
    const qov::VString& GetDataPath() const { return fDataPath; }
    void SetDataPath(const qov::VString& inPath) { fDataPath = inPath; }
    qov::sLONG GetDataFileOpeningMode() const { return fDataFileOpeningMode; }
    void SetDataFileOpeningMode(qov::sLONG inMode) { fDataFileOpeningMode = inMode; }
    qov::sLONG GetStructureOpeningMode() const { return fStructureOpeningMode; }
    void SetStructureOpeningMode(qov::sLONG inMode) { fStructureOpeningMode = inMode; }
    qov::sLONG GetStructureStamp() const { return fStructureStamp; }
    void SetStructureStamp(qov::sLONG inStamp) { fStructureStamp = inStamp; }
    const qov::VString& GetServerName() const { return fServerName; }
    void SetServerName(const qov::VString& inName) { fServerName = inName; }
    const qov::VString& GetServerAddress() const { return fServerAddress; }
    void SetServerAddress(const qov::VString& inAddress) { fServerAddress = inAddress; }

    // A copy for a restart (a new reference), null when the parameters name neither a server nor
    // a structure file.
    VDatabaseStartupParameters* CloneForRestart() const;

protected:
    ~VDatabaseStartupParameters() override = default;

private:
    qov::VString fStructurePath;
    qov::sLONG fStructureFileOpeningMode = 0;
    qov::VString fDataPath;
    qov::sLONG fDataFileOpeningMode = kDataOpenExisting;
    qov::sLONG fStructureOpeningMode = kStructureInterpreted;
    qov::sLONG fStructureStamp = 0;
    qov::VString fServerName;
    qov::VString fServerAddress;
};

// The start-up search from the command line: the structure and data paths the program was given
// fill the parameters; true when a structure was given.
bool GetSystemStartupDatabase(const qov::VString& inStructure, const qov::VString& inData,
                              VDatabaseStartupParameters& outParameters);
