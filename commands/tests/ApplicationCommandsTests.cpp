// Alert and Quit Application run from method text against a recording application link.
#include "commands/tests/CommandTestSupport.h"

#include "commands/ZqApplicationLink.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"

namespace {

class RecordingLink : public IZqApplicationLink {
public:
    DialogPermission permission = DialogPermission::kAllowed;
    bool quitting = false;
    std::vector<std::string> calls;

    DialogPermission GetModalDialogPermission(runtimezqLink&) override { return permission; }
    bool RunStandardDialog(const qov::VString& name, qov::VJSONObject* values) override
    {
        std::string call = name.ToUTF8();
        for (qov::VIndex i = 0; i < values->GetPropertyCount(); ++i) {
            qov::VString text;
            values->GetPropertyAsString(values->GetPropertyNameAt(i), text);
            call += " " + values->GetPropertyNameAt(i).ToUTF8() + "=" + text.ToUTF8();
        }
        calls.push_back(call);
        return true;
    }
    bool IsQuitting() override { return quitting; }
    void QuitAsynchronously() override { calls.push_back("quit"); }
    void RestartAsynchronously() override { calls.push_back("restart"); }
};

class ApplicationCommandsTest : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        SetZqApplicationLink(&fLink);
    }
    void TearDown() override
    {
        SetZqApplicationLink(nullptr);
        CommandTest::TearDown();
    }
    RecordingLink fLink;
};

}  // namespace

TEST_F(ApplicationCommandsTest, AlertShowsTheMessageAndOnlyAGivenTitle)
{
    EXPECT_EQ(Run("n:=3\rAlert(\"Hello \"+String(n))\rAlert(\"Two\";\"Fine\")\rAlert(\"Three\";\"\")"), 0);
    EXPECT_EQ(fLink.calls, (std::vector<std::string>{"RunAlert mess0=Hello 3", "RunAlert mess0=Two bOK=Fine",
                                                     "RunAlert mess0=Three"}));
}

TEST_F(ApplicationCommandsTest, AlertRefused)
{
    // Refused silently: nothing shown, no error; refused by the process: error 79.
    fLink.permission = IZqApplicationLink::DialogPermission::kRefusedSilently;
    EXPECT_EQ(Run("Alert(\"x\")\rdone:=1"), 0);
    EXPECT_EQ(Number("done"), 1);
    fLink.permission = IZqApplicationLink::DialogPermission::kRefused;
    EXPECT_EQ(Run("Alert(\"x\")"), 79);
    EXPECT_TRUE(fLink.calls.empty());
    // Without an application nothing is shown either.
    SetZqApplicationLink(nullptr);
    EXPECT_EQ(Run("Alert(\"x\")\rdone:=2"), 0);
    EXPECT_EQ(Number("done"), 2);
}

TEST_F(ApplicationCommandsTest, QuitAndRestartStopTheMethod)
{
    const struct {
        const char* text;
        const char* call;
    } cases[] = {
        {"after:=0\rQuit Application\rafter:=1", "quit"},
        {"after:=0\rQuit Application(0)\rafter:=1", "quit"},
        {"after:=0\rQuit Application(-3)\rafter:=1", "restart"},
    };
    for (const auto& c : cases) {
        fLink.calls.clear();
        Run(c.text);
        EXPECT_EQ(fLink.calls, (std::vector<std::string>{c.call})) << c.text;
        EXPECT_EQ(Number("after"), 0) << c.text;
        DropContext();
        MakeContext(true);
    }
}

TEST_F(ApplicationCommandsTest, QuitWhileQuittingDoesNothing)
{
    fLink.quitting = true;
    EXPECT_EQ(Run("Quit Application\rafter:=1"), 0);
    EXPECT_EQ(Number("after"), 1);
    EXPECT_TRUE(fLink.calls.empty());
}
