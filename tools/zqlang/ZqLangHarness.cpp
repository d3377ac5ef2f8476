// The zqlang harness: one language object and one process context for the subcommands.
#include "tools/zqlang/ZqLangHarness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>

#include <unistd.h>

#include "app/database/VZqDatabaseMethods.h"
#include "app/database/ZqParameters.h"
#include "app/database/VZqDatabase_application.h"
#include "resources/methods/MethodListFormat.h"
#include "resources/methods/VMethodInfo_resource.h"
#include "resources/methods/VMethodList_resource.h"
#include "resources/resman/CPseudoResContainer.h"
#include "app/tasks/VZqTask.h"
#include "commands/ZqLanguageSetup.h"
#include "dbbinding/interface/IDBMethodResolver.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "language/interpreter/Interpreter.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/VZqVariables.h"
#include "language/interpreter/ZqErrors.h"
#include "language/syntax/CParser.h"
#include "language/syntax/CTokens2Text.h"
#include "language/syntax/Formula.h"
#include "language/syntax/VZqFormulaBuilder.h"
#include "language/syntax/VZqTokens.h"
#include "language/text/IZqLanguageVocabulary.h"
#include "language/text/NumberText.h"
#include "language/values/BufferTemp.h"
#include "language/values/ValueAssign.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/carbon/ResourceFiles.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/logging/VProcessLogger.h"
#include "platform/markon/localization/VLocalizationManager.h"
#include "platform/markon/xml/VValueBagXML.h"
#include "platform/markon/xml/VXMLParser.h"
#include "resources/localization/VZqLanguageTexts.h"
#include "resources/localization/VZqLocalizationManager.h"
#include "tools/zqlang/TestPlugin.h"

#ifndef ZQ_DEFAULT_RESOURCES_DIR
#define ZQ_DEFAULT_RESOURCES_DIR "resources"
#endif

namespace zqlang {

const char* const kPrintCommandPrototype = "_Print : 0 : e";
const char* const kMethodsFolderName = "Methods";

namespace {

// Where _Print writes: the stream of the session that runs.
std::ostream* sHarnessOut = &std::cout;

std::string HarnessPad(int value, int width)
{
    std::string text = std::to_string(value < 0 ? -value : value);
    while (int(text.size()) < width)
        text.insert(text.begin(), '0');
    return value < 0 ? "-" + text : text;
}

// Numbers as the language writes them (13 significant digits, "." in English), booleans as the
// names of the True and False commands, dates and times in their English literal forms, objects
// and collections as JSON.
std::string HarnessValueText(const champvar& value)
{
    qov::VString text;
    switch (value.typ) {
        case kCV_Real:
            strreel(nullptr, value.real, text, true);
            return text.ToUTF8();
        case kCV_Integer:
            return std::to_string(value.integer);
        case kCV_LongInt:
            return std::to_string(value.longint);
        case kCV_Long8:
            return std::to_string(value.long8);
        case kCV_Boolean: {
            uint8_t word[82];
            strbool(value.boolean, word);
            return std::string(reinterpret_cast<const char*>(word + 1), word[0]);
        }
        case kCV_Date:
            return HarnessPad(value.date.year, 4) + "-" + HarnessPad(value.date.month, 2) + "-" +
                   HarnessPad(value.date.day, 2);
        case kCV_Time: {
            const int32_t seconds = value.time < 0 ? -value.time : value.time;
            return std::string(value.time < 0 ? "-" : "") + HarnessPad(seconds / 3600, 2) + ":" +
                   HarnessPad(seconds / 60 % 60, 2) + ":" + HarnessPad(seconds % 60, 2);
        }
        case kCV_Undefined:
            return "";
        case kCV_Object:
            if (value.object == nullptr)
                return "null";
            value.object->Stringify(text);
            return text.ToUTF8();
        case kCV_Collection:
            if (value.collection == nullptr)
                return "null";
            value.collection->Stringify(text);
            return text.ToUTF8();
        default:
            if (CVToString(value, text))
                return text.ToUTF8();
            return "<kind " + std::to_string(int(value.typ)) + ">";
    }
}

void HarnessPrint(runtimezqLink& link)
{
    champvar value;
    if (!GetArgumentValue(link, 1, value))
        return;
    *sHarnessOut << HarnessValueText(value) << '\n';
    sHarnessOut->flush();
    DisposeCV(value);
}

void HarnessDeclare(VLegacyLanguage& language)
{
    language.DeclarePrivateCommand(kPrintCommandNumber, kPrintCommandPrototype, &HarnessPrint, 2);
}

std::string HarnessHex(const uint8_t* bytes, size_t size)
{
    std::string out;
    char cell[4];
    for (size_t i = 0; i < size; ++i) {
        if (i > 0)
            out += (i % 16 == 0) ? '\n' : ' ';
        std::snprintf(cell, sizeof cell, "%02x", bytes[i]);
        out += cell;
    }
    return out;
}

// Method text lines are cut at carriage returns: any other line end becomes one.
qov::VString HarnessMethodText(const std::string& text)
{
    std::string cut;
    cut.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        cut += text[i] == '\n' ? '\r' : text[i];
    }
    // A final line end closes the last line; it does not open another.
    if (!cut.empty() && cut.back() == '\r')
        cut.pop_back();
    return qov::VString(cut.c_str(), qov::VTC_UTF_8);
}

// overrideObjectSyntax as the parser takes it: 0 as the database says, 1 on, 2 off.
calcrec HarnessParseLine(const std::string& line, int overrideObjectSyntax)
{
    CParser parser(true, nullptr, false, nullptr, overrideObjectSyntax);
    parser.Parse(nullptr, qov::VString(line.c_str(), qov::VTC_UTF_8), false, nullptr);
    return parser.GetBuilder().Create();
}

// Runs with a method frame of its own so that the locals can be read before they go.
class HarnessFrame {
public:
    HarnessFrame(VDBLanguageContext* context, const std::vector<calcrec>* lines)
        : fContext(context), fBlock(context, -1, nullptr), fLink(context, &fBlock, lines)
    {
        fPreviousCurrent = VDBLanguageContext::GetCurrent();
        // The context a method run makes current: the interpreted one a mode context wraps.
        VDBLanguageContext* running = fContext->GetContext_interpreted();
        VDBLanguageContext::SetCurrent(running != nullptr ? running : fContext);
        fContext->PushFrame(&fLink);
        fPreviousBlock = fContext->SwapCalcBlock(&fBlock);
    }
    ~HarnessFrame()
    {
        fContext->SwapCalcBlock(fPreviousBlock);
        fContext->PopFrame();
        VDBLanguageContext::SetCurrent(fPreviousCurrent);
    }
    calcblock& Block() { return fBlock; }
    cctLink& Link() { return fLink; }

private:
    VDBLanguageContext* fContext;
    calcblock fBlock;
    cctLink fLink;
    VDBLanguageContext* fPreviousCurrent = nullptr;
    calcblock* fPreviousBlock = nullptr;
};

}  // namespace

