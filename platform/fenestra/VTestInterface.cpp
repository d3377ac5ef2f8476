// The test interface and the scenario runner.
#include "platform/fenestra/VTestInterface.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/fenestra/VEventQueue.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VScreen.h"
#include "platform/fenestra/VWindowMgr.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONImporter.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONWriter.h"

namespace qov {

namespace {

void Post(VEvent* inEvent)
{
    inEvent->fTicks = VWindowMgr::GetTicks();
    VEventQueue::Get()->PostEvent(inEvent);
    inEvent->Release();
}

std::string Num(Real inValue)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", inValue);
    return text;
}

std::string RectJSON(const VRect& inRect)
{
    return "[" + Num(inRect.GetX()) + "," + Num(inRect.GetY()) + "," + Num(inRect.GetWidth()) + "," +
           Num(inRect.GetHeight()) + "]";
}

std::string Quoted(const VString& inText)
{
    VString quoted;
    VJSONWriter::AppendQuotedString(inText, quoted);
    return quoted.ToUTF8();
}

const char* ClassName(EWindowClass inClass)
{
    switch (inClass) {
        case WC_Alert: return "alert";
        case WC_MovableAlert: return "movableAlert";
        case WC_Modal: return "modal";
        case WC_MovableModal: return "movableModal";
        case WC_Floating: return "floating";
        case WC_Document: return "document";
        case WC_Utility: return "utility";
        case WC_Help: return "help";
        case WC_Sheet: return "sheet";
        case WC_Toolbar: return "toolbar";
        case WC_Plain: return "plain";
        case WC_SheetAlert: return "sheetAlert";
        case WC_Overlay: return "overlay";
    }
    return "unknown";
}

const char* BandName(EWindowBand inBand)
{
    switch (inBand) {
        case WB_Document: return "document";
        case WB_Floating: return "floating";
        case WB_Modal: return "modal";
        case WB_Utility: return "utility";
    }
    return "unknown";
}

EWindowClass ClassFromName(const std::string& inName)
{
    for (sLONG c = 1; c <= sLONG(WC_Overlay); ++c)
        if (inName == ClassName(EWindowClass(c)))
            return EWindowClass(c);
    return EWindowClass(0);
}

// A command identifier from its four characters, padded with spaces ("new" gives 'new ').
OsType CommandIDFromText(const std::string& inText)
{
    OsType id = 0;
    for (size_t i = 0; i < 4; ++i)
        id = (id << 8) | uint8_t(i < inText.size() ? inText[i] : ' ');
    return id;
}

}  // namespace

void VTestInterface::InjectMouse(sLONG inKind, Real inX, Real inY, KeyModifiers inModifiers)
{
    auto* event = new VEvent(kEventClassMouse, inKind);
    event->fX = inX;
    event->fY = inY;
    event->fModifiers = inModifiers;
    Post(event);
}

void VTestInterface::InjectClick(Real inX, Real inY, KeyModifiers inModifiers)
{
    InjectMouse(kEventMouseDown, inX, inY, inModifiers);
    InjectMouse(kEventMouseUp, inX, inY, inModifiers);
}

void VTestInterface::InjectKey(sLONG inKind, const VString& inText, KeyCode inKeyCode, KeyModifiers inModifiers)
{
    auto* event = new VEvent(kEventClassKeyboard, inKind);
    event->fText = inText;
    event->fKeyCode = inKeyCode;
    event->fModifiers = inModifiers;
    Post(event);
}

void VTestInterface::InjectMenuChoice(sLONG inMenu, sLONG inItem, KeyModifiers inModifiers)
{
    auto* event = new VEvent(kEventClassCommand, kEventCommandProcess);
    event->fMenu = inMenu;
    event->fMenuItem = inItem;
    event->fModifiers = inModifiers;
    Post(event);
}

void VTestInterface::InjectMenuCommand(OsType inCommandID, KeyModifiers inModifiers)
{
    auto* event = new VEvent(kEventClassCommand, kEventCommandProcess);
    event->fCommandID = inCommandID;
    event->fModifiers = inModifiers;
    Post(event);
}

