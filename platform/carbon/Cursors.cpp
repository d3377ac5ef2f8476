// The cursor state of the headless display.
#include "platform/carbon/Cursors.h"

#include <cstring>
#include <map>
#include <mutex>

#include "platform/carbon/LegacyHandles.h"
#include "platform/carbon/ResourceFiles.h"

namespace {

// The classic arrow: its image, its mask and its hot spot at the tip.
constexpr Cursor kArrow = {
        {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00, 0x7F80, 0x7C00, 0x6C00, 0x4600, 0x0600, 0x0300,
         0x0300, 0x0000},
        {0xC000, 0xE000, 0xF000, 0xF800, 0xFC00, 0xFE00, 0xFF00, 0xFF80, 0xFFC0, 0xFFE0, 0xFE00, 0xEF00, 0xCF00, 0x8780,
         0x0780, 0x0380},
        {1, 1}};

struct CursorState {
    std::mutex lock;
    Cursor current = kArrow;
    bool arrow = true;
    int32_t hideLevel = 0;
    bool obscured = false;
    std::map<int16_t, CursHandle> loaded;   // by id, owned here and kept for the program's life

    CursorState() = default;
    CursorState(const CursorState&) = delete;
    CursorState& operator=(const CursorState&) = delete;
    ~CursorState()
    {
        for (const auto& entry : loaded)
            effhandle(reinterpret_cast<Handle>(entry.second));
    }
};

CursorState& State()
{
    static CursorState state;
    return state;
}

uint16_t BigEndian16(const uint8_t* bytes)
{
    return uint16_t((bytes[0] << 8) | bytes[1]);
}

}  // namespace

CursHandle GetCursor(int16_t id)
{
    CursorState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    if (auto found = state.loaded.find(id); found != state.loaded.end())
        return found->second;
    Handle resource = nullptr;
    {
        std::lock_guard<std::recursive_mutex> files(ResourceManagerMutex());
        resource = Get1Resource(kCursorResourceType, id);
    }
    if (resource == nullptr || *resource == nullptr || GetHandleSize(resource) < int32_t(sizeof(Cursor)))
        return nullptr;
    const auto* bytes = reinterpret_cast<const uint8_t*>(*resource);
    Cursor cursor{};
    for (int row = 0; row < 16; ++row) {
        cursor.data[row] = BigEndian16(bytes + 2 * row);
        cursor.mask[row] = BigEndian16(bytes + 32 + 2 * row);
    }
    cursor.hotSpot.v = int16_t(BigEndian16(bytes + 64));
    cursor.hotSpot.h = int16_t(BigEndian16(bytes + 66));
    Handle copy = nouvhandle(int32_t(sizeof(Cursor)));
    if (copy == nullptr)
        return nullptr;
    std::memcpy(*copy, &cursor, sizeof cursor);
    auto handle = reinterpret_cast<CursHandle>(copy);
    state.loaded[id] = handle;
    return handle;
}

void InitCursor()
{
    CursorState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    state.current = kArrow;
    state.arrow = true;
    state.hideLevel = 0;
    state.obscured = false;
}

void SetCursor(const Cursor* cursor)
{
    if (cursor == nullptr)
        return;
    CursorState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    state.current = *cursor;
    state.arrow = std::memcmp(cursor, &kArrow, sizeof kArrow) == 0;
}

void HideCursor()
{
    CursorState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    --state.hideLevel;
}

void ShowCursor()
{
    CursorState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    if (state.hideLevel < 0)
        ++state.hideLevel;
}

void ObscureCursor()
{
    CursorState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    state.obscured = true;
}

void MouseMovedCursor()
{
    CursorState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    state.obscured = false;
}

const Cursor& GetCurrentCursor()
{
    return State().current;
}

bool IsArrowCursor()
{
    CursorState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    return state.arrow;
}

bool IsCursorVisible()
{
    CursorState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    return state.hideLevel == 0 && !state.obscured;
}

int32_t GetCursorHideLevel()
{
    CursorState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    return state.hideLevel;
}
