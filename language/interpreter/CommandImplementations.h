// The registry of command implementations, by the implementation name the declaration table gives.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

struct runtimezqLink;

using ZqCommandProc = void (*)(runtimezqLink&);

// Whether an implementation may run in a preemptive process.
enum class ZqThreads : uint8_t { kMainOnly, kSafe };

struct ZqRegisteredCommand {
    const char* name = nullptr;
    ZqCommandProc proc = nullptr;
    ZqThreads threads = ZqThreads::kMainOnly;
    // Command numbers this implementation serves on the main thread only, although it is
    // thread safe for the others.
    std::vector<int32_t> mainOnlyNumbers;

    // The thread-safe flag the declaration of command number should carry.
    bool IsThreadSafeFor(int32_t number) const;
};

// Implementations register under their name before the language object is set up; a later
// registration of the same name replaces the earlier one. Commands register through ZQ_COMMAND.
void ZqRegisterCommandImplementation(const char* name, ZqCommandProc proc, ZqThreads threads = ZqThreads::kMainOnly,
                                     std::initializer_list<int32_t> mainOnlyNumbers = {});
// Null when no implementation of that name exists yet.
ZqCommandProc ZqFindRegisteredCommandImplementation(const char* name);
// Every registration, in name order.
std::vector<ZqRegisteredCommand> ZqRegisteredCommands();

// Registers a command implementation at load time under its own name, beside its definition:
//     void do_trigo(runtimezqLink& link) { ... }
//     ZQ_COMMAND(do_trigo, kSafe);
// Further arguments are the command numbers it serves on the main thread only. A library of
// such registrations must be linked whole, or the linker drops the files nothing else calls.
#define ZQ_COMMAND(proc, threads, ...)                                                             \
    static const bool sZqCommandRegistered_##proc = [] {                                          \
        ZqRegisterCommandImplementation(#proc, &proc, ZqThreads::threads, {__VA_ARGS__});         \
        return true;                                                                               \
    }()
