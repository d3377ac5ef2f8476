// Windows opened for forms from the language: kinds by type, size from the form, placement by the
// position codes or by the saved geometry, the toolbar form window; the window stack's worker
// messages and geometry; the system's overlay windows stay unregistered.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "app/processes/VZqScheduler.h"
#include "app/tasks/VZqTask.h"
#include "app/tasks/VZqWorker.h"
#include "app/windows/VWindowStack.h"
#include "app/windows/VZqWindowManager.h"
#include "app/windows/ZqFormWindows.h"
#include "app/windows/ZqLanguageWindows.h"
#include "app/windows/ZqProcessWindows.h"
#include "dbbinding/interface/tests/DatabaseStandIn.h"
#include "dbbinding/language/VDBLanguageContext_interpreted.h"
#include "dbbinding/language/VDBLanguageRoot_interpreted.h"
#include "forms/context/VFormContext.h"
#include "forms/context/VFormGeometry.h"
#include "forms/context/saisierec.h"
#include "forms/context/tests/FormResourcesInMemory.h"
#include "platform/fenestra/VScreen.h"
#include "platform/fenestra/VWindowMgr.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"
#include "resources/localization/VZqLocalizationManager.h"
#include "platform/fundo/values/VBlob.h"
#include "resources/resman/CPseudoResContainer.h"

using qov::VRect;
using qov::VString;
using qov::VWindow;

namespace {

// A database that keeps each form's geometry in a file of a folder.
class GeometryDatabase : public VZqDatabaseStandIn {
public:
    explicit GeometryDatabase(std::string folder) : fFolder(std::move(folder)) {}
    // Its form list names form 1 "Listed".
    bool GetFormInfo(int16_t table, int32_t, const VString& formName, FormInfo& ioInfo) const override
    {
        if (table != 0 || formName.ToUTF8() != "Listed")
            return false;
        ioInfo.formId = 1;
        return true;
    }
    qov::VFile* RetainUserGeometryFileForForm(VDBZqTableProxy* table, const VString& form) override
    {
        const std::string path = fFolder + "/" + (table != nullptr ? "table-" : "project-") + form.ToUTF8() + ".json";
        return new qov::VFile(VString(path.c_str()), qov::FPS_POSIX);
    }

private:
    std::string fFolder;
};

// Frameless windows of the asked content rectangle, shown and selected when asked; what each
// creation asked is kept.
class RecordingLayer : public IZqNativeWindowLayer {
public:
    struct Asked {
        int16_t type;
        WindowLevel level;
        VWindow* parent;
        uint32_t options;
        VRect content;
    };
    void InstallWindowEvents(VWindow*) override {}
    VWindow* NewWindow(int16_t top, int16_t left, int16_t bottom, int16_t right, const VString& title, int16_t type,
                       WindowLevel level, VWindow* parent, uint32_t options, int32_t) override
    {
        VRect content(left, top, right - left, bottom - top);
        asked.push_back({type, level, parent, options, content});
        if (minimumWidth > 0 && content.GetWidth() < minimumWidth)
            content.SetCoords(content.GetX(), content.GetY(), minimumWidth, content.GetHeight());
        VWindow* window = qov::VWindowMgr::CreateWindow(qov::WC_Plain, 0, content, title);
        addstatewindow(window, 0, level == kLevelNone ? kLevelDocument : level, parent);
        if ((options & kZqOptionShowAndSelect) != 0)
            myShowAndSelectWindow(window);
        return window;
    }
    std::vector<Asked> asked;
    double minimumWidth = 0;
};

class LanguageWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        qov::VWindowMgr::Reset();
        qov::VScreenMgr::SetScreens({{VRect(0, 0, 1000, 800), 20}});
        initprocesses();
        InitZqWindows();
        SetZqNativeWindowLayer(&layer);
        stack = new VWindowStack();
        char pattern[] = "/tmp/zq-windows-XXXXXX";
        folder = mkdtemp(pattern);
        forms.Add(1, "Entry", R"({"name": "Entry", "title": "Entry", "objects": [{"name": "f", "rect": [0, 0, 400, 300]}]})");
        forms.Add(2, "Fixed", R"({"name": "Fixed", "windowSizingX": "fixed", "windowSizingY": "fixed", "textured": true,
                                  "objects": [{"name": "f", "rect": [0, 0, 200, 100]}]})");
        forms.Add(3, "List", R"({"name": "List", "formType": 2, "headerMarker": 40, "detailMarker": 60, "windowMaxHeight": 350,
                                 "objects": [{"name": "l", "rect": [0, 0, 300, 80]}]})");
        forms.Add(4, "Kept", R"({"name": "Kept", "memorizeGeometry": true, "geometryStamp": 3,
                                 "objects": [{"name": "f", "rect": [0, 0, 300, 200]}]})");
        forms.Add(5, "Bar", R"({"name": "Bar", "objects": [{"name": "b", "rect": [0, 0, 900, 40]}]})");
    }
    void TearDown() override
    {
        stack->DisposeWindows();
        stack->Release();
        SetZqNativeWindowLayer(nullptr);
        DeinitZqWindows();
        deinitprocesses();
        qov::VWindowMgr::Reset();
        qov::VScreenMgr::Reset();
        std::filesystem::remove_all(folder);
    }
    VWindow* OpenForm(const char* name, int32_t type, int32_t h = 65536, int32_t v = 262144, bool saved = false,
                      VZqDatabase* database = nullptr, VWindow* sheetParent = nullptr)
    {
        VFormContext context(database, &forms);
        return NewFormWindowFromLanguage(stack, context, VCurrentForm{0, VString(name)}, type, h, v, saved, sheetParent);
    }
    RecordingLayer layer;
    FormResourcesInMemory forms;
    VWindowStack* stack = nullptr;
    std::string folder;
};

}  // namespace