void VTestInterface::InjectText(const VString& inText)
{
    auto* event = new VEvent(kEventClassText, kEventTextInputUnicodeForKeyEvent);
    event->fText = inText;
    Post(event);
}

void VTestInterface::InjectWheel(Real inX, Real inY, Real inDeltaX, Real inDeltaY, KeyModifiers inModifiers)
{
    auto* event = new VEvent(kEventClassMouse, kEventMouseWheelMoved);
    event->fX = inX;
    event->fY = inY;
    event->fDeltaX = inDeltaX;
    event->fDeltaY = inDeltaY;
    event->fModifiers = inModifiers;
    Post(event);
}

void VTestInterface::InjectWindowEvent(VWindow* inWindow, sLONG inKind)
{
    auto* event = new VEvent(kEventClassWindow, inKind);
    event->SetWindow(inWindow);
    Post(event);
}

void VTestInterface::InjectCloseBoxClick(VWindow* inWindow)
{
    if (inWindow == nullptr)
        return;
    // The close box sits at the left of the title bar.
    const VRect structure = inWindow->GetStructureFrame();
    InjectClick(structure.GetX() + 14, structure.GetY() + 8);
}

void VTestInterface::DispatchPendingEvents()
{
    VEventQueue* queue = VEventQueue::Get();
    while (VEvent* event = queue->ReceiveNextEvent(std::chrono::milliseconds(0))) {
        VWindowMgr::DispatchEvent(event);
        event->Release();
    }
    queue->RunPendingItems(std::chrono::milliseconds(0));
}

std::string VTestInterface::ListWindowsJSON()
{
    std::string json = "[";
    bool first = true;
    for (VWindow* window : VWindowMgr::GetWindows()) {
        json += first ? "" : ",";
        first = false;
        auto flag = [](bool b) { return b ? "true" : "false"; };
        json += "{\"id\":" + std::to_string(window->GetID()) + ",\"title\":" + Quoted(window->GetTitle()) +
                ",\"class\":\"" + ClassName(window->GetClass()) + "\",\"band\":\"" + BandName(window->GetBand()) +
                "\",\"frame\":" + RectJSON(window->GetContentFrame()) + ",\"visible\":" + flag(window->IsVisible()) +
                ",\"active\":" + flag(VWindowMgr::GetActiveWindow() == window) +
                ",\"focus\":" + flag(VWindowMgr::GetUserFocusWindow() == window) +
                ",\"modal\":" + flag(VWindowMgr::GetModalWindow() == window) +
                ",\"capture\":" + flag(VWindowMgr::GetMouseCaptureWindow() == window);
        if (window->GetSheetParent() != nullptr)
            json += ",\"sheetParent\":" + std::to_string(window->GetSheetParent()->GetID());
        json += ",\"invalid\":" + RectJSON(window->GetInvalidRegion().GetBounds());
        if (!window->GetContentValues().empty()) {
            json += ",\"values\":{";
            bool firstValue = true;
            for (const auto& [name, text] : window->GetContentValues()) {
                json += (firstValue ? "" : ",") + Quoted(VString(name.c_str())) + ":" + Quoted(text);
                firstValue = false;
            }
            json += "}";
        }
        json += "}";
    }
    return json + "]";
}

// --- Scenarios

VScenario::VScenario()
{
    VWindowMgr::SetTranscript([this](const std::string& line) { fTranscript.push_back(line); });
}

VScenario::~VScenario()
{
    VWindowMgr::SetTranscript(nullptr);
    for (auto& named : fWindows)
        named.second->Release();
}

std::string VScenario::GetTranscriptText() const
{
    std::string text;
    for (const std::string& line : fTranscript)
        text += line + "\n";
    return text;
}

void VScenario::NameWindow(const std::string& inName, VWindow* inWindow)
{
    if (inWindow == nullptr)
        return;
    inWindow->Retain();
    auto found = fWindows.find(inName);
    if (found != fWindows.end()) {
        found->second->Release();
        found->second = inWindow;
    } else {
        fWindows[inName] = inWindow;
    }
}

