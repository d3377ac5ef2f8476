// The functions of libcurl that the XML parser calls, for the parser linked into the program
// itself: libcurl, and the libraries it brings (TLS, Kerberos, LDAP and more), are loaded the first
// time the parser fetches a URL, not at every start of every program. The parser initialises
// libcurl when it starts; that call is kept and made on the library right after it is loaded,
// before any other, as libcurl asks.
//
// Every function forwards to libcurl's own. Its arguments are passed through as words: the
// options of curl_easy_setopt and curl_easy_getinfo are each one long, pointer or 64-bit offset.
#include <dlfcn.h>

#include <cstdarg>
#include <cstdint>
#include <mutex>

static_assert(sizeof(void*) == 8 && sizeof(long) == 8, "options are passed through as 64-bit words");

namespace {

// The library the parser is built against, then its other names.
constexpr const char* kCurlLibraries[] = {"libcurl-gnutls.so.4", "libcurl.so.4"};
// CURLE_FAILED_INIT and CURLM_INTERNAL_ERROR: what a call answers when libcurl cannot be loaded.
constexpr int kCurlFailedInit = 2;
constexpr int kCurlMultiInternalError = 4;

struct CurlLibrary {
    void* handle = nullptr;
    bool initialised = false;   // curl_global_init succeeded on it
};

std::mutex sCurlMutex;
long sCurlInitFlags = 0;
int sCurlInitCount = 0;         // curl_global_init calls not yet cleaned up
CurlLibrary sCurl;

// The library, loaded once and initialised with the flags the parser gave; null when it cannot be.
// Under sCurlMutex.
void* CurlLoadedLocked()
{
    if (sCurl.handle == nullptr) {
        for (const char* name : kCurlLibraries)
            if ((sCurl.handle = ::dlopen(name, RTLD_LAZY | RTLD_LOCAL)) != nullptr)
                break;
        if (sCurl.handle == nullptr)
            return nullptr;
    }
    if (!sCurl.initialised) {
        auto init = reinterpret_cast<int (*)(long)>(::dlsym(sCurl.handle, "curl_global_init"));
        if (init == nullptr || init(sCurlInitCount > 0 ? sCurlInitFlags : 3 /* CURL_GLOBAL_ALL */) != 0)
            return nullptr;
        sCurl.initialised = true;
    }
    return sCurl.handle;
}

template <class F>
F CurlFunction(const char* name)
{
    std::lock_guard<std::mutex> lock(sCurlMutex);
    void* handle = CurlLoadedLocked();
    return handle != nullptr ? reinterpret_cast<F>(::dlsym(handle, name)) : nullptr;
}

// curl_easy_setopt and curl_easy_getinfo: a handle, a code and the one word that goes with it.
int CurlForwardWord(const char* name, void* easy, int code, void* word)
{
    auto f = CurlFunction<int (*)(void*, int, ...)>(name);
    return f != nullptr ? f(easy, code, word) : kCurlFailedInit;
}

}  // namespace

extern "C" {

int curl_global_init(long flags)
{
    std::lock_guard<std::mutex> lock(sCurlMutex);
    if (sCurlInitCount++ == 0)
        sCurlInitFlags = flags;
    return 0;
}

void curl_global_cleanup()
{
    std::lock_guard<std::mutex> lock(sCurlMutex);
    if (sCurlInitCount == 0 || --sCurlInitCount > 0 || !sCurl.initialised)
        return;
    if (auto cleanup = reinterpret_cast<void (*)()>(::dlsym(sCurl.handle, "curl_global_cleanup")))
        cleanup();
    sCurl.initialised = false;
}

void* curl_easy_init()
{
    auto f = CurlFunction<void* (*)()>("curl_easy_init");
    return f != nullptr ? f() : nullptr;
}

void curl_easy_cleanup(void* easy)
{
    if (auto f = CurlFunction<void (*)(void*)>("curl_easy_cleanup"))
        f(easy);
}

int curl_easy_setopt(void* easy, int option, ...)
{
    va_list arguments;
    va_start(arguments, option);
    void* value = va_arg(arguments, void*);
    va_end(arguments);
    return CurlForwardWord("curl_easy_setopt", easy, option, value);
}

int curl_easy_getinfo(void* easy, int info, ...)
{
    va_list arguments;
    va_start(arguments, info);
    void* out = va_arg(arguments, void*);
    va_end(arguments);
    return CurlForwardWord("curl_easy_getinfo", easy, info, out);
}

void* curl_multi_init()
{
    auto f = CurlFunction<void* (*)()>("curl_multi_init");
    return f != nullptr ? f() : nullptr;
}

int curl_multi_cleanup(void* multi)
{
    auto f = CurlFunction<int (*)(void*)>("curl_multi_cleanup");
    return f != nullptr ? f(multi) : kCurlMultiInternalError;
}

int curl_multi_add_handle(void* multi, void* easy)
{
    auto f = CurlFunction<int (*)(void*, void*)>("curl_multi_add_handle");
    return f != nullptr ? f(multi, easy) : kCurlMultiInternalError;
}

int curl_multi_remove_handle(void* multi, void* easy)
{
    auto f = CurlFunction<int (*)(void*, void*)>("curl_multi_remove_handle");
    return f != nullptr ? f(multi, easy) : kCurlMultiInternalError;
}

int curl_multi_perform(void* multi, int* running)
{
    auto f = CurlFunction<int (*)(void*, int*)>("curl_multi_perform");
    return f != nullptr ? f(multi, running) : kCurlMultiInternalError;
}

int curl_multi_fdset(void* multi, void* readSet, void* writeSet, void* errorSet, int* highest)
{
    auto f = CurlFunction<int (*)(void*, void*, void*, void*, int*)>("curl_multi_fdset");
    return f != nullptr ? f(multi, readSet, writeSet, errorSet, highest) : kCurlMultiInternalError;
}

int curl_multi_timeout(void* multi, long* milliseconds)
{
    auto f = CurlFunction<int (*)(void*, long*)>("curl_multi_timeout");
    return f != nullptr ? f(multi, milliseconds) : kCurlMultiInternalError;
}

void* curl_multi_info_read(void* multi, int* left)
{
    auto f = CurlFunction<void* (*)(void*, int*)>("curl_multi_info_read");
    return f != nullptr ? f(multi, left) : nullptr;
}

void* curl_slist_append(void* list, const char* text)
{
    auto f = CurlFunction<void* (*)(void*, const char*)>("curl_slist_append");
    return f != nullptr ? f(list, text) : nullptr;
}

void curl_slist_free_all(void* list)
{
    if (auto f = CurlFunction<void (*)(void*)>("curl_slist_free_all"))
        f(list);
}

}  // extern "C"
