// The method runner: runs a project method, by name, or a database method, by
// number, of the open database or of one of its components, in the calling process, with a
// parameter list.
#pragma once

#include <cstdint>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

class VLanguageParameterList;
class VZqDatabase;

class _zqMethodRunner : public qov::VObject {
public:
    // Over the open database (not retained); none: the application's database.
    explicit _zqMethodRunner(VZqDatabase* database = nullptr);
    ~_zqMethodRunner() override = default;

    // Selects a project method by name and clears the database method: the open database's first,
    // else that of the database id given, else the first component (in order) that has one, whose
    // id becomes the database id. Whether a method was found.
    bool SetMethodName(const qov::VString& name);
    // The component whose method runs; empty for the open database.
    void SetDatabaseID(const qov::VString& id) { fDatabaseID = id; }
    const qov::VString& GetDatabaseID() const { return fDatabaseID; }
    // Selects database method number (1 to 16); whether the open database defines it (false for
    // 0, which then leaves the project method to run).
    bool SetDatabaseMethod(int16_t number);
    // Runs the selection in the calling process with the list ($0 receives the result): a
    // database method in the open database's process context, a project method in that of the
    // database that holds it. True when the run reported no error.
    bool ExecuteMethod(VLanguageParameterList& params);

private:
    VZqDatabase* _OpenDatabase() const;

    VZqDatabase* fDatabase;
    VZqDatabase* fHolder = nullptr;  // the database whose method was found (not retained)
    int16_t fDatabaseMethod = 0;
    qov::VString fMethodName;
    qov::VString fDatabaseID;
};
