// Form descriptions from JSON text.
#include "forms/description/VZqFormDescription.h"

#include <algorithm>
#include <map>
#include <string>

#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/fundo/values/VBlob.h"
#include "resources/resman/CPseudoResContainer.h"

using namespace qov;

namespace {

VZqFormDescription* Fail(VString* outError, const char* inText)
{
    if (outError != nullptr)
        *outError = VString(inText);
    return nullptr;
}

bool IsFixed(const VJSONObject& inForm, const char* inKey)
{
    VString sizing;
    return inForm.GetPropertyAsString(VString(inKey), sizing) && sizing.EqualToString(VString("fixed"));
}

int32_t GetLong(const VJSONObject& inObject, const char* inKey, int32_t inDefault)
{
    const VJSONValue value = inObject.GetProperty(VString(inKey));
    return value.IsNumber() ? int32_t(value.GetLong()) : inDefault;
}

int16_t GetShort(const VJSONObject& inObject, const char* inKey, int16_t inDefault)
{
    const int32_t value = GetLong(inObject, inKey, inDefault);
    return value < -32768 || value > 32767 ? inDefault : int16_t(value);
}

// The form events by number; 55 has no name.
constexpr const char* kEventNames[60] = {
    "",
    "onLoad", "onMouseUp", "onValidate", "onClick", "onHeader", "onPrintingBreak", "onPrintingFooter",
    "onDisplayDetail", "onTXReady", "onOutsideCall", "onActivate", "onDeactivate", "onDoubleClick",
    "onLosingFocus", "onGettingFocus", "onDrop", "onBeforeKeystroke", "onMenuSelect", "onPluginArea",
    "onDataChange", "onDragOver", "onCloseBox", "onPrintingDetail", "onUnload", "onOpenDetail",
    "onCloseDetail", "onTimer", "onAfterKeystroke", "onResize", "onAfterSort", "onSelectionChange",
    "onColumnMove", "onColumnResize", "onRowMove", "onMouseEnter", "onMouseLeave", "onMouseMove",
    "onAlternateClick", "onLongClick", "onLoadRecord", "onBeforeDataEntry", "onHeaderClick", "onExpand",
    "onCollapse", "onAfterEdit", "onBeginDragOver", "onBeginURLLoading", "onURLResourceLoading",
    "onEndURLLoading", "onURLLoadingError", "onURLFiltering", "onOpenExternalLink", "onWindowOpeningDenied",
    "onBoundVariableChange", "", "onPageChange", "onFooterClick", "onDeleteAction", "onScroll",
};

// The map from event names to numbers, filled once.
const std::map<std::u16string, int32_t>& EventMap()
{
    static const std::map<std::u16string, int32_t> map = [] {
        std::map<std::u16string, int32_t> names;
        for (int32_t event = 1; event < 60; ++event)
            if (kEventNames[event][0] != 0)
                names.emplace(std::u16string(VString(kEventNames[event]).View()), event);
        return names;
    }();
    return map;
}

}  // namespace

int32_t VZqFormDescription::GetEventNumber(const VString& inName)
{
    const auto found = EventMap().find(std::u16string(inName.View()));
    return found != EventMap().end() ? found->second : 0;
}

VString VZqFormDescription::GetEventName(int32_t inEvent)
{
    return inEvent >= 1 && inEvent < 60 ? VString(kEventNames[inEvent]) : VString();
}

bool VZqFormDescription::GetScriptFlags(const VJSONObject& inObject, EventSet& ioEvents)
{
    VJSONValue events = inObject.GetProperty(VString("events"));
    const VJSONArray* list = events.GetArray();
    if (list == nullptr)
        return false;
    for (size_t i = 0; i < list->GetCount(); ++i) {
        const VJSONValue& entry = (*list)[i];
        int32_t event = 0;
        if (entry.IsString()) {
            VString name;
            entry.GetString(name);
            event = GetEventNumber(name);
        } else if (entry.IsNumber()) {
            const double number = entry.GetNumber();
            if (number >= 1 && number <= 59 && number == double(int32_t(number)))
                event = int32_t(number);
        }
        if (event != 0)
            ioEvents |= EventSet(1) << event;
    }
    return true;
}

