// Pulling system events into the processes, update polling, and drawing or resizing a form at
// once inside the process that owns it.
#pragma once

#include <cstdint>
#include <functional>

namespace qov {
class VWindow;
}
class VZqEvent;

// Pulls one event of the window system, waiting at most the ticks, and routes it; true when an
// event came and was dealt with at once.
bool scanprocess_pullEvent(double waitTicks);
// The next window-system event the standard dispatcher left to the program, as an application
// event (retained), or null.
VZqEvent* ReceiveNextZqEvent(double timeoutSeconds, bool& outReceived);

// An update event for the first dirty window of the process that may be drawn now, or null.
VZqEvent* PollZqUpdateEvent(int32_t process, bool respectPolling);

// Draws for a form of inOwner now, in that process: at once in the owner's own fiber; from the main
// fiber through a direct message the owner runs when it is next switched to. False when refused
// (the area then waits for the owner's update event).
bool DirectDrawForZ(int32_t owner, std::function<void()> draw);
// Applies a window's new size to its form now, in the process that owns the window.
void DirectGrowForWindow(qov::VWindow* window);
bool FreeForDirectUpdate(int32_t process, bool requireEmptyQueue);
bool IsProcessEncoursUpdateOrGrow(int32_t process);
// -1: every process (the global count); else one process.
void SetDirectUpdate(int32_t process, bool allow);
void ScheduleProcessesUntilDirectUpdateOrGrowFinished(int32_t process);
