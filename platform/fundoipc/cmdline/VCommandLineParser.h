// The command-line parser: options declared by the program, parsing, help text and parse results.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

namespace qov {

// What a parse tells the program: go on, stop with an error, or stop because the parser already
// printed what was asked (the help, or the version through Print).
enum ECommandLineResult : sLONG {
    eCommandLine_Continue = 0,
    eCommandLine_Error = 1,
    eCommandLine_Stop = 2
};

// Option flags, given at declaration or later through AddOptionFlags.
enum ECommandLineOptionFlags : uLONG {
    eCLOption_None = 0,
    eCLOption_HiddenFromHelp = 1   // accepted, but not listed in the help
};

// Syntax accepted:
// - long options "--name value" or "--name=value"; short options "-n value" or "-nvalue"; flags
//   take no value, and several short flags may share one dash ("-ab");
// - "--" ends the options: every later argument is positional, even one that begins with "-";
//   a lone "-" is positional too;
// - "--help" (and "-h" when the program did not take "h" for itself) prints the help and stops;
// - an option given twice keeps its last value.
// The parser writes the values into the variables given at declaration, only for the options
// present on the command line, so a variable keeps the default its owner put in it.
//
// Output goes to the standard output (Print, help) and the standard error (PrintArgumentError,
// parse errors), or to a handler set with SetOutputHandler.
class VCommandLineParser : public VObject {
public:
    // argv[0] is the program's name; the arguments follow it.
    VCommandLineParser(int inArgc, const char* const* inArgv);
    // The arguments alone, without the program's name.
    explicit VCommandLineParser(const VectorOfVString& inArguments, const VString& inProgramName = VString());
    ~VCommandLineParser() override;

    // --- Declarations, in the order the help lists them
    // Free text placed in the help at this point (given with its own line ends).
    void AddDescription(const VString& inText);
    // An option with a text value. inShortName 0: no short form.
    void AddOption(VString& outValue, const VString& inLongName, char inShortName, const VString& inValueName,
                   const VString& inHelp, uLONG inFlags = eCLOption_None);
    // An option with a whole-number value (an optional sign, then decimal digits).
    void AddOption(sLONG& outValue, const VString& inLongName, char inShortName, const VString& inValueName,
                   const VString& inHelp, uLONG inFlags = eCLOption_None);
    // A flag: set to true when present.
    void AddFlag(bool& outValue, const VString& inLongName, char inShortName, const VString& inHelp,
                 uLONG inFlags = eCLOption_None);
    // Where the positional arguments go; without it a positional argument is an error.
    void AddPositionals(VectorOfVString& outValues, const VString& inValueName, const VString& inHelp,
                        uLONG inFlags = eCLOption_None);
    // Adds flags to an option declared before; false when there is no such option.
    bool AddOptionFlags(const VString& inLongName, uLONG inFlags);

    // True when the command line asks for the help, so that a program may skip building help texts.
    bool IsCollectingHelp() const;

    // --- Parsing
    ECommandLineResult Parse();
    // Whether an option (by long name) was on the command line; valid after Parse.
    bool IsOptionGiven(const VString& inLongName) const;

    // --- Output
    void Print(const VString& inText);               // standard output
    void PrintArgumentError(const VString& inText);  // standard error
    VString GetHelpText() const;
    const VString& GetProgramName() const { return fProgramName; }
    using OutputHandler = std::function<void(bool inIsError, const VString& inText)>;
    void SetOutputHandler(OutputHandler inHandler) { fOutputHandler = std::move(inHandler); }

private:
    struct Entry;

    // Appends a declaration and answers it, for the caller to set where its value goes.
    Entry& _AddEntry(int inKind, const VString& inLongName, char inShortName, const VString& inValueName,
                     const VString& inHelp, uLONG inFlags);
    Entry* _FindLong(const VString& inName) const;
    Entry* _FindShort(char inName) const;
    bool _Assign(Entry& inEntry, const VString& inValue, const VString& inShownName);

    VectorOfVString fArguments;
    VString fProgramName;
    std::vector<std::unique_ptr<Entry>> fEntries;
    OutputHandler fOutputHandler;
};

}  // namespace qov
