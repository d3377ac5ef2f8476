// The keyboard manager and its mapping file.
#include "app/core/ZqKeyboardMapping.h"

#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/markon/xml/VValueBagXML.h"

using namespace qov;

namespace {

VString ElementText(const VValueBag& inBag, const char* inName)
{
    VString text;
    if (const VValueBag* element = inBag.GetUniqueElement(inName))
        element->GetCData(text);
    text.TrimeSpaces();
    return text;
}

}  // namespace

void VZqKeyboardManager::SetMapping(std::vector<VZqKeyboardRecord> inMapping)
{
    fMapping = std::move(inMapping);
    fDefault = false;
}

void VZqKeyboardManager::InstallDefaultMapping()
{
    fMapping.clear();
    fDefault = true;
}

void VZqKeyboardManager::LoadMappingFile(const VFile* inFile)
{
    VRefPtr<VValueBag> bag(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    StErrorContextInstaller quiet(false, true);
    fForcedDialect = -2;
    if (inFile == nullptr || !inFile->Exists() || LoadBagFromXMLFile(*inFile, VString("KeyboardMapping"), *bag) != VE_OK) {
        InstallDefaultMapping();
        return;
    }
    for (VIndex n = 1; n <= bag->GetElementNamesCount() && fForcedDialect == -2; ++n) {
        VString name;
        const VBagArray* elements = bag->GetNthElementName(n, &name);
        if (elements == nullptr || !name.EqualToString(VString("ForceDialect"), false))
            continue;
        for (VIndex i = 1; i <= elements->GetCount() && fForcedDialect == -2; ++i) {
            VString text;
            elements->GetNth(i)->GetCData(text);
            text.TrimeSpaces();
            if (!text.IsEmpty())
                fForcedDialect = text.GetLong();
        }
    }
    if (bag->GetElementsCount("Enable_Keyboard_Switching") == 1)
        fSwitching = ElementText(*bag, "Enable_Keyboard_Switching").GetLong() != 0;
    std::vector<VZqKeyboardRecord> records;
    if (bag->GetElementsCount("Mapping") == 1) {
        const VValueBag* mapping = bag->GetUniqueElement("Mapping");
        for (VIndex n = 1; n <= mapping->GetElementsCount("Keyboard"); ++n) {
            const VValueBag& keyboard = *mapping->GetNthElement("Keyboard", n);
            const VString dialect = ElementText(keyboard, "DialectCode");
            if (dialect.IsEmpty())
                continue;
            VZqKeyboardRecord record;
            record.fDialectCode = dialect.GetLong();
            record.fDialectName = ElementText(keyboard, "DialectName");
            const VString mode = ElementText(keyboard, "MappingMode");
            record.fMappingMode = mode.EqualToString(VString("By Name"))  ? VZqKeyboardRecord::kModeByName
                                  : mode.EqualToString(VString("By ID")) ? VZqKeyboardRecord::kModeByID
                                                                          : VZqKeyboardRecord::kModeNone;
            record.fInputSourceID = ElementText(keyboard, "InputSourceID");
            record.fKeyboardID = ElementText(keyboard, "KeyboardID").GetLong();
            record.fKeyboardName = ElementText(keyboard, "KeyboardName");
            records.push_back(std::move(record));
        }
    }
    if (records.empty())
        InstallDefaultMapping();
    else
        SetMapping(std::move(records));
}