std::string DefaultResourcesFolder()
{
    if (const char* env = std::getenv("ZQ_RESOURCES"); env != nullptr && *env != 0)
        return env;
    return ZQ_DEFAULT_RESOURCES_DIR;
}

VZqLangSession::VZqLangSession(const std::string& resourcesFolder, std::ostream& out, std::ostream& err,
                               VZqDatabase_application* database)
    : fOut(out), fErr(err)
{
    VLegacyLanguage::SetDeclarationHook(&HarnessDeclare);
    qov::VRefPtr<qov::VLocalizationManager> manager(RetainEnglishLanguageLocalizer(resourcesFolder), false);
    qov::VRefPtr<qov::VFolder> folder(
            new qov::VFolder(qov::VString(resourcesFolder.c_str(), qov::VTC_UTF_8) + qov::VString("/"), qov::FPS_POSIX),
            false);
    // The program's texts (string lists, keys, error texts) as the application answers them.
    VZqLocalizationManager::SetApplicationResourcesFolder(folder.Get());
    qov::DialectCode dialect = qov::DC_NONE;
    VZqLocalizationManager::DetectApplicationLanguage(&dialect);
    // In English the language's localizer is the application's too: the folder is read once.
    qov::VRefPtr<VZqLocalizationManager> texts(
            VZqLocalizationManager::Create(nullptr, dialect, folder.Get(), manager.Get()), false);
    VZqLocalizationManager::SetApplicationManager(texts.Get());
    VZqLanguageTexts::Install();
    fLanguage = CreateZqLanguage(manager.Get(), true, resourcesFolder);
    if (fLanguage == nullptr) {
        fErr << "zqlang: cannot set up the language from the resources in '" << resourcesFolder << "'\n";
        return;
    }
    VLegacyLanguage::Set(fLanguage);
    fDatabase = database != nullptr ? database : VZqDatabase_application::CreateWithoutStructure();
    if (database != nullptr)
        database->Retain();
    fDatabase->SetLocalizer(manager.Get());
    fLocalizer = manager.Get();
    VZqDatabase_application::SetApplicationDatabase(fDatabase);
    fRoot = fDatabase->GetLanguageRoot();
    fRoot->Retain();
    fContext = fDatabase->CreateLanguageContext(GetCurrentZqTask());
    qov::VErrorTaskContext::GetCurrent().FlushLastContext();
}

// The methods of a method file, by name; their lines live as long as the resolver.
class VHarnessMethods : public IDBMethodResolver {
public:
    ~VHarnessMethods() override
    {
        for (auto& [name, lines] : fMethods)
            for (Handle& line : lines)
                DisposeFormula(line);
        for (Handle& line : fMain)
            DisposeFormula(line);
    }
    // The methods of the file first, then those of the database's structure.
    const std::vector<Handle>* FindMethod(const qov::VString& name) override
    {
        // A method calling another one asks for the same name at each call: the last method found
        // in the file is kept (its entry stays where it is, since no method leaves the file).
        if (fLastFound != nullptr && name.View() == fLastName.View())
            return fLastFound;
        const auto found = fMethods.find(name.ToUTF8());
        if (found != fMethods.end()) {
            fLastName = name;
            fLastFound = &found->second;
            return fLastFound;
        }
        return fDatabaseMethods != nullptr ? fDatabaseMethods->FindMethod(name) : nullptr;
    }
    std::map<std::string, std::vector<Handle>> fMethods;
    qov::VString fLastName;
    const std::vector<Handle>* fLastFound = nullptr;
    IDBMethodResolver* fDatabaseMethods = nullptr;
    std::vector<Handle> fMain;  // the unnamed text that runs, when there is one
};

