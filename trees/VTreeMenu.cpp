#include "trees/VTreeMenu.h"

#include "platform/fenestra/VMenu.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/streams/VStream.h"

using qov::VString;

namespace {

// The legacy numbers of the standard actions menus keep usable while a process's menus are off.
int32_t LegacyActionNumber(const std::string& inName)
{
    static const std::map<std::string, int32_t> sNumbers = {
        {"undo", 17}, {"cut", 18},           {"copy", 19}, {"paste", 20},
        {"clear", 21}, {"selectAll", 22}, {"showClipboard", 23}, {"redo", 31},
    };
    auto found = sNumbers.find(inName);
    return found != sNumbers.end() ? found->second : 0;
}

}  // namespace

std::atomic<int32_t> VTreeMenuItem::fsCounter{0};

VTreeMenuItem::VTreeMenuItem(const VString& inTitle, const VString& inAction) : fTitle(inTitle), fAction(inAction) {}

VTreeMenuItem::~VTreeMenuItem()
{
    if (fSubMenu != nullptr)
        fSubMenu->Release();
}

int32_t VTreeMenuItem::GetMenuItemStandardAction() const
{
    return LegacyActionNumber(fAction.ToUTF8());
}

VTreeMenu* VTreeMenuItem::GetSubMenu() const
{
    if (fSubMenu != nullptr)
        fSubMenu->Retain();
    return fSubMenu;
}

void VTreeMenuItem::SetSubMenu(VTreeMenu* inMenu)
{
    if (inMenu != nullptr)
        inMenu->Retain();
    if (fSubMenu != nullptr)
        fSubMenu->Release();
    fSubMenu = inMenu;
}

bool VTreeMenuItem::GetMenuItemNamedCustomData(const VString& inName, int32_t& outValue) const
{
    auto found = fCustomLongs.find(std::u16string(inName.View()));
    if (found == fCustomLongs.end())
        return false;
    outValue = found->second;
    return true;
}

bool VTreeMenuItem::GetMenuItemNamedCustomData(const VString& inName, VString& outValue) const
{
    auto found = fCustomTexts.find(std::u16string(inName.View()));
    if (found == fCustomTexts.end())
        return false;
    outValue = found->second;
    return true;
}

void VTreeMenuItem::SetMenuItemNamedCustomData(const VString& inName, int32_t inValue)
{
    fCustomLongs[std::u16string(inName.View())] = inValue;
}

void VTreeMenuItem::SetMenuItemNamedCustomData(const VString& inName, const VString& inValue)
{
    fCustomTexts[std::u16string(inName.View())] = inValue;
}

void VTreeMenuItem::RemoveCustomData(const VString& inName)
{
    fCustomLongs.erase(std::u16string(inName.View()));
    fCustomTexts.erase(std::u16string(inName.View()));
}

namespace {

std::atomic<int32_t> sNextTreeRef{0};

int32_t LongOf(const qov::VValueBag& inBag, const char* inKey)
{
    qov::sLONG value = 0;
    inBag.GetLong(inKey, value);
    return value;
}

VString TextOf(const qov::VValueBag& inBag, const char* inKey)
{
    VString text;
    inBag.GetString(inKey, text);
    return text;
}

}  // namespace

VTreeMenu::VTreeMenu(const VString& inTitle) : fTitle(inTitle), fTreeRef(++sNextTreeRef) {}

VTreeMenu* VTreeMenu::NewTreeMenu(const VTreeMenu* inSource)
{
    auto* menu = new VTreeMenu(inSource != nullptr ? inSource->fTitle : VString());
    if (inSource == nullptr)
        return menu;
    menu->fZqID = inSource->fZqID;
    menu->fDistantID = inSource->fDistantID;
    menu->fDistantName = inSource->fDistantName;
    menu->fResourceID = inSource->fResourceID;
    for (const VTreeMenuItem* source : inSource->fItems) {
        auto* item = new VTreeMenuItem(source->fTitle, source->fAction);
        item->fMethod = source->fMethod;
        item->fNewProcess = source->fNewProcess;
        item->fAccessGroup = source->fAccessGroup;
        item->fReference = source->fReference;
        item->fKey = source->fKey;
        item->fModifiers = source->fModifiers;
        item->fDistantMenuID = source->fDistantMenuID;
        item->fCustomLongs = source->fCustomLongs;
        item->fCustomTexts = source->fCustomTexts;
        item->fEnabled = source->fEnabled;
        if (source->fSubMenu != nullptr)
            item->fSubMenu = NewTreeMenu(source->fSubMenu);
        menu->fItems.push_back(item);
    }
    return menu;
}

