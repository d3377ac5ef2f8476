// Parameter references read as command arguments (ParseParameter), the forms of values that
// plug-in commands receive, and project method calls finding their method as methods change.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbbinding/interface/IDBMethodResolver.h"
#include "language/interpreter/Interpreter.h"
#include "language/interpreter/MethodCalls.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/ZqErrors.h"
#include "language/syntax/VZqFormulaBuilder.h"
#include "language/tests/LanguageContextTest.h"
#include "language/values/ValueAssign.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/tasks/VTaskMgr.h"
#include "platform/fundo/tests/FunctionTask.h"
#include "platform/pictor/VPicture.h"
#include "plugins/VZqPluginList.h"

namespace {

class ParameterReferences : public LanguageContextTest {
protected:
    // Reads the first token of the line as a parameter reference for command, in a block of count
    // parameters; the token read, and whether one was.
    bool Parse(const std::string& line, int32_t command, int32_t count, champoper& token, int16_t& error)
    {
        std::vector<calcrec> lines = MethodLines(line);
        std::vector<champvar> params(size_t(count < 0 ? 0 : count) + 1);
        for (champvar& value : params) {
            value.typ = kCV_Undefined;
            value.flags = 0;
        }
        calcblock block(fContext, count, params.data());
        calculLink link(&block, lines[0]);
        const bool read = ParseParameter(command, &link, token);
        error = fContext->GetError();
        fContext->SetError(0);
        qov::VErrorTaskContext::GetCurrent().FlushLastContext();
        for (calcrec& formula : lines)
            DisposeFormula(formula);
        return read;
    }
};

TEST_F(ParameterReferences, NumbersIndexesAndWhatIsNoParameter)
{
    champoper token;
    int16_t error = 0;
    ASSERT_TRUE(Parse("$2", 300, 3, token, error));
    EXPECT_EQ(2, token.GetWord(2));
    EXPECT_EQ(0, error);
    // ${expression}: the number negated from 1 on, kept below.
    ASSERT_TRUE(Parse("${1+2}", 300, 3, token, error));
    EXPECT_EQ(-3, token.GetWord(2));
    ASSERT_TRUE(Parse("${0}", 300, 3, token, error));
    EXPECT_EQ(0, token.GetWord(2));
    EXPECT_FALSE(Parse("${\"x\"}", 300, 3, token, error));
    EXPECT_EQ(kErrNumberExpected, error);
    // Past the parameters passed: interpreted code reads it (as undefined); so do declarations.
    EXPECT_TRUE(Parse("$5", 300, 1, token, error));
    EXPECT_TRUE(Parse("$5", 283, 1, token, error));
    EXPECT_TRUE(IsDeclaration(283));
    EXPECT_FALSE(IsDeclaration(300));
    // Anything else is no parameter reference.
    EXPECT_FALSE(Parse("v", 300, 1, token, error));
    EXPECT_EQ(0, error);
}

// --- Project method calls as the methods change

// Methods as a structure's store hands them out: every change gives new lines and moves the stamp;
// the lines of a changed method are freed only after its new ones exist, so that they never share
// an address.
class ChangingMethods : public IDBMethodResolver {
public:
    const std::vector<Handle>* FindMethod(const qov::VString& name) override
    {
        const auto found = fMethods.find(name.ToUTF8());
        return found != fMethods.end() ? found->second.get() : nullptr;
    }
    void Set(const std::string& name, std::vector<Handle> lines)
    {
        auto fresh = std::make_unique<std::vector<Handle>>(std::move(lines));
        std::unique_ptr<std::vector<Handle>>& slot = fMethods[name];
        std::swap(slot, fresh);
        Free(fresh);
        MethodsChanged();
    }
    void Drop(const std::string& name)
    {
        const auto found = fMethods.find(name);
        if (found == fMethods.end())
            return;
        Free(found->second);
        fMethods.erase(found);
        MethodsChanged();
    }
    ~ChangingMethods() override
    {
        for (auto& [name, lines] : fMethods)
            Free(lines);
    }

private:
    static void Free(std::unique_ptr<std::vector<Handle>>& lines)
    {
        if (lines == nullptr)
            return;
        for (Handle& line : *lines)
            DisposeFormula(line);
        lines.reset();
    }
    std::map<std::string, std::unique_ptr<std::vector<Handle>>> fMethods;
};

class CalledMethods : public LanguageContextTest {};

// The same call site (one line of a method run again and again) reaches the method as it is at
// each call: edited, deleted, added again, renamed, from another resolver, from the root's own
// methods, and another database's method of that name when the line runs for that database.
TEST_F(CalledMethods, ACallSiteReachesTheMethodAsItIsAtEachCall)
{
    ChangingMethods store;
    ChangingMethods other;
    fRoot->SetMethodResolver(&store);
    fRoot->AddProjectMethod(qov::VString("caller"), MethodLines("vR:=callee", {"callee"}));
    const auto returns = [](int n) { return MethodLines("$0:=" + std::to_string(n)); };

    struct Step {
        const char* what;
        std::function<void()> change;
        int16_t code;
        double result;
    } steps[] = {
        {"first", [&] { store.Set("callee", returns(1)); }, 0, 1},
        {"again", [] {}, 0, 1},
        {"edited", [&] { store.Set("callee", returns(2)); }, 0, 2},
        {"deleted", [&] { store.Drop("callee"); }, kErrMethodNotFound, 2},
        {"added again", [&] { store.Set("callee", returns(4)); }, 0, 4},
        {"renamed", [&] { store.Drop("callee"); store.Set("renamed", returns(5)); }, kErrMethodNotFound, 4},
        {"back", [&] { store.Set("callee", returns(6)); }, 0, 6},
        {"another resolver", [&] { other.Set("callee", returns(7)); fRoot->SetMethodResolver(&other); }, 0, 7},
        {"the root's own", [&] { fRoot->AddProjectMethod(qov::VString("callee"), returns(8)); }, 0, 8},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(step.code, fContext->ExecuteProjectMethod(qov::VString("caller"), -1, nullptr)) << step.what;
        EXPECT_EQ(step.result, ProcessReal("vR")) << step.what;
        fContext->SetError(0);
        qov::VErrorTaskContext::GetCurrent().FlushLastContext();
    }

    // The caller's very lines run for another database, which has a method of that name too.
    VDBLanguageRoot* root = new VDBLanguageRoot_interpreted(true);
    VDBLanguageContext* context = new VDBLanguageContext_interpreted(root);
    root->AddProjectMethod(qov::VString("callee"), returns(9));
    const std::vector<Handle>* caller = fRoot->FindProjectMethod(qov::VString("caller"));
    ASSERT_NE(nullptr, caller);
    EXPECT_EQ(0, context->ExecuteProjectMethod(caller, qov::VString("caller"), -1, nullptr));
    const uint8_t name[] = {2, 'v', 'R'};
    const champvar* seen = context->GetVariableValue(1, name, 0);
    ASSERT_NE(nullptr, seen);
    double x = 0;
    CVToReal(*seen, x, false);
    EXPECT_EQ(9, x);
    EXPECT_EQ(0, fContext->ExecuteProjectMethod(qov::VString("caller"), -1, nullptr));
    EXPECT_EQ(8, ProcessReal("vR"));
    context->Release();
    root->Release();
    fRoot->SetMethodResolver(nullptr);
}


// Endless recursion stops on the stack guard, measured on the stack the process runs on: the main
// one, or a cooperative process's own (far from it and much smaller), after going deep. The address
// sanitizer makes every frame several times larger, so the same stack holds fewer calls.
TEST_F(CalledMethods, EndlessRecursionStopsOnTheStackOfItsProcess)
{
#if defined(__SANITIZE_ADDRESS__)
    constexpr double kDeep = 40;
#else
    constexpr double kDeep = 100;
#endif
    fRoot->AddProjectMethod(qov::VString("loop"), MethodLines("vDepth:=vDepth+1\nloop", {"loop"}));
    fRoot->AddProjectMethod(qov::VString("start"), MethodLines("vDepth:=0\nloop", {"loop"}));
    const auto depth = [](VDBLanguageContext* context) {
        const uint8_t name[] = {6, 'v', 'D', 'e', 'p', 't', 'h'};
        const champvar* value = context->GetVariableValue(1, name, 0);
        double x = 0;
        if (value != nullptr)
            CVToReal(*value, x, false);
        return x;
    };
    EXPECT_EQ(kErrStackFull, fContext->ExecuteProjectMethod(qov::VString("start"), -1, nullptr));
    EXPECT_GT(depth(fContext), kDeep);
    qov::VErrorTaskContext::GetCurrent().FlushLastContext();

    VDBLanguageContext* process = new VDBLanguageContext_interpreted(fRoot);
    int16_t code = 0;
    auto task = qov::VRefPtr<qov::VTask>::AdoptRef(new FunctionTask([&] {
        code = process->ExecuteProjectMethod(qov::VString("start"), -1, nullptr);
        qov::VErrorTaskContext::GetCurrent().FlushLastContext();
    }));
    ASSERT_TRUE(task->Run());
    while (task->GetState() != qov::TS_DEAD)
        qov::VTaskMgr::YieldNow();
    EXPECT_EQ(kErrStackFull, code);
    EXPECT_GT(depth(process), kDeep);
    EXPECT_EQ(0, process->GetCallDepth());
    process->Release();
}


// A command that makes another context current and leaves it so, as some do; it notes what was
// current before and after.
std::vector<VDBLanguageContext*> sSeenCurrent;
VDBLanguageContext* sSwitchTo = nullptr;
void CalledMethodsSwitchCurrent(runtimezqLink&)
{
    sSeenCurrent.push_back(VDBLanguageContext::GetCurrent());
    VDBLanguageContext::SetCurrent(sSwitchTo);
    sSeenCurrent.push_back(VDBLanguageContext::GetCurrent());
}

// A called method that switches the current context without switching it back leaves its caller
// running as the current context again; once the outermost run ends, what was current before it
// is current again.
TEST_F(CalledMethods, TheCallersContextIsCurrentAgainAfterTheCalleeSwitchedIt)
{
    VLegacyLanguage language;
    ASSERT_TRUE(language.Init(std::string(ZQ_RESOURCES_DIR) + "/gram.zqsyntax"));
    constexpr int16_t kSwitch = 948;
    language.DeclareCommand(kSwitch, &CalledMethodsSwitchCurrent, 0);
    language.BuildJumpTables();
    VLegacyLanguage::Set(&language);

    VDBLanguageContext* other = new VDBLanguageContext_interpreted(fRoot);
    sSwitchTo = other;
    sSeenCurrent.clear();
    const auto switchLine = [] {
        champoper command{};
        command.kind = fonction;
        command.SetWord(2, kSwitch);
        VZqFormulaBuilder builder;
        EXPECT_TRUE(builder.Put(command));
        return builder.Create();
    };
    fRoot->AddProjectMethod(qov::VString("switcher"), {switchLine()});
    std::vector<calcrec> caller = MethodLines("switcher", {"switcher"});
    caller.push_back(switchLine());
    fRoot->AddProjectMethod(qov::VString("caller"), caller);

    VDBLanguageContext* const before = VDBLanguageContext::GetCurrent();
    EXPECT_EQ(0, fContext->ExecuteProjectMethod(qov::VString("caller"), -1, nullptr));
    VLegacyLanguage::Set(sLanguage);
    const std::vector<VDBLanguageContext*> expected = {fContext, other, fContext, other};
    EXPECT_EQ(expected, sSeenCurrent);
    EXPECT_EQ(before, VDBLanguageContext::GetCurrent());
    VDBLanguageContext::SetCurrent(before);
    other->Release();
}

}  // namespace

