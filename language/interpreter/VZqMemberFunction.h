// Native functions presented to the language as JSON objects: functions that components add to
// objects, and the collection functions registered by name.
#pragma once

#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/json/IJSONObject.h"
#include "platform/fundo/streams/VMemoryBuffer.h"
#include "platform/fundo/strings/VString.h"

namespace qov {
class VJSONArray;
}
struct runtimezqLink;

class VZqMemberFunction : public qov::VObject, public qov::IJSONObject {
public:
    // Called with the object, the arguments and two opaque context pointers; answers the result.
    using ObjectCallback = qov::VJSONValue (*)(qov::VJSONObject* object, const std::vector<qov::VJSONValue>& arguments,
                                               void* context1, void* context2);
    // Called with the collection and the command's argument record.
    using CollectionRoutine = void (*)(qov::VJSONArray* collection, runtimezqLink& link);

    // Each compiles the prototype twice: for the compiler and as a command prototype for the
    // evaluator. A prototype that does not compile leaves the buffers as the compilers leave them.
    VZqMemberFunction(ObjectCallback callback, const qov::VString& name, const qov::VString& prototype);
    VZqMemberFunction(CollectionRoutine routine, const qov::VString& name, const qov::VString& prototype);

    ObjectCallback GetObjectCallback() const { return fCallback; }
    CollectionRoutine GetCollectionRoutine() const { return fRoutine; }
    const qov::VString& GetName() const { return fName; }
    const qov::VString& GetPrototype() const { return fPrototype; }
    const void* GetCommandPrototype() const { return fCommandPrototype.GetDataPtr(); }
    qov::VSize GetCommandPrototypeSize() const { return fCommandPrototype.GetDataSize(); }
    const qov::VMemoryBuffer& GetGrammar() const { return fGrammar; }

    qov::sLONG IJSON_GetProperty(const qov::VJSONObject* object, const qov::VString& name,
                                 qov::VJSONValue& outValue) const override;
    qov::sLONG IJSON_Clear(qov::VJSONObject* object) override;
    bool IJSON_IsEmpty(const qov::VJSONObject* object) const override;
    qov::sLONG IJSON_Stringify(const qov::VJSONObject* object, qov::VJSONWriter& writer, qov::VString& outText,
                               qov::VError& outError) const override;
    qov::sLONG IJSON_Clone(const qov::VJSONObject* object, qov::VJSONCloner& cloner, qov::VJSONValue& outValue,
                           qov::VError& outError) const override;
    qov::sLONG IJSON_GetPropertyNames(std::vector<qov::VString>& outNames) const override;
    qov::sLONG IJSON_GetDescription(qov::VString& outText) const override;

protected:
    ~VZqMemberFunction() override = default;

private:
    void _Compile();

    ObjectCallback fCallback = nullptr;
    CollectionRoutine fRoutine = nullptr;
    qov::VString fName;
    qov::VString fPrototype;
    qov::VMemoryBuffer fGrammar;
    qov::VMemoryBuffer fCommandPrototype;
};
