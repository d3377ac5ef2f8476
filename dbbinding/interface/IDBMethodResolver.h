// The source of a database's project methods: their tokenised lines by name.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/carbon/Forward.h"

namespace qov {
class VString;
}

// A host (the structure's method store, or a program that runs method files) answers the names
// the language root does not hold itself. The lines stay owned by the resolver and must outlive
// every run of them.
class IDBMethodResolver {
public:
    // Lines it gave out go with it.
    virtual ~IDBMethodResolver() { MethodsChanged(); }
    // The lines of the method, none when the resolver does not know it.
    virtual const std::vector<Handle>* FindMethod(const qov::VString& name) = 0;
    // The lines of the method when it is one the database shares with its host and components
    // (the others stay hidden from them); none otherwise.
    virtual const std::vector<Handle>* FindSharedMethod(const qov::VString& /*name*/) { return nullptr; }

    // The change stamp of the project methods of every database of the program. It moves whenever
    // a root or a resolver adds, replaces, drops or renames a method, or lets go of lines it gave
    // out, whenever a root gets another resolver, and whenever a database registers or removes a
    // native function standing for a method: what was found by name and kept (as a call site keeps
    // what it calls) holds only while the stamp has not moved. One stamp for all roots
    // and resolvers, so that reading it is the whole check.
    static uint64_t GetMethodsStamp() { return sMethodsStamp.load(std::memory_order_acquire); }
    static void MethodsChanged() { sMethodsStamp.fetch_add(1, std::memory_order_acq_rel); }

private:
    static inline std::atomic<uint64_t> sMethodsStamp{1};
};
