// A bounded, deterministic fuzz run over method text: mutated corpus programs, every kind of value
// assigned into every kind of typed target, and nested blocks closed by the wrong keywords. Each
// program runs through the zqlang session; the run passes when nothing crashes, nothing hangs and
// the sanitizers (when built in) report nothing.
//
//   zqlang_fuzz --corpus DIR [--seed N] [--runs N] [--seconds N] [--work DIR] [--resources DIR]
//   zqlang_fuzz --replay FILE [--resources DIR]    runs one kept program as the fuzz run ran it
//
// The same seed gives the same programs in the same order. The run stops after --runs random
// programs or --seconds, whichever comes first. What the programs print is dropped; what they
// show on standard error goes to WORK/zqlang-fuzz.stderr, and the program being run is kept in
// WORK/zqlang-fuzz.last.zq, so that a crash leaves its reproducer behind.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tools/zqlang/ZqLangHarness.h"

namespace {

// Every loop iteration and every method start counts one step; a run that spends its budget stops
// with an error no on-error method takes, so that a mutated loop that never ends cannot hang the run.
constexpr int kStepBudget = 4000;

// Each program starts from a process without an on-error method and with a fresh step count.
const char* const kProcessReset = "On Error Call(\"\")\nfz_steps:=0";

const std::string kStepGuard = "fz_steps:=fz_steps+1\n"
                               "If (fz_steps>" + std::to_string(kStepBudget) + ")\n"
                               "On Error Call(\"\")\n"
                               "fz_halt:=1+\"the step budget is spent\"\n"
                               "End if\n";

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

bool StartsWithWord(const std::string& line, const char* word)
{
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos)
        return false;
    const size_t length = std::strlen(word);
    if (line.size() - at < length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(line[at + i])) != std::tolower(static_cast<unsigned char>(word[i])))
            return false;
    const size_t after = at + length;
    return after == line.size() || !std::isalnum(static_cast<unsigned char>(line[after]));
}

bool OpensLoop(const std::string& line)
{
    return StartsWithWord(line, "While") || StartsWithWord(line, "Repeat") || StartsWithWord(line, "For");
}

// The step guard after every loop opener and at the start of every method.
std::string Guarded(const std::string& text)
{
    std::string out;
    for (const std::string& line : SplitLines(text)) {
        out += line + "\n";
        if (OpensLoop(line) || line.rfind(zqlang::kMethodSeparator, 0) == 0)
            out += kStepGuard;
    }
    return out;
}

class VFuzzer {
public:
    VFuzzer(uint32_t seed, const std::vector<std::string>& corpus) : fRandom(seed), fCorpus(corpus) {}

    size_t Pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(fRandom); }
    bool Chance(int percent) { return int(Pick(100)) < percent; }

    std::string MutatedCorpusProgram();
    std::string NestedBlocks();

private:
    std::string _Token();
    void _Mutate(std::vector<std::string>& lines);
    void _Block(std::vector<std::string>& lines, int depth);

    std::mt19937 fRandom;
    const std::vector<std::string>& fCorpus;
};

// Pieces of method text a mutation puts in: keywords, operators, separators and small values.
const char* const kTokens[] = {
    "If (", "End if", "Else", "Case of", ": (", "End case", "While (", "End while", "Repeat", "Until (",
    "For (", "End for", "For each (", "End for each", "Use (", "End use", "(", ")", ";", ":=", "+", "-", "*",
    "/", "=", "#", "<", ">", "&", "|", "%", "^", "->", "{", "}", "[[", "]]", ".", "[", "]", "\"", "\"x\"",
    "\"\"", "0", "1", "-1", "2", "0.5", "255", "256", "32767", "-32768", "1e-7", "True", "False", "Null",
    "!2001-02-03!", "?01:02:03?", "$a", "$t", "$i", "$p", "$p->", "->$a", "$1", "$0", "${1}", "<>g", "fz",
    "String(", "Length(", "Substring(", "Uppercase(", "Type(", "Count parameters", "Find in array(",
    "New object", "_Print(", "//", "\\",
};

std::string VFuzzer::_Token()
{
    return kTokens[Pick(std::size(kTokens))];
}

