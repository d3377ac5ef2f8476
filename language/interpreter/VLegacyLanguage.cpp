// The language object: prototype file, command records and names, declarations and jump tables.
#include "language/interpreter/VLegacyLanguage.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "compiler/VMakeGRAM.h"
#include "compiler/VMakeSYNT.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/interpreter/VZqMemberVocabulary.h"
#include "language/interpreter/ZqErrors.h"
#include "language/syntax/VSmartConstants.h"
#include "language/text/IZqLanguageVocabulary.h"
#include "language/values/VZqPointer.h"
#include "language/vocabulary/CommandDeclarationTable.h"
#include "language/vocabulary/VZqKeywords.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/intl/VCollator.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/streams/VMemoryBuffer.h"
#include "platform/markon/localization/VLocalizationManager.h"
#include "platform/markon/localization/VXLIFFDocumentCache.h"

namespace {

VLegacyLanguage* sLegacyLanguage = nullptr;
VLegacyLanguage::DebugMessageProc sLegacyLanguageDebugProc = nullptr;
VLegacyLanguage::DeclarationHook sLegacyLanguageDeclarationHook = nullptr;

constexpr int32_t kLegacyLanguageThemeGroup = 4;
constexpr int32_t kLegacyLanguageNameGroup = 8;
constexpr int32_t kLegacyLanguageSQLEnd = 949;
const char* const kLegacyLanguageNoThemeName = "!! COMMANDS WITH NO THEME !!";

std::u16string LegacyLanguageFold(const qov::VString& name)
{
    const qov::VString stripped = qov::VIntlMgr::StripDiacritics(name);
    std::u16string folded(stripped.View());
    for (char16_t& c : folded)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
    return folded;
}

// The collator of the current task's international settings; US English when the task has none.
const qov::VCollator* LegacyLanguageCollator(qov::VRefPtr<qov::VCollator>& keep)
{
    if (qov::VIntlMgr* intl = qov::VIntlMgr::GetCurrent(); intl != nullptr && intl->GetCollator() != nullptr)
        return intl->GetCollator();
    keep = qov::VRefPtr<qov::VCollator>(qov::VCollator::Create(qov::DC_ENGLISH_US), false);
    return keep.Get();
}

bool LegacyLanguageLike(const qov::VCollator* collator, const qov::VString& text, const qov::VString& pattern)
{
    return collator->EqualString_Like(text, pattern, false);
}

std::string LegacyLanguageTrimmedLine(std::string line)
{
    while (!line.empty() && std::isspace(uint8_t(line.back())))
        line.pop_back();
    size_t start = 0;
    while (start < line.size() && std::isspace(uint8_t(line[start])))
        ++start;
    return line.substr(start);
}

// A prototype line compiled: what a command record is made from.
struct LegacyPrototypeLine {
    bool parsed = false;
    qov::VString name;
    int32_t theme = 0;
    char result = 0;
    std::vector<uint8_t> synt;  // the interpreter's form (VZqPrototype::FromSYNT)
    std::vector<uint8_t> gram;  // the compiler's form
};

bool LegacyLanguageCompileLine(const std::string& line, LegacyPrototypeLine& out)
{
    out = LegacyPrototypeLine();
    if (line.empty())
        return false;
    VMakeSYNT compiler;
    qov::VMemoryBuffer buffer;
    qov::VString name;
    qov::sLONG theme = 0;
    const qov::VString text(line.c_str(), qov::VTC_UTF_8);
    compiler.CompilePrototype(text, buffer, name, theme);
    if (name.IsEmpty()) {
        // Hidden commands ("@" or "_" names) keep their written name.
        compiler.ExtractCommandName(text, name);
        if (name.IsEmpty())
            return false;
    }
    out.name = name;
    out.theme = theme;
    const size_t arrow = line.find("<==");
    if (arrow != std::string::npos) {
        for (size_t i = 0; i < arrow; ++i)
            if (!std::isspace(uint8_t(line[i]))) {
                out.result = line[i];
                break;
            }
    }
    const uint8_t* synt = static_cast<const uint8_t*>(buffer.GetDataPtr());
    out.synt.assign(synt, synt + buffer.GetDataSize());
    VMakeGRAM grammar;
    qov::VMemoryBuffer compiled;
    grammar.CompilePrototype(text, compiled);
    const uint8_t* bytes = static_cast<const uint8_t*>(compiled.GetDataPtr());
    out.gram.assign(bytes, bytes + compiled.GetDataSize());
    out.parsed = true;
    return true;
}

void LegacyLanguageCommandFromLine(const LegacyPrototypeLine& line, VZqLanguageCommand& command)
{
    command.fName = line.name;
    command.fTheme = line.theme;
    command.fResult = line.result;
    command.fPrototype = VZqPrototype::FromSYNT(line.synt.data(), line.synt.size());
    command.fCompilerPrototype = line.gram;
}

// The compiled copy of the prototype file, kept beside it in ".gram.zqsyntax.copy" so that a start
// does not compile every prototype again. It is a cache: read only when it names exactly the bytes
// of the file as they are now (size and hash), written again otherwise; a folder that cannot be
// written to goes without it. Little-endian numbers:
//   "ZQGRAMCP", u32 version, u32 0, u64 file size, u64 file hash (XLIFFDocumentHash), u32 line
//   count, then per line u8 1 when it is a command (else 0 and nothing more): name (u32 count of
//   UTF-16 units, the units), i32 theme, u8 result letter, u32 size and bytes of the interpreter's
//   form, u32 size and bytes of the compiler's form.
constexpr char kLegacyCopyMagic[8] = {'Z', 'Q', 'G', 'R', 'A', 'M', 'C', 'P'};
constexpr uint32_t kLegacyCopyVersion = 1;

void LegacyCopyPut(std::string& bytes, uint64_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes.push_back(char((value >> (8 * i)) & 0xFF));
}

void LegacyCopyPutBytes(std::string& bytes, const std::vector<uint8_t>& data)
{
    LegacyCopyPut(bytes, data.size(), 4);
    bytes.append(reinterpret_cast<const char*>(data.data()), data.size());
}

// Reads the copy's numbers and blocks, each checked against the bytes left.
class LegacyCopyReader {
public:
    explicit LegacyCopyReader(const std::string& bytes) : fBytes(bytes) {}
    bool Number(uint64_t& value, int count)
    {
        if (fBytes.size() - fPos < size_t(count))
            return false;
        value = 0;
        for (int i = count - 1; i >= 0; --i)
            value = (value << 8) | uint8_t(fBytes[fPos + size_t(i)]);
        fPos += size_t(count);
        return true;
    }
    bool Bytes(std::vector<uint8_t>& data)
    {
        uint64_t size = 0;
        if (!Number(size, 4) || size > fBytes.size() - fPos)
            return false;
        const uint8_t* at = reinterpret_cast<const uint8_t*>(fBytes.data()) + fPos;
        data.assign(at, at + size);
        fPos += size_t(size);
        return true;
    }
    bool Text(qov::VString& text)
    {
        uint64_t count = 0;
        if (!Number(count, 4) || count * 2 > fBytes.size() - fPos)
            return false;
        std::u16string units(size_t(count), u'\0');
        for (char16_t& unit : units) {
            uint64_t value = 0;
            Number(value, 2);
            unit = char16_t(value);
        }
        text = qov::VString(units);
        return true;
    }
    bool AtEnd() const { return fPos == fBytes.size(); }

private:
    const std::string& fBytes;
    size_t fPos = 0;
};

bool LegacyLanguageReadCopy(const std::string& copyPath, const std::string& source, std::vector<LegacyPrototypeLine>& lines)
{
    std::string bytes;
    if (!qov::ReadDocumentBytes(copyPath, bytes) || bytes.size() < 36 ||
        bytes.compare(0, sizeof kLegacyCopyMagic, kLegacyCopyMagic, sizeof kLegacyCopyMagic) != 0)
        return false;
    LegacyCopyReader reader(bytes);
    uint64_t magic = 0, version = 0, reserved = 0, size = 0, hash = 0, count = 0;
    if (!reader.Number(magic, 8) || !reader.Number(version, 4) || !reader.Number(reserved, 4) ||
        !reader.Number(size, 8) || !reader.Number(hash, 8) || !reader.Number(count, 4) ||
        version != kLegacyCopyVersion || size != source.size() || hash != qov::XLIFFDocumentHash(source) ||
        count > bytes.size())
        return false;
    lines.assign(size_t(count), LegacyPrototypeLine());
    for (LegacyPrototypeLine& line : lines) {
        uint64_t parsed = 0, theme = 0, result = 0;
        if (!reader.Number(parsed, 1) || parsed > 1)
            return false;
        if (parsed == 0)
            continue;
        if (!reader.Text(line.name) || !reader.Number(theme, 4) || !reader.Number(result, 1) ||
            !reader.Bytes(line.synt) || !reader.Bytes(line.gram))
            return false;
        line.parsed = true;
        line.theme = int32_t(uint32_t(theme));
        line.result = char(result);
    }
    return reader.AtEnd();
}

void LegacyLanguageWriteCopy(const std::string& copyPath, const std::string& source,
                             const std::vector<LegacyPrototypeLine>& lines)
{
    std::string bytes(kLegacyCopyMagic, sizeof kLegacyCopyMagic);
    LegacyCopyPut(bytes, kLegacyCopyVersion, 4);
    LegacyCopyPut(bytes, 0, 4);
    LegacyCopyPut(bytes, source.size(), 8);
    LegacyCopyPut(bytes, qov::XLIFFDocumentHash(source), 8);
    LegacyCopyPut(bytes, lines.size(), 4);
    for (const LegacyPrototypeLine& line : lines) {
        LegacyCopyPut(bytes, line.parsed ? 1 : 0, 1);
        if (!line.parsed)
            continue;
        const std::u16string_view name = line.name.View();
        LegacyCopyPut(bytes, name.size(), 4);
        for (const char16_t unit : name)
            LegacyCopyPut(bytes, unit, 2);
        LegacyCopyPut(bytes, uint32_t(line.theme), 4);
        LegacyCopyPut(bytes, uint8_t(line.result), 1);
        LegacyCopyPutBytes(bytes, line.synt);
        LegacyCopyPutBytes(bytes, line.gram);
    }
    qov::WriteDocumentCopyBytes(copyPath, bytes);
}

// The compiled lines of a prototype file's text (line ends of any platform; every line keeps its
// number, empty ones included), from the copy at copyPath when it matches the text (an empty path:
// no copy).
void LegacyLanguageCompileText(const std::string& text, const std::string& copyPath,
                               std::vector<LegacyPrototypeLine>& compiled)
{
    if (!copyPath.empty() && LegacyLanguageReadCopy(copyPath, text, compiled))
        return;
    compiled.clear();
    std::string normalized;
    normalized.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            normalized += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            normalized += text[i];
        }
    }
    std::istringstream lines(normalized);
    std::string line;
    while (std::getline(lines, line)) {
        compiled.emplace_back();
        LegacyLanguageCompileLine(LegacyLanguageTrimmedLine(line), compiled.back());
    }
    if (!copyPath.empty())
        LegacyLanguageWriteCopy(copyPath, text, compiled);
}