void VTreeMenu::SaveToBag(qov::VValueBag& outBag) const
{
    outBag.SetString("title", fTitle);
    outBag.SetLong("zq_id", fZqID);
    outBag.SetLong("resource_id", fResourceID);
    outBag.SetLong("distant_id", fDistantID);
    outBag.SetString("distant_name", fDistantName);
    for (const VTreeMenuItem* item : fItems) {
        qov::VRefPtr<qov::VValueBag> bag(new qov::VValueBag, qov::VRefPtr<qov::VValueBag>::AdoptTag{});
        bag->SetString("title", item->fTitle);
        bag->SetString("action", item->fAction);
        bag->SetString("method", item->fMethod);
        bag->SetString("key", item->fKey);
        bag->SetLong("new_process", item->fNewProcess);
        bag->SetLong("access_group", item->fAccessGroup);
        bag->SetLong("modifiers", item->fModifiers);
        bag->SetLong("distant_menu_id", item->fDistantMenuID);
        bag->SetBool("enabled", item->fEnabled);
        if (item->fSubMenu != nullptr && item->fDistantMenuID == 0) {
            qov::VRefPtr<qov::VValueBag> sub(new qov::VValueBag, qov::VRefPtr<qov::VValueBag>::AdoptTag{});
            item->fSubMenu->SaveToBag(*sub);
            bag->AddElement("menu", sub.Get());
        }
        outBag.AddElement("item", bag.Get());
    }
}

void VTreeMenu::LoadFromBag(const qov::VValueBag& inBag)
{
    for (VTreeMenuItem* item : fItems)
        item->Release();
    fItems.clear();
    fTitle = TextOf(inBag, "title");
    fZqID = LongOf(inBag, "zq_id");
    fResourceID = LongOf(inBag, "resource_id");
    fDistantID = LongOf(inBag, "distant_id");
    fDistantName = TextOf(inBag, "distant_name");
    const qov::VIndex count = inBag.GetElementsCount("item");
    for (qov::VIndex i = 1; i <= count; ++i) {
        const qov::VValueBag* bag = inBag.GetNthElement("item", i);
        VString action = TextOf(*bag, "action");
        auto* item = new VTreeMenuItem(TextOf(*bag, "title"), action.IsEmpty() ? VString("none") : action);
        item->fMethod = TextOf(*bag, "method");
        item->fKey = TextOf(*bag, "key");
        item->fNewProcess = LongOf(*bag, "new_process");
        item->fAccessGroup = LongOf(*bag, "access_group");
        item->fModifiers = LongOf(*bag, "modifiers");
        item->fDistantMenuID = LongOf(*bag, "distant_menu_id");
        bool enabled = true;
        if (bag->GetBool("enabled", enabled))
            item->fEnabled = enabled;
        if (const qov::VValueBag* sub = bag->GetUniqueElement("menu")) {
            item->fSubMenu = new VTreeMenu;
            item->fSubMenu->LoadFromBag(*sub);
        }
        fItems.push_back(item);
    }
}

VTreeMenu::~VTreeMenu()
{
    for (VTreeMenuItem* item : fItems)
        item->Release();
}

VTreeMenuItem* VTreeMenu::GetMenuItemAt(int32_t inPosition, bool) const
{
    if (inPosition < 1 || inPosition > GetMenuItemCount())
        return nullptr;
    VTreeMenuItem* item = fItems[size_t(inPosition) - 1];
    item->Retain();
    return item;
}

void VTreeMenu::AddMenuItem(VTreeMenuItem* inItem, int32_t inPosition)
{
    if (inItem == nullptr)
        return;
    inItem->Retain();
    if (inPosition <= 0 || inPosition > GetMenuItemCount())
        fItems.push_back(inItem);
    else
        fItems.insert(fItems.begin() + (inPosition - 1), inItem);
}

void VTreeMenu::RemoveMenuItemAt(int32_t inPosition)
{
    if (inPosition < 1 || inPosition > GetMenuItemCount())
        return;
    fItems[size_t(inPosition) - 1]->Release();
    fItems.erase(fItems.begin() + (inPosition - 1));
}

VTreeMenu* VTreeMenu::GetTreeMenuByNativeMenu(int32_t inNumber)
{
    if (fZqID == inNumber && inNumber != 0)
        return this;
    for (VTreeMenuItem* item : fItems) {
        qov::VRefPtr<VTreeMenu> sub(item->GetSubMenu(), qov::VRefPtr<VTreeMenu>::AdoptTag{});
        if (sub)
            if (VTreeMenu* found = sub->GetTreeMenuByNativeMenu(inNumber))
                return found;
    }
    return nullptr;
}

VTreeMenuManager* VTreeMenuManager::GetTreeMenuManager()
{
    static VTreeMenuManager sManager;
    return &sManager;
}

void VTreeMenuManager::RegisterVTreeMenu(const VString& inRef, VTreeMenu* inMenu)
{
    const std::u16string key(inRef.View());
    auto found = fMenus.find(key);
    if (found != fMenus.end()) {
        found->second->Release();
        fMenus.erase(found);
    }
    if (inMenu != nullptr) {
        inMenu->Retain();
        fMenus[key] = inMenu;
    }
}

