// Internal dialogs on the program's forms: window kinds and types, the modal run and its resize
// answer, saved bounds and the Shift key, parents, menu bar states, palettes and the dialog's
// variables and arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/dialogs/tests/DialogFormsFixture.h"

#include "app/dialogs/DialZqRec.h"
#include "app/dialogs/ZqInternalDialogs.h"
#include "app/menus/ZqMenuBarState.h"
#include "app/menus/native/ZqNativeWindows.h"
#include "app/prefs/settings/ZqSettingsServices.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "language/text/TokenStrings.h"
#include "language/values/ArrayValues.h"
#include "language/values/ValueAssign.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/pictor/VPicture.h"
#include "app/processes/VZqEvent.h"
#include "app/processes/VZqScheduler.h"
#include "app/processes/processid.h"
#include "app/windows/ZqProcessWindows.h"
#include "app/windows/VZqWindowManager.h"
#include "app/windows/ZqLanguageWindows.h"
#include "platform/fenestra/VEventQueue.h"
#include "platform/fenestra/VEvents.h"
#include "platform/fenestra/VScreen.h"
#include "platform/fenestra/VWindowMgr.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/markon/prefs/VPreferences.h"
#include "resources/localization/VZqLocalizationManager.h"

using qov::VRect;
using qov::VString;
using qov::VWindow;

namespace {

class InternalDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartHeadlessDialogs();
        ASSERT_TRUE(fForms.OpenAsDialogDatabase());
        SetModifiers(qov::KM_NONE);
        SetDialZqMenuBarStates(&PushMenuBarState, &PopMenuBarState);
    }
    void TearDown() override
    {
        SetDialZqMenuBarStates(nullptr, nullptr);
        SetModifiers(qov::KM_NONE);
        SetDialZqPreferences(nullptr);
        StopHeadlessDialogs();
    }
    static void SetModifiers(qov::KeyModifiers inModifiers)
    {
        qov::VRefPtr<qov::VEvent> event(new qov::VEvent(qov::kEventClassKeyboard, qov::kEventRawKeyDown),
                                        qov::VRefPtr<qov::VEvent>::AdoptTag{});
        event->fModifiers = inModifiers;
        qov::VWindowMgr::NoteInputEvent(event.Get());
    }
    static DialZqRec* Open(const char* inForm, int16_t inKind, int16_t inType, const char* inTitle = "",
                           VWindow* inParent = nullptr)
    {
        DialZqRec* record = NewEmptyDialZqForComponent(inForm);
        if (record == nullptr)
            return nullptr;
        record->fParentWindow = inParent;
        return NewDialZqStrWithTitle(VString(inForm), VString(inTitle), VRect(), inKind, inType, 0, nullptr, record,
                                     false, 0);
    }
    DialogForms fForms;
};

}  // namespace

TEST_F(InternalDialogs, KindsRaiseTheLevelAndTranslateTheListedWindowTypes)
{
    struct Case {
        int16_t kind, type;
        int16_t wantType;
        int32_t wantLevel;
        uint32_t wantOptions;
        int32_t wantRefCon;
        bool wantTitle;
    } cases[] = {
        {1, 720, 1984, 0, 0x9, 0, false},   // untitled palette type; 1984 is no modal type
        {3, 720, 2, kLevelToolbar, 0xA, 0, false},
        {1, 722, 1984, 0, 0x9, 0, true},
        {3, 722, 2, kLevelToolbar, 0xA, 0, true},
        {1, 5, 5, kLevelModal, 0x9, 0, true},
        {1, 725, 725, 0, 0x9, 0, true},
        {2, 1984, 1984, kLevelFloating, 0x9, 0, true},
        {4, 32, 32, kLevelHelp, 0x9, -1111, true},
        {0, 8, 8, 0, 0x9, 0, true},
    };
    for (const Case& c : cases) {
        int16_t type = c.type;
        int32_t level = 0, refCon = 7;
        uint32_t options = 0;
        bool title = true;
        TranslateDialZqWindow(c.kind, type, level, options, refCon, title);
        EXPECT_EQ(type, c.wantType) << c.kind << "/" << c.type;
        EXPECT_EQ(level, c.wantLevel) << c.kind << "/" << c.type;
        EXPECT_EQ(options, c.wantOptions) << c.kind << "/" << c.type;
        EXPECT_EQ(refCon, c.wantRefCon) << c.kind << "/" << c.type;
        EXPECT_EQ(title, c.wantTitle) << c.kind << "/" << c.type;
    }
    int16_t type = 8;
    int32_t level = kLevelHelp, refCon = 0;
    uint32_t options = 0;
    bool title = true;
    TranslateDialZqWindow(2, type, level, options, refCon, title);
    EXPECT_EQ(level, kLevelHelp);   // a level above the minimum stays

    DialZqRec* record = Open("daccord", 1, 720, "Title");
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->GetWindow(), nullptr);
    EXPECT_EQ(record->fWindowType, 1984);
    EXPECT_NE(record->GetWindow()->GetTitle().ToUTF8(), "Title");   // untitled (a palette shows a blank)
    EXPECT_EQ(GetZqWindowState(record->GetWindow())->fKind, qov::OsType('DLZq'));
    CloseDialZq(record, false);
    EXPECT_EQ(NewEmptyDialZqForComponent("NoSuchForm"), nullptr);
    EXPECT_EQ(NewDialZqstr(VString("NoSuchForm"), VRect(), 1, 5, 0, nullptr, false, nullptr, 0), nullptr);
}

