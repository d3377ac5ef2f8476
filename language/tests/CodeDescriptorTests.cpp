// Code descriptors over a small database: the stream form (and a tag parser record in the middle
// of a stream), refused table references, paths, labels, matching and database method names.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "dbbinding/interface/tests/DatabaseStandIn.h"
#include "language/interpreter/VCodeDescriptor.h"
#include "language/interpreter/VMethodPath.h"
#include "language/text/LegacyInterface.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/streams/VStream.h"

namespace {

using qov::VString;
using qov::VE_OK;
using Bytes = std::vector<uint8_t>;

// Tables 2 "Customers" and 3 "Invoices"; project method 7 "Compiler_Vars"; form 12 "Input" of
// table 3 with method 40.
class CodeDatabase : public VZqDatabaseStandIn {
public:
    explicit CodeDatabase(const char* id, bool host = true) : fID(id), fHost(host) {}

    int16_t GetLastTableNo() const override { return 3; }

    void GetID(VString& outID) const override { outID = VString(fID); }
    void GetName(VString& outName) const override { outName = VString(fHost ? "Host" : "Tools"); }
    bool IsHostDatabase() const override { return fHost; }
    bool GetMethodInfo(int32_t methodId, MethodInfo& ioInfo) const override
    {
        if (methodId != 7)
            return false;
        if (ioInfo.name != nullptr)
            *ioInfo.name = VString("Compiler_Vars");
        if (ioInfo.decoratedName != nullptr)
            *ioInfo.decoratedName = VString("Compiler_Vars");
        return true;
    }
    bool GetFormInfo(int16_t table, int32_t formId, const VString& formName, FormInfo& ioInfo) const override
    {
        if (table != 3 || (formId != 0 ? formId != 12 : !formName.EqualToString(VString("Input"))))
            return false;
        ioInfo.formId = 12;
        ioInfo.methodId = 40;
        ioInfo.hasTable = true;
        if (ioInfo.name != nullptr)
            *ioInfo.name = VString("Input");
        if (ioInfo.decoratedName != nullptr)
            *ioInfo.decoratedName = VString("[Invoices].Input");
        return true;
    }
    bool GetTableName(int16_t table, bool decorated, VString& outName) const override
    {
        const char* names[] = {"", "", "Customers", "Invoices"};
        if (table < 2 || table > 3)
            return false;
        outName = VString(decorated ? (std::string("[") + names[table] + "]").c_str() : names[table]);
        return true;
    }

private:
    const char* fID;
    bool fHost;
};

class CodeDescriptors : public ::testing::Test {
protected:
    void SetUp() override { VZqDatabase::SetApplicationDatabase(&fDatabase); }
    void TearDown() override
    {
        VZqDatabase::SetApplicationDatabase(nullptr);
        qov::VErrorTaskContext::GetCurrent().FlushLastContext();
    }

    Bytes Write(const std::vector<VCodeDescriptor*>& descriptors, bool swap)
    {
        qov::VPtrStream stream;
        stream.SetNeedSwap(swap);
        stream.OpenWriting();
        for (VCodeDescriptor* d : descriptors) {
            EXPECT_EQ(VCodeDescriptor::WriteCodeDescToStream(stream, *d), VE_OK);
            d->Release();
        }
        stream.CloseWriting();
        const auto* data = static_cast<const uint8_t*>(stream.GetDataPtr());
        return Bytes(data, data + stream.GetDataSize());
    }

