// Data sources: holders that read and write one language value (a value cell, a variable, a method
// parameter, a field of the current record), typed access to it, binary objects and arrays held by
// a source, and the sources commands make on their arguments.
#pragma once

#include <cstdint>
#include <vector>

#include "language/values/LanguageValue.h"
#include "platform/fundo/base/VObject.h"

class calcblock;
class VDBLanguageContext;
class VZqPointer;
struct champoper;
struct runtimezqLink;
namespace qov {
class VJSONArray;
class VJSONObject;
class VJSONValue;
class VMemoryBuffer;
class VPicture;
class VString;
}

// Statuses: 0 success, -1, -2 (value of the wrong kind), -3 (out of memory), -5, -6 (the value
// cannot be assigned), -7 (index out of range); anything else is another failure.
class VDataSource : public qov::VObject, public qov::IRefCountable {
public:
    explicit VDataSource(uint32_t options) : fOptions(options) {}

    uint32_t GetOptions() const { return fOptions; }

    // A copy of the current value into an uninitialised value (kind 5 when there is none).
    virtual int16_t GetValue(champvar& value) = 0;
    // Writes a value; options as for assignments (kSetValueMove takes it over, kSetValueConvert
    // converts it to the held kind).
    virtual int16_t SetValue(champvar& value, uint32_t options) = 0;
    virtual uint8_t GetValueKind();
    // A number that changes whenever the value changes (a variable's own stamp; for the other
    // kinds, each write through the source or TouchStamp raises it).
    virtual uint32_t GetStamp() { return fStamp; }
    void TouchStamp() { ++fStamp; }
    // The live value cell, for writes into one of its elements; none when the source has no cell
    // of its own (a field, an expression).
    virtual champvar* GetCell() { return nullptr; }
    // After a write into the cell GetCell gave: the stamp moves.
    virtual void CellChanged() { TouchStamp(); }

    int16_t GetLong(int32_t& value);
    int16_t SetLong(int32_t value);
    int16_t GetReal(double& value);
    int16_t SetReal(double value);
    int16_t GetBool(bool& value);
    int16_t SetBool(bool value);
    int16_t GetString(qov::VString& text);
    int16_t SetString(const qov::VString& text);
    int16_t GetDate(datum& date);
    int16_t SetDate(const datum& date);
    int16_t GetTime(int32_t& seconds);
    int16_t SetTime(int32_t seconds);
    int16_t GetVPicture(qov::VPicture& picture);
    int16_t SetVPicture(const qov::VPicture& picture);
    int16_t GetBlob(qov::VMemoryBuffer& buffer);
    int16_t SetBlobData(const void* bytes, int32_t length);
    int16_t GetPointer(qov::VRefPtr<VZqPointer>& pointer);
    int16_t SetPointer(VZqPointer* pointer);
    int16_t RetainJSONObject(qov::VJSONObject*& object);
    int16_t SetJSONObject(qov::VJSONObject* object);
    int16_t RetainJSONArray(qov::VJSONArray*& array);
    int16_t SetJSONArray(qov::VJSONArray* array);
    int16_t GetJSONValue(qov::VJSONValue& json);
    // The JSON value converted to the given kind (5 or 12: its own kind).
    int16_t SetJSONValue(const qov::VJSONValue& json, uint8_t kind);
    int16_t GetMacPString(uint8_t* buffer, int32_t size);
    int16_t SetMacPString(const uint8_t* string);
    // Bytes in the legacy code page.
    int16_t SetMacString(const void* bytes, int32_t length);
    // A new legacy text handle owned by the caller.
    int16_t GetMacTextHandle(Handle& handle);
    // Takes the handle.
    int16_t SetMacTextHandle(Handle handle);

protected:
    // Writes a value the source built and disposes it.
    int16_t _SetOwned(champvar& value);

    uint32_t fOptions;
    uint32_t fStamp = 1;
};

// One value cell; only with mayChangeKind (or a cell of kind 5 or 12) does the cell take the kind
// of what is written, else it receives the value converted.
class VDataSource_value : public VDataSource {
public:
    VDataSource_value(champvar* cell, bool mayChangeKind, uint32_t options)
        : VDataSource(options), fCell(cell), fMayChangeKind(mayChangeKind) {}
    int16_t GetValue(champvar& value) override;
    int16_t SetValue(champvar& value, uint32_t options) override;
    uint8_t GetValueKind() override { return fCell->typ; }

private:
    champvar* fCell;
    bool fMayChangeKind;
};

// One value cell, read only: writes answer -6.
class VDataSource_const_value : public VDataSource {
public:
    VDataSource_const_value(const champvar* cell, uint32_t options) : VDataSource(options), fCell(cell) {}
    int16_t GetValue(champvar& value) override;
    int16_t SetValue(champvar& value, uint32_t options) override;
    uint8_t GetValueKind() override { return fCell->typ; }

private:
    const champvar* fCell;
};

