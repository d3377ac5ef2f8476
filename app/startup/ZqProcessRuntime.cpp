// The runtime of the application's processes.
#include "app/startup/ZqProcessRuntime.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "app/database/VZqDataFileHost.h"
#include "app/database/VZqDatabase_application.h"
#include "app/processes/VZqEvent.h"
#include "app/processes/VZqScheduler.h"
#include "app/windows/VWindowStack.h"
#include "app/windows/VZqWindowPlacement.h"
#include "app/windows/ZqLanguageWindows.h"
#include "app/windows/ZqProcessWindows.h"
#include "app/tasks/VZqTaskManager.h"
#include "compiler/VDebugger.h"
#include "dbbinding/contexts/VDBBaseContext.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "forms/context/saisierec.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/fenestra/VScreen.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundo/tasks/VTask.h"
#include "resources/localization/VResourceChain.h"
#include "resources/localization/VZqLocalizationManager.h"

using namespace qov;

VRect ComputeBaseWindowRect(int32_t inNumber, Real inToolbarHeight, const VRect& inScreen)
{
    Real left = 50, top = 50 + inToolbarHeight, right = 540, bottom = 310 + inToolbarHeight;
    const Real dx = Real(10 * inNumber - 30), dy = Real(20 * inNumber - 60);
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
    right = std::min(right, inScreen.GetRight() - 5);
    bottom = std::min(bottom, inScreen.GetBottom() - 5);
    if (bottom - top <= 199)
        top = bottom - 200;
    if (right - left <= 349)
        left = right - 350;
    return VRect(left, top, right - left, bottom - top);
}

namespace {

constexpr int16_t kBaseWindowType = 8;
constexpr uint32_t kBaseWindowAttributes = 13;
constexpr int32_t kBaseWindowRefCon = 8;
// The program's texts of the debugger: why a process stopped (item = reason + 1).
constexpr long kDebuggerTextsList = 870;
// A sleep this long or longer lets the engine forget what the process holds.
constexpr int32_t kLongSleep = 1001;

VZqDatabase_application* ApplicationDatabase()
{
    return static_cast<VZqDatabase_application*>(VZqDatabase::GetApplicationDatabase());
}

class ZqProcessRuntime : public IZqProcessRuntime {
public:
    bool StartProcess(VZqTask* inProcess) override;
    void ProcessReturned(VZqTask* inProcess) override;
    void CloseProcess(VZqTask* inProcess) override;
    void WillSleep(VZqTask* inProcess, int32_t inDuration) override;
    void AbortLanguage(VZqTask* inProcess) override;
    int32_t OnSleepOrWakeUpSQL(VZqTask* inProcess, bool inSleeping) override;
    bool RunEventLoopPass(VZqTask* inProcess) override;

    VWindowStack* GetWindowStack(int32_t inNumber);

private:
    struct Holdings {
        VRefPtr<VDBBaseContext> fBaseContext;   // made alone, when no language context holds one
        VRefPtr<VWindowStack> fWindows;
    };
    bool _MakeBaseWindow(VZqTask* inProcess, Holdings& ioHoldings);

