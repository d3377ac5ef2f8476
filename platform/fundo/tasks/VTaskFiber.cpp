#include "platform/fundo/tasks/VTaskFiber.h"

#include <pthread.h>

#include <boost/context/fiber.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>
#include <boost/context/stack_traits.hpp>

#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/tasks/VTaskMgrCore.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#define ZQ_TASK_FIBER_ASAN 1
#endif

namespace qov {

namespace taskctx = boost::context;

struct VTaskFiber::Impl {
    VTask* fTask = nullptr;
    // The suspended context: the fresh fiber before its first run, the point where it left since.
    // Empty while the fiber runs and after it ended.
    taskctx::fiber fContext;
    const char* fStackLow = nullptr;     // usable part, above the guard page
    VSize fStackUsable = 0;
    const void* fWholeStackBottom = nullptr;   // the whole mapping, for the sanitizer
    size_t fWholeStackSize = 0;
    void* fFakeStack = nullptr;          // the sanitizer's fake frames of this fiber while it is away
};

namespace {

// The fiber being left by the switch in progress; the fiber switched to stores its continuation
// there. Main thread only, like every switch.
VTask* sTaskFiberSwitchFrom = nullptr;

// Allocates the guarded stack and tells the fiber's record where its usable part lies.
class VTaskFiberStackAllocator {
public:
    VTaskFiberStackAllocator(VSize inSize, VTaskFiber::Impl* inImpl) : fInner(inSize), fImpl(inImpl) {}

    taskctx::stack_context allocate()
    {
        taskctx::stack_context sc = fInner.allocate();
        const VSize page = taskctx::stack_traits::page_size();
        char* top = static_cast<char*>(sc.sp);
        fImpl->fWholeStackBottom = top - sc.size;
        fImpl->fWholeStackSize = sc.size;
        fImpl->fStackLow = top - sc.size + page;   // the lowest page is the guard
        fImpl->fStackUsable = sc.size - page;
        return sc;
    }

    void deallocate(taskctx::stack_context& sc) noexcept
    {
#if ZQ_TASK_FIBER_ASAN
        // The frames the fiber never returned from (its entry, a body left by unwinding) keep their
        // red zones in the sanitizer's shadow; the pages go back to the system, and whatever maps
        // them next must not inherit those marks.
        __asan_unpoison_memory_region(static_cast<char*>(sc.sp) - sc.size, sc.size);
#endif
        fInner.deallocate(sc);
    }

private:
    taskctx::protected_fixedsize_stack fInner;
    VTaskFiber::Impl* fImpl;
};

}  // namespace

void VTaskFiber::_Arrived(Impl* inSelf, void* ioLeftContext, bool inFirstEntry)
{
    taskctx::fiber& leftContext = *static_cast<taskctx::fiber*>(ioLeftContext);
#if ZQ_TASK_FIBER_ASAN
    const void* oldBottom = nullptr;
    size_t oldSize = 0;
    __sanitizer_finish_switch_fiber(inFirstEntry ? nullptr : inSelf->fFakeStack, &oldBottom, &oldSize);
#else
    (void)inSelf;
    (void)inFirstEntry;
#endif
    VTask* left = sTaskFiberSwitchFrom;
    sTaskFiberSwitchFrom = nullptr;
    if (left != nullptr && left->fFiber) {
        const bool ended = !leftContext;
        left->fFiber->fImpl->fContext = std::move(leftContext);
        if (ended)
            VTaskMgrCore::Get().FiberEnded(left);
    }
}

VTaskFiber::VTaskFiber(std::unique_ptr<Impl> inImpl) : fImpl(std::move(inImpl)) {}

VTaskFiber::~VTaskFiber() = default;

std::unique_ptr<VTaskFiber> VTaskFiber::CreateForMainThread(VTask* inMain)
{
    auto impl = std::make_unique<Impl>();
    impl->fTask = inMain;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void* addr = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
            impl->fWholeStackBottom = addr;
            impl->fWholeStackSize = size;
            impl->fStackLow = static_cast<const char*>(addr);
            impl->fStackUsable = size;
        }
        pthread_attr_destroy(&attr);
    }
    return std::unique_ptr<VTaskFiber>(new VTaskFiber(std::move(impl)));
}

std::unique_ptr<VTaskFiber> VTaskFiber::Create(VTask* inTask, VSize inStackSize)
{
    auto impl = std::make_unique<Impl>();
    impl->fTask = inTask;
    Impl* self = impl.get();
    try {
        self->fContext = taskctx::fiber(std::allocator_arg, VTaskFiberStackAllocator(inStackSize, self),
                                    [self](taskctx::fiber&& inCreator) -> taskctx::fiber {
                                        _Arrived(self, &inCreator, true);
                                        VTask* task = self->fTask;
                                        task->_BeginBody();
                                        try {
                                            task->_Body();
                                        } catch (const taskctx::detail::forced_unwind&) {
                                            throw;   // the fiber is being destroyed: let Boost unwind it
                                        } catch (...) {
                                            // Nothing may leave a fiber's stack; the task ends as if its body returned.
                                        }
                                        task->_Finish();
                                        VTask* next = VTaskMgrCore::Get().PrepareExit(task);
                                        sTaskFiberSwitchFrom = task;
#if ZQ_TASK_FIBER_ASAN
                                        __sanitizer_start_switch_fiber(nullptr, next->fFiber->fImpl->fWholeStackBottom,
                                                                       next->fFiber->fImpl->fWholeStackSize);
#endif
                                        return std::move(next->fFiber->fImpl->fContext);
                                    });
    } catch (...) {
        return nullptr;   // no memory for the stack
    }
    return std::unique_ptr<VTaskFiber>(new VTaskFiber(std::move(impl)));
}

const char* VTaskFiber::GetStackLow() const
{
    return fImpl->fStackLow;
}

VSize VTaskFiber::GetStackUsable() const
{
    return fImpl->fStackUsable;
}

void VTaskFiber::Switch(VTask* inFrom, VTask* inTo)
{
    Impl* from = inFrom->fFiber->fImpl.get();
    Impl* to = inTo->fFiber->fImpl.get();
    sTaskFiberSwitchFrom = inFrom;
#if ZQ_TASK_FIBER_ASAN
    __sanitizer_start_switch_fiber(&from->fFakeStack, to->fWholeStackBottom, to->fWholeStackSize);
#endif
    taskctx::fiber left = std::move(to->fContext).resume();
    _Arrived(from, &left, false);
}

}  // namespace qov
