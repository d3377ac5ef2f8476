// Walks the methods of a database and, optionally, the shared methods of its components or host.
#pragma once

#include "platform/fundo/base/VObject.h"

class IMethodListDatabase;
class VMethodInfo_resource;
class VMethodList_resource;

class VMethodListIterator : public qov::VObject {
public:
    VMethodListIterator(IMethodListDatabase* inDatabase, bool inWithComponents);
    explicit VMethodListIterator(VMethodList_resource* inList);
    ~VMethodListIterator() override;
    VMethodListIterator(const VMethodListIterator&) = delete;
    VMethodListIterator& operator=(const VMethodListIterator&) = delete;

    VMethodInfo_resource* GetCurrent() const { return fCurrent; }   // null at the end
    VMethodListIterator& operator++()
    {
        _Next();
        return *this;
    }

private:
    void _Next();
    void _SetCurrent(VMethodInfo_resource* inInfo);

    IMethodListDatabase* fDatabase = nullptr;
    qov::sLONG fComponent = 0;
    VMethodList_resource* fList = nullptr;
    qov::sLONG fPosition = 0;
    VMethodInfo_resource* fCurrent = nullptr;   // retained
    bool fWithComponents = false;
    bool fHostPass = false;
    bool fExportedOnly = false;
};