// A variable named by a variable token (local, process or interprocess) in a language context; a
// local one lives in the call frame of the stack stamp (0: the current frame).
class VDataSource_variable : public VDataSource {
public:
    VDataSource_variable(VDBLanguageContext* context, const champoper& token, uint32_t options,
                         uint32_t stackStamp = 0);
    int16_t GetValue(champvar& value) override;
    int16_t SetValue(champvar& value, uint32_t options) override;
    uint8_t GetValueKind() override;
    uint32_t GetStamp() override;
    champvar* GetCell() override;
    void CellChanged() override;

private:
    uint32_t _Id() const { return fScope == 0 ? fStack : 0; }

    VDBLanguageContext* fContext;
    uint32_t fStack;
    uint8_t fScope;
    uint8_t fName[256];
};

// Parameter $n of the method that runs on a block.
class VDataSource_parameter : public VDataSource {
public:
    VDataSource_parameter(calcblock* block, int32_t n, uint32_t options)
        : VDataSource(options), fBlock(block), fNumber(n) {}
    int16_t GetValue(champvar& value) override;
    int16_t SetValue(champvar& value, uint32_t options) override;
    uint8_t GetValueKind() override;
    champvar* GetCell() override { return _Cell(); }

private:
    champvar* _Cell() const;

    calcblock* fBlock;
    int32_t fNumber;
};

// A field of the current record of a table, as the language context's base context holds it.
class VDataSource_field : public VDataSource {
public:
    VDataSource_field(VDBLanguageContext* context, int16_t table, int16_t field, uint32_t options)
        : VDataSource(options), fContext(context), fTable(table), fField(field) {}
    int16_t GetValue(champvar& value) override;
    int16_t SetValue(champvar& value, uint32_t options) override;

private:
    VDBLanguageContext* fContext;
    int16_t fTable;
    int16_t fField;
};

// The binary object held by another source (retained).
class VDataSource_blob {
public:
    explicit VDataSource_blob(VDataSource* source);
    virtual ~VDataSource_blob();
    VDataSource_blob(const VDataSource_blob&) = delete;
    VDataSource_blob& operator=(const VDataSource_blob&) = delete;

    bool IsValid() const { return fSource != nullptr; }
    // A new handle holding the blob's bytes, owned by the caller (none when empty).
    int16_t GetBlob(Handle& handle);
    // The bytes of the handle become the blob; with adopt the source takes the handle.
    int16_t SetBlob(Handle handle, bool adopt);
    // Empties the blob (a value of another kind becomes an empty blob where the source allows it).
    int16_t Clear();
    uint8_t GetValueKind();

protected:
    VDataSource* fSource;
};

// The array held by another source (retained).
class VDataSource_array {
public:
    explicit VDataSource_array(VDataSource* source);
    virtual ~VDataSource_array();
    VDataSource_array(const VDataSource_array&) = delete;
    VDataSource_array& operator=(const VDataSource_array&) = delete;

    bool IsValid() const { return fSource != nullptr; }
    // kind carries the recreate flag in its high byte; an undefined value becomes an array of the
    // kind that suits kind.
    int16_t ResizeForKind(int32_t count, int16_t kind, int16_t elementLength);
    bool CompatibleKind(uint8_t kind);
    // Elements first to first + count - 1; with resize the array gets exactly that many elements.
    int16_t SetLongs(const int32_t* values, int32_t count, int32_t first, bool resize);

protected:
    VDataSource* fSource;
};

// --- Sources on the arguments of a command call (the caller releases them).

// A source over argument n, or none (absent; a value cell that is not writable when writing).
VDataSource* CreateDataSource(runtimezqLink& link, int32_t n, bool readOnly);

// The binary object of argument n, reporting failures as language errors of kind 30.
class VDataSource_blob_link : public VDataSource_blob {
public:
    VDataSource_blob_link(runtimezqLink& link, int32_t n, bool readOnly);
    Handle GetBlobAndReport();
    bool SetBlobAndReport(Handle handle, bool adopt);
    // True when the argument is a blob; else, with clear, when the argument could be emptied as one.
    bool IsValidAndReport(bool clear);

private:
    runtimezqLink& fLink;
};

// The array of argument n, reporting failures as language errors.
class VDataSource_array_link : public VDataSource_array {
public:
    VDataSource_array_link(runtimezqLink& link, int32_t n);
    bool ResizeForKindAndReport(int32_t count, uint8_t kind, int16_t elementLength, bool recreate);
    bool CompatibleKindAndReport(uint8_t kind);

private:
    runtimezqLink& fLink;
};

// Resizes the array for a kind (texts become the text array of the database's mode); a failure
// is reported for the array kind that suits kind, with message 62.
bool ResizeArrayForKindAndReport(VDataSource_array& array, calcblock* block, int32_t count, uint8_t kind,
                                 int16_t elementLength, bool recreate);
// Fills the array variable of argument n with the integers from element 1.
bool SetParam_ArrayLong(runtimezqLink& link, int32_t n, const std::vector<int32_t>& integers);
