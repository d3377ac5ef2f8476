// Native functions presented to the language as JSON objects.
#include "language/interpreter/VZqMemberFunction.h"

#include "compiler/VMakeGRAM.h"
#include "compiler/VMakeSYNT.h"
#include "platform/fundo/json/VJSONObject.h"

VZqMemberFunction::VZqMemberFunction(ObjectCallback callback, const qov::VString& name, const qov::VString& prototype)
    : fCallback(callback), fName(name), fPrototype(prototype)
{
    _Compile();
}

VZqMemberFunction::VZqMemberFunction(CollectionRoutine routine, const qov::VString& name,
                                     const qov::VString& prototype)
    : fRoutine(routine), fName(name), fPrototype(prototype)
{
    _Compile();
}

void VZqMemberFunction::_Compile()
{
    VMakeGRAM grammar;
    grammar.CompilePrototype(fPrototype, fGrammar);
    VMakeSYNT synt;
    qov::VString commandName;
    qov::sLONG theme = 0;
    synt.CompilePrototype(fPrototype, fCommandPrototype, commandName, theme);
}

qov::sLONG VZqMemberFunction::IJSON_GetProperty(const qov::VJSONObject*, const qov::VString& name,
                                                qov::VJSONValue& outValue) const
{
    if (name.View() == u"name") {
        outValue.SetString(fName);
        return qov::kJSONObject_Done;
    }
    if (name.View() == u"prototype") {
        outValue.SetString(fPrototype);
        return qov::kJSONObject_Done;
    }
    return qov::kJSONObject_Default;
}

qov::sLONG VZqMemberFunction::IJSON_Clear(qov::VJSONObject*) { return qov::kJSONObject_Done; }

bool VZqMemberFunction::IJSON_IsEmpty(const qov::VJSONObject*) const { return false; }

qov::sLONG VZqMemberFunction::IJSON_Stringify(const qov::VJSONObject*, qov::VJSONWriter&, qov::VString& outText,
                                              qov::VError& outError) const
{
    outError = qov::VE_OK;
    IJSON_GetDescription(outText);
    return qov::kJSONObject_Done;
}

qov::sLONG VZqMemberFunction::IJSON_Clone(const qov::VJSONObject* object, qov::VJSONCloner& cloner,
                                          qov::VJSONValue& outValue, qov::VError& outError) const
{
    VZqMemberFunction* copy = fCallback != nullptr ? new VZqMemberFunction(fCallback, fName, fPrototype)
                                                   : new VZqMemberFunction(fRoutine, fName, fPrototype);
    qov::VJSONObject* wrapper = new qov::VJSONObject(copy);
    copy->Release();
    outError = wrapper->CloneProperties(object, cloner);
    if (outError != qov::VE_OK) {
        wrapper->Release();
        return qov::kJSONObject_Failed;
    }
    outValue.SetObject(wrapper);
    wrapper->Release();
    return qov::kJSONObject_Done;
}

qov::sLONG VZqMemberFunction::IJSON_GetPropertyNames(std::vector<qov::VString>& outNames) const
{
    outNames.clear();
    outNames.emplace_back("name");
    outNames.emplace_back("prototype");
    return qov::kJSONObject_Done;
}

qov::sLONG VZqMemberFunction::IJSON_GetDescription(qov::VString& outText) const
{
    outText = "<<Native Function: ";
    outText.AppendString(fName).AppendCString(" >>");
    return qov::kJSONObject_Done;
}
