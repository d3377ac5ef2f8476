// The command-line parser.
#include "platform/fundoipc/cmdline/VCommandLineParser.h"

#include <cstdio>
#include <string>

namespace qov {

struct VCommandLineParser::Entry {
    enum Kind { eDescription, eText, eNumber, eFlag, ePositionals };

    Kind fKind;
    VString fLongName;   // the description's text for eDescription
    char fShortName = 0;
    VString fValueName;
    VString fHelp;
    uLONG fFlags = eCLOption_None;
    VString* fText = nullptr;
    sLONG* fNumber = nullptr;
    bool* fFlag = nullptr;
    VectorOfVString* fPositionals = nullptr;
    bool fGiven = false;
};

namespace {

bool CommandLineIsHelpArgument(const VString& inArgument, bool inShortHelpTaken)
{
    return inArgument.EqualToStringRaw(VString("--help")) || (!inShortHelpTaken && inArgument.EqualToStringRaw(VString("-h")));
}

// A whole number: optional sign then decimal digits only, within 32 bits.
bool CommandLineParseNumber(const VString& inText, sLONG& outValue)
{
    std::string text = inText.ToUTF8();
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        negative = text[pos++] == '-';
    if (pos == text.size())
        return false;
    sLONG8 value = 0;
    for (; pos < text.size(); ++pos) {
        if (text[pos] < '0' || text[pos] > '9')
            return false;
        value = value * 10 + (text[pos] - '0');
        if (value > sLONG8(MaxLongInt) + 1)
            return false;
    }
    if (negative)
        value = -value;
    if (value > MaxLongInt || value < -sLONG8(MaxLongInt) - 1)
        return false;
    outValue = sLONG(value);
    return true;
}

}  // namespace

VCommandLineParser::VCommandLineParser(int inArgc, const char* const* inArgv)
{
    if (inArgc > 0 && inArgv != nullptr && inArgv[0] != nullptr)
        fProgramName.FromUTF8(inArgv[0]);
    for (int i = 1; i < inArgc && inArgv != nullptr; ++i)
        fArguments.emplace_back(inArgv[i] != nullptr ? inArgv[i] : "");
}

VCommandLineParser::VCommandLineParser(const VectorOfVString& inArguments, const VString& inProgramName)
    : fArguments(inArguments), fProgramName(inProgramName)
{
}

VCommandLineParser::~VCommandLineParser() = default;

VCommandLineParser::Entry& VCommandLineParser::_AddEntry(int inKind, const VString& inLongName, char inShortName,
                                                        const VString& inValueName, const VString& inHelp, uLONG inFlags)
{
    auto entry = std::make_unique<Entry>();
    entry->fKind = Entry::Kind(inKind);
    entry->fLongName = inLongName;
    entry->fShortName = inShortName;
    entry->fValueName = inValueName;
    entry->fHelp = inHelp;
    entry->fFlags = inFlags;
    fEntries.push_back(std::move(entry));
    return *fEntries.back();
}

void VCommandLineParser::AddDescription(const VString& inText)
{
    _AddEntry(Entry::eDescription, inText, 0, VString(), VString(), eCLOption_None);
}

void VCommandLineParser::AddOption(VString& outValue, const VString& inLongName, char inShortName,
                                   const VString& inValueName, const VString& inHelp, uLONG inFlags)
{
    _AddEntry(Entry::eText, inLongName, inShortName, inValueName, inHelp, inFlags).fText = &outValue;
}

void VCommandLineParser::AddOption(sLONG& outValue, const VString& inLongName, char inShortName,
                                   const VString& inValueName, const VString& inHelp, uLONG inFlags)
{
    _AddEntry(Entry::eNumber, inLongName, inShortName, inValueName, inHelp, inFlags).fNumber = &outValue;
}

void VCommandLineParser::AddFlag(bool& outValue, const VString& inLongName, char inShortName, const VString& inHelp,
                                 uLONG inFlags)
{
    _AddEntry(Entry::eFlag, inLongName, inShortName, VString(), inHelp, inFlags).fFlag = &outValue;
}

void VCommandLineParser::AddPositionals(VectorOfVString& outValues, const VString& inValueName, const VString& inHelp,
                                        uLONG inFlags)
{
    _AddEntry(Entry::ePositionals, VString(), 0, inValueName, inHelp, inFlags).fPositionals = &outValues;
}

bool VCommandLineParser::AddOptionFlags(const VString& inLongName, uLONG inFlags)
{
    Entry* entry = _FindLong(inLongName);
    if (entry == nullptr)
        return false;
    entry->fFlags |= inFlags;
    return true;
}

VCommandLineParser::Entry* VCommandLineParser::_FindLong(const VString& inName) const
{
    for (const auto& entry : fEntries)
        if (entry->fKind != Entry::eDescription && entry->fKind != Entry::ePositionals &&
            entry->fLongName.EqualToStringRaw(inName))
            return entry.get();
    return nullptr;
}

VCommandLineParser::Entry* VCommandLineParser::_FindShort(char inName) const
{
    if (inName == 0)
        return nullptr;
    for (const auto& entry : fEntries)
        if (entry->fKind != Entry::eDescription && entry->fKind != Entry::ePositionals && entry->fShortName == inName)
            return entry.get();
    return nullptr;
}

bool VCommandLineParser::IsCollectingHelp() const
{
    bool shortHelpTaken = _FindShort('h') != nullptr;
    for (const VString& argument : fArguments) {
        if (argument.EqualToStringRaw(VString("--")))
            break;
        if (CommandLineIsHelpArgument(argument, shortHelpTaken))
            return true;
    }
    return false;
}

bool VCommandLineParser::_Assign(Entry& inEntry, const VString& inValue, const VString& inShownName)
{
    if (inEntry.fKind == Entry::eNumber) {
        sLONG number;
        if (!CommandLineParseNumber(inValue, number)) {
            VString message("invalid number for option ");
            message.AppendString(inShownName).AppendCString(": ").AppendString(inValue).AppendChar('\n');
            PrintArgumentError(message);
            return false;
        }
        *inEntry.fNumber = number;
    } else {
        *inEntry.fText = inValue;
    }
    inEntry.fGiven = true;
    return true;
}

ECommandLineResult VCommandLineParser::Parse()
{
    bool shortHelpTaken = _FindShort('h') != nullptr;
    VectorOfVString* positionals = nullptr;
    for (auto& entry : fEntries) {
        entry->fGiven = false;
        if (entry->fKind == Entry::ePositionals)
            positionals = entry->fPositionals;
    }

    bool optionsEnded = false;
    for (size_t i = 0; i < fArguments.size(); ++i) {
        const VString& argument = fArguments[i];
        std::u16string_view text = argument.View();

        auto unknownOption = [this](const VString& inShown) {
            PrintArgumentError(VString("unknown option ").AppendString(inShown).AppendChar('\n'));
            return eCommandLine_Error;
        };
        // Gives an option its value: written in the same argument (inInline), else the next one.
        auto assignValue = [&](Entry& inEntry, bool inInline, std::u16string_view inInlineValue, const VString& inShown) {
            VString value;
            if (inInline) {
                value = VString(inInlineValue);
            } else if (i + 1 < fArguments.size()) {
                value = fArguments[++i];
            } else {
                PrintArgumentError(VString("missing value for option ").AppendString(inShown).AppendChar('\n'));
                return eCommandLine_Error;
            }
            return _Assign(inEntry, value, inShown) ? eCommandLine_Continue : eCommandLine_Error;
        };

        bool isOption = !optionsEnded && text.size() >= 2 && text[0] == u'-';
        if (!isOption) {
            if (positionals == nullptr) {
                VString message("unexpected argument: ");
                message.AppendString(argument).AppendChar('\n');
                PrintArgumentError(message);
                return eCommandLine_Error;
            }
            positionals->push_back(argument);
            continue;
        }
        if (text == u"--") {
            optionsEnded = true;
            continue;
        }
        if (CommandLineIsHelpArgument(argument, shortHelpTaken)) {
            Print(GetHelpText());
            return eCommandLine_Stop;
        }

        if (text[1] == u'-') {
            // Long form, with the value after "=" or in the next argument.
            std::u16string_view body = text.substr(2);
            size_t equal = body.find(u'=');
            VString name(body.substr(0, equal));
            VString shown("--");
            shown.AppendString(name);
            Entry* entry = _FindLong(name);
            if (entry == nullptr)
                return unknownOption(shown);
            if (entry->fKind == Entry::eFlag) {
                if (equal != std::u16string_view::npos) {
                    PrintArgumentError(VString("option ").AppendString(shown).AppendCString(" takes no value\n"));
                    return eCommandLine_Error;
                }
                *entry->fFlag = true;
                entry->fGiven = true;
                continue;
            }
            const bool inlineValue = equal != std::u16string_view::npos;
            ECommandLineResult result =
                assignValue(*entry, inlineValue, inlineValue ? body.substr(equal + 1) : std::u16string_view(), shown);
            if (result != eCommandLine_Continue)
                return result;
            continue;
        }

        // Short form: flags may be grouped; an option with a value takes the rest of the argument
        // or the next one.
        for (size_t pos = 1; pos < text.size(); ++pos) {
            char16_t c = text[pos];
            Entry* entry = c < 128 ? _FindShort(char(c)) : nullptr;
            VString shown("-");
            shown.AppendUniChar(c);
            if (entry == nullptr)
                return unknownOption(shown);
            if (entry->fKind == Entry::eFlag) {
                *entry->fFlag = true;
                entry->fGiven = true;
                continue;
            }
            const bool inlineValue = pos + 1 < text.size();
            ECommandLineResult result =
                assignValue(*entry, inlineValue, inlineValue ? text.substr(pos + 1) : std::u16string_view(), shown);
            if (result != eCommandLine_Continue)
                return result;
            break;
        }
    }
    return eCommandLine_Continue;
}

bool VCommandLineParser::IsOptionGiven(const VString& inLongName) const
{
    const Entry* entry = _FindLong(inLongName);
    return entry != nullptr && entry->fGiven;
}

VString VCommandLineParser::GetHelpText() const
{
    // One line per option: the forms in a left column padded to a common width, then the help.
    auto formsOf = [](const Entry& entry) {
        VString forms("  ");
        if (entry.fKind == Entry::ePositionals) {
            forms.AppendChar('<').AppendString(entry.fValueName).AppendCString(">...");
            return forms;
        }
        if (entry.fShortName != 0)
            forms.AppendChar('-').AppendChar(entry.fShortName).AppendCString(", ");
        else
            forms.AppendCString("    ");
        forms.AppendCString("--").AppendString(entry.fLongName);
        if (entry.fKind == Entry::eText || entry.fKind == Entry::eNumber)
            forms.AppendCString(" <").AppendString(entry.fValueName).AppendChar('>');
        return forms;
    };
    auto listed = [](const Entry& entry) {
        return entry.fKind != Entry::eDescription && (entry.fFlags & eCLOption_HiddenFromHelp) == 0;
    };

    VIndex width = 0;
    for (const auto& entry : fEntries)
        if (listed(*entry))
            width = std::max(width, formsOf(*entry).GetLength());

    VString help;
    for (const auto& entry : fEntries) {
        if (entry->fKind == Entry::eDescription) {
            help.AppendString(entry->fLongName);
            continue;
        }
        if (!listed(*entry))
            continue;
        VString forms = formsOf(*entry);
        help.AppendString(forms);
        for (VIndex pad = forms.GetLength(); pad < width + 2; ++pad)
            help.AppendChar(' ');
        help.AppendString(entry->fHelp).AppendChar('\n');
    }
    return help;
}

void VCommandLineParser::Print(const VString& inText)
{
    if (fOutputHandler) {
        fOutputHandler(false, inText);
        return;
    }
    std::string bytes = inText.ToUTF8();
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

void VCommandLineParser::PrintArgumentError(const VString& inText)
{
    if (fOutputHandler) {
        fOutputHandler(true, inText);
        return;
    }
    std::string bytes = inText.ToUTF8();
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}

}  // namespace qov