// What the tokeniser and detokeniser see of a language object.
class LegacyLanguageVocabulary : public IZqLanguageVocabulary {
public:
    explicit LegacyLanguageVocabulary(const VLegacyLanguage& language) : fLanguage(language) {}
    int16_t FindCommandByName(const qov::VString& name) const override
    {
        const int32_t number = fLanguage.FindCommandByName(name);
        return number > 0 && number <= 0x7FFF ? int16_t(number) : int16_t(0);
    }
    bool GetCommandName(int16_t number, qov::VString& name) const override
    {
        fLanguage.GetCommandName(number, name);
        return !name.IsEmpty();
    }
    int32_t GetCommandCount() const override { return fLanguage.CountCommands(); }
    bool FindKeyword(const qov::VString& text, uint8_t* code) const override { return fLanguage.FindKeyword(text, code); }
    bool GetKeyword(uint8_t code, qov::VString& text) const override
    {
        fLanguage.GetKeyword(code, text);
        return !text.IsEmpty();
    }
    bool IsEnglish() const override { return fLanguage.IsEnglish(); }

private:
    const VLegacyLanguage& fLanguage;
};

// Pointers travel in the binary JSON form whatever the start gives: their reader is registered on
// the way out of every start.
struct StLegacyLanguagePointerReader {
    ~StLegacyLanguagePointerReader() { VZqPointer::RegisterBufferReader(); }
};

