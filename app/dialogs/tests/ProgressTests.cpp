// Progress windows: when they open, what they show, where they go, and the progress of operations
// that run on a server.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "app/dialogs/VZqProgressManager.h"
#include "dbbinding/interface/tests/DatabaseStandIn.h"
#include "network/VZqRequest.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/fenestra/VWindowMgr.h"
#include "resources/localization/VZqLocalizationManager.h"
#include "app/dialogs/tests/DialogFormsFixture.h"

using namespace qov;

namespace {

// The internal dialog database with the program's forms, the progress forms among them.
class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VWindowMgr::Reset();
        fForms = std::make_unique<DialogForms>();
        ASSERT_NE(VZqDialog::GetInternalDialogForms(), nullptr);
        VZqProgressManager::Init();
        VZqProgressManager::SetAdministratorCheck(nullptr);
    }
    void TearDown() override
    {
        VZqProgressManager::Cleanup();
        VZqProgressManager::DeInit();
        fForms.reset();
        VWindowMgr::Reset();
    }
    static VZqProgressManager& Manager() { return *VZqProgressManager::Get(); }
    static VZqDialog* OnlyDialog()
    {
        return Manager().GetDialogCount() == 1 ? Manager().GetDialog(0) : nullptr;
    }
    static VRefPtr<VZqProgressIndicator> Make(uint32_t inOptions, ProgressIndicatorType inType = kProgressThermometer)
    {
        return VRefPtr<VZqProgressIndicator>(
            new VZqProgressIndicator(VString(inType == kProgressThermometer ? "Cadran_1" : "Cadran_2"),
                                     VString("Copying"), inType, inOptions),
            VRefPtr<VZqProgressIndicator>::AdoptTag{});
    }

    std::unique_ptr<DialogForms> fForms;
};

TEST_F(ProgressTest, AWindowFollowsItsSessionAndClosesWhenItEnds)
{
    auto indicator = Make(0);
    indicator->BeginSession(200, VString("Step one"));
    indicator->Progress(50);
    VZqProgressManager::Idle(1000);
    VZqDialog* dialog = OnlyDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetForm()->GetName(), VString("Cadran_1"));
    EXPECT_EQ(dialog->GetLong(VString("Lon_Thermo")), 50);
    EXPECT_EQ(dialog->GetLong(VString("cadran_W_Number")), 1);
    EXPECT_EQ(dialog->GetLong(VString("cadran_W_Mode")), 1);
    EXPECT_EQ(dialog->GetLong(VString("cadran_W_ShowButton")), 1);
    VString text;
    dialog->GetString(VString("Txt_Message"), text);
    EXPECT_EQ(text, VString("Step one"));
    dialog->GetWindowTitle(text);
    EXPECT_EQ(text, VString("Copying"));
    EXPECT_EQ(dialog->GetThermometer(VString("0.1.Thermo"))->GetMax(), 200);

    // A nested session shows a second level.
    indicator->BeginSession(10, VString("inner"));
    indicator->Progress(3);
    dialog->StartTimer(-1);
    VZqProgressManager::Idle(2000);
    EXPECT_EQ(dialog->GetLong(VString("cadran_W_Number")), 2);
    EXPECT_EQ(dialog->GetLong(VString("Lon_Thermo_1")), 3);

    indicator->EndSession();
    indicator->EndSession();
    VZqProgressManager::Idle(3000);
    EXPECT_EQ(Manager().GetDialogCount(), 0u);
}

