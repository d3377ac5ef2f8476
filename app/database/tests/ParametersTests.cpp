// The parameters record: soundness, repair from its previous version, edits under the settings
// lock, the pinned layout; the structure's extra properties.
//
// The golden file data/PRZq.bin pins the record's layout. After a deliberate change regenerate it
// with
//   ZQ_REGENERATE_GOLDEN=1 ctest --test-dir build -R ParametersGolden
// and review the diff.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/database/VZqUserLocks.h"
#include "app/database/ZqParameters.h"
#include "app/database/tests/TestStructure.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/DBZqBagKeys.h"
#include "platform/fenestra/VAlert.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/values/VBlob.h"
#include "resources/resman/CPseudoResDBZq.h"
#include "resources/resman/CPseudoResManager.h"

using namespace qov;

namespace {

std::vector<char> RecordBytes(sLONG inSize, sWORD inMagic)
{
    std::vector<char> bytes(size_t(inSize), 0);
    if (inSize >= 2)
        std::memcpy(bytes.data(), &inMagic, 2);
    return bytes;
}

// A structure of its own with its resource container as the manager's designated one, and its
// engine base.
class Parameters : public testing::Test, protected TestStructure {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateStructure("zq_params_"));
        fManager.SetDBResFalse(fContainer);
        VAlert::ClearAnswers();
        fAlertsBefore = VAlert::GetShownAlerts().size();
    }
    void TearDown() override
    {
        VAlert::ClearAnswers();
        DisposeStructure();
    }
    void Store(sLONG inID, const std::vector<char>& inBytes)
    {
        ASSERT_EQ(fContainer->AddResData(inBytes.data(), sLONG(inBytes.size()), ZqParam::kType, inID, nullptr, nullptr,
                                         true),
                  kResOK);
    }
    // What the structure holds, read by a container of its own (the open one shares the record
    // being edited).
    std::vector<char> Stored(sLONG inID)
    {
        CPseudoResManager reader;
        CPseudoResDBZq* container = reader.OpenDBZq(fFile, fBase, true);
        VBlobWithPtr blob;
        const sWORD err = container->GetResBlob(ZqParam::kType, inID, true, blob, nullptr);
        container->Close(false);
        if (err != kResOK)
            return {};
        const char* data = static_cast<const char*>(blob.GetDataPtr());
        return std::vector<char>(data, data + blob.GetSize());
    }
    std::vector<std::string> NewAlerts()
    {
        std::vector<std::string> texts;
        auto shown = VAlert::GetShownAlerts();
        for (size_t i = fAlertsBefore; i < shown.size(); ++i)
            texts.push_back(shown[i].ToUTF8());
        return texts;
    }

    size_t fAlertsBefore = 0;
};

TEST_F(Parameters, SoundnessBySizeAndMagic)
{
    struct Case {
        sLONG size;
        sWORD magic;
        bool sound;
    } cases[] = {{93, 4444, false}, {94, 4444, true}, {200, 4444, true}, {94, 4443, false}, {0, 0, false}};
    for (const Case& c : cases) {
        std::vector<char> bytes = RecordBytes(c.size, c.magic);
        Handle record = nouvhandle(c.size);
        if (c.size > 0)
            std::memcpy(*record, bytes.data(), bytes.size());
        EXPECT_EQ(ZqParam::IsSound(record), c.sound) << c.size << " " << c.magic;
        effhandle(record);
    }
    EXPECT_FALSE(ZqParam::IsSound(nullptr));
}

