#include "platform/fenestra/VMenu.h"

#include <cstdio>

#include "platform/fenestra/VEventQueue.h"
#include "platform/fenestra/VHeadlessAnswers.h"
#include "platform/fenestra/VWindowMgr.h"

namespace qov {

namespace {

struct MenuState {
    VMenu* root = nullptr;   // retained
    sLONG draws = 0;
    std::function<bool(const VMenuChoice&)> handler;
};

MenuState& Menus()
{
    static MenuState state;
    return state;
}

std::string MenuJSONText(const std::string& inText)
{
    std::string out = "\"";
    for (char c : inText) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (uint8_t(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(uint8_t(c)));
            out += escaped;
            continue;
        }
        out += c;
    }
    return out + "\"";
}

std::string MenuCharText(UniChar inChar)
{
    return inChar == 0 ? std::string() : VString(&inChar, 1).ToUTF8();
}

// Adds the Preferences and Quit items to the application menu when it lacks them.
void AddApplicationItems(VMenu* inRoot)
{
    VMenu* application = inRoot->GetItemSubMenu(1);
    if (application == nullptr)
        return;
    VMenu* found = nullptr;
    sLONG index = 0;
    if (!application->FindCommand(kHICommandPreferences, &found, &index)) {
        application->AppendItem(VString("-"));
        index = application->AppendItem(VString(u"Preferences\u2026"));
        application->SetItemCommandID(index, kHICommandPreferences);
        application->SetItemCommandKey(index, u',');
    }
    if (!application->FindCommand(kHICommandQuit, &found, &index)) {
        application->AppendItem(VString("-"));
        index = application->AppendItem(VString("Quit"));
        application->SetItemCommandID(index, kHICommandQuit);
        application->SetItemCommandKey(index, u'Q');
    }
}

}  // namespace

std::string OsTypeText(OsType inType)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += char((inType >> shift) & 0xFF);
    return text;
}

VMenu::VMenu(sLONG inNumber, const VString& inTitle) : fNumber(inNumber), fTitle(inTitle) {}

VMenu::~VMenu()
{
    RemoveAllItems();
}

sLONG VMenu::InsertItem(sLONG inAfter, const VString& inText)
{
    if (inAfter < 0)
        inAfter = 0;
    if (inAfter > CountItems())
        inAfter = CountItems();
    VMenuItem item;
    item.fText = inText;
    item.fEnabled = inText != VString("-");
    fItems.insert(fItems.begin() + inAfter, item);
    return inAfter + 1;
}

void VMenu::RemoveItem(sLONG inIndex)
{
    if (VMenuItem* item = GetItem(inIndex)) {
        ReleaseRefCountable(&item->fSubMenu);
        fItems.erase(fItems.begin() + (inIndex - 1));
    }
}

void VMenu::RemoveAllItems()
{
    for (VMenuItem& item : fItems)
        ReleaseRefCountable(&item.fSubMenu);
    fItems.clear();
}

VMenuItem* VMenu::GetItem(sLONG inIndex)
{
    return inIndex >= 1 && inIndex <= CountItems() ? &fItems[size_t(inIndex - 1)] : nullptr;
}

const VMenuItem* VMenu::GetItem(sLONG inIndex) const
{
    return inIndex >= 1 && inIndex <= CountItems() ? &fItems[size_t(inIndex - 1)] : nullptr;
}

void VMenu::SetItemText(sLONG inIndex, const VString& inText)
{
    if (VMenuItem* item = GetItem(inIndex))
        item->fText = inText;
}

VString VMenu::GetItemText(sLONG inIndex) const
{
    const VMenuItem* item = GetItem(inIndex);
    return item != nullptr ? item->fText : VString();
}

void VMenu::SetItemEnabled(sLONG inIndex, bool inEnabled)
{
    if (inIndex == 0)
        fEnabled = inEnabled;
    else if (VMenuItem* item = GetItem(inIndex))
        item->fEnabled = inEnabled;
}

bool VMenu::IsItemEnabled(sLONG inIndex) const
{
    if (inIndex == 0)
        return fEnabled;
    const VMenuItem* item = GetItem(inIndex);
    return fEnabled && item != nullptr && item->fEnabled;
}

void VMenu::SetItemMark(sLONG inIndex, UniChar inMark)
{
    if (VMenuItem* item = GetItem(inIndex))
        item->fMark = inMark;
}

void VMenu::SetItemCommandKey(sLONG inIndex, UniChar inKey)
{
    if (VMenuItem* item = GetItem(inIndex)) {
        item->fCommandKey = inKey;
        item->fKeyGlyph = 0;
    }
}

void VMenu::SetItemKeyGlyph(sLONG inIndex, sLONG inGlyph)
{
    if (VMenuItem* item = GetItem(inIndex)) {
        item->fKeyGlyph = inGlyph;
        item->fCommandKey = 0;
    }
}