VZqFormDescription* VZqFormDescription::FromJSON(const VString& inText, VString* outError)
{
    VJSONValue root;
    if (root.ParseFromString(inText) != VE_OK || !root.IsObject())
        return Fail(outError, "the form is no JSON object");
    const VJSONObject& form = *root.GetObject();
    VRefPtr<VZqFormDescription> description;
    description.Adopt(new VZqFormDescription());
    form.GetPropertyAsString(VString("name"), description->fName);
    form.GetPropertyAsString(VString("method"), description->fMethod);
    EventSet formEvents = 0;
    description->fEvents = GetScriptFlags(form, formEvents) ? formEvents : kDefaultFormEvents;
    description->fFixedWidth = IsFixed(form, "windowSizingX");
    description->fFixedHeight = IsFixed(form, "windowSizingY");
    Header& header = description->fHeader;
    form.GetPropertyAsString(VString("title"), header.fTitle);
    header.fMinHeight = GetShort(form, "windowMinHeight", 0);
    header.fMaxHeight = GetShort(form, "windowMaxHeight", 32767);
    header.fMemorizeGeometry = form.GetProperty(VString("memorizeGeometry")).GetBool();
    header.fTextured = form.GetProperty(VString("textured")).GetBool();
    header.fToolbarButton = form.GetProperty(VString("toolbarButton")).GetBool();
    header.fGeometryStamp = GetLong(form, "geometryStamp", 0);
    header.fFormType = GetShort(form, "formType", 1);
    header.fHeaderMarker = GetShort(form, "headerMarker", 0);
    header.fDetailMarker = GetShort(form, "detailMarker", 0);
    VJSONValue objects = form.GetProperty(VString("objects"));
    if (VJSONArray* list = objects.GetArray()) {
        for (VIndex i = 0; i < VIndex(list->GetCount()); ++i) {
            VJSONObject* entry = (*list)[size_t(i)].GetObject();
            if (entry == nullptr)
                return Fail(outError, "a form object is no JSON object");
            Object object;
            entry->GetPropertyAsString(VString("name"), object.fName);
            if (object.fName.IsEmpty())
                return Fail(outError, "a form object has no name");
            if (description->FindObject(object.fName) != nullptr)
                return Fail(outError, "two form objects have the same name");
            entry->GetPropertyAsString(VString("kind"), object.fKind);
            entry->GetPropertyAsString(VString("variable"), object.fVariable);
            entry->GetPropertyAsString(VString("title"), object.fTitle);
            entry->GetPropertyAsString(VString("detailForm"), object.fDetailForm);
            if (object.fKind.EqualToString(VString("radio")))
                entry->GetPropertyAsString(VString("radioGroup"), object.fRadioGroup);
            VString action;
            entry->GetPropertyAsString(VString("action"), action);
            if (action.EqualToString(VString("accept")))
                object.fAction = kAccept;
            else if (action.EqualToString(VString("cancel")))
                object.fAction = kCancel;
            object.fDefault = entry->GetProperty(VString("default")).GetBool();
            entry->GetPropertyAsString(VString("method"), object.fMethod);
            VString sizing;
            if (entry->GetPropertyAsString(VString("sizingX"), sizing))
                object.fResize |= sizing.EqualToString(VString("move")) ? kMoveX : sizing.EqualToString(VString("grow")) ? kGrowX : 0;
            if (entry->GetPropertyAsString(VString("sizingY"), sizing))
                object.fResize |= sizing.EqualToString(VString("move")) ? kMoveY : sizing.EqualToString(VString("grow")) ? kGrowY : 0;
            GetScriptFlags(*entry, object.fEvents);
            VJSONValue rect = entry->GetProperty(VString("rect"));
            if (VJSONArray* edges = rect.GetArray()) {
                if (edges->GetCount() != 4)
                    return Fail(outError, "a form object's rectangle has not four edges");
                int32_t* fields[4] = {&object.fLeft, &object.fTop, &object.fRight, &object.fBottom};
                for (size_t k = 0; k < 4; ++k) {
                    if (!(*edges)[k].IsNumber())
                        return Fail(outError, "a form object's rectangle has not four edges");
                    *fields[k] = int32_t((*edges)[k].GetLong());
                }
            }
            description->fObjects.push_back(object);
        }
    }
    return description.Forget();
}

VZqFormDescription* VZqFormDescription::FromResource(CPseudoResContainer& inContainer, OsType inType,
                                                    sLONG inID, VString* outError)
{
    VBlobWithPtr blob;
    bool swap = false;
    if (inContainer.GetResBlob(inType, inID, true, blob, &swap) != 0 || blob.GetSize() == 0)
        return Fail(outError, "no such form");
    VString text;
    text.FromUTF8(std::string_view(static_cast<const char*>(blob.GetDataPtr()), blob.GetSize()));
    return FromJSON(text, outError);
}

const VZqFormDescription::Object* VZqFormDescription::FindObject(const VString& inName) const
{
    for (const Object& object : fObjects)
        if (object.fName.EqualToString(inName))
            return &object;
    return nullptr;
}

const VZqFormDescription::Object* VZqFormDescription::GetDefaultButton() const
{
    for (const Object& object : fObjects)
        if (object.fDefault)
            return &object;
    for (const Object& object : fObjects)
        if (object.fAction == kAccept)
            return &object;
    return nullptr;
}

void VZqFormDescription::ComputeVirtualSize(int32_t& outWidth, int32_t& outHeight) const
{
    outWidth = 0;
    outHeight = 0;
    for (const Object& object : fObjects) {
        outWidth = std::max(outWidth, object.fRight);
        outHeight = std::max(outHeight, object.fBottom);
    }
}
