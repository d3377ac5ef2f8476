// Calls of project methods and plug-in commands from expressions, and parameter references.
#include "language/interpreter/MethodCalls.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbbinding/interface/IDBMethodResolver.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "dbbinding/interface/VZqDatabase.h"
#include "language/interpreter/Interpreter.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/interpreter/VDataSource.h"
#include "language/interpreter/VectorPool.h"
#include "language/syntax/CheckOneLine.h"
#include "language/syntax/Formula.h"
#include "language/text/LegacyCodePage.h"
#include "language/text/TokenStrings.h"
#include "language/values/CVToVValue.h"
#include "language/values/LegacyValueForms.h"
#include "language/values/ValueAssign.h"
#include "language/values/VZqPointer.h"
#include "language/values/ZqErrorNumbers.h"
#include "platform/carbon/Extended80.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/strings/VString.h"
#include "platform/pictor/VPicture.h"
#include "plugins/VZqPluginList.h"

namespace {

void SetUndefined(champvar& value)
{
    value.typ = kCV_Undefined;
    value.flags = 0;
}

bool HasError(calculLink* link) { return link->GetPendingError() != 0; }

// The parameter arrays of the calls under way on this thread; each argument is evaluated in place.
thread_local ZqVectorPool<champvar, 32, 256, ZqUnfilledAllocator<champvar>> gParamArrays;

// What a call site found by name, kept so that the next call through it does not look the name
// up again: the native function the database registered to stand for the method, or else the
// method. A line's execution form keeps one name per call token, so the address of the name stands
// for the call site; the entry is taken only while that name, the root and the database it was
// found for (roots are numbered once for the program's life) and the methods' change stamp are the
// same, so that a method added, replaced, dropped or renamed, a stand-in registered or removed, or
// a call run for another database, finds what to run afresh. The lines stay owned by the root or
// its resolver.
struct KnownCallSite {
    const qov::VString* site = nullptr;
    std::u16string name;
    uint32_t root = 0;
    const VZqDatabase* database = nullptr;
    uint64_t stamp = 0;
    ZqProjectMethodPatch patch = nullptr;
    const std::vector<Handle>* lines = nullptr;
    int32_t index = -1;   // where it was found (VDBLanguageContext::FindCalledMethod)
};
constexpr size_t kKnownCallSites = 64;
thread_local std::array<KnownCallSite, kKnownCallSites> gKnownCallSites;

// What a call of the named method runs for the context: the native function registered for the
// name in the context's database (outPatch; no lines then), else the lines of the method, none
// when it has no such method; outRunIn: the context of the process they run in (a method a
// component or the host shares runs in its own).
const std::vector<Handle>* FindCalledMethod(VDBLanguageContext* context, const qov::VString& name,
                                            ZqProjectMethodPatch& outPatch, VDBLanguageContext*& outRunIn)
{
    outPatch = nullptr;
    outRunIn = nullptr;
    VZqDatabase* database = context->GetDatabase();
    VDBLanguageRoot* root = context->GetRoot();
    if (root == nullptr) {
        outPatch = database != nullptr ? database->GetProjectMethodPatch(name) : nullptr;
        return nullptr;
    }
    const uint64_t stamp = IDBMethodResolver::GetMethodsStamp();
    KnownCallSite& known = gKnownCallSites[(reinterpret_cast<uintptr_t>(&name) >> 4) % kKnownCallSites];
    if (known.site == &name && known.root == root->GetRootID() && known.database == database &&
        known.stamp == stamp && known.name == name.View()) {
        if (known.patch != nullptr) {
            outPatch = known.patch;
            return nullptr;
        }
        outRunIn = context->GetCalledMethodContext(known.index);
        if (outRunIn != nullptr)
            return known.lines;
    }
    const ZqProjectMethodPatch patch = database != nullptr ? database->GetProjectMethodPatch(name) : nullptr;
    const std::vector<Handle>* lines = nullptr;
    int32_t index = -1;
    if (patch == nullptr) {
        lines = context->FindCalledMethod(name, index);
        outRunIn = lines != nullptr ? context->GetCalledMethodContext(index) : nullptr;
        if (outRunIn == nullptr)
            return nullptr;
    }
    // Only what was found is kept: a missing method is reported by the full path each time.
    if (IDBMethodResolver::GetMethodsStamp() == stamp) {
        known.site = &name;
        known.name.assign(name.View());
        known.root = root->GetRootID();
        known.database = database;
        known.stamp = stamp;
        known.patch = patch;
        known.lines = lines;
        known.index = index;
    }
    outPatch = patch;
    return lines;
}

}  // namespace