void VMenu::SetItemModifiers(sLONG inIndex, uLONG inModifiers)
{
    if (VMenuItem* item = GetItem(inIndex))
        item->fModifiers = inModifiers;
}

void VMenu::SetItemAttributes(sLONG inIndex, uLONG inAttributes)
{
    if (VMenuItem* item = GetItem(inIndex))
        item->fAttributes = inAttributes;
}

void VMenu::SetItemCommandID(sLONG inIndex, OsType inCommandID)
{
    if (VMenuItem* item = GetItem(inIndex))
        item->fCommandID = inCommandID;
}

void VMenu::SetItemSubMenu(sLONG inIndex, VMenu* inSubMenu)
{
    if (VMenuItem* item = GetItem(inIndex))
        CopyRefCountable(&item->fSubMenu, inSubMenu);
}

VMenu* VMenu::GetItemSubMenu(sLONG inIndex) const
{
    const VMenuItem* item = GetItem(inIndex);
    return item != nullptr ? item->fSubMenu : nullptr;
}

bool VMenu::FindCommand(OsType inCommandID, VMenu** outMenu, sLONG* outIndex)
{
    for (sLONG i = 1; i <= CountItems(); ++i) {
        VMenuItem& item = fItems[size_t(i - 1)];
        if (item.fCommandID == inCommandID) {
            *outMenu = this;
            *outIndex = i;
            return true;
        }
        if (item.fSubMenu != nullptr && item.fSubMenu != this && item.fSubMenu->FindCommand(inCommandID, outMenu, outIndex))
            return true;
    }
    return false;
}

VMenu* VMenu::FindMenu(sLONG inNumber)
{
    if (fNumber == inNumber)
        return this;
    for (sLONG i = CountItems(); i >= 1; --i) {
        VMenu* sub = fItems[size_t(i - 1)].fSubMenu;
        if (sub != nullptr && sub != this)
            if (VMenu* found = sub->FindMenu(inNumber))
                return found;
    }
    return nullptr;
}

VMenu* VMenu::Clone() const
{
    VMenu* copy = new VMenu(fNumber, fTitle);
    copy->fEnabled = fEnabled;
    copy->fItems = fItems;
    for (VMenuItem& item : copy->fItems)
        if (item.fSubMenu != nullptr)
            item.fSubMenu = item.fSubMenu == this ? RetainRefCountable(copy) : item.fSubMenu->Clone();
    return copy;
}

void VMenuMgr::SetRootMenu(VMenu* inRoot)
{
    CopyRefCountable(&Menus().root, inRoot);
    if (inRoot != nullptr)
        AddApplicationItems(inRoot);
}

VMenu* VMenuMgr::GetRootMenu()
{
    return Menus().root;
}

VMenu* VMenuMgr::GetMenu(sLONG inNumber)
{
    VMenu* root = Menus().root;
    if (root == nullptr)
        return nullptr;
    VMenu* found = root->FindMenu(inNumber);
    return found == root ? nullptr : found;
}

bool VMenuMgr::FindCommand(OsType inCommandID, VMenu** outMenu, sLONG* outIndex)
{
    return Menus().root != nullptr && Menus().root->FindCommand(inCommandID, outMenu, outIndex);
}

void VMenuMgr::DrawMenuBar()
{
    ++Menus().draws;
}

sLONG VMenuMgr::GetDrawCount()
{
    return Menus().draws;
}

void VMenuMgr::SetCommandHandler(std::function<bool(const VMenuChoice&)> inHandler)
{
    Menus().handler = std::move(inHandler);
}

bool VMenuMgr::DispatchCommand(const VEvent* inEvent)
{
    VMenuChoice choice{inEvent->fMenu, inEvent->fMenuItem, inEvent->fCommandID, inEvent->fModifiers};
    VMenu* menu = nullptr;
    if (choice.fMenu == 0 && choice.fCommandID != 0) {
        sLONG index = 0;
        if (FindCommand(choice.fCommandID, &menu, &index)) {
            choice.fMenu = menu->GetNumber();
            choice.fItem = index;
        }
    } else {
        menu = GetMenu(choice.fMenu);
    }
    const std::string where = "menu choice " + std::to_string(choice.fMenu) + "," + std::to_string(choice.fItem);
    const VMenuItem* item = menu != nullptr ? menu->GetItem(choice.fItem) : nullptr;
    if (item == nullptr) {
        VWindowMgr::Trace(where + " refused: no such item");
        return false;
    }
    if (!menu->IsItemEnabled(choice.fItem)) {
        VWindowMgr::Trace(where + " refused: disabled");
        return false;
    }
    choice.fCommandID = item->fCommandID;
    VWindowMgr::Trace(where + " \"" + item->fText.ToUTF8() + "\"" +
                      (item->fCommandID != 0 ? " '" + OsTypeText(item->fCommandID) + "'" : std::string()));
    return Menus().handler ? Menus().handler(choice) : false;
}