    CodeDatabase fDatabase{"DB-1"};
};

int16_t WordAt(const Bytes& bytes, size_t at, bool swap)
{
    uint16_t w;
    std::memcpy(&w, bytes.data() + at, 2);
    if (swap)
        w = uint16_t((w >> 8) | (w << 8));
    return int16_t(w);
}

TEST_F(CodeDescriptors, FormObjectMethodRoundTripsInBothByteOrders)
{
    for (bool swap : {false, true}) {
        const Bytes bytes = Write({new VFormObjectMethodDesc(&fDatabase, 3, 12, 41, VString("Input"),
                                                             VString("OK Button"), VString("vOK"))},
                                  swap);
        EXPECT_EQ(WordAt(bytes, 0, swap), kCodeType_FormObjectMethod);
        EXPECT_EQ(WordAt(bytes, 6, swap), kCodeType_FormObjectMethod) << "the kind again after the method id";

        qov::VConstPtrStream stream(bytes.data(), bytes.size());
        stream.SetNeedSwap(swap);
        stream.OpenReading();
        VCodeDescriptor* read = nullptr;
        ASSERT_EQ(VCodeDescriptor::ReadCodeDescFromStream(stream, 0, read), VE_OK);
        EXPECT_EQ(stream.GetAvailableSize(), 0);
        auto* object = dynamic_cast<VFormObjectMethodDesc*>(read);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetDatabase(), &fDatabase);
        EXPECT_EQ(object->GetTable(), 3);
        EXPECT_EQ(object->GetFormID(), 12);
        EXPECT_EQ(object->GetMethodID(), 41);
        EXPECT_EQ(object->GetObjectName().ToUTF8(), "OK Button");
        EXPECT_TRUE(object->GetFormName().IsEmpty());
        EXPECT_TRUE(object->GetVariableName().IsEmpty());
        EXPECT_TRUE(object->Validate());
        EXPECT_EQ(object->GetFormName().ToUTF8(), "Input");
        EXPECT_EQ(object->GetMethodID(), 41) << "an object keeps its own method id";
        read->Release();
    }
}

TEST_F(CodeDescriptors, RecordsAfterATagParserRecordStayInStep)
{
    const Bytes bytes = Write({new VTagParserDesc(&fDatabase), new VProjectMethodDesc(&fDatabase, 7),
                               new VTriggerMethodDesc(&fDatabase, 2), new VDatabaseMethodDesc(&fDatabase, 3)},
                              false);
    qov::VConstPtrStream stream(bytes.data(), bytes.size());
    stream.OpenReading();
    VCodeDescriptor* read = reinterpret_cast<VCodeDescriptor*>(1);
    EXPECT_EQ(VCodeDescriptor::ReadCodeDescFromStream(stream, 0, read), VE_OK);
    EXPECT_EQ(read, nullptr);

    ASSERT_EQ(VCodeDescriptor::ReadCodeDescFromStream(stream, 0, read), VE_OK);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetKind(), kCodeType_ProjectMethod);
    EXPECT_EQ(read->GetMethodID(), 7);
    VString name;
    static_cast<VProjectMethodDesc*>(read)->GetMethodName(name);
    EXPECT_EQ(name.ToUTF8(), "Compiler_Vars");
    read->Release();

    ASSERT_EQ(VCodeDescriptor::ReadCodeDescFromStream(stream, 0, read), VE_OK);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(static_cast<VTriggerMethodDesc*>(read)->GetTable(), 2);
    read->Release();

    ASSERT_EQ(VCodeDescriptor::ReadCodeDescFromStream(stream, 0, read), VE_OK);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(static_cast<VDatabaseMethodDesc*>(read)->GetNumber(), 3);
    read->Release();
    EXPECT_EQ(stream.GetAvailableSize(), 0);
}

TEST_F(CodeDescriptors, BadRecordsGiveNoDescriptor)
{
    // Trigger of table 2 whose reference claims 6 path entries; then a cut form record.
    const Bytes trigger = Write({new VTriggerMethodDesc(&fDatabase, 2)}, false);
    Bytes tooLong = trigger;
    const int16_t six = 6;
    std::memcpy(tooLong.data() + tooLong.size() - 2, &six, 2);
    tooLong.resize(tooLong.size() + 12, 0);
    const Bytes form = Write({new VFormMethodDesc(&fDatabase, 3, 40, 12, VString("Input"))}, false);
    const Bytes cut(form.begin(), form.end() - 1);
    const Bytes unknown{4, 0, 1, 2, 3};
    struct Case {
        const Bytes& bytes;
        bool error;
    } cases[] = {{tooLong, true}, {cut, true}, {unknown, false}};
    for (const Case& c : cases) {
        qov::VConstPtrStream stream(c.bytes.data(), c.bytes.size());
        stream.OpenReading();
        VCodeDescriptor* read = nullptr;
        EXPECT_EQ(VCodeDescriptor::ReadCodeDescFromStream(stream, 0, read) != VE_OK, c.error);
        EXPECT_EQ(read, nullptr);
    }
}

