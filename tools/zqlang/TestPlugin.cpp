// The harness's test plug-in.
#include "tools/zqlang/TestPlugin.h"

#include <cstring>
#include <string>

#include "language/values/LanguageValue.h"
#include "platform/carbon/Extended80.h"
#include "platform/carbon/LegacyHandles.h"
#include "plugins/VZqPluginList.h"

namespace {

void SetUnistring(ZqPluginUnistring& out, const std::u16string& text)
{
    delete[] out.text;
    out.length = int32_t(text.size());
    out.text = new char16_t[text.size() + 1];
    std::memcpy(out.text, text.data(), sizeof(char16_t) * text.size());
    out.text[text.size()] = 0;
}

void Describe(ZqPluginCall& call)
{
    std::u16string text;
    for (int32_t i = 0; i < call.count; ++i) {
        const auto* value = static_cast<const champvar*>(call.params[i]);
        if (i > 0)
            text += u' ';
        for (char c : std::to_string(int(value->typ)))
            text += char16_t(c);
    }
    SetUnistring(call.result->unistring, text);
}

void Increment(ZqPluginCall& call) { ++*static_cast<int32_t*>(call.params[0]); }

void Twice(ZqPluginCall& call) { call.result->real = 2 * *static_cast<double*>(call.params[0]); }

void Shout(ZqPluginCall& call)
{
    auto* text = static_cast<ZqPluginUnistring*>(call.params[0]);
    std::u16string upper;
    for (int32_t i = 0; i < text->length; ++i) {
        char16_t c = text->text[i];
        upper += (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    }
    upper += u'!';
    SetUnistring(*text, upper);
}

void LegacySum(ZqPluginCall& call)
{
    const double x = x80tod(static_cast<const qov::extended80*>(call.params[1]));
    const double sum = x + *static_cast<int16_t*>(call.params[0]);
    qov::extended80 result;
    dtox80(&sum, &result);
    std::memcpy(call.result->extended, &result, sizeof result);
}

void NextDay(ZqPluginCall& call)
{
    call.result->date = *static_cast<ZqPluginDate*>(call.params[0]);
    ++call.result->date.day;
}

void Tag(ZqPluginCall& call)
{
    const auto* text = static_cast<const uint8_t*>(call.params[0]);
    uint8_t* out = call.result->string;
    const uint8_t length = std::min<uint8_t>(text[0], 253);
    out[0] = uint8_t(length + 2);
    out[1] = '<';
    std::memcpy(out + 2, text + 1, length);
    out[length + 2] = '>';
}

// Doubles elements 1 to n of a real array, which a plug-in sees as 80-bit reals.
void DoubleReals(ZqPluginCall& call)
{
    auto* array = static_cast<champvar*>(call.params[0]);
    if (array->typ != kCV_RealArray || array->array.storage == nullptr)
        return;
    auto* numbers = reinterpret_cast<qov::extended80*>(*array->array.storage);
    for (int32_t i = 1; i <= array->array.count; ++i) {
        const double x = 2 * x80tod(&numbers[i]);
        dtox80(&x, &numbers[i]);
    }
}

// The text's bytes, then their count and an accented letter, as a new text handle.
void Accent(ZqPluginCall& call)
{
    Handle text = *static_cast<Handle*>(call.params[0]);
    std::string bytes = text != nullptr ? std::string(*text, size_t(GetHandleSize(text))) : std::string();
    bytes += " " + std::to_string(bytes.size()) + " \xC3\xA9";
    Handle result = nouvhandle(int32_t(bytes.size()));
    if (result != nullptr)
        std::memcpy(*result, bytes.data(), bytes.size());
    call.result->handle = result;
}

}  // namespace

void RegisterZqTestPlugin()
{
    VZqPluginList& list = VZqPluginList::Get();
    if (list.FindPlugin(15000) != 0)
        return;
    const int16_t plugin = list.AddPlugin(15000, qov::VString("Zq Test Plugin"), qov::VString("1.0"), true);
    list.AddCommand(plugin, qov::VString("TP Describe"), {10, 10, 10}, 4, &Describe);
    list.AddCommand(plugin, qov::VString("TP Increment"), {2}, 0, &Increment);
    list.AddCommand(plugin, qov::VString("TP Twice"), {14}, 14, &Twice);
    list.AddCommand(plugin, qov::VString("TP Shout"), {4}, 0, &Shout);
    list.AddCommand(plugin, qov::VString("TP Legacy Sum"), {1, 3}, 3, &LegacySum);
    list.AddCommand(plugin, qov::VString("TP Next Day"), {6}, 6, &NextDay);
    list.AddCommand(plugin, qov::VString("TP Double Reals"), {10}, 0, &DoubleReals);
    const int16_t legacy = list.AddPlugin(15001, qov::VString("Zq Legacy Test Plugin"), qov::VString(), false);
    list.AddCommand(legacy, qov::VString("TP Tag"), {4}, 4, &Tag);
    list.AddCommand(legacy, qov::VString("TP Accent"), {23}, 23, &Accent);
}
