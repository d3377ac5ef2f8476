// Atomic operations on plain 32-bit, 64-bit and pointer words shared between tasks.
#pragma once

#include "platform/fundo/base/Types.h"

namespace qov {

// Every operation is sequentially consistent. The words stay plain integers so that their address
// can be handed to code that only knows "a 32-bit word" (flag waits of the fiber scheduler); such
// code reads them with AtomicGet.
class VInterlocked {
public:
    static sLONG AtomicGet(const sLONG* inValue) { return __atomic_load_n(inValue, __ATOMIC_SEQ_CST); }
    static sLONG8 AtomicGet(const sLONG8* inValue) { return __atomic_load_n(inValue, __ATOMIC_SEQ_CST); }
    static void* AtomicGetVoidPtr(void* const* inValue) { return __atomic_load_n(inValue, __ATOMIC_SEQ_CST); }
    static void AtomicSet(sLONG* ioValue, sLONG inNew) { __atomic_store_n(ioValue, inNew, __ATOMIC_SEQ_CST); }

    // The new value.
    static sLONG Increment(sLONG* ioValue) { return __atomic_add_fetch(ioValue, 1, __ATOMIC_SEQ_CST); }
    static sLONG Decrement(sLONG* ioValue) { return __atomic_sub_fetch(ioValue, 1, __ATOMIC_SEQ_CST); }
    static sLONG8 Increment(sLONG8* ioValue) { return __atomic_add_fetch(ioValue, 1, __ATOMIC_SEQ_CST); }
    static sLONG8 Decrement(sLONG8* ioValue) { return __atomic_sub_fetch(ioValue, 1, __ATOMIC_SEQ_CST); }
    // The previous value.
    static sLONG Add(sLONG* ioValue, sLONG inAdd) { return __atomic_fetch_add(ioValue, inAdd, __ATOMIC_SEQ_CST); }
    static sLONG Exchange(sLONG* ioValue, sLONG inNew) { return __atomic_exchange_n(ioValue, inNew, __ATOMIC_SEQ_CST); }
    static void* ExchangeVoidPtr(void** ioValue, void* inNew) { return __atomic_exchange_n(ioValue, inNew, __ATOMIC_SEQ_CST); }
    // Stores inNew when the word holds inExpected; answers the value found before.
    static sLONG CompareExchange(sLONG* ioValue, sLONG inExpected, sLONG inNew)
    {
        __atomic_compare_exchange_n(ioValue, &inExpected, inNew, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
        return inExpected;
    }
    static void* CompareExchangeVoidPtr(void** ioValue, void* inExpected, void* inNew)
    {
        __atomic_compare_exchange_n(ioValue, &inExpected, inNew, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
        return inExpected;
    }

    // Bit operations; bits are numbered from 0 (the lowest). Each answers whether the bit was set before.
    static bool TestAndSet(sLONG* ioValue, sLONG inBit)
    {
        const sLONG mask = sLONG(uLONG(1) << inBit);
        return (__atomic_fetch_or(ioValue, mask, __ATOMIC_SEQ_CST) & mask) != 0;
    }
    static bool TestAndClear(sLONG* ioValue, sLONG inBit)
    {
        const sLONG mask = sLONG(uLONG(1) << inBit);
        return (__atomic_fetch_and(ioValue, ~mask, __ATOMIC_SEQ_CST) & mask) != 0;
    }
    static bool Test(const sLONG* inValue, sLONG inBit) { return (AtomicGet(inValue) & sLONG(uLONG(1) << inBit)) != 0; }
    // The previous value.
    static sLONG Or(sLONG* ioValue, sLONG inMask) { return __atomic_fetch_or(ioValue, inMask, __ATOMIC_SEQ_CST); }
    static sLONG And(sLONG* ioValue, sLONG inMask) { return __atomic_fetch_and(ioValue, inMask, __ATOMIC_SEQ_CST); }
};

}  // namespace qov