void LegacyLanguageDebugMessage(const char* message)
{
    if (sLegacyLanguageDebugProc != nullptr)
        sLegacyLanguageDebugProc(message);
    else
        std::fputs(message, stderr);
}

}  // namespace

void ZqMissingCommand(runtimezqLink& link)
{
    zsyntax(kErrCommandNotImplemented, link);
}

void ZqNotThreadSafeCommand(runtimezqLink& link)
{
    ThrowErrorZq(link.fBlock, kErrNotThreadSafe);
}


VLegacyLanguage::VLegacyLanguage() : fVocabulary(std::make_unique<LegacyLanguageVocabulary>(*this))
{
    SetEnglishKeywords();
}

VLegacyLanguage::~VLegacyLanguage()
{
    if (sLegacyLanguage == this)
        Set(nullptr);
    qov::ReleaseRefCountable(&fManager);
}

VLegacyLanguage* VLegacyLanguage::Get()
{
    return sLegacyLanguage;
}

void VLegacyLanguage::Set(VLegacyLanguage* language)
{
    sLegacyLanguage = language;
    SetZqLanguageVocabulary(language != nullptr ? language->GetVocabulary() : nullptr);
}

void VLegacyLanguage::SetDebugMessageProc(DebugMessageProc proc)
{
    sLegacyLanguageDebugProc = proc;
}

