// The zqlang harness through its library: token kinds, runs of method text, evaluation; and every
// command with an implementation reachable by name from method text.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "dbbinding/interface/VDBLanguageContext.h"
#include "app/database/VZqDatabaseMethods.h"
#include "app/database/VZqDatabase_application.h"
#include "app/database/ZqParameters.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "dbbinding/language/VDBLanguageContext_interpreted.h"
#include "dbbinding/language/VDBLanguageRoot_interpreted.h"
#include "language/interpreter/Interpreter.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/syntax/CParser.h"
#include "language/syntax/CTokens2Text.h"
#include "language/syntax/Formula.h"
#include "language/syntax/VZqFormulaBuilder.h"
#include "language/syntax/VZqTokens.h"
#include "language/values/ZqErrorNumbers.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/fundo/files/VFolder.h"
#include "resources/resman/CPseudoResManager.h"
#include "platform/markon/xml/VValueBagXML.h"
#include "platform/markon/xml/VXMLParser.h"
#include "platform/markon/localization/VLocalizationManager.h"
#include "tools/zqlang/ZqLangHarness.h"

namespace {

class ZqLang : public ::testing::Test {
protected:
    void SetUp() override
    {
        fSession = std::make_unique<zqlang::VZqLangSession>(ZQ_RESOURCES_DIR, fOut, fErr);
        ASSERT_TRUE(fSession->IsReady()) << fErr.str();
    }
    void TearDown() override { fSession.reset(); }

