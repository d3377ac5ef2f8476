#include "app/dialogs/ZqInternalDialogs.h"

#include <vector>

#include "app/dialogs/VZqDialog.h"
#include "forms/description/VZqFormDescription.h"
#include "platform/fenestra/VWindowMgr.h"
#include "resources/resman/CPseudoResContainer.h"

namespace {

constexpr qov::OsType kFormType = qov::FourCC("FOZq");

// The id of the form of that name among the internal dialog forms, 0 when none.
qov::sLONG FindForm(CPseudoResContainer* inForms, const qov::VString& inName)
{
    std::vector<qov::sLONG> ids;
    if (inForms == nullptr || inName.IsEmpty() || inForms->GetResIDList(kFormType, ids) != 0)
        return 0;
    for (qov::sLONG id : ids) {
        qov::VString name;
        if (inForms->GetResName(kFormType, id, name) == 0 && name.EqualToString(inName, true))
            return id;
    }
    return 0;
}

}  // namespace

bool InternalDialogFormsExist()
{
    return VZqDialog::GetInternalFormSource() != nullptr || VZqDialog::GetInternalDialogForms() != nullptr;
}

bool HasInternalDialogForm(const qov::VString& inName)
{
    if (VZqDialog::InternalFormSource source = VZqDialog::GetInternalFormSource()) {
        qov::VRefPtr<VZqFormDescription> form;
        form.Adopt(source(inName));
        return form.Get() != nullptr;
    }
    return FindForm(VZqDialog::GetInternalDialogForms(), inName) != 0;
}

VZqFormDescription* RetainInternalDialogForm(const qov::VString& inName)
{
    if (VZqDialog::InternalFormSource source = VZqDialog::GetInternalFormSource())
        return source(inName);
    CPseudoResContainer* forms = VZqDialog::GetInternalDialogForms();
    const qov::sLONG id = FindForm(forms, inName);
    if (id == 0)
        return nullptr;
    qov::VString error;
    VZqFormDescription* form = VZqFormDescription::FromResource(*forms, kFormType, id, &error);
    if (form == nullptr)
        qov::VWindowMgr::Trace("dialog form " + inName.ToUTF8() + " does not load: " + error.ToUTF8());
    return form;
}
