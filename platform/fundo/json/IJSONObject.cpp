// Default operations of custom JSON objects, and the registry of their binary readers.
#include "platform/fundo/json/IJSONObject.h"

#include <mutex>
#include <unordered_map>

#include "platform/fundo/json/VJSONObject.h"

namespace qov {

sLONG IJSONObject::IJSON_GetProperty(const VJSONObject*, const VString&, VJSONValue&) const
{
    return kJSONObject_Default;
}

sLONG IJSONObject::IJSON_SetProperty(VJSONObject*, const VString&, const VJSONValue&)
{
    return kJSONObject_Default;
}

sLONG IJSONObject::IJSON_RemoveProperty(VJSONObject*, const VString&)
{
    return kJSONObject_Default;
}

sLONG IJSONObject::IJSON_Clear(VJSONObject*)
{
    return kJSONObject_Default;
}

bool IJSONObject::IJSON_IsEmpty(const VJSONObject* inObject) const
{
    return inObject->GetPropertyCount() == 0;
}

sLONG IJSONObject::IJSON_GetPropertyNames(std::vector<VString>&) const
{
    return kJSONObject_Default;
}

sLONG IJSONObject::IJSON_Stringify(const VJSONObject*, VJSONWriter&, VString&, VError&) const
{
    return kJSONObject_Default;
}

sLONG IJSONObject::IJSON_Clone(const VJSONObject*, VJSONCloner&, VJSONValue&, VError&) const
{
    return kJSONObject_Default;
}

sLONG IJSONObject::IJSON_GetDescription(VString&) const
{
    return kJSONObject_Default;
}

OsType IJSONObject::IJSON_GetBinarySignature() const
{
    return 0;
}

void IJSONObject::IJSON_GetValueToWriteToBuffer(VJSONValue&) const {}

sLONG IJSONObject::IJSON_WriteToBuffer(VMemoryBuffer&, VError&) const
{
    return kJSONObject_Default;
}

namespace {

struct JSONObjectFactoryRegistry {
    std::mutex fMutex;
    std::unordered_map<OsType, IJSONObjectBufferReader> fReaders;
};

JSONObjectFactoryRegistry& JSONObjectFactoryGetRegistry()
{
    static JSONObjectFactoryRegistry sRegistry;
    return sRegistry;
}

}  // namespace

void VJSONObjectFactory::Register(OsType inSignature, IJSONObjectBufferReader inReader)
{
    JSONObjectFactoryRegistry& registry = JSONObjectFactoryGetRegistry();
    std::lock_guard<std::mutex> lock(registry.fMutex);
    if (inReader != nullptr)
        registry.fReaders[inSignature] = inReader;
    else
        registry.fReaders.erase(inSignature);
}

void VJSONObjectFactory::Unregister(OsType inSignature)
{
    Register(inSignature, nullptr);
}

IJSONObjectBufferReader VJSONObjectFactory::GetReader(OsType inSignature)
{
    JSONObjectFactoryRegistry& registry = JSONObjectFactoryGetRegistry();
    std::lock_guard<std::mutex> lock(registry.fMutex);
    auto found = registry.fReaders.find(inSignature);
    return found != registry.fReaders.end() ? found->second : nullptr;
}

}  // namespace qov