VWindow* VScenario::FindWindow(const std::string& inName) const
{
    auto found = fWindows.find(inName);
    return found == fWindows.end() ? nullptr : found->second;
}

void VScenario::Pump()
{
    if (fPump)
        fPump();
    else
        VTestInterface::DispatchPendingEvents();
}

std::string VScenario::GetString(const VJSONObject& inStep, const char* inName)
{
    VJSONValue value = inStep.GetProperty(VString(inName));
    return value.IsString() ? value.GetString().ToUTF8() : std::string();
}

std::vector<Real> VScenario::GetNumbers(const VJSONObject& inStep, const char* inName)
{
    std::vector<Real> numbers;
    if (VJSONArray* array = inStep.GetProperty(VString(inName)).GetArray())
        for (size_t i = 0; i < array->GetCount(); ++i)
            numbers.push_back(array->GetAt(i).GetNumber());
    return numbers;
}

KeyModifiers VScenario::GetModifiers(const VJSONObject& inStep)
{
    KeyModifiers modifiers = KM_NONE;
    if (VJSONArray* array = inStep.GetProperty(VString("modifiers")).GetArray())
        for (size_t i = 0; i < array->GetCount(); ++i) {
            const std::string name = array->GetAt(i).GetString().ToUTF8();
            modifiers |= name == "command" ? KM_COMMAND : name == "shift" ? KM_SHIFT : name == "option" ? KM_OPTION
                       : name == "control" ? KM_CONTROL : KM_NONE;
        }
    return modifiers;
}

bool VScenario::Run(const std::string& inJSON)
{
    VJSONValue root;
    if (VJSONImporter::ParseString(VString(inJSON.c_str()), root) != VE_OK || !root.IsObject()) {
        AddLine("error: the scenario is not a JSON object");
        return false;
    }
    if (VJSONArray* screens = root.GetProperty(VString("screens")).GetArray()) {
        std::vector<VScreenInfo> infos;
        for (size_t i = 0; i < screens->GetCount(); ++i) {
            VJSONObject* screen = screens->GetAt(i).GetObject();
            if (screen == nullptr)
                continue;
            const std::vector<Real> frame = GetNumbers(*screen, "frame");
            if (frame.size() == 4)
                infos.push_back(VScreenInfo{VRect(frame[0], frame[1], frame[2], frame[3]),
                                            screen->GetProperty(VString("menuBar")).GetNumber()});
        }
        VScreenMgr::SetScreens(infos);
    }
    VJSONArray* steps = root.GetProperty(VString("steps")).GetArray();
    if (steps == nullptr) {
        AddLine("error: the scenario has no steps");
        return false;
    }
    for (size_t i = 0; i < steps->GetCount(); ++i) {
        VJSONObject* step = steps->GetAt(i).GetObject();
        if (step == nullptr || !_RunStep(*step)) {
            AddLine("error: step " + std::to_string(i + 1) + " could not run");
            return false;
        }
    }
    return true;
}