TEST_F(LanguageWindows, AFormWindowIsSizedFromItsFormCentredShownAndStacked)
{
    GetCurrentZqTask()->SetPendingWindow(VString("left by a form"), 300, 200);
    VWindow* window = OpenForm("Entry", -8);   // the sign is dropped
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(layer.asked.size(), 1u);
    EXPECT_EQ(layer.asked[0].type, 8);
    EXPECT_EQ(layer.asked[0].options, kZqOptionCompositing | kZqOptionCloseBox);
    EXPECT_EQ(window->GetTitle().ToUTF8(), "Entry");
    // Centred across the working area (1000 × 780 under the menu bar) and down, not at a third.
    EXPECT_EQ(window->GetContentFrame(), VRect(300, 20 + 240, 400, 300));
    EXPECT_TRUE(window->IsVisible());
    EXPECT_EQ(GetCurActiveWindow(), window);
    EXPECT_EQ(stack->GetCount(), 1u);
    EXPECT_TRUE(stack->FindWindow(window));
    EXPECT_TRUE(GetCurrentZqTask()->GetPendingWindowTitle().IsEmpty());
    EXPECT_EQ(GetCurrentZqTask()->GetPendingWindowWidth(), -1);
    EXPECT_EQ(GetCurrentZqTask()->GetPendingWindowHeight(), -1);

    // Coordinates given: no placement; right and top codes align to the working area.
    window = OpenForm("Entry", 8, 30, 40);
    EXPECT_EQ(window->GetContentFrame(), VRect(30, 40, 400, 300));
    window = OpenForm("Entry", 8, 196608, 327680);
    EXPECT_EQ(window->GetContentFrame(), VRect(600, 20, 400, 300));

    // A form that does not load opens nothing.
    EXPECT_EQ(OpenForm("Missing", 8), nullptr);
    EXPECT_EQ(stack->GetCount(), 3u);
    EXPECT_EQ(layer.asked.size(), 3u);
}

