// The tasks of the program as a JSON array: one object per toolbox task.
#pragma once

namespace qov {
class VJSONArray;
}

// A new array (one reference for the caller); keys in the order "name", "sessionID", "number",
// "ID", "visible", "systemID", "type", "state", "cpuUsage", "cpuTime", "preemptive".
qov::VJSONArray* CreateProcessesJSONArray();
