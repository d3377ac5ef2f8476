// The method runner.
#include "language/interpreter/ZqMethodRunner.h"

#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VZqDatabase.h"
#include "language/values/VLanguageParameterList.h"

_zqMethodRunner::_zqMethodRunner(VZqDatabase* database) : fDatabase(database) {}

VZqDatabase* _zqMethodRunner::_OpenDatabase() const
{
    return fDatabase != nullptr ? fDatabase : VZqDatabase::GetApplicationDatabase();
}

bool _zqMethodRunner::SetMethodName(const qov::VString& name)
{
    fMethodName = name;
    fDatabaseMethod = 0;
    fHolder = nullptr;
    VZqDatabase* open = _OpenDatabase();
    if (open == nullptr)
        return false;
    if (open->HasProjectMethod(name)) {
        fDatabaseID.Clear();
        fHolder = open;
        return true;
    }
    if (!fDatabaseID.IsEmpty()) {
        VZqDatabase* component = open->FindDatabaseWithID(fDatabaseID);
        if (component != nullptr && component != open && component->HasProjectMethod(name))
            fHolder = component;
        return fHolder != nullptr;
    }
    for (int32_t index = 1; index <= open->CountComponents(); ++index) {
        VZqDatabase* component = open->GetComponent(index);
        if (component != nullptr && component->HasProjectMethod(name)) {
            fHolder = component;
            component->GetID(fDatabaseID);
            return true;
        }
    }
    return false;
}

bool _zqMethodRunner::SetDatabaseMethod(int16_t number)
{
    VZqDatabase* open = _OpenDatabase();
    if (number < 1 || number > 16 || open == nullptr) {
        fDatabaseMethod = 0;
        return false;
    }
    fDatabaseMethod = number;
    return open->GetDatabaseMethodID(number) != 0;
}

bool _zqMethodRunner::ExecuteMethod(VLanguageParameterList& params)
{
    VZqDatabase* open = _OpenDatabase();
    if (open == nullptr)
        return false;
    const int32_t count = params.GetCount() - 1;
    if (fDatabaseMethod != 0) {
        VDBLanguageContext* context = open->GetProcessLanguageContext();
        return context != nullptr &&
               open->ExecuteDatabaseMethod(context, fDatabaseMethod, count, params.GetValues()) == 0;
    }
    if (fHolder == nullptr)
        return false;
    VDBLanguageContext* context = fHolder->GetProcessLanguageContext();
    if (context == nullptr)
        return false;
    return context->ExecuteProjectMethod(fMethodName, count, params.GetValues()) == 0;
}
