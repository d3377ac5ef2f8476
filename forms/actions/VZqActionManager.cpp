// Standard actions and the chain of handlers.
#include "forms/actions/VZqActionManager.h"

#include <initializer_list>
#include <string>

using namespace qov;

namespace {

bool IsOneOf(const VString& inName, std::initializer_list<const char*> inNames)
{
    for (const char* name : inNames)
        if (inName.EqualToUSASCIICString(name))
            return true;
    return false;
}

// The actions offered to most objects, in the order they are listed.
constexpr const char* kGeneralActions[] = {
        "cancel", "accept", "nextRecord", "previousRecord", "firstRecord", "lastRecord", "deleteRecord", "nextPage",
        "previousPage", "firstPage", "lastPage", "editSubrecord", "displaySubrecord", "deleteSubrecord", "addSublist",
        "addSubrecord", "undo", "redo", "cut", "copy", "paste", "clear", "selectAll", "showClipboard", "design",
        "databaseSettings", "userMode", "quit", "duplicate", "msc", "openBackURL", "openForwardURL",
        "refreshCurrentURL", "stopLoadingURL", "computeExpressions", "freezeExpressions", "spell/removeSubstitution",
        "spell/learn", "spell/unLearn", "spell/ignore", "spell/forgetIgnore", "spell/showDialog", "insertImage",
        "insertPageBreak", "insertSectionBreak", "insertColumnBreak", "refreshImages", "print", "merge", "split",
        "borderCollapse", "section/name/showDialog", "header/remove", "footer/remove", "backgroundColor/showDialog",
        "moveToFront", "moveToBack"};

// The actions whose checked state a check box shows.
constexpr const char* kToggleActions[] = {
        "fontItalic", "fontBold", "fontUnderline", "fontLinethrough", "font/showDialog", "spell/enabled",
        "visibleReferences", "spell/grammarEnabled", "spell/autoCorrectionEnabled", "spell/autoSubstitutionsEnabled",
        "spell/visibleSubstitutions", "spell/autoDashSubstitutionsEnabled", "spell/autoQuoteSubstitutionsEnabled",
        "spell/autoLanguageEnabled", "fontSuperscript", "fontSubscript", "visiblePageFrames", "visibleHeaders",
        "visibleFooters", "htmlWYSIWIGEnabled", "visibleBackground", "visibleHiddenChars", "visibleHorizontalRuler",
        "avoidPageBreakInsideEnabled", "widowAndOrphanControlEnabled", "section/differentFirstPage",
        "section/differentLeftRightPages"};

// The actions whose values a pop-up menu shows as its items: plain names and names under targets.
std::vector<std::string> PropertyActions()
{
    std::vector<std::string> list = {"fontSize", "color", "backgroundColor", "textUnderlineStyle",
                                     "textUnderlineColor", "textLinethroughStyle", "textLinethroughColor",
                                     "textShadowOffset", "textShadowColor", "textTransform", "dpi", "zoom",
                                     "userUnit", "pageMode", "pageSize"};
    for (const char* name : {"pageOrientation", "columnCount", "columnSpacing", "columnRuleStyle", "columnRuleColor",
                             "columnRuleWidth"}) {
        list.push_back(name);
        list.push_back(std::string("section/") + name);
    }
    for (const char* name : {"bookmark", "width", "paragraph/width", "image/width", "image/height", "minWidth",
                             "paragraph/minWidth", "image/minWidth", "minHeight", "paragraph/minHeight",
                             "image/minHeight"})
        list.push_back(name);
    const std::initializer_list<const char*> nineTargets = {"", "doc/", "paragraph/", "paragraph/inside/",
                                                            "paragraph/outside/", "image/", "section/", "header/",
                                                            "footer/"};
    const std::initializer_list<const char*> sevenTargets = {"", "doc/", "paragraph/", "image/", "section/",
                                                             "header/", "footer/"};
    auto withTargets = [&list](const char* inName, std::initializer_list<const char*> inTargets) {
        for (const char* target : inTargets)
            list.push_back(std::string(target) + inName);
    };
    for (const char* name : {"margin", "padding"})
        withTargets(name, nineTargets);
    withTargets("backgroundColor", {"doc/", "paragraph/", "image/", "section/", "header/", "footer/"});
    for (const char* name : {"backgroundPositionH", "backgroundPositionV", "backgroundRepeat", "backgroundClip",
                             "backgroundOrigin", "backgroundSizeH", "backgroundSizeV"})
        withTargets(name, sevenTargets);
    for (const char* name : {"borderStyle", "borderColor", "borderWidth"})
        withTargets(name, nineTargets);
    withTargets("borderRadius", sevenTargets);
    for (const char* name : {"direction", "textAlign", "lineHeight", "listStyleType", "listStartNumber",
                             "textIndent", "verticalAlign", "styleSheet", "paragraph/styleSheet", "image/styleSheet",
                             "newLineStyleSheet", "anchorLayout", "anchorHorizontalAlign", "anchorVerticalAlign",
                             "anchorOrigin", "anchorSection", "anchorPage"})
        list.push_back(name);
    return list;
}

}  // namespace

