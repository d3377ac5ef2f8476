// Converting texts to binary objects in a character set and back.
#include <string>

#include "commands/MathStringDateCommands.h"
#include "language/interpreter/CommandImplementations.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/interpreter/ZqErrors.h"
#include "language/values/ValueAssign.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/intl/VTextConverters.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/fundo/strings/VString.h"

namespace {

const char kCharsetMemoryAddress[] = "com.zq.memory_address";
const char kCharsetValueBag[] = "com.zq.vvaluebag";

// Argument n when it is the text of that pseudo character set.
bool CharsetIsNamed(runtimezqLink& link, int32_t n, const char* name)
{
    if (!IsAlphaKind(GetParamKind(link, n)))
        return false;
    qov::VString text;
    GetStringParam(link, n, text);
    return text.EqualToStringRaw(qov::VString(name));
}

}  // namespace

void do_ConvertFromText(runtimezqLink& link)
{
    qov::VString text;
    GetStringParam(link, 1, text);
    const int32_t charSet = GetCharsetParameter(link, 2);
    std::string bytes;
    bool ok = false;
    if (text.IsEmpty() || text.IsNull()) {
        ok = false;
    } else if (charSet != qov::VTC_UNKNOWN) {
        qov::VFromUnicodeConverter* converter =
            qov::VTextConverters::Get().RetainFromUnicodeConverter(qov::CharSet(charSet));
        if (converter != nullptr) {
            ok = converter->ConvertRealloc(text.GetCPointer(), text.GetLength(), bytes);
            converter->Release();
        }
        if (!ok)
            bytes.clear();
    } else if (CharsetIsNamed(link, 2, kCharsetMemoryAddress)) {
        // This pseudo character set would copy bytes from any address of the program's memory:
        // it is refused.
        ThrowErrorZq(link.fBlock, kErrCharsetUnknown,
                     qov::VString("The character set \"com.zq.memory_address\" is not available: reading the "
                                  "program's memory is not allowed."));
    } else {
        ThrowErrorZq(link.fBlock, kErrCharsetUnknown);
    }
    SetBlobParam(link, 3, bytes.data(), int32_t(bytes.size()));
    SetOKVariable(link, ok);
}
ZQ_COMMAND(do_ConvertFromText, kSafe);

void do_ConvertToText(runtimezqLink& link)
{
    StCV blob;
    if (!GetArgumentValue(link, 1, *blob))
        return;
    if (blob->typ != kCV_Blob && blob->typ != kCV_Undefined) {
        ReportDataSourceError(link.fBlock, kStatusNotConvertible, kCV_Blob, 0);
        return;
    }
    std::string bytes;
    if (blob->typ == kCV_Blob && blob->blob.data != nullptr && blob->blob.size > 0)
        bytes.assign(reinterpret_cast<const char*>(*blob->blob.data), blob->blob.size);

    int32_t charSet = GetCharsetParameter(link, 2);
    qov::VString text;
    bool ok = false;
    if (!bytes.empty()) {
        if (charSet != qov::VTC_UNKNOWN) {
            const int32_t skip = GetBOMSizeIfUnicodeAndAdjustCharSet(charSet, bytes.data(), int32_t(bytes.size()));
            ok = qov::VTextConverters::Get().ConvertToVString(bytes.data() + skip, qov::VSize(bytes.size()) - skip,
                                                              qov::CharSet(charSet), text);
            if (!ok)
                text.Clear();
        } else if (CharsetIsNamed(link, 2, kCharsetValueBag)) {
            qov::VValueBag* bag = new qov::VValueBag;
            qov::VError error;
            {
                qov::StErrorContextInstaller quiet(false, true);
                qov::VConstPtrStream stream(bytes.data(), qov::VSize(bytes.size()));
                error = stream.OpenReading();
                if (error == qov::VE_OK)
                    error = bag->ReadFromStream(&stream);
                stream.CloseReading();
            }
            if (error == qov::VE_OK) {
                bag->DumpXML(text, qov::VString("bag"), true);
                ok = true;
            } else {
                ThrowErrorZq(link.fBlock, kErrCharsetUnknown);
            }
            bag->Release();
        } else {
            ThrowErrorZq(link.fBlock, kErrCharsetUnknown);
        }
    }
    returnString(link, text);
    SetOKVariable(link, ok);
}
ZQ_COMMAND(do_ConvertToText, kSafe);
