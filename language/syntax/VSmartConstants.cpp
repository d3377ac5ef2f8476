// Reading "smart constants.xml" and listing the offered names.
#include "language/syntax/VSmartConstants.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "language/syntax/VZqConstant.h"
#include "platform/markon/xml/IXMLHandler.h"
#include "platform/markon/xml/VXMLParser.h"

namespace {

int32_t SmartConstantsNumber(const qov::VString& text)
{
    try {
        return int32_t(std::stol(text.ToUTF8()));
    } catch (...) {
        return 0;
    }
}

// One handler per element: it inherits the command number and the content of its parent, and a
// "command" or "param" element replaces them for its children once its attributes are in.
class SmartConstantsHandler : public qov::VObject, public qov::IXMLHandler {
public:
    SmartConstantsHandler(VSmartConstants* table, const qov::VString& name, int32_t command,
                          std::shared_ptr<VMapConstantContent> content)
        : fTable(table), fName(name), fCommand(command), fContent(std::move(content))
    {
    }

    qov::IXMLHandler* StartElement(const qov::VString& name) override
    {
        _Apply();
        return new SmartConstantsHandler(fTable, name, fCommand, fContent);
    }
    void SetAttribute(const qov::VString& name, const qov::VString& value) override
    {
        fAttributes[name.ToUTF8()] = value;
    }
    void EndElement(const qov::VString&) override
    {
        _Apply();
        if (fIsParam && fPosition != -1 && (fCommand & 0xFFFF) != 0)
            fTable->Insert(VSmartConstants::MakeKey(fCommand, fPosition, fPreviousTheme, fPreviousConstant), *fContent);
    }

private:
    const qov::VString* _Attribute(const char* name) const
    {
        const auto found = fAttributes.find(name);
        return found == fAttributes.end() ? nullptr : &found->second;
    }
    void _Apply()
    {
        if (fApplied)
            return;
        fApplied = true;
        if (fAttributes.empty())
            return;
        const std::string name = fName.ToUTF8();
        if (name == "command") {
            const qov::VString* topic = _Attribute("topic");
            fCommand = topic != nullptr ? SmartConstantsNumber(*topic) : 0;
        } else if (name == "param") {
            fIsParam = true;
            const qov::VString* position = _Attribute("position");
            fPosition = position != nullptr ? SmartConstantsNumber(*position) : 0;
            const qov::VString* previousTheme = _Attribute("previoustheme");
            const qov::VString* previousConstant = _Attribute("previousconstant");
            if (previousTheme != nullptr && previousConstant != nullptr) {
                fPreviousTheme = SmartConstantsNumber(*previousTheme);
                fPreviousConstant = SmartConstantsNumber(*previousConstant);
            }
            fContent = std::make_shared<VMapConstantContent>();
            const qov::VString* type = _Attribute("type");
            if (type != nullptr && type->ToUTF8() == "table") {
                fContent->fTableList = true;
            } else if (const qov::VString* theme = _Attribute("theme"); theme != nullptr) {
                fContent->fTheme = SmartConstantsNumber(*theme);
            }
        } else if (name == "item" && fContent != nullptr) {
            const qov::VString* theme = _Attribute("theme");
            const qov::VString* constant = _Attribute("constant");
            fContent->fConstants.emplace_back(theme != nullptr ? SmartConstantsNumber(*theme) : 0,
                                              constant != nullptr ? SmartConstantsNumber(*constant) : 0);
        }
    }

    VSmartConstants* fTable;
    qov::VString fName;
    int32_t fCommand;
    std::shared_ptr<VMapConstantContent> fContent;
    std::map<std::string, qov::VString> fAttributes;
    bool fApplied = false;
    bool fIsParam = false;
    int32_t fPosition = 0;
    int32_t fPreviousTheme = 0;
    int32_t fPreviousConstant = 0;
};

// The document's root handler: the document element is walked like any other.
class SmartConstantsRoot : public qov::VObject, public qov::IXMLHandler {
public:
    explicit SmartConstantsRoot(VSmartConstants* table) : fTable(table) {}
    qov::IXMLHandler* StartElement(const qov::VString& name) override
    {
        return new SmartConstantsHandler(fTable, name, 0, nullptr);
    }

private:
    VSmartConstants* fTable;
};

// Keeps the XML library started while a file is read (the start is counted, so this is harmless
// when the application started it already).
struct StSmartConstantsXML {
    bool fStarted = qov::VXMLParser::Init();
    ~StSmartConstantsXML()
    {
        if (fStarted)
            qov::VXMLParser::DeInit();
    }
};

}  // namespace

void VMapConstantContent::GetConstants(VZqDatabase* database, qov::VString& text)
{
    std::vector<qov::VString> names;
    if (fTableList) {
        // Table names come from the database's structure, which a language object alone does not
        // reach: without a database there is nothing to offer.
        (void)database;
    } else {
        VZqConstantsManager* constants = VZqConstantsManager::Get();
        if (fConstants.empty() && fTheme != 0 && constants != nullptr) {
            if (const ZqConstantGroup* group = constants->GetFirstGroupContentsByResourceID(int16_t(fTheme)))
                for (const VZqConstant* constant : *group)
                    fConstants.emplace_back(fTheme, constant->GetIndex());
        }
        for (const auto& [group, index] : fConstants) {
            qov::VString name;
            if (constants != nullptr && constants->GetName(int16_t(group), int16_t(index), name) && !name.IsEmpty())
                names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    std::u16string out;
    for (const qov::VString& name : names) {
        out += name.View();
        out += u'|';
    }
    text = qov::VString(out);
}

VSmartConstants* VSmartConstants::CreateFromFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return nullptr;
    std::stringstream content;
    content << file.rdbuf();
    const std::string bytes = content.str();
    StSmartConstantsXML xml;
    if (!xml.fStarted)
        return nullptr;
    auto table = std::make_unique<VSmartConstants>();
    qov::VXMLParser parser;
    qov::VRefPtr<SmartConstantsRoot> root(new SmartConstantsRoot(table.get()), false);
    if (!parser.Parse(bytes.data(), qov::VSize(bytes.size()), root.Get()))
        return nullptr;
    return table.release();
}

VSmartConstants* VSmartConstants::CreateFromText(const qov::VString& xml)
{
    StSmartConstantsXML started;
    if (!started.fStarted)
        return nullptr;
    auto table = std::make_unique<VSmartConstants>();
    qov::VXMLParser parser;
    qov::VRefPtr<SmartConstantsRoot> root(new SmartConstantsRoot(table.get()), false);
    if (!parser.Parse(xml, root.Get()))
        return nullptr;
    return table.release();
}

uint64_t VSmartConstants::MakeKey(int32_t command, int32_t position, int32_t previousTheme, int32_t previousConstant)
{
    return (uint64_t(uint16_t(command)) << 48) | (uint64_t(uint16_t(position)) << 32) |
           (uint64_t(uint16_t(previousTheme)) << 16) | uint64_t(uint16_t(previousConstant));
}

bool VSmartConstants::Insert(uint64_t key, const VMapConstantContent& content)
{
    return fMap.emplace(key, content).second;
}

bool VSmartConstants::GetConstants(VZqDatabase* database, int32_t command, int32_t position, int32_t previousTheme,
                                   int32_t previousConstant, qov::VString& text)
{
    std::lock_guard<std::mutex> lock(fMutex);
    auto found = fMap.find(MakeKey(command, position, previousTheme, previousConstant));
    if (found == fMap.end())
        found = fMap.find(MakeKey(command, position, 0, 0));
    if (found == fMap.end())
        return false;
    found->second.GetConstants(database, text);
    return true;
}
