// A bounded, deterministic fuzz run over the readers of values from outside: value buffers, value
// streams, parameter lists in their three stream forms, JSON values in buffers and code
// descriptors. Valid encodings
// of values of every kind are mutated (bytes changed, lengths and counts replaced by large or
// negative numbers, cut, joined) and read in both byte orders, with and without a language
// context. The run passes when nothing crashes, nothing allocates beyond what the input holds and,
// in a sanitizer build, nothing is reported.
//
//   zq_value_fuzz [--seed N] [--runs N]
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "dbbinding/language/VDBLanguageContext_interpreted.h"
#include "dbbinding/language/VDBLanguageRoot_interpreted.h"
#include "language/interpreter/VCodeDescriptor.h"
#include "language/values/ArrayValues.h"
#include "language/values/BufferTemp.h"
#include "language/values/UnicodeText.h"
#include "language/values/ValueAssign.h"
#include "language/values/ValueStream.h"
#include "language/values/VLanguageParameterList.h"
#include "language/values/VZqPointer.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/pictor/VPicture.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes BufferBytes(buffertemp& buffer)
{
    const uint8_t* data = GetBuffPtr(buffer);
    return Bytes(data, data + GetBuffLen(buffer));
}

void Add(std::vector<Bytes>& corpus, const champvar& value, VDBLanguageContext* context)
{
    for (bool swap : {false, true}) {
        CBufferTemp buffer(swap);
        AddChampVarToBuff(buffer, value, context);
        corpus.push_back(BufferBytes(buffer));
    }
}