void VLegacyLanguage::SetDeclarationHook(DeclarationHook hook)
{
    sLegacyLanguageDeclarationHook = hook;
}

VZqPrototype VZqPrototype::FromSYNT(const void* data, size_t size)
{
    VZqPrototype prototype;
    VSYNTView view(data, size);
    const qov::sLONG count = view.GetNodeCount();
    for (qov::sLONG i = 1; i <= count; ++i) {
        VSYNTView::Node node;
        if (!view.GetNode(i, node))
            break;
        VZqPrototypeEntry entry;
        entry.type = node.fKind;
        entry.optional = node.fOptional;
        entry.alternative = node.fAlternative > 0 ? int16_t(node.fAlternative - 1) : int16_t(-1);
        entry.next = node.fNext > 0 ? int16_t(node.fNext - 1) : int16_t(-1);
        entry.groupPosition = node.fGroupPosition;
        entry.groupLink = node.fGroupLink;
        prototype.entries.push_back(entry);
    }
    return prototype;
}

bool VLegacyLanguage::ParsePrototype(const std::string& line, VZqLanguageCommand& command)
{
    LegacyPrototypeLine compiled;
    if (!LegacyLanguageCompileLine(line, compiled))
        return false;
    LegacyLanguageCommandFromLine(compiled, command);
    return true;
}

bool VLegacyLanguage::Init(qov::VLocalizationManager* manager, bool english, const std::string& resourcesFolder)
{
    StLegacyLanguagePointerReader pointerReader;
    if (manager == nullptr)
        return false;
    qov::CopyRefCountable(&fManager, manager);
    fDialect = int32_t(manager->GetDialectCode());
    fEnglish = english;
    fThemeNames.clear();
    if (!manager->LocalizeGroupOfStringsWithAStrSharpID(kLegacyLanguageThemeGroup, fThemeNames))
        return false;
    std::vector<qov::VString> localizedNames;
    if (!english)
        manager->LocalizeGroupOfStringsWithAStrSharpID(kLegacyLanguageNameGroup, localizedNames);
    std::ifstream file(resourcesFolder + "/gram.zqsyntax", std::ios::binary);
    if (!file)
        return false;
    std::stringstream content;
    content << file.rdbuf();
    if (file.bad())
        return false;
    _LoadPrototypes(content.str(), english ? nullptr : &localizedNames, resourcesFolder + "/.gram.zqsyntax.copy");
    _Declare();
    if (!BuildThemas())
        return false;
    BuildJumpTables();
    VZqOperatorSpellings::Load();
    LoadSmartConstants(resourcesFolder);
    return LoadKeywords(manager);
}

bool VLegacyLanguage::Init(const std::string& prototypePath)
{
    std::ifstream file(prototypePath, std::ios::binary);
    if (!file)
        return false;
    std::stringstream content;
    content << file.rdbuf();
    InitWithText(content.str());
    return true;
}

void VLegacyLanguage::InitWithText(const std::string& text)
{
    StLegacyLanguagePointerReader pointerReader;
    fEnglish = true;
    fDialect = 1033;
    fThemeNames.clear();
    _LoadPrototypes(text, nullptr);
    _Declare();
    BuildThemas();
    BuildJumpTables();
    VZqOperatorSpellings::Load();
    SetEnglishKeywords();
}

