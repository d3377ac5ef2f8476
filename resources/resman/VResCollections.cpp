// The collections through which the engine hands the resource container one field's values.
#include "resources/resman/VResCollections.h"

#include <new>

#include "platform/dbzq/CDBZqTable.h"
#include "platform/dbzq/DBZqErrors.h"
#include "platform/fundo/errors/VToolboxErrors.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VValueSingle.h"

using namespace qov;

VCollection_sLONG::VCollection_sLONG(CDBZqTable* inTable, sLONG inFieldNum)
    : fField(inTable ? inTable->RetainNthField(inFieldNum) : nullptr)
{
}

VCollection_sLONG::~VCollection_sLONG()
{
    if (fField)
        fField->Release();
}

VError VCollection_sLONG::SetCollectionSize(sLONG inSize, bool inClear)
{
    try {
        if (inClear)
            fValues.clear();
        fValues.resize(size_t(std::max<sLONG>(inSize, 0)), 0);
    } catch (const std::bad_alloc&) {
        return VE_NOT_ENOUGH_MEMORY;
    }
    return VE_OK;
}

VError VCollection_sLONG::SetNthElement(sLONG inElement, sLONG, const VValueSingle& inValue)
{
    if (inElement < 1 || size_t(inElement) > fValues.size())
        return VE_NOT_ENOUGH_MEMORY;
    fValues[size_t(inElement - 1)] = inValue.GetLong();
    return VE_OK;
}

VError VCollection_sLONG::GetNthElement(sLONG, sLONG, const VValueSingle*& outValue, bool* outDisposeIt)
{
    outValue = nullptr;
    if (outDisposeIt)
        *outDisposeIt = false;
    return VE_NOT_ENOUGH_MEMORY;
}

VError VCollection_sLONG::AddOneElement(sLONG, const VValueSingle&) { return VE_NOT_ENOUGH_MEMORY; }
VError VCollection_sLONG::PutInto(VStream&) { return VE_DBZQ_CANNOT_PUT_INTO_STREAM; }
VError VCollection_sLONG::GetFrom(VStream&) { return VE_DBZQ_CANNOT_PUT_INTO_STREAM; }
VError VCollection_sLONG::SetNthElementRawData(sLONG, sLONG, const void*) { return VE_UNSUPPORTED_OPERATION; }
void VCollection_sLONG::GetColumnAttributeRef(sLONG, VString& outAttribute) { outAttribute.Clear(); }

VError SimpleLongCollection::SetCollectionSize(sLONG inSize, bool)
{
    if (fValues == nullptr)
        return VE_UNKNOWN_ERROR;
    try {
        fValues->resize(size_t(std::max<sLONG>(inSize, 0)), 0);
    } catch (const std::bad_alloc&) {
        return VE_UNKNOWN_ERROR;
    }
    return VE_OK;
}

VError SimpleLongCollection::SetNthElement(sLONG inElement, sLONG, const VValueSingle& inValue)
{
    if (fValues == nullptr || inElement < 1 || size_t(inElement) > fValues->size())
        return VE_UNKNOWN_ERROR;
    (*fValues)[size_t(inElement - 1)] = inValue.GetLong();
    return VE_OK;
}

VError SimpleLongCollection::GetNthElement(sLONG, sLONG, const VValueSingle*& outValue, bool* outDisposeIt)
{
    outValue = nullptr;
    if (outDisposeIt)
        *outDisposeIt = false;
    return VE_OK;
}

VError SimpleLongCollection::AddOneElement(sLONG inColumn, const VValueSingle& inValue)
{
    VError err = SetCollectionSize(GetCollectionSize() + 1);
    if (err == VE_OK)
        err = SetNthElement(GetCollectionSize(), inColumn, inValue);
    return err;
}

VError SimpleLongCollection::PutInto(VStream&) { return VE_DBZQ_CANNOT_PUT_INTO_STREAM; }
VError SimpleLongCollection::GetFrom(VStream&) { return VE_DBZQ_CANNOT_PUT_INTO_STREAM; }
VError SimpleLongCollection::SetNthElementRawData(sLONG, sLONG, const void*) { return VE_UNSUPPORTED_OPERATION; }
void SimpleLongCollection::GetColumnAttributeRef(sLONG, VString& outAttribute) { outAttribute.Clear(); }
