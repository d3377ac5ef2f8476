// The windows a process opened from the language, last in first out, with their close methods.
#pragma once

#include <list>
#include <vector>

#include "app/tasks/VZqWorker.h"
#include "forms/context/VFormGeometry.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

namespace qov {
class VWindow;
}
class saisierec;

using VZqWorkerMessageList = std::list<qov::VRefPtr<VZqWorkerMessage>>;

// One window of the stack with what its opening said: the form shown in it takes over the close
// method, the geometry to apply and whether to save its geometry, and runs the worker messages
// that came for the window before it showed. A copy shares the geometry but not the messages.
struct StZqWindowInfo {
    StZqWindowInfo(qov::VWindow* inWindow, const qov::VString& inCloseMethod, bool inSaveGeometry, VFormGeometry* inGeometry)
        : window(inWindow), closeMethod(inCloseMethod), geometry(inGeometry), saveGeometry(inSaveGeometry)
    {
    }
    StZqWindowInfo(const StZqWindowInfo& other)
        : window(other.window), closeMethod(other.closeMethod), geometry(other.geometry),
          savedFocusable(other.savedFocusable), saveGeometry(other.saveGeometry)
    {
    }
    StZqWindowInfo& operator=(const StZqWindowInfo& other)
    {
        window = other.window;
        closeMethod = other.closeMethod;
        geometry = other.geometry;
        savedFocusable = other.savedFocusable;
        saveGeometry = other.saveGeometry;
        return *this;   // the messages stay this entry's own
    }
    StZqWindowInfo(StZqWindowInfo&&) = default;
    StZqWindowInfo& operator=(StZqWindowInfo&&) = default;

    qov::VRefPtr<qov::VWindow> window;
    qov::VString closeMethod;
    VZqWorkerMessageList pendingMessages;
    qov::VRefPtr<VFormGeometry> geometry;
    bool savedFocusable = true;
    bool saveGeometry = false;
};

class VWindowStack : public qov::VObject, public qov::IRefCountable {
public:
    void PushWindow(qov::VWindow* window, const qov::VString& closeMethod, bool saveGeometry,
                    VFormGeometry* geometry = nullptr);
    void SetBaseWindow(qov::VWindow* window, const qov::VString& closeMethod, bool saveGeometry,
                       VFormGeometry* geometry = nullptr);
    void SaveTopWindowFocusableState();
    // The top window when no form shows in it (and it is not the pinned base window); null otherwise.
    qov::VWindow* PopTopFreeWindow();
    // Pops and disposes of free windows from the top until keep entries are left (keep equal to
    // the count disposes of one; 0 of every free one), the message dialog on top first when asked.
    void DisposeFreeWindows(size_t keep, bool disposeMessageDialog = false);
    // Closes and destroys the form of the top window when it is the message dialog; the window
    // stays, free.
    void DisposeMessageDialog();
    void DisposeWindows();
    bool FindWindow(qov::VWindow* window) const;
    qov::VString GetTopWindowCloseMethod() const;
    // The form shown in the topmost window of the stack that shows one; null when none.
    saisierec* GetTopZ() const;
    // The top entry, null on an empty stack.
    const StZqWindowInfo* GetTopEntry() const { return fEntries.empty() ? nullptr : &fEntries.back(); }
    // Queues a worker message (retained) for the top window while no form shows in it; a message
    // for another window, or once a form shows, is not queued.
    void PostTopWindowWorkerMessage(qov::VWindow* window, VZqWorkerMessage* message);
    // Exchanges the top entry's pending messages with the list (the form takes them when it shows).
    void SwapTopWindowWorkerMessages(VZqWorkerMessageList& ioMessages);
    bool IsDisordered() const;
    size_t GetCount() const { return fEntries.size(); }
    // The windows, bottom first.
    std::vector<qov::VWindow*> GetWindows() const;

private:
    std::vector<StZqWindowInfo> fEntries;
    bool fBaseWindowFree = true;
};

// The form shown in a window, null when none.
saisierec* GetZFromWindow(qov::VWindow* window);

// The window stack of a language context's process (not retained), made empty on first request;
// null without context.
class VDBLanguageContext;
VWindowStack* GetWindowStack(VDBLanguageContext* context);