// Pictures, texts and whole values as plug-ins see them, through plug-in commands registered here.
namespace {

// The number of bytes of the picture a Unicode plug-in receives (a picture object).
void PictureSize(ZqPluginCall& call)
{
    call.result->longint = int32_t((*static_cast<qov::VPicture**>(call.params[0]))->GetDataSize());
}

// A Unicode plug-in that empties its picture.
void ClearPicture(ZqPluginCall& call) { (*static_cast<qov::VPicture**>(call.params[0]))->Clear(); }

// A plug-in without Unicode: appends "!" to its picture block and returns a block of "ok".
void AppendToBlock(ZqPluginCall& call)
{
    Handle& block = *static_cast<Handle*>(call.params[0]);
    if (block != nullptr) {
        const int32_t size = GetHandleSize(block);
        sethsize(block, size + 1);
        (*block)[size] = '!';
    }
    Handle result = nouvhandle(2);
    std::memcpy(*result, "ok", 2);
    call.result->handle = result;
}

// The kind of the value a plug-in without Unicode receives, and for a picture its block's size.
void LegacyKind(ZqPluginCall& call)
{
    const auto* value = static_cast<const champvar*>(call.params[0]);
    call.result->longint = value->typ * 1000 + (value->typ == kCV_Picture ? value->legacyPicture.size : 0);
}

// A Unicode plug-in that writes a text length beyond its buffer.
void Overrun(ZqPluginCall& call)
{
    auto* value = static_cast<champvar*>(call.params[0]);
    if (value->typ == kCV_UnicodeText)
        value->unicode.fLength = value->unicode.fCapacity + 7;
}

class PluginValueForms : public LanguageContextTest {
protected:
    void SetUp() override
    {
        LanguageContextTest::SetUp();
        VZqPluginList& list = VZqPluginList::Get();
        if (list.FindPlugin(15210) != 0)
            return;
        const int16_t current = list.AddPlugin(15210, qov::VString("Picture Test Plugin"), qov::VString(), true);
        list.AddCommand(current, qov::VString("PT Picture Size"), {9}, 2, &PictureSize);
        list.AddCommand(current, qov::VString("PT Clear Picture"), {9}, 0, &ClearPicture);
        list.AddCommand(current, qov::VString("PT Overrun"), {15}, 0, &Overrun);
        const int16_t legacy = list.AddPlugin(15211, qov::VString("Legacy Picture Test Plugin"), qov::VString(), false);
        list.AddCommand(legacy, qov::VString("PT Append To Block"), {9}, 9, &AppendToBlock);
        list.AddCommand(legacy, qov::VString("PT Legacy Kind"), {15}, 2, &LegacyKind);
    }
    int16_t Run(const std::string& text) { return RunText(text); }
    champvar* Variable(const char* name) { return ProcessVariable(name); }
    void SetPicture(const char* name, const std::string& bytes)
    {
        champvar value;
        value.typ = kCV_Picture;
        value.flags = 0;
        value.picture = qov::VPicture::EncapsulateBlob(bytes.data(), qov::VSize(bytes.size()));
        SetProcessVariable(name, value);
    }
    std::string PictureBytes(const char* name)
    {
        const champvar* value = Variable(name);
        if (value == nullptr || value->typ != kCV_Picture || value->picture == nullptr)
            return "<no picture>";
        const auto* data = dynamic_cast<const qov::VPictureData_Bytes*>(value->picture->GetData());
        return data != nullptr ? std::string(data->GetBytes().begin(), data->GetBytes().end()) : "<empty>";
    }
    double Real(const char* name) { return ProcessReal(name); }
};

TEST_F(PluginValueForms, PicturesReachPluginsInTheirForm)
{
    SetPicture("pic", "PNGDATA");
    // A Unicode plug-in receives the picture object; what it changes in a reference comes back.
    ASSERT_EQ(Run("n:=PT Picture Size(pic)"), 0);
    EXPECT_EQ(Real("n"), 7);
    ASSERT_EQ(Run("PT Clear Picture(pic)"), 0);
    EXPECT_EQ(PictureBytes("pic"), "<empty>");
    // Others receive the bytes; a reference is written back, a value is not, the result is a picture.
    SetPicture("pic", "PNGDATA");
    ASSERT_EQ(Run("r:=PT Append To Block(pic)"), 0);
    EXPECT_EQ(PictureBytes("pic"), "PNGDATA!");
    EXPECT_EQ(PictureBytes("r"), "ok");
    ASSERT_EQ(Run("r:=PT Append To Block(pic+pic)"), 0);
    EXPECT_EQ(PictureBytes("pic"), "PNGDATA!");
}

TEST_F(PluginValueForms, WholeValuesFollowThePluginsTextAndPictureForms)
{
    SetPicture("pic", "PNGDATA");
    ASSERT_EQ(Run("t:=\"abc\"\nk:=PT Legacy Kind(t)\np:=PT Legacy Kind(pic)"), 0);
    EXPECT_EQ(Real("k"), kCV_Text * 1000);
    EXPECT_EQ(Real("p"), kCV_Picture * 1000 + 7);
    // Written back in the context's forms.
    EXPECT_EQ(Variable("t")->typ, kCV_UnicodeText);
    EXPECT_EQ(PictureBytes("pic"), "PNGDATA");
    // A length written beyond the text's buffer is cut back.
    ASSERT_EQ(Run("t:=\"hello\"\nPT Overrun(t)"), 0);
    ASSERT_EQ(Variable("t")->typ, kCV_UnicodeText);
    EXPECT_EQ(Variable("t")->unicode.fLength, 5);
    EXPECT_EQ(Variable("t")->unicode.GetCPointer()[5], 0);
}

}  // namespace
