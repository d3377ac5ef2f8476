// What the open form editors learn of changes made elsewhere in the design environment: the menu
// bars (which the editor offers to a form's properties), the tables and the subforms. Each change
// is recorded until an editor takes it into account and clears it, and every open editor is told
// at once.
#pragma once

#include <vector>

// An open form editor, told of the changes as they are recorded.
class IFormEditorChangeListener {
public:
    virtual ~IFormEditorChangeListener() = default;
    virtual void MenuBarsHaveChanged() {}
    virtual void TablesHaveChanged() {}
    virtual void SubformsHaveChanged() {}
};

class VFormEditorMgr {
public:
    // Records a change (true) or that the editors took it into account (false); a change recorded
    // tells every open editor.
    static void Set_MenuBarsHaveChanged(bool inChanged);
    static void Set_TablesHaveChanged(bool inChanged);
    static void Set_SubformsHaveChanged(bool inChanged);
    static bool Get_MenuBarsHaveChanged();
    static bool Get_TablesHaveChanged();
    static bool Get_SubformsHaveChanged();

    // An editor is told from its opening to its closing (not owned).
    static void AddOpenEditor(IFormEditorChangeListener* inEditor);
    static void RemoveOpenEditor(IFormEditorChangeListener* inEditor);
};
