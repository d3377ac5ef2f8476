// Classic resource files read whole into memory and written back whole on update.
#include "platform/carbon/ResourceFiles.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "platform/carbon/LegacyHandles.h"

namespace {

constexpr uint32_t kResourceHeaderSize = 16;
constexpr uint32_t kResourceMapHeaderSize = 28;
constexpr uint32_t kResourceTypeEntrySize = 8;
constexpr uint32_t kResourceRefEntrySize = 12;
constexpr uint8_t kResourceMapReadOnly = 0x80;

struct ResourceEntry {
    ResType type = 0;
    int16_t id = 0;
    bool hasName = false;
    std::string name;            // bytes of the length-prefixed name
    uint8_t attributes = 0;
    std::vector<char> data;      // what the file holds (or will hold after the next update)
    Handle loaded = nullptr;     // owned by the file while set
};

struct ResourceFile {
    ResFileRefNum ref = -1;
    std::string path;
    bool writable = false;
    bool dirty = false;
    std::vector<ResourceEntry> entries;   // types in order of first appearance, then ids in order
};

struct ResourceManagerState {
    std::recursive_mutex mutex;
    std::map<ResFileRefNum, std::unique_ptr<ResourceFile>> files;
    std::vector<ResFileRefNum> openOrder;
    ResFileRefNum current = -1;
    ResFileRefNum nextRef = 2;
    bool load = true;
};

std::atomic<int16_t> sResourceFilesError{0};

ResourceManagerState& ResourceFilesState()
{
    static ResourceManagerState* sState = new ResourceManagerState;  // lives until exit
    return *sState;
}

inline int16_t ResourceFilesFail(int16_t error)
{
    sResourceFilesError = error;
    return error;
}

uint32_t ReadBE(const std::vector<char>& bytes, size_t at, int width)
{
    uint32_t v = 0;
    for (int i = 0; i < width; ++i)
        v = (v << 8) | uint8_t(bytes[at + i]);
    return v;
}

void PutBE(std::vector<char>& bytes, size_t at, uint32_t value, int width)
{
    for (int i = width - 1; i >= 0; --i, value >>= 8)
        bytes[at + i] = char(value & 0xFF);
}

void AppendBE(std::vector<char>& bytes, uint32_t value, int width)
{
    bytes.resize(bytes.size() + width);
    PutBE(bytes, bytes.size() - width, value, width);
}

// Parses a whole file; every offset and count is checked against the sizes before it is followed.
int16_t ParseResourceFile(const std::vector<char>& bytes, std::vector<ResourceEntry>& outEntries, bool& outReadOnly)
{
    const size_t size = bytes.size();
    if (size < kResourceHeaderSize)
        return mapReadErr;
    const uint64_t dataOffset = ReadBE(bytes, 0, 4), mapOffset = ReadBE(bytes, 4, 4);
    const uint64_t dataLength = ReadBE(bytes, 8, 4), mapLength = ReadBE(bytes, 12, 4);
    if (dataOffset + dataLength > size || mapOffset + mapLength > size || mapLength < kResourceMapHeaderSize + 2)
        return mapReadErr;
    const size_t mapEnd = size_t(mapOffset + mapLength);
    outReadOnly = (ReadBE(bytes, mapOffset + 22, 2) & kResourceMapReadOnly) != 0;
    const size_t typeList = size_t(mapOffset) + ReadBE(bytes, mapOffset + 24, 2);
    const size_t nameList = size_t(mapOffset) + ReadBE(bytes, mapOffset + 26, 2);
    if (typeList + 2 > mapEnd || nameList > mapEnd)
        return mapReadErr;
    const uint32_t typeCount = (ReadBE(bytes, typeList, 2) + 1) & 0xFFFF;   // 0xFFFF means none
    if (typeList + 2 + uint64_t(typeCount) * kResourceTypeEntrySize > mapEnd)
        return mapReadErr;
    for (uint32_t t = 0; t < typeCount; ++t) {
        const size_t typeEntry = typeList + 2 + t * kResourceTypeEntrySize;
        const ResType type = ReadBE(bytes, typeEntry, 4);
        const uint32_t count = ReadBE(bytes, typeEntry + 4, 2) + 1;
        const size_t refList = typeList + ReadBE(bytes, typeEntry + 6, 2);
        if (refList + uint64_t(count) * kResourceRefEntrySize > mapEnd)
            return mapReadErr;
        for (uint32_t r = 0; r < count; ++r) {
            const size_t ref = refList + r * kResourceRefEntrySize;
            ResourceEntry entry;
            entry.type = type;
            entry.id = int16_t(ReadBE(bytes, ref, 2));
            const uint16_t nameOffset = uint16_t(ReadBE(bytes, ref + 2, 2));
            entry.attributes = uint8_t(bytes[ref + 4]) & ~uint8_t(resChanged);
            const uint64_t at = dataOffset + ReadBE(bytes, ref + 5, 3);
            if (at + 4 > dataOffset + dataLength)
                return mapReadErr;
            const uint64_t length = ReadBE(bytes, at, 4);
            if (at + 4 + length > dataOffset + dataLength)
                return mapReadErr;
            entry.data.assign(bytes.begin() + (at + 4), bytes.begin() + (at + 4 + length));
            if (nameOffset != 0xFFFF) {
                const size_t name = nameList + nameOffset;
                if (name + 1 > mapEnd || name + 1 + uint8_t(bytes[name]) > mapEnd)
                    return mapReadErr;
                entry.hasName = true;
                entry.name.assign(&bytes[name + 1], uint8_t(bytes[name]));
            }
            outEntries.push_back(std::move(entry));
        }
    }
    return noErr;
}

std::vector<char> SerializeResourceFile(const std::vector<ResourceEntry>& entries)
{
    std::vector<ResType> types;
    for (const ResourceEntry& e : entries)
        if (std::find(types.begin(), types.end(), e.type) == types.end())
            types.push_back(e.type);

    std::vector<char> data, names, refs;
    std::vector<char> typeList;
    AppendBE(typeList, uint32_t(types.size()) - 1, 2);
    const uint32_t refListStart = 2 + uint32_t(types.size()) * kResourceTypeEntrySize;
    for (ResType type : types) {
        uint32_t count = 0;
        const uint32_t refOffset = refListStart + uint32_t(refs.size());
        for (const ResourceEntry& e : entries) {
            if (e.type != type)
                continue;
            ++count;
            AppendBE(refs, uint16_t(e.id), 2);
            if (e.hasName) {
                AppendBE(refs, uint32_t(names.size()), 2);
                names.push_back(char(e.name.size()));
                names.insert(names.end(), e.name.begin(), e.name.end());
            } else {
                AppendBE(refs, 0xFFFF, 2);
            }
            refs.push_back(char(e.attributes & ~uint8_t(resChanged)));
            AppendBE(refs, uint32_t(data.size()), 3);
            AppendBE(refs, 0, 4);
            AppendBE(data, uint32_t(e.data.size()), 4);
            data.insert(data.end(), e.data.begin(), e.data.end());
        }
        AppendBE(typeList, type, 4);
        AppendBE(typeList, count - 1, 2);
        AppendBE(typeList, refOffset, 2);
    }
    const uint32_t dataOffset = 256;   // the classic layout leaves 240 bytes for system use
    const uint32_t mapOffset = dataOffset + uint32_t(data.size());
    const uint32_t mapLength = kResourceMapHeaderSize + uint32_t(typeList.size() + refs.size() + names.size());
    std::vector<char> file(dataOffset, 0);
    PutBE(file, 0, dataOffset, 4);
    PutBE(file, 4, mapOffset, 4);
    PutBE(file, 8, uint32_t(data.size()), 4);
    PutBE(file, 12, mapLength, 4);
    file.insert(file.end(), data.begin(), data.end());
    const size_t map = file.size();
    file.insert(file.end(), file.begin(), file.begin() + kResourceHeaderSize);
    file.resize(map + kResourceMapHeaderSize, 0);
    PutBE(file, map + 24, kResourceMapHeaderSize, 2);
    PutBE(file, map + 26, kResourceMapHeaderSize + uint32_t(typeList.size() + refs.size()), 2);
    file.insert(file.end(), typeList.begin(), typeList.end());
    file.insert(file.end(), refs.begin(), refs.end());
    file.insert(file.end(), names.begin(), names.end());
    return file;
}

bool ReadWholeFile(const std::string& path, std::vector<char>& outBytes, bool& outExists)
{
    std::ifstream in(path, std::ios::binary);
    outExists = bool(in);
    if (!in)
        return false;
    outBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteWholeFile(const std::string& path, const std::vector<char>& bytes)
{
    // Written beside the file and renamed over it, so that a failed write loses nothing.
    const std::string temporary = path + ".rsrc-tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out.flush()) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

ResourceFile* ResourceFilesCurrent(ResourceManagerState& state)
{
    const auto found = state.files.find(state.current);
    return found != state.files.end() ? found->second.get() : nullptr;
}

struct ResourceLocation {
    ResourceFile* file = nullptr;
    size_t index = 0;
};

ResourceLocation ResourceFilesFindHandle(ResourceManagerState& state, Handle resource)
{
    if (resource != nullptr)
        for (auto& [ref, file] : state.files)
            for (size_t i = 0; i < file->entries.size(); ++i)
                if (file->entries[i].loaded == resource)
                    return {file.get(), i};
    return {};
}

// Runs action(file, entry) on the loaded resource under the lock; missingError when no open file
// holds the handle, wrPermErr when a change is asked of a file opened read-only.
template <class Action>
void ResourceFilesWithHandle(Handle resource, int16_t missingError, Action action, bool changes = false)
{
    ResourceManagerState& state = ResourceFilesState();
    std::lock_guard lock(state.mutex);
    const ResourceLocation at = ResourceFilesFindHandle(state, resource);
    if (at.file == nullptr) {
        ResourceFilesFail(missingError);
        return;
    }
    if (changes && !at.file->writable) {
        ResourceFilesFail(wrPermErr);
        return;
    }
    action(*at.file, at.file->entries[at.index]);
}

// The entry's handle, loaded on first use; with loading off, an empty handle stands for it.
Handle ResourceFilesLoad(ResourceManagerState& state, ResourceEntry& entry)
{
    if (entry.loaded != nullptr)
        return entry.loaded;
    const int32_t size = state.load ? int32_t(entry.data.size()) : 0;
    Handle handle = nouvhandle(size);
    if (handle == nullptr) {
        ResourceFilesFail(memFullErr);
        return nullptr;
    }
    if (size > 0)
        std::memcpy(*handle, entry.data.data(), size_t(size));
    entry.loaded = handle;
    return handle;
}

std::vector<ResType> ResourceFilesTypes(const ResourceFile& file)
{
    std::vector<ResType> types;
    for (const ResourceEntry& e : file.entries)
        if (std::find(types.begin(), types.end(), e.type) == types.end())
            types.push_back(e.type);
    return types;
}

int16_t ResourceFilesWrite(ResourceFile& file)
{
    for (ResourceEntry& e : file.entries) {
        if ((e.attributes & resChanged) != 0 && e.loaded != nullptr) {
            e.data.assign(*e.loaded, *e.loaded + GetHandleSize(e.loaded));
            e.attributes &= ~uint8_t(resChanged);
            file.dirty = true;
        }
    }
    if (!file.dirty)
        return noErr;
    if (!file.writable)
        return ResourceFilesFail(wrPermErr);
    if (!WriteWholeFile(file.path, SerializeResourceFile(file.entries)))
        return ResourceFilesFail(ioErr);
    file.dirty = false;
    return noErr;
}

}  // namespace

std::recursive_mutex& ResourceManagerMutex()
{
    return ResourceFilesState().mutex;
}

ResFileRefNum FindOpenResFile(const std::string& path)
{
    ResourceManagerState& state = ResourceFilesState();
    std::lock_guard lock(state.mutex);
    for (auto& [ref, file] : state.files)
        if (file->path == path)
            return ref;
    return -1;
}

ResFileRefNum OpenResFileAtPath(const std::string& path, int8_t permission)
{
    ResourceManagerState& state = ResourceFilesState();
    std::lock_guard lock(state.mutex);
    sResourceFilesError = noErr;
    if (const ResFileRefNum open = FindOpenResFile(path); open != -1) {
        state.current = open;
        return open;
    }
    std::vector<char> bytes;
    bool exists = false;
    if (!ReadWholeFile(path, bytes, exists)) {
        ResourceFilesFail(exists ? ioErr : fnfErr);
        return -1;
    }
    auto file = std::make_unique<ResourceFile>();
    bool mapReadOnly = false;
    if (const int16_t error = ParseResourceFile(bytes, file->entries, mapReadOnly); error != noErr) {
        ResourceFilesFail(error);
        return -1;
    }
    file->path = path;
    file->writable = permission != fsRdPerm && !mapReadOnly;
    if (state.files.size() >= 0x7FF0) {
        ResourceFilesFail(paramErr);
        return -1;
    }
    // References are positive 16-bit numbers; a freed number is reused once the counter wraps.
    while (state.files.count(state.nextRef) != 0 || state.nextRef <= 1)
        state.nextRef = state.nextRef >= 0x7FFF ? 2 : ResFileRefNum(state.nextRef + 1);
    file->ref = state.nextRef;
    state.nextRef = state.nextRef >= 0x7FFF ? 2 : ResFileRefNum(state.nextRef + 1);
    const ResFileRefNum ref = file->ref;
    state.files.emplace(ref, std::move(file));
    state.openOrder.push_back(ref);
    state.current = ref;
    return ref;
}

int16_t CreateResFileAtPath(const std::string& path)
{
    std::lock_guard lock(ResourceManagerMutex());
    std::vector<char> bytes;
    bool exists = false;
    if (ReadWholeFile(path, bytes, exists) && !bytes.empty()) {
        std::vector<ResourceEntry> entries;
        bool readOnly = false;
        return ResourceFilesFail(ParseResourceFile(bytes, entries, readOnly));
    }
    if (!WriteWholeFile(path, SerializeResourceFile({})))
        return ResourceFilesFail(ioErr);
    return ResourceFilesFail(noErr);
}

void UpdateResFile(ResFileRefNum ref)
{
    ResourceManagerState& state = ResourceFilesState();
    std::lock_guard lock(state.mutex);
    const auto found = state.files.find(ref);
    if (found == state.files.end()) {
        ResourceFilesFail(resFNotFound);
        return;
    }
    ResourceFilesFail(ResourceFilesWrite(*found->second));
}

void CloseResFile(ResFileRefNum ref)
{
    ResourceManagerState& state = ResourceFilesState();
    std::lock_guard lock(state.mutex);
    const auto found = state.files.find(ref);
    if (found == state.files.end()) {
        ResourceFilesFail(resFNotFound);
        return;
    }
    const int16_t error = ResourceFilesWrite(*found->second);
    for (ResourceEntry& e : found->second->entries)
        effhandle(&e.loaded);
    state.files.erase(found);
    state.openOrder.erase(std::remove(state.openOrder.begin(), state.openOrder.end(), ref), state.openOrder.end());
    if (state.current == ref)
        state.current = state.openOrder.empty() ? ResFileRefNum(-1) : state.openOrder.back();
    ResourceFilesFail(error);
}

ResFileRefNum CurResFile()
{
    ResourceManagerState& state = ResourceFilesState();
    std::lock_guard lock(state.mutex);
    return state.current;
}

void UseResFile(ResFileRefNum ref)
{
    ResourceManagerState& state = ResourceFilesState();
    std::lock_guard lock(state.mutex);
    if (state.files.count(ref) == 0) {
        ResourceFilesFail(resFNotFound);
        return;
    }
    state.current = ref;
    ResourceFilesFail(noErr);
}

int16_t ResError()
{
    return sResourceFilesError;
}

void SetResLoad(bool load)
{
    ResourceManagerState& state = ResourceFilesState();
    std::lock_guard lock(state.mutex);
    state.load = load;
}

int16_t Count1Types()
{
    ResourceManagerState& state = ResourceFilesState();
    std::lock_guard lock(state.mutex);
    ResourceFile* file = ResourceFilesCurrent(state);
    ResourceFilesFail(file != nullptr ? noErr : resFNotFound);
    return file != nullptr ? int16_t(ResourceFilesTypes(*file).size()) : int16_t(0);
}

void Get1IndType(ResType* outType, int16_t index)
{
    ResourceManagerState& state = ResourceFilesState();
    std::lock_guard lock(state.mutex);
    *outType = 0;
    ResourceFile* file = ResourceFilesCurrent(state);
    if (file == nullptr) {
        ResourceFilesFail(resFNotFound);
        return;
    }
    const std::vector<ResType> types = ResourceFilesTypes(*file);
    if (index < 1 || size_t(index) > types.size()) {
        ResourceFilesFail(resNotFound);
        return;
    }
    *outType = types[size_t(index - 1)];
    ResourceFilesFail(noErr);
}

int16_t Count1Resources(ResType type)
{
    ResourceManagerState& state = ResourceFilesState();
    std::lock_guard lock(state.mutex);
    ResourceFile* file = ResourceFilesCurrent(state);
    ResourceFilesFail(file != nullptr ? noErr : resFNotFound);
    if (file == nullptr)
        return 0;
    return int16_t(std::count_if(file->entries.begin(), file->entries.end(), [&](const ResourceEntry& e) { return e.type == type; }));
}

namespace {

template <class Match>
Handle ResourceFilesGet1(Match match)
{
    ResourceManagerState& state = ResourceFilesState();
    std::lock_guard lock(state.mutex);
    ResourceFile* file = ResourceFilesCurrent(state);
    if (file == nullptr) {
        ResourceFilesFail(resFNotFound);
        return nullptr;
    }
    int16_t position = 0;
    for (ResourceEntry& e : file->entries) {
        if (match(e, position)) {
            sResourceFilesError = noErr;
            return ResourceFilesLoad(state, e);
        }
    }
    ResourceFilesFail(resNotFound);
    return nullptr;
}

}  // namespace

Handle Get1Resource(ResType type, int16_t id)
{
    return ResourceFilesGet1([&](const ResourceEntry& e, int16_t&) { return e.type == type && e.id == id; });
}

Handle Get1IndResource(ResType type, int16_t index)
{
    return ResourceFilesGet1([&](const ResourceEntry& e, int16_t& position) {
        return e.type == type && ++position == index;
    });
}

Handle Get1NamedResource(ResType type, const unsigned char* name)
{
    if (name == nullptr)
        return nullptr;
    const std::string wanted(reinterpret_cast<const char*>(name) + 1, name[0]);
    return ResourceFilesGet1([&](const ResourceEntry& e, int16_t&) { return e.type == type && e.hasName && e.name == wanted; });
}

void GetResInfo(Handle resource, int16_t* outID, ResType* outType, unsigned char* outName)
{
    ResourceFilesWithHandle(resource, resNotFound, [&](ResourceFile&, ResourceEntry& e) {
        if (outID != nullptr)
            *outID = e.id;
        if (outType != nullptr)
            *outType = e.type;
        if (outName != nullptr) {
            outName[0] = uint8_t(e.name.size());
            std::memcpy(outName + 1, e.name.data(), e.name.size());
        }
        ResourceFilesFail(noErr);
    });
}

int16_t GetResAttrs(Handle resource)
{
    int16_t attributes = 0;
    ResourceFilesWithHandle(resource, resNotFound, [&](ResourceFile&, ResourceEntry& e) {
        attributes = e.attributes;
        ResourceFilesFail(noErr);
    });
    return attributes;
}

void ReleaseResource(Handle resource)
{
    ResourceFilesWithHandle(resource, resNotFound, [&](ResourceFile&, ResourceEntry& e) {
        if ((e.attributes & resChanged) == 0)
            effhandle(&e.loaded);
        ResourceFilesFail(noErr);
    });
}

void DetachResource(Handle resource)
{
    ResourceFilesWithHandle(resource, resNotFound, [&](ResourceFile&, ResourceEntry& e) {
        if ((e.attributes & resChanged) != 0) {
            ResourceFilesFail(resAttrErr);   // its changes would be lost
            return;
        }
        e.loaded = nullptr;
        ResourceFilesFail(noErr);
    });
}

void AddResource(Handle data, ResType type, int16_t id, const unsigned char* name)
{
    ResourceManagerState& state = ResourceFilesState();
    std::lock_guard lock(state.mutex);
    ResourceFile* file = ResourceFilesCurrent(state);
    if (file == nullptr || data == nullptr || ResourceFilesFindHandle(state, data).file != nullptr) {
        ResourceFilesFail(addResFailed);
        return;
    }
    if (!file->writable) {
        ResourceFilesFail(wrPermErr);
        return;
    }
    ResourceEntry entry;
    entry.type = type;
    entry.id = id;
    if (name != nullptr) {
        entry.hasName = true;
        entry.name.assign(reinterpret_cast<const char*>(name) + 1, name[0]);
    }
    entry.attributes = resChanged;
    entry.loaded = data;
    // Kept beside the other resources of its type, so that indexed access stays in type order.
    auto last = std::find_if(file->entries.rbegin(), file->entries.rend(), [&](const ResourceEntry& e) { return e.type == type; });
    file->entries.insert(last == file->entries.rend() ? file->entries.end() : last.base(), std::move(entry));
    file->dirty = true;
    ResourceFilesFail(noErr);
}

void RemoveResource(Handle resource)
{
    ResourceFilesWithHandle(resource, rmvResFailed, [&](ResourceFile& file, ResourceEntry& e) {
        file.entries.erase(file.entries.begin() + (&e - file.entries.data()));
        file.dirty = true;
        ResourceFilesFail(noErr);
    }, true);
}

void ChangedResource(Handle resource)
{
    ResourceFilesWithHandle(resource, resNotFound, [&](ResourceFile&, ResourceEntry& e) {
        e.attributes |= resChanged;
        ResourceFilesFail(noErr);
    }, true);
}

void WriteResource(Handle resource)
{
    ResourceFilesWithHandle(resource, resNotFound, [&](ResourceFile& file, ResourceEntry& e) {
        ResourceFilesFail((e.attributes & resChanged) != 0 ? ResourceFilesWrite(file) : noErr);
    });
}
