// The legacy toolbox's host: the resource file over the chain, the keyboard settings handle and
// the engine delegate's answers.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include <filesystem>

#include "app/database/VZqDatabaseMethods.h"
#include "app/database/VZqDatabase_application.h"
#include "app/legacy/VZqEngineDelegate.h"
#include "app/processes/VZqEvent.h"
#include "app/processes/tests/ProcessTestSupport.h"
#include "app/legacy/VZqResourceFile.h"
#include "app/legacy/ZqKeyboardSettings.h"
#include "app/legacy/tests/LegacyTestSupport.h"
#include "dbbinding/interface/VZqDatabase.h"
#include "pelm/PelmArrays.h"
#include "platform/carbon/Cursors.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fenestra/VColorPanel.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/files/VFile.h"
#include "platform/markon/xml/VXMLParser.h"
#include "resources/localization/VResourceChain.h"
#include "resources/localization/tests/LocalizationTestSupport.h"
#include "resources/resman/CPseudoResDBZq.h"
#include "resources/resman/CPseudoResManager.h"
#include "platform/dbzq/CDBZqManager.h"

using namespace qov;

namespace {

class LegacyEnvironment : public testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(VXMLParser::Init()); }
    void TearDown() override { VXMLParser::DeInit(); }
};
[[maybe_unused]] testing::Environment* const sEnvironment = testing::AddGlobalTestEnvironment(new LegacyEnvironment);

int16_t IDOf(VResourceChain& inChain, Handle inResource)
{
    int16_t id = 0;
    inChain.GetResInfo(inResource, &id, nullptr, nullptr);
    return id;
}

TEST(LegacyResourceFile, TextsThatAreIDsAndTextsThatAreNames)
{
    StScratchFolder folder;
    ASSERT_TRUE(WriteResourceFile(folder.Path("app.rsrc"), {{'TEXT', 128, {'a'}, "Main"},
                                                          {'TEXT', 5, {'b', 'c'}, "0128"},
                                                          {'TEXT', 7, {'d'}, "Other"}}));
    const ResFileRefNum ref = OpenResFileAtPath(folder.Path("app.rsrc"), fsRdPerm);
    ASSERT_NE(ref, -1);
    VRefPtr<VResourceChain> chain(new VResourceChain, false);
    chain->AddRef(ref, true);
    VZqResourceFile file(chain.Get());

    uint8_t flag = 9;
    Handle byID = file.GetResource('TEXT', VString("128"), &flag);
    ASSERT_NE(byID, nullptr);
    EXPECT_EQ(IDOf(*chain, byID), 128);
    EXPECT_EQ(flag, 0);
    Handle byName = file.GetResource('TEXT', VString("0128"), nullptr);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(IDOf(*chain, byName), 5);
    EXPECT_EQ(file.GetResource('TEXT', VString("Other"), nullptr), file.GetResource('TEXT', int16_t(7), nullptr));
    EXPECT_EQ(file.GetResource('TEXT', VString("99999"), nullptr), nullptr);   // no 16-bit number: a name

    EXPECT_EQ(file.GetResourceID('TEXT', "Main"), 128);
    EXPECT_EQ(file.GetResourceID('TEXT', VString("Missing")), -1);
    std::unique_ptr<pelm::VArrayWord> ids(file.GetResourceListIDs('TEXT'));
    ASSERT_EQ(ids->GetCount(), 3);
    VString name;
    file.GetResourceName(name, 'TEXT', 5);
    EXPECT_EQ(name.ToUTF8(), "0128");
    file.GetResourceName(name, 'TEXT', 6);
    EXPECT_TRUE(name.IsEmpty());

    Handle detached = file.DetachResHandle(file.GetResource('TEXT', int16_t(5), nullptr));
    ASSERT_NE(detached, nullptr);
    EXPECT_EQ(GetHandleSize(detached), 2);
    EXPECT_EQ(std::memcmp(*detached, "bc", 2), 0);
    effhandle(detached);

    VZqResourceFile none(nullptr);
    EXPECT_EQ(none.GetResource('TEXT', VString("128"), nullptr), nullptr);
    EXPECT_EQ(none.GetResourceID('TEXT', "Main"), 0);
    EXPECT_EQ(none.GetResourceListIDs('TEXT'), nullptr);
}