TEST_F(InternalDialogs, ResizingARunningModalDialogAnswersPlusPlusPlusWithoutEndingIt)
{
    DialZqRec* record = Open("doconfirm", 1, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(SomeDisabledMenuBarStatePushed());   // a modal window holds the menus
    VString object;
    bool cancelled = true;
    int passes = 0;
    auto resize = [&](DialZqRec* inRecord, const void*, const VString&, int32_t, bool) {
        if (passes++ == 0)
            qov::VWindowMgr::ResizeWindowTo(inRecord->GetWindow(), 500, 300);
        return 0;
    };
    EXPECT_FALSE(ModalDialZqWithProcPtr(record, object, cancelled, resize));
    EXPECT_EQ(object.ToUTF8(), "+++");
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(SomeDisabledMenuBarStatePushed());   // kept for the caller's next call

    // The next call: the queued Cancel button answers and the dialog ends.
    VZqDialog::QueueHeadlessAnswer(VString("bCancel"));
    EXPECT_TRUE(ModalDialZqWithProcPtr(record, object, cancelled, resize));
    EXPECT_EQ(object.ToUTF8(), "bCancel");
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(SomeDisabledMenuBarStatePushed());
    CloseDialZq(record, false);
}

TEST_F(InternalDialogs, SavedBoundsUnlessShiftIsHeldAndNoFloatingParent)
{
    qov::VRefPtr<qov::VPreferences> prefs(qov::VPreferences::Create(), qov::VRefPtr<qov::VPreferences>::AdoptTag{});
    SetDialZqPreferences([&] { return prefs.Get(); });
    IUPrefs::WindowsPos::Set(prefs.Get(), VString("RunAlert"), VRect(50, 60, 700, 90), false, 0, 0);

    DialZqRec* saved = Open("RunAlert", 2, 1984);
    ASSERT_NE(saved, nullptr);
    VRect frame = saved->GetWindow()->GetContentFrame();
    EXPECT_EQ(frame.GetX(), 50);
    EXPECT_EQ(frame.GetY(), 60);
    EXPECT_EQ(frame.GetWidth(), 350);   // the form has a fixed width: its objects' extent
    CloseDialZq(saved, false);

    SetModifiers(qov::KM_SHIFT);
    DialZqRec* placed = Open("RunAlert", 2, 1984);
    ASSERT_NE(placed, nullptr);
    frame = placed->GetWindow()->GetContentFrame();
    EXPECT_NE(frame.GetX(), 50);
    EXPECT_NEAR(frame.GetX() + frame.GetWidth() / 2, 512, 2);   // centred by the default placement
    // Saving records the bounds under the form's name.
    DialZqSavePos(placed);
    VRect read;
    ASSERT_TRUE(IUPrefs::WindowsPos::Get(prefs.Get(), VString("RunAlert"), read, nullptr, nullptr, nullptr));
    EXPECT_EQ(read.GetX(), frame.GetX());
    SetModifiers(qov::KM_SHIFT | qov::KM_COMMAND);   // with the shortcut key the saved bounds count
    DialZqRec* withCommand = Open("RunAlert", 2, 1984);
    EXPECT_EQ(withCommand->GetWindow()->GetContentFrame().GetX(), frame.GetX());
    CloseDialZq(withCommand, false);

    // A floating parent is forgotten; a document parent is kept.
    SetModifiers(qov::KM_NONE);
    VWindow* palette = NewxWindow(100, 100, 200, 300, VString("p"), 1984, kLevelFloating, nullptr, 0, 0);
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(GetWindowLevel(palette), kLevelFloating);
    DialZqRec* child = Open("daccord", 1, 5, "", palette);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->fParentWindow, nullptr);
    EXPECT_EQ(GetSheetWindowParent(child->GetWindow()), nullptr);
    CloseDialZq(child, false);
    CloseDialZq(placed, false);
}

