// The pointer and object-context commands: pointers from text, nil tests, resolving pointers, Self
// and This.
#include "commands/PointerCommands.h"

#include <string>

#include "dbbinding/interface/IDBFormServices.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "language/interpreter/CommandImplementations.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/interpreter/ZqErrors.h"
#include "language/syntax/Formula.h"
#include "language/values/LanguageValue.h"
#include "language/values/VZqPointer.h"
#include "platform/fundo/strings/VString.h"

namespace {

// Names of variables hold at most 31 characters, as the tokeniser cuts them.
constexpr size_t kPointerNameMax = 31;

std::u16string PointerTrim(const std::u16string& text)
{
    const size_t first = text.find_first_not_of(u" \t");
    if (first == std::u16string::npos)
        return std::u16string();
    const size_t last = text.find_last_not_of(u" \t");
    return text.substr(first, last - first + 1);
}

// A decimal number between braces at position at; false when it is not one.
bool PointerReadIndex(const std::u16string& text, size_t& at, int32_t& outIndex)
{
    if (at >= text.size() || text[at] != u'{')
        return false;
    const size_t close = text.find(u'}', at);
    if (close == std::u16string::npos)
        return false;
    const std::u16string inside = PointerTrim(text.substr(at + 1, close - at - 1));
    if (inside.empty() || inside.size() > 9 || inside.find_first_not_of(u"0123456789") != std::u16string::npos)
        return false;
    int32_t number = 0;
    for (char16_t c : inside)
        number = number * 10 + int32_t(c - u'0');
    outIndex = number;
    at = close + 1;
    return true;
}

// The number of the table or field of that name through the structure; 0 when none.
int16_t PointerFindTable(IZqPointerStructure* structure, const qov::VString& name)
{
    for (int32_t table = 1; table <= 32767; ++table) {
        if (!structure->TableExists(int16_t(table)))
            continue;
        qov::VString candidate;
        if (structure->GetTableName(int16_t(table), candidate) && candidate.EqualToString(name))
            return int16_t(table);
    }
    return 0;
}

int16_t PointerFindField(IZqPointerStructure* structure, int16_t table, const qov::VString& name)
{
    for (int32_t field = 1; field <= 32767; ++field) {
        qov::VString candidate;
        if (!structure->GetFieldName(table, int16_t(field), candidate))
            continue;
        if (candidate.EqualToString(name))
            return int16_t(field);
    }
    return 0;
}

}  // namespace

int16_t CreatePointerFromText(VDBLanguageContext* context, const qov::VString& source, VZqPointer*& outPointer)
{
    outPointer = nullptr;
    const std::u16string text = PointerTrim(std::u16string(source.View()));
    if (text.empty())
        return 0;
    if (text[0] == u'[') {
        const size_t close = text.find(u']');
        IZqPointerStructure* structure = VZqPointer::GetStructure();
        if (close == std::u16string::npos || structure == nullptr)
            return kErrSyntax;
        const std::u16string tableName = PointerTrim(text.substr(1, close - 1));
        const std::u16string fieldName = PointerTrim(text.substr(close + 1));
        const int16_t table = PointerFindTable(structure, qov::VString(tableName.data(), qov::VIndex(tableName.size())));
        if (table == 0)
            return kErrSyntax;
        int16_t field = 0;
        if (!fieldName.empty()) {
            field = PointerFindField(structure, table, qov::VString(fieldName.data(), qov::VIndex(fieldName.size())));
            if (field == 0)
                return kErrSyntax;
        }
        outPointer = VZqPointer::CreateFieldPointer(table, field);
        return outPointer != nullptr ? int16_t(0) : int16_t(kErrSyntax);
    }
    uint8_t scope = 1;
    size_t at = 0;
    if (text[0] == u'$') {
        scope = 0;
        at = 1;
    } else if (text[0] == char16_t(0x25CA)) {
        scope = 2;
        at = 1;
    } else if (text.size() >= 3 && text[0] == u'<' && text[1] == u'>') {
        scope = 2;
        at = 2;
    }
    const size_t brace = text.find(u'{', at);
    const std::u16string name = PointerTrim(text.substr(at, brace == std::u16string::npos ? std::u16string::npos : brace - at));
    if (name.empty() || name.find_first_of(u"{}[]$;()") != std::u16string::npos)
        return kErrSyntax;
    int32_t first = -1, second = -1;
    if (brace != std::u16string::npos) {
        size_t position = brace;
        if (!PointerReadIndex(text, position, first))
            return kErrSyntax;
        if (position < text.size() && !PointerReadIndex(text, position, second))
            return kErrSyntax;
        if (position != text.size())
            return kErrSyntax;
    }
    const std::u16string cut = name.substr(0, kPointerNameMax);
    uint8_t raw[256];
    VStringToTokenString(qov::VString(cut.data(), qov::VIndex(cut.size())), raw, sizeof raw);
    outPointer = VZqPointer::CreateVariablePointer(scope, raw, first, second, context);
    return outPointer != nullptr ? int16_t(0) : int16_t(kErrSyntax);
}

