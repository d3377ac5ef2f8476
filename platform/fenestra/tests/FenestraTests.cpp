// The application base's command line and main loop, and headless alerts.
#include <gtest/gtest.h>

#include <thread>

#include "platform/fenestra/VAlert.h"
#include "platform/fenestra/VColorPanel.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fundoipc/cmdline/VCommandLineParser.h"

using namespace qov;

namespace {

class TestApplication : public VApplication {
public:
    sLONG DoParseCommandLine(VCommandLineParser& ioParser) override
    {
        ioParser.SetOutputHandler([](bool, const VString&) {});
        ioParser.AddOption(fName, VString("name"), 'n', VString("text"), VString("A name"));
        return ioParser.Parse();
    }
    VString fName;
};

struct StArguments {
    explicit StArguments(std::vector<const char*> inArguments) : fArguments(std::move(inArguments))
    {
        fSavedArgc = sProcessCommandLineArgc;
        fSavedArgv = sProcessCommandLineArgv;
        sProcessCommandLineArgc = int(fArguments.size());
        sProcessCommandLineArgv = const_cast<char**>(fArguments.data());
    }
    ~StArguments()
    {
        sProcessCommandLineArgc = fSavedArgc;
        sProcessCommandLineArgv = fSavedArgv;
    }
    std::vector<const char*> fArguments;
    int fSavedArgc;
    char** fSavedArgv;
};

}  // namespace

TEST(Application, InitParsesTheCommandLine)
{
    struct Case {
        std::vector<const char*> arguments;
        bool init;
        sLONG status;
    };
    const Case cases[] = {
        {{"app", "--name", "x"}, true, 1},   // the status stays 1 until the program sets it
        {{"app", "--help"}, false, 0},
        {{"app", "--unknown"}, false, 1},
    };
    for (const Case& c : cases) {
        StArguments arguments(c.arguments);
        TestApplication application;
        EXPECT_EQ(application.Init(0), c.init) << c.arguments[1];
        EXPECT_EQ(application.GetExitStatus(), c.status) << c.arguments[1];
        EXPECT_EQ(VApplication::Get(), &application);
    }
}

TEST(Application, MainLoopRunsItemsInPostingOrder)
{
    TestApplication application;
    std::vector<int> ran;
    std::thread poster([&] {
        for (int i = 0; i < 3; ++i)
            application.PostToMainLoop([&ran, i] { ran.push_back(i); });
    });
    poster.join();
    EXPECT_EQ(application.RunMainLoopOnce(std::chrono::milliseconds(0)), 3);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    // An empty queue waits for a post from another thread.
    std::thread late([&] { application.PostToMainLoop([&ran] { ran.push_back(9); }); });
    EXPECT_EQ(application.RunMainLoopOnce(std::chrono::seconds(30)), 1);
    late.join();
    EXPECT_EQ(ran.back(), 9);
}

TEST(Alert, AnsweredFromTheQueueElseByDefault)
{
    VAlert::ClearAnswers();
    std::vector<VString> buttons{VString("OK"), VString("Cancel")};
    VAlert::PushAnswer(2);
    VAlert::PushAnswer(7);   // no such button: the default answers
    EXPECT_EQ(VAlert::Show(VString("Tasks pending"), VString("Task \"a\" is still running."), buttons, 1), 2);
    EXPECT_EQ(VAlert::Show(VString("T"), VString("m"), buttons, 1), 1);
    EXPECT_EQ(VAlert::Show(VString("T"), VString("m"), buttons, 2), 2);
    std::vector<VString> shown = VAlert::GetShownAlerts();
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[shown.size() - 3].ToUTF8(), "Tasks pending: Task \"a\" is still running.");
}

TEST(ColorPanel, AnsweredFromTheQueueElseCancelled)
{
    VColorPanel::ClearAnswers();
    VColorPanel::PushAnswer(VColor(1, 2, 3));
    VColorPanel::PushAnswer(std::nullopt);
    VColor color(200, 100, 50);
    EXPECT_TRUE(VColorPanel::RunModal(color, VString("Ink"), nullptr));
    EXPECT_TRUE(color == VColor(1, 2, 3));
    EXPECT_FALSE(VColorPanel::RunModal(color, VString("Ink"), nullptr));   // cancelled
    EXPECT_FALSE(VColorPanel::RunModal(color, VString(), nullptr));        // nothing queued
    EXPECT_TRUE(color == VColor(1, 2, 3));
    const std::vector<VString> shown = VColorPanel::GetShownPanels();
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[shown.size() - 3].ToUTF8(), "Ink: #c86432");
}
