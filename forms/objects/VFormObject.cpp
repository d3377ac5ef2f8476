#include "forms/objects/VFormObject.h"

#include "language/values/VZqPointer.h"

VFormObject::VFormObject(VFormContext* form, const VZqFormDescription::Object& record, VZqDatabase* database,
                         VDBLanguageContext* context)
    : fForm(form), fRecord(record), fDatabase(database), fLanguageContext(context)
{
}

VZqPointer* VFormObject::RetainSelfPointer() const
{
    if (fRecord.fVariable.IsEmpty() || fLanguageContext == nullptr)
        return nullptr;
    int16_t error = 0;
    return VZqPointer::CreateFromString(fLanguageContext, fRecord.fVariable, error);
}

VFormObject* VFormObjectList::Find(const qov::VString& name) const
{
    for (const qov::VRefPtr<VFormObject>& object : fObjects)
        if (object->GetName().EqualToString(name))
            return object.Get();
    return nullptr;
}
