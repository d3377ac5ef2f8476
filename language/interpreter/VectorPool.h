// Vectors the interpreter needs for the length of one call or run, taken from a pool of this
// thread and given back empty with their room, so that a call allocates nothing for them once the
// pool is warm. A vector taken belongs to its taker alone, whatever process runs on the thread
// meanwhile.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

template <class T, size_t kKept = 32, size_t kLargestKept = 256>
class ZqVectorPool {
public:
    std::vector<T> Take(size_t room)
    {
        if (fFree.empty()) {
            std::vector<T> taken;
            taken.reserve(room);
            return taken;
        }
        std::vector<T> taken = std::move(fFree.back());
        fFree.pop_back();
        return taken;
    }
    void Give(std::vector<T>&& given)
    {
        given.clear();
        if (given.capacity() > 0 && fFree.size() < kKept && given.capacity() <= kLargestKept)
            fFree.push_back(std::move(given));
    }

private:
    std::vector<std::vector<T>> fFree;
};
