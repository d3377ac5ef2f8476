// Class names of tasks, messages, synchronisation, logging and the process object.
#pragma once

namespace qov {
class VTask;
class VTaskMgr;
class IFiberScheduler;
class VMessage;
class VMessageQueue;
class VSyncEvent;
class VCriticalSection;
class StLocker;
class VInterlocked;
class ILogger;
class ILogListener;
class VProcessLogger;
class VLog4jMsgFileLogger;
class VSysLogOutput;
class VProcess;
}  // namespace qov
