// The program Zq run as a user runs it: its command line, its exit status and what it says.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct ZqRun {
    int status;
    std::string output;   // standard output and standard error
};

fs::path Home()
{
    return fs::temp_directory_path() / ("zq-main-" + std::to_string(::getpid()));
}

// Runs Zq in a temporary home, so that it writes its preferences there.
ZqRun RunZq(const std::string& inArguments, bool inKeepHome = false, const std::string& inEnvironment = "")
{
    fs::path home = Home();
    fs::create_directories(home);
    std::string command = "cd '" + home.string() + "' && env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME='" +
                          home.string() + "' " + inEnvironment + " '" + ZQ_PROGRAM + "' " + inArguments + " 2>&1";
    ZqRun run{-1, ""};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[512];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, count);
    int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (!inKeepHome)
        fs::remove_all(home);
    return run;
}

}  // namespace

TEST(Program, VersionAndHelp)
{
    ZqRun version = RunZq("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "17.0\n");
    ZqRun help = RunZq("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.rfind("Zq\n\n\n", 0), 0u) << help.output;
    EXPECT_NE(help.output.find("--structure"), std::string::npos) << help.output;
    EXPECT_NE(help.output.find("\nHelp:\n"), std::string::npos) << help.output;
    EXPECT_EQ(RunZq("--no-such-option").status, 1);
}

TEST(Program, MissingFilesEndWithTheirName)
{
    ZqRun missing = RunZq("--structure missing.ZqB");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("missing.ZqB"), std::string::npos) << missing.output;
    ZqRun nothing = RunZq("");
    EXPECT_EQ(nothing.status, 0) << nothing.output;
}

TEST(Program, OlderPreferencesAreCopiedOnce)
{
    fs::path folder = Home() / ".config" / "Zq";
    fs::create_directories(folder);
    const std::string bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preferences><com.zq/></preferences>\n";
    std::ofstream(folder / "Zq Preferences v14.ZqPreferences", std::ios::binary) << bytes;
    ZqRun run = RunZq("", true);
    EXPECT_EQ(run.status, 0) << run.output;
    std::ifstream copied(folder / "Zq Preferences v17.ZqPreferences", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), bytes);
    EXPECT_TRUE(fs::exists(folder / "Zq Preferences v14.ZqPreferences"));
    fs::remove_all(Home());
}

// A custom dialog of the program's own forms is shown at start, with its parameter, and answered
// by its default button when nothing else answers; a name that names no form shows nothing.
TEST(Program, CustomDialogShowsItsFormWithTheParameter)
{
    const fs::path transcript = Home().string() + "-transcript.txt";
    auto read = [&transcript] {
        std::ifstream file(transcript);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    const std::string environment = "ZQ_WINDOW_TRANSCRIPT='" + transcript.string() + "'";
    fs::remove(transcript);
    ZqRun shown = RunZq("--custom-dialog Message --custom-dialog-param 'Hello there'", false, environment);
    EXPECT_EQ(shown.status, 0) << shown.output;
    const std::string text = read();
    EXPECT_NE(text.find("\"title\":\"Message\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"values\":{\"C_DIALOG_PARAM\":\"Hello there\""), std::string::npos) << text;
    EXPECT_NE(text.find("dialog Message answered bOK"), std::string::npos) << text;

    fs::remove(transcript);
    ZqRun unknown = RunZq("--custom-dialog NoSuchForm --custom-dialog-param x", false, environment);
    EXPECT_EQ(unknown.status, 0) << unknown.output;
    EXPECT_EQ(read().find("windows"), std::string::npos) << read();
    fs::remove(transcript);
}