    std::mutex fLock;
    std::map<const VZqTask*, Holdings> fHoldings;
};

VRefPtr<VDBLanguageContext> LanguageContextOf(const VZqTask* inProcess)
{
    VZqDatabase_application* database = ApplicationDatabase();
    return VRefPtr<VDBLanguageContext>(database != nullptr ? database->RetainTaskLanguageContext(inProcess) : nullptr,
                                       VRefPtr<VDBLanguageContext>::AdoptTag{});
}

bool ZqProcessRuntime::StartProcess(VZqTask* inProcess)
{
    const uint32_t options = inProcess->GetOptions();
    VZqDatabase_application* database = ApplicationDatabase();
    if (database == nullptr)
        return true;
    Holdings holdings;
    if ((options & kZqTaskLanguageContext) != 0) {
        // The language context makes the process's base context with it.
        if (!database->Init_LanguageContexts(inProcess))
            return false;
        VRefPtr<VDBLanguageContext> context = LanguageContextOf(inProcess);
        if ((options & kZqTaskBaseContext) != 0 && (!context || context->GetBaseContext() == nullptr))
            return false;
        if (context)
            context->LogTaskDidStart(inProcess->GetTaskName());
        // Traced from its first statement: the process stops before the first line it runs.
        if ((options & kZqTaskTraceOnStart) != 0 && context)
            context->Trace(kTraceReasonProcessStart);
    } else if ((options & kZqTaskBaseContext) != 0) {
        holdings.fBaseContext = VRefPtr<VDBBaseContext>(database->CreateBaseContext(inProcess),
                                                        VRefPtr<VDBBaseContext>::AdoptTag{});
        if (!holdings.fBaseContext)
            return false;
    }
    if ((options & kZqTaskBaseWindow) != 0) {
        VRefPtr<VDBLanguageContext> context = LanguageContextOf(inProcess);
        if (!context || !_MakeBaseWindow(inProcess, holdings))
            return false;
        // The language's windows of the process go on the same stack, above its base window.
        context->SetWindowStackObject(holdings.fWindows.Get());
    }
    std::lock_guard<std::mutex> lock(fLock);
    fHoldings[inProcess] = std::move(holdings);
    return true;
}

bool ZqProcessRuntime::_MakeBaseWindow(VZqTask* inProcess, Holdings& ioHoldings)
{
    VRect screen;
    if (!VScreenMgr::GetScreenFrame(0, screen))
        return false;
    const VRect rect = ComputeBaseWindowRect(inProcess->GetNumber(), GetVisibleToolbarHeight(), screen);
    VWindow* window = NewxWindow(int16_t(rect.GetTop()), int16_t(rect.GetLeft()), int16_t(rect.GetBottom()),
                                 int16_t(rect.GetRight()), inProcess->GetTaskName(), kBaseWindowType, kLevelNone,
                                 nullptr, kBaseWindowAttributes, kBaseWindowRefCon);
    if (window == nullptr)
        return false;
    window->Hide();
    ioHoldings.fWindows = VRefPtr<VWindowStack>(new VWindowStack, VRefPtr<VWindowStack>::AdoptTag{});
    // The window server keeps its own reference until the window closes; the stack holds another.
    ioHoldings.fWindows->SetBaseWindow(window, VString(), false);
    return true;
}

void ZqProcessRuntime::ProcessReturned(VZqTask* inProcess)
{
    VRefPtr<VDBLanguageContext> context = LanguageContextOf(inProcess);
    if (!context)
        return;
    context->Reset(1);
    if (VWindowStack* windows = GetWindowStack(inProcess->GetNumber()); windows != nullptr && windows->GetCount() > 0)
        windows->GetWindows().front()->Hide();
    context->DisposeSavedTraceWindow();
    context->LogTaskWillDie();
}

void ZqProcessRuntime::CloseProcess(VZqTask* inProcess)
{
    Holdings holdings;
    {
        std::lock_guard<std::mutex> lock(fLock);
        if (auto found = fHoldings.find(inProcess); found != fHoldings.end()) {
            holdings = std::move(found->second);
            fHoldings.erase(found);
        }
    }
    if (VRefPtr<VDBLanguageContext> context = LanguageContextOf(inProcess)) {
        context->HideDebugWindow();
        context->DisposeSavedTraceWindow();
    }
    if (holdings.fWindows)
        holdings.fWindows->DisposeWindows();
    if (VZqScheduler::sInstance != nullptr)
        SetProcessMenuBar(inProcess->GetNumber(), nullptr);
    // The engine base the process used, taken before its contexts go.
    CDBZqBase* engineBase = nullptr;
    {
        VRefPtr<VDBLanguageContext> context = LanguageContextOf(inProcess);
        VDBBaseContext* base = holdings.fBaseContext ? holdings.fBaseContext.Get()
                                                     : (context ? context->GetBaseContext() : nullptr);
        if (base != nullptr && base->GetDBZqBaseContext() != nullptr)
            engineBase = RetainRefCountable(base->GetDBZqBaseContext()->GetBase());
    }
    if (VZqDatabase_application* database = ApplicationDatabase())
        database->DeInit_LanguageContexts(inProcess);
    holdings.fBaseContext = VRefPtr<VDBBaseContext>();
    // What the engine kept for the contexts that went is let go of too.
    if (engineBase != nullptr) {
        if (!inProcess->GetTask()->IsDying())
            engineBase->CleanUpContext(nullptr);
        engineBase->Release();
    }
}

void ZqProcessRuntime::WillSleep(VZqTask* inProcess, int32_t inDuration)
{
    VRefPtr<VDBLanguageContext> context = LanguageContextOf(inProcess);
    if (!context)
        return;
    VDBBaseContext* base = context->GetBaseContext();
    if (inDuration >= kLongSleep && base != nullptr && base->GetDBZqBaseContext() != nullptr)
        if (CDBZqBase* engineBase = base->GetDBZqBaseContext()->GetBase())
            engineBase->CleanUpContext(base->GetDBZqBaseContext());
    context->HideDebugWindow();
}

void ZqProcessRuntime::AbortLanguage(VZqTask* inProcess)
{
    if (VRefPtr<VDBLanguageContext> context = LanguageContextOf(inProcess))
        context->Abort(true);
}

int32_t ZqProcessRuntime::OnSleepOrWakeUpSQL(VZqTask*, bool)
{
    // The language contexts of this program open no SQL session.
    return 0;
}

bool ZqProcessRuntime::RunEventLoopPass(VZqTask* inProcess)
{
    VZqScheduler* scheduler = VZqScheduler::sInstance;
    if (scheduler == nullptr || scheduler->GetProcess(inProcess->GetNumber()) == nullptr)
        return false;
    // Waits no longer than the forms of the process allow, so their timers and idle work keep
    // running while the process has no message.
    VZqEventScope scope;
    scope.RunEventLoop(nullptr, GetIdlingPeriodForAllFormsInCurrentProcess());
    return true;
}

VWindowStack* ZqProcessRuntime::GetWindowStack(int32_t inNumber)
{
    std::lock_guard<std::mutex> lock(fLock);
    for (auto& [process, holdings] : fHoldings)
        if (process->GetNumber() == inNumber)
            return holdings.fWindows.Get();
    return nullptr;
}

ZqProcessRuntime& Runtime()
{
    static ZqProcessRuntime* sRuntime = new ZqProcessRuntime;
    return *sRuntime;
}

}  // namespace