VLegacyLanguage* VLegacyLanguage::CreateEnglishUS(qov::VLocalizationManager* manager, const std::string& resourcesFolder)
{
    if (manager == nullptr)
        return nullptr;
    // The English resources first; the user's own manager, with the fixed keywords, when they fail.
    if (manager->GetDialectCode() != qov::DC_ENGLISH_US) {
        qov::VRefPtr<qov::VLocalizationManager> english(new qov::VLocalizationManager(qov::DC_ENGLISH_US), false);
        qov::VRefPtr<qov::VFolder> folder(
            new qov::VFolder(qov::VString(resourcesFolder.c_str(), qov::VTC_UTF_8) + qov::VString("/"), qov::FPS_POSIX),
            false);
        if (english->LoadDefaultLocalizationFolders(folder.Get())) {
            auto language = std::make_unique<VLegacyLanguage>();
            if (language->Init(english.Get(), true, resourcesFolder))
                return language.release();
        }
    } else {
        auto language = std::make_unique<VLegacyLanguage>();
        if (language->Init(manager, true, resourcesFolder))
            return language.release();
    }
    auto language = std::make_unique<VLegacyLanguage>();
    if (!language->Init(manager, true, resourcesFolder)) {
        // A manager without keywords still gives the object; the other failures do not.
        if (language->fCommands.empty() || language->fThemes.empty())
            return nullptr;
    }
    language->SetEnglishKeywords();
    return language.release();
}

void VLegacyLanguage::_LoadPrototypes(const std::string& text, const std::vector<qov::VString>* localizedNames,
                                      const std::string& copyPath)
{
    std::vector<LegacyPrototypeLine> lines;
    LegacyLanguageCompileText(text, copyPath, lines);
    std::vector<VZqLanguageCommand> commands(lines.size());
    fNames.clear();
    fMembers.clear();
    for (size_t index = 0; index < lines.size(); ++index) {
        VZqLanguageCommand& command = commands[index];
        if (!lines[index].parsed)
            continue;
        LegacyLanguageCommandFromLine(lines[index], command);
        command.fFlags = 0;
        if (localizedNames != nullptr && index < localizedNames->size() && !(*localizedNames)[index].IsEmpty() &&
            !command.fName.IsEmpty())
            command.fName = (*localizedNames)[index];
    }
    fCommands = std::move(commands);
    for (size_t i = 0; i < fCommands.size(); ++i)
        if ((fCommands[i].fFlags & VZqLanguageCommand::kNoPrototype) == 0)
            _IndexName(fCommands[i], int32_t(i) + 1);
}

void VLegacyLanguage::_Declare()
{
    DeclareLanguageCommands(*this);
    DeclarePrivateLanguageCommands(*this);
    DeclareCollectionMemberFunctions(*this);
    DeclareCollectionMemberVocabulary(*this);
    if (sLegacyLanguageDeclarationHook != nullptr)
        sLegacyLanguageDeclarationHook(*this);
}

void VLegacyLanguage::_IndexName(const VZqLanguageCommand& command, int32_t number)
{
    if (!command.fName.IsEmpty())
        fNames[LegacyLanguageFold(command.fName)] = number;
}

int32_t VLegacyLanguage::FindCommandByName(const qov::VString& name) const
{
    qov::VRefPtr<qov::VCollator> keep;
    const qov::VCollator* collator = LegacyLanguageCollator(keep);
    if (name.View().find(collator->GetWildChar()) != std::u16string_view::npos) {
        for (const auto& [folded, number] : fNames) {
            const VZqLanguageCommand* command = GetCommand(number);
            if (command != nullptr && LegacyLanguageLike(collator, command->fName, name))
                return number;
        }
        return 0;
    }
    const auto found = fNames.find(LegacyLanguageFold(name));
    return found != fNames.end() ? found->second : 0;
}

