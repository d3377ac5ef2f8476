// Menus: items and sub-menus, the installed bar with its application items, and menu choices
// dispatched and written to the transcript.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/fenestra/VEventQueue.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VMouseTracking.h"
#include "platform/fenestra/VScreen.h"
#include "platform/fenestra/VTestInterface.h"
#include "platform/fenestra/VWindowMgr.h"

using namespace qov;

namespace {

class Menus : public testing::Test {
protected:
    void SetUp() override
    {
        VMenuMgr::Reset();
        VWindowMgr::Reset();
        VEventQueue::Get()->FlushEvents();
        VWindowMgr::SetTranscript([this](const std::string& line) { fLines.push_back(line); });
    }
    void TearDown() override
    {
        VWindowMgr::SetTranscript(nullptr);
        VMenuMgr::Reset();
    }

    // A root with an application menu (1) and a File menu (128) whose item 2 has a sub-menu (129).
    static VRefPtr<VMenu> MakeBar()
    {
        VRefPtr<VMenu> root(new VMenu(0, VString()), VRefPtr<VMenu>::AdoptTag{});
        VRefPtr<VMenu> app(new VMenu(1, VString()), VRefPtr<VMenu>::AdoptTag{});
        app->AppendItem(VString("About"));
        VRefPtr<VMenu> file(new VMenu(128, VString("File")), VRefPtr<VMenu>::AdoptTag{});
        file->AppendItem(VString("Open"));
        file->SetItemCommandKey(1, u'O');
        file->AppendItem(VString("Open Recent"));
        VRefPtr<VMenu> recent(new VMenu(129, VString("Open Recent")), VRefPtr<VMenu>::AdoptTag{});
        recent->AppendItem(VString("Invoices"));
        file->SetItemSubMenu(2, recent.Get());
        for (VMenu* menu : {app.Get(), file.Get()}) {
            sLONG index = root->AppendItem(menu->GetTitle());
            root->SetItemSubMenu(index, menu);
        }
        return root;
    }

    std::vector<std::string> fLines;
};

}  // namespace

TEST_F(Menus, ItemsSubMenusAndClones)
{
    VRefPtr<VMenu> root = MakeBar();
    VMenu* file = root->FindMenu(128);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(root->FindMenu(129), file->GetItemSubMenu(2));
    EXPECT_EQ(root->FindMenu(7), nullptr);

    EXPECT_EQ(file->InsertItem(0, VString("New")), 1);   // before Open
    EXPECT_EQ(file->GetItemText(2), VString("Open"));
    EXPECT_EQ(file->GetItemText(9), VString());
    file->SetItemEnabled(2, false);
    EXPECT_FALSE(file->IsItemEnabled(2));
    EXPECT_TRUE(file->IsItemEnabled(1));
    file->SetItemEnabled(0, false);   // the whole menu
    EXPECT_FALSE(file->IsItemEnabled(1));
    file->SetItemEnabled(0, true);
    file->SetItemMark(1, kMenuCheckMark);
    file->SetItemModifiers(1, kMenuShiftModifier | kMenuOptionModifier);
    file->SetItemCommandID(1, 'new ');
    file->AppendItem(VString("-"));
    EXPECT_FALSE(file->IsItemEnabled(file->CountItems()));   // a separator
    file->SetItemText(42, VString("none"));                  // out of range: nothing
    EXPECT_EQ(file->CountItems(), 4);

    VRefPtr<VMenu> copy(root->Clone(), VRefPtr<VMenu>::AdoptTag{});
    VMenu* copiedFile = copy->FindMenu(128);
    ASSERT_NE(copiedFile, nullptr);
    EXPECT_NE(copiedFile, file);
    EXPECT_NE(copy->FindMenu(129), root->FindMenu(129));
    EXPECT_EQ(copiedFile->GetItem(1)->fMark, kMenuCheckMark);
    copiedFile->SetItemText(1, VString("Changed"));
    EXPECT_EQ(file->GetItemText(1), VString("New"));
    VMenu* found = nullptr;
    sLONG index = 0;
    ASSERT_TRUE(copy->FindCommand('new ', &found, &index));
    EXPECT_EQ(found, copiedFile);
    EXPECT_EQ(index, 1);

    file->RemoveItem(3);   // Open Recent: its sub-menu goes with it
    EXPECT_EQ(root->FindMenu(129), nullptr);
}

TEST_F(Menus, TheInstalledBarGetsPreferencesAndQuitOnce)
{
    VRefPtr<VMenu> root = MakeBar();
    VMenu* found = nullptr;
    sLONG index = 0;
    EXPECT_FALSE(VMenuMgr::FindCommand(kHICommandQuit, &found, &index));   // nothing installed
    VMenuMgr::SetRootMenu(root.Get());
    EXPECT_TRUE(VMenuMgr::IsRootMenu(root.Get()));
    VMenu* app = VMenuMgr::GetMenu(1);
    ASSERT_NE(app, nullptr);
    const sLONG count = app->CountItems();
    ASSERT_TRUE(VMenuMgr::FindCommand(kHICommandQuit, &found, &index));
    EXPECT_EQ(found, app);
    EXPECT_EQ(app->GetItem(index)->fCommandKey, u'Q');
    EXPECT_EQ(app->GetItemText(index), VString("Quit"));
    ASSERT_TRUE(VMenuMgr::FindCommand(kHICommandPreferences, &found, &index));
    EXPECT_EQ(app->GetItem(index)->fCommandKey, u',');
    EXPECT_EQ(app->GetItemText(1), VString("About"));   // the program's own items stay first

    VMenuMgr::SetRootMenu(nullptr);
    VMenuMgr::SetRootMenu(root.Get());   // again: not added twice
    EXPECT_EQ(app->CountItems(), count);
    EXPECT_EQ(VMenuMgr::GetMenu(0), nullptr);   // the root is no menu of the bar
}

