// The plug-ins a database reaches: the plug-in list it holds, shared with its host, its
// components and the program's dialogs.
#pragma once

#include <cstdint>

#include "platform/fundo/base/VObject.h"
#include "plugins/VZqPluginList.h"

class ZqDatabasePlugins {
public:
    ZqDatabasePlugins() = default;
    ZqDatabasePlugins(const ZqDatabasePlugins&) = delete;
    ZqDatabasePlugins& operator=(const ZqDatabasePlugins&) = delete;
    virtual ~ZqDatabasePlugins() { qov::ReleaseRefCountable(&fPlugins); }

    // Holds list (a reference) in place of the one it held; none to hold none.
    void SetPluginList(VZqPluginList* list) { qov::CopyRefCountable(&fPlugins, list); }
    // Not retained; none while the database holds none.
    VZqPluginList* GetPluginList() const { return fPlugins; }
    int16_t CountPlugins() const { return fPlugins != nullptr ? fPlugins->CountPlugins() : 0; }
    // Plug-in n (from 1; not retained), none outside 1 to CountPlugins().
    VZqPlugin* GetNthPlugin(int16_t n) const { return fPlugins != nullptr ? fPlugins->GetNthPlugin(n) : nullptr; }

private:
    VZqPluginList* fPlugins = nullptr;
};