void VLegacyLanguage::FindAllCommand(const qov::VString& pattern, bool insideSQL, std::vector<qov::VString>& names,
                                     bool all) const
{
    qov::VRefPtr<qov::VCollator> keep;
    const qov::VCollator* collator = LegacyLanguageCollator(keep);
    size_t collected = 0;
    for (int32_t number = 1; number <= CountCommands(); ++number) {
        if (insideSQL && number != kLegacyLanguageSQLEnd)
            continue;
        const VZqLanguageCommand* command = GetCommand(number);
        if (command == nullptr || IsHidden(number))
            continue;
        if (!LegacyLanguageLike(collator, command->fName, pattern))
            continue;
        names.push_back(command->fName);
        if (!all && ++collected == 3)
            return;
    }
}

void VLegacyLanguage::GetCommandName(int32_t number, qov::VString& name) const
{
    name.Clear();
    if (const VZqLanguageCommand* command = GetCommand(number); command != nullptr)
        name = command->fName;
}

const VZqLanguageCommand* VLegacyLanguage::GetCommand(int32_t number) const
{
    if (number < 1 || number > int32_t(fCommands.size()))
        return nullptr;
    const VZqLanguageCommand& command = fCommands[size_t(number - 1)];
    return (command.fFlags & VZqLanguageCommand::kNoPrototype) != 0 ? nullptr : &command;
}

bool VLegacyLanguage::IsCommandDefined(int32_t number) const
{
    return GetCommand(number) != nullptr;
}

bool VLegacyLanguage::IsCommandThreadSafe(int32_t number) const
{
    const VZqLanguageCommand* command = GetCommand(number);
    return command != nullptr && (command->fFlags & VZqLanguageCommand::kThreadSafe) != 0;
}

bool VLegacyLanguage::IsHidden(int32_t number) const
{
    const VZqLanguageCommand* command = GetCommand(number);
    if (command == nullptr || (command->fFlags & VZqLanguageCommand::kPrivate) != 0 || command->fName.IsEmpty())
        return true;
    const char16_t first = command->fName.View()[0];
    return first == u'_' || first == u'@';
}

const VZqPrototype* VLegacyLanguage::GetCommandPrototype(int32_t number) const
{
    const VZqLanguageCommand* command = GetCommand(number);
    return command != nullptr ? &command->fPrototype : nullptr;
}

const std::vector<uint8_t>& VLegacyLanguage::GetCommandCompilerPrototype(int32_t number) const
{
    static const std::vector<uint8_t> kEmpty;
    const VZqLanguageCommand* command = GetCommand(number);
    return command != nullptr ? command->fCompilerPrototype : kEmpty;
}

void VLegacyLanguage::GetCommandPrototypeHelp(int32_t number, qov::VString& help) const
{
    help.Clear();
    if (fManager == nullptr || !fManager->LocalizeStringWithKey(qov::VString("cmd" + std::to_string(number)), help))
        return;
    if (!fEnglish)
        return;
    // The help opens with the name in the user's dialect: the English object puts its own there.
    const std::u16string_view text = help.View();
    const size_t paren = text.find(u'(');
    const size_t brace = text.find(u'{');
    const size_t cut = std::min(paren, brace);
    if (cut == std::u16string_view::npos)
        return;
    qov::VString name;
    GetCommandName(number, name);
    std::u16string result(name.View());
    result += text.substr(cut);
    help = qov::VString(result);
}

int32_t VLegacyLanguage::GetLanguageDialect() const
{
    return fDialect == 1036 && !fEnglish ? 1036 : 1033;
}

void VLegacyLanguage::GetNthThemaCommands(int32_t n, std::vector<int32_t>& numbers) const
{
    numbers.clear();
    if (n >= 1 && n <= CountThemas())
        numbers = fThemes[size_t(n - 1)].second;
}

void VLegacyLanguage::GetNthThemaName(int32_t n, qov::VString& name) const
{
    name.Clear();
    if (n >= 1 && n <= CountThemas())
        GetThemaNameByID(fThemes[size_t(n - 1)].first, name);
}

void VLegacyLanguage::GetThemaNameByID(int32_t id, qov::VString& name) const
{
    name.Clear();
    if (id >= 1 && id <= int32_t(fThemeNames.size()))
        name = fThemeNames[size_t(id - 1)];
}