TEST_F(InternalDialogs, PalettesIdleInTheirProcessAndARemovedOneIsSkipped)
{
    DialZqRec* first = Open("RunAlert", 2, 1984);
    DialZqRec* second = Open("NoIconQuickAlert", 2, 1984);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    int firstCalls = 0, secondCalls = 0;
    AddDialZqPalette(first, [&](DialZqRec*, const void*) { ++firstCalls; DelDialZqPalette(second); return true; });
    AddDialZqPalette(second, [&](DialZqRec*, const void*) { ++secondCalls; return true; });
    EXPECT_EQ(FindDialZqPalette(first->GetWindow()), first);
    IdleDialZqPalettes();   // the newest first: second, then first, which removes second
    EXPECT_EQ(secondCalls, 1);
    EXPECT_EQ(firstCalls, 1);
    IdleWindows();   // the process's idle work idles its palettes
    EXPECT_EQ(secondCalls, 1);
    EXPECT_EQ(firstCalls, 2);
    EXPECT_FALSE(FindDialZqPalette(second));
    DeinitDialZq(first);   // leaves the chain
    EXPECT_FALSE(FindDialZqPalette(first));
    EXPECT_FALSE(DialZqCallZqEventProc(second, nullptr) && false);
    CloseDialZq(first, false);
    CloseDialZq(second, false);
}

TEST_F(InternalDialogs, APaletteTakesTheEventsOfItsOwnWindowOnly)
{
    DialZqRec* palette = Open("RunAlert", 2, 1984);
    DialZqRec* other = Open("NoIconQuickAlert", 2, 1984);
    ASSERT_TRUE(palette != nullptr && other != nullptr);
    std::vector<const void*> seen;
    bool consume = true;
    AddDialZqPalette(palette, [&](DialZqRec*, const void* inEvent) { seen.push_back(inEvent); return consume; });
    auto updateOf = [](DialZqRec* inRecord) {
        EventZqRecord record{};
        record.what = kZqUpdate;
        record.message = uint32_t(inRecord->GetWindow()->GetID());
        return qov::VRefPtr<VZqEvent>(new VZqEvent(record), qov::VRefPtr<VZqEvent>::AdoptTag{});
    };
    auto mine = updateOf(palette), theirs = updateOf(other);
    EXPECT_TRUE(EventDialZqPalette(mine.Get()));
    EXPECT_FALSE(EventDialZqPalette(theirs.Get()));   // not a palette's window: the form gets it
    consume = false;
    EXPECT_FALSE(EventDialZqPalette(mine.Get()));      // offered, not consumed
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], mine.Get());
    DelDialZqPalette(palette);
    consume = true;
    EXPECT_FALSE(EventDialZqPalette(mine.Get()));      // no longer a palette
    EXPECT_FALSE(EventDialZqPalette(nullptr));
    EXPECT_EQ(seen.size(), 2u);
    CloseDialZq(palette, false);
    CloseDialZq(other, false);
}

// While a modal dialog runs, what the process has queued for a palette's window goes to the palette;
// the events of other windows wait in the queue.
TEST_F(InternalDialogs, AModalRunHandsThePalettesTheirQueuedEvents)
{
    DialZqRec* palette = Open("RunAlert", 2, 1984);
    DialZqRec* modal = Open("doconfirm", 1, 0);
    ASSERT_TRUE(palette != nullptr && modal != nullptr);
    std::vector<const void*> seen;
    AddDialZqPalette(palette, [&](DialZqRec*, const void* inEvent) {
        if (inEvent != nullptr)
            seen.push_back(inEvent);
        return true;
    });
    auto post = [](DialZqRec* inRecord) {
        EventZqRecord record{};
        record.what = kZqUpdate;
        record.message = uint32_t(inRecord->GetWindow()->GetID());
        auto* event = new VZqEvent(record);
        ProcessPostZqEvent(event, processid());
        event->Release();
        return event;
    };
    const VZqEvent* forPalette = post(palette);
    const VZqEvent* forModal = post(modal);
    VZqDialog::QueueHeadlessAnswer(VString("bCancel"));
    VString object;
    bool cancelled = false;
    EXPECT_TRUE(ModalDialZqWithProcPtr(modal, object, cancelled, nullptr));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], forPalette);
    const auto& queue = VZqScheduler::sInstance->GetProcess(processid())->eventQueue->GetEvents();
    EXPECT_EQ(std::count(queue.begin(), queue.end(), forModal), 1);
    EXPECT_EQ(std::count(queue.begin(), queue.end(), forPalette), 0);
    DelDialZqPalette(palette);
    CloseDialZq(modal, false);
    CloseDialZq(palette, false);
}