TEST_F(Parameters, DamagedRecordRepairedFromItsPreviousVersion)
{
    std::vector<char> previous = RecordBytes(118, ZqParam::kMagic);
    previous[4] = 21;   // version
    Store(0, RecordBytes(93, ZqParam::kMagic));
    Store(1, previous);
    VZqParameters parameters(&fManager, fBase, true);

    VAlert::PushAnswer(2);   // no
    parameters.ReloadParam();
    EXPECT_FALSE(ZqParam::IsSound(parameters.GetParam()));
    EXPECT_EQ(Stored(0).size(), 93u);

    VAlert::PushAnswer(1);   // yes
    parameters.ReloadParam();
    ASSERT_TRUE(ZqParam::IsSound(parameters.GetParam()));
    EXPECT_EQ(ZqParam::GetVersion(parameters.GetParam()), 21);
    EXPECT_EQ(Stored(0), previous);   // written back
    auto alerts = NewAlerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1], "PRZq resource damaged!: Do you want to use its previous version?");
}

TEST_F(Parameters, BothDamagedOrNoPreviousVersion)
{
    Store(0, RecordBytes(94, 1));
    VZqParameters parameters(&fManager, nullptr, true);
    parameters.ReloadParam();
    Store(1, RecordBytes(94, 4));
    parameters.ReloadParam();
    EXPECT_FALSE(ZqParam::IsSound(parameters.GetParam()));
    auto alerts = NewAlerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_NE(alerts[0].find("PRZq resource damaged and no previous version available!"), std::string::npos);
    EXPECT_NE(alerts[1].find("Both PRZq resource and its previous version are damaged!"), std::string::npos);
}

TEST_F(Parameters, EditsUnderTheSettingsLock)
{
    Store(0, RecordBytes(94, ZqParam::kMagic));
    VZqParameters parameters(&fManager, nullptr, true);
    {
        StParamEdit edit(&parameters, 0, nullptr);
        ASSERT_TRUE(edit.IsGranted());
        ZqParam::SetVersion(edit.GetRecord(), 22);

        // Someone else asking meanwhile is refused and gets no record.
        Handle none = reinterpret_cast<Handle>(&none);
        EXPECT_EQ(parameters.BeginEditParam(0, &none, nullptr), nullptr);
        EXPECT_EQ(none, nullptr);
    }
    EXPECT_EQ(ZqParam::GetVersion(Handle(nullptr)), 0);
    std::vector<char> written = Stored(0);
    ASSERT_EQ(written.size(), 94u);
    EXPECT_EQ(written[4], 22);
    EXPECT_EQ(Stored(1), written);   // the previous version

    {
        StParamEdit edit(&parameters, 0, nullptr);
        ZqParam::SetVersion(edit.GetRecord(), 23);
        edit.Flush(false);   // nothing written, lock given up, the end writes nothing
        EXPECT_FALSE(VZqUserLockManager::GetDefault()->IsLocked({VZqUserLock::kDatabaseSettings, 0}));
    }
    EXPECT_EQ(Stored(0)[4], 22);

    // A record damaged in memory is never written.
    {
        StParamEdit edit(&parameters, 0, nullptr);
        ZqParam::SetVersion(edit.GetRecord(), 24);
        ZqParam::SetMagic(edit.GetRecord(), 1);
    }
    EXPECT_EQ(Stored(0)[4], 22);
    EXPECT_EQ(Stored(1)[4], 22);
    EXPECT_EQ(NewAlerts().back(), "PRZq resource has been damaged in memory! Please quit as soon as possible.");
}

TEST_F(Parameters, ParametersGoldenRecord)
{
    Store(0, RecordBytes(94, ZqParam::kMagic));
    VZqParameters parameters(&fManager, nullptr, true);
    {
        StParamEdit edit(&parameters, 0, nullptr);
        Handle record = edit.GetRecord();
        ZqParam::SetVersion(record, 24);
        ZqParam::SetProjectFormListID(record, 7);
        ASSERT_TRUE(ZqParam::SetTableIDs(record, 2, 1001, 12));
        ASSERT_TRUE(ZqParam::SetTableIDs(record, 1, 1000, 11));
        EXPECT_EQ(ZqParam::GetTableCount(record), 2);
        EXPECT_EQ(ZqParam::GetTriggerID(record, 2), 1001);
        EXPECT_EQ(ZqParam::GetTableFormListID(record, 1), 11);
        EXPECT_EQ(ZqParam::GetTableFormListID(record, 3), 0);
    }
    std::vector<char> bytes = Stored(0);
    ASSERT_EQ(bytes.size(), 94u + 48u);
    const auto golden = std::filesystem::path(__FILE__).parent_path() / "data" / "PRZq.bin";
    if (std::getenv("ZQ_REGENERATE_GOLDEN")) {
        std::ofstream(golden, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return;
    }
    const char* resources = std::getenv("RESOURCES_PATH");
    std::ifstream in(resources ? std::filesystem::path(resources) / "PRZq.bin" : golden, std::ios::binary);
    std::vector<char> expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, expected);
}

