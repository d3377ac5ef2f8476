// Standard actions: their names, the handlers that carry them out, and the manager that walks a
// chain of handlers (the focused object, its parents, the form, the application).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

class VZqActionUIStateCollection;

namespace VZqActionNames {
constexpr const char* quit = "quit";
constexpr const char* undo = "undo";
constexpr const char* cut = "cut";
constexpr const char* copy = "copy";
constexpr const char* paste = "paste";
constexpr const char* clear = "clear";
constexpr const char* selectAll = "selectAll";
constexpr const char* showClipboard = "showClipboard";
constexpr const char* msc = "msc";
constexpr const char* userMode = "userMode";
constexpr const char* design = "design";
constexpr const char* databaseSettings = "databaseSettings";
constexpr const char* accept = "accept";
constexpr const char* cancel = "cancel";
constexpr const char* editSubrecord = "editSubrecord";
constexpr const char* addSubrecord = "addSubrecord";
constexpr const char* gotoPage = "gotoPage";
}  // namespace VZqActionNames

// One link of the chain: it invokes the actions it knows and sets the states it knows.
class IZqActionHandler {
public:
    virtual ~IZqActionHandler() = default;
    // True when the action was carried out here.
    virtual bool IAH_InvokeAction(const qov::VString& inAction) = 0;
    // Sets the states of the entries it knows; the others stay as they are.
    virtual void IAH_GetActionsStatus(VZqActionUIStateCollection& ioStates) = 0;
    virtual void IAH_GetExposedActions(VZqActionUIStateCollection&) {}
    virtual void IAH_UpdateExposedActions(VZqActionUIStateCollection&) {}
    // The next handler of the chain, null at its end.
    virtual IZqActionHandler* IAH_GetNextActionHandler() { return nullptr; }
};

class VZqActionManager : public qov::VObject {
public:
    // The editing actions, and any action string holding "/" or "?", go to the focused object;
    // "gotoPage" and other plain names do not.
    static bool IsActionForFocus(const qov::VString& inAction);
    // The actions a state may disable.
    static bool IsActionDeactivable(const qov::VString& inActionName);

    // The standard actions an object kind may be given (the form editor's kinds; -1 for no
    // object), appended pairwise with the names to show for them: first the empty action, then
    // the kind's list. The names shown are the action strings themselves.
    static void GetActionListAndDisplayNames(std::vector<qov::VString>& ioActions, std::vector<qov::VString>& ioDisplayNames,
                                             int32_t inKind);

    // Down the chain from the handler until one carries the action out.
    static bool InvokeAction(IZqActionHandler* inFirst, const qov::VString& inAction);
    // Down the chain from the handler until every entry has a status (the collection says when).
    static void GetActionsStatus(IZqActionHandler* inFirst, VZqActionUIStateCollection& ioStates,
                                 bool (*inGotAll)(const VZqActionUIStateCollection&));
};
