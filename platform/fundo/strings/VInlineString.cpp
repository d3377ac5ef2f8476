#include "platform/fundo/strings/VInlineString.h"

#include <algorithm>
#include <cstring>

#include "platform/fundo/strings/VString.h"
#include "platform/fundo/strings/VStringBuffer.h"

namespace qov {

std::atomic<uLONG> __VInlineString_tag{0};

namespace {
const UniChar kInlineStringEmpty[1] = {0};
}

void VInlineString::Init()
{
    fLength = 0;
    fBuffer = nullptr;
    fCapacity = 0;
    fTag = NewTag();
}

void VInlineString::InitWithString(const VString& text)
{
    Init();
    fBuffer = text.GetBuffer();
    if (fBuffer != nullptr) {
        fBuffer->Retain();
        fLength = text.GetLength();
        fCapacity = fBuffer->GetCapacity();
    }
}

void VInlineString::InitWithInlineString(const VInlineString& other)
{
    Init();
    fBuffer = other.fBuffer;
    if (fBuffer != nullptr) {
        fBuffer->Retain();
        fLength = other.fLength;
        fCapacity = fBuffer->GetCapacity();
    }
}

void VInlineString::FromString(const VString& text)
{
    VStringBuffer* old = fBuffer;
    InitWithString(text);
    if (old != nullptr)
        old->Release();
}

void VInlineString::FromUniChars(const UniChar* text, VIndex length)
{
    FromString(VString(text, length));
}

void VInlineString::ReleaseBuffer()
{
    VStringBuffer* old = fBuffer;
    Init();
    if (old != nullptr)
        old->Release();
}

void VInlineString::GetString(VString& outText) const
{
    if (fBuffer == nullptr || fLength == 0) {
        outText.Clear();
        return;
    }
    fBuffer->Retain();
    outText.AdoptBuffer(fBuffer, fLength);
}

const UniChar* VInlineString::GetCPointer() const
{
    return fBuffer ? fBuffer->GetData() : kInlineStringEmpty;
}

bool VInlineString::AppendUniChars(const UniChar* text, VIndex length)
{
    if (length <= 0)
        return true;
    if (sLONG8(fLength) + length > MaxLongInt - 1)
        return false;
    VIndex newLength = fLength + length;
    if (fBuffer != nullptr && !fBuffer->IsShared() && fBuffer->GetCapacity() >= newLength) {
        std::memmove(fBuffer->GetData() + fLength, text, size_t(length) * sizeof(UniChar));
    } else {
        sLONG8 grown = std::max<sLONG8>(sLONG8(fCapacity) + fCapacity / 2, newLength);
        VIndex capacity = VIndex(std::min<sLONG8>(std::max<sLONG8>(grown, 16), MaxLongInt - 1));
        VStringBuffer* bigger = fBuffer ? fBuffer->Duplicate(fLength, capacity) : VStringBuffer::Create(capacity);
        if (bigger == nullptr)
            return false;
        std::memcpy(bigger->GetData() + fLength, text, size_t(length) * sizeof(UniChar));
        if (fBuffer != nullptr)
            fBuffer->Release();
        fBuffer = bigger;
        fCapacity = capacity;
    }
    fLength = newLength;
    fBuffer->GetData()[fLength] = 0;
    return true;
}

bool VInlineString::AppendString(const VString& text)
{
    VString keep(text);  // the text may share our buffer
    return AppendUniChars(keep.GetCPointer(), keep.GetLength());
}

bool VInlineString::PrepareForExport()
{
    if (fBuffer == nullptr)
        return true;
    if (!fBuffer->IsShared() && fBuffer->GetCapacity() == fLength)
        return true;
    VStringBuffer* copy = fBuffer->Duplicate(fLength, fLength);
    if (copy == nullptr)
        return false;
    fBuffer->Release();
    fBuffer = copy;
    fCapacity = fLength;
    return true;
}

}  // namespace qov