bool VScenario::_RunStep(const VJSONObject& inStep)
{
    const std::string action = GetString(inStep, "do");
    const std::vector<Real> at = GetNumbers(inStep, "at");
    VWindow* window = FindWindow(GetString(inStep, "window"));
    const KeyModifiers modifiers = GetModifiers(inStep);
    bool input = true;
    if (action == "create") {
        const std::vector<Real> frame = GetNumbers(inStep, "frame");
        WindowAttributes attributes = 0;
        for (Real bit : GetNumbers(inStep, "attributes"))
            attributes |= WindowAttribute(sLONG(bit));
        if (frame.size() != 4)
            return false;
        VWindow* created = VWindowMgr::CreateWindow(ClassFromName(GetString(inStep, "class")), attributes,
                                                    VRect(frame[0], frame[1], frame[2], frame[3]),
                                                    VString(GetString(inStep, "title").c_str()));
        if (created == nullptr)
            return false;
        NameWindow(GetString(inStep, "name"), created);
        if (inStep.GetProperty(VString("show")).IsTrue()) {
            created->Show();
            created->Select();
        }
        input = false;
    } else if (action == "show" || action == "hide" || action == "select" || action == "close") {
        if (window == nullptr)
            return false;
        if (action == "show")
            window->Show();
        else if (action == "hide")
            window->Hide();
        else if (action == "select")
            window->Select();
        else
            window->Close();
        input = false;
    } else if ((action == "mouseDown" || action == "mouseUp" || action == "mouseDragged" || action == "mouseMoved" ||
                action == "click" || action == "wheel") && at.size() == 2) {
        if (action == "click")
            VTestInterface::InjectClick(at[0], at[1], modifiers);
        else if (action == "wheel") {
            const std::vector<Real> delta = GetNumbers(inStep, "delta");
            VTestInterface::InjectWheel(at[0], at[1], delta.size() > 0 ? delta[0] : 0, delta.size() > 1 ? delta[1] : 0,
                                        modifiers);
        } else {
            const sLONG kind = action == "mouseDown"      ? kEventMouseDown
                               : action == "mouseUp"      ? kEventMouseUp
                               : action == "mouseDragged" ? kEventMouseDragged
                                                          : kEventMouseMoved;
            VTestInterface::InjectMouse(kind, at[0], at[1], modifiers);
        }
    } else if (action == "key") {
        const VString text(GetString(inStep, "text").c_str());
        const KeyCode code = KeyCode(inStep.GetProperty(VString("keyCode")).GetLong());
        VTestInterface::InjectKey(kEventRawKeyDown, text, code, modifiers);
        VTestInterface::InjectKey(kEventRawKeyUp, text, code, modifiers);
    } else if (action == "text") {
        VTestInterface::InjectText(VString(GetString(inStep, "text").c_str()));
    } else if (action == "closeBox" && window != nullptr) {
        VTestInterface::InjectCloseBoxClick(window);
    } else if ((action == "drag" || action == "resize" || action == "zoom") && window != nullptr) {
        const std::vector<Real> to = GetNumbers(inStep, action == "resize" ? "size" : "to");
        if (action == "zoom")
            VWindowMgr::ZoomWindow(window);
        else if (to.size() != 2)
            return false;
        else if (action == "drag")
            VWindowMgr::DragWindowTo(window, to[0], to[1], modifiers);
        else
            VWindowMgr::ResizeWindowTo(window, to[0], to[1], modifiers);
    } else if (action == "list") {
        AddLine("windows " + VTestInterface::ListWindowsJSON());
        input = false;
    } else if (action == "menuBar") {
        if (!_InstallMenuBar(inStep))
            return false;
        input = false;
    } else if (action == "menus") {
        AddLine("menus " + VMenuMgr::DescribeMenuBarJSON());
        input = false;
    } else if (action == "menu") {
        const std::string command = GetString(inStep, "command");
        if (!command.empty()) {
            VTestInterface::InjectMenuCommand(CommandIDFromText(command), modifiers);
        } else {
            const sLONG menu = sLONG(inStep.GetProperty(VString("menu")).GetLong());
            const sLONG item = sLONG(inStep.GetProperty(VString("item")).GetLong());
            if (menu == 0 || item <= 0)
                return false;
            VTestInterface::InjectMenuChoice(menu, item, modifiers);
        }
    } else if (action == "popUpChoice") {
        // The choice in the next pop-up menu: an item (of the sub-menu "menu" when given); none
        // dismisses it.
        const sLONG item = sLONG(inStep.GetProperty(VString("item")).GetLong());
        if (item <= 0)
            VMenuMgr::PushPopUpAnswer(std::nullopt);
        else
            VMenuMgr::PushPopUpAnswer(VPopUpChoice{item, sLONG(inStep.GetProperty(VString("menu")).GetLong())});
        input = false;
    } else if (action == "pump") {
    } else if (!fStepHandler || !fStepHandler(inStep, *this)) {
        return false;
    }
    if (input)
        Pump();
    return true;
}

