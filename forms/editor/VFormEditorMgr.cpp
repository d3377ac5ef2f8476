#include "forms/editor/VFormEditorMgr.h"

#include <algorithm>
#include <atomic>

namespace {

// The design environment runs on the main task: the list of editors needs no lock; the flags may
// be read from elsewhere.
std::atomic<bool> sMenuBarsChanged{false};
std::atomic<bool> sTablesChanged{false};
std::atomic<bool> sSubformsChanged{false};

std::vector<IFormEditorChangeListener*>& OpenEditors()
{
    static std::vector<IFormEditorChangeListener*> editors;
    return editors;
}

template <class Tell>
void TellOpenEditors(Tell inTell)
{
    // A copy: an editor told may close.
    const std::vector<IFormEditorChangeListener*> editors = OpenEditors();
    for (IFormEditorChangeListener* editor : editors)
        inTell(*editor);
}

}  // namespace

void VFormEditorMgr::Set_MenuBarsHaveChanged(bool inChanged)
{
    sMenuBarsChanged.store(inChanged);
    if (inChanged)
        TellOpenEditors([](IFormEditorChangeListener& editor) { editor.MenuBarsHaveChanged(); });
}

void VFormEditorMgr::Set_TablesHaveChanged(bool inChanged)
{
    sTablesChanged.store(inChanged);
    if (inChanged)
        TellOpenEditors([](IFormEditorChangeListener& editor) { editor.TablesHaveChanged(); });
}

void VFormEditorMgr::Set_SubformsHaveChanged(bool inChanged)
{
    sSubformsChanged.store(inChanged);
    if (inChanged)
        TellOpenEditors([](IFormEditorChangeListener& editor) { editor.SubformsHaveChanged(); });
}

bool VFormEditorMgr::Get_MenuBarsHaveChanged() { return sMenuBarsChanged.load(); }
bool VFormEditorMgr::Get_TablesHaveChanged() { return sTablesChanged.load(); }
bool VFormEditorMgr::Get_SubformsHaveChanged() { return sSubformsChanged.load(); }

void VFormEditorMgr::AddOpenEditor(IFormEditorChangeListener* inEditor)
{
    auto& editors = OpenEditors();
    if (inEditor != nullptr && std::find(editors.begin(), editors.end(), inEditor) == editors.end())
        editors.push_back(inEditor);
}

void VFormEditorMgr::RemoveOpenEditor(IFormEditorChangeListener* inEditor)
{
    auto& editors = OpenEditors();
    editors.erase(std::remove(editors.begin(), editors.end(), inEditor), editors.end());
}