TEST_F(LanguageWindows, TheWindowTitleIsTheFormsLocalizedTitle)
{
    forms.Add(9, "Localized", R"({"name": "Localized", "title": ":56,6", "objects": [{"name": "f", "rect": [0, 0, 100, 100]}]})");
    qov::VRefPtr<qov::VFolder> resources;
    resources.Adopt(new qov::VFolder(VString(ZQ_RESOURCES_DIR), qov::FPS_POSIX));
    qov::VRefPtr<VZqLocalizationManager> localizer;
    localizer.Adopt(VZqLocalizationManager::Create(nullptr, 1033, resources.Get()));
    ASSERT_TRUE(localizer);
    VFormContext context(nullptr, &forms, localizer.Get());
    VWindow* window = NewFormWindowFromLanguage(stack, context, VCurrentForm{0, VString("Localized")}, 8, 65536, 262144, false);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetTitle().ToUTF8(), "form.");
    window = OpenForm("Entry", 8);   // a plain title stays as it is
    EXPECT_EQ(window->GetTitle().ToUTF8(), "Entry");
}

TEST_F(LanguageWindows, TheFormWindowTypeGivesTheKindLevelAndOptions)
{
    VWindow* parent = qov::VWindowMgr::CreateWindow(qov::WC_Document, 0, VRect(0, 30, 600, 500));
    struct Case {
        const char* form;
        int32_t type;
        int16_t windowType;
        WindowLevel level;
        uint32_t options;
        bool sheet;
    };
    const uint32_t base = kZqOptionCompositing | kZqOptionCloseBox;
    const Case cases[] = {
        {"Entry", 1, 1, kLevelNone, base, false},
        {"Entry", 5, 8, kLevelModal, base, false},
        {"Fixed", 5, 5, kLevelModal, base | kZqOptionTextured, false},
        {"Entry", 32, 32, kLevelHelp, kZqOptionCompositing, false},
        {"Entry", 33, 8, kLevelModal, base, true},
        {"Fixed", 34, 1, kLevelModal, kZqOptionCloseBox, true},   // a textured sheet is plain
        {"Entry", 720, 1990, kLevelNone, base, false},
        {"Fixed", 1984, 1984, kLevelNone, base | kZqOptionTextured, false},
        {"Fixed", 0x2000 | 0x800 | 8, 4, kLevelNone, base | kZqOptionTextured | kZqOptionToolbarButton, false},
        {"Entry", 3, 8, kLevelNone, base, false},
    };
    for (const Case& c : cases) {
        layer.asked.clear();
        ASSERT_NE(OpenForm(c.form, c.type, 65536, 262144, false, nullptr, parent), nullptr) << c.type;
        ASSERT_EQ(layer.asked.size(), 1u);
        EXPECT_EQ(layer.asked[0].type, c.windowType) << c.type;
        EXPECT_EQ(layer.asked[0].level, c.level) << c.type;
        EXPECT_EQ(layer.asked[0].options, c.options) << c.type;
        EXPECT_EQ(layer.asked[0].parent, c.sheet ? parent : nullptr) << c.type;
    }
    parent->Close();
}

TEST_F(LanguageWindows, AListFormOpensWithRoomForNineteenRowsWithinItsHeights)
{
    VWindow* window = OpenForm("List", 8, 10, 30);
    ASSERT_NE(window, nullptr);
    // 80 + 19 × 20 = 460, held to the form's maximum window height of 350.
    EXPECT_EQ(window->GetContentFrame(), VRect(10, 30, 300, 350));
}

