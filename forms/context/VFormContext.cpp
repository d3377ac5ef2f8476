// Forms loaded from the database's form resources.
#include "forms/context/VFormContext.h"

#include "forms/context/VFormGeometry.h"
#include "forms/description/VZqFormDescription.h"
#include "dbbinding/contexts/VDBBaseContext.h"
#include "dbbinding/interface/IDBFormServices.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VZqDatabase.h"
#include "resources/localization/VZqLocalizationManager.h"
#include "resources/resman/CPseudoResContainer.h"
#include "app/tasks/ZqProcessNumbers.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "language/interpreter/ZqErrors.h"
#include "language/syntax/VZqTokens.h"
#include "language/values/VZqPointer.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fenestra/VWindowMgr.h"

namespace {

constexpr int32_t kClickEvent = 4;
constexpr int32_t kDoubleClickEvent = 13;
constexpr int32_t kTimerEvent = 27;

// The lines of a method's tokens, held by the caller for the run.
std::vector<Handle> LinesOf(VZqTokens& tokens)
{
    std::vector<Handle> lines;
    lines.reserve(size_t(tokens.GetCount()));
    for (int32_t n = 1; n <= tokens.GetCount(); ++n)
        lines.push_back(tokens.GetLine(n));
    return lines;
}

}  // namespace

VFormContext::VFormContext(VZqDatabase* database, CPseudoResContainer* forms, VZqLocalizationManager* localizer)
    : fDatabase(database), fForms(forms), fLocalizer(qov::RetainRefCountable(localizer)), fCreatingProcess(processid())
{
}

VFormContext::VFormContext(VZqDatabase* database, VDBLanguageContext* context, VDBZqTableProxy* table)
    : fDatabase(database), fLanguageContext(context), fTable(table),
      fForms(database != nullptr ? database->GetStructureResources() : nullptr),
      fLocalizer(nullptr),
      fCreatingProcess(processid())
{
}

VFormContext::~VFormContext()
{
    _ReleaseObjects();
    qov::ReleaseRefCountable(&fDescription);
    qov::ReleaseRefCountable(&fInitialGeometry);
    qov::ReleaseRefCountable(&fLocalizer);
}

void VFormContext::SetInitialGeometry(VFormGeometry* geometry)
{
    qov::CopyRefCountable(&fInitialGeometry, geometry);
}

qov::VString VFormContext::LocalizeText(const qov::VString& text) const
{
    qov::VString localized;
    if (fLocalizer != nullptr && fLocalizer->LocalizeString(text, nullptr, VDBLanguageContext::GetCurrent(), localized))
        return localized;
    return text;
}

bool VFormContext::LoadForm(const VCurrentForm& form)
{
    _ReleaseObjects();
    qov::ReleaseRefCountable(&fDescription);
    fForm = form;
    if (fForms == nullptr || form.fName.IsEmpty())
        return false;
    // By the database's form list when it has one, else by the resource's name.
    qov::sLONG id = 0;
    VZqDatabase::FormInfo info;
    if (fDatabase != nullptr && fDatabase->GetFormInfo(form.fTable, 0, form.fName, info))
        id = info.formId;
    if (id == 0)
        id = fForms->GetResID(kFormResourceType, form.fName);
    if (id == 0 || !fForms->FindID(kFormResourceType, id))
        return false;
    fFormMethodID = info.formId == id ? info.methodId : 0;
    fDescription = VZqFormDescription::FromResource(*fForms, kFormResourceType, id);
    if (fDescription != nullptr && fCurrentPage < 1)
        fCurrentPage = 1;
    _BuildObjects();
    return fDescription != nullptr;
}

bool VFormContext::LoadDetachedForm(VZqFormDescription* description)
{
    if (fDescription == nullptr) {
        fDescription = qov::RetainRefCountable(description);
        _BuildObjects();
    }
    if (fDescription != nullptr && fCurrentPage < 1)
        fCurrentPage = 1;
    return fDescription != nullptr;
}