int16_t CallProjectMethod(const qov::VString& name, champvar& result, calculLink* link)
{
    SetUndefined(result);
    VDBLanguageContext* context = link->GetContext();
    // $0 first; the array grows as arguments come, with no fixed maximum.
    auto params = gParamArrays.Take(21);
    params.resize(1);
    SetUndefined(params[0]);
    bool failed = false;
    if (link->PeekKind() == pareng) {
        link->nextchamp();
        do {
            // Evaluated into its place (nothing else grows this array meanwhile).
            params.resize(params.size() + 1);
            champvar& argument = params.back();
            SetUndefined(argument);
            calcul_subexpress(argument, link, false);
            if (HasError(link)) {
                DisposeCV(argument);
                params.pop_back();
                failed = true;
                break;
            }
            if (argument.typ == kCV_Null) {
                DisposeCV(argument);
                params.pop_back();
                syntax(kErrNullArgument, link);
                failed = true;
                break;
            }
            argument.flags = 0;
        } while (link->fStoppedOnSemicolon);
    }
    int16_t code = 0;
    ZqProjectMethodPatch patch = nullptr;
    VDBLanguageContext* runIn = nullptr;
    const std::vector<Handle>* lines = nullptr;
    if (!failed && !HasError(link))
        lines = FindCalledMethod(context, name, patch, runIn);
    if (!failed && !HasError(link) && patch != nullptr) {
        // A native function registered for the name stands for the method: it gets the arguments
        // and $0 as a command does.
        std::vector<void*> cells;
        cells.reserve(params.size());
        for (size_t i = 1; i < params.size(); ++i)
            cells.push_back(&params[i]);
        runtimezqLink call;
        call.fResult = &params[0];
        call.fBlock = link->GetBlock();
        call.fArgs = cells.empty() ? nullptr : cells.data();
        call.fCount = int32_t(cells.size());
        call.fCommand = 0;
        call.fPosition = -1;
        patch(&call);
        code = context->CheckErrorStack(false);
        copy2cv(params[0], result);
        SetUndefined(params[0]);
    } else if (!failed && !HasError(link)) {
        const int32_t count = int32_t(params.size()) - 1;
        // The called method runs for the caller's form event.
        const int32_t event = link->GetBlock() != nullptr ? link->GetBlock()->GetEventCode() : 0;
        code = lines != nullptr ? runIn->ExecuteProjectMethod(lines, name, count, params.data(), event)
                                : context->ExecuteProjectMethod(name, count, params.data());
        // Errors the run left on the task's stack (deferred ones among them) are the call's.
        if (code == 0 && !qov::VErrorTaskContext::GetCurrent().GetLastContext()->IsEmpty())
            code = context->CheckErrorStack(false);
        copy2cv(params[0], result);
        SetUndefined(params[0]);
    } else {
        code = context->GetError();
    }
    for (champvar& value : params)
        DisposeCV(value);
    gParamArrays.Give(std::move(params));
    return code;
}

// --- Plug-in commands

