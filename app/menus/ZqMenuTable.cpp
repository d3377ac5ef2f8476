#include "app/menus/ZqMenuTable.h"

#include <map>
#include <mutex>
#include <sstream>

#include "app/menus/ZqMenuCommands.h"
#include "app/processes/VZqMenuBar.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/markon/xml/VValueBagXML.h"
#include "resources/internal/ZqInternalResources.h"
#include "resources/localization/VZqLocalizationManager.h"

using qov::OsType;
using qov::VMenu;
using qov::VString;

int32_t structprocess = -1;

namespace {

struct MenuEntry {
    int16_t fMenu;
    int16_t fItem;
    const char* fName;   // the shortcut name, null for none
    OsType fCode;        // 0 for none
    int32_t fParam1;
};

// Menu items, their shortcut names and application commands.
const MenuEntry kMenuTable[] = {
    {1400, 5, "CloseDatabase", 'CLOZ', 0}, {1400, 6, "CloseEditor", 'CLOS', 0}, {1400, 7, "CloseAllEditor", 'cALL', 0},
    {1400, 8, "SaveEditor", 'SAVE', 0}, {1400, 9, "SaveAllEditor", 'sALL', 0}, {1400, 10, "Revert", 'REVT', 0},
    {1400, 12, "FlushDataBuffers", 'FLSH', 0}, {1400, 13, "BackupData", 'bckp', 0},
    {1400, 14, "RestoreBackup", 'rsbk', 0}, {1400, 19, "PageSetup", 'PGST', 0}, {1400, 20, "Print", 'PRNT', 0},
    {1400, 22, "Quit", 'QUIT', -2},
    {141, 1, "NewDatabase", 'NWDB', 0}, {141, 2, nullptr, 'NDXD', 0}, {141, 4, "NewDataFile", 'NwDf', 0},
    {141, 5, "NewObjectLibrary", 'CROL', 0}, {141, 7, "NewTable", 'NWTA', 0}, {141, 8, "NewForm", 'NWFM', 0},
    {141, 9, "NewMethod", 'NWMT', 0},
    {142, 1, "OpenDatabase", 'OPEN', 0}, {142, 2, "OpenRemoteDatabase", 'OPNR', 0}, {142, 4, "OpenDataFile", 'OpDF', 0},
    {142, 5, "OpenObjectLibrary", 'OPOL', 0}, {142, 7, "OpenForm", 'OPFM', 0}, {142, 8, "OpenMethod", 'OPMT', 0},
    {143, 1, "ClearOpenRecent", 0, 0},
    {173, 1, "ImportFromFile", 'ImDA', 0}, {173, 2, "ImportFromODBC", 'ImOD', 0},
    {174, 1, "ExportToFile", 'ExDA', 0}, {174, 2, "ExportToODBC", 'ExOD', 0}, {174, 3, "ExportStructureToXML", 'EXDX', 0},
    {174, 4, "ExportStructureToHTML", 'EXDH', 0}, {174, 5, "ExportStructurePseudoResources", 'EXPR', 0},
    {1500, 1, "Undo", 'UNDO', 0}, {1500, 2, "Redo", 'REDO', 0}, {1500, 4, "Cut", 'CUT ', 0}, {1500, 5, "Copy", 'COPY', 0},
    {1500, 6, "Paste", 'PAST', 0}, {1500, 7, "Clear", 'CLER', 0}, {1500, 8, "SelectAll", 'SLAL', 0},
    {1500, 9, "Duplicate", 'DUPL', 0}, {1500, 11, "FindGlobal", 'GBSR', 0}, {1500, 12, "FindUnusedGlobal", 'SUGO', 0},
    {1500, 13, "FindUnusedLocal", 'SULV', 0}, {1500, 16, "ShowClipboard", 'CLIP', 0},
    {1500, 18, "Preferences", 'PREF', 0},
    {151, 1, "Find", 'mFND', 0}, {151, 2, "FindNext", 'mFNT', 0}, {151, 3, "FindPrevious", 'mFPR', 0},
    {151, 4, "FindSame", 'mFSN', 0}, {151, 5, "FindSamePrevious", 'mFSP', 0}, {151, 6, nullptr, 'mBAL', 0},
    {151, 8, "Replace", 'mREP', 0}, {151, 9, "ReplaceNext", 'mRNX', 0}, {151, 10, "ReplacePrevious", 'mRPR', 0},
    {151, 11, nullptr, 'mRAL', 0},
    {1501, 1, nullptr, 'DSMD', 0}, {1501, 2, nullptr, 'USMD', 0},
    {1502, 1, "TestApplication", 'TSAP', 0}, {1502, 3, "ExecuteMethod", 'EXEM', 0},
    {1502, 4, "RuntimeExplorer", 'REXP', 0}, {1502, 6, "StartStopWebServer", 'WEBS', 0},
    {1502, 7, "TestWebServer", 'WEBT', 0}, {1502, 8, "StartStopSQLServer", 'SQLS', 0},
    {1502, 10, "StartInterpreted", 'RSIN', 0}, {1502, 11, "StartCompiled", 'RSCP', 0},
    {1600, 3, "StructWindow", 'STRC', 0}, {1600, 4, "OpenStandardObjectLib", 'OPOL', 1},
    {1600, 6, "SoapWizard", 'SPWZ', 0}, {1600, 8, "CompilationWindow", 'CPWD', 0},
    {1600, 9, "StartCompilation", 'StCp', 0}, {1600, 10, "BuildApp", 'BDAP', 0},
    {1600, 12, "DatabaseSettings", 'DBST', 0},
    {161, 1, "ExplorerHome", 'EXPH', 0}, {161, 2, "ExplorerTables", 'EXPT', 0}, {161, 3, "ExplorerForms", 'EXPF', 0},
    {161, 4, "ExplorerMethods", 'EXPM', 0}, {161, 5, "ExplorerCommands", 'EXPC', 0},
    {161, 6, "ExplorerConstants", 'EXPO', 0}, {161, 7, "ExplorerComponents", 'EXPP', 0},
    {161, 8, "ExplorerTrash", 'EXPA', 0}, {161, 10, "StartExplorer", 'EXPL', 0},
    {162, 1, "ToolboxUsers", 'TXUS', 0}, {162, 2, "ToolboxUserGroup", 'TXUG', 0}, {162, 3, "ToolboxMenus", 'TXME', 0},
    {162, 4, "ToolboxPictLib", 'TXPL', 0}, {162, 5, "ToolboxHelpMessage", 'TXHM', 0},
    {162, 6, "ToolboxLists", 'TXLI', 0}, {162, 7, "ToolboxStylesheets", 'TXSH', 0},
    {162, 8, "ToolboxFilters", 'TXFI', 0}, {162, 9, nullptr, 'TXRE', 0}, {162, 11, "StartToolBox", 'TXST', 0},
    {164, 1, "StructureSettings", 'DBST', 0}, {164, 2, "UserSettings", 'DBST', 1}, {164, 3, nullptr, 'DBST', 2},
    {1800, 1, "CurrentTable", 'CuTb', 0}, {1800, 3, "TableList", 'STCH', 0}, {1800, 5, "NewRecord_InList", 'NREC', 0},
    {1800, 6, "NewRecord_InPage", 'NRIP', 0}, {1800, 7, "ModifyRecord_InPage", 'RCMR', 0},
    {1800, 8, "DeleteRecordsSelection", 'DRiS', 0}, {1800, 10, "ShowAll", 'SALL', 0},
    {1800, 11, "ShowSubset", 'SUBT', 0}, {1800, 14, "OrderBy", 'ORDR', 0}, {1800, 16, "ApplyFormula", 'AFOR', 0},
    {181, 1, "Query", 'QURY', 0}, {181, 2, "QueryByExample", 'QYBE', 0}, {181, 3, "QueryAndModify", 'QYMD', 0},
    {181, 4, "QueryByFormula", 'QYBF', 0},
    {1801, 1, "QuickReport", 'RPRT', 0}, {1801, 2, "Labels", 'LBLS', 0}, {1801, 3, "SecurityCenter", 0, 0},
    {1601, 0, "ArrangeInFront", 'WAIF', 0}, {1601, 1, "MinimizeWindow", 'WMIN', 0},
    {1601, 2, "MinimizeAllWindow", 'WMIA', 0}, {1601, 4, "BringAllToFront", 'WBAF', 0},
    {300, 1, "MethodGotoDefinition", 'mGTD', 0}, {300, 2, "MethodSearchReferences", 'mSRF', 0},
    {300, 3, "MethodSearchCallers", 'mSCA', 0}, {300, 4, "MethodGotoLine", 'mGLD', 0},
    {300, 6, "MethodComment", 'mCMT', 0}, {300, 7, "MethodSwap", 'mSWP', 0}, {300, 9, "MethodSelectBlock", 'mSEB', 0},
    {300, 10, "MethodStartOfBlock", 'mSOB', 0}, {300, 11, "MethodEndOfBlock", 'mEOB', 0},
    {300, 13, "MethodMoveUp", 'mLUP', 0}, {300, 14, "MethodMoveDown", 'mLDO', 0},
    {300, 16, "MethodNextError", 'mNXT', 0}, {300, 17, "MethodPreviousError", 'mPRV', 0},
    {300, 26, "MethodSaveAsTemplate", 'mSAT', 0}, {300, 27, "MethodImportMethod", 'mIMP', 0},
    {300, 28, "MethodExportMethod", 'mEXP', 0}, {300, 30, "MethodProperties", 'mPRP', 0},
    {189, 1, "MethodViewLists", 'mVLS', 0}, {189, 2, "MethodViewLineNumbers", 'mVLN', 0},
    {189, 3, "MethodViewWhiteSpaces", 'mVIN', 0}, {189, 5, "MethodViewBiggerFont", 'mBFN', 0},
    {189, 6, "MethodViewSmallerFont", 'mSFN', 0},
    {184, 1, "MethodBookmarksToggle", 'mBMT', 0}, {184, 2, "MethodBookmarksRemoveAll", 'mBRA', 0},
    {184, 3, "MethodBookmarksGotoNext", 'mNBM', 0}, {184, 4, "MethodBookmarksGotoPrevious", 'mPBM', 0},
    {190, 1, "MethodCaseUpperCase", 'mUPC', 0}, {190, 2, "MethodCaseLowerCase", 'mLWC', 0},
    {190, 3, "MethodCasecamelCase", 'mcMC', 0}, {190, 4, "MethodCaseCamelCase", 'mCMC', 0},
    {186, 1, "MethodFoldSelection", 'mFLD', 0}, {186, 2, "MethodUnfoldSelection", 'mUFL', 0},
    {186, 4, "MethodFoldCurrentLevel", 'mFCL', 0}, {186, 5, "MethodUnfoldCurrentLevel", 'mUFC', 0},
    {186, 7, "MethodFoldAll", 'mFAL', 0}, {186, 8, "MethodUnfoldAll", 'mUFA', 0},
    {401, 1, "OpenMonitor", 'OpMo', 0},
    // Named items the form editor and the dialogs handle themselves.
    {289, 1, "EntryOrder", 0, 0}, {289, 2, "PropertyList", 0, 0}, {289, 3, "FormMethod", 0, 0},
    {289, 4, "ViewList", 0, 0}, {289, 6, "FormScaling", 0, 0}, {289, 7, "RulerDefinition", 0, 0},
    {289, 8, "TurnGridOn", 0, 0}, {289, 11, "AddPage", 0, 0}, {289, 12, "InsertPage", 0, 0},
    {289, 13, "DeletePage", 0, 0}, {289, 16, "ExportForm", 0, 0}, {289, 17, "ImportForm", 0, 0},
    {288, 1, "MoveToFront", 0, 0}, {288, 2, "MoveToBack", 0, 0}, {288, 3, "UpOneLevel", 0, 0},
    {288, 4, "DownOneLevel", 0, 0}, {288, 6, "Group", 0, 0}, {288, 7, "UnGroup", 0, 0}, {288, 9, "Link", 0, 0},
    {288, 10, "UnLink", 0, 0}, {288, 12, "Align", 0, 0}, {288, 14, "DuplicateOnMatrix", 0, 0},
    {288, 15, "DuplicateMany", 0, 0}, {288, 16, "IncrementVarName", 0, 0}, {288, 18, "ShowFormat", 0, 0},
    {288, 19, "ShowResource", 0, 0}, {288, 20, "ShowName", 0, 0}, {288, 22, "ObjectMethod", 0, 0},
    {288, 23, "ClearObjectMethod", 0, 0}, {288, 25, "ClearCustomTemplates", 0, 0},
    {105, 1, "DisplayInheritedForm", 0, 0}, {105, 2, "DisplayMasterPage", 0, 0}, {105, 4, "DisplayPaper", 0, 0},
    {105, 5, "DisplayRulers", 0, 0}, {105, 6, "DisplayMarkers", 0, 0}, {105, 7, "DisplayMarkerLabels", 0, 0},
    {105, 8, "DisplayLimits", 0, 0},
    {106, 1, "GotoPage0", 0, 0}, {106, 2, "GotoPage1", 0, 0},
    {109, 1, "AlignLeft", 0, 0}, {109, 2, "AlignRight", 0, 0}, {109, 3, "AlignTop", 0, 0},
    {109, 4, "AlignBottom", 0, 0}, {109, 5, "CenterHorizontally", 0, 0}, {109, 6, "CenterVertically", 0, 0},
    {109, 8, "DistributeVertically", 0, 0}, {109, 9, "DistributeHorizontally", 0, 0}, {109, 11, "Alignment", 0, 0},
    {1704, 1, "DialUndo", 0, 0}, {1704, 2, "DialRedo", 0, 0}, {1704, 4, "DialCut", 0, 0}, {1704, 5, "DialCopy", 0, 0},
    {1704, 6, "DialPaste", 0, 0}, {1704, 7, "DialClear", 0, 0}, {1704, 8, "DialSelectAll", 0, 0},
    {256, 1, "EditExportFilter", 0, 0}, {256, 2, "EditImportFilter", 0, 0},
};

struct State {
    std::recursive_mutex fLock;
    std::map<int32_t, VMenu*> fMenus;   // retained
    std::function<qov::VFile*(bool)> fShortcutsFiles;
    std::function<int32_t(const VString&)> fPluginCommands;
    std::function<bool(std::vector<int16_t>&)> fRecentTables;
};

State& Shared()
{
    static State sState;
    return sState;
}

const MenuEntry* FindEntry(int32_t inMenu, int32_t inItem)
{
    for (const MenuEntry& entry : kMenuTable)
        if (entry.fMenu == inMenu && entry.fItem == inItem)
            return &entry;
    return nullptr;
}

// The menus of the internal menu resource, by number.
std::map<int32_t, VMenu*> ReadMenus()
{
    std::map<int32_t, VMenu*> menus;
    VString text;
    if (!GetZqInternalResource("menus/Menus.txt", text))
        return menus;
    std::istringstream lines(text.ToUTF8());
    std::string line;
    VMenu* current = nullptr;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (line.rfind("menu ", 0) == 0) {
            std::istringstream head(line.substr(5));
            int32_t number = 0;
            head >> number;
            std::string title;
            std::getline(head >> std::ws, title);
            current = new VMenu(number, VString(title));
            if (VMenu*& slot = menus[number]; slot != nullptr) {
                slot->Release();
                slot = current;
            } else {
                slot = current;
            }
            continue;
        }
        if (current == nullptr)
            continue;
        if (line == "-") {
            const qov::sLONG index = current->AppendItem(VString("-"));
            current->SetItemEnabled(index, false);
            continue;
        }
        const size_t bar = line.rfind('|');
        const qov::sLONG index = current->AppendItem(VString(line.substr(0, bar)));
        if (bar != std::string::npos && bar + 1 < line.size())
            current->SetItemCommandKey(index, qov::UniChar(static_cast<unsigned char>(line[bar + 1])));
    }
    return menus;
}

