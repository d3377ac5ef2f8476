// Class names of the inter-process toolbox, for headers that only pass them around.
#pragma once

namespace qov {
class CComponent;
class VComponentManager;
class VCommandLineParser;
class VEnvironmentVariables;
class VProcessIPC;
class VProcessLauncher;
class VProcessSignals;
}  // namespace qov