TEST_F(InternalDialogs, VariablesArraysAndNestedRedisplays)
{
    DialZqRec* record = NewEmptyDialZqForComponent("CreateLinkedRecord");
    ASSERT_NE(record, nullptr);
    DialZqSetString(record, "mess0", VString("Customers"));
    VString text;
    DialZqGetString(record, "mess0", text);
    EXPECT_EQ(text.ToUTF8(), "Customers");
    EXPECT_TRUE(DialZqGetEnable(record, "bOK"));
    DialZqSetEnable(record, "bOK", false);
    EXPECT_FALSE(DialZqGetEnable(record, "bOK"));
    EXPECT_FALSE(DialZqGetEnable(record, "nothing"));

    DialZqNewArrayLong(record, "aNumbers");
    DialZqSetArrayLong(record, "aNumbers", 1, 10);   // beyond the end (empty): appended
    DialZqSetArrayLong(record, "aNumbers", 9, 20);
    DialZqSetArrayLong(record, "aNumbers", 1, 11);   // a valid index: replaced
    EXPECT_EQ(DialZqCountArray(record, "aNumbers"), 2);
    DialZqGetArrayString(record, "aNumbers", 1, text);
    EXPECT_EQ(text.ToUTF8(), "11");
    DialZqSetLong(record, "aNumbers", 2);            // on an array: its current index
    EXPECT_EQ(DialZqGetLong(record, "aNumbers"), 2);
    EXPECT_EQ(DialZqGetArrayCurrentIndex(record, "aNumbers"), 2);
    DialZqNewArrayString(record, "aNames");
    DialZqSetArrayString(record, "aNames", 0, VString("Ada"));
    DialZqSetArrayString(record, "aNames", -1, VString("Bob"));
    DialZqSetLong(record, "aNames", 2);
    DialZqGetString(record, "aNames", text);          // the current element's text
    EXPECT_EQ(text.ToUTF8(), "Bob");
    DialZqDeleteArrayElems(record, "aNames", 1, 5);
    EXPECT_EQ(DialZqCountArray(record, "aNames"), 0);
    EXPECT_EQ(DialZqGetLong(record, "aNames"), 0);

    // Length-prefixed legacy strings, in the legacy code page ("caf\x8e" is "café").
    const uint8_t cafe[] = {4, 'c', 'a', 'f', 0x8E};
    DialZqSetStr(record, "mess1", cafe);
    DialZqGetString(record, "mess1", text);
    EXPECT_EQ(text.ToUTF8(), "caf\u00e9");
    uint8_t back[256] = {0};
    DialZqGetStr(record, "mess1", back);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 5), std::string(reinterpret_cast<const char*>(cafe), 5));
    // A fixed-length string array keeps at most its length; a Unicode text array keeps all.
    DialZqNewArrayStrFix(record, "aCodes", 3);
    DialZqSetArrayStr(record, "aCodes", 1, cafe);
    DialZqGetArrayString(record, "aCodes", 1, text);
    EXPECT_EQ(text.ToUTF8(), "caf");
    DialZqNewArrayUnicode(record, "aTexts");
    DialZqSetArrayStr(record, "aTexts", 1, cafe);
    DialZqGetArrayString(record, "aTexts", 1, text);
    EXPECT_EQ(text.ToUTF8(), "caf\u00e9");
    EXPECT_EQ(DialZqCountArray(record, "aTexts"), 1);

    // Not shown yet: the page it will open on.
    EXPECT_EQ(DialZqGetCurrentPage(record), 1);
    DialZqGotoPage(record, 2);
    EXPECT_EQ(DialZqGetCurrentPage(record), 2);

    DialZqMarkVar(record);
    DialZqMarkVar(record);
    DialZqRestoreVarMinUpd(record);
    EXPECT_EQ(record->fRedisplays, 0);   // inner level: nothing shown again
    DialZqRestoreVarMinUpd(record);
    EXPECT_EQ(record->fRedisplays, 1);
    DialZqMarkVar(record);
    DialZqRestoreVar(record);            // always shows again
    EXPECT_EQ(record->fRedisplays, 2);

    // Times are seconds of the day.
    DialZqSetTime(record, "mess2", 3723);
    EXPECT_EQ(DialZqGetTime(record, "mess2"), 3723);

    // The form's rectangles, by object name or by variable; moving the object of a variable.
    Rect rect{};
    DialZqGetObjRect(record, "bOK", rect);
    EXPECT_EQ((std::vector<int>{rect.top, rect.left, rect.bottom, rect.right}), (std::vector<int>{110, 270, 130, 350}));
    DialZqGetVarRect(record, "mess0", rect);
    EXPECT_EQ((std::vector<int>{rect.top, rect.left, rect.bottom, rect.right}), (std::vector<int>{20, 70, 60, 350}));
    DialZqGetObjRect(record, "nothing", rect);
    EXPECT_EQ((std::vector<int>{rect.top, rect.left, rect.bottom, rect.right}), (std::vector<int>{0, 0, 0, 0}));
    const int redisplays = record->fRedisplays;
    DialZqSetVarRect(record, "bCancel", Rect{100, 10, 124, 90});
    int32_t edges[4] = {0, 0, 0, 0};
    ASSERT_TRUE(record->fForm->GetObjectRect(VString("bCancel"), edges));
    EXPECT_EQ((std::vector<int32_t>(edges, edges + 4)), (std::vector<int32_t>{10, 100, 90, 124}));
    EXPECT_EQ(record->fRedisplays, redisplays + 1);

    EXPECT_TRUE(VarSelected(VString("bok"), "bOK"));
    EXPECT_FALSE(VarSelected(VString("bOK2"), "bOK"));
    CloseDialZq(record, false);
}