TEST_F(LanguageWindows, SavedGeometryPlacesTheWindowForItsFormVersion)
{
    auto* database = new GeometryDatabase(folder);
    qov::VRefPtr<qov::VFile> file;
    file.Adopt(database->RetainUserGeometryFileForForm(nullptr, VString("Kept")));
    ASSERT_TRUE(VFormGeometry::WriteToFile(file.Get(), 3, VRect(120, 90, 300, 200)));

    VWindow* window = OpenForm("Kept", 8, 65536, 262144, true, database);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetContentFrame(), VRect(120, 90, 300, 200));
    EXPECT_EQ(layer.asked.back().options, kZqOptionCompositing | kZqOptionCloseBox | kZqOptionConstrainToScreen | kZqOptionShowAndSelect);
    ASSERT_NE(stack->GetTopEntry(), nullptr);
    EXPECT_TRUE(stack->GetTopEntry()->saveGeometry);
    EXPECT_TRUE(stack->GetTopEntry()->geometry);   // the form saves its geometry: the window keeps it

    // Without the saved-geometry request, or for another version of the form, the window is
    // placed by its codes; asking still marks it for saving.
    window = OpenForm("Kept", 8, 65536, 262144, false, database);
    EXPECT_EQ(window->GetContentFrame(), VRect(350, 20 + 290, 300, 200));
    ASSERT_TRUE(VFormGeometry::WriteToFile(file.Get(), 2, VRect(120, 90, 300, 200)));
    window = OpenForm("Entry", 8, 65536, 262144, true, database);
    EXPECT_EQ(window->GetContentFrame(), VRect(300, 260, 400, 300));
    EXPECT_TRUE(stack->GetTopEntry()->saveGeometry);
    EXPECT_FALSE(stack->GetTopEntry()->geometry);

    // A form the database lists is loaded by its id.
    window = OpenForm("Listed", 8, 10, 30, false, database);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetContentFrame(), VRect(10, 30, 400, 300));

    // A window that could not get the saved size drops the geometry.
    ASSERT_TRUE(VFormGeometry::WriteToFile(file.Get(), 3, VRect(120, 90, 300, 200)));
    layer.minimumWidth = 320;
    window = OpenForm("Kept", 8, 65536, 262144, true, database);
    EXPECT_EQ(window->GetContentFrame().GetWidth(), 320);
    EXPECT_FALSE(stack->GetTopEntry()->geometry);
    database->Release();
}

TEST_F(LanguageWindows, OneToolbarFormWindowAcrossTheScreen)
{
    VWindow* bar = OpenForm("Bar", 35);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(layer.asked.back().level, kLevelToolbar);
    EXPECT_EQ(layer.asked.back().options,
              kZqOptionCompositing | kZqOptionCloseBox | kZqOptionToolbar | kZqOptionShowAndSelect);
    EXPECT_EQ(bar->GetContentFrame(), VRect(0, 20, 1000, 40));
    EXPECT_FALSE(stack->GetTopEntry()->saveGeometry);
    qov::StErrorContextInstaller errors(false, true);
    EXPECT_EQ(OpenForm("Bar", 35), nullptr);
    EXPECT_EQ(errors.GetLastError(), kErrSecondToolbarWindow);

    // A new screen: the refresh brings the toolbar across it again, at its height.
    qov::VScreenMgr::SetScreens({{VRect(0, 0, 1280, 1024), 24}});
    RefreshUserToolbarWindow();
    EXPECT_EQ(bar->GetContentFrame(), VRect(0, 24, 1280, 40));
}

// The application's own toolbar window is no user toolbar; opening the user's toolbar form
// window, and only that, makes the application toolbar check itself.
TEST_F(LanguageWindows, TheApplicationToolbarChecksItselfWhenAToolbarFormWindowOpens)
{
    struct Toolbar : IZqApplicationToolbar {
        VWindow* GetWindow() const override { return window; }
        void CheckToolBar() override { ++checks; }
        void SignalEnteringFullscreen() override {}
        VWindow* window = nullptr;
        int checks = 0;
    } toolbar;
    toolbar.window = qov::VWindowMgr::CreateWindow(qov::WC_Plain, 0, VRect(0, 20, 1000, 30), VString("Toolbar"));
    addstatewindow(toolbar.window, 0, kLevelToolbar, nullptr);
    SetZqApplicationToolbar(&toolbar);
    EXPECT_EQ(FindUserDefinedToolbarWindow(), nullptr);

    ASSERT_NE(OpenForm("Entry", 8), nullptr);
    EXPECT_EQ(toolbar.checks, 0);
    VWindow* bar = OpenForm("Bar", 35);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(toolbar.checks, 1);
    EXPECT_EQ(FindUserDefinedToolbarWindow(), bar);
    qov::StErrorContextInstaller errors(false, true);
    EXPECT_EQ(OpenForm("Bar", 35), nullptr);   // refused: no second check
    EXPECT_EQ(toolbar.checks, 1);

    SetZqApplicationToolbar(nullptr);
    delstatewindow(toolbar.window);
    toolbar.window->Close();
}