VZqLangSession::~VZqLangSession()
{
    VLegacyLanguage::SetDeclarationHook(nullptr);
    if (fRoot != nullptr)
        fRoot->SetMethodResolver(fDatabase != nullptr ? fDatabase->GetMethods() : nullptr);
    delete fMethods;
    if (fContext != nullptr)
        fContext->Release();
    if (fRoot != nullptr)
        fRoot->Release();
    if (fDatabase != nullptr) {
        if (VZqDatabase::GetApplicationDatabase() == fDatabase)
            VZqDatabase_application::SetApplicationDatabase(nullptr);
        fDatabase->Release();
    }
    // The session's process ends with it, and its engine context with it.
    VZqTask::SetCurrent(nullptr);
    if (fLanguage != nullptr) {
        if (VLegacyLanguage::Get() == fLanguage)
            VLegacyLanguage::Set(nullptr);
        delete fLanguage;
    }
    VZqLanguageTexts::Uninstall();
    VZqLocalizationManager::SetApplicationManager(nullptr);
    VZqLocalizationManager::SetApplicationResourcesFolder(nullptr);
}

std::string VZqLangSession::Tokens(const std::string& line, bool codes)
{
    calcrec formula = HarnessParseLine(line, _ObjectSyntaxOverride());
    std::string out;
    VZqTokenWalk walk(formula);
    for (champoper token; walk.Next(token);) {
        if (!out.empty())
            out += ' ';
        out += tokenTypeName(token.kind);
        if (codes && token.kind == operation)
            out += ":" + std::to_string(int(token.At(2)));
        else if (codes && token.kind == fonction)
            out += ":" + std::to_string(int(token.GetWord(2)));
    }
    DisposeFormula(formula);
    return out;
}

std::string VZqLangSession::Detok(const std::string& line)
{
    calcrec formula = HarnessParseLine(line, _ObjectSyntaxOverride());
    CTokens2Text writer(formula, nullptr, false, false, false);
    qov::VString text;
    writer.GetText(text);
    DisposeFormula(formula);
    return text.ToUTF8();
}

std::string VZqLangSession::DumpFormula(const std::string& line)
{
    calcrec formula = HarnessParseLine(line, _ObjectSyntaxOverride());
    const int32_t size = GetHandleSize(formula);
    std::string out = size > 0 ? HarnessHex(reinterpret_cast<const uint8_t*>(*formula), size_t(size)) : "";
    DisposeFormula(formula);
    return out;
}

namespace {

// Evaluates one expression in a frame of its own; the value is left in result.
int16_t HarnessEvaluate(VDBLanguageContext* context, const std::string& expression, champvar& result)
{
    result.typ = kCV_Undefined;
    result.flags = 0;
    calcrec formula = HarnessParseLine(expression, 0);
    const std::vector<calcrec> lines;
    int16_t code = 0;
    {
        HarnessFrame frame(context, &lines);
        calculLink evaluator(&frame.Block(), formula);
        code = evaluator.Execute(&result);
        if (code == 0)
            code = context->CheckErrorStack(false);
    }
    DisposeFormula(formula);
    return code;
}

}  // namespace

bool VZqLangSession::_Evaluate(const std::string& expression, champvar& value)
{
    sHarnessOut = &fOut;
    const int16_t code = HarnessEvaluate(fContext, expression, value);
    if (code == 0)
        return true;
    qov::VErrorTaskContext::GetCurrent().FlushLastContext();
    fContext->SetError(0);
    fErr << "Error " << code << '\n';
    return false;
}

bool VZqLangSession::Eval(const std::string& expression, std::string& text)
{
    if (!IsReady())
        return false;
    champvar value;
    if (!_Evaluate(expression, value)) {
        DisposeCV(value);
        return false;
    }
    text = HarnessValueText(value);
    DisposeCV(value);
    return true;
}