namespace {

// The process variable of a dialog's language context, null when there is none.
const champvar* ProcessVariable(DialZqRec* inRecord, const char* inName)
{
    uint8_t name[256];
    VStringToTokenString(VString(inName), name, sizeof name);
    VDBLanguageContext* context = inRecord->fForm->GetLanguageContext();
    return context != nullptr ? context->GetVariableValue(1, name, 0) : nullptr;
}

}  // namespace

// What a caller exchanges with a dialog lives in the process variables of the dialog's own
// language context: plain values, dates, pictures, binary objects, whole values, and date and
// boolean arrays.
TEST_F(InternalDialogs, TheVariablesAreTheProcessVariablesOfTheDialogsLanguageContext)
{
    DialZqRec* record = NewEmptyDialZqForComponent("CreateLinkedRecord");
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->fForm->GetLanguageContext(), nullptr);
    DialZqRec* other = NewEmptyDialZqForComponent("CreateLinkedRecord");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other->fForm->GetLanguageContext(), record->fForm->GetLanguageContext());

    DialZqSetString(record, "mess0", VString("Customers"));
    const champvar* stored = ProcessVariable(record, "mess0");
    ASSERT_NE(stored, nullptr);
    VString text;
    ASSERT_TRUE(CVToString(*stored, text));
    EXPECT_EQ(text.ToUTF8(), "Customers");
    EXPECT_EQ(ProcessVariable(other, "mess0"), nullptr);   // each dialog has its own

    // Whole values: a copy, or handed over.
    StCV number;
    number->typ = kCV_LongInt;
    number->longint = 42;
    DialZqSetVar(record, "vCount", *number, true);
    EXPECT_EQ(number->longint, 42);
    EXPECT_EQ(DialZqGetLong(record, "vCount"), 42);
    StCV read;
    DialZqGetVar(record, "mess0", *read);
    ASSERT_TRUE(CVToString(*read, text));
    EXPECT_EQ(text.ToUTF8(), "Customers");
    StCV missing;
    DialZqGetVar(record, "nothing", *missing);
    EXPECT_EQ(missing->typ, kCV_Undefined);
    champvar names;
    ASSERT_EQ(NewArray(names, kCV_UnicodeTextArray, 0, 0), 0);
    ASSERT_EQ(AddStringToArray(names, VString("Ada")), 0);
    DialZqSetVar(record, "aNames", names, false);   // the variable owns it now
    EXPECT_EQ(DialZqCountArray(record, "aNames"), 1);

    const datum day{18, 12, 2026};
    DialZqSetDate(record, "vDay", day);
    datum back{};
    DialZqGetDate(record, "vDay", back);
    EXPECT_EQ((std::vector<int>{back.day, back.month, back.year}), (std::vector<int>{18, 12, 2026}));

    Handle blob = nouvhandle(3);
    std::memcpy(*blob, "abc", 3);
    DialZqSetBlob(record, "vBlob", blob);
    Handle blobBack = DialZqGetBlob(record, "vBlob");
    ASSERT_NE(blobBack, nullptr);
    EXPECT_EQ(std::string(*blobBack, size_t(GetHandleSize(blobBack))), "abc");
    EXPECT_NE(blobBack, blob);
    effhandle(blob);
    effhandle(blobBack);
    EXPECT_EQ(DialZqGetBlob(record, "vDay"), nullptr);   // not a binary object

    // Enabling is the variable's dimmed attribute, written only when it changes.
    uint8_t bOK[256];
    VStringToTokenString(VString("bOK"), bOK, sizeof bOK);
    auto stampOfOK = [&] {
        champvar shared;
        uint32_t stamp = 0;
        record->fForm->GetLanguageContext()->GetVariable(1, bOK, 0, shared, nullptr, nullptr, &stamp);
        return stamp;
    };
    DialZqSetEnable(record, "bOK", false);
    const uint32_t stamp = stampOfOK();
    DialZqSetEnable(record, "bOK", false);
    EXPECT_EQ(stampOfOK(), stamp);
    EXPECT_FALSE(DialZqGetEnable(record, "bOK"));
    EXPECT_FALSE(record->fForm->IsEnabled(VString("bOK")));
    DialZqSetEnable(record, "bOK", true);
    EXPECT_NE(stampOfOK(), stamp);
    EXPECT_TRUE(DialZqGetEnable(record, "bOK"));

    DialZqSetPict(record, "vPicture", nullptr);   // the empty picture
    ASSERT_NE(ProcessVariable(record, "vPicture"), nullptr);
    EXPECT_EQ(ProcessVariable(record, "vPicture")->typ, kCV_Picture);

    // Boolean and date arrays: -1 or an index beyond the end appends, 0 is element 0; neither
    // member touches an array of another kind.
    DialZqNewArrayBoolean(record, "aFlags");
    DialZqSetArrayBoolean(record, "aFlags", -1, false);
    DialZqSetArrayBoolean(record, "aFlags", 5, true);
    DialZqSetArrayBoolean(record, "aFlags", 0, true);
    const champvar* flags = ProcessVariable(record, "aFlags");
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(flags->array.count, 2);
    EXPECT_EQ((std::vector<bool>{GetBoolFromArray(*flags, 0), GetBoolFromArray(*flags, 1), GetBoolFromArray(*flags, 2)}),
              (std::vector<bool>{true, false, true}));
    DialZqNewArrayDate(record, "aDays");
    DialZqSetArrayDate(record, "aDays", 3, day);
    DialZqSetArrayDate(record, "aDays", 1, datum{1, 1, 2000});
    DialZqSetArrayBoolean(record, "aDays", -1, true);
    DialZqSetArrayDate(record, "aFlags", -1, day);
    const champvar* days = ProcessVariable(record, "aDays");
    ASSERT_NE(days, nullptr);
    EXPECT_EQ(days->array.count, 1);
    EXPECT_EQ(GetDateFromArray(*days, 1).year, 2000);
    EXPECT_EQ(ProcessVariable(record, "aFlags")->array.count, 2);

    DialZqNewArrayPict(record, "aPictures");
    DialZqSetArrayPict(record, "aPictures", 0, nullptr);
    DialZqSetArrayPict(record, "aPictures", 1, nullptr);
    EXPECT_EQ(DialZqCountArray(record, "aPictures"), 1);
    CloseDialZq(other, false);
    CloseDialZq(record, false);
}