void do_isavar(runtimezqLink& link)
{
    VZqPointer* pointer = RetainPointerParam(link, 1);
    returnBool(link, pointer != nullptr && pointer->IsVariablePointer());
    qov::ReleaseRefCountable(&pointer);
}
ZQ_COMMAND(do_isavar, kSafe);

void do_isnil(runtimezqLink& link)
{
    VZqPointer* pointer = RetainPointerParam(link, 1);
    returnBool(link, pointer == nullptr);
    qov::ReleaseRefCountable(&pointer);
}
ZQ_COMMAND(do_isnil, kSafe);

void do_stringtoptr(runtimezqLink& link)
{
    qov::VString text;
    GetStringParam(link, 1, text);
    VZqPointer* pointer = nullptr;
    const int16_t code = CreatePointerFromText(link.GetContext(), text, pointer);
    if (code != 0) {
        zsyntax(code, link);
        returnPointer(link, nullptr);
        return;
    }
    returnPointer(link, pointer);
    qov::ReleaseRefCountable(&pointer);
}
ZQ_COMMAND(do_stringtoptr, kSafe);

void do_ResolvePointer(runtimezqLink& link)
{
    VZqPointer* pointer = RetainPointerParam(link, 1);
    qov::VString name;
    int32_t first = 0, second = 0;
    if (pointer != nullptr && pointer->IsVariablePointer()) {
        uint8_t scope = 1;
        uint8_t raw[256];
        uint32_t frame = 0;
        if (pointer->ResolveVariablePointer(link.GetContext(), scope, raw, first, second, frame)) {
            TokenStringToVString(raw, name);
            if (scope == 2)
                name = qov::VString("<>") + name;
            else if (scope == 0)
                name = qov::VString("$") + name;
        } else {
            name.Clear();
            first = -1;
            second = -1;
        }
    } else if (pointer != nullptr) {
        int16_t table = 0, field = 0;
        if (pointer->ResolveFieldPointer(table, field)) {
            first = table;
            second = field;
        }
    }
    qov::ReleaseRefCountable(&pointer);
    if (SetStringParam(link, 2, name) && SetLongParam(link, 3, first))
        SetLongParam(link, 4, second);
}
ZQ_COMMAND(do_ResolvePointer, kSafe);

// Self, This and the Self object name read the object whose method runs and the form being
// entered. Self (no selector, or selector 0) answers the top of the process's Self stack: the
// pointer pushed for the method that runs (a table's for the methods run for a table), nil when
// none was. The selectors of form objects (1 to 3) find nothing while data-entry forms do not run
// in this program, and answer nil, as they do outside a form.
void do_self(runtimezqLink& link)
{
    int32_t selector = 0;
    GetLongOptParam(link, 1, selector);
    VDBLanguageContext* context = link.GetContext();
    returnPointer(link, selector == 0 && context != nullptr ? context->GetSelfPointer() : nullptr);
}
ZQ_COMMAND(do_self, kMainOnly);

// The Self object's name (no selector, or 0): the form object whose method runs; empty when Self
// is no form object. Selector 1 (the object being entered) finds nothing, as for Self.
void do_selfname(runtimezqLink& link)
{
    int32_t selector = 0;
    GetLongOptParam(link, 1, selector);
    VDBLanguageContext* context = link.GetContext();
    IDBFormServices* forms = IDBFormServices::Get();
    VFormObject* object = selector == 0 && context != nullptr && forms != nullptr ? context->GetSelfObject() : nullptr;
    returnString(link, object != nullptr ? forms->GetObjectName(object) : qov::VString());
}
ZQ_COMMAND(do_selfname, kMainOnly);

void do_this(runtimezqLink& link)
{
    returnJSONObject(link, nullptr);
}
ZQ_COMMAND(do_this, kSafe);
