// The collections through which the engine hands the resource container one field's values.
#pragma once

#include <vector>

#include "platform/dbzq/DBZqCallbacks.h"
#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"

class CDBZqField;
class CDBZqTable;

namespace qov {
class VStream;
class VString;
}  // namespace qov

// The 32-bit values of one field of the table, the only column. Lives for one engine call.
class VCollection_sLONG : public qov::VObject, public qov::IRefCountable, public DBZqCollectionManager {
public:
    VCollection_sLONG(CDBZqTable* inTable, qov::sLONG inFieldNum);
    ~VCollection_sLONG() override;

    qov::sLONG Retain(const char* inDebugInfo = nullptr) const override { return IRefCountable::Retain(inDebugInfo); }
    qov::sLONG Release(const char* inDebugInfo = nullptr) const override { return IRefCountable::Release(inDebugInfo); }
    qov::VError SetCollectionSize(qov::sLONG inSize, bool inClear = true) override;
    qov::sLONG GetCollectionSize() override { return qov::sLONG(fValues.size()); }
    qov::sLONG GetNumberOfColumns() override { return 1; }
    bool AcceptRawData() override { return false; }
    CDBZqField* GetColumnRef(qov::sLONG inColumn) override { return fField; }
    qov::VError SetNthElement(qov::sLONG inElement, qov::sLONG inColumn, const qov::VValueSingle& inValue) override;
    qov::VError GetNthElement(qov::sLONG inElement, qov::sLONG inColumn, const qov::VValueSingle*& outValue,
                              bool* outDisposeIt) override;
    qov::VError AddOneElement(qov::sLONG inColumn, const qov::VValueSingle& inValue) override;
    qov::OsType GetSignature() override { return 0; }
    qov::VError PutInto(qov::VStream& ioStream) override;
    qov::VError GetFrom(qov::VStream& ioStream);
    qov::VError SetNthElementRawData(qov::sLONG inElement, qov::sLONG inColumn, const void* inData);
    void GetColumnAttributeRef(qov::sLONG inColumn, qov::VString& outAttribute);

    const std::vector<qov::sLONG>& GetValues() const { return fValues; }

private:
    CDBZqField* fField = nullptr;   // retained
    std::vector<qov::sLONG> fValues;
};

// Fills a caller's vector of 32-bit values (not owned), without columns.
class SimpleLongCollection : public qov::IRefCountable, public DBZqCollectionManager {
public:
    explicit SimpleLongCollection(std::vector<qov::sLONG>* ioValues) : fValues(ioValues) {}

    qov::sLONG Retain(const char* inDebugInfo = nullptr) const override { return IRefCountable::Retain(inDebugInfo); }
    qov::sLONG Release(const char* inDebugInfo = nullptr) const override { return IRefCountable::Release(inDebugInfo); }
    qov::VError SetCollectionSize(qov::sLONG inSize, bool inClear = true) override;
    qov::sLONG GetCollectionSize() override { return fValues ? qov::sLONG(fValues->size()) : 0; }
    qov::sLONG GetNumberOfColumns() override { return 0; }
    bool AcceptRawData() override { return false; }
    CDBZqField* GetColumnRef(qov::sLONG inColumn) override { return nullptr; }
    qov::VError SetNthElement(qov::sLONG inElement, qov::sLONG inColumn, const qov::VValueSingle& inValue) override;
    qov::VError GetNthElement(qov::sLONG inElement, qov::sLONG inColumn, const qov::VValueSingle*& outValue,
                              bool* outDisposeIt) override;
    qov::VError AddOneElement(qov::sLONG inColumn, const qov::VValueSingle& inValue) override;
    qov::OsType GetSignature() override { return 0; }
    qov::VError PutInto(qov::VStream& ioStream) override;
    qov::VError GetFrom(qov::VStream& ioStream);
    qov::VError SetNthElementRawData(qov::sLONG inElement, qov::sLONG inColumn, const void* inData);
    void GetColumnAttributeRef(qov::sLONG inColumn, qov::VString& outAttribute);

private:
    std::vector<qov::sLONG>* fValues;
};