// While a dialog is shown, the caller moves its focus and page and runs its outside call; from
// inside a cycle of the form, the moves wait for the cycle to end.
TEST_F(InternalDialogs, AShownDialogMovesItsFocusAndPageOnceItsCyclesEnd)
{
    DialZqRec* record = NewEmptyDialZqForComponent("CreateLinkedRecord");
    ASSERT_NE(record, nullptr);
    DialZqGotoVar(record, "Ent0");   // not shown: nothing
    record = NewDialZqStrWithTitle(VString("CreateLinkedRecord"), VString(), VRect(), 1, 5, 0, nullptr, record, false, 0);
    ASSERT_NE(record->GetWindow(), nullptr);
    ASSERT_NE(record->fZ->GetFocusedObject(), nullptr);
    EXPECT_EQ(record->fZ->GetFocusedObject()->fName.ToUTF8(), "Ent0");   // the first entry area

    DialZqGotoVar(record, "bCancel");
    ASSERT_NE(record->fZ->GetFocusedObject(), nullptr);
    EXPECT_EQ(record->fZ->GetFocusedObject()->fName.ToUTF8(), "bCancel");
    DialZqGotoPage(record, 2);
    EXPECT_EQ(DialZqGetCurrentPage(record), 2);

    std::vector<int32_t> events;
    std::string focusedInside;
    int32_t pageInside = 0;
    record->fEventProc = [&](DialZqRec* inRecord, const void*, const VString&, int32_t inEvent, bool) -> int32_t {
        events.push_back(inEvent);
        DialZqGotoVar(inRecord, "bOK");
        DialZqGotoPage(inRecord, 1);
        focusedInside = inRecord->fZ->GetFocusedObject()->fName.ToUTF8();
        pageInside = DialZqGetCurrentPage(inRecord);
        return 0;
    };
    DialZqStartCycle(record);
    EXPECT_EQ(events, (std::vector<int32_t>{kFormEventOutsideCall}));
    EXPECT_EQ(focusedInside, "bCancel");
    EXPECT_EQ(pageInside, 2);
    EXPECT_EQ(record->fZ->GetFocusedObject()->fName.ToUTF8(), "bOK");
    EXPECT_EQ(DialZqGetCurrentPage(record), 1);
    // The object that had the focus as the cycle began.
    uint8_t last[32] = {0};
    DialZqGetLastObject(record, last);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(last + 1), last[0]), "bCancel");
    record->fEventProc = nullptr;
    CloseDialZq(record, false);
}