TEST(LegacyKeyboard, MappingModesByText)
{
    struct Case {
        const char* text;
        int16_t mode;
    } cases[] = {{"By Name", 1}, {"by id", 2}, {"BY ID", 2}, {"None", 0}, {"ByID", 0}, {"", 0}};
    for (const Case& c : cases) {
        VXmlKeyboardMapping record;
        VString text(c.text);
        record.SetFieldValue(3, text);
        EXPECT_EQ(record.fMappingMode, c.mode) << c.text;
    }
}

TEST(LegacyGolden, KeyboardSettingsHandle)
{
    StScratchFolder folder;
    const std::string longName(300, 'K');
    {
        std::ofstream xml(folder.Path("KeyboardMapping.xml"));
        xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<KeyboardMapping xmlns=\"urn:zq:keyboard-mapping\">\n"
               "  <Version>3</Version>\n  <KeyBoardSync>1</KeyBoardSync>\n"
               "  <Mapping>\n"
               "    <Keyboard><DialectCode>1036</DialectCode><DialectName>French</DialectName>"
               "<MappingMode>By ID</MappingMode><KeyboardID>1</KeyboardID><KeyboardName>AZERTY</KeyboardName>"
               "<InputSourceID>fr</InputSourceID></Keyboard>\n"
               "    <Keyboard><DialectCode>1033</DialectCode><MappingMode>by name</MappingMode>"
               "<KeyboardName>"
            << longName << "</KeyboardName></Keyboard>\n"
               "  </Mapping>\n</KeyboardMapping>\n";
    }
    VRefPtr<VFile> file(new VFile(VString(folder.Path("KeyboardMapping.xml").c_str()), FPS_POSIX), false);
    Handle handle = ZqKeyboardSettings::Create(file.Get());
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(GetHandleSize(handle), 64);
    int32_t header[5];
    std::memcpy(header, *handle, sizeof(header));
    EXPECT_EQ(header[0], 3);    // version
    EXPECT_EQ(header[1], 1);    // switching: the default
    EXPECT_EQ(header[2], 1);    // synchronisation
    EXPECT_EQ(header[3], 2);    // entries
    EXPECT_EQ(header[4], 1540);
    Handle entries = nullptr;
    std::memcpy(&entries, *handle + 20, sizeof(entries));
    ASSERT_NE(entries, nullptr);
    ASSERT_EQ(GetHandleSize(entries), 2 * 1540);

    // The 300-character name keeps 254 characters and its terminating zero in its 510 bytes.
    const char16_t* name = reinterpret_cast<const char16_t*>(*entries + 1540);
    EXPECT_EQ(std::u16string(name), std::u16string(254, u'K'));
    int16_t mode = 0;
    std::memcpy(&mode, *entries + 1540 + 1028, 2);
    EXPECT_EQ(mode, 1);

    // The golden bytes: the header without the pointer, then the entries.
    std::vector<char> bytes(*handle, *handle + 64);
    std::memset(bytes.data() + 20, 0, 8);
    bytes.insert(bytes.end(), *entries, *entries + 2 * 1540);
    LegacyCheckGolden("keyboard_settings.bin", bytes);
    ZqKeyboardSettings::Dispose(handle);

    // No file: the defaults and no entries.
    Handle defaults = ZqKeyboardSettings::Create(nullptr);
    std::memcpy(header, *defaults, sizeof(header));
    EXPECT_EQ(header[0], -1);
    EXPECT_EQ(header[1], 1);
    EXPECT_EQ(header[2], -1);
    EXPECT_EQ(header[3], 0);
    EXPECT_EQ(header[4], 0);
    ZqKeyboardSettings::Dispose(defaults);
    ZqKeyboardSettings::Dispose(nullptr);
}