VDBTableContext* VFormContext::GetTableContext() const
{
    if (fTableContext != nullptr)
        return fTableContext;
    VDBBaseContext* base = fLanguageContext != nullptr ? fLanguageContext->GetBaseContext() : nullptr;
    return base != nullptr && fTable != nullptr ? base->GetTableContext(fTable, true) : nullptr;
}

bool VFormContext::NeedsTimer(uint32_t now) const
{
    if (fDescription != nullptr && !VZqFormDescription::HasEvent(fDescription->GetEvents(), kTimerEvent))
        return false;
    if (fTimerPeriod == -1)
        return true;
    if (fTimerPeriod <= 0)
        return false;
    const uint32_t distance = now >= fLastTimerTick ? now - fLastTimerTick : fLastTimerTick - now;
    return distance > uint32_t(fTimerPeriod);
}

bool VFormContext::NeedsTimerAndSetLast()
{
    const uint32_t now = qov::VWindowMgr::GetTicks();
    if (!NeedsTimer(now))
        return false;
    fLastTimerTick = now;
    return true;
}

void VFormContext::ComputeFormVirtualSize(int32_t& outWidth, int32_t& outHeight) const
{
    outWidth = 0;
    outHeight = 0;
    if (fDescription != nullptr)
        fDescription->ComputeVirtualSize(outWidth, outHeight);
}

int32_t VFormContext::IsScriptOk(uint64_t events, int32_t event)
{
    if (event < 1 || event > 59)
        return event;
    if (VZqFormDescription::HasEvent(events, event))
        return event;
    if (event == kDoubleClickEvent && VZqFormDescription::HasEvent(events, kClickEvent))
        return kClickEvent;
    return 0;
}

bool VFormContext::HasFormMethod() const
{
    return fFormMethodID != 0 || (fDescription != nullptr && !fDescription->GetMethod().IsEmpty());
}

bool VFormContext::HasMethods() const
{
    if (HasFormMethod())
        return true;
    if (fDescription != nullptr)
        for (const VZqFormDescription::Object& object : fDescription->GetObjects())
            if (!object.fMethod.IsEmpty())
                return true;
    return false;
}

int16_t VFormContext::ExecuteFormMethod(int32_t event)
{
    if (fLanguageContext == nullptr || fDescription == nullptr)
        return 0;
    if (fFormMethodID == 0)
        return fDescription->GetMethod().IsEmpty() ? 0 : ExecuteProjectMethodForEvent(fDescription->GetMethod(), event);
    // The form's own method, stored with the form under its id.
    if (fDatabase == nullptr)
        return 0;
    int16_t error = 0;
    qov::VRefPtr<VZqTokens> tokens(fDatabase->LoadTokens(fFormMethodID, &error), qov::VRefPtr<VZqTokens>::AdoptTag{});
    if (!tokens)
        return error;
    const std::vector<Handle> lines = LinesOf(*tokens);
    const qov::VString name = qov::VString("[Form]") + (fForm.fName.IsEmpty() ? fDescription->GetName() : fForm.fName);
    return fLanguageContext->ExecuteMethodForEvent(&lines, name, fForm.fTable, event);
}

int16_t VFormContext::ExecuteObjectMethod(const VZqFormDescription::Object& object, int32_t event)
{
    const int32_t received = IsScriptOk(object.fEvents, event);
    if (object.fMethod.IsEmpty() || received == 0 || fLanguageContext == nullptr)
        return 0;
    // The object's method runs with the object as Self: a pointer to its variable (none without).
    VFormObject* self = FindObjectByName(object.fName);
    VZqPointer* pointer = self != nullptr ? self->RetainSelfPointer() : nullptr;
    fLanguageContext->PushSelfPointer(pointer, self);
    qov::ReleaseRefCountable(&pointer);
    const int16_t code = ExecuteProjectMethodForEvent(object.fMethod, received);
    fLanguageContext->PopSelfPointer();
    return code;
}