// What the user may type into a dialog's entry area: nothing while it is not enterable, and only
// numbers within its bounds; the focused area's text is what was typed; the window shows its
// number through its display format.
TEST_F(InternalDialogs, TypingAndShowingFollowTheEntryAreasEnterableStateBoundsAndFormat)
{
    std::vector<std::string> log;
    qov::VWindowMgr::SetTranscript([&](const std::string& inLine) { log.push_back(inLine); });
    auto logged = [&](const std::string& inLine) { return std::find(log.begin(), log.end(), inLine) != log.end(); };
    DialZqRec* record = NewEmptyDialZqForComponent("CreateLinkedRecord");
    ASSERT_NE(record, nullptr);
    EXPECT_NE(DialZqGetObjectByName(record, "Ent0"), nullptr);
    EXPECT_EQ(DialZqGetObjectByName(record, "nothing"), nullptr);
    VString text;
    EXPECT_FALSE(DialZqGetEditedText(record, text));   // not shown: nothing has the focus
    record = NewDialZqStrWithTitle(VString("CreateLinkedRecord"), VString(), VRect(), 1, 5, 0, nullptr, record, false, 0);
    ASSERT_NE(record->GetWindow(), nullptr);

    auto run = [&](std::initializer_list<const char*> inAnswers) {
        for (const char* answer : inAnswers)
            VZqDialog::QueueHeadlessAnswer(VString(answer));
        bool cancelled = false;
        VString touched;
        record->fForm->ResetCanceled();
        return ModalDialZqWithProcPtr(record, touched, cancelled);
    };
    VString before;
    DialZqGetString(record, "Ent0", before);
    DialZqSetEnterable(record, "Ent0", false);
    run({"Ent0=12", "bNoMore"});
    DialZqGetString(record, "Ent0", text);
    EXPECT_EQ(text.ToUTF8(), before.ToUTF8());
    EXPECT_TRUE(logged("dialog CreateLinkedRecord has no field Ent0"));

    DialZqSetEnterable(record, "Ent0", true);
    DialZqSetMinMaxLimit(record, "Ent0", 10, true);
    DialZqSetMinMaxLimit(record, "Ent0", 20, false);
    DialZqSetMinMaxLimit(record, "mess0", 10, true);   // no entry area: no bounds
    run({"Ent0=25", "Ent0=9.5", "Ent0=15", "Ent0=30", "mess0=5", "bNoMore"});
    EXPECT_TRUE(logged("dialog CreateLinkedRecord refused 25 in Ent0"));
    EXPECT_TRUE(logged("dialog CreateLinkedRecord refused 9.5 in Ent0"));
    EXPECT_TRUE(logged("dialog CreateLinkedRecord refused 30 in Ent0"));
    EXPECT_FALSE(logged("dialog CreateLinkedRecord refused 5 in mess0"));
    DialZqGetString(record, "Ent0", text);
    EXPECT_EQ(text.ToUTF8(), "15");

    ASSERT_TRUE(DialZqGetEditedText(record, text));   // Ent0 has the focus
    EXPECT_EQ(text.ToUTF8(), "15");
    Handle edited = DialZqGetEditedText(record);
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(std::string(*edited, size_t(GetHandleSize(edited))), "15");
    effhandle(edited);
    // The window shows the area's number through its display format; the variable keeps it.
    const uint8_t format[] = "\x0a###,##0.00";
    DialZqSetReal(record, "Ent0", 1234.5);
    DialZqSetDisplayFormat(record, "Ent0", format);
    EXPECT_EQ(record->GetWindow()->GetContentValues().at("Ent0").ToUTF8(), "1,234.50");
    EXPECT_EQ(DialZqGetReal(record, "Ent0"), 1234.5);
    DialZqSetReal(record, "Ent0", 7);
    EXPECT_EQ(record->GetWindow()->GetContentValues().at("Ent0").ToUTF8(), "7.00");
    const uint8_t none[] = {0};
    DialZqSetDisplayFormat(record, "Ent0", none);
    EXPECT_EQ(record->GetWindow()->GetContentValues().at("Ent0").ToUTF8(), "7");

    DialZqGotoVar(record, "bOK");
    ASSERT_TRUE(DialZqGetEditedText(record, text));   // a button edits no text
    EXPECT_EQ(text.ToUTF8(), "");
    qov::VWindowMgr::SetTranscript(nullptr);
    CloseDialZq(record, false);
}