TEST_F(Parameters, CodeStampsAndOpeningMode)
{
    VZqParameters parameters(&fManager, fBase, true);
    EXPECT_FALSE(parameters.ContainsValidCompiledCode(eIntel));   // both stamps 0
    {
        VRefPtr<VValueBag> bag(parameters.CopyExtraProperties(), false);
        DBZqBagKeys::source_code_stamp.Set(bag.Get(), 0xFFFFFFFFu);
        parameters.SetExtraProperties(bag.Get());
    }
    parameters.InvalidateCompiledCode();
    EXPECT_EQ(parameters.GetSourceCodeStamp(), 1u);
    parameters.InvalidateCompiledCode();
    EXPECT_EQ(parameters.GetSourceCodeStamp(), 2u);

    parameters.SetCompiledCodeStamps(2, false, true);
    EXPECT_FALSE(parameters.ContainsValidCompiledCode(eIntel));
    EXPECT_TRUE(parameters.ContainsValidCompiledCode(eIntel64));
    EXPECT_FALSE(parameters.ContainsValidCompiledCode(ECompiledCodeArch(7)));

    struct Case {
        bool source;
        uLONG intel;
        sLONG lastMode;
        sLONG type;
        ECompilerLastOpeningMode mode;
    } cases[] = {{true, 2, 1, 2, eCompiled}, {true, 2, 0, 2, eInterpreted}, {true, 3, 1, 0, eInterpreted},
                 {false, 2, 0, 1, eCompiled}, {false, 0, 0, 1, eCompiled}};
    for (const Case& c : cases) {
        VRefPtr<VValueBag> bag(new VValueBag, false);
        DBZqBagKeys::source_code_stamp.Set(bag.Get(), 2);
        DBZqBagKeys::source_code_available.Set(bag.Get(), c.source);
        DBZqBagKeys::intel_code_stamp.Set(bag.Get(), c.intel);
        DBZqBagKeys::last_opening_mode.Set(bag.Get(), c.lastMode);
        ECompilerLastOpeningMode mode = ECompilerLastOpeningMode(-1);
        EXPECT_EQ(VZqParameters::GetDatabaseTypeFromBag(bag.Get(), &mode), c.type);
        EXPECT_EQ(mode, c.mode);
    }
    // Without a bag every key is at its default: source code, no compiled code.
    ECompilerLastOpeningMode mode = eCompiled;
    EXPECT_EQ(VZqParameters::GetDatabaseTypeFromBag(nullptr, &mode), 0);
    EXPECT_EQ(mode, eInterpreted);

    parameters.SetLastOpeningMode(eCompiled);
    VRefPtr<VValueBag> after(parameters.RetainExtraProperties(), false);
    EXPECT_EQ(DBZqBagKeys::last_opening_mode.Get(after.Get()), eCompiled);

    EXPECT_FALSE(parameters.GetStructJournalFlagEnabled());
    parameters.SetStructJournalFlagEnabled(true);
    EXPECT_TRUE(parameters.GetStructJournalFlagEnabled());

    VZqParameters noBase(&fManager, nullptr, true);
    EXPECT_EQ(noBase.GetSourceCodeStamp(), 0u);
    VRefPtr<VValueBag> empty(noBase.CopyExtraProperties(), false);
    EXPECT_TRUE(empty->IsEmpty());
}

}  // namespace