// Valid encodings of values of every kind with a buffer form, and of parameter lists.
std::vector<Bytes> MakeCorpus(VDBLanguageContext* context)
{
    std::vector<Bytes> corpus;
    StCV v;
    v->typ = kCV_LongInt, v->longint = 7;
    Add(corpus, *v, context);
    v->typ = kCV_Real, v->real = 3.25;
    Add(corpus, *v, context);
    v->typ = kCV_Date, v->date = datum{1, 2, 2024};
    Add(corpus, *v, context);
    v->typ = kCV_Long8, v->long8 = -1;
    Add(corpus, *v, context);
    effcv(*v);
    VStringToCV(qov::VString("texte €"), *v);
    Add(corpus, *v, context);
    effcv(*v);
    v->typ = kCV_Text;
    ccrecord_FromConcat("abcdef", nullptr, 6, 0, v->text);
    Add(corpus, *v, context);
    effcv(*v);
    v->typ = kCV_Blob;
    v->blob.size = 4;
    v->blob.data = nouvhandle(4, 9);
    Add(corpus, *v, context);
    effcv(*v);
    v->typ = kCV_Picture;
    v->picture = qov::VPicture::EncapsulateBlob("\x89PNGdata", 8);
    Add(corpus, *v, context);
    effcv(*v);
    v->typ = kCV_Object;
    v->object = new qov::VJSONObject;
    v->object->SetProperty(qov::VString("a"), qov::VJSONValue(qov::VString("b")));
    Add(corpus, *v, context);
    effcv(*v);
    v->typ = kCV_Pointer;
    v->pointer = VZqPointer::CreateFieldPointer(2, 3);
    Add(corpus, *v, context);
    effcv(*v);
    const uint8_t name[] = {3, 'v', 'a', 'r'};
    v->typ = kCV_Pointer;
    v->pointer = VZqPointer::CreateVariablePointer(1, name, 2, -1, context);
    Add(corpus, *v, context);
    effcv(*v);
    using Maker = int16_t (*)(champvar&, int32_t);
    for (Maker make : {Maker(NewLongArray), Maker(NewStrArray), Maker(NewBoolArray), Maker(NewRealArray),
                       Maker(NewDateArray), Maker(NewBlobArray), Maker(NewStrUnicodeArray), Maker(NewObjectArray),
                       Maker(NewPictArray)}) {
        make(*v, 3);
        Add(corpus, *v, context);
        effcv(*v);
    }
    NewStrFixArray(5, *v, 2);
    Add(corpus, *v, context);
    effcv(*v);
    // A two-dimensional array of two long rows.
    v->typ = kCV_Array2D;
    v->array.count = 1;
    v->array.selected = 0;
    v->array.storage = nouvhandle(2 * int32_t(sizeof(ArrayRowRecord)), 0);
    for (int r = 0; r <= 1; ++r) {
        champvar row;
        NewLongArray(row, 2);
        CVToRow(row, reinterpret_cast<ArrayRowRecord*>(*v->array.storage)[r]);
    }
    Add(corpus, *v, context);
    effcv(*v);

    // Parameter lists: whole, request and a reply of pointer pairs.
    VLanguageParameterList list(3, kCV_LongInt);
    list.SetText(1, qov::VString("one"));
    list.SetLong(2, 2);
    for (int form = 0; form < 2; ++form) {
        qov::VPtrStream stream;
        stream.OpenWriting();
        if (form == 0)
            list.WriteToStream(stream, context);
        else
            list.WriteParamsToStream(stream, context);
        stream.CloseWriting();
        const auto* data = static_cast<const uint8_t*>(stream.GetDataPtr());
        corpus.emplace_back(data, data + stream.GetDataSize());
    }
    corpus.push_back(Bytes{1, 0, 0, 0, 10, 0, 0, 0, 2, 'p', '1', 9, 5, 0, 0, 0, 0, 0});

    // Code descriptors of every kind, one stream holding them all.
    {
        qov::VPtrStream stream;
        stream.OpenWriting();
        VCodeDescriptor* descriptors[] = {
            new VTagParserDesc(nullptr),
            new VProjectMethodDesc(nullptr, qov::VString("m"), 7),
            new VFormMethodDesc(nullptr, 3, 40, 12, qov::VString("Input")),
            new VFormObjectMethodDesc(nullptr, 3, 12, 41, qov::VString("Input"), qov::VString("OK"), qov::VString("v")),
            new VTriggerMethodDesc(nullptr, 2),
            new VDatabaseMethodDesc(nullptr, 3),
        };
        for (VCodeDescriptor* descriptor : descriptors) {
            VCodeDescriptor::WriteCodeDescToStream(stream, *descriptor);
            descriptor->Release();
        }
        stream.CloseWriting();
        const auto* data = static_cast<const uint8_t*>(stream.GetDataPtr());
        corpus.emplace_back(data, data + stream.GetDataSize());
    }
    return corpus;
}

Bytes Mutate(const std::vector<Bytes>& corpus, std::mt19937& random)
{
    Bytes bytes = corpus[random() % corpus.size()];
    const int steps = 1 + int(random() % 4);
    static const uint32_t kNumbers[] = {0, 1, 0x7fffffff, 0x80000000, 0xffffffff, 0x10000, 511, 512, 600, 32767,
                                        32768, 0xfffffff0};
    for (int s = 0; s < steps; ++s) {
        switch (random() % 6) {
            case 0:
                if (!bytes.empty())
                    bytes[random() % bytes.size()] = uint8_t(random());
                break;
            case 1:
                if (bytes.size() >= 4) {
                    const uint32_t n = kNumbers[random() % std::size(kNumbers)];
                    std::memcpy(bytes.data() + random() % (bytes.size() - 3), &n, 4);
                }
                break;
            case 2:
                if (!bytes.empty())
                    bytes.resize(random() % bytes.size());
                break;
            case 3: {
                const Bytes& other = corpus[random() % corpus.size()];
                bytes.insert(bytes.end(), other.begin(), other.end());
                break;
            }
            case 4:
                if (!bytes.empty())
                    bytes[0] = uint8_t(random() % 44);
                break;
            default:
                bytes.insert(bytes.begin() + std::ptrdiff_t(random() % (bytes.size() + 1)), uint8_t(random()));
                break;
        }
    }
    return bytes;
}