namespace {

VHeadlessAnswers<std::optional<VPopUpChoice>>& PopUpAnswers()
{
    static VHeadlessAnswers<std::optional<VPopUpChoice>> answers;
    return answers;
}

}  // namespace

sLONG VMenuMgr::PopUpMenuSelect(VMenu* inMenu, Real inTop, Real inLeft, sLONG inPopUpItem)
{
    if (inMenu == nullptr)
        return 0;
    const std::string shown = std::to_string(inMenu->GetNumber()) + ": " + inMenu->GetTitle().ToUTF8();
    const std::string where = "pop-up menu " + std::to_string(inMenu->GetNumber()) + " at " +
                              std::to_string(sLONG(inLeft)) + "," + std::to_string(sLONG(inTop)) +
                              (inPopUpItem > 0 ? " item " + std::to_string(inPopUpItem) : std::string());
    VWindowMgr::Trace(where);
    // Open for one turn of the main loop, as the window system's own tracking loop gives it.
    VEventQueue::Get()->RunPendingItems(std::chrono::milliseconds(0));
    const std::optional<VPopUpChoice> choice = PopUpAnswers().Show(VString(shown)).value_or(std::nullopt);
    if (!choice) {
        VWindowMgr::Trace(where + " dismissed");
        return 0;
    }
    VMenu* menu = choice->fMenu == 0 ? inMenu : inMenu->FindMenu(choice->fMenu);
    const VMenuItem* item = menu != nullptr ? menu->GetItem(choice->fItem) : nullptr;
    const std::string picked = std::to_string(choice->fMenu == 0 ? inMenu->GetNumber() : choice->fMenu) + "," +
                               std::to_string(choice->fItem);
    if (item == nullptr || item->fText.EqualToString(VString("-"), true) || !menu->IsItemEnabled(choice->fItem) ||
        item->fSubMenu != nullptr) {
        VWindowMgr::Trace(where + " dismissed: " + picked + (item == nullptr ? " no such item" : " not selectable"));
        return 0;
    }
    VWindowMgr::Trace(where + " chose " + picked + " \"" + item->fText.ToUTF8() + "\"");
    return (menu->GetNumber() << 16) | (choice->fItem & 0xFFFF);
}

void VMenuMgr::PushPopUpAnswer(const std::optional<VPopUpChoice>& inChoice)
{
    PopUpAnswers().Push(inChoice);
}

void VMenuMgr::ClearPopUpAnswers()
{
    PopUpAnswers().Clear();
}

std::vector<VString> VMenuMgr::GetShownPopUps()
{
    return PopUpAnswers().GetShown();
}

std::string VMenuMgr::DescribeMenuBarJSON()
{
    std::string json = "[";
    VMenu* root = Menus().root;
    for (sLONG t = 1; root != nullptr && t <= root->CountItems(); ++t) {
        VMenu* menu = root->GetItemSubMenu(t);
        if (menu == nullptr || (root->GetItem(t)->fAttributes & kMenuItemAttrHidden) != 0)
            continue;
        if (json.size() > 1)
            json += ",";
        json += "{\"menu\":" + std::to_string(menu->GetNumber()) + ",\"title\":" + MenuJSONText(menu->GetTitle().ToUTF8()) +
                ",\"enabled\":" + (menu->IsEnabled() ? "true" : "false") + ",\"items\":[";
        for (sLONG i = 1; i <= menu->CountItems(); ++i) {
            const VMenuItem* item = menu->GetItem(i);
            json += std::string(i > 1 ? "," : "") + "{\"text\":" + MenuJSONText(item->fText.ToUTF8()) +
                    ",\"enabled\":" + (item->fEnabled ? "true" : "false");
            if (item->fMark != 0)
                json += ",\"mark\":" + MenuJSONText(MenuCharText(item->fMark));
            if (item->fCommandKey != 0)
                json += ",\"key\":" + MenuJSONText(MenuCharText(item->fCommandKey));
            if (item->fModifiers != 0)
                json += ",\"modifiers\":" + std::to_string(item->fModifiers);
            if (item->fCommandID != 0)
                json += ",\"command\":" + MenuJSONText(OsTypeText(item->fCommandID));
            if (item->fSubMenu != nullptr)
                json += ",\"subMenu\":" + std::to_string(item->fSubMenu->GetNumber());
            json += "}";
        }
        json += "]}";
    }
    return json + "]";
}

void VMenuMgr::Reset()
{
    ReleaseRefCountable(&Menus().root);
    Menus().handler = nullptr;
    Menus().draws = 0;
    PopUpAnswers().Clear();
}

}  // namespace qov
