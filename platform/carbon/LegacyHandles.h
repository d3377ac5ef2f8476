// Relocatable memory blocks (legacy handles) and the last memory error of their routines.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/carbon/Forward.h"

// Memory errors recorded by the handle routines.
constexpr int16_t noErr = 0;
constexpr int16_t memFullErr = -108;
constexpr int16_t nilHandleErr = -109;

// The memory error of the last handle routine of any process (0 for none). Callers read it right
// after an allocation; it is atomic so that preemptive processes can touch it without a data race.
extern std::atomic<int16_t> erreure;

// A block is a master-pointer record {data, size}; the handle points at its first field, so
// *handle is always the current address of the bytes.
struct HandleMasterRecord {
    char* data;      // first: the handle points here
    int32_t size;
};

// Size of a block in bytes; 0 for none. Inline: the interpreter asks it at every line it reads.
inline int32_t GetHandleSize(Handle handle)
{
    return handle ? reinterpret_cast<const HandleMasterRecord*>(handle)->size : 0;
}

// New block of size bytes (contents undefined unless filled); a negative size gives none without
// allocating. The two spellings are the same routine, kept for their callers.
Handle nouvhandle(int32_t size);
Handle nouv2handle(int32_t size);
Handle nouvhandle(int32_t size, uint8_t fill);
Handle nouv2handle(int32_t size, uint8_t fill);

// Resizing; the contents up to the smaller size are kept. Returns the memory error.
int16_t sethsize(Handle handle, int32_t size);
int16_t set2hsize(Handle handle, int32_t size);  // does nothing (0) when the size is already right
// As above, but only when the size differs; bytes gained are set to fill.
int16_t sethsize(Handle handle, int32_t size, uint8_t fill);
void set2hsize(Handle handle, int32_t size, uint8_t fill);

// destination := a new block with a copy of source; none when source is none or the copy fails.
int16_t handletohandle(Handle source, Handle& destination);
// destination := a new block of source's size holding its bytes (none when source is none);
// false only when the new block cannot be allocated.
bool handle3handle(Handle source, Handle& destination);

// Frees a block (none allowed); the reference form also clears the caller's reference.
int16_t effhandle(Handle handle);
int16_t effhandle(Handle* handle);

// Purging and locking do not exist for our blocks: these do nothing.
inline void purgeres(Handle) {}
inline void unpurgeres(Handle) {}
inline void wlock(Handle) {}
inline void wunlock(Handle) {}