void VFuzzer::_Mutate(std::vector<std::string>& lines)
{
    if (lines.empty())
        lines.push_back("");
    const size_t at = Pick(lines.size());
    std::string& line = lines[at];
    switch (Pick(8)) {
        case 0: lines.erase(lines.begin() + long(at)); break;
        case 1: lines.insert(lines.begin() + long(at), line); break;
        case 2: std::swap(line, lines[Pick(lines.size())]); break;
        case 3: line.insert(Pick(line.size() + 1), _Token()); break;
        case 4: line.resize(Pick(line.size() + 1)); break;
        case 5: lines.insert(lines.begin() + long(at), _Token()); break;
        case 6: {
            // One token of the line (a word, a number, a string or a sign) becomes another.
            static const std::regex kToken(R"([$A-Za-z_<>][\w<>]*|\d+(\.\d+)?|"[^"]*"|[^\s\w])");
            std::vector<std::pair<size_t, size_t>> spans;
            for (auto it = std::sregex_iterator(line.begin(), line.end(), kToken); it != std::sregex_iterator(); ++it)
                spans.emplace_back(size_t(it->position()), size_t(it->length()));
            if (!spans.empty()) {
                const auto [start, length] = spans[Pick(spans.size())];
                line.replace(start, length, _Token());
            }
            break;
        }
        default:
            if (!line.empty())
                line[Pick(line.size())] = "()+;:=\"$-{}.[]#"[Pick(15)];
            break;
    }
}

std::string VFuzzer::MutatedCorpusProgram()
{
    std::vector<std::string> lines = SplitLines(fCorpus[Pick(fCorpus.size())]);
    const size_t mutations = 1 + Pick(3);
    for (size_t i = 0; i < mutations; ++i)
        _Mutate(lines);
    return JoinLines(lines);
}

// Blocks nested a few deep; a closer is the right one most of the time, another one (or none, or
// one too many) otherwise.
void VFuzzer::_Block(std::vector<std::string>& lines, int depth)
{
    static const char* const kOpeners[][2] = {
        {"If ($n<3)", "End if"},      {"Case of", "End case"},   {"While ($n<3)", "End while"},
        {"Repeat", "Until ($n>=3)"},  {"For ($i;1;2)", "End for"}, {"For each ($v;$c)", "End for each"},
        {"Use ($c)", "End use"},
    };
    const size_t kind = Pick(std::size(kOpeners));
    lines.push_back(kOpeners[kind][0]);
    const size_t body = Pick(4);
    for (size_t i = 0; i < body; ++i) {
        switch (Pick(6)) {
            case 0: lines.push_back("$n:=$n+1"); break;
            case 1: lines.push_back("_Print($n)"); break;
            case 2: lines.push_back(kind == 1 ? ": ($n=" + std::to_string(Pick(3)) + ")" : "Else"); break;
            case 3: lines.push_back("$t:=$t+\"x\""); break;
            default:
                if (depth < 4)
                    _Block(lines, depth + 1);
                break;
        }
    }
    if (Chance(75))
        lines.push_back(kOpeners[kind][1]);
    else if (Chance(80))
        lines.push_back(kOpeners[Pick(std::size(kOpeners))][1]);
    if (Chance(5))
        lines.push_back(kOpeners[Pick(std::size(kOpeners))][1]);
}

std::string VFuzzer::NestedBlocks()
{
    std::vector<std::string> lines = {"$n:=0", "$t:=\"\""};
    if (Chance(50))
        lines.push_back("On Error Call(\"catch\")");
    const size_t blocks = 1 + Pick(3);
    for (size_t i = 0; i < blocks; ++i)
        _Block(lines, 0);
    lines.push_back("_Print(\"end\")");
    lines.push_back(std::string(zqlang::kMethodSeparator) + "catch");
    lines.push_back("_Print(Error)");
    return JoinLines(lines);
}

// Every value kind into every kind of typed target: a variable, an array element, a pointed
// variable, a parameter and a character of a text. The on-error method lets each program go on
// after each refusal; what must hold is that nothing is freed twice or read past its end.
std::vector<std::string> TypedAssignmentPrograms()
{
    static const char* const kKinds[] = {
        "Long Integer", "Integer", "Real", "Text", "Date", "Time", "Boolean", "Pointer", "Object", "Collection",
        "Picture", "Blob",
    };
    static const char* const kArrayKinds[] = {
        "Long Integer Array", "Integer Array", "Real Array", "Text Array", "Date Array", "Boolean Array",
        "Pointer Array", "Time Array", "Picture Array", "Object Array",
    };
    static const char* const kValues[] = {
        "\"12\"", "\"\"", "Uppercase(\"a\")", "$text", "$text+\"b\"", "1", "1.5", "-0.5", "2147483648", "True",
        "!2001-02-03!", "?01:02:03?", "->$text", "$pointer", "Null", "$never", "$object", "$array", "$array{1}",
        "$blob", "$picture", "Substring($text;1;1)", "String(7)", "New object", "$one",
    };
    const std::string prelude =
        "On Error Call(\"catch\")\n"
        "$text:=\"twelve\"\n"
        "$pointer:=->$text\n"
        "Declare Object($object)\n"
        "Declare Blob($blob)\n"
        "Declare Picture($picture)\n"
        "Declare Long Integer Array($array;2)\n"
        "Declare Long Integer($one)\n"
        "$one:=1\n";
    const std::string handler = std::string(zqlang::kMethodSeparator) + "catch\n";
    std::vector<std::string> programs;
    for (const char* kind : kKinds) {
        std::string direct = prelude + "Declare " + kind + "($v)\n$p:=->$v\n";
        std::string parameter = "On Error Call(\"catch\")\n";
        for (const char* value : kValues) {
            direct += std::string("$v:=") + value + "\n$p->:=" + value + "\n$v[[1]]:=" + value + "\n";
            parameter += std::string("assign(") + value + ")\n";
        }
        direct += "$text:=$text+\"!\"\n_Print($text)\n" + handler;
        parameter += std::string(zqlang::kMethodSeparator) + "assign\n" + prelude + "Declare " + kind + "($1)\n";
        for (const char* value : kValues)
            parameter += std::string("$1:=") + value + "\n";
        parameter += handler;
        programs.push_back(direct);
        programs.push_back(parameter);
    }
    for (const char* kind : kArrayKinds) {
        std::string program = prelude + "Declare " + kind + "($a;3)\n$p:=->$a\n";
        for (const char* value : kValues)
            program += std::string("$a{2}:=") + value + "\n$a:=" + value + "\n$p->{3}:=" + value + "\n";
        program += "$x:=Find in array($a;$a{2})\n" + handler;
        programs.push_back(program);
    }
    return programs;
}

struct FuzzOptions {
    std::string corpus;
    std::string work = ".";
    std::string resources;
    std::string replay;
    uint32_t seed = 17;
    long runs = 2000;
    long seconds = 45;
};

int Usage()
{
    std::cerr << "usage: zqlang_fuzz --corpus DIR [--seed N] [--runs N] [--seconds N] [--work DIR] "
                 "[--resources DIR]\n       zqlang_fuzz --replay FILE [--resources DIR]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    FuzzOptions options;
    options.resources = zqlang::DefaultResourcesFolder();
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc)
            return Usage();
        const std::string value = argv[++i];
        if (flag == "--corpus")
            options.corpus = value;
        else if (flag == "--work")
            options.work = value;
        else if (flag == "--resources")
            options.resources = value;
        else if (flag == "--replay")
            options.replay = value;
        else if (flag == "--seed")
            options.seed = uint32_t(std::stoul(value));
        else if (flag == "--runs")
            options.runs = std::stol(value);
        else if (flag == "--seconds")
            options.seconds = std::stol(value);
        else
            return Usage();
    }
    if (!options.replay.empty()) {
        std::ifstream file(options.replay, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        zqlang::VZqLangSession session(options.resources, std::cout, std::cerr);
        if (!session.IsReady())
            return 2;
        session.Run(kProcessReset);
        const int16_t code = session.Run(Guarded(text.str()));
        std::cout << "zqlang_fuzz: the program ended with " << code << std::endl;
        return 0;
    }
    if (options.corpus.empty())
        return Usage();

    std::vector<std::string> corpus;
    for (const auto& entry : std::filesystem::directory_iterator(options.corpus)) {
        if (entry.path().extension() != ".zq")
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        corpus.push_back(text.str());
    }
    std::sort(corpus.begin(), corpus.end());  // the directory's order is not the same everywhere
    if (corpus.empty()) {
        std::cerr << "zqlang_fuzz: no .zq program in " << options.corpus << "\n";
        return 2;
    }

    std::filesystem::create_directories(options.work);
    const std::string lastPath = options.work + "/zqlang-fuzz.last.zq";
    const std::string errorsPath = options.work + "/zqlang-fuzz.stderr";
    std::cout << "zqlang_fuzz: seed " << options.seed << "; what the programs show goes to " << errorsPath
              << ", the program running is kept in " << lastPath << std::endl;
    // Errors the programs show go to a file (the sanitizers write there too).
    const int errors = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (errors < 0 || dup2(errors, STDERR_FILENO) < 0) {
        std::cerr << "zqlang_fuzz: cannot write " << errorsPath << "\n";
        return 2;
    }
    close(errors);

    std::ostringstream out, err;
    zqlang::VZqLangSession session(options.resources, out, err);
    if (!session.IsReady()) {
        std::cout << "zqlang_fuzz: the language could not be set up: " << err.str() << std::endl;
        return 2;
    }
    long count = 0;
    auto run = [&](const std::string& program) {
        {
            std::ofstream last(lastPath, std::ios::binary | std::ios::trunc);
            last << program;
        }
        out.str("");
        err.str("");
        session.Run(kProcessReset);
        session.Run(Guarded(program));
        ++count;
    };

    const auto start = std::chrono::steady_clock::now();
    auto timeLeft = [&]() {
        return std::chrono::steady_clock::now() - start < std::chrono::seconds(options.seconds);
    };
    for (const std::string& program : TypedAssignmentPrograms())
        run(program);
    for (const std::string& program : corpus)
        run(program);
    VFuzzer fuzzer(options.seed, corpus);
    long random = 0;
    for (; random < options.runs && timeLeft(); ++random) {
        session.SetObjectSyntax(fuzzer.Chance(50));
        run(fuzzer.Chance(70) ? fuzzer.MutatedCorpusProgram() : fuzzer.NestedBlocks());
    }
    std::cout << "zqlang_fuzz: " << count << " programs run (" << random << " random ones) in "
              << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count()
              << " s, step budget " << kStepBudget << std::endl;
    return 0;
}