bool VZqLangSession::DumpValue(const std::string& expression, std::string& dump)
{
    if (!IsReady())
        return false;
    champvar value;
    if (!_Evaluate(expression, value)) {
        DisposeCV(value);
        return false;
    }
    // The payload of the scalar kinds as stored; texts as their UTF-8 bytes.
    size_t payload = 0;
    switch (value.typ) {
        case kCV_Real: payload = sizeof value.real; break;
        case kCV_Integer: payload = sizeof value.integer; break;
        case kCV_LongInt: payload = sizeof value.longint; break;
        case kCV_Long8: payload = sizeof value.long8; break;
        case kCV_Boolean: payload = sizeof value.boolean; break;
        case kCV_Date: payload = sizeof value.date; break;
        case kCV_Time: payload = sizeof value.time; break;
        default: break;
    }
    dump = "kind " + std::to_string(int(value.typ)) + "\n";
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    if (payload > 0) {
        dump += HarnessHex(bytes + offsetof(champvar, real), payload);
    } else {
        qov::VString text;
        if (CVToString(value, text)) {
            const std::string utf8 = text.ToUTF8();
            dump += HarnessHex(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
        }
    }
    DisposeCV(value);
    return true;
}

bool VZqLangSession::DumpBuffer(const std::string& expression, bool swap, std::string& dump)
{
    if (!IsReady())
        return false;
    StCV value;
    if (!_Evaluate(expression, *value))
        return false;
    CBufferTemp buffer(swap);
    const int16_t code = AddChampVarToBuff(buffer, *value, fContext);
    if (code != 0) {
        fErr << "Error " << code << '\n';
        return false;
    }
    dump = HarnessHex(GetBuffPtr(buffer), size_t(GetBuffLen(buffer.Get())));
    return true;
}

namespace {
calcrec HarnessLinkMethodCalls(calcrec formula, const std::map<std::string, std::vector<Handle>>& methods,
                               VZqDatabaseMethods* database);
}  // namespace

bool VZqLangSession::StoreMethod(const std::string& name, int32_t id, const std::string& text,
                                 const std::vector<std::string>& methodNames)
{
    VZqDatabaseMethods* methods = IsReady() ? fDatabase->GetMethods() : nullptr;
    if (methods == nullptr || methods->GetMethodList() == nullptr) {
        fErr << "zqlang: the structure has no method list\n";
        return false;
    }
    procrec record{};
    if (name.empty() || name.size() >= sizeof record.name) {
        fErr << "zqlang: the method name '" << name << "' is empty or longer than " << sizeof record.name - 1
             << " bytes\n";
        return false;
    }
    int16_t tokenError = 0;
    VZqTokens* tokens = VZqTokens::CreateTokens(nullptr, nullptr, false, nullptr, HarnessMethodText(text), &tokenError,
                                                _ObjectSyntaxOverride());
    if (tokens == nullptr) {
        fErr << "zqlang: the method text of " << name << " cannot be tokenised (" << tokenError << ")\n";
        return false;
    }
    // Names of methods become calls of them, as in a method run.
    std::map<std::string, std::vector<Handle>> known;
    for (const std::string& method : methodNames)
        known[method];
    for (int32_t n = 1; n <= tokens->GetCount(); ++n) {
        calcrec copy = nullptr;
        if (!handle3handle(tokens->GetLine(n), copy)) {
            tokens->Release();
            fErr << "zqlang: out of memory\n";
            return false;
        }
        calcrec linked = HarnessLinkMethodCalls(copy, known, methods);
        if (linked != copy)
            tokens->SetLine(n, linked);
        else
            DisposeFormula(copy);
    }
    std::vector<uint8_t> packed;
    const bool packedOK = tokens->Pack(packed, methods->WithUnicodeTokens(), false);
    tokens->Release();
    record.name[0] = uint8_t(name.size());
    std::memcpy(record.name + 1, name.data(), name.size());
    record.id = id;
    CPseudoResContainer* container = methods->GetResourceManager()->GetDBRes();
    if (!packedOK || container == nullptr ||
        container->AddResData(packed.data(), qov::sLONG(packed.size()), kMethodTokensType, id, nullptr, nullptr,
                              true) != kResOK ||
        !methods->GetMethodList()->AddMethodWithLegacyInfo(id, record, nullptr)) {
        qov::VErrorTaskContext::GetCurrent().FlushLastContext();
        fErr << "zqlang: the method " << name << " cannot be stored\n";
        return false;
    }
    return true;
}

bool VZqLangSession::PackMethod(const std::string& name, const std::string& text, std::vector<uint8_t>& packed)
{
    int16_t tokenError = 0;
    VZqTokens* tokens = IsReady() ? VZqTokens::CreateTokens(nullptr, nullptr, false, nullptr, HarnessMethodText(text),
                                                            &tokenError, _ObjectSyntaxOverride())
                                  : nullptr;
    if (tokens == nullptr) {
        fErr << "zqlang: the method text of " << name << " cannot be tokenised (" << tokenError << ")\n";
        return false;
    }
    const bool packedOK = tokens->Pack(packed, true, false);
    tokens->Release();
    if (!packedOK)
        fErr << "zqlang: the tokens of " << name << " cannot be packed\n";
    return packedOK;
}

const char* const kMethodSeparator = "//% method ";

namespace {

// Notes the language errors the run shows (they go to the log as they are shown).
class HarnessShownErrors : public qov::VObject, public qov::ILogListener {
public:
    qov::VLevelFilter GetLevelFilter() const override { return qov::VLevelFilter(1) << qov::EML_Error; }
    void Put(const qov::VLogRecord& record) override
    {
        if (record.fComponent == kZqRuntimeComponent && record.fHasErrorCode)
            fLast = ZqNumberFromError(qov::VError(record.fErrorCode));
    }
    int16_t fLast = 0;
};

struct HarnessSection {
    std::string name;  // empty for the text before the first separator
    std::string text;
    int32_t firstLine = 1;
};

std::vector<HarnessSection> HarnessSplitMethods(const std::string& text)
{
    std::vector<HarnessSection> sections(1);
    const size_t separatorLength = std::strlen(kMethodSeparator);
    size_t start = 0;
    int32_t lineNumber = 1;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.compare(0, separatorLength, kMethodSeparator) == 0) {
            std::string name = line.substr(separatorLength);
            while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
                name.pop_back();
            while (!name.empty() && (name.front() == ' ' || name.front() == '\t'))
                name.erase(name.begin());
            sections.push_back({name, std::string(), lineNumber + 1});
        } else {
            sections.back().text.append(text, start, next - start);
        }
        start = next;
        ++lineNumber;
    }
    return sections;
}

bool HarnessIsBlank(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Whether the database's structure has a project method of that name.
bool HarnessDatabaseHasMethod(VZqDatabaseMethods* database, const std::string& name)
{
    VMethodInfo_resource* info =
            database != nullptr ? database->RetainRunnableMethodInfo(qov::VString(name.c_str(), qov::VTC_UTF_8)) : nullptr;
    if (info == nullptr)
        return false;
    info->Release();
    return true;
}

// Identifiers that name a method of the file or of the database become calls of it; the other
// lines stay as they are.
calcrec HarnessLinkMethodCalls(calcrec formula, const std::map<std::string, std::vector<Handle>>& methods,
                               VZqDatabaseMethods* database)
{
    bool names = false;
    std::vector<champoper> tokens;
    VZqTokenWalk walk(formula);
    for (champoper token{}; walk.Next(token);) {
        if (token.kind != variab) {
            tokens.push_back(token);
            continue;
        }
        const std::string name(reinterpret_cast<const char*>(token.Bytes() + 3), token.At(2));
        if (methods.count(name) != 0 || HarnessDatabaseHasMethod(database, name)) {
            token.kind = xproc;
            names = true;
        }
        tokens.push_back(token);
    }
    if (!names)
        return formula;
    VZqFormulaBuilder builder;
    for (const champoper& token : tokens)
        if (!builder.Put(token))
            return formula;
    calcrec linked = builder.Create();
    if (linked == nullptr)
        return formula;
    DisposeFormula(formula);
    return linked;
}

}  // namespace

