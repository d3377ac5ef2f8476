// The windows a process opened from the language, last in first out, with their close methods.
#pragma once

#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

namespace qov {
class VWindow;
}

struct StZqWindowInfo {
    qov::VRefPtr<qov::VWindow> window;
    qov::VString closeMethod;
    bool savedFocusable = true;
    bool saveGeometry = false;
};

class VWindowStack : public qov::VObject, public qov::IRefCountable {
public:
    void PushWindow(qov::VWindow* window, const qov::VString& closeMethod, bool saveGeometry);
    void SetBaseWindow(qov::VWindow* window, const qov::VString& closeMethod, bool saveGeometry);
    void SaveTopWindowFocusableState();
    // The top window when no form shows in it (and it is not the pinned base window); null otherwise.
    qov::VWindow* PopTopFreeWindow();
    void DisposeFreeWindows(size_t keep);
    void DisposeWindows();
    bool FindWindow(qov::VWindow* window) const;
    qov::VString GetTopWindowCloseMethod() const;
    bool IsDisordered() const;
    size_t GetCount() const { return fEntries.size(); }
    // The windows, bottom first.
    std::vector<qov::VWindow*> GetWindows() const;

private:
    std::vector<StZqWindowInfo> fEntries;
    bool fBaseWindowFree = true;
};
