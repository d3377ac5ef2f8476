// Start and stop of the XSLT engine, which lives in a module loaded the first time it starts.
#include "platform/markon/xslt/VXSLTSupport.h"

#include <climits>
#include <cstddef>
#include <mutex>

#include <dlfcn.h>
#include <unistd.h>

#include "platform/fundo/files/VFile.h"
#include "platform/fundo/strings/VString.h"
#include "platform/markon/xml/VXMLParser.h"
#include "platform/markon/xml/XMLErrors.h"

namespace qov {

namespace {
std::mutex sXSLTSupportMutex;
int sXSLTSupportUsers = 0;

// The entry points of the engine's module (xslt/module/XalanTransformModule.cpp).
struct XSLTModule {
    int (*initialize)() = nullptr;
    void (*terminate)() = nullptr;
    int (*transform)(const char*, size_t, const char*, char**, size_t*, char**) = nullptr;
    void (*release)(char*) = nullptr;
};

XSLTModule sXSLTModule;
bool sXSLTModuleTried = false;
std::string sXSLTModuleFailure;

// Where the build put the module, else the same name beside the program.
void* XSLTOpenModule()
{
    const std::string built = ZQ_XSLT_MODULE_PATH;
    if (void* handle = ::dlopen(built.c_str(), RTLD_NOW | RTLD_LOCAL))
        return handle;
    sXSLTModuleFailure = ::dlerror();
    char program[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0)
        return nullptr;
    std::string beside(program, size_t(length));
    beside = beside.substr(0, beside.rfind('/') + 1) + built.substr(built.rfind('/') + 1);
    return ::dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// Loads the module once (under sXSLTSupportMutex): false when it cannot be loaded.
bool XSLTLoadModule()
{
    if (!sXSLTModuleTried) {
        sXSLTModuleTried = true;
        if (void* handle = XSLTOpenModule()) {
            XSLTModule module;
            module.initialize = reinterpret_cast<int (*)()>(::dlsym(handle, "ZqXalanInitialize"));
            module.terminate = reinterpret_cast<void (*)()>(::dlsym(handle, "ZqXalanTerminate"));
            module.transform = reinterpret_cast<int (*)(const char*, size_t, const char*, char**, size_t*, char**)>(
                ::dlsym(handle, "ZqXalanTransform"));
            module.release = reinterpret_cast<void (*)(char*)>(::dlsym(handle, "ZqXalanFree"));
            if (module.initialize && module.terminate && module.transform && module.release)
                sXSLTModule = module;
            else
                sXSLTModuleFailure = "the XSLT module lacks its entry points";
        }
    }
    return sXSLTModule.initialize != nullptr;
}
}  // namespace

bool VXSLTSupport::Init()
{
    std::lock_guard<std::mutex> lock(sXSLTSupportMutex);
    if (sXSLTSupportUsers > 0) {
        ++sXSLTSupportUsers;
        return true;
    }
    if (!XSLTLoadModule()) {
        ThrowXMLError(VE_XSLT_INIT_FAILED, VString(sXSLTModuleFailure.c_str(), VTC_UTF_8));
        return false;
    }
    VXMLParser::Init();
    if (!VXMLParser::Start()) {
        VXMLParser::DeInit();
        return false;
    }
    if (sXSLTModule.initialize() != 0) {
        VXMLParser::DeInit();
        ThrowXMLError(VE_XSLT_INIT_FAILED);
        return false;
    }
    sXSLTSupportUsers = 1;
    return true;
}

void VXSLTSupport::DeInit()
{
    std::lock_guard<std::mutex> lock(sXSLTSupportMutex);
    if (sXSLTSupportUsers == 0)
        return;
    if (--sXSLTSupportUsers > 0)
        return;
    sXSLTModule.terminate();
    VXMLParser::DeInit();
}

bool VXSLTSupport::IsInitialized()
{
    std::lock_guard<std::mutex> lock(sXSLTSupportMutex);
    return sXSLTSupportUsers > 0;
}

VError VXSLTSupport::Transform(const std::string& inDocument, const VFile& inStyleSheet, std::string& outResult)
{
    outResult.clear();
    if (!Init())
        return VE_XSLT_INIT_FAILED;
    VError err = VE_OK;
    VString path;
    inStyleSheet.GetPath(path, FPS_POSIX);
    const std::string sheetPath = path.ToUTF8();
    char* bytes = nullptr;
    size_t size = 0;
    char* message = nullptr;
    if (sXSLTModule.transform(inDocument.data(), inDocument.size(), sheetPath.c_str(), &bytes, &size, &message) == 0)
        outResult.assign(bytes, size);
    else if (message != nullptr)
        err = ThrowXMLError(VE_XSLT_TRANSFORM_FAILED, VString(message));
    else
        err = ThrowXMLError(VE_XSLT_TRANSFORM_FAILED);
    sXSLTModule.release(bytes);
    sXSLTModule.release(message);
    DeInit();
    return err;
}

}  // namespace qov