int16_t VZqLangSession::Run(const std::string& text, std::map<std::string, std::string>* locals)
{
    if (!IsReady())
        return -1;
    // Method text is text: a NUL byte would silently end it.
    if (const size_t at = text.find('\0'); at != std::string::npos) {
        fErr << "zqlang: the method text holds a NUL byte (at byte " << at << ")\n";
        return -1;
    }
    sHarnessOut = &fOut;
    std::vector<HarnessSection> sections = HarnessSplitMethods(text);
    if (sections.size() > 1 && HarnessIsBlank(sections[0].text))
        sections.erase(sections.begin());
    // Every section as lines of its own; the first one runs, the named ones are methods.
    std::vector<std::vector<calcrec>> tokenised;
    auto methods = new VHarnessMethods;
    methods->fDatabaseMethods = fDatabase->GetMethods();
    auto dropTokenised = [&tokenised]() {
        for (auto& lines : tokenised)
            for (calcrec& line : lines)
                DisposeFormula(line);
    };
    for (const HarnessSection& section : sections) {
        if (section.name.empty() && &section != &sections[0]) {
            fErr << "zqlang: a method separator at line " << section.firstLine - 1 << " names no method\n";
            dropTokenised();
            delete methods;
            return -1;
        }
        if (!section.name.empty() && methods->fMethods.count(section.name) != 0) {
            fErr << "zqlang: the method " << section.name << " at line " << section.firstLine - 1
                 << " is already in the text\n";
            dropTokenised();
            delete methods;
            return -1;
        }
        int16_t tokenError = 0;
        VZqTokens* tokens = VZqTokens::CreateTokens(nullptr, nullptr, false, nullptr, HarnessMethodText(section.text),
                                                    &tokenError, _ObjectSyntaxOverride());
        if (tokens == nullptr) {
            fErr << "zqlang: the method text";
            if (!section.name.empty())
                fErr << " of " << section.name;
            fErr << " cannot be tokenised (" << tokenError << ")\n";
            dropTokenised();
            delete methods;
            return tokenError != 0 ? tokenError : int16_t(-1);
        }
        std::vector<calcrec> lines;
        for (int32_t n = 1; n <= tokens->GetCount(); ++n) {
            // The list keeps its lines: copies of them outlive it.
            calcrec copy = nullptr;
            if (!handle3handle(tokens->GetLine(n), copy)) {
                tokens->Release();
                for (calcrec& line : lines)
                    DisposeFormula(line);
                dropTokenised();
                delete methods;
                fErr << "zqlang: out of memory\n";
                return -108;
            }
            lines.push_back(copy);
        }
        tokens->Release();
        tokenised.push_back(std::move(lines));
        if (!section.name.empty())
            methods->fMethods[section.name];  // known before the lines are linked
    }
    for (auto& lines : tokenised)
        for (calcrec& line : lines)
            line = HarnessLinkMethodCalls(line, methods->fMethods, fDatabase->GetMethods());
    std::vector<calcrec> lines = tokenised[0];
    for (size_t i = 0; i < sections.size(); ++i)
        if (!sections[i].name.empty())
            methods->fMethods[sections[i].name] = i == 0 ? lines : std::move(tokenised[i]);
    if (sections[0].name.empty())
        methods->fMain = lines;
    fRoot->SetMethodResolver(methods);
    delete fMethods;
    fMethods = methods;

    fContext->SetError(0);
    int16_t code = 0;
    HarnessShownErrors* shown = new HarnessShownErrors;
    qov::VProcessLogger::Get()->AddLogListener(shown);
    {
        HarnessFrame frame(fContext, &lines);
        code = cct_interpreted(frame.Link());
        if (locals != nullptr) {
            if (VZqVariables* table = fContext->GetVariables(0); table != nullptr) {
                std::vector<qov::VString> names;
                table->GetVariableNames(names);
                for (const qov::VString& name : names) {
                    uint8_t key[256];
                    VStringToTokenString(name, key, sizeof key);
                    const VZqAttributedValue* record = table->GetVariableAttributedValue(nullptr, key);
                    std::string shown = name.ToUTF8();
                    if (shown.empty() || shown[0] != '$')
                        shown.insert(shown.begin(), '$');
                    (*locals)[shown] = record != nullptr ? HarnessValueText(record->value) : "";
                }
            }
        }
    }
    qov::VProcessLogger::Get()->RemoveLogListener(shown);
    // An error shown on the way (one the on-error method could not take, such as its own failure)
    // fails the run even when the method went on after it.
    if (code == 0)
        code = shown->fLast;
    shown->Release();
    if (code != 0) {
        qov::VErrorTaskContext::GetCurrent().FlushLastContext();
        fContext->SetError(0);
    }
    return code;
}