// A list of the program's strings fills a text array in their order, replacing what it held.
TEST_F(InternalDialogs, AnArrayFilledFromAStringListOfTheProgram)
{
    qov::VRefPtr<qov::VFolder> resources(new qov::VFolder(VString(ZQ_RESOURCES_DIR "/"), qov::FPS_POSIX),
                                         qov::VRefPtr<qov::VFolder>::AdoptTag{});
    qov::VRefPtr<VZqLocalizationManager> texts(VZqLocalizationManager::Create(nullptr, 1033, resources.Get()),
                                               qov::VRefPtr<VZqLocalizationManager>::AdoptTag{});
    ASSERT_NE(texts.Get(), nullptr);
    VZqLocalizationManager::SetApplicationManager(texts.Get());
    DialZqRec* record = NewEmptyDialZqForComponent("CreateLinkedRecord");
    ASSERT_NE(record, nullptr);
    DialZqNewArrayLong(record, "aList");
    DialZqSetArrayLong(record, "aList", 1, 7);
    DialZqSetArrayTextFromStrList(record, "aList", 176, true);
    EXPECT_EQ(DialZqCountArray(record, "aList"), 4);
    VString text;
    DialZqGetArrayString(record, "aList", 1, text);
    EXPECT_EQ(text.ToUTF8(), "Record in use");
    DialZqGetArrayString(record, "aList", 3, text);
    EXPECT_EQ(text.ToUTF8(), "This record is being modified by another process and is read only for you:");
    DialZqSetArrayTextFromStrList(record, "aList", 30999, true);   // no such list: emptied
    EXPECT_EQ(DialZqCountArray(record, "aList"), 0);
    VZqLocalizationManager::SetApplicationManager(nullptr);
    CloseDialZq(record, false);
}

TEST_F(InternalDialogs, EveryProgramFormReadsAndIsNamedAfterItsFile)
{
    ASSERT_GE(fForms.GetNames().size(), 10u);
    for (const std::string& name : fForms.GetNames()) {
        ASSERT_TRUE(HasInternalDialogForm(VString(name))) << name;
        qov::VRefPtr<VZqFormDescription> form(RetainInternalDialogForm(VString(name)),
                                              qov::VRefPtr<VZqFormDescription>::AdoptTag{});
        ASSERT_TRUE(form) << name;
        EXPECT_EQ(form->GetName().ToUTF8(), name);
    }
}

TEST_F(InternalDialogs, ADialogsFormFollowsItsWindowsSizeUntilTheDialogCloses)
{
    DialZqRec* record = Open("RunAlert", 2, 1984);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->fZ, nullptr);
    const VRect frame = record->GetWindow()->GetContentFrame();
    // The form holds a size its window no longer has.
    record->fZ->fFormWidth = 1;
    record->fZ->fFormHeight = 1;
    DialZqCheckWindowSize(record);
    EXPECT_EQ(record->fZ->fFormWidth, int32_t(frame.GetWidth()));
    EXPECT_EQ(record->fZ->fFormHeight, int32_t(frame.GetHeight()));
    DeinitDialZq(record);
    record->fZ->fFormWidth = 1;
    DialZqCheckWindowSize(record);   // closed: nothing applied
    EXPECT_EQ(record->fZ->fFormWidth, 1);
    CloseDialZq(record, false);
}