TEST_F(CodeDescriptors, PathsLabelsAndMatching)
{
    CodeDatabase component("DB-2", false);
    qov::VRefPtr<VCodeDescriptor> object(
        new VFormObjectMethodDesc(&fDatabase, 3, 12, 41, VString("Input"), VString("OK Button"), VString("vOK")),
        false);
    qov::VRefPtr<VCodeDescriptor> inComponent(
        new VFormObjectMethodDesc(&component, 3, 12, 41, VString("Input"), VString("OK Button"), VString("vOK")),
        false);
    qov::VRefPtr<VCodeDescriptor> form(VFormMethodDesc::Create(&fDatabase, 3, 40, 12, VString("Input")), false);
    qov::VRefPtr<VCodeDescriptor> formOfProjectMethod(VFormMethodDesc::Create(&fDatabase, 3, 7, 12, VString("Input")),
                                                      false);
    qov::VRefPtr<VCodeDescriptor> trigger(new VTriggerMethodDesc(&fDatabase, 2), false);
    qov::VRefPtr<VCodeDescriptor> onExit(new VDatabaseMethodDesc(&fDatabase, 3), false);
    qov::VRefPtr<VCodeDescriptor> tags(new VTagParserDesc(&fDatabase), false);

    EXPECT_EQ(formOfProjectMethod->GetKind(), kCodeType_ProjectMethod);
    EXPECT_TRUE(formOfProjectMethod->IsCompilerMethod());

    struct Case {
        VCodeDescriptor* descriptor;
        bool hasPath;
        const char* path;
    } cases[] = {
        {object.Get(), true, "[tableForm]/Invoices/Input/OK Button"},
        {form.Get(), true, "[tableForm]/Invoices/Input/{formMethod}"},
        {formOfProjectMethod.Get(), true, "Compiler_Vars"},
        {trigger.Get(), true, "[trigger]/Customers"},
        {onExit.Get(), true, "[databaseMethod]/onExit"},
        {tags.Get(), false, ""},
    };
    for (const Case& c : cases) {
        VMethodPath path(VString("stale"));
        EXPECT_EQ(c.descriptor->GetMethodPath(path), c.hasPath) << c.path;
        VString text;
        path.GetPath(text);
        EXPECT_EQ(text.ToUTF8(), c.path);
    }

    VString label;
    object->GetLabelString(label, true);
    EXPECT_EQ(label.ToUTF8(), "[Invoices].Input.OK Button");
    inComponent->GetLabelString(label, true);
    EXPECT_EQ(label.ToUTF8(), "[Invoices].Input.OK Button (Tools)");
    static_cast<VFormObjectMethodDesc*>(object.Get())->GetLabelStringUsingVariableName(label);
    EXPECT_EQ(label.ToUTF8(), "Input.vOK");

    EXPECT_TRUE(object->DoMatch(*inComponent));
    EXPECT_FALSE(object->IsEqual(*inComponent)) << "another database";
    EXPECT_FALSE(object->DoMatch(*form));
    EXPECT_FALSE(tags->DoMatch(*tags));
    qov::VRefPtr<VCodeDescriptor> otherExit(new VDatabaseMethodDesc(&component, 3), false);
    EXPECT_TRUE(onExit->DoMatch(*otherExit));
    EXPECT_TRUE(form->BelongsToForm(12));
    EXPECT_FALSE(trigger->BelongsToForm(12));
}

class GroupTexts : public IZqStringLocalizer {
public:
    bool GetListString(int32_t, int32_t, VString&) override { return false; }
    bool LocalizeKey(const VString&, VString&) override { return false; }
    bool GetGroupStrings(const VString& group, std::vector<VString>& outStrings) override
    {
        if (!group.EqualToString(VString("DatabaseMethodNames")))
            return false;
        outStrings = {VString("On Startup"), VString("On Server Startup"), VString("On Exit")};
        return true;
    }
};

TEST(CodeDescriptorNames, DatabaseMethodNamesLoadOnceFromAnyThread)
{
    GroupTexts texts;
    IZqStringLocalizer* previous = GetZqStringLocalizer();
    SetZqStringLocalizer(&texts);
    std::vector<std::thread> threads;
    std::vector<std::string> names(8);
    for (size_t t = 0; t < names.size(); ++t)
        threads.emplace_back([t, &names] {
            VString name;
            VCodeDescriptor::GetDatabaseMethodName(3, name);
            names[t] = name.ToUTF8();
        });
    for (auto& thread : threads)
        thread.join();
    SetZqStringLocalizer(previous);
    EXPECT_EQ(names, std::vector<std::string>(8, "On Exit"));
    for (int32_t number : {0, -1, 4}) {
        VString name("kept");
        VCodeDescriptor::GetDatabaseMethodName(number, name);
        EXPECT_EQ(name.ToUTF8(), "kept") << number;
    }
}

}  // namespace