namespace {

const char* const kHarnessUsage =
    "usage: zqlang [--resources DIR] COMMAND ...\n"
    "  tokens [--codes] LINE   the token kinds of a line\n"
    "  detok [DB] LINE         a line to tokens and back to text\n"
    "  run [--vars] [DB] FILE  runs a method file; --vars prints its final local variables\n"
    "  tokens, detok and run take --object-syntax first: member access and subscripts\n"
    "  then --test-plugin: the commands of the harness's test plug-in (TestPlugin.h)\n"
    "  makedb DESCRIPTION.xml FOLDER\n"
    "                          creates a structure file (NAME.zqs) from a structure description\n"
    "                          (root \"base\") and an empty data file (NAME.zqd) in FOLDER; the\n"
    "                          files \"Methods/NAME.zq\" beside the description become its\n"
    "                          project methods NAME; \"On Startup\" and \"On Exit\" become its\n"
    "                          database methods 1 and 3\n"
    "  makedialogs FOLDER FILE.rsrc\n"
    "                          writes the internal dialog resource file: each form FOLDER/NAME.json\n"
    "                          (ids from 1 in name order) with its method NAME.zq when there is one\n"
    "  DB is --structure FILE --data FILE: the database whose tables the method text names\n"
    "  eval EXPR               the value of an expression as text\n"
    "  dump LINE               the formula block of a line in hex\n"
    "  dump --value EXPR       the kind and bytes of an expression's value\n"
    "  dump --buffer [--swap] EXPR\n"
    "                          an expression's value in the buffer form (--swap: other byte order)\n";

}  // namespace

namespace {

// Files are opened by full path: a relative one is taken from the working folder.
std::string HarnessFullPath(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    char cwd[4096];
    return getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) + "/" + path : path;
}

}  // namespace

bool MakeDatabase(const std::string& descriptionFile, const std::string& folder, std::string& structurePath,
                  std::string& dataPath, std::ostream& err)
{
    qov::VRefPtr<qov::VFile> description(new qov::VFile(qov::VString(HarnessFullPath(descriptionFile).c_str(), qov::VTC_UTF_8), qov::FPS_POSIX),
                                         false);
    qov::VRefPtr<qov::VValueBag> bag(new qov::VValueBag, false);
    const bool xml = qov::VXMLParser::Init();
    const qov::VError read = xml ? qov::LoadBagFromXMLFile(*description, qov::VString("base"), *bag) : qov::VE_UNKNOWN_ERROR;
    if (xml)
        qov::VXMLParser::DeInit();
    if (read != qov::VE_OK) {
        qov::VErrorTaskContext::GetCurrent().FlushLastContext();
        err << "zqlang: cannot read the structure description '" << descriptionFile << "'\n";
        return false;
    }
    qov::VString name;
    if (!bag->GetString(qov::StPackedDictionaryKey("name"), name) || name.IsEmpty())
        name = "database";
    const std::string base = HarnessFullPath(folder) + "/" + name.ToUTF8();
    structurePath = base + ".zqs";
    dataPath = base + ".zqd";
    qov::VRefPtr<qov::VFile> structure(new qov::VFile(qov::VString(structurePath.c_str(), qov::VTC_UTF_8), qov::FPS_POSIX),
                                       false);
    qov::VRefPtr<qov::VFile> data(new qov::VFile(qov::VString(dataPath.c_str(), qov::VTC_UTF_8), qov::FPS_POSIX), false);
    if (structure->Exists() || data->Exists()) {
        err << "zqlang: '" << structurePath << "' or '" << dataPath << "' already exists\n";
        return false;
    }
    const qov::VError made = VZqDatabase_application::CreateFiles(*bag, *structure, *data);
    qov::VErrorTaskContext::GetCurrent().FlushLastContext();
    if (made != qov::VE_OK) {
        err << "zqlang: cannot create the database in '" << folder << "' (error " << qov::ERRCODE_FROM_VERROR(made) << ")\n";
        return false;
    }
    return true;
}

