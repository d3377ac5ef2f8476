// Class names of the processes and their events.
#pragma once

class IZqWindowRegistry;
class VZqEvent;
class VZqEventQueue;
class VZqMenuBar;
class VZqScheduler;
struct processinfo;
