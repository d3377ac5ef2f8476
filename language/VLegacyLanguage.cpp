// The language object: prototype file, command records and names, declarations and jump tables.
#include "language/VLegacyLanguage.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "compiler/VMakeSYNT.h"
#include "language/CommandDeclarationTable.h"
#include "language/ZqErrors.h"
#include "language/runtimezqLink.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/streams/VMemoryBuffer.h"

namespace {

VLegacyLanguage* sLegacyLanguage = nullptr;
VLegacyLanguage::DebugMessageProc sLegacyLanguageDebugProc = nullptr;

std::u16string LegacyLanguageFold(const qov::VString& name)
{
    const qov::VString stripped = qov::VIntlMgr::StripDiacritics(name);
    std::u16string folded(stripped.View());
    for (char16_t& c : folded)
        if (c < 128)
            c = char16_t(std::tolower(int(c)));
    return folded;
}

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
    zsyntax(33, link);
}

void ZqNotThreadSafeCommand(runtimezqLink& link)
{
    ThrowErrorZq(link.fBlock, -10530);
}

VLegacyLanguage* VLegacyLanguage::Get()
{
    return sLegacyLanguage;
}

void VLegacyLanguage::Set(VLegacyLanguage* language)
{
    sLegacyLanguage = language;
}

void VLegacyLanguage::SetDebugMessageProc(DebugMessageProc proc)
{
    sLegacyLanguageDebugProc = proc;
}

bool VLegacyLanguage::ParsePrototype(const std::string& line, VZqLanguageCommand& command)
{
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
    command.fName = name;
    command.fTheme = theme;
    const size_t arrow = line.find("<==");
    command.fResult = 0;
    if (arrow != std::string::npos) {
        for (size_t i = 0; i < arrow; ++i)
            if (!std::isspace(uint8_t(line[i]))) {
                command.fResult = line[i];
                break;
            }
    }
    command.fPrototype.entries.clear();
    VSYNTView view(buffer.GetDataPtr(), buffer.GetDataSize());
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
        command.fPrototype.entries.push_back(entry);
    }
    return true;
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
    fCommands.clear();
    fNames.clear();
    fMembers.clear();
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        VZqLanguageCommand command;
        if (ParsePrototype(line, command)) {
            command.fFlags = 0;
            fNames[LegacyLanguageFold(command.fName)] = int32_t(fCommands.size()) + 1;
        }
        fCommands.push_back(command);
    }
    DeclareLanguageCommands(*this);
    DeclarePrivateLanguageCommands(*this);
    DeclareCollectionMemberFunctions(*this);
    BuildJumpTables();
}

int32_t VLegacyLanguage::FindCommandByName(const qov::VString& name) const
{
    const auto found = fNames.find(LegacyLanguageFold(name));
    return found != fNames.end() ? found->second : 0;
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
    const VZqLanguageCommand* command = GetCommand(number);
    return command != nullptr && command->fProc != nullptr;
}

const VZqPrototype* VLegacyLanguage::GetCommandPrototype(int32_t number) const
{
    const VZqLanguageCommand* command = GetCommand(number);
    return command != nullptr ? &command->fPrototype : nullptr;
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
    fNames[LegacyLanguageFold(command.fName)] = number;
    fCommands[size_t(number - 1)] = command;
}

void VLegacyLanguage::RegisterArrayMemberFunction(ZqArrayMemberProc proc, const char* name, const char* prototype)
{
    VZqArrayMemberFunction member;
    member.fProc = proc;
    member.fName = qov::VString(name);
    VZqLanguageCommand parsed;
    const std::string line = std::string(name) + " : 0" + (prototype != nullptr && *prototype ? std::string(" : ") + prototype : "");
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