TEST_F(ProgressTest, LargeValuesAreHalvedAndMinusOneIsIndeterminate)
{
    auto indicator = Make(0);
    indicator->BeginSession(6000000000LL);
    indicator->Progress(3000000000LL);
    VZqProgressManager::Idle(0);
    VZqDialog* dialog = OnlyDialog();
    ASSERT_NE(dialog, nullptr);
    VFormObject_ThermoRuler* thermometer = dialog->GetThermometer(VString("0.1.Thermo"));
    ASSERT_NE(thermometer, nullptr);
    EXPECT_EQ(thermometer->GetMax(), 1500000000);
    EXPECT_EQ(dialog->GetLong(VString("Lon_Thermo")), 750000000);
    EXPECT_FALSE(thermometer->IsIndeterminate());

    indicator->EndSession();
    VZqProgressManager::Idle(10);
    auto endless = Make(0);
    endless->BeginSession(-1);
    VZqProgressManager::Idle(20);
    dialog = OnlyDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->SetLong(VString("Lon_Thermo"), 7);
    endless->Progress(40);
    dialog->StartTimer(-1);
    VZqProgressManager::Idle(30);
    EXPECT_TRUE(dialog->GetThermometer(VString("0.1.Thermo"))->IsIndeterminate());
    EXPECT_EQ(dialog->GetLong(VString("Lon_Thermo")), 7);
}

TEST_F(ProgressTest, TextWindowsShowValuesAndExtraAttributesByKind)
{
    auto indicator = Make(0, kProgressText);
    indicator->BeginSession(100);
    indicator->Progress(12);
    VRefPtr<VValueBag> extra(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    extra->SetLong("vCount", 4);
    extra->SetReal("vRatio", 0.5);
    extra->SetString("vName", VString("orders"));
    extra->SetVUUID("vSkipped", VUUID(true));
    indicator->SetExtraInfoBag(extra.Get());
    VZqProgressManager::Idle(0);
    VZqDialog* dialog = OnlyDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetLong(VString("cadran_W_Mode")), 2);
    EXPECT_EQ(dialog->GetLong(VString("Txt_Thermo")), 12);
    EXPECT_EQ(dialog->GetLong(VString("vCount")), 4);
    EXPECT_DOUBLE_EQ(dialog->GetReal(VString("vRatio")), 0.5);
    VString name;
    dialog->GetString(VString("vName"), name);
    EXPECT_EQ(name, VString("orders"));
    EXPECT_FALSE(dialog->HasVariable(VString("vSkipped")));
    indicator->EndSession();
}

TEST_F(ProgressTest, DelayedAndUnmanagedIndicators)
{
    auto brief = Make(VZqProgressIndicator::kDelayed);
    auto lasting = Make(VZqProgressIndicator::kDelayed);
    auto hidden = Make(VZqProgressIndicator::kUnmanaged);
    hidden->BeginSession(10);
    EXPECT_EQ(Manager().GetPendingCount(), 0u);
    brief->BeginSession(10);
    lasting->BeginSession(10);
    EXPECT_EQ(Manager().GetPendingCount(), 2u);

    VZqProgressManager::Idle(10000);   // taken over
    EXPECT_EQ(Manager().GetWaitingCount(), 2u);
    brief->EndSession();
    // The ended session is dropped at once; the running one waits for its 3,000 ms.
    VZqProgressManager::Idle(12999);
    EXPECT_EQ(Manager().GetDialogCount(), 0u);
    EXPECT_EQ(Manager().GetWaitingCount(), 1u);
    VZqProgressManager::Idle(13000);
    ASSERT_EQ(Manager().GetDialogCount(), 1u);
    auto* delegate = dynamic_cast<VZqProgressIndicatorDelegate*>(Manager().GetDialog(0)->GetDelegate());
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(delegate->GetIndicator(), lasting.Get());
    EXPECT_EQ(Manager().GetWaitingCount(), 0u);
    lasting->EndSession();
    hidden->EndSession();
}