bool VScenario::_InstallMenuBar(const VJSONObject& inStep)
{
    VJSONArray* menus = inStep.GetProperty(VString("menus")).GetArray();
    if (menus == nullptr)
        return false;
    std::vector<VRefPtr<VMenu>> made;
    std::vector<std::pair<VMenuItem*, sLONG>> subMenus;   // items and the numbers they open
    for (size_t m = 0; m < menus->GetCount(); ++m) {
        VJSONObject* entry = menus->GetAt(m).GetObject();
        if (entry == nullptr || !entry->GetProperty(VString("menu")).IsNumber())
            return false;
        VRefPtr<VMenu> menu(new VMenu(sLONG(entry->GetProperty(VString("menu")).GetLong()),
                                      VString(GetString(*entry, "title").c_str())),
                            VRefPtr<VMenu>::AdoptTag{});
        if (VJSONArray* items = entry->GetProperty(VString("items")).GetArray())
            for (size_t i = 0; i < items->GetCount(); ++i) {
                VJSONObject* itemEntry = items->GetAt(i).GetObject();
                if (itemEntry == nullptr)
                    return false;
                const sLONG index = menu->AppendItem(VString(GetString(*itemEntry, "text").c_str()));
                VMenuItem* item = menu->GetItem(index);
                if (itemEntry->GetProperty(VString("enabled")).IsFalse())
                    item->fEnabled = false;
                const VString key(GetString(*itemEntry, "key").c_str());
                item->fCommandKey = key.GetLength() == 1 ? key.GetCPointer()[0] : 0;
                const VString mark(GetString(*itemEntry, "mark").c_str());
                item->fMark = mark.GetLength() == 1 ? mark.GetCPointer()[0] : 0;
                item->fModifiers = uLONG(itemEntry->GetProperty(VString("modifiers")).GetLong());
                const std::string command = GetString(*itemEntry, "command");
                if (!command.empty())
                    item->fCommandID = CommandIDFromText(command);
                if (itemEntry->GetProperty(VString("subMenu")).IsNumber())
                    subMenus.emplace_back(item, sLONG(itemEntry->GetProperty(VString("subMenu")).GetLong()));
            }
        made.push_back(menu);
    }
    // Menus opened from an item are sub-menus; the others are the titles of the bar, in order.
    std::vector<sLONG> opened;
    for (auto& [item, number] : subMenus) {
        auto found = std::find_if(made.begin(), made.end(), [number = number](const VRefPtr<VMenu>& menu) {
            return menu->GetNumber() == number;
        });
        if (found == made.end())
            return false;
        CopyRefCountable(&item->fSubMenu, found->Get());
        opened.push_back(number);
    }
    VRefPtr<VMenu> root(new VMenu(0, VString()), VRefPtr<VMenu>::AdoptTag{});
    for (const VRefPtr<VMenu>& menu : made)
        if (std::find(opened.begin(), opened.end(), menu->GetNumber()) == opened.end())
            root->SetItemSubMenu(root->AppendItem(menu->GetTitle()), menu.Get());
    VMenuMgr::SetRootMenu(root.Get());
    return true;
}

std::string CompareWithGoldenFile(const std::string& inText, const std::string& inPath)
{
    const char* update = std::getenv("ZQ_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        std::ofstream out(inPath, std::ios::binary);
        out << inText;
        return out ? std::string() : "cannot write " + inPath;
    }
    std::ifstream in(inPath, std::ios::binary);
    if (!in)
        return "no golden file " + inPath + " (ZQ_UPDATE_GOLDEN=1 writes it)";
    std::stringstream golden;
    golden << in.rdbuf();
    if (golden.str() == inText)
        return std::string();
    // The first line that differs.
    std::istringstream expected(golden.str()), actual(inText);
    std::string a, b;
    for (int line = 1;; ++line) {
        const bool moreExpected = bool(std::getline(expected, a));
        const bool moreActual = bool(std::getline(actual, b));
        if (!moreExpected && !moreActual)
            return "the texts differ in their line ends";
        if (a != b || moreExpected != moreActual)
            return "line " + std::to_string(line) + ": expected \"" + (moreExpected ? a : "<end>") + "\", got \"" +
                   (moreActual ? b : "<end>") + "\"";
    }
}

}  // namespace qov
