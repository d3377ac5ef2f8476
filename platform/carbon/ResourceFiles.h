// Classic resource files: typed, numbered resources in a file, with the process-wide current file.
//
// There are no resource forks here: the resource map lives in the file's data fork, in the classic
// layout (every number big-endian):
//   header (16 bytes): data offset, map offset, data length, map length (32-bit each)
//   data area: per resource a 32-bit length, then the bytes
//   map: a copy of the header (16), reserved (4 + 2), map attributes (16-bit), offset of the type
//       list from the map start (16-bit), offset of the name list from the map start (16-bit);
//       type list: count - 1 (16-bit), then per type: type (32-bit), count - 1 (16-bit), offset of
//       its reference list from the type list start (16-bit);
//       reference entry (12 bytes): id (16-bit), name offset from the name list start (16-bit,
//       -1 for none), attributes (8-bit), data offset from the data area start (24-bit), reserved (32);
//       name list: length-prefixed names.
// A file whose map or data offsets point outside the file, or whose lists overlap the end of the
// map, is refused with mapReadErr: nothing of it is read.
//
// The calls mirror the classic resource manager: the "1" calls search the current file only.
// Loaded resources are handles owned by their file until detached or removed; getting a resource
// twice gives the same handle. Every call holds the manager's lock; a caller that switches the
// current file around several calls holds ResourceManagerMutex() for the whole sequence.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/carbon/Forward.h"

using ResType = uint32_t;
using ResFileRefNum = int16_t;

constexpr int16_t resNotFound = -192;
constexpr int16_t resFNotFound = -193;
constexpr int16_t addResFailed = -194;
constexpr int16_t rmvResFailed = -196;
constexpr int16_t resAttrErr = -198;
constexpr int16_t mapReadErr = -199;
constexpr int16_t fnfErr = -43;
constexpr int16_t ioErr = -36;
constexpr int16_t wrPermErr = -61;
constexpr int16_t paramErr = -50;

// Open permissions.
constexpr int8_t fsCurPerm = 0;
constexpr int8_t fsRdPerm = 1;
constexpr int8_t fsWrPerm = 2;
constexpr int8_t fsRdWrPerm = 3;

// Resource attributes.
constexpr int16_t resChanged = 2;
constexpr int16_t resProtected = 8;

// The lock of the current file and of every open file.
std::recursive_mutex& ResourceManagerMutex();

// Opens the resource map in a file's data fork and makes the file current; -1 on failure
// (ResError tells why: fnfErr, mapReadErr, ioErr). A file already open is given back as it is.
ResFileRefNum OpenResFileAtPath(const std::string& path, int8_t permission);
// The reference of a file already open at that path, or -1.
ResFileRefNum FindOpenResFile(const std::string& path);
// Writes an empty resource map into the file's data fork, creating the file when missing or
// empty. A file that holds data is never overwritten: 0 when it holds a readable map, else
// mapReadErr. ioErr when the file cannot be written.
int16_t CreateResFileAtPath(const std::string& path);
// Writes pending changes, frees the file's loaded resources and closes it. The current file
// becomes the most recently opened file still open (or -1).
void CloseResFile(ResFileRefNum file);
void UpdateResFile(ResFileRefNum file);

ResFileRefNum CurResFile();
void UseResFile(ResFileRefNum file);
int16_t ResError();
void SetResLoad(bool load);

int16_t Count1Types();
void Get1IndType(ResType* outType, int16_t index);
int16_t Count1Resources(ResType type);
Handle Get1Resource(ResType type, int16_t id);
Handle Get1IndResource(ResType type, int16_t index);
Handle Get1NamedResource(ResType type, const unsigned char* name);

// Information on a loaded resource of any open file; name is a 256-byte buffer (may be null).
void GetResInfo(Handle resource, int16_t* outID, ResType* outType, unsigned char* outName);
int16_t GetResAttrs(Handle resource);
// Frees a loaded resource (its file keeps it on disk); a changed resource stays loaded.
void ReleaseResource(Handle resource);
// The file forgets the handle: it becomes the caller's.
void DetachResource(Handle resource);

// Adds a handle to the current file under type and id (it becomes the file's); name may be null.
void AddResource(Handle data, ResType type, int16_t id, const unsigned char* name);
// Removes the resource from its file; the handle becomes the caller's.
void RemoveResource(Handle resource);
void ChangedResource(Handle resource);
void WriteResource(Handle resource);