TEST_F(ProgressTest, StopButton)
{
    auto stoppable = Make(0);
    stoppable->BeginSession(10, VString(), false);
    VZqProgressManager::Idle(0);
    VZqDialog* dialog = OnlyDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetLong(VString("cadran_W_ShowButton")), 0);
    dialog->HandleEvent(VString("bCancel"));
    EXPECT_EQ(stoppable->GetStopRequest(), 0);
    stoppable->BeginSession(10, VString(), true);
    dialog->StartTimer(-1);
    VZqProgressManager::Idle(1);
    EXPECT_EQ(dialog->GetLong(VString("cadran_W_ShowButton")), 1);
    dialog->HandleEvent(VString("bCancel"));
    EXPECT_EQ(stoppable->GetStopRequest(), 1);
    EXPECT_FALSE(stoppable->Progress(2));
    stoppable->EndSession();
    stoppable->EndSession();
    VZqProgressManager::Idle(2);

    // Only administrators may stop it: others never see the button.
    int32_t asked = -99;
    VZqProgressManager::SetAdministratorCheck([&asked](int32_t inProcess) {
        asked = inProcess;
        return false;
    });
    auto guarded = Make(VZqProgressIndicator::kStopForAdministrators);
    guarded->BeginSession(10);
    VZqProgressManager::Idle(3);
    // The user asked about is the one of the process that began the session.
    EXPECT_EQ(asked, guarded->GetBeginProcess());
    dialog = OnlyDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetLong(VString("cadran_W_ShowButton")), 0);
    guarded->EndSession();
}

TEST_F(ProgressTest, ASecondWindowMovesOffTheFirst)
{
    struct Case {
        uint32_t options;
        int dh, dv;
    } cases[] = {{0, 20, 20},
                 {VZqProgressIndicator::kPlaceTopRight, -20, 20},
                 {VZqProgressIndicator::kPlaceBottomLeft, 20, -20},
                 {VZqProgressIndicator::kPlaceTopLeft, 20, 20},
                 {VZqProgressIndicator::kPlaceBottomRight, -20, -20}};
    for (const Case& c : cases) {
        auto first = Make(c.options);
        auto second = Make(c.options);
        first->BeginSession(10);
        VZqProgressManager::Idle(0);
        second->BeginSession(10);
        VZqProgressManager::Idle(1);
        ASSERT_EQ(Manager().GetDialogCount(), 2u);
        const VRect a = Manager().GetDialog(0)->GetWindow()->GetStructureFrame();
        const VRect b = Manager().GetDialog(1)->GetWindow()->GetStructureFrame();
        EXPECT_EQ(b.GetLeft() - a.GetLeft(), c.dh) << c.options;
        EXPECT_EQ(b.GetTop() - a.GetTop(), c.dv) << c.options;
        first->EndSession();
        second->EndSession();
        VZqProgressManager::Idle(2);
        EXPECT_EQ(Manager().GetDialogCount(), 0u);
    }
}

TEST(ProgressTitles, ActionsWithoutATitleGiveNone)
{
    for (actionzq action : {0, 5, 9, 11, 13, 14, 16, 17, 26, 29, 30}) {
        VString title("x");
        VZqProgressIndicator::GetTitleFromAction(action, title);
        EXPECT_TRUE(title.IsEmpty()) << action;
    }
}

// With the program's own texts, every action that has a title gets a real one, and a standard
// progress carries it.
TEST(ProgressTitles, ActionsWithATitleGetTheProgramsText)
{
    VRefPtr<VFolder> resources(new VFolder(VString(ZQ_RESOURCES_DIR "/"), FPS_POSIX), VRefPtr<VFolder>::AdoptTag{});
    VRefPtr<VZqLocalizationManager> texts(VZqLocalizationManager::Create(nullptr, 1033, resources.Get()),
                                          VRefPtr<VZqLocalizationManager>::AdoptTag{});
    ASSERT_NE(texts.Get(), nullptr);
    VZqLocalizationManager::SetApplicationManager(texts.Get());
    const std::pair<actionzq, const char*> cases[] = {{7, "Searching…"}, {12, "Sorting…"}, {27, "Deleting records…"}};
    for (const auto& [action, expected] : cases) {
        VString title;
        VZqProgressIndicator::GetTitleFromAction(action, title);
        EXPECT_EQ(title.ToUTF8(), expected) << action;
    }
    for (actionzq action : {6, 8, 10, 15, 18, 19, 20, 21, 22, 23, 24, 25, 28}) {
        VRefPtr<VZqProgressIndicator> indicator(VZqProgressIndicator::CreateStdProgress(action, 0),
                                                VRefPtr<VZqProgressIndicator>::AdoptTag{});
        const std::string title = indicator->GetTitle().ToUTF8();
        EXPECT_FALSE(title.empty()) << action;
        EXPECT_EQ(title.find("STR#"), std::string::npos) << action << ": " << title;
    }
    VZqLocalizationManager::SetApplicationManager(nullptr);
}

