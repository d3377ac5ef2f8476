#include "platform/fundo/strings/VStringBuffer.h"

#include <cstring>
#include <new>

namespace qov {

VStringBuffer* VStringBuffer::Create(VIndex capacity)
{
    if (capacity < 0)
        capacity = 0;
    size_t bytes = sizeof(VStringBuffer) + (size_t(capacity) + 1) * sizeof(UniChar);
    void* block = ::operator new(bytes, std::nothrow);
    if (block == nullptr)
        return nullptr;
    VStringBuffer* buffer = new (block) VStringBuffer(capacity);
    buffer->GetData()[0] = 0;
    return buffer;
}

void VStringBuffer::Release()
{
    if (fRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        this->~VStringBuffer();
        ::operator delete(static_cast<void*>(this));
    }
}

VStringBuffer* VStringBuffer::Duplicate(VIndex length, VIndex capacity) const
{
    if (capacity < length)
        capacity = length;
    VStringBuffer* copy = Create(capacity);
    if (copy != nullptr) {
        std::memcpy(copy->GetData(), GetData(), size_t(length) * sizeof(UniChar));
        copy->GetData()[length] = 0;
    }
    return copy;
}

}  // namespace qov
