// The compiler library loaded on demand.
#include "app/core/ZqCompilerLibrary.h"

#include <dlfcn.h>

#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/logging/VProcessLogger.h"

using namespace qov;

namespace {
std::mutex sLock;
VZqCompilerLibrary* sLoaded = nullptr;   // one reference while loaded
}  // namespace

VZqCompilerLibrary* VZqCompilerLibrary::RetainLibrary(const VFolder* inComponents)
{
    std::lock_guard<std::mutex> guard(sLock);
    if (sLoaded == nullptr && inComponents != nullptr) {
        VRefPtr<VFolder> bundle(new VFolder(*inComponents, VString(kBundleName)), VRefPtr<VFolder>::AdoptTag{});
        if (bundle->Exists()) {
            const std::string path = bundle->GetPath().GetPosixUTF8() + "/" + kObjectPath;
            if (void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
                sLoaded = new VZqCompilerLibrary(handle, path);
            else if (const char* reason = ::dlerror())
                VProcessLogger::Get()->Log('ZqCP', EML_Warning, VString((std::string("The compiler library does not load: ") + reason).c_str()));
        }
    }
    return RetainRefCountable(sLoaded);
}

void VZqCompilerLibrary::Forget()
{
    std::lock_guard<std::mutex> guard(sLock);
    ReleaseRefCountable(&sLoaded);
}

void* VZqCompilerLibrary::GetSymbol(const char* inName) const
{
    return ::dlsym(fHandle, inName);
}

VZqCompilerLibrary::~VZqCompilerLibrary()
{
    ::dlclose(fHandle);
}
