#include "app/menus/ZqMainTaskCalls.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include <xercesc/dom/DOM.hpp>

#include "app/processes/VZqEvent.h"
#include "platform/fenestra/VControl.h"
#include "platform/fenestra/VEventQueue.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VMouseTracking.h"
#include "platform/fenestra/VScreen.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fenestra/VWindowMgr.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/tasks/VMessage.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/tasks/VTaskMgr.h"
#include "platform/markon/xml/IXMLDomWrapper.h"
#include "platform/markon/xml/XercesSupport.h"

using qov::VString;
using qov::VWindow;

bool gUseTrackingInProcess0 = true;

VYieldTimerInstaller::VYieldTimerInstaller()
    : fTimer(qov::VEventQueue::Get()->AddTimer(std::chrono::milliseconds(0), std::chrono::milliseconds(40), [] {
          qov::VTaskMgr::SetSystemEventPolling(false);
          qov::VTaskMgr::YieldNow();
          qov::VTaskMgr::SetSystemEventPolling(true);
      }))
{
}

VYieldTimerInstaller::~VYieldTimerInstaller()
{
    qov::VEventQueue::Get()->RemoveTimer(fTimer);
}

namespace {

// Runs the operation on the main task: directly there or when tracking stays in the calling
// task, else as a message the caller waits for, executing its own messages meanwhile.
template <typename Operation>
void OnMainTask(Operation inOperation)
{
    if (!ExecuteInProcess0()) {
        inOperation();
        return;
    }
    qov::VRefPtr<qov::VFunctionMessage> message(new qov::VFunctionMessage(inOperation),
                                                qov::VRefPtr<qov::VFunctionMessage>::AdoptTag{});
    message->PostToAndWaitExecutingMessages(qov::VTask::GetMain());
}

VString ElementName(const xercesc::DOMElement* inElement)
{
    return qov::markon_internal::ToVString(inElement->getTagName());
}

}  // namespace

bool ExecuteInProcess0()
{
    qov::VTask* current = qov::VTask::GetCurrent();
    return gUseTrackingInProcess0 && current != nullptr && current != qov::VTask::GetMain();
}

const ZqControlActionProc kZqControlOwnAction = reinterpret_cast<ZqControlActionProc>(intptr_t(-1));

namespace {

// The tracking under way on a control, attached to it while the main task tracks.
constexpr qov::OsType kTrackingCreator = 'ZqV6';
constexpr qov::OsType kTrackingTag = 'mgTC';

struct ControlTracking {
    ZqControlActionProc fAction;
    qov::VTask* fCaller;   // retained for the tracking's life
};

// Runs the action routine of the tracking attached to the control in the task that asked for the
// tracking, and waits for it.
void CallTrackingAction(qov::VControl* inControl, qov::sLONG inPart)
{
    qov::sLONG8 attached = 0;
    if (!inControl->GetProperty(kTrackingCreator, kTrackingTag, attached) || attached == 0)
        return;
    const ControlTracking* tracking = reinterpret_cast<const ControlTracking*>(intptr_t(attached));
    auto call = [tracking, inControl, inPart] {
        if (tracking->fAction != kZqControlOwnAction)
            tracking->fAction(inControl, int16_t(inPart));
        else if (inControl->GetActionRoutine())
            inControl->GetActionRoutine()(inControl, inPart);
    };
    if (tracking->fCaller == qov::VTask::GetCurrent()) {
        call();
        return;
    }
    qov::VRefPtr<qov::VFunctionMessage> message(new qov::VFunctionMessage(call),
                                                qov::VRefPtr<qov::VFunctionMessage>::AdoptTag{});
    message->PostTo(tracking->fCaller, true);
}

}  // namespace

int16_t mainHandleControlClick(qov::VControl* inControl, Point inPoint, uint16_t, ZqControlActionProc inAction)
{
    if (inControl == nullptr)
        return 0;
    const bool ownAction = inAction == kZqControlOwnAction;
    const bool withAction = ownAction ? bool(inControl->GetActionRoutine()) : inAction != nullptr;
    ControlTracking tracking{inAction, qov::RetainRefCountable(qov::VTask::GetCurrent())};
    qov::sLONG part = 0;
    OnMainTask([&] {
        if (!withAction) {
            part = inControl->TrackClick(inPoint.h, inPoint.v, qov::VWindowMgr::GetModifiers(), nullptr);
            return;
        }
        inControl->SetProperty(kTrackingCreator, kTrackingTag, qov::sLONG8(reinterpret_cast<intptr_t>(&tracking)));
        part = inControl->TrackClick(inPoint.h, inPoint.v, qov::VWindowMgr::GetModifiers(), &CallTrackingAction);
        inControl->RemoveProperty(kTrackingCreator, kTrackingTag);
    });
    qov::ReleaseRefCountable(&tracking.fCaller);
    return int16_t(part);
}

int16_t mainTrackControl(qov::VControl* inControl, Point inPoint, ZqControlActionProc inAction)
{
    return mainHandleControlClick(inControl, inPoint, 0, inAction);
}

int32_t mainPopUpMenuSelect(qov::VMenu* inMenu, int16_t inTop, int16_t inLeft, int16_t inPopUpItem)
{
    if (inMenu == nullptr)
        return 0;
    VYieldTimerInstaller yielding;
    int32_t choice = 0;
    OnMainTask([&] { choice = qov::VMenuMgr::PopUpMenuSelect(inMenu, inTop, inLeft, inPopUpItem); });
    return choice;
}