void Attach(VMenu* inMenu, int32_t inItem, VMenu* inSubMenu)
{
    if (inMenu != nullptr && inSubMenu != nullptr && inItem <= inMenu->CountItems())
        inMenu->SetItemSubMenu(inItem, inSubMenu);
}

// A text of the application's localization: an item of a string list, or a keyed text; the
// default when there is none.
VString Localized(int32_t inList, int32_t inItem, const char* inKey, const char* inDefault)
{
    VString text;
    VZqLocalizationManager* localizer = VZqLocalizationManager::GetApplicationManager();
    const bool found = localizer != nullptr && (inKey != nullptr ? localizer->LocalizeStringWithKey(VString(inKey), text)
                                                                : localizer->LocalizeStrSharpCode(inList, inItem, text));
    return found && !text.IsEmpty() ? text : VString(inDefault);
}

VZqMenuBar* NewBar(std::initializer_list<int32_t> inTitles, std::initializer_list<int32_t> inHierarchical)
{
    VZqMenuBar* bar = new VZqMenuBar(eMenuBarNew);
    if (me[0] != nullptr)
        bar->aInsertMenu(me[0], 0);
    for (int32_t number : inTitles)
        bar->aInsertMenu(GetZqMenu(number), 0);
    for (int32_t number : inHierarchical)
        bar->aInsertMenu(GetZqMenu(number), -1);
    return bar;
}

}  // namespace