TEST_F(LanguageWindows, WindowIconsAreLookedForInTheResourceFolder)
{
    std::filesystem::create_directories(folder + "/Images/WindowIcons");
    std::ofstream(folder + "/Images/WindowIcons/windowIcon_7.icns") << "icon";
    qov::VRefPtr<qov::VFolder> resources;
    resources.Adopt(new qov::VFolder(VString((folder + "/").c_str()), qov::FPS_POSIX));
    VZqLocalizationManager::SetApplicationResourcesFolder(resources.Get());
    EXPECT_FALSE(FindWindowProxyIcon(0));
    EXPECT_TRUE(FindWindowProxyIcon(7));
    EXPECT_FALSE(FindWindowProxyIcon(8));
    std::ofstream(folder + "/Images/WindowIcons/windowIcon_8.icns") << "icon";
    EXPECT_TRUE(FindWindowProxyIcon(8));   // a missing icon is looked for again
    std::filesystem::remove(folder + "/Images/WindowIcons/windowIcon_7.icns");
    EXPECT_TRUE(FindWindowProxyIcon(7));   // a found one is kept
    VZqLocalizationManager::SetApplicationResourcesFolder(nullptr);
}

TEST_F(LanguageWindows, WorkerMessagesWaitOnTheTopWindowUntilAFormShows)
{
    VWindow* below = OpenForm("Entry", 8);
    VWindow* top = OpenForm("Entry", 8);
    auto message = [](const char* method) {
        return qov::VRefPtr<VZqWorkerMessage>::AdoptRef(VZqWorkerMessage::CreateProjectMethodMessage(VString(method), nullptr, false));
    };
    stack->PostTopWindowWorkerMessage(top, message("first").Get());
    stack->PostTopWindowWorkerMessage(below, message("not the top").Get());
    stack->PostTopWindowWorkerMessage(top, message("second").Get());
    saisierec shown(static_cast<VZqDatabase*>(nullptr), nullptr, nullptr);
    saisierec* form = &shown;
    VZqWindowManager::Get()->AssociateZwithWindow(form, top);
    stack->PostTopWindowWorkerMessage(top, message("a form shows").Get());
    EXPECT_EQ(stack->GetTopZ(), form);
    EXPECT_EQ(GetZFromWindow(below), nullptr);

    VZqWorkerMessageList taken;
    stack->SwapTopWindowWorkerMessages(taken);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken.front()->GetMethodName().ToUTF8(), "first");
    EXPECT_EQ(taken.back()->GetMethodName().ToUTF8(), "second");
    EXPECT_TRUE(stack->GetTopEntry()->pendingMessages.empty());

    // A copied entry shares the geometry but starts without messages.
    StZqWindowInfo entry(top, VString(), true, nullptr);
    entry.pendingMessages.push_back(message("own"));
    StZqWindowInfo copy(entry);
    EXPECT_TRUE(copy.pendingMessages.empty());
    copy = entry;
    EXPECT_TRUE(copy.pendingMessages.empty());
    VZqWindowManager::Get()->AssociateZwithWindow(nullptr, top);
}

TEST_F(LanguageWindows, OverlayWindowsAreNeverRegistered)
{
    VWindow* overlay = qov::VWindowMgr::CreateWindow(qov::WC_Overlay, 0, VRect(0, 0, 100, 100));
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(qov::sLONG(overlay->GetClass()), 21);
    int32_t error = 0;
    EXPECT_EQ(VZqWindowManager::Get()->AddState(error, overlay, 0, kLevelNone, nullptr), nullptr);
    EXPECT_EQ(error, 3);
    EXPECT_EQ(GetZqWindowID(overlay), 0);
    overlay->Close();
}