bool VLegacyLanguage::BuildThemas()
{
    try {
        fThemes.clear();
        std::vector<std::pair<int32_t, std::vector<int32_t>>> themes;
        for (size_t k = 0; k < fThemeNames.size(); ++k)
            themes.emplace_back(int32_t(k) + 1, std::vector<int32_t>());
        std::vector<int32_t> withoutTheme;
        for (int32_t number = 1; number <= CountCommands(); ++number) {
            const VZqLanguageCommand* command = GetCommand(number);
            if (command == nullptr || command->fName.IsEmpty())
                continue;
            // The later of two commands of one name keeps it.
            _IndexName(*command, number);
            if (IsHidden(number))
                continue;
            if (command->fTheme >= 1 && command->fTheme <= int32_t(themes.size()))
                themes[size_t(command->fTheme - 1)].second.push_back(number);
            else
                withoutTheme.push_back(number);
        }
        // Themes are named in the list even when they stay empty; the extra one only when used.
        std::vector<qov::VString> names = fThemeNames;
        names.emplace_back(kLegacyLanguageNoThemeName);
        themes.insert(themes.begin(), {int32_t(names.size()), std::move(withoutTheme)});
        std::erase_if(themes, [](const auto& theme) { return theme.second.empty(); });

        qov::VRefPtr<qov::VCollator> keep;
        const qov::VCollator* collator = LegacyLanguageCollator(keep);
        // Commands sort by the names of the application's object, diacritics significant.
        const VLegacyLanguage* reference = sLegacyLanguage != nullptr ? sLegacyLanguage : this;
        // Each name is read once, not at every comparison.
        std::vector<qov::VString> sortNames(size_t(CountCommands()) + 1);
        for (const auto& theme : themes)
            for (const int32_t number : theme.second) {
                qov::VString& name = sortNames[size_t(number)];
                reference->GetCommandName(number, name);
                if (name.IsEmpty())
                    GetCommandName(number, name);
            }
        for (auto& theme : themes)
            std::stable_sort(theme.second.begin(), theme.second.end(), [&](int32_t a, int32_t b) {
                return collator->CompareString(sortNames[size_t(a)], sortNames[size_t(b)], true) == qov::CR_SMALLER;
            });
        std::stable_sort(themes.begin(), themes.end(), [&](const auto& a, const auto& b) {
            return collator->CompareString(names[size_t(a.first - 1)], names[size_t(b.first - 1)], false) ==
                   qov::CR_SMALLER;
        });
        fThemeNames = std::move(names);
        fThemes = std::move(themes);
        return true;
    } catch (...) {
        return false;
    }
}

void VLegacyLanguage::GetKeyword(uint8_t code, qov::VString& text) const
{
    text.Clear();
    for (int32_t i = 0; i < kZqKeywordCount && size_t(i) < fKeywords.size(); ++i)
        if (kZqKeywords[i].code == code) {
            text = fKeywords[size_t(i)];
            return;
        }
}

bool VLegacyLanguage::FindKeyword(const qov::VString& text, uint8_t* code) const
{
    const auto found = fKeywordIndex.find(LegacyLanguageFold(text));
    if (found == fKeywordIndex.end())
        return false;
    if (code != nullptr)
        *code = found->second;
    return true;
}

void VLegacyLanguage::FindAllKeywords(const qov::VString& pattern, std::vector<qov::VString>& texts, bool all) const
{
    qov::VRefPtr<qov::VCollator> keep;
    const qov::VCollator* collator = LegacyLanguageCollator(keep);
    size_t collected = 0;
    for (const qov::VString& keyword : fKeywords) {
        if (keyword.IsEmpty() || !LegacyLanguageLike(collator, keyword, pattern))
            continue;
        texts.push_back(keyword);
        if (!all && ++collected == 3)
            return;
    }
}

bool VLegacyLanguage::LoadKeywords(qov::VLocalizationManager* manager)
{
    fKeywords.assign(kZqKeywordCount, qov::VString());
    fKeywordIndex.clear();
    if (manager == nullptr)
        return false;
    for (int32_t n = 1; n <= kZqKeywordCount; ++n)
        if (!manager->LocalizeStringWithSTRSharpCodes(qov::STRSharpCodes(kZqKeywordStringList, n), fKeywords[size_t(n - 1)]))
            return false;
    for (int32_t i = 0; i < kZqKeywordCount; ++i)
        fKeywordIndex[LegacyLanguageFold(fKeywords[size_t(i)])] = kZqKeywords[i].code;
    return true;
}

