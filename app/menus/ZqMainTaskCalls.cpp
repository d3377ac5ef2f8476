#include "app/menus/ZqMainTaskCalls.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include <xercesc/dom/DOM.hpp>

#include "platform/fenestra/VEventQueue.h"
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
