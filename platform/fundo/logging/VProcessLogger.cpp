#include "platform/fundo/logging/VProcessLogger.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/tasks/VTask.h"

namespace qov {

namespace ILoggerBagKeys {
const StBagKeyWithDefault<uLONG, VLong> level("level", EML_Information);
const StBagKeyNoDefault<VString, VString> message("message");
const StBagKeyNoDefault<sLONG8, VLong8> error_code("error_code");
const StBagKeyNoDefault<uLONG, VLong> component_signature("component_signature");
const StBagKeyNoDefault<sLONG, VLong> task_id("task_id");
const StBagKeyNoDefault<sLONG8, VLong8> socket("socket");
const StBagKeyNoDefault<VString, VString> peer_address("peer_address");
}  // namespace ILoggerBagKeys

namespace {
std::atomic<uLONG8> sLoggerSequence{0};
}

uLONG8 ILogger::GetSequenceNumber()
{
    return sLoggerSequence.fetch_add(1) + 1;
}

const char* GetMessageLevelName(EMessageLevel inLevel)
{
    switch (inLevel) {
        case EML_Trace:
        case EML_Dump:
            return "TRACE";
        case EML_Debug:
            return "DEBUG";
        case EML_Information:
            return "INFO";
        case EML_Warning:
            return "WARN";
        case EML_Error:
            return "ERROR";
        case EML_Fatal:
            return "FATAL";
    }
    return "INFO";
}

VProcessLogger* VProcessLogger::Get()
{
    // Never destroyed: tasks may still log while static objects go away.
    static VProcessLogger* sLogger = new VProcessLogger();
    return sLogger;
}

bool VProcessLogger::ShouldLog(EMessageLevel inLevel) const
{
    std::lock_guard<std::mutex> lock(fMutex);
    if (!LevelFilterAccepts(fFilter, inLevel))
        return false;
    return std::any_of(fListeners.begin(), fListeners.end(),
                       [inLevel](const ILogListener* l) { return LevelFilterAccepts(l->GetLevelFilter(), inLevel); });
}

void VProcessLogger::LogBag(const VValueBag* inRecord)
{
    if (inRecord == nullptr)
        return;
    VLogRecord record;
    record.fLevel = EMessageLevel(ILoggerBagKeys::level.Get(inRecord));
    std::vector<ILogListener*> listeners;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (!LevelFilterAccepts(fFilter, record.fLevel))
            return;
        for (ILogListener* listener : fListeners) {
            if (LevelFilterAccepts(listener->GetLevelFilter(), record.fLevel))
                listeners.push_back(RetainRefCountable(listener));
        }
        record.fSource = fSource;
    }
    if (listeners.empty())
        return;
    record.fSequence = GetSequenceNumber();
    record.fTimeMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    ILoggerBagKeys::message.Get(inRecord, record.fMessage);
    uLONG component = 0;
    if (ILoggerBagKeys::component_signature.Get(inRecord, component))
        record.fComponent = component;
    record.fHasErrorCode = ILoggerBagKeys::error_code.Get(inRecord, record.fErrorCode);
    if (!ILoggerBagKeys::task_id.Get(inRecord, record.fTaskID))
        record.fTaskID = VTask::GetCurrentID();
    record.fHasSocket = ILoggerBagKeys::socket.Get(inRecord, record.fSocket);
    ILoggerBagKeys::peer_address.Get(inRecord, record.fPeerAddress);
    record.fBag = inRecord;
    for (ILogListener* listener : listeners) {
        listener->Put(record);
        listener->Release();
    }
}

void VProcessLogger::Log(OsType inComponent, EMessageLevel inLevel, const VString& inMessage, VError inError)
{
    if (!ShouldLog(inLevel))
        return;
    VValueBag* bag = new VValueBag();
    ILoggerBagKeys::message.Set(bag, inMessage);
    ILoggerBagKeys::level.Set(bag, uLONG(inLevel));
    if (inError != VE_OK) {
        ILoggerBagKeys::component_signature.Set(bag, COMPONENT_FROM_VERROR(inError));
        ILoggerBagKeys::error_code.Set(bag, sLONG8(ERRCODE_FROM_VERROR(inError)));
    } else if (inComponent != 0) {
        ILoggerBagKeys::component_signature.Set(bag, inComponent);
    }
    LogBag(bag);
    bag->Release();
}

void VProcessLogger::Flush()
{
    std::vector<ILogListener*> listeners;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        for (ILogListener* listener : fListeners)
            listeners.push_back(RetainRefCountable(listener));
    }
    for (ILogListener* listener : listeners) {
        listener->Flush();
        listener->Release();
    }
}

void VProcessLogger::SetLevelFilter(VLevelFilter inFilter)
{
    std::lock_guard<std::mutex> lock(fMutex);
    fFilter = inFilter;
}

VLevelFilter VProcessLogger::GetLevelFilter() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fFilter;
}

void VProcessLogger::AddLogListener(ILogListener* inListener)
{
    if (inListener == nullptr)
        return;
    std::lock_guard<std::mutex> lock(fMutex);
    if (std::find(fListeners.begin(), fListeners.end(), inListener) == fListeners.end())
        fListeners.push_back(RetainRefCountable(inListener));
}

void VProcessLogger::RemoveLogListener(ILogListener* inListener)
{
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        auto it = std::find(fListeners.begin(), fListeners.end(), inListener);
        if (it != fListeners.end()) {
            fListeners.erase(it);
            found = true;
        }
    }
    if (found)
        inListener->Release();
}

VIndex VProcessLogger::GetLogListenerCount() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return VIndex(fListeners.size());
}

void VProcessLogger::SetSourceIdentifier(const VString& inSource)
{
    std::lock_guard<std::mutex> lock(fMutex);
    fSource = inSource;
}

}  // namespace qov
