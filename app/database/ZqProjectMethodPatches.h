// The native functions a database registers to stand for project methods, by method name.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "dbbinding/interface/IDBMethodResolver.h"
#include "dbbinding/interface/VZqDatabase.h"
#include "platform/fundo/strings/VString.h"

class ZqProjectMethodPatches {
public:
    // A null function removes the name's. Either way the methods' change stamp moves: a call site
    // that kept what a call of the name runs finds it afresh at its next call.
    void Register(const qov::VString& name, ZqProjectMethodPatch patch)
    {
        {
            std::lock_guard<std::mutex> lock(fLock);
            if (patch == nullptr)
                fPatches.erase(std::u16string(name.View()));
            else
                fPatches[std::u16string(name.View())] = patch;
            fCount.store(fPatches.size(), std::memory_order_release);
        }
        IDBMethodResolver::MethodsChanged();
    }

    ZqProjectMethodPatch Find(const qov::VString& name) const
    {
        // Most databases register none.
        if (fCount.load(std::memory_order_acquire) == 0)
            return nullptr;
        std::lock_guard<std::mutex> lock(fLock);
        const auto found = fPatches.find(std::u16string(name.View()));
        return found != fPatches.end() ? found->second : nullptr;
    }

private:
    mutable std::mutex fLock;
    std::map<std::u16string, ZqProjectMethodPatch> fPatches;
    std::atomic<size_t> fCount{0};   // the size of fPatches, read without the lock
};