int32_t mainTrackMouseLocationWithOptions(uint32_t inOptions, double inTimeout, Point* outPoint,
                                          uint16_t* outModifiers, int16_t* outResult)
{
    int32_t status = 0;
    qov::Real x = 0, y = 0;
    qov::KeyModifiers modifiers = qov::KM_NONE;
    qov::sLONG result = 0;
    OnMainTask([&] { status = qov::VMouseTracking::TrackMouseLocation(inOptions, inTimeout, x, y, modifiers, result); });
    if (outPoint != nullptr)
        *outPoint = Point{int16_t(y), int16_t(x)};
    if (outModifiers != nullptr)
        *outModifiers = GetLegacyModifiers(modifiers);
    if (outResult != nullptr)
        *outResult = int16_t(result);
    return status;
}

int32_t mainTrackMouseLocation(Point* outPoint, int16_t* outResult)
{
    return mainTrackMouseLocationWithOptions(0, -1, outPoint, nullptr, outResult);
}

int32_t mainZoomWindowIdeal(VWindow* inWindow, int16_t, int32_t inWidth, int32_t inHeight)
{
    if (inWindow == nullptr)
        return -1;
    int32_t status = -1;
    OnMainTask([&] {
        if (!qov::VWindowMgr::IsOpen(inWindow))
            return;
        qov::VWindowMgr::ResizeWindowTo(inWindow, inWidth, inHeight);
        status = 0;
    });
    return status;
}

int32_t MAC_GrowWindow(VWindow* inWindow, int16_t inPart, int32_t inWidth, int32_t inHeight)
{
    if (inWindow == nullptr)
        return -1;
    // The largest content that fits the available bounds of the window's screen.
    qov::VRect area;
    qov::VScreenMgr::GetWorkingArea(qov::VScreenMgr::GetScreenOfRect(inWindow->GetStructureFrame()), area);
    qov::Real left = 0, top = 0, right = 0, bottom = 0;
    inWindow->GetFrameWidths(left, top, right, bottom);
    const int32_t largestWidth = int32_t(area.GetWidth() - left - right);
    const int32_t largestHeight = int32_t(area.GetHeight() - top - bottom);
    const int32_t width = inWidth != 0 && inWidth < largestWidth ? inWidth : largestWidth;
    const int32_t height = inHeight != 0 && inHeight < largestHeight ? inHeight : largestHeight;
    const qov::VRect& content = inWindow->GetContentFrame();
    if (inPart != 7 && int32_t(content.GetWidth()) == width && int32_t(content.GetHeight()) == height)
        return true;   // already in its standard state for that size
    return mainZoomWindowIdeal(inWindow, inPart, width, height);
}

bool NSQuitAlwaysKeepsWindows()
{
    qov::StErrorContextInstaller silent(false, true);
    qov::VRefPtr<qov::VFolder> home(qov::VFolder::RetainSystemFolder(qov::eFK_UserHome, false),
                                    qov::VRefPtr<qov::VFolder>::AdoptTag{});
    if (!home)
        return true;
    qov::VRefPtr<qov::VFolder> library(new qov::VFolder(*home, VString("Library")), qov::VRefPtr<qov::VFolder>::AdoptTag{});
    qov::VRefPtr<qov::VFolder> preferences(new qov::VFolder(*library, VString("Preferences")),
                                           qov::VRefPtr<qov::VFolder>::AdoptTag{});
    qov::VRefPtr<qov::VFile> file(new qov::VFile(*preferences, VString(".GlobalPreferences.plist")),
                                  qov::VRefPtr<qov::VFile>::AdoptTag{});
    return NSQuitAlwaysKeepsWindows(file.Get());
}

bool NSQuitAlwaysKeepsWindows(const qov::VFile* inGlobalPreferences)
{
    qov::StErrorContextInstaller silent(false, true);
    if (inGlobalPreferences == nullptr || !inGlobalPreferences->Exists())
        return true;
    std::ifstream in(inGlobalPreferences->GetPath().GetPosixUTF8(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof())
        return true;
    // A binary property list is no XML: it reads as not holding the key.
    xercesc::DOMDocument* document = qov::IXMLDomWrapper::ParseDocument(bytes.data(), qov::VSize(bytes.size()));
    if (document == nullptr)
        return true;
    bool result = true;
    const xercesc::DOMElement* root = document->getDocumentElement();
    const xercesc::DOMElement* dict = root != nullptr ? root->getFirstElementChild() : nullptr;
    if (dict != nullptr && ElementName(dict).EqualToString(VString("dict"), true)) {
        for (const xercesc::DOMElement* key = dict->getFirstElementChild(); key != nullptr;
             key = key->getNextElementSibling()) {
            if (!ElementName(key).EqualToString(VString("key"), true) ||
                !qov::markon_internal::ToVString(key->getTextContent()).EqualToString(VString("NSQuitAlwaysKeepsWindows"), true))
                continue;
            const xercesc::DOMElement* value = key->getNextElementSibling();
            if (value != nullptr && ElementName(value).EqualToString(VString("false"), true))
                result = false;
            break;
        }
    }
    document->release();
    return result;
}