VMenu* GetZqMenu(int32_t inNumber)
{
    std::lock_guard<std::recursive_mutex> lock(Shared().fLock);
    auto found = Shared().fMenus.find(inNumber);
    return found != Shared().fMenus.end() ? found->second : nullptr;
}

void ReleaseZqMenuBars()
{
    std::map<int32_t, VMenu*> menus;
    {
        std::lock_guard<std::recursive_mutex> lock(Shared().fLock);
        menus.swap(Shared().fMenus);
    }
    for (auto& [number, menu] : menus)
        menu->Release();
    for (VZqMenuBar*& bar : meli) {
        if (bar != nullptr)
            bar->Release();
        bar = nullptr;
    }
    for (VMenu*& menu : me) {
        if (menu != nullptr)
            menu->Release();
        menu = nullptr;
    }
    nbmenu = 0;
}

void BuildZqMenuBars()
{
    ReleaseZqMenuBars();
    std::map<int32_t, VMenu*> menus = ReadMenus();
    {
        std::lock_guard<std::recursive_mutex> lock(Shared().fLock);
        Shared().fMenus = std::move(menus);
    }

    // The application menu: the About item, then a disabled separator.
    me[0] = NewMenu(1, VString());
    VString about = Localized(13, 1, nullptr, "About {Application}");
    VString name("Zq");
    std::u16string aboutText(about.View());
    if (size_t at = aboutText.find(u"{Application}"); at != std::u16string::npos)
        aboutText.replace(at, 13, std::u16string(name.View()));
    me[0]->AppendItem(VString(aboutText));
    me[0]->SetItemEnabled(me[0]->AppendItem(VString("-")), false);

    // The settings menu built in code.
    VMenu* settings = NewMenu(164, VString());
    settings->AppendItem(Localized(0, 0, "MenuStructureSettings", "Structure Settings..."));
    settings->AppendItem(Localized(0, 0, "MenuUserSettings", "User Settings..."));
    settings->AppendItem(Localized(0, 0, "MenuUserDataFileSettings", "User Data Settings..."));
    {
        std::lock_guard<std::recursive_mutex> lock(Shared().fLock);
        VMenu*& slot = Shared().fMenus[164];
        if (slot != nullptr)
            slot->Release();   // a menu of the resource by that number gives way
        slot = settings;
    }

    VMenu* file = GetZqMenu(1400);
    Attach(file, 1, GetZqMenu(141));
    Attach(file, 2, GetZqMenu(142));
    Attach(file, 3, GetZqMenu(143));
    Attach(file, 16, GetZqMenu(173));
    Attach(file, 17, GetZqMenu(174));
    VMenu* edit = GetZqMenu(1500);
    Attach(edit, 14, GetZqMenu(151));
    if (edit != nullptr && edit->CountItems() >= 18) {
        edit->RemoveItem(18);
        edit->RemoveItem(17);
    }
    Attach(GetZqMenu(1600), 1, GetZqMenu(161));
    Attach(GetZqMenu(1600), 2, GetZqMenu(162));
    Attach(GetZqMenu(1800), 13, GetZqMenu(181));
    Attach(GetZqMenu(1800), 2, GetZqMenu(182));
    if (VMenu* tools = GetZqMenu(1801); tools != nullptr && tools->CountItems() >= 3)
        tools->RemoveItem(3);
    VMenu* method = GetZqMenu(300);
    Attach(method, 19, GetZqMenu(189));
    Attach(method, 20, GetZqMenu(184));
    Attach(method, 21, GetZqMenu(190));
    Attach(method, 22, GetZqMenu(186));
    Attach(GetZqMenu(282), 1, nullptr);
    if (VMenu* quitless = GetZqMenu(331))
        RemoveQuitMenuItemOnMacOSX(quitless);

    const auto design = {1400, 1500, 1502, 1600, 1800, 1801, 1601};
    nbmenu = 8;
    meli[1] = NewBar(design, {141, 142, 143, 173, 174, 151, 161, 162, 181, 182});
    meli[3] = NewBar({1400, 1500, 1502, 1600, 1800, 1801, 300, 1601}, {141, 142, 143, 173, 174, 151, 161, 162, 181, 182, 189, 184, 190, 186});
    meli[2] = NewBar({1400, 1500, 1502, 1600, 1800, 1801, 289, 288, 1601},
                     {141, 142, 143, 173, 174, 151, 161, 162, 181, 182, 281, 282, 105, 106, 109, 107, 110});
    meli[4] = NewBar({331, 332, 281, 282}, {});
    meli[5] = NewBar({333, 332, 281, 282}, {});
    meli[0] = NewBar(design, {141, 142, 143, 173, 174, 151, 161, 162, 182, 181});
    nbmenu = 1;

    InitShortcuts(false);
    RemoveQuitMenuItemOnMacOSX(file);
}

