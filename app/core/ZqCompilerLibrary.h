// The compiler library, loaded on demand from the components folder: the shared object
// "Contents/Linux/Zq Compiler.so" of the bundle "Zq Compiler.bundle". Once loaded it stays loaded;
// while it is absent every call looks again.
#pragma once

#include <mutex>
#include <string>

#include "platform/fundo/base/VObject.h"

namespace qov {
class VFolder;
}

class VZqCompilerLibrary : public qov::VObject, public qov::IRefCountable {
public:
    static constexpr const char* kBundleName = "Zq Compiler.bundle";
    static constexpr const char* kObjectPath = "Contents/Linux/Zq Compiler.so";

    // The library of the components folder (a new reference), null while it cannot be loaded.
    static VZqCompilerLibrary* RetainLibrary(const qov::VFolder* inComponents);
    // Forgets the loaded library (quit).
    static void Forget();

    // An exported symbol, null when the library has none of that name.
    void* GetSymbol(const char* inName) const;
    const std::string& GetPath() const { return fPath; }

protected:
    ~VZqCompilerLibrary() override;

private:
    VZqCompilerLibrary(void* inHandle, std::string inPath) : fHandle(inHandle), fPath(std::move(inPath)) {}
    void* fHandle;
    std::string fPath;
};