TEST_F(LanguageWindows, AProcessKeepsOneWindowStackInItsLanguageContext)
{
    VDBLanguageRoot* root = new VDBLanguageRoot_interpreted(true);
    VDBLanguageContext* context = new VDBLanguageContext_interpreted(root);
    VWindowStack* first = GetWindowStack(context);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetWindowStack(context), first);
    EXPECT_EQ(first->GetCount(), 0u);
    EXPECT_EQ(GetWindowStack(nullptr), nullptr);
    VFormContext loader(nullptr, &forms);
    VWindow* window = NewFormWindowFromLanguage(first, loader, VCurrentForm{0, VString("Entry")}, 8, 65536, 262144, false);
    EXPECT_TRUE(GetWindowStack(context)->FindWindow(window));
    first->DisposeWindows();
    context->Release();
    root->Release();
}

TEST_F(LanguageWindows, AFormTakesTheStacksTopWindowAndSuspendsTheFormShownInIt)
{
    VDBLanguageRoot* root = new VDBLanguageRoot_interpreted(true);
    VDBLanguageContext* context = new VDBLanguageContext_interpreted(root);
    VWindowStack* processStack = GetWindowStack(context);
    auto open = [&](saisierec& form) {
        form.LoadForm(VCurrentForm{0, VString("Entry")});
        saisierec* previous = reinterpret_cast<saisierec*>(uintptr_t(0x10));
        const bool taken = UseWindowFromWindowStack(&form, &previous);
        form.Open(false);
        return std::make_pair(taken, previous);
    };
    saisierec none(nullptr, context, nullptr);
    EXPECT_EQ(open(none), std::make_pair(false, static_cast<saisierec*>(nullptr)));   // an empty stack

    VFormContext loader(nullptr, &forms);
    VWindow* window = NewFormWindowFromLanguage(processStack, loader, VCurrentForm{0, VString("Kept")}, 8, 65536, 262144, true);
    ASSERT_NE(window, nullptr);
    auto message = qov::VRefPtr<VZqWorkerMessage>::AdoptRef(VZqWorkerMessage::CreateProjectMethodMessage(VString("m"), nullptr, false));
    processStack->PostTopWindowWorkerMessage(window, message.Get());

    // A database whose structure holds the test's forms.
    struct FormsDatabase : VZqDatabaseStandIn {
        explicit FormsDatabase(CPseudoResContainer* forms) : fForms(forms) {}
        CPseudoResContainer* GetStructureResources() const override { return fForms; }
        CPseudoResContainer* fForms;
    } database(&forms);
    saisierec first(&database, context, nullptr);
    EXPECT_EQ(open(first), std::make_pair(true, static_cast<saisierec*>(nullptr)));
    EXPECT_EQ(first.GetWindow(), window);
    EXPECT_EQ(GetZFromWindow(window), &first);
    EXPECT_TRUE(first.fSaveGeometry);
    EXPECT_EQ(first.fWorkerMessages.size(), 1u);   // carried over from the window

    saisierec second(&database, context, nullptr);
    EXPECT_EQ(open(second), std::make_pair(true, static_cast<saisierec*>(&first)));
    EXPECT_TRUE(first.IsSuspended());
    EXPECT_EQ(GetZFromWindow(window), &second);
    second.Close();
    first.Resume();
    EXPECT_EQ(GetZFromWindow(window), &first);   // the window shows it again

    // The dialog's window takes the keyboard focus unless a window of the process in front has it.
    SetKeyboardFocusZq(nullptr, false);
    CheckDialogKeyboardFocus(&first);
    EXPECT_TRUE(HasKeyboardFocusZq(window));
    first.Close();
    processStack->DisposeWindows();
    context->Release();
    root->Release();
}
