// Vectors the interpreter needs for the length of one call or run, taken from a pool of this
// thread and given back empty with their room, so that a call allocates nothing for them once the
// pool is warm. A vector taken belongs to its taker alone, whatever process runs on the thread
// meanwhile.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// An allocator whose vectors grow without writing the new elements (for large plain records that
// their user fills at once): a vector of them resized by one costs no pass over the record.
template <class T>
class ZqUnfilledAllocator : public std::allocator<T> {
public:
    template <class U>
    struct rebind {
        using other = ZqUnfilledAllocator<U>;
    };
    ZqUnfilledAllocator() noexcept = default;
    template <class U>
    ZqUnfilledAllocator(const ZqUnfilledAllocator<U>&) noexcept
    {
    }
    template <class U>
    void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

template <class T, size_t kKept = 32, size_t kLargestKept = 256, class Allocator = std::allocator<T>>
class ZqVectorPool {
public:
    using Vector = std::vector<T, Allocator>;
    Vector Take(size_t room)
    {
        if (fFree.empty()) {
            Vector taken;
            taken.reserve(room);
            return taken;
        }
        Vector taken = std::move(fFree.back());
        fFree.pop_back();
        return taken;
    }
    void Give(Vector&& given)
    {
        given.clear();
        if (given.capacity() > 0 && fFree.size() < kKept && given.capacity() <= kLargestKept)
            fFree.push_back(std::move(given));
    }

private:
    std::vector<Vector> fFree;
};