void VZqActionManager::GetActionListAndDisplayNames(std::vector<VString>& ioActions, std::vector<VString>& ioDisplayNames,
                                                    int32_t inKind)
{
    ioActions.reserve(ioActions.size() + 120);
    ioDisplayNames.reserve(ioDisplayNames.size() + 120);
    auto add = [&](const std::string& inAction) {
        ioActions.push_back(VString(inAction));
        ioDisplayNames.push_back(VString(inAction));
    };
    auto addAll = [&](const auto& inList) {
        for (const auto& action : inList)
            add(action);
    };
    add(std::string());
    switch (inKind) {
        case 16:   // invisible button
            add("automaticSplitter");
            addAll(kGeneralActions);
            break;
        case 19: case 25: case 29: case 31: case 37: case 38:
            add("gotoPage");
            break;
        case 28:   // pop-up menu or drop-down list
            add("gotoPage");
            addAll(PropertyActions());
            break;
        case 30:   // hierarchical pop-up menu
            addAll(PropertyActions());
            break;
        case 20: case 21:   // check boxes
            addAll(kToggleActions);
            break;
        default:
            addAll(kGeneralActions);
            break;
    }
}

bool VZqActionManager::IsActionForFocus(const VString& inAction)
{
    if (IsOneOf(inAction, {"copy", "cut", "paste", "clear", "selectAll", "undo", "redo", "duplicate"}))
        return true;
    const std::u16string_view text = inAction.View();
    const size_t mark = text.find(u'?');
    const std::u16string_view name = mark == std::u16string_view::npos ? text : text.substr(0, mark);
    if (name == u"gotoPage")
        return false;
    return text.find_first_of(u"/?") != std::u16string_view::npos;
}

bool VZqActionManager::IsActionDeactivable(const VString& inActionName)
{
    return IsOneOf(inActionName, {"accept", "cancel", "msc", "databaseSettings", "design", "quit", "automaticSplitter",
                                  "refreshCurrentURL", "gotoPage"});
}

bool VZqActionManager::InvokeAction(IZqActionHandler* inFirst, const VString& inAction)
{
    for (IZqActionHandler* handler = inFirst; handler != nullptr; handler = handler->IAH_GetNextActionHandler())
        if (handler->IAH_InvokeAction(inAction))
            return true;
    return false;
}

void VZqActionManager::GetActionsStatus(IZqActionHandler* inFirst, VZqActionUIStateCollection& ioStates,
                                        bool (*inGotAll)(const VZqActionUIStateCollection&))
{
    for (IZqActionHandler* handler = inFirst; handler != nullptr; handler = handler->IAH_GetNextActionHandler()) {
        if (inGotAll != nullptr && inGotAll(ioStates))
            return;
        handler->IAH_GetActionsStatus(ioStates);
    }
}