VTreeMenu* VTreeMenuManager::GetVTreeMenu(const VString& inRef) const
{
    auto found = fMenus.find(std::u16string(inRef.View()));
    return found != fMenus.end() ? found->second : nullptr;
}

VTaskTreeMenuBars& VTreeMenuManager::GetProcessMenuBars(int32_t inProcess)
{
    return fBars[inProcess];
}

void VTreeMenuManager::ForgetProcess(int32_t inProcess)
{
    fBars.erase(inProcess);
}

qov::VMenu* VTreeMenuManager::BuildNativeMenuBar(VTreeMenu* inTree)
{
    qov::VMenu* root = new qov::VMenu(0, VString());
    for (int32_t position = 1; inTree != nullptr && position <= inTree->GetMenuItemCount(); ++position) {
        qov::VRefPtr<VTreeMenuItem> top(inTree->GetMenuItemAt(position), qov::VRefPtr<VTreeMenuItem>::AdoptTag{});
        qov::VRefPtr<VTreeMenu> sub(top->GetSubMenu(), qov::VRefPtr<VTreeMenu>::AdoptTag{});
        if (!sub)
            continue;
        if (sub->GetZqID() == 0)
            sub->SetZqID(fNextNumber++);
        qov::VRefPtr<qov::VMenu> menu(new qov::VMenu(sub->GetZqID(), top->GetMenuItemTitle()),
                                      qov::VRefPtr<qov::VMenu>::AdoptTag{});
        for (int32_t item = 1; item <= sub->GetMenuItemCount(); ++item) {
            qov::VRefPtr<VTreeMenuItem> entry(sub->GetMenuItemAt(item), qov::VRefPtr<VTreeMenuItem>::AdoptTag{});
            const qov::sLONG index = menu->AppendItem(entry->GetMenuItemTitle());
            menu->SetItemEnabled(index, entry->GetMenuItemEnable());
        }
        const qov::sLONG index = root->AppendItem(top->GetMenuItemTitle());
        root->SetItemSubMenu(index, menu.Get());
    }
    return root;
}

void VTreeMenuManager::SynchronizeMenuBar(VTreeMenu* inTree, qov::VMenu* inRoot)
{
    if (inTree == nullptr || inRoot == nullptr)
        return;
    for (int32_t position = 1; position <= inTree->GetMenuItemCount(); ++position) {
        qov::VRefPtr<VTreeMenuItem> top(inTree->GetMenuItemAt(position), qov::VRefPtr<VTreeMenuItem>::AdoptTag{});
        qov::VRefPtr<VTreeMenu> sub(top->GetSubMenu(), qov::VRefPtr<VTreeMenu>::AdoptTag{});
        qov::VMenu* menu = sub ? inRoot->FindMenu(sub->GetZqID()) : nullptr;
        if (menu == nullptr)
            continue;
        for (int32_t item = 1; item <= sub->GetMenuItemCount() && item <= menu->CountItems(); ++item) {
            qov::VRefPtr<VTreeMenuItem> entry(sub->GetMenuItemAt(item), qov::VRefPtr<VTreeMenuItem>::AdoptTag{});
            menu->SetItemEnabled(item, entry->GetMenuItemEnable());
        }
    }
}

void VTreeMenuManager::Clear()
{
    for (auto& [ref, menu] : fMenus)
        menu->Release();
    fMenus.clear();
    fBars.clear();
}

bool VTreeMenu::SaveToStream(std::vector<uint8_t>& outBytes) const
{
    qov::VRefPtr<qov::VValueBag> bag(new qov::VValueBag, qov::VRefPtr<qov::VValueBag>::AdoptTag{});
    SaveToBag(*bag);
    qov::VPtrStream stream;
    if (stream.OpenWriting() != qov::VE_OK)
        return false;
    const qov::VError err = bag->WriteToStream(&stream);
    stream.CloseWriting();
    if (err != qov::VE_OK)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(stream.GetDataPtr());
    outBytes.assign(bytes, bytes + stream.GetDataSize());
    return true;
}

VTreeMenu* VTreeMenu::NewFromStream(const void* inBytes, size_t inSize)
{
    if (inBytes == nullptr || inSize == 0)
        return nullptr;
    qov::VConstPtrStream stream(inBytes, qov::VSize(inSize));
    if (stream.OpenReading() != qov::VE_OK)
        return nullptr;
    qov::VRefPtr<qov::VValueBag> bag(new qov::VValueBag, qov::VRefPtr<qov::VValueBag>::AdoptTag{});
    const qov::VError err = bag->ReadFromStream(&stream);
    stream.CloseReading();
    if (err != qov::VE_OK)
        return nullptr;
    auto* tree = new VTreeMenu;
    tree->LoadFromBag(*bag);
    return tree;
}