void ReadEverything(const Bytes& bytes, VDBLanguageContext* context, bool swap)
{
    {
        Handle handle = nouvhandle(int32_t(bytes.size()));
        if (!bytes.empty())
            std::memcpy(*handle, bytes.data(), bytes.size());
        CReadBufferHandle reader(handle, swap);
        for (int i = 0; i < 3; ++i) {
            StCV value;
            if (GetChampVarFromBuff(reader, *value, context) != 0)
                break;
        }
        CReadBufferHandle jsonReader(handle, swap);
        qov::VJSONValue json;
        GetJSONValueFromBuff(jsonReader, json);
        effhandle(&handle);
    }
    {
        qov::VConstPtrStream stream(bytes.data(), bytes.size());
        stream.SetNeedSwap(swap);
        stream.OpenReading();
        StCV value;
        ReadChampVarFromStream(stream, *value, context);
        stream.CloseReading();
    }
    for (int form = 0; form < 3; ++form) {
        qov::VConstPtrStream stream(bytes.data(), bytes.size());
        stream.SetNeedSwap(swap);
        stream.OpenReading();
        VLanguageParameterList list(3, kCV_LongInt);
        champvar pointer;
        pointer.typ = kCV_Pointer;
        pointer.flags = 0;
        const uint8_t name[] = {3, 'v', 'a', 'r'};
        pointer.pointer = VZqPointer::CreateVariablePointer(1, name, -1, -1, context);
        list.SetValue(1, pointer);
        if (form == 0)
            list.ReadFromStream(stream);
        else if (form == 1)
            list.ReadResultFromStream(stream);
        else
            list.ReadPointerValuesFromStream(stream, context);
        stream.CloseReading();
    }
    {
        qov::VConstPtrStream stream(bytes.data(), bytes.size());
        stream.SetNeedSwap(swap);
        stream.OpenReading();
        for (int i = 0; i < 8; ++i) {
            VCodeDescriptor* descriptor = nullptr;
            if (VCodeDescriptor::ReadCodeDescFromStream(stream, 0, descriptor) != qov::VE_OK)
                break;
            if (descriptor != nullptr) {
                qov::VString label;
                descriptor->GetLabelString(label, true);
                descriptor->Release();
            }
        }
        stream.CloseReading();
    }
    qov::VErrorTaskContext::GetCurrent().FlushLastContext();
}

}  // namespace

int main(int argc, char** argv)
{
    uint32_t seed = 1;
    long runs = 20000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--seed")
            seed = uint32_t(std::stoul(argv[i + 1]));
        else if (flag == "--runs")
            runs = std::stol(argv[i + 1]);
        else {
            std::cerr << "usage: zq_value_fuzz [--seed N] [--runs N]\n";
            return 2;
        }
    }
    auto* root = new VDBLanguageRoot_interpreted(true);
    auto* context = new VDBLanguageContext_interpreted(root);
    champvar v;
    v.typ = kCV_LongInt;
    v.flags = 0;
    v.longint = 1;
    const uint8_t name[] = {3, 'v', 'a', 'r'};
    context->SetVariable(1, name, 0, &v, 0);

    const std::vector<Bytes> corpus = MakeCorpus(context);
    std::mt19937 random(seed);
    for (const Bytes& bytes : corpus)
        for (bool swap : {false, true})
            ReadEverything(bytes, context, swap);
    for (long run = 0; run < runs; ++run) {
        const Bytes bytes = Mutate(corpus, random);
        ReadEverything(bytes, context, (random() & 1) != 0);
        ReadEverything(bytes, nullptr, (random() & 1) != 0);
    }
    context->Release();
    root->Release();
    std::cout << "zq_value_fuzz: " << runs << " inputs read, seed " << seed << "\n";
    return 0;
}