TEST(LegacyEngineDelegate, VersionFlagsAndOneInstance)
{
    auto* file = new VZqResourceFile(nullptr);
    VZqEngineDelegate::InitWithResourceFile(file);
    VZqEngineDelegate* delegate = VZqEngineDelegate::Get();
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(delegate->GetResourceFile(), file);
    VZqResourceFile second(nullptr);
    VZqEngineDelegate::InitWithResourceFile(&second);   // not taken
    EXPECT_EQ(VZqEngineDelegate::Get()->GetResourceFile(), file);

    EXPECT_EQ(delegate->GetVersion(), 0xF0011705u);
    ASSERT_EQ(VZqDatabase::GetApplicationDatabase(), nullptr);
    bool locked = false, compiled = true, remote = true, reserved = true;
    delegate->GetFlags(locked, compiled, remote, reserved);
    EXPECT_TRUE(locked);
    EXPECT_FALSE(compiled);
    EXPECT_FALSE(remote);
    EXPECT_FALSE(reserved);

    VString structure("old"), data("old");
    delegate->GetStructureAndDataName(structure, data);
    EXPECT_TRUE(structure.IsEmpty());
    EXPECT_TRUE(data.IsEmpty());

    VString text("kept");
    EXPECT_FALSE(delegate->LocalizeStringWithKey(VString("key"), text));
    EXPECT_EQ(text.ToUTF8(), "kept");
    VZqEngineDelegate::DeInit();
    EXPECT_EQ(VZqEngineDelegate::Get(), nullptr);
}

TEST(LegacyEngineDelegate, ResourcesOfTheChainByReference)
{
    StScratchFolder folder;
    CPseudoResManager::InitManager();
    VRefPtr<VFile> structure(new VFile(VString(folder.Path("Base.zqs").c_str()), FPS_POSIX), false);
    {
        CDBZqManager* manager = CDBZqManager::RetainManager(nullptr);
        VError err = VE_OK;
        CDBZqBase* base = manager->CreateBase(*structure, 0, nullptr, nullptr, &err);
        ASSERT_NE(base, nullptr);
        base->Close();
        base->Release();
        manager->Release();
    }
    CPseudoResDBZq* container = g_resManager->OpenDBZq(structure.Get(), nullptr, false);
    ASSERT_NE(container, nullptr);
    if (g_resManager->GetFirstFile() != container)
        g_resManager->AddResFile(container);
    ASSERT_EQ(container->AddResData("x", 1, 'TEXT', 3, nullptr, nullptr, true), kResOK);
    ASSERT_EQ(container->SetResName('TEXT', 3, VString("Three")), kResOK);

    VZqEngineDelegate delegate(nullptr);
    int32_t id = -1;
    EXPECT_EQ(delegate.GetResourceID(0, 'TEXT', VString("Three"), id), 0);
    EXPECT_EQ(id, 3);
    EXPECT_EQ(delegate.GetResourceID(0, 'TEXT', VString("Nothing"), id), pelm::kResNotFound);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(delegate.GetResourceID(container->GetFileID(), 'TEXT', VString("Three"), id), 0);
    EXPECT_EQ(delegate.GetResourceID(-321, 'TEXT', VString("Three"), id), pelm::kResFileNotFound);

    Handle resource = nullptr;
    EXPECT_EQ(delegate.GetResourceByName(0, 'TEXT', VString("Three"), resource), 0);
    ASSERT_NE(resource, nullptr);
    OsType type = 0;
    int32_t size = 0;
    VString name;
    EXPECT_EQ(delegate.GetResourceInfo(resource, &type, &id, &name, &size), 0);
    EXPECT_EQ(type, OsType('TEXT'));
    EXPECT_EQ(id, 3);
    EXPECT_EQ(name.ToUTF8(), "Three");
    EXPECT_EQ(size, 1);
    EXPECT_EQ(delegate.GetResourceByName(0, 'TEXT', VString("Nothing"), resource), pelm::kResNotFound);
    EXPECT_EQ(resource, nullptr);

    int32_t count = 0;
    EXPECT_EQ(delegate.CountResources(0, 'TEXT', count), 0);
    EXPECT_EQ(count, 1);
    std::vector<int32_t> ids{42};
    EXPECT_EQ(delegate.GetResourceIDsList(0, 'TEXT', ids), 0);
    EXPECT_EQ(ids, std::vector<int32_t>{3});
    EXPECT_EQ(delegate.GetIndexedResource(0, 'TEXT', 2, resource), pelm::kResNotFound);

    container->Close(false);
    CPseudoResManager::DeinitManager();
    EXPECT_EQ(delegate.CountResources(0, 'TEXT', count), pelm::kResFileNotFound);
}

}  // namespace

