// Walks the methods of a database and the shared methods of its components or host.
#include "resources/methods/VMethodListIterator.h"

#include "resources/methods/IMethodListDatabase.h"
#include "resources/methods/VMethodInfo_resource.h"
#include "resources/methods/VMethodList_resource.h"

using namespace qov;

VMethodListIterator::VMethodListIterator(IMethodListDatabase* inDatabase, bool inWithComponents)
    : fDatabase(inDatabase), fList(inDatabase ? inDatabase->GetMethodList() : nullptr),
      fWithComponents(inWithComponents), fHostPass(true)
{
    _Next();
}

VMethodListIterator::VMethodListIterator(VMethodList_resource* inList) : fList(inList) { _Next(); }

VMethodListIterator::~VMethodListIterator() { _SetCurrent(nullptr); }

void VMethodListIterator::_SetCurrent(VMethodInfo_resource* inInfo)
{
    if (fCurrent)
        fCurrent->Release();
    fCurrent = inInfo;
}

void VMethodListIterator::_Next()
{
    for (;;) {
        // 1. The next entry of the current list.
        if (fList && fPosition < fList->GetCount()) {
            ++fPosition;
            VMethodInfo_resource* info = nullptr;
            if (fExportedOnly)
                info = fList->RetainExportedMethodInfo(fPosition);
            else
                info = fList->RetainNthMethodInfo(fPosition);
            if (info) {
                _SetCurrent(info);
                return;
            }
            continue;
        }
        // 2. The list is over: without components, so is the iteration.
        if (!fWithComponents || fDatabase == nullptr)
            break;
        if (fDatabase->IsApplicationDatabase()) {
            // 3. The shared methods of the next component.
            if (++fComponent > fDatabase->CountComponents())
                break;
            IMethodListDatabase* component = fDatabase->GetNthComponent(fComponent);
            fList = component ? component->GetMethodList() : nullptr;
        } else {
            // 4. A component's walk ends with its host's shared methods, once.
            if (!fHostPass)
                break;
            fHostPass = false;
            IMethodListDatabase* host = fDatabase->GetHostDatabase();
            fList = host ? host->GetMethodList() : nullptr;
        }
        fPosition = 0;
        fExportedOnly = true;
    }
    _SetCurrent(nullptr);
}
