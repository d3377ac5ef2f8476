// The menu bar of a process: which bar the front process has installed.
#pragma once

#include "platform/fundo/base/VObject.h"

// Each process keeps its own menu bar; installing one makes it the bar shown. The menus and
// their items come with the menu layer; this holds what the scheduler needs: the bar, and which
// bar is current.
class VZqMenuBar : public qov::VObject, public qov::IRefCountable {
public:
    VZqMenuBar() = default;
    void Install();
    bool IsCurrent() const;
    // How often the bar was drawn again after an install (the menu bar invalidated).
    int32_t GetInvalidations() const { return fInvalidations; }
    static VZqMenuBar* GetCurrent();   // not retained

protected:
    ~VZqMenuBar() override;

private:
    int32_t fInvalidations = 0;
};