// The open database as the toolbox sees it: its file names, its resource container, and the
// cursor and pasteboard of the program.
TEST(LegacyEngineDelegate, OpenDatabaseCursorAndPasteboard)
{
    VZqEngineDelegate::InitWithResourceFile(new VZqResourceFile(nullptr));
    VZqEngineDelegate* delegate = VZqEngineDelegate::Get();
    int16_t first = 7, second = 7;
    delegate->GetDatabaseResFiles(first, second);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);

    char pattern[] = "/tmp/zq-legacy-db-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    VRefPtr<VValueBag> description(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    VRefPtr<VFile> structureFile(new VFile(VString((folder + "/Shop.zqs").c_str()), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
    VRefPtr<VFile> dataFile(new VFile(VString((folder + "/Shop data.zqd").c_str()), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
    ASSERT_EQ(VZqDatabase_application::CreateFiles(*description, *structureFile, *dataFile), VE_OK);
    VError err = VE_OK;
    VZqDatabase_application* database = VZqDatabase_application::Open(*structureFile, dataFile.Get(), &err);
    ASSERT_NE(database, nullptr) << ERRCODE_FROM_VERROR(err);
    VZqDatabase_application::SetApplicationDatabase(database);
    VString structure, data;
    delegate->GetStructureAndDataName(structure, data);
    EXPECT_EQ(data.ToUTF8(), "Shop data.zqd");
    EXPECT_FALSE(structure.IsEmpty());
    delegate->GetDatabaseResFiles(first, second);
    EXPECT_EQ(first, database->GetMethods()->GetResourceManager()->GetDBRes()->GetFileID());
    EXPECT_EQ(second, -1);
    VZqDatabase_application::SetApplicationDatabase(nullptr);
    database->Release();
    std::filesystem::remove_all(folder);

    // The cursor: a stored one, the arrow back for none, hidden and shown, obscured.
    Cursor cross{};
    cross.data[8] = 0xFFFF;
    cross.hotSpot = {8, 8};
    Cursor* crossPointer = &cross;
    delegate->Controller_SetCursor(&crossPointer);
    EXPECT_FALSE(IsArrowCursor());
    EXPECT_EQ(GetCurrentCursor().hotSpot.h, 8);
    delegate->Controller_SetCursor(nullptr);
    EXPECT_TRUE(IsArrowCursor());
    delegate->SetCursorVisible(false);
    delegate->SetCursorVisible(false);
    delegate->SetCursorVisible(true);
    EXPECT_FALSE(IsCursorVisible());
    delegate->SetCursorVisible(true);
    EXPECT_TRUE(IsCursorVisible());
    delegate->SetCursorVisible(true);   // never above shown
    delegate->SetCursorVisible(false);
    EXPECT_FALSE(IsCursorVisible());
    InitCursor();
    delegate->SetCursorObscure();
    EXPECT_FALSE(IsCursorVisible());
    MouseMovedCursor();
    EXPECT_TRUE(IsCursorVisible());
    EXPECT_EQ(delegate->Controller_GetCursor(4242), nullptr);

    EXPECT_EQ(delegate->GetPublicPasteboardRef(), VScrap::GetPublicScrap());

    // Outside a process there is no current event: the outputs stay as they were.
    VEvent* event = reinterpret_cast<VEvent*>(8);
    uint8_t record[16] = {7};
    EXPECT_EQ(delegate->RetainCurrentZqEvent(&event, record), nullptr);
    EXPECT_EQ(event, reinterpret_cast<VEvent*>(8));
    EXPECT_EQ(record[0], 7);
    delegate->ReleaseZqEvent(nullptr);
    VZqEngineDelegate::DeInit();
}

// Events the toolbox posts: a key event goes to the process of the window it is for, other events
// to the process named.
TEST(LegacyEngineDelegate, PostedEventsReachTheirProcesses)
{
    VWindowMgr::Reset();
    initprocesses();
    FakeRegistry registry;
    SetZqWindowRegistry(&registry);
    VZqEngineDelegate::InitWithResourceFile(new VZqResourceFile(nullptr));
    VZqEngineDelegate* delegate = VZqEngineDelegate::Get();
    for (int32_t number : {1, 2}) {
        auto* task = new TestProcess(number, [] {});
        VZqScheduler::sInstance->CreateProcess(number, task, 1, -1);
        task->Release();
    }
    VWindow* window = VWindowMgr::CreateWindow(WC_Document, 0, VRect(10, 10, 200, 100));
    window->Show();
    window->Select();
    registry.owners[window] = 2;
    registry.focus = window;

    VRefPtr<VEvent> key(new VEvent(kEventClassKeyboard, kEventRawKeyDown), VRefPtr<VEvent>::AdoptTag{});
    delegate->ProcessPostZqEvent(key.Get(), nullptr, 1);
    VRefPtr<VEvent> mouse(new VEvent(kEventClassMouse, kEventMouseDown), VRefPtr<VEvent>::AdoptTag{});
    EventZqRecord record{};
    record.what = 1;
    record.message = 77;
    delegate->ProcessPostZqEvent(mouse.Get(), reinterpret_cast<const uint8_t*>(&record), 1);
    record.message = 78;
    delegate->ProcessPostZqEvent(nullptr, reinterpret_cast<const uint8_t*>(&record), 1);
    delegate->ProcessPostZqEvent(nullptr, nullptr, 1);   // nothing to post

    const auto& first = VZqScheduler::sInstance->GetProcess(1)->eventQueue->GetEvents();
    const auto& second = VZqScheduler::sInstance->GetProcess(2)->eventQueue->GetEvents();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second.front()->GetClass(), kZqClassKey);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first.front()->GetToolboxEvent(), mouse.Get());
    // The record is packed: its message is copied out, never bound where it lies.
    EXPECT_EQ(uint32_t{first.front()->GetRecord().message}, 77u);
    EXPECT_EQ(uint32_t{first.back()->GetRecord().message}, 78u);

    VZqEngineDelegate::DeInit();
    PassUntil([] { return VZqScheduler::sInstance->GetProcess(1) == nullptr && VZqScheduler::sInstance->GetProcess(2) == nullptr; });
    deinitprocesses();
    SetZqWindowRegistry(nullptr);
    VWindowMgr::Reset();
}