VMenu* GetMenuZqFromMenuCommand(int32_t inCommand, int32_t* outItem)
{
    if (outItem != nullptr)
        *outItem = 0;
    if (inCommand < 0x10000)
        return nullptr;
    const int32_t number = inCommand >> 16;
    const int32_t item = inCommand & 0xFFFF;
    VMenu* menu = VZqMenuBar::GetMenuHandle(number);
    if (menu == nullptr)
        menu = GetZqMenu(number);
    if (menu == nullptr || item <= 0 || item > menu->CountItems())
        return nullptr;
    if (outItem != nullptr)
        *outItem = item;
    return menu;
}

OsType GetZqCommandFromZqMenuCommand(int32_t inCommand, int32_t* outParam1, int32_t* outParam2)
{
    int32_t param1 = 0;
    int32_t param2 = 0;
    OsType code = 0;
    const int32_t number = inCommand >> 16;
    const int32_t item = inCommand & 0xFFFF;
    if (const MenuEntry* entry = FindEntry(number, item); entry != nullptr && entry->fCode != 0) {
        code = entry->fCode;
        param1 = entry->fParam1;
    } else if (number == 1801 && item >= 3) {
        std::function<int32_t(const VString&)> finder;
        {
            std::lock_guard<std::recursive_mutex> lock(Shared().fLock);
            finder = Shared().fPluginCommands;
        }
        int32_t ignored = 0;
        VMenu* tools = GetMenuZqFromMenuCommand(inCommand, &ignored);
        if (finder && tools != nullptr) {
            const int32_t plugin = finder(VString("_") + tools->GetItemText(item));
            if (plugin > 0) {
                code = 'OpTl';
                param1 = plugin;
            }
        }
    } else if (number == 143) {
        int32_t ignored = 0;
        VMenu* recent = GetMenuZqFromMenuCommand(MakeMenuCommand(143, 1), &ignored);
        if (recent != nullptr && recent->CountItems() > 0 && item >= 1) {
            if (item == recent->CountItems()) {
                code = 'ClRt';
            } else {
                code = 'OpRt';
                param1 = item;
            }
        }
    } else if (number == 182) {
        std::function<bool(std::vector<int16_t>&)> provider;
        {
            std::lock_guard<std::recursive_mutex> lock(Shared().fLock);
            provider = Shared().fRecentTables;
        }
        int32_t ignored = 0;
        VMenu* tables = GetMenuZqFromMenuCommand(MakeMenuCommand(182, 1), &ignored);
        std::vector<int16_t> numbers;
        if (tables != nullptr && provider && provider(numbers)) {
            code = 'oFRM';
            param2 = 1;
            param1 = item >= 1 && size_t(item) <= numbers.size() ? numbers[size_t(item) - 1] : 0;
        }
    } else if (number == 1601) {
        code = 'WSEL';
        param1 = item;
    } else if (number == 46) {
        code = 'mEXM';
        param1 = item;
    } else if (IsPreferencesMenuCommand(inCommand)) {
        code = 'PREF';
    } else if (IsQuitMenuCommand(inCommand)) {
        code = 'QUIT';
    }
    if (outParam1 != nullptr)
        *outParam1 = param1;
    if (outParam2 != nullptr)
        *outParam2 = param2;
    return code;
}

