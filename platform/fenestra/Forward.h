// Class names of the window system, for headers that only pass them around.
#pragma once

namespace qov {
class IEventDispatcher;
class VAlert;
class VApplication;
class VEvent;
class VEventQueue;
class VMenu;
class VMenuMgr;
class VScenario;
class VScreenMgr;
class VView;
class VWindow;
class VWindowMgr;
}  // namespace qov