int16_t VFormContext::ExecuteProjectMethodForEvent(const qov::VString& name, int32_t event)
{
    if (fLanguageContext == nullptr || name.IsEmpty())
        return 0;
    VDBLanguageRoot* root = fLanguageContext->GetRoot();
    const std::vector<Handle>* lines = root != nullptr ? root->FindProjectMethod(name) : nullptr;
    if (lines == nullptr) {
        // A method the form names and the database does not have is the language's error.
        ThrowErrorZq(fLanguageContext->GetCurrentBlock(), kErrMethodNotFound, name);
        fLanguageContext->SetError(kErrMethodNotFound);
        return kErrMethodNotFound;
    }
    return fLanguageContext->ExecuteMethodForEvent(lines, name, fForm.fTable, event);
}

int16_t VFormContext::ExecuteCycle(int32_t event)
{
    if (fDescription == nullptr)
        return 0;
    const int32_t formEvent = IsScriptOk(fDescription->GetEvents(), event);
    if (formEvent == 0 || !HasMethods())
        return 0;
    qov::VTask::FlushErrors();
    int16_t result = 0;
    for (const VZqFormDescription::Object& object : fDescription->GetObjects()) {
        result = ExecuteObjectMethod(object, event);
        if (result != 0)
            break;
    }
    if (result == 0)
        result = ExecuteFormMethod(formEvent);
    if (fLanguageContext != nullptr)
        fLanguageContext->CancelAbort();
    return result;
}

void VFormContext::_BuildObjects()
{
    if (fDescription == nullptr)
        return;
    for (const VZqFormDescription::Object& record : fDescription->GetObjects()) {
        if (!record.fKind.EqualToString(qov::VString("subform"))) {
            fObjects.Add(new VFormObject(this, record, fDatabase, fLanguageContext));
            continue;
        }
        auto* subform = new VFormObject_Subform(this, record, fDatabase, fLanguageContext);
        fObjects.Add(subform);
        // A form that shows itself in a subform, directly or further down, is not opened again.
        bool nested = record.fDetailForm.IsEmpty();
        for (const VFormContext* form = this; form != nullptr && !nested; form = form->fParent)
            nested = form->fForm.fName.EqualToString(record.fDetailForm) ||
                     (form->fForm.fName.IsEmpty() && form->fDescription != nullptr &&
                      form->fDescription->GetName().EqualToString(record.fDetailForm));
        if (nested)
            continue;
        auto shown = std::make_unique<VFormContext>(fDatabase, fLanguageContext, nullptr);
        shown->fForms = fForms;
        shown->fParent = this;
        shown->fHostObject = subform;
        if (shown->LoadForm(VCurrentForm{0, record.fDetailForm})) {
            subform->SetSubForm(shown.get());
            fSubForms.push_back(std::move(shown));
        }
    }
}

void VFormContext::_ReleaseObjects()
{
    for (const qov::VRefPtr<VFormObject>& object : fObjects.GetObjects())
        if (object->IsSubform())
            static_cast<VFormObject_Subform*>(object.Get())->SetSubForm(nullptr);
    fSubForms.clear();
    fObjects.Clear();
}

namespace {

// The forms' answers to the language.
class FormServices : public IDBFormServices {
public:
    VFormObject* FindObjectByName(VFormContext* form, const qov::VString& name) override
    {
        return form != nullptr ? VFormObjectRef(name).Resolve(form->GetObjects()) : nullptr;
    }
    VFormContext* GetSubForm(VFormObject* object) override
    {
        return object != nullptr && object->IsSubform() ? static_cast<VFormObject_Subform*>(object)->GetSubForm()
                                                        : nullptr;
    }
    VZqPointer* RetainSelfPointer(VFormObject* object) override
    {
        return object != nullptr ? object->RetainSelfPointer() : nullptr;
    }
    qov::VString GetObjectName(VFormObject* object) override
    {
        return object != nullptr ? object->GetName() : qov::VString();
    }
};

FormServices sFormServices;
[[maybe_unused]] const bool sFormServicesInstalled = (IDBFormServices::Set(&sFormServices), true);

}  // namespace