bool StoreMethods(const std::string& resourcesFolder, const std::string& methodsFolder,
                  const std::string& structurePath, const std::string& dataPath, std::ostream& err)
{
    std::vector<std::pair<std::string, std::string>> texts;  // name, text
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(methodsFolder, error)) {
        const std::filesystem::path& path = entry.path();
        if (!entry.is_regular_file() || path.extension() != ".zq")
            continue;
        std::ifstream file(path, std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        if (!file) {
            err << "zqlang: cannot read '" << path.string() << "'\n";
            return false;
        }
        texts.emplace_back(path.stem().string(), content.str());
    }
    if (error) {
        err << "zqlang: cannot read the folder '" << methodsFolder << "'\n";
        return false;
    }
    std::sort(texts.begin(), texts.end());
    // A new structure has no method list: it gets an empty one first.
    VZqDatabase_application* database = OpenDatabase(structurePath, dataPath, err);
    if (database == nullptr)
        return false;
    VZqDatabaseMethods* methods = database->GetMethods();
    const bool listed = methods != nullptr &&
                        (methods->GetMethodList() != nullptr ||
                         methods->GetResourceManager()->GetDBRes()->AddResHandle(
                                 VMethodList_resource::CreateNewMethodListResourceHandle(), kMethodListType, 0,
                                 nullptr, true) == kResOK);
    database->Release();
    qov::VErrorTaskContext::GetCurrent().FlushLastContext();
    if (!listed) {
        err << "zqlang: cannot make the method list of '" << structurePath << "'\n";
        return false;
    }
    database = OpenDatabase(structurePath, dataPath, err);
    if (database == nullptr)
        return false;
    // The database method list names "On Startup" (slot 1) and "On Exit" (slot 3); the structure
    // gets a sound parameters record.
    {
        std::vector<int32_t> slots(16, 0);
        for (size_t n = 0; n < texts.size(); ++n) {
            if (texts[n].first == "On Startup")
                slots[0] = int32_t(n + 1);
            else if (texts[n].first == "On Exit")
                slots[2] = int32_t(n + 1);
        }
        std::vector<uint8_t> parameters(size_t(ZqParam::kMinSize), 0);
        const int16_t magic = ZqParam::kMagic;
        std::memcpy(parameters.data(), &magic, sizeof magic);
        // Made by this release: the current structure version, which the opening checks.
        const int32_t version = 24;
        std::memcpy(parameters.data() + 4, &version, sizeof version);
        CPseudoResContainer* container = database->GetMethods()->GetResourceManager()->GetDBRes();
        if (container == nullptr ||
            container->AddResData(slots.data(), qov::sLONG(slots.size() * 4), qov::FourCC("DBPR"), 0, nullptr, nullptr,
                                  true) != kResOK ||
            container->AddResData(parameters.data(), qov::sLONG(parameters.size()), ZqParam::kType, 0, nullptr,
                                  nullptr, true) != kResOK) {
            database->Release();
            qov::VErrorTaskContext::GetCurrent().FlushLastContext();
            err << "zqlang: cannot store the database methods of '" << structurePath << "'\n";
            return false;
        }
    }
    bool stored = true;
    {
        std::ostringstream out;
        VZqLangSession session(resourcesFolder, out, err, database);
        database->Release();
        if (!session.IsReady())
            return false;
        std::vector<std::string> names;
        for (const auto& [name, text] : texts)
            names.push_back(name);
        int32_t id = 0;
        for (const auto& [name, text] : texts)
            if (!(stored = session.StoreMethod(name, ++id, text, names)))
                break;
    }
    return stored;
}

bool MakeDialogs(const std::string& resourcesFolder, const std::string& formsFolder, const std::string& outputFile,
                 std::ostream& err)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> forms;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(HarnessFullPath(formsFolder), error))
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            forms.push_back(entry.path());
    if (error) {
        err << "zqlang: cannot read the folder '" << formsFolder << "'\n";
        return false;
    }
    std::sort(forms.begin(), forms.end());
    if (forms.size() > 32767) {
        err << "zqlang: too many forms in '" << formsFolder << "'\n";
        return false;
    }
    auto read = [&err](const fs::path& path, std::string& text) {
        std::ifstream file(path, std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        text = content.str();
        if (!file)
            err << "zqlang: cannot read '" << path.string() << "'\n";
        return bool(file);
    };
    std::ostringstream out;
    VZqLangSession session(resourcesFolder, out, err, nullptr);
    if (!session.IsReady())
        return false;
    const std::string output = HarnessFullPath(outputFile);
    fs::remove(output, error);
    std::lock_guard<std::recursive_mutex> lock(ResourceManagerMutex());
    if (CreateResFileAtPath(output) != 0) {
        err << "zqlang: cannot create '" << outputFile << "'\n";
        return false;
    }
    const ResFileRefNum file = OpenResFileAtPath(output, fsRdWrPerm);
    if (file == -1) {
        err << "zqlang: cannot open '" << outputFile << "'\n";
        return false;
    }
    bool written = true;
    int16_t id = 0;
    for (const fs::path& form : forms) {
        ++id;
        const std::string name = form.stem().string();
        std::string json;
        if (name.empty() || name.size() > 255 || !read(form, json)) {
            if (name.size() > 255)
                err << "zqlang: the form name '" << name << "' is longer than 255 bytes\n";
            written = false;
            break;
        }
        unsigned char pascal[256];
        pascal[0] = uint8_t(name.size());
        std::memcpy(pascal + 1, name.data(), name.size());
        Handle data = nouvhandle(int32_t(json.size()));
        if (data == nullptr) {
            written = false;
            break;
        }
        std::memcpy(*data, json.data(), json.size());
        UseResFile(file);
        AddResource(data, qov::FourCC("FOZq"), id, pascal);
        const fs::path method = fs::path(form).replace_extension(".zq");
        if (fs::exists(method)) {
            std::string text;
            std::vector<uint8_t> packed;
            if (!read(method, text) || !session.PackMethod(name, text, packed)) {
                written = false;
                break;
            }
            Handle tokens = nouvhandle(int32_t(packed.size()));
            if (tokens == nullptr) {
                written = false;
                break;
            }
            std::memcpy(*tokens, packed.data(), packed.size());
            UseResFile(file);
            AddResource(tokens, kMethodTokensType, id, nullptr);
        }
        if (ResError() != 0) {
            err << "zqlang: the form " << name << " cannot be stored\n";
            written = false;
            break;
        }
    }
    CloseResFile(file);
    if (!written)
        fs::remove(output, error);
    return written;
}

VZqDatabase_application* OpenDatabase(const std::string& structurePath, const std::string& dataPath, std::ostream& err)
{
    qov::VRefPtr<qov::VFile> structure(
            new qov::VFile(qov::VString(HarnessFullPath(structurePath).c_str(), qov::VTC_UTF_8), qov::FPS_POSIX), false);
    qov::VRefPtr<qov::VFile> data;
    if (!dataPath.empty())
        data = qov::VRefPtr<qov::VFile>(
                new qov::VFile(qov::VString(HarnessFullPath(dataPath).c_str(), qov::VTC_UTF_8), qov::FPS_POSIX), false);
    qov::VError openErr = qov::VE_OK;
    VZqDatabase_application* database = VZqDatabase_application::Open(*structure, data.Get(), &openErr);
    qov::VErrorTaskContext::GetCurrent().FlushLastContext();
    if (database == nullptr)
        err << "zqlang: cannot open '" << structurePath << "'" << (dataPath.empty() ? "" : " with '" + dataPath + "'")
            << " (error " << qov::ERRCODE_FROM_VERROR(openErr) << ")\n";
    return database;
}

