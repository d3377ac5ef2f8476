// The values that go with a method call made outside the statement loop: $0 (the result) and the
// parameters $1 to $n, typed access to them, and their three stream forms.
//
// Stream forms (numbers in the stream's byte order; value bytes in the buffer form of BufferTemp.h):
//   whole list   i32 count, i32 L, then L bytes: values 0 to count - 1 (an empty list: 0, 0)
//   request      i32 count, i32 L, then L bytes: values 1 to count - 1 with resolved pointers
//                (a pointer to a variable travels as a pointer to "p<k>", k the position of the
//                first parameter pointing to that variable, followed the first time by the
//                variable's value and later by an undefined value)
//   reply        the result: i32 L, then L bytes holding one value (L = 0: $0 stays as it is);
//                the pointers: i32 c, i32 L, then L bytes holding c pairs of a length-prefixed
//                name whose digits give the parameter position and a value
#pragma once

#include <cstdint>

#include "language/values/LanguageValue.h"
#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"

class VDBLanguageContext;
namespace qov {
class VJSONValue;
class VStream;
class VString;
class VValueSingle;
}  // namespace qov

class VLanguageParameterList : public qov::VObject {
public:
    // count values: $0 an empty value of the kind, the others undefined. 0 or less: no values.
    explicit VLanguageParameterList(int32_t count = 0, uint8_t kind = kCV_Undefined);
    ~VLanguageParameterList() override;
    VLanguageParameterList(const VLanguageParameterList&) = delete;
    VLanguageParameterList& operator=(const VLanguageParameterList&) = delete;

    void swap(VLanguageParameterList& other);
    int32_t GetCount() const { return fCount; }
    // $0 first; none for an empty list.
    champvar* GetValues() const { return fValues ? reinterpret_cast<champvar*>(*fValues) : nullptr; }

    // Setters convert to the kind the value already has (an undefined value takes the new value as
    // it is); an index outside the list is ignored.
    void SetBool(int32_t index, bool value);
    void SetLong(int32_t index, int32_t value);
    void SetText(int32_t index, const qov::VString& text);
    // 0; error 3 for a bad index or an impossible conversion; 100 for a value with no language form.
    qov::VError SetVValue(int32_t index, const qov::VValueSingle& value);
    void SetJSONValue(int32_t index, const qov::VJSONValue& json, uint32_t options);
    // Takes over the value's payload (the caller gives the value away).
    void SetValue(int32_t index, champvar& value);

    bool GetBool(int32_t index) const;
    int32_t GetLong(int32_t index) const;
    // Undefined for a bad index or a failed conversion.
    void GetJSONValue(int32_t index, qov::VJSONValue& json, uint32_t options) const;

    qov::VError WriteToStream(qov::VStream& stream, VDBLanguageContext* context) const;
    qov::VError ReadFromStream(qov::VStream& stream);
    qov::VError WriteParamsToStream(qov::VStream& stream, VDBLanguageContext* context) const;
    qov::VError ReadResultFromStream(qov::VStream& stream);
    qov::VError ReadPointerValuesFromStream(qov::VStream& stream, VDBLanguageContext* context);

private:
    champvar* _At(int32_t index) const;
    // The value is moved into place, converted to the kind there unless that is undefined.
    bool _Put(int32_t index, champvar& value);
    void _Free();

    Handle fValues = nullptr;
    int32_t fCount = 0;
};