int32_t GetMenuCommandOfShortcutName(const VString& inName)
{
    const std::string name = inName.ToUTF8();
    for (const MenuEntry& entry : kMenuTable)
        if (entry.fName != nullptr && name == entry.fName)
            return MakeMenuCommand(entry.fMenu, entry.fItem);
    return 0;
}

void SetShortcutsFileProvider(std::function<qov::VFile*(bool)> inProvider)
{
    std::lock_guard<std::recursive_mutex> lock(Shared().fLock);
    Shared().fShortcutsFiles = std::move(inProvider);
}

void SetPluginCommandFinder(std::function<int32_t(const VString&)> inFinder)
{
    std::lock_guard<std::recursive_mutex> lock(Shared().fLock);
    Shared().fPluginCommands = std::move(inFinder);
}

void SetRecentTablesProvider(std::function<bool(std::vector<int16_t>&)> inProvider)
{
    std::lock_guard<std::recursive_mutex> lock(Shared().fLock);
    Shared().fRecentTables = std::move(inProvider);
}

void InitShortcuts(bool inReset)
{
    std::function<qov::VFile*(bool)> provider;
    {
        std::lock_guard<std::recursive_mutex> lock(Shared().fLock);
        provider = Shared().fShortcutsFiles;
    }
    if (!provider)
        return;
    qov::VRefPtr<qov::VFile> user(provider(true), qov::VRefPtr<qov::VFile>::AdoptTag{});
    qov::VRefPtr<qov::VFile> defaults(provider(false), qov::VRefPtr<qov::VFile>::AdoptTag{});
    InitShortcuts(inReset, user.Get(), defaults.Get());
}