namespace {

// One parameter of a plug-in call: what stands for the argument, and the argument in the
// plug-in's form.
struct PluginParameter {
    qov::VRefPtr<VDataSource> source;
    bool isValue = false;
    champvar value{};  // an evaluated argument, or the one read from a reference
    uint8_t type = 0;
    union {
        int16_t integer;
        int32_t longint;
        int64_t long8;
        double real;
        qov::extended80 extended;
        uint8_t string[256];
        ZqPluginTextHandle textHandle;
        ZqPluginDate date;
        Handle handle;
        uint8_t pointer[kLegacyPointerRecordSize];
        void* object;
    } form{};
    ZqPluginUnistring unistring;
    void* Address()
    {
        switch (type) {
            case 4: case 5: case 23:
                return unistringUsed ? static_cast<void*>(&unistring) : static_cast<void*>(&form);
            case 10: case 15: return &value;
            default: return &form;
        }
    }
    bool unistringUsed = false;
    bool unicode = false;  // the plug-in takes texts and pictures in their current form
};

void FreeUnistring(ZqPluginUnistring& text)
{
    delete[] text.text;
    text.text = nullptr;
    text.length = 0;
}

void MakeUnistring(const qov::VString& text, ZqPluginUnistring& out)
{
    FreeUnistring(out);
    out.length = int32_t(text.GetLength());
    out.text = new char16_t[size_t(out.length) + 1];
    std::memcpy(out.text, text.GetCPointer(), sizeof(char16_t) * size_t(out.length));
    out.text[out.length] = 0;
}

qov::VString UnistringText(const ZqPluginUnistring& text)
{
    if (text.text == nullptr || text.length <= 0)
        return qov::VString();
    return qov::VString(std::u16string_view(text.text, size_t(text.length)));
}

qov::VString HandleText(Handle handle, int32_t size)
{
    qov::VString text;
    if (handle != nullptr && *handle != nullptr) {
        const int32_t length = size >= 0 ? size : GetHandleSize(handle);
        MacStringToVString(reinterpret_cast<const uint8_t*>(*handle), std::min(length, GetHandleSize(handle)), text);
    }
    return text;
}

// Plug-ins see the numbers of real arrays (also as rows) as 80-bit reals. The value is the call's
// own copy: the blocks it replaces are freed.
void ConvertRealStorage(champvar& value, int16_t (*convertBlock)(Handle&), int16_t (*convertRows)(Handle&))
{
    if (value.typ == kCV_RealArray) {
        Handle storage = value.array.storage;
        if (convertBlock(storage) == 0 && storage != value.array.storage) {
            effhandle(&value.array.storage);
            value.array.storage = storage;
        }
    } else if (value.typ == kCV_Array2D) {
        Handle rows = value.array.storage;
        if (rows != nullptr && convertRows(rows) == 0 && rows != value.array.storage) {
            const int32_t count = GetHandleSize(rows) / int32_t(sizeof(ArrayRowRecord));
            for (int32_t i = 0; i < count; ++i)
                effhandle(&reinterpret_cast<ArrayRowRecord*>(*value.array.storage)[i].array.storage);
            effhandle(&value.array.storage);
            value.array.storage = rows;
        }
    }
}

// A whole value (types 10 and 15) in the forms the plug-in sees: reals of real arrays as 80-bit
// reals (10 only), pointers as legacy records, pictures as blocks for plug-ins without Unicode,
// texts in the plug-in's text form, each Unicode text owning its buffer alone. False when memory
// runs out.
bool ToPluginValue(champvar& value, uint8_t type, bool unicode)
{
    if (type == 10)
        ConvertRealStorage(value, ConvertArray8To10, ConvertArray2D8To10);
    bool converted = false;
    ConvertVZqPointerToPointeurrec(value, true, converted);
    if (!unicode)
        ConvertVPictureToPicHandle(value, true, converted);
    ConformToUnicodePolicy(unicode, value, true, converted);
    return PrepareCVForExport(value);
}

void CheckInlineStringsAfterPluginCall(champvar& value)
{
    if (value.typ == kCV_UnicodeText) {
        CheckInlineStringAfterPluginCall(value.unicode);
    } else if (value.typ == kCV_UnicodeTextArray && value.array.storage != nullptr) {
        const int32_t stored = GetHandleSize(value.array.storage) / int32_t(sizeof(ZqUnicodeText));
        for (int32_t i = 0; i <= value.array.count && i < stored; ++i)
            CheckInlineStringAfterPluginCall(reinterpret_cast<ZqUnicodeText*>(*value.array.storage)[i]);
    }
}

// Back from the plug-in's forms to the context's.
void FromPluginValue(champvar& value, uint8_t type, bool unicode, bool contextUnicode)
{
    if (unicode)
        CheckInlineStringsAfterPluginCall(value);
    if (type == 10)
        ConvertRealStorage(value, ConvertArray10To8, ConvertArray2D10To8);
    bool converted = false;
    ConvertPointeurrecToVZqPointer(value, true, converted);
    if (!unicode)
        ConvertPicHandleToVPicture(value, 0, true, 0, converted);
    ConformToUnicodePolicy(contextUnicode, value, true, converted);
}

// The argument's value in the plug-in's form of its declared type.
void ToPluginForm(PluginParameter& p, bool unicode)
{
    const champvar& v = p.value;
    switch (p.type) {
        case 1: CVToWord(v, p.form.integer, true); break;
        case 2: CVToLong(v, p.form.longint, true); break;
        case 3: case 13: {
            double x = 0;
            CVToReal(v, x, true);
            dtox80(&x, &p.form.extended);
            break;
        }
        case 4: case 5: case 23: {
            qov::VString text;
            CVToString(v, text);
            if (unicode) {
                MakeUnistring(text, p.unistring);
                p.unistringUsed = true;
            } else if (p.type == 4) {
                VStringToMacPString(text, p.form.string, 256);
            } else if (p.type == 5) {
                Handle handle = nullptr;
                VStringToZqTextHandleUnbounded(text, handle = nouvhandle(0));
                p.form.textHandle.text = handle;
                const int32_t size = handle != nullptr ? GetHandleSize(handle) : 0;
                p.form.textHandle.size = size >= 32768 ? int16_t(-1) : int16_t(size);
            } else {
                // Type 23 travels as UTF-8 bytes (character set 7).
                const std::string utf8 = text.ToUTF8();
                p.form.handle = nouvhandle(int32_t(utf8.size()));
                if (p.form.handle != nullptr && !utf8.empty())
                    std::memcpy(*p.form.handle, utf8.data(), utf8.size());
            }
            break;
        }
        case 6:
            if (v.typ == kCV_Date) {
                p.form.date.day = v.date.day;
                p.form.date.month = v.date.month;
                p.form.date.year = v.date.year;
            }
            break;
        case 11: {
            pointeurrec record;
            GetNullPointer(record);
            VZqPointer* pointer = nullptr;
            if (CVToPointer(v, pointer) && pointer != nullptr)
                pointer->GetLegacyPointer(record);
            qov::ReleaseRefCountable(&pointer);
            std::memcpy(p.form.pointer, &record, sizeof record);
            break;
        }
        case 12: CVToLong8(v, p.form.long8, true); break;
        case 14: CVToReal(v, p.form.real, true); break;
        case 16:
            if (v.typ == kCV_Blob) {
                p.form.handle = nouvhandle(int32_t(v.blob.size));
                if (p.form.handle != nullptr && v.blob.size > 0 && v.blob.data != nullptr)
                    std::memcpy(*p.form.handle, *v.blob.data, v.blob.size);
            }
            break;
        case 17: p.form.object = v.typ == kCV_Object ? v.object : nullptr; break;
        case 18: p.form.object = v.typ == kCV_Collection ? v.collection : nullptr; break;
        case 19: p.form.longint = v.typ == kCV_Time ? v.time : 0; break;
        case 9: {
            const qov::VPicture* picture = v.typ == kCV_Picture ? v.picture : nullptr;
            if (unicode)
                p.form.object = picture != nullptr ? new qov::VPicture(*picture) : new qov::VPicture();
            else
                p.form.handle = GetPictureLegacyBlock(picture);
            break;
        }
        case 10: case 15: ToPluginValue(p.value, p.type, unicode); break;
        default: break;
    }
}

// The value of a plug-in form of a type, into an undefined value.
void FromPluginForm(uint8_t type, const void* form, bool unicode, champvar& out)
{
    SetUndefined(out);
    auto setReal = [&out](double x) {
        out.typ = kCV_Real;
        out.real = x;
    };
    switch (type) {
        case 1: setReal(*static_cast<const int16_t*>(form)); break;
        case 2: setReal(*static_cast<const int32_t*>(form)); break;
        case 3: case 13: setReal(x80tod(static_cast<const qov::extended80*>(form))); break;
        case 4: case 5: case 23: {
            qov::VString text;
            if (unicode) {
                text = UnistringText(*static_cast<const ZqPluginUnistring*>(form));
            } else if (type == 4) {
                const uint8_t* string = static_cast<const uint8_t*>(form);
                MacStringToVString(string + 1, string[0], text);
            } else if (type == 5) {
                const auto* handle = static_cast<const ZqPluginTextHandle*>(form);
                text = HandleText(handle->text, handle->size);
            } else if (Handle handle = *static_cast<const Handle*>(form); handle != nullptr && *handle != nullptr) {
                text.FromUTF8(std::string_view(*handle, size_t(GetHandleSize(handle))));
            }
            VStringToCV(text, out);
            break;
        }
        case 6: {
            const auto* date = static_cast<const ZqPluginDate*>(form);
            out.typ = kCV_Date;
            out.date.day = date->day;
            out.date.month = date->month;
            out.date.year = date->year;
            break;
        }
        case 11: {
            pointeurrec record;
            std::memcpy(&record, form, sizeof record);
            out.typ = kCV_Pointer;
            out.pointer = VZqPointer::CreateFromLegacy(record);
            break;
        }
        case 12:
            out.typ = kCV_Long8;
            out.long8 = *static_cast<const int64_t*>(form);
            break;
        case 14: setReal(*static_cast<const double*>(form)); break;
        case 16: {
            Handle handle = *static_cast<const Handle*>(form);
            out.typ = kCV_Blob;
            out.blob.size = 0;
            out.blob.data = nullptr;
            if (handle != nullptr) {
                out.blob.size = uint32_t(GetHandleSize(handle));
                Handle copy = nullptr;
                if (handletohandle(handle, copy) == 0)
                    out.blob.data = copy;
                else
                    out.blob.size = 0;
            }
            break;
        }
        case 17: {
            auto* object = static_cast<qov::VJSONObject*>(*static_cast<void* const*>(form));
            out.typ = kCV_Object;
            out.object = qov::RetainRefCountable(object);
            break;
        }
        case 18: {
            auto* collection = static_cast<qov::VJSONArray*>(*static_cast<void* const*>(form));
            out.typ = kCV_Collection;
            out.collection = qov::RetainRefCountable(collection);
            break;
        }
        case 19:
            out.typ = kCV_Time;
            out.time = *static_cast<const int32_t*>(form);
            break;
        case 9:
            out.typ = kCV_Picture;
            if (unicode) {
                const auto* picture = static_cast<const qov::VPicture*>(*static_cast<void* const*>(form));
                out.picture = picture != nullptr ? new qov::VPicture(*picture) : new qov::VPicture();
            } else {
                out.picture = PictureFromLegacyBlock(*static_cast<const Handle*>(form), -1);
            }
            break;
        default: break;
    }
}

// Frees what the call made for the form (handles, Unicode strings).
void FreePluginForm(PluginParameter& p)
{
    FreeUnistring(p.unistring);
    switch (p.type) {
        case 5: if (!p.unistringUsed) effhandle(&p.form.textHandle.text); break;
        case 23: case 16: if (!p.unistringUsed) effhandle(&p.form.handle); break;
        case 9:
            if (p.unicode)
                delete static_cast<qov::VPicture*>(p.form.object);
            else
                effhandle(&p.form.handle);
            p.form.object = nullptr;
            break;
        default: break;
    }
}

// The plug-in command a token names: its name, or a coded plug-in and index.
int32_t FindPluginCommandByTokenString(const uint8_t* payload)
{
    if (IsCodedPluginReference(payload)) {
        int16_t plugin = 0, index = 0;
        std::memcpy(&plugin, payload + 2, 2);
        std::memcpy(&index, payload + 4, 2);
        return VZqPluginList::Get().FindCommandOfPlugin(findpack(plugin), index);
    }
    qov::VString name;
    TokenStringToVString(payload, name);
    return FindPluginCommandByName(name);
}

bool IsReferenceToken(uint8_t kind)
{
    return kind == variab || kind == localvar || kind == globglobvar || kind == parametre || kind == xcritere;
}

}  // namespace

