// Class names of the window system, for headers that only pass them around.
#pragma once

namespace qov {
class IEventDispatcher;
class VAlert;
class VApplication;
}  // namespace qov