TEST_F(Menus, ChoicesReachTheHandlerOnlyForEnabledItemsOfTheInstalledBar)
{
    VRefPtr<VMenu> root = MakeBar();
    VMenuMgr::SetRootMenu(root.Get());
    std::vector<VMenuChoice> choices;
    VMenuMgr::SetCommandHandler([&choices](const VMenuChoice& choice) {
        choices.push_back(choice);
        return true;
    });
    VTestInterface::InjectMenuChoice(128, 1, KM_SHIFT);
    VTestInterface::InjectMenuCommand(kHICommandQuit);
    root->FindMenu(129)->SetItemEnabled(1, false);
    VTestInterface::InjectMenuChoice(129, 1);
    VTestInterface::InjectMenuChoice(128, 9);
    VTestInterface::DispatchPendingEvents();

    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0].fMenu, 128);
    EXPECT_EQ(choices[0].fItem, 1);
    EXPECT_EQ(choices[0].fModifiers, KM_SHIFT);
    EXPECT_EQ(choices[1].fMenu, 1);
    EXPECT_EQ(choices[1].fCommandID, kHICommandQuit);
    std::string text;
    for (const std::string& line : fLines)
        text += line + "\n";
    EXPECT_NE(text.find("menu choice 128,1 \"Open\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("menu choice 129,1 refused: disabled"), std::string::npos) << text;
    EXPECT_NE(text.find("menu choice 128,9 refused: no such item"), std::string::npos) << text;

    VMenuMgr::SetRootMenu(nullptr);   // a bar no longer installed takes no choice
    VTestInterface::InjectMenuChoice(128, 1);
    VTestInterface::DispatchPendingEvents();
    EXPECT_EQ(choices.size(), 2u);
}

// A script answers the pop-up menus and drives the tracking loops: what the program popped up
// and tracked, and what the script answered, are in the transcript.
TEST_F(Menus, AScriptAnswersPopUpMenusAndDrivesMouseTracking)
{
    VRefPtr<VMenu> root = MakeBar();
    VMenu* file = root->FindMenu(128);
    std::vector<sLONG> answers;
    VScenario scenario;
    scenario.SetPump([] {});   // the blocking calls take the input themselves
    scenario.SetStepHandler([&](const VJSONObject& inStep, VScenario&) {
        const std::string action = VScenario::GetString(inStep, "do");
        if (action == "popUp") {
            answers.push_back(VMenuMgr::PopUpMenuSelect(file, 40, 30, 2));
        } else if (action == "track") {
            for (sLONG result = 0; result != kMouseTrackingMouseUp && result != kMouseTrackingUserCancelled;) {
                Real x = 0, y = 0;
                KeyModifiers modifiers = KM_NONE;
                EXPECT_EQ(VMouseTracking::TrackMouseLocation(0, -1, x, y, modifiers, result), 0);
                answers.push_back(result);
            }
        } else {
            return false;
        }
        return true;
    });
    EXPECT_TRUE(scenario.Run(R"({"steps": [
        {"do": "popUpChoice", "item": 1, "menu": 129}, {"do": "popUp"},
        {"do": "popUpChoice"}, {"do": "popUp"},
        {"do": "mouseDragged", "at": [12, 14]}, {"do": "mouseUp", "at": [15, 16]}, {"do": "track"},
        {"do": "track"}]})"))
            << scenario.GetTranscriptText();
    EXPECT_EQ(answers, (std::vector<sLONG>{(129 << 16) | 1, 0, kMouseTrackingMouseDragged, kMouseTrackingMouseUp,
                                           kMouseTrackingUserCancelled}));
    const std::string text = scenario.GetTranscriptText();
    EXPECT_NE(text.find("pop-up menu 128 at 30,40 item 2 chose 129,1 \"Invoices\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("pop-up menu 128 at 30,40 item 2 dismissed\n"), std::string::npos) << text;
    EXPECT_NE(text.find("track mouse dragged 12,14\ntrack mouse up 15,16\ntrack mouse cancelled 15,16\n"),
              std::string::npos) << text;
}

TEST(MenuScenario, TranscriptEqualsItsGoldenFile)
{
    VMenuMgr::Reset();
    VWindowMgr::Reset();
    VEventQueue::Get()->FlushEvents();
    const std::string data = std::getenv("RESOURCES_PATH") != nullptr ? std::getenv("RESOURCES_PATH") : "";
    std::ifstream in(data + "menus-scenario.json");
    ASSERT_TRUE(in) << data;
    std::stringstream text;
    text << in.rdbuf();
    {
        VScenario scenario;
        VMenuMgr::SetCommandHandler([&scenario](const VMenuChoice& choice) {
            scenario.AddLine("handled " + std::to_string(choice.fMenu) + "," + std::to_string(choice.fItem) +
                             (choice.fCommandID != 0 ? " '" + OsTypeText(choice.fCommandID) + "'" : std::string()) +
                             (choice.fModifiers != KM_NONE ? " modifiers " + std::to_string(choice.fModifiers) : std::string()));
            return true;
        });
        EXPECT_TRUE(scenario.Run(text.str())) << scenario.GetTranscriptText();
        EXPECT_EQ(CompareWithGoldenFile(scenario.GetTranscriptText(), data + "menus-scenario.transcript"), "");
        VScenario broken;
        EXPECT_FALSE(broken.Run(R"({"steps": [{"do": "menu", "menu": 5}]})"));
    }
    VMenuMgr::Reset();
    VWindowMgr::Reset();
    VScreenMgr::Reset();
}