void do_extfonc(calculLink* link, const champoper& token, champvar* result)
{
    if (result != nullptr)
        SetUndefined(*result);
    VDBLanguageContext* context = link->GetContext();
    const int32_t command = FindPluginCommandByTokenString(token.Bytes() + 2);
    if (command == 0) {
        syntax(kErrPluginCommandMissing, link);
        return;
    }
    const uint8_t resultType = GetPluginCommandReturnType(command);
    if (result != nullptr && resultType == 0) {
        syntax(kErrPluginNoResult, link);
        return;
    }
    const VZqPlugin* plugin = GetPluginCommandPlugin(command);
    const bool unicode = plugin != nullptr && plugin->IsUnicode();
    const int32_t count = GetPluginCommandParamCount(command);
    std::vector<PluginParameter> params(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        params[size_t(i)].type = GetPluginCommandParamType(command, i + 1);
        SetUndefined(params[size_t(i)].value);
    }

    // The arguments, one per declared parameter; the missing ones stay undefined.
    champoper next;
    link->peekchamp(next);
    if (next.kind == pareng) {
        link->nextchamp();
        bool more = true;
        for (int32_t i = 0; more && !HasError(link); ++i) {
            PluginParameter* p = i < count ? &params[size_t(i)] : nullptr;
            // A lone variable, parameter or field, followed at once by ";" or ")", is a reference.
            const int16_t start = link->GetPosition();
            champoper first;
            link->peekchamp(first);
            bool reference = false;
            if (p != nullptr && IsReferenceToken(first.kind)) {
                link->nextchamp();
                champoper after;
                link->peekchamp(after);
                if (after.kind == virgule || after.kind == parend) {
                    link->nextchamp();
                    reference = true;
                    more = after.kind == virgule;
                    int32_t n = first.kind == parametre ? first.GetWord(2) : 0;
                    if (n < 0)
                        n = -n;
                    VDataSource* source =
                            first.kind == parametre ? static_cast<VDataSource*>(new VDataSource_parameter(link->GetBlock(), n, 0))
                            : first.kind == xcritere ? static_cast<VDataSource*>(new VDataSource_field(context, first.GetWord(4), first.GetWord(2), 0))
                            : static_cast<VDataSource*>(new VDataSource_variable(context, first, 0));
                    p->source = qov::VRefPtr<VDataSource>(source, false);
                    p->source->GetValue(p->value);
                } else {
                    link->SetPosition(start);
                }
            }
            if (!reference) {
                champvar value;
                SetUndefined(value);
                calcul_subexpress(value, link, false);
                more = link->fStoppedOnSemicolon != 0;
                if (HasError(link)) {
                    DisposeCV(value);
                    break;
                }
                if (p == nullptr) {
                    DisposeCV(value);  // more arguments than the command declares
                    continue;
                }
                value.flags = 0;
                p->value = value;
                p->isValue = true;
            }
        }
    }
    if (HasError(link)) {
        for (PluginParameter& p : params)
            DisposeCV(p.value);
        return;
    }

    std::vector<void*> forms(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        params[size_t(i)].unicode = unicode;
        ToPluginForm(params[size_t(i)], unicode);
        forms[size_t(i)] = params[size_t(i)].Address();
    }
    ZqPluginResult answer{};
    // (closetrace: the debugger's window would be hidden here; there is no debugger yet.)
    mycallext(link->GetBlock(), command, forms.data(), count, result != nullptr ? &answer : nullptr);

    if (result != nullptr) {
        FromPluginForm(resultType, &answer, unicode, *result);
        if (resultType == 4 || resultType == 5 || resultType == 23) {
            if (unicode)
                FreeUnistring(answer.unistring);
            else if (resultType == 5)
                effhandle(&answer.textHandle.text);
            else if (resultType == 23)
                effhandle(&answer.handle);
        } else if (resultType == 16) {
            effhandle(&answer.handle);
        } else if (resultType == 9) {
            if (unicode)
                delete static_cast<qov::VPicture*>(answer.object);
            else
                effhandle(&answer.handle);
        }
    }
    // References are written back, even when the plug-in reported an error; values are not.
    const bool contextUnicode = ZqIsUnicodeMode(context);
    for (PluginParameter& p : params) {
        if (p.type == 10 || p.type == 15)
            FromPluginValue(p.value, p.type, unicode, contextUnicode);
        if (p.source && !p.isValue && p.type != 17 && p.type != 18) {
            champvar back;
            if (p.type == 10 || p.type == 15)
                copycv(p.value, back = champvar{});
            else
                FromPluginForm(p.type, p.Address(), unicode, back);
            if (back.typ != kCV_Undefined || p.type == 10 || p.type == 15)
                p.source->SetValue(back, kSetValueMove | kSetValueConvert);
            DisposeCV(back);
        }
        FreePluginForm(p);
        DisposeCV(p.value);
    }
    context->CheckErrorStack(false);
}