TEST(LegacyEngineDelegate, ColourChooserAndConverterTables)
{
    VZqEngineDelegate delegate(nullptr);
    VColorPanel::ClearAnswers();
    // The panel gets the colour's bytes in order; a confirmed choice comes back with the top byte 0.
    VColorPanel::PushAnswer(VColor(0x10, 0x20, 0x30, 0x80));
    uint32_t colour = 0xFFA0B0C0;
    const VString prompt("Pick one");
    EXPECT_TRUE(delegate.ColorChooser(colour, &prompt));
    EXPECT_EQ(colour, 0x00102030u);
    const std::vector<VString> shown = VColorPanel::GetShownPanels();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().ToUTF8(), "Pick one: #a0b0c0");   // the colour proposed
    // Cancelled, or no answer at all: the colour stays.
    VColorPanel::PushAnswer(std::nullopt);
    EXPECT_FALSE(delegate.ColorChooser(colour, nullptr));
    EXPECT_FALSE(delegate.ColorChooser(colour, nullptr));
    EXPECT_EQ(colour, 0x00102030u);

    pelm::ConverterTables tables;
    ASSERT_TRUE(delegate.GetConverterData(0, tables));
    EXPECT_EQ(tables.fKind, 1);
    for (const uint8_t* table : tables.fTables)
        EXPECT_NE(table, nullptr);
    pelm::ConverterTables none;
    EXPECT_FALSE(delegate.GetConverterData(9999, none));
    EXPECT_EQ(none.fKind, 0);
}
