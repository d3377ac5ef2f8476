// The source of a database's project methods: their tokenised lines by name.
#pragma once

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
    virtual ~IDBMethodResolver() = default;
    // The lines of the method, none when the resolver does not know it.
    virtual const std::vector<Handle>* FindMethod(const qov::VString& name) = 0;
};