// --- Parameter references

bool IsDeclaration(int32_t command)
{
    switch (command) {
        case 282: case 283: case 284: case 285: case 286: case 293: case 301: case 305: case 306: case 307:
        case 352: case 604: case 1216: case 1488:
            return true;
        default:
            return false;
    }
}

bool ParseParameter(int32_t command, calculLink* link, champoper& outToken)
{
    champoper token;
    link->peekchamp(token);
    if (token.kind != parametre)
        return false;
    link->nextchamp();
    outToken = token;
    int32_t n = token.GetWord(2);
    if (n == -1) {
        // ${expression}: the number the expression gives, negated from 1 on.
        champoper brace;
        link->peekchamp(brace);
        if (brace.kind != leftbracket)
            return false;
        link->nextchamp();
        champvar index;
        SetUndefined(index);
        calcul_subexpress(index, link, false);
        if (HasError(link)) {
            DisposeCV(index);
            return false;
        }
        double number = 0;
        const bool isNumber = CVToReal(index, number, false);
        DisposeCV(index);
        if (!isNumber) {
            syntax(kErrNumberExpected, link);
            return false;
        }
        if (link->fToken->kind != rightbracket) {
            syntax(kErrUnexpectedToken, link);
            return false;
        }
        const int32_t value = int32_t(number);
        outToken.SetWord(2, int16_t(value >= 1 ? -value : value));
        return true;
    }
    if (n < 0)
        n = -n;
    calcblock* block = link->GetBlock();
    // Interpreted code reads a parameter not passed as undefined; only compiled code, which has no
    // call link to extend, refuses it.
    if (n <= (block != nullptr ? block->GetParamCount() : -1) || IsDeclaration(command) ||
        !link->GetContext()->IsCompiled())
        return true;
    syntax(kErrParameterNotPassed, link);
    return false;
}
