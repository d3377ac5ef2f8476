// Unicode texts of values over the toolbox's shared string buffers.
#include "language/values/UnicodeText.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/fundo/strings/VString.h"
#include "platform/fundo/strings/VStringBuffer.h"

uint32_t NewUnicodeTextTag()
{
    // Tag 0 is kept for zero-filled (never drawn) texts.
    uint32_t tag = qov::VInlineString::NewTag();
    if (tag == 0)
        tag = qov::VInlineString::NewTag();
    return tag;
}

void UnicodeText_Init(ZqUnicodeText& text)
{
    text.fLength = 0;
    text.fBuffer = nullptr;
    text.fCapacity = 0;
    text.fTag = NewUnicodeTextTag();
}

void UnicodeText_Dispose(ZqUnicodeText& text)
{
    if (text.fBuffer != nullptr)
        text.fBuffer->Release();
    text.fBuffer = nullptr;
}

void UnicodeText_Clear(ZqUnicodeText& text)
{
    UnicodeText_Dispose(text);
    UnicodeText_Init(text);
}

void UnicodeText_Assign(ZqUnicodeText& target, const ZqUnicodeText& source)
{
    if (source.fBuffer != nullptr)
        source.fBuffer->Retain();
    if (target.fBuffer != nullptr)
        target.fBuffer->Release();
    target.fBuffer = source.fBuffer;
    target.fLength = source.fBuffer ? source.fLength : 0;
    target.fCapacity = source.fBuffer ? source.fBuffer->GetCapacity() : 0;
}

void UnicodeText_InitShared(ZqUnicodeText& target, const ZqUnicodeText& source)
{
    UnicodeText_Init(target);
    UnicodeText_Assign(target, source);
}

void UnicodeText_AssignString(ZqUnicodeText& target, const qov::VString& string)
{
    qov::VStringBuffer* buffer = string.GetLength() > 0 ? string.GetBuffer() : nullptr;
    if (buffer != nullptr)
        buffer->Retain();
    if (target.fBuffer != nullptr)
        target.fBuffer->Release();
    target.fBuffer = buffer;
    target.fLength = buffer ? string.GetLength() : 0;
    target.fCapacity = buffer ? buffer->GetCapacity() : 0;
}

void UnicodeText_InitFromString(ZqUnicodeText& target, const qov::VString& string)
{
    UnicodeText_Init(target);
    UnicodeText_AssignString(target, string);
}

void UnicodeText_ToString(const ZqUnicodeText& text, qov::VString& string)
{
    if (text.fBuffer == nullptr || text.fLength == 0) {
        string.Clear();
        return;
    }
    text.fBuffer->Retain();
    string.AdoptBuffer(text.fBuffer, text.fLength);
}

const qov::UniChar* UnicodeText_GetChars(const ZqUnicodeText& text)
{
    static const qov::UniChar sEmpty[1] = {0};
    return text.fBuffer ? text.fBuffer->GetData() : sEmpty;
}

bool UnicodeText_Append(ZqUnicodeText& text, const qov::UniChar* units, int32_t count)
{
    if (count <= 0)
        return true;
    return text.AppendUniChars(units, count);
}

bool UnicodeText_InitWithLength(ZqUnicodeText& text, int32_t count, qov::UniChar** outUnits)
{
    UnicodeText_Init(text);
    *outUnits = nullptr;
    if (count <= 0)
        return true;
    qov::VStringBuffer* buffer = qov::VStringBuffer::Create(count);
    if (buffer == nullptr)
        return false;
    buffer->GetData()[count] = 0;
    text.fBuffer = buffer;
    text.fLength = count;
    text.fCapacity = buffer->GetCapacity();
    *outUnits = buffer->GetData();
    return true;
}
