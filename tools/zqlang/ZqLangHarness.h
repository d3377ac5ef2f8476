// The zqlang developer harness: method text to tokens and back, runs and evaluations in a fresh
// language context, with a private _Print command for method output.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "language/Forward.h"

namespace qov {
class VLocalizationManager;
}

class VLegacyLanguage;
class VDBLanguageRoot;
class VDBLanguageContext;
class VZqDatabase_application;

namespace zqlang {

class VHarnessMethods;

// The line that opens a further method in a method file: "//% method Name". The language reads it
// as a comment.
extern const char* const kMethodSeparator;

// The private command the harness adds to the language: number and prototype.
constexpr int32_t kPrintCommandNumber = 1700;
extern const char* const kPrintCommandPrototype;

// One language object, database root and process context. Output of _Print goes to out; errors
// to err.
class VZqLangSession {
public:
    // Runs in a process of the database (held by the session); without one, in a database with
    // no table.
    VZqLangSession(const std::string& resourcesFolder, std::ostream& out, std::ostream& err,
                   VZqDatabase_application* database = nullptr);
    ~VZqLangSession();
    VZqLangSession(const VZqLangSession&) = delete;
    VZqLangSession& operator=(const VZqLangSession&) = delete;

    // False when the language could not be set up (the reason went to err).
    bool IsReady() const { return fLanguage != nullptr; }
    VLegacyLanguage* GetLanguage() const { return fLanguage; }
    // The process context the runs use.
    VDBLanguageContext* GetContext() const { return fContext; }
    // The language's texts (held by the session while it lasts).
    qov::VLocalizationManager* GetLocalizer() const { return fLocalizer; }

    // Method text read with the object syntax (member access, subscripts), whatever the
    // database would say.
    void SetObjectSyntax(bool on) { fObjectSyntax = on; }

    // The token kinds of one line, separated by blanks; with codes, operators show their code
    // ("operation:21") and commands their number ("fonction:3").
    std::string Tokens(const std::string& line, bool codes);
    // One line to tokens and back to text.
    std::string Detok(const std::string& line);
    // The formula block of a line, in hex.
    std::string DumpFormula(const std::string& line);
    // The value of an expression: its kind and payload bytes, in hex. False on an error.
    bool DumpValue(const std::string& expression, std::string& dump);
    // An expression's value in the buffer form, in hex (with swap, in the other byte order); a
    // value without buffer form is reported with its error.
    bool DumpBuffer(const std::string& expression, bool swap, std::string& dump);
    // The value of an expression as text; false when evaluating it raised an error.
    bool Eval(const std::string& expression, std::string& text);

    // Tokenises a method text (lines cut at CR, LF or CRLF) and runs it. A text cut by separator
    // lines holds several methods: each named one becomes a project method (its name, used as an
    // identifier, calls it), and the first section runs, the unnamed text before the first
    // separator or, when that is blank, the first named method. Returns the error code
    // the run ended with (0 when none was left unhandled); a text that cannot be tokenised gives
    // its tokeniser code. The final locals of the method land in locals (name to text).
    int16_t Run(const std::string& text, std::map<std::string, std::string>* locals = nullptr);

    // Tokenises a method text and stores it in the database's structure as the project method
    // name: its tokens as the 'CCZq' resource id, its record in the method list. A name of the
    // database's methods, or of methodNames (methods stored with it), becomes a call of that
    // method. False with the reason in err.
    bool StoreMethod(const std::string& name, int32_t id, const std::string& text,
                     const std::vector<std::string>& methodNames = {});
    // Tokenises a method text into its packed stored form (Unicode tokens). False with the
    // reason in err.
    bool PackMethod(const std::string& name, const std::string& text, std::vector<uint8_t>& packed);

private:
    // Evaluates the expression into value (which the caller disposes); on an error, reports it,
    // clears it and answers false.
    bool _Evaluate(const std::string& expression, champvar& value);
    // What the parser is told about the object syntax: 1 on; 0 leaves it to the database.
    int _ObjectSyntaxOverride() const { return fObjectSyntax ? 1 : 0; }

    VLegacyLanguage* fLanguage = nullptr;
    qov::VLocalizationManager* fLocalizer = nullptr;
    VZqDatabase_application* fDatabase = nullptr;
    VDBLanguageRoot* fRoot = nullptr;
    VDBLanguageContext* fContext = nullptr;
    VHarnessMethods* fMethods = nullptr;
    bool fObjectSyntax = false;
    std::ostream& fOut;
    std::ostream& fErr;
};

// Creates a structure file and an empty data file in folder from a structure description (XML,
// root "base"), named after the base ("NAME.zqs", "NAME.zqd"). Their paths land in the outputs.
// False with the reason in err.
bool MakeDatabase(const std::string& descriptionFile, const std::string& folder, std::string& structurePath,
                  std::string& dataPath, std::ostream& err);
// Stores the method texts of a folder in a new structure: each file "NAME.zq", in name order,
// becomes the project method NAME. False with the reason in err.
bool StoreMethods(const std::string& resourcesFolder, const std::string& methodsFolder,
                  const std::string& structurePath, const std::string& dataPath, std::ostream& err);
// Writes the internal dialog resource file from a folder of forms: each "NAME.json" (in name
// order, ids from 1) becomes the 'FOZq' resource NAME, and "NAME.zq" beside it the form's method,
// its tokens as the 'CCZq' resource of the same id. An existing file is replaced. False with the
// reason in err.
bool MakeDialogs(const std::string& resourcesFolder, const std::string& formsFolder, const std::string& outputFile,
                 std::ostream& err);
// Opens a structure file and its data file (the structure alone, read-only, without one); null
// with the reason in err.
VZqDatabase_application* OpenDatabase(const std::string& structurePath, const std::string& dataPath, std::ostream& err);

// The whole program: parses arguments, runs the subcommand, returns the exit status.
int Main(int argc, char** argv, std::ostream& out, std::ostream& err);

// Where the resources are looked for when none is given: $ZQ_RESOURCES, else the source tree's.
std::string DefaultResourcesFolder();

}  // namespace zqlang