namespace {

// The program ends with its session: the texts of the language are left to the end of the process
// rather than taken apart entry by entry. Only the last run's stay (reachable, not lost): a
// program that runs several sessions releases the earlier ones.
void KeepTillProcessEnd(qov::VLocalizationManager* localizer)
{
    static std::mutex mutex;
    static auto* kept = new qov::VRefPtr<qov::VLocalizationManager>();
    std::lock_guard<std::mutex> lock(mutex);
    *kept = qov::VRefPtr<qov::VLocalizationManager>(localizer);
}

}  // namespace

int Main(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string resources = DefaultResourcesFolder();
    if (args.size() >= 2 && args[0] == "--resources") {
        resources = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) {
        err << kHarnessUsage;
        return 2;
    }
    const std::string command = args[0];
    args.erase(args.begin());
    auto flag = [&args](const char* name) {
        if (!args.empty() && args[0] == name) {
            args.erase(args.begin());
            return true;
        }
        return false;
    };
    bool codes = false, vars = false, value = false, objectSyntax = false, inBuffer = false, swap = false;
    if (command == "tokens" || command == "detok" || command == "run")
        objectSyntax = flag("--object-syntax");
    // The test plug-in's commands name plug-in commands in the text: registered before tokenising.
    if ((command == "tokens" || command == "detok" || command == "run") && flag("--test-plugin"))
        RegisterZqTestPlugin();
    if (command == "tokens")
        codes = flag("--codes");
    else if (command == "run")
        vars = flag("--vars");
    else if (command == "dump") {
        value = flag("--value");
        inBuffer = !value && flag("--buffer");
        swap = inBuffer && flag("--swap");
    }
    if (command == "makedialogs") {
        if (args.size() != 2) {
            err << kHarnessUsage;
            return 2;
        }
        return MakeDialogs(resources, args[0], args[1], err) ? 0 : 1;
    }
    if (command == "makedb") {
        std::string structurePath, dataPath;
        if (args.size() != 2) {
            err << kHarnessUsage;
            return 2;
        }
        if (!MakeDatabase(args[0], args[1], structurePath, dataPath, err))
            return 1;
        const std::filesystem::path methodsFolder =
                std::filesystem::path(HarnessFullPath(args[0])).parent_path() / kMethodsFolderName;
        if (std::filesystem::is_directory(methodsFolder) &&
            !StoreMethods(resources, methodsFolder.string(), structurePath, dataPath, err))
            return 1;
        out << structurePath << '\n' << dataPath << '\n';
        return 0;
    }
    std::string structurePath, dataPath;
    while (args.size() >= 2 && (args[0] == "--structure" || args[0] == "--data")) {
        (args[0] == "--structure" ? structurePath : dataPath) = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (structurePath.empty() && !dataPath.empty()) {
        err << "zqlang: --data needs --structure\n";
        return 2;
    }
    if (command == "run" && !structurePath.empty() && dataPath.empty()) {
        err << "zqlang: run needs --data with --structure\n";
        return 2;
    }
    if (args.size() != 1 ||
        (command != "tokens" && command != "detok" && command != "run" && command != "eval" && command != "dump")) {
        err << kHarnessUsage;
        return 2;
    }
    const std::string& argument = args[0];

    std::string fileText;
    if (command == "run") {
        std::ifstream file(argument, std::ios::binary);
        if (!file) {
            err << "zqlang: cannot read '" << argument << "'\n";
            return 2;
        }
        std::stringstream content;
        content << file.rdbuf();
        fileText = content.str();
    }

    VZqDatabase_application* database = nullptr;
    if (!structurePath.empty()) {
        database = OpenDatabase(structurePath, dataPath, err);
        if (database == nullptr)
            return 2;
    }
    VZqLangSession session(resources, out, err, database);
    if (database != nullptr)
        database->Release();
    if (!session.IsReady())
        return 2;
    KeepTillProcessEnd(session.GetLocalizer());
    session.SetObjectSyntax(objectSyntax);
    if (command == "tokens") {
        out << session.Tokens(argument, codes) << '\n';
    } else if (command == "detok") {
        out << session.Detok(argument) << '\n';
    } else if (command == "dump") {
        if (inBuffer) {
            std::string dump;
            if (!session.DumpBuffer(argument, swap, dump))
                return 1;
            out << dump << '\n';
        } else if (!value) {
            out << session.DumpFormula(argument) << '\n';
        } else {
            std::string dump;
            if (!session.DumpValue(argument, dump))
                return 1;
            out << dump << '\n';
        }
    } else if (command == "eval") {
        std::string text;
        if (!session.Eval(argument, text))
            return 1;
        out << text << '\n';
    } else {
        std::map<std::string, std::string> locals;
        const int16_t code = session.Run(fileText, vars ? &locals : nullptr);
        out.flush();
        if (vars)
            for (const auto& [name, shown] : locals)
                out << name << " = " << shown << '\n';
        if (code != 0) {
            err << "Error " << code << '\n';
            return 1;
        }
    }
    return 0;
}

}  // namespace zqlang
