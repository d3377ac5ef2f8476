// Standard actions and the chain of handlers.
#include "forms/actions/VZqActionManager.h"

#include <initializer_list>

using namespace qov;

namespace {

bool IsOneOf(const VString& inName, std::initializer_list<const char*> inNames)
{
    for (const char* name : inNames)
        if (inName.EqualToUSASCIICString(name))
            return true;
    return false;
}

}  // namespace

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
