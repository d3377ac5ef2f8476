// Legacy handles over malloc: a block is a master-pointer record {data, size}; the handle points at
// its first field, so *handle is always the current address of the bytes.
#include "platform/carbon/LegacyHandles.h"

#include <cstdlib>
#include <cstring>
#include <new>

std::atomic<int16_t> erreure{0};

namespace {

inline HandleMasterRecord* HandleRecordOf(Handle handle)
{
    return reinterpret_cast<HandleMasterRecord*>(handle);
}

Handle HandleAllocate(int32_t size)
{
    if (size < 0) {
        erreure = memFullErr;
        return nullptr;
    }
    auto* record = static_cast<HandleMasterRecord*>(std::malloc(sizeof(HandleMasterRecord)));
    if (record == nullptr) {
        erreure = memFullErr;
        return nullptr;
    }
    // Zero-size blocks still get a distinct address so that callers may compare handles.
    record->data = static_cast<char*>(std::malloc(size > 0 ? size_t(size) : 1));
    if (record->data == nullptr) {
        std::free(record);
        erreure = memFullErr;
        return nullptr;
    }
    record->size = size;
    erreure = noErr;
    return reinterpret_cast<Handle>(record);
}

}  // namespace

Handle nouvhandle(int32_t size)
{
    return HandleAllocate(size);
}

Handle nouv2handle(int32_t size)
{
    return HandleAllocate(size);
}

Handle nouvhandle(int32_t size, uint8_t fill)
{
    Handle handle = HandleAllocate(size);
    if (handle && size > 0)
        std::memset(*handle, fill, size_t(size));
    return handle;
}

Handle nouv2handle(int32_t size, uint8_t fill)
{
    return nouvhandle(size, fill);
}

int16_t sethsize(Handle handle, int32_t size)
{
    if (handle == nullptr) {
        erreure = nilHandleErr;
        return nilHandleErr;
    }
    if (size < 0) {
        erreure = memFullErr;
        return memFullErr;
    }
    HandleMasterRecord* record = HandleRecordOf(handle);
    if (size != record->size) {
        char* data = static_cast<char*>(std::realloc(record->data, size > 0 ? size_t(size) : 1));
        if (data == nullptr) {
            erreure = memFullErr;
            return memFullErr;
        }
        record->data = data;
        record->size = size;
    }
    erreure = noErr;
    return noErr;
}

int16_t set2hsize(Handle handle, int32_t size)
{
    if (handle && GetHandleSize(handle) == size) {
        erreure = noErr;
        return noErr;
    }
    return sethsize(handle, size);
}

int16_t sethsize(Handle handle, int32_t size, uint8_t fill)
{
    int32_t oldSize = GetHandleSize(handle);
    if (handle && oldSize == size) {
        erreure = noErr;
        return noErr;
    }
    int16_t err = sethsize(handle, size);
    if (err == noErr && size > oldSize)
        std::memset(*handle + oldSize, fill, size_t(size - oldSize));
    return err;
}

void set2hsize(Handle handle, int32_t size, uint8_t fill)
{
    sethsize(handle, size, fill);
}

int16_t handletohandle(Handle source, Handle& destination)
{
    destination = nullptr;
    if (source == nullptr) {
        erreure = nilHandleErr;
        return nilHandleErr;
    }
    int32_t size = GetHandleSize(source);
    Handle copy = HandleAllocate(size);
    if (copy == nullptr)
        return erreure;
    if (size > 0)
        std::memcpy(*copy, *source, size_t(size));
    destination = copy;
    return noErr;
}

bool handle3handle(Handle source, Handle& destination)
{
    destination = nullptr;
    if (source == nullptr) {
        erreure = noErr;
        return true;
    }
    return handletohandle(source, destination) == noErr;
}

int16_t effhandle(Handle handle)
{
    if (handle != nullptr) {
        HandleMasterRecord* record = HandleRecordOf(handle);
        std::free(record->data);
        std::free(record);
    }
    erreure = noErr;
    return noErr;
}

int16_t effhandle(Handle* handle)
{
    int16_t err = effhandle(*handle);
    *handle = nullptr;
    return err;
}