void InitShortcuts(bool inReset, const qov::VFile* inUserFile, const qov::VFile* inDefaultFile)
{
    // The user's file alone when it exists, even when it does not parse.
    const qov::VFile* file = inUserFile != nullptr && inUserFile->Exists() ? inUserFile
                             : inDefaultFile != nullptr && inDefaultFile->Exists() ? inDefaultFile
                                                                                    : nullptr;
    if (file == nullptr)
        return;
    qov::VRefPtr<qov::VValueBag> bag(new qov::VValueBag, qov::VRefPtr<qov::VValueBag>::AdoptTag{});
    if (qov::LoadBagFromXMLFile(*file, VString("shortcut_list"), *bag) != qov::VE_OK)
        return;
    const qov::VBagArray* shortcuts = bag->GetElements(qov::VValueBag::StKey("shortcut"));
    if (shortcuts == nullptr || shortcuts->GetCount() == 0)
        return;
    auto apply = [](int32_t inCommand, bool inShift, bool inAlt, bool inControl, bool inCommandKey,
                    const VString& inKey) {
        int32_t item = 0;
        if (VMenu* menu = GetMenuZqFromMenuCommand(inCommand, &item))
            SetMenuItemShortcut(menu, item, inShift, inAlt, inControl, inCommandKey, inKey);
    };
    if (inReset)
        for (const MenuEntry& entry : kMenuTable)
            if (entry.fName != nullptr)
                apply(MakeMenuCommand(entry.fMenu, entry.fItem), false, false, false, false, VString());
    for (qov::VIndex i = 1; i <= shortcuts->GetCount(); ++i) {
        const qov::VValueBag* element = shortcuts->GetNth(i);
        if (element == nullptr)
            continue;
        VString name, letter;
        bool shift = false, alt = false, control = false, command = false;
        element->GetString(qov::VValueBag::StKey("name"), name);
        element->GetString(qov::VValueBag::StKey("letter"), letter);
        element->GetBool(qov::VValueBag::StKey("shift"), shift);
        element->GetBool(qov::VValueBag::StKey("alt"), alt);
        element->GetBool(qov::VValueBag::StKey("control"), control);
        element->GetBool(qov::VValueBag::StKey("command"), command);
        const int32_t menuCommand = GetMenuCommandOfShortcutName(name);
        if (menuCommand != 0 && !letter.IsEmpty())
            apply(menuCommand, shift, alt, control, command, letter);
    }
}

void RemoveQuitMenuItemOnMacOSX(VMenu* inMenu)
{
    if (inMenu == nullptr || inMenu->CountItems() == 0)
        return;
    const qov::VMenuItem* last = inMenu->GetItem(inMenu->CountItems());
    if (last == nullptr || (last->fCommandKey != u'Q' && last->fCommandKey != u'q'))
        return;
    inMenu->RemoveItem(inMenu->CountItems());
    if (inMenu->CountItems() > 0 && inMenu->GetItemText(inMenu->CountItems()).ToUTF8() == "-")
        inMenu->RemoveItem(inMenu->CountItems());
}