void VLegacyLanguage::SetEnglishKeywords()
{
    fKeywords.clear();
    fKeywordIndex.clear();
    for (int32_t i = 0; i < kZqKeywordCount; ++i) {
        fKeywords.emplace_back(kZqKeywords[i].english);
        fKeywordIndex[LegacyLanguageFold(fKeywords.back())] = kZqKeywords[i].code;
    }
}

void VLegacyLanguage::LoadSmartConstants(const std::string& resourcesFolder)
{
    std::lock_guard lock(fSmartConstantsMutex);
    fSmartConstants.reset();
    fSmartConstantsPath = resourcesFolder + "/smart constants.xml";
}

void VLegacyLanguage::GetConstants(VZqDatabase* database, int32_t command, int32_t position, int32_t previousTheme,
                                   int32_t previousConstant, qov::VString& text) const
{
    if (command >= 65536)
        return;
    VSmartConstants* constants = nullptr;
    {
        std::lock_guard lock(fSmartConstantsMutex);
        if (!fSmartConstantsPath.empty()) {
            // The file is optional: what reading it reports stays out of the task's errors.
            qov::StErrorContextInstaller quiet(false, true);
            fSmartConstants.reset(VSmartConstants::CreateFromFile(fSmartConstantsPath));
            fSmartConstantsPath.clear();
        }
        constants = fSmartConstants.get();
    }
    if (constants != nullptr)
        constants->GetConstants(database, command, position, previousTheme, previousConstant, text);
}

void VLegacyLanguage::DeclareCommand(int32_t number, ZqCommandProc proc, uint32_t flags)
{
    if (number < 1 || number > int32_t(fCommands.size()) ||
        (fCommands[size_t(number - 1)].fFlags & VZqLanguageCommand::kNoPrototype) != 0) {
        char message[128];
        std::snprintf(message, sizeof message,
                      "WARNING: Ignoring declaration of Zq command %d because it has no prototype.\n", int(number));
        LegacyLanguageDebugMessage(message);
        return;
    }
    VZqLanguageCommand& command = fCommands[size_t(number - 1)];
    command.fProc = proc;
    command.fFlags |= flags;
}

void VLegacyLanguage::DeclarePrivateCommand(int32_t number, const char* prototype, ZqCommandProc proc, uint32_t flags)
{
    if (number < 1)
        return;
    if (int32_t(fCommands.size()) < number)
        fCommands.resize(size_t(number));
    VZqLanguageCommand command;
    if (!ParsePrototype(prototype != nullptr ? prototype : "", command))
        return;
    command.fFlags = flags | VZqLanguageCommand::kPrivate;
    command.fProc = proc;
    _IndexName(command, number);
    fCommands[size_t(number - 1)] = command;
}

void VLegacyLanguage::RegisterArrayMemberFunction(ZqArrayMemberProc proc, const char* name, const char* prototype)
{
    VZqArrayMemberFunction member;
    member.fProc = proc;
    member.fName = qov::VString(name);
    // A whole prototype line ("j <== push : 1 : E ; { E }"), or only its parameter list, which
    // never holds a ":".
    const std::string text = prototype != nullptr ? prototype : "";
    const std::string line = text.find(':') != std::string::npos
                                 ? text
                                 : std::string(name) + " : 0" + (text.empty() ? "" : " : " + text);
    VZqLanguageCommand parsed;
    if (ParsePrototype(line, parsed))
        member.fPrototype = parsed.fPrototype;
    fMembers[std::u16string(member.fName.View())] = member;
}

const VZqArrayMemberFunction* VLegacyLanguage::GetArrayMemberFunction(const qov::VString& name) const
{
    const auto found = fMembers.find(std::u16string(name.View()));
    return found != fMembers.end() ? &found->second : nullptr;
}

void VLegacyLanguage::BuildJumpTables()
{
    fNormalTable.assign(fCommands.size(), &ZqMissingCommand);
    fPreemptiveTable.assign(fCommands.size(), &ZqMissingCommand);
    for (size_t i = 0; i < fCommands.size(); ++i) {
        const VZqLanguageCommand& command = fCommands[i];
        if (command.fProc == nullptr)
            continue;
        fNormalTable[i] = command.fProc;
        fPreemptiveTable[i] =
            (command.fFlags & VZqLanguageCommand::kThreadSafe) != 0 ? command.fProc : &ZqNotThreadSafeCommand;
    }
}