    std::ostringstream fOut, fErr;
    std::unique_ptr<zqlang::VZqLangSession> fSession;
};

TEST_F(ZqLang, TokenKindsAndText)
{
    struct Case {
        const char* line;
        bool codes;
        const char* kinds;
    } cases[] = {
        {"a<<>b", false, "variab operation globglobvar"},
        {"a<<b", true, "variab operation:21 variab"},
        {"$n:=Length(\"abc\")", true, "localvar assigne fonction:16 pareng constante parend"},
        {"end IF", false, "finsi"},
        {"_Print(1)", true, "fonction:1700 pareng constante parend"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fSession->Tokens(c.line, c.codes), c.kinds) << c.line;
    EXPECT_EQ(fSession->Detok("a<<b&c"), "a << b & c");
    EXPECT_EQ(fSession->Detok("$t:=length(\"x\")"), "$t:=Length(\"x\")");
}

TEST_F(ZqLang, RunKeepsTheLoopCounterAndRefusesUndefinedSums)
{
    std::map<std::string, std::string> locals;
    EXPECT_EQ(fSession->Run("$s:=0\nFor($i;1;3)\n$s:=$s+$i\nEnd for", &locals), 0) << fErr.str();
    EXPECT_EQ(locals, (std::map<std::string, std::string>{{"$i", "4"}, {"$s", "6"}}));

    // Without the first assignment $s is undefined when the loop adds to it.
    locals.clear();
    EXPECT_EQ(fSession->Run("For($i;1;3)\r\n$s:=$s+$i\r\nEnd for\r\n", &locals), kErrOperatorNotHandled);
    EXPECT_EQ(locals.count("$s"), 0u);

    // A fresh frame per run: the locals of the first run are gone (undefined prints nothing).
    EXPECT_EQ(fSession->Run("_Print($s)\n$s:=1"), 0);
    EXPECT_EQ(fOut.str(), "\n");
}

TEST_F(ZqLang, PrintWritesTheTextOfEachKind)
{
    EXPECT_EQ(fSession->Run("_Print(\"x\")\n_Print(2/4)\n_Print(False)\n_Print(!2001-02-03!)\n_Print(?00:00:00?-?00:00:30?)\n"
                            "_Print(\"a\"+\"b\")"),
              0)
        << fErr.str();
    EXPECT_EQ(fOut.str(), "x\n0.5\nFalse\n2001-02-03\n-00:00:30\nab\n");
}

TEST_F(ZqLang, EvalAndErrors)
{
    std::string text;
    ASSERT_TRUE(fSession->Eval("(1+2)*3", text));
    EXPECT_EQ(text, "9");
    ASSERT_TRUE(fSession->Eval("Substring(\"method\";2;3)", text));
    EXPECT_EQ(text, "eth");
    EXPECT_FALSE(fSession->Eval("1+\"a\"", text));
    EXPECT_NE(fErr.str().find("Error 15"), std::string::npos);
    // The session is usable after an error.
    ASSERT_TRUE(fSession->Eval("2^3", text));
    EXPECT_EQ(text, "8");

    std::string dump;
    ASSERT_TRUE(fSession->DumpValue("1", dump));
    EXPECT_EQ(dump, "kind 1\n00 00 00 00 00 00 f0 3f");
    ASSERT_TRUE(fSession->DumpValue("\"\u00e9\"", dump));
    EXPECT_EQ(dump, "kind 33\nc3 a9");
}

TEST_F(ZqLang, MethodTextBeyondTheLineLimitIsRefused)
{
    std::string text;
    for (int i = 0; i < kTokensMaxLines + 1; ++i)
        text += "$a:=1\n";
    EXPECT_EQ(fSession->Run(text), kTokensTooManyLines);
    EXPECT_NE(fErr.str().find("cannot be tokenised"), std::string::npos);
}

// Separator lines cut a file into methods: the named ones are project methods reachable by name
// and by call, and the first section runs.
TEST_F(ZqLang, SeveralMethodsInOneText)
{
    const struct {
        const char* what;
        const char* text;
        int16_t code;
        const char* printed;
    } cases[] = {
        {"unnamed text runs, calls a method", "_Print(twice(4))\n//% method twice\n$0:=$1*2\n", 0, "8\n"},
        {"blank head: the first method runs",
         "\n//% method  main \r\n_Print(\"m\")\nother\n//% method other\n_Print(\"o\")", 0, "m\no\n"},
        {"on-error method by name", "On Error Call(\"h\")\n$a:=1+\"x\"\n_Print(\"on\")\n//% method h\n_Print(Error)",
         0, "15\non\n"},
        {"a separator without a name", "_Print(1)\n//% method \n_Print(2)", -1, ""},
        {"a method named twice", "_Print(1)\n//% method m\n_Print(2)\n//% method m\n_Print(3)", -1, ""},
    };
    for (const auto& c : cases) {
        fOut.str("");
        EXPECT_EQ(fSession->Run(c.text), c.code) << c.what << fErr.str();
        EXPECT_EQ(fOut.str(), c.printed) << c.what;
    }
    // A name the methods share with no section stays a variable.
    std::map<std::string, std::string> locals;
    EXPECT_EQ(fSession->Run("$v:=1\nv:=2\n//% method w\n", &locals), 0);
    EXPECT_EQ(locals["$v"], "1");
}

TEST(ZqLangMain, ArgumentsAndExitStatus)
{
    std::ostringstream out, err;
    const std::string resources = ZQ_RESOURCES_DIR;
    auto run = [&](std::vector<std::string> args) {
        out.str("");
        err.str("");
        args.insert(args.begin(), {"zqlang", "--resources", resources});
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        return zqlang::Main(int(argv.size()), argv.data(), out, err);
    };
    EXPECT_EQ(run({"tokens", "a<<>b"}), 0);
    EXPECT_EQ(out.str(), "variab operation globglobvar\n");
    // Member access and subscripts only with the object syntax.
    EXPECT_EQ(run({"tokens", "--object-syntax", "$o.a:=$c[2]"}), 0);
    EXPECT_EQ(out.str(), "localvar tokenMember assigne localvar tokenLeftSubscript constante tokenRightSubscript\n");
    EXPECT_EQ(run({"detok", "--object-syntax", "$o.a:=$c[2]"}), 0);
    EXPECT_EQ(out.str(), "$o.a:=$c[2]\n");
    EXPECT_EQ(run({"tokens", "$o.a:=$c[2]"}), 0);
    EXPECT_EQ(out.str(), "localvar assigne localvar\n");
    EXPECT_EQ(run({"eval", "1+\"a\""}), 1);
    EXPECT_EQ(run({"frobnicate", "x"}), 2);
    EXPECT_NE(err.str().find("usage:"), std::string::npos);
    EXPECT_EQ(run({"run", "/nonexistent/method.zq"}), 2);
    EXPECT_EQ(run({"--resources", "/nonexistent", "tokens", "a"}), 2);

    const std::string path = ::testing::TempDir() + "zqlang-main.zq";
    std::ofstream(path) << "$v:=\"x\"\n_Print($v+\"y\")\n$w:=$v+1\n";
    EXPECT_EQ(run({"run", "--vars", path}), 1);
    EXPECT_EQ(out.str(), "xy\n$v = x\n");
    EXPECT_NE(err.str().find("Error 15"), std::string::npos);

    // The file is read whole: a NUL byte is refused, not taken for the end of the text.
    std::ofstream(path, std::ios::binary) << std::string("_Print(1)\n\0_Print(2)\n", 21);
    EXPECT_EQ(run({"run", path}), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("NUL byte (at byte 10)"), std::string::npos) << err.str();
}

// --- Every implemented command is callable by name

std::set<int32_t> sZqLangProbed;
std::map<int32_t, ZqCommandProc> sZqLangImplementations;

void ZqLangProbe(runtimezqLink& link)
{
    sZqLangProbed.insert(link.fCommand);
}

// Keeps the declared implementation of each command and puts the probe in its place, so that a
// call can be followed to its table entry without running it.
void ZqLangProbeDeclarations(VLegacyLanguage& language)
{
    for (int32_t n = 1; n <= language.CountCommands(); ++n) {
        const VZqLanguageCommand* command = language.GetCommand(n);
        if (command == nullptr || command->fProc == nullptr)
            continue;
        sZqLangImplementations[n] = command->fProc;
        language.DeclareCommand(n, &ZqLangProbe, 0);
    }
}

TEST(ZqLangCommands, EveryImplementedCommandIsCallableByName)
{
    // The language as the harness and the program set it up, then the same with probes.
    std::ostringstream out, err;
    zqlang::VZqLangSession session(ZQ_RESOURCES_DIR, out, err);
    ASSERT_TRUE(session.IsReady()) << err.str();
    const VLegacyLanguage& real = *session.GetLanguage();

    VLegacyLanguage::SetDeclarationHook(&ZqLangProbeDeclarations);
    qov::VRefPtr<qov::VLocalizationManager> manager(new qov::VLocalizationManager(qov::DC_ENGLISH_US), false);
    qov::VRefPtr<qov::VFolder> folder(new qov::VFolder(qov::VString(ZQ_RESOURCES_DIR "/"), qov::FPS_POSIX), false);
    manager->LoadDefaultLocalizationFolders(folder.Get());
    VLegacyLanguage probed;
    sZqLangImplementations.clear();
    const bool started = probed.Init(manager.Get(), true, ZQ_RESOURCES_DIR);
    VLegacyLanguage::SetDeclarationHook(nullptr);
    ASSERT_TRUE(started);
    VLegacyLanguage* previous = VLegacyLanguage::Get();
    VLegacyLanguage::Set(&probed);

    VDBLanguageRoot* root = new VDBLanguageRoot_interpreted(true);
    VDBLanguageContext* context = new VDBLanguageContext_interpreted(root);
    int32_t implemented = 0;
    for (int32_t n = 1; n <= real.CountCommands(); ++n) {
        // The harness's own command is not the program's.
        if (real.GetJumpTable(false)[size_t(n - 1)] == &ZqMissingCommand || n == zqlang::kPrintCommandNumber)
            continue;
        ++implemented;
        // The implementation the real table runs is the one declared for the number.
        ASSERT_TRUE(sZqLangImplementations.count(n)) << n;
        EXPECT_EQ(real.GetJumpTable(false)[size_t(n - 1)], sZqLangImplementations[n]) << n;

        qov::VString name;
        real.GetCommandName(n, name);
        ASSERT_FALSE(name.IsEmpty()) << n;
        CParser parser(true, nullptr, false, nullptr, 0);
        EXPECT_EQ(parser.Parse(nullptr, name, false, nullptr), 0) << name.ToUTF8();
        calcrec formula = parser.GetBuilder().Create();
        int16_t position = 0;
        champoper token;
        getchamp(formula, &token, position);
        champoper after;
        getchamp(formula, &after, position);
        // The two SQL block commands have tokens of their own, which the statement loop runs as
        // those commands.
        int32_t called = 0;
        if (token.kind == fonction)
            called = token.GetWord(2);
        else if (token.kind == beginSQL)
            called = 948;
        else if (token.kind == endSQL)
            called = 949;
        EXPECT_EQ(called, n) << name.ToUTF8() << " gives token kind " << int(token.kind);
        EXPECT_EQ(after.kind, plusrien) << name.ToUTF8();
        CTokens2Text writer(formula, nullptr, false, false, false);
        qov::VString written;
        writer.GetText(written);
        EXPECT_EQ(written.ToUTF8(), name.ToUTF8());

        // The call dispatches to the command's own entry, not to the missing-command handler.
        calcblock block(context, -1, nullptr);
        runtimezqLink link;
        link.fBlock = &block;
        link.fCommand = called;
        sZqLangProbed.clear();
        EXPECT_EQ(context->ExecuteCommand(link), 0) << name.ToUTF8();
        EXPECT_EQ(sZqLangProbed, std::set<int32_t>{n}) << name.ToUTF8();
        context->SetError(0);
        qov::VErrorTaskContext::GetCurrent().FlushLastContext();
        DisposeFormula(formula);
    }
    context->Release();
    root->Release();
    VLegacyLanguage::Set(previous);
    // The language commands are built: the check covers more than a handful.
    EXPECT_GT(implemented, 20);
    ::testing::Test::RecordProperty("implemented", implemented);
}

}  // namespace

// A line run again keeps what its field tokens designate: what it keeps must follow the database
// the line runs in, and tables added to the structure between runs.
TEST(ZqLangFields, ALineRunAgainFollowsItsDatabaseAndTables)
{
    char pattern[] = "/tmp/zq-fieldlines-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const std::string description = folder + "/p.xml";
    std::ofstream(description) << "<base name=\"P\"><table name=\"People\" id=\"1\">"
                                  "<field name=\"Name\" id=\"1\" type=\"10\" limiting_length=\"40\"/>"
                                  "<field name=\"Age\" id=\"2\" type=\"4\"/></table></base>";
    std::ostringstream out, err;
    std::string structure, data;
    ASSERT_TRUE(zqlang::MakeDatabase(description, folder, structure, data, err)) << err.str();

    // vAge:=[1]2 and vG:=[2]1, the same lines (and kept forms) in every run.
    auto variable = [](const char* name) {
        champoper token{};
        token.kind = variab;
        token.At(2) = uint8_t(std::strlen(name));
        std::memcpy(token.Bytes() + 3, name, std::strlen(name));
        return token;
    };
    auto field = [](int16_t table, int16_t number) {
        champoper token{};
        token.kind = xcritere;
        token.SetWord(4, table);
        token.SetWord(2, number);
        return token;
    };
    champoper assign{};
    assign.kind = assigne;
    auto line = [](std::initializer_list<champoper> tokens) {
        VZqFormulaBuilder builder;
        for (const champoper& t : tokens)
            builder.Put(t);
        return builder.Create();
    };
    const std::vector<Handle> lines{line({variable("vAge"), assign, field(1, 2)}),
                                    line({variable("vG"), assign, field(2, 1)})};
    auto run = [&](zqlang::VZqLangSession& session, const std::string& setup, std::string& age, std::string& g) {
        if (!setup.empty())
            EXPECT_EQ(session.Run(setup), 0) << err.str();
        for (int pass = 0; pass < 2; ++pass)
            EXPECT_EQ(session.GetContext()->Execute(&lines, 0, 0, -1, nullptr), 0) << err.str();
        EXPECT_TRUE(session.Eval("vAge", age));
        EXPECT_TRUE(session.Eval("vG", g));
    };

    std::string age, g;
    {
        // A database without tables first: neither field is there.
        zqlang::VZqLangSession session(ZQ_RESOURCES_DIR, out, err);
        ASSERT_TRUE(session.IsReady()) << err.str();
        run(session, "", age, g);
        EXPECT_EQ(age, "");
        EXPECT_EQ(g, "");
    }
    {
        VZqDatabase_application* database = zqlang::OpenDatabase(structure, data, err);
        ASSERT_NE(database, nullptr) << err.str();
        zqlang::VZqLangSession session(ZQ_RESOURCES_DIR, out, err, database);
        ASSERT_TRUE(session.IsReady()) << err.str();
        // Table 1 is there, table 2 not yet.
        run(session, "Create Record([People])\n[People]Age:=41", age, g);
        EXPECT_EQ(age, "41");
        EXPECT_EQ(g, "");

        // Table 2 comes into the structure between runs (the parameters record the database keeps
        // its tables' entries in comes first).
        Handle record = nouvhandle(ZqParam::kMinSize, 0);
        ZqParam::SetMagic(record, ZqParam::kMagic);
        ZqParam::SetVersion(record, 24);
        ASSERT_TRUE(ZqParam::SetTableIDs(record, 1, 0, 0));
        ASSERT_EQ(database->GetMethods()->GetResourceManager()->GetDBRes()->AddResData(
                          *record, GetHandleSize(record), ZqParam::kType, 0, nullptr, nullptr, true),
                  0);
        effhandle(record);
        qov::VXMLParser::Init();
        qov::VRefPtr<qov::VValueBag> bag(new qov::VValueBag, qov::VRefPtr<qov::VValueBag>::AdoptTag{});
        ASSERT_EQ(qov::LoadBagFromXML(qov::VString("<base name=\"P\"><table name=\"Pets\" id=\"2\">"
                                                   "<field name=\"G\" id=\"1\" type=\"10\"/></table></base>"),
                                      qov::VString("base"), *bag),
                  qov::VE_OK);
        ASSERT_EQ(database->GetDBZqBase()->UpdateFromDescription(*bag), qov::VE_OK);
        qov::VXMLParser::DeInit();
        bool changed = false;
        database->SynchronizeFromDBZqStructure(false, &changed);
        ASSERT_TRUE(changed);
        ASSERT_NE(database->GetCritHandle(2), nullptr);
        run(session, "Create Record([Pets])\n[Pets]G:=\"cat\"", age, g);
        EXPECT_EQ(age, "41");
        EXPECT_EQ(g, "cat");
        database->Release();
    }
    for (Handle h : lines)
        effhandle(h);
    std::filesystem::remove_all(folder);
}