TEST(ProgressDescription, RoundTripsThroughItsBag)
{
    VRefPtr<VZqProgressIndicator> indicator(new VZqProgressIndicator(VString("Cadran_2"), VString("Sorting"),
                                                                     ProgressIndicatorType(255), 0x2004),
                                            VRefPtr<VZqProgressIndicator>::AdoptTag{});
    indicator->SetDialogStartPage(2);
    EXPECT_EQ(indicator->GetProgressType(), kProgressThermometer);
    EXPECT_FALSE(indicator->CanInterrupt());
    VRefPtr<VValueBag> holder(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    VValueBag& bag = *holder;
    VString element;
    indicator->SaveProgressParamToBag(bag, element);
    EXPECT_EQ(element, VString("ProgressIndicatorParam"));
    VRefPtr<VZqProgressIndicator> copy(new VZqProgressIndicator(bag, VUUID(true)), VRefPtr<VZqProgressIndicator>::AdoptTag{});
    EXPECT_EQ(copy->GetOptions(), 0x2004u);
    EXPECT_EQ(copy->GetTitle(), VString("Sorting"));
    EXPECT_EQ(copy->GetDialogName(), VString("Cadran_2"));
    EXPECT_EQ(copy->GetDialogStartPage(), 2);
    VRefPtr<VValueBag> nothing(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    VRefPtr<VZqProgressIndicator> empty(new VZqProgressIndicator(*nothing, VUUID(true)), VRefPtr<VZqProgressIndicator>::AdoptTag{});
    EXPECT_TRUE(empty->GetDialogName().IsEmpty());
    EXPECT_EQ(empty->GetOptions(), 0u);
}

// A server that records the requests it gets.
class RecordingServer : public IZqServerConnection {
public:
    VError Send(int16_t number, const void* body, VSize size, VPtrStream& reply) override
    {
        fNumbers.push_back(number);
        fBodies.emplace_back(static_cast<const char*>(body), size);
        reply.OpenWriting();
        reply.CloseWriting();
        return VE_OK;
    }
    std::vector<int16_t> fNumbers;
    std::vector<std::string> fBodies;
};

VValueBag* RemoteMessage(sLONG inAction, const VUUID& inUUID, bool inWithParam, sLONG inLevels, sLONG inChanges)
{
    auto* bag = new VValueBag;
    bag->SetLong("action", inAction);
    bag->SetVUUID("UUID", inUUID);
    if (inWithParam) {
        VRefPtr<VValueBag> param(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
        param->SetLong("fFlags", 0);
        param->SetLong("fProgressType", 1);
        param->SetString("fTitle", VString("Compacting on the server"));
        param->SetString("fDialogName", VString("Cadran_1"));
        param->SetLong("fDialogStartPage", 1);
        bag->AddElement("ProgressIndicatorParam", param.Get());
    }
    VRemoteProgressSessionInfo remote;
    remote.fChangeMask = uLONG(inChanges);
    for (sLONG i = 0; i < inLevels; ++i) {
        VProgressIndicatorInfo level;
        level.fMax = 100;
        level.fValue = 10 * (i + 1);
        remote.fInfo.fLevels.push_back(level);
    }
    remote.fInfo.fCurrentLevel = inLevels;
    VRefPtr<VValueBag> info(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    remote.SaveToBag(*info);
    bag->AddElement("DistantSessionInfo", info.Get());
    return bag;
}

TEST_F(ProgressTest, ServerProgressIsFollowedAndItsStopIsSentBack)
{
    RecordingServer server;
    VZqRequest::SetProcessConnection(&server);
    const VUUID uuid(true);

    // Unknown and not a creation, or a creation without a description: ignored.
    VRefPtr<VValueBag> message(RemoteMessage(3, uuid, false, 1, 1), VRefPtr<VValueBag>::AdoptTag{});
    VZqProgressManager::HandleRemoteMessage(*message);
    message = VRefPtr<VValueBag>(RemoteMessage(2, uuid, false, 1, 1), VRefPtr<VValueBag>::AdoptTag{});
    VZqProgressManager::HandleRemoteMessage(*message);
    EXPECT_EQ(VProgressManager::RetainProgress(uuid), nullptr);

    message = VRefPtr<VValueBag>(RemoteMessage(2, uuid, true, 1, 1), VRefPtr<VValueBag>::AdoptTag{});
    VZqProgressManager::HandleRemoteMessage(*message);
    VRefPtr<VProgressIndicator> copy(VProgressManager::RetainProgress(uuid), VRefPtr<VProgressIndicator>::AdoptTag{});
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetTitle(), VString("Compacting on the server"));
    VZqProgressManager::Idle(0);
    VZqDialog* dialog = OnlyDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetLong(VString("Lon_Thermo")), 10);
    EXPECT_TRUE(server.fNumbers.empty());

    // The user stops it: the next message sends the stop, with the UUID then 1.
    dialog->HandleEvent(VString("bCancel"));
    message = VRefPtr<VValueBag>(RemoteMessage(1, uuid, false, 1, 2), VRefPtr<VValueBag>::AdoptTag{});
    VZqProgressManager::HandleRemoteMessage(*message);
    ASSERT_EQ(server.fNumbers.size(), 1u);
    EXPECT_EQ(server.fNumbers[0], 93);
    ASSERT_EQ(server.fBodies[0].size(), VUUID::kSize + 4);
    EXPECT_EQ(0, std::memcmp(server.fBodies[0].data(), uuid.GetBytes(), VUUID::kSize));
    sLONG one = 0;
    std::memcpy(&one, server.fBodies[0].data() + VUUID::kSize, 4);
    EXPECT_EQ(one, 1);

    // The server's session ends: the window closes and the copy is forgotten.
    message = VRefPtr<VValueBag>(RemoteMessage(1, uuid, false, 0, 1), VRefPtr<VValueBag>::AdoptTag{});
    VZqProgressManager::HandleRemoteMessage(*message);
    VZqProgressManager::Idle(1);
    EXPECT_EQ(Manager().GetDialogCount(), 0u);
    EXPECT_EQ(VProgressManager::RetainProgress(uuid), nullptr);
    VZqRequest::SetProcessConnection(nullptr);
}

TEST_F(ProgressTest, TheDatabasesProgressMailReachesTheManagerOnItsTask)
{
    VRefPtr<VZqDatabaseStandIn> database(new VZqDatabaseStandIn, VRefPtr<VZqDatabaseStandIn>::AdoptTag{});
    VZqProgressManager::ConnectSignals(database.Get());
    const VUUID uuid(true);
    VRefPtr<VValueBag> message(RemoteMessage(2, uuid, true, 1, 1), VRefPtr<VValueBag>::AdoptTag{});
    message->SetString("kind", VString("progress_message"));
    database->PostSignalMail(message.Get());
    // The mail runs when the task executes its messages.
    EXPECT_EQ(VProgressManager::RetainProgress(uuid), nullptr);
    VTask::GetCurrent()->ExecuteMessagesWithTimeout(10);
    VRefPtr<VProgressIndicator> copy(VProgressManager::RetainProgress(uuid), VRefPtr<VProgressIndicator>::AdoptTag{});
    EXPECT_TRUE(copy);
    VProgressManager::Unregister(uuid);

    VZqProgressManager::DisconnectSignals(database.Get());
    const VUUID other(true);
    VRefPtr<VValueBag> ignored(RemoteMessage(2, other, true, 1, 1), VRefPtr<VValueBag>::AdoptTag{});
    ignored->SetString("kind", VString("progress_message"));
    database->PostSignalMail(ignored.Get());
    VTask::GetCurrent()->ExecuteMessagesWithTimeout(10);
    EXPECT_EQ(VProgressManager::RetainProgress(other), nullptr);
}

TEST(ProgressFuzz, RandomMessagesNeitherCrashNorLeaveIndicators)
{
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 300; ++round) {
        VRefPtr<VValueBag> holder(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
        VValueBag& bag = *holder;
        bag.SetLong("action", sLONG(next() % 4));
        const VUUID uuid(true);
        if (next() % 3 != 0)
            bag.SetVUUID("UUID", uuid);
        if (next() % 2 == 0) {
            VRefPtr<VValueBag> param(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
            param->SetLong("fFlags", sLONG(next()));
            param->SetLong("fProgressType", sLONG(next()));
            param->SetString("fDialogName", VString("x"));
            bag.AddElement("ProgressIndicatorParam", param.Get());
        }
        VRefPtr<VValueBag> info(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
        info->SetLong("changes", sLONG(next()));
        info->SetLong("current", sLONG(next()) % 7 - 2);
        for (uint32_t levels = next() % 5; levels > 0; --levels) {
            VRefPtr<VValueBag> level(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
            level->SetLong8("value", sLONG8(next()) << (next() % 40));
            level->SetLong8("max", sLONG8(int32_t(next())) << (next() % 40));
            info->AddElement("level", level.Get());
        }
        bag.AddElement("DistantSessionInfo", info.Get());
        VZqProgressManager::HandleRemoteMessage(bag);
        VProgressManager::Unregister(uuid);
    }
}

TEST(ProgressFuzz, RandomBytesOfAMessageNeitherCrashNorLeaveIndicators)
{
    // A real message in its stream form, then that form with random bytes changed, cut short or
    // replaced outright; whatever reads as a bag is handled.
    const VUUID uuid(true);
    VRefPtr<VValueBag> valid(RemoteMessage(2, uuid, true, 2, 3), VRefPtr<VValueBag>::AdoptTag{});
    VPtrStream written;
    written.OpenWriting();
    ASSERT_EQ(valid->WriteToStream(&written), VE_OK);
    written.CloseWriting();
    const auto* start = static_cast<const uint8_t*>(written.GetDataPtr());
    const std::vector<uint8_t> original(start, start + written.GetDataSize());
    uint32_t seed = 2024;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> bytes = original;
        switch (round % 3) {
            case 0:
                for (int flips = 1 + int(next() % 8); flips > 0; --flips)
                    bytes[next() % bytes.size()] = uint8_t(next());
                break;
            case 1:
                bytes.resize(next() % bytes.size());
                break;
            default:
                for (uint8_t& byte : bytes)
                    byte = uint8_t(next());
                break;
        }
        VConstPtrStream stream(bytes.data(), VSize(bytes.size()));
        stream.OpenReading();
        VRefPtr<VValueBag> bag(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
        if (bag->ReadFromStream(&stream) == VE_OK)
            VZqProgressManager::HandleRemoteMessage(*bag);
        stream.CloseReading();
        VErrorTaskContext::GetCurrent().FlushLastContext();
        VUUID read;
        if (bag->GetVUUID("UUID", read))
            VProgressManager::Unregister(read);
    }
    VProgressManager::Unregister(uuid);
}

}  // namespace