int16_t GetStartingResourceFile(uint32_t inOptions)
{
    if ((inOptions & kZqTaskNoResourceFile) != 0 && (inOptions & kZqTaskPreemptive) == 0)
        return -1;
    if (VZqDatabase_application* database = ApplicationDatabase()) {
        const VResourceChain* chain = database->GetResourceChain();
        return chain != nullptr ? chain->GetLastRef() : int16_t(-1);
    }
    return GetZqApplicationResFile();
}

void InstallZqProcessRuntime()
{
    VZqTask::SetRuntime(&Runtime());
    // The debugger says why a process stopped in the program's own words.
    VDebugContext::SetReasonTextSource([](int32_t inItem) {
        VString text;
        if (VZqLocalizationManager* localizer = VZqLocalizationManager::GetApplicationManager())
            localizer->LocalizeStrSharpCode(kDebuggerTextsList, inItem, text);
        return text;
    });
    VZqTaskManager::Get()->SetMainTaskPass([] {
        if (VZqScheduler::sInstance != nullptr)
            scanprocess(true, true);
    });
}

void traceProcess(int32_t inNumber)
{
    VRefPtr<VZqTask> process(GetZqTask(inNumber), VRefPtr<VZqTask>::AdoptTag{});
    if (!process)
        return;
    // Only on the fiber the traced process runs on: contexts are not reached across threads.
    VRefPtr<VDBLanguageContext> context(RetainFiberLanguageContext(process.Get()),
                                        VRefPtr<VDBLanguageContext>::AdoptTag{});
    if (context)
        context->Trace(kTraceReasonProcessMenu);
}

int32_t HideZqTask(int32_t inNumber)
{
    if (inNumber < 2)
        return 0;
    HideProcessWindows(inNumber);
    if (VRefPtr<VZqTask> process(GetZqTask(inNumber), VRefPtr<VZqTask>::AdoptTag{}); process)
        process->SetHidden(true);
    SetProcessHidden(inNumber, true);
    return 0;
}

void BringZqTaskToFront(int32_t inNumber)
{
    VRefPtr<VZqTask> process(GetZqTask(inNumber), VRefPtr<VZqTask>::AdoptTag{});
    if (!process || process->IsHidden())
        return;
    VWindowStack* windows = GetProcessWindowStack(inNumber);
    BringProcessWindowsToFront(inNumber, windows != nullptr ? windows->GetWindows() : std::vector<VWindow*>());
}

VWindowStack* GetProcessWindowStack(int32_t inNumber)
{
    return Runtime().GetWindowStack(inNumber);
}

VDBLanguageContext* RetainFiberLanguageContext(VZqTask* inProcess)
{
    VTask* current = VTask::GetCurrent();
    if (inProcess == nullptr || inProcess->GetTask() == nullptr || inProcess->GetTask()->IsPreemptive() ||
        (current->IsPreemptive() && !current->IsMain()))
        return nullptr;
    VZqDatabase_application* database = ApplicationDatabase();
    return database != nullptr ? database->RetainTaskLanguageContext(inProcess) : nullptr;
}
