/*
 * Runs the simulator program as a child process and judges it from outside: by its output, its
 * exit status, the symbolic link it makes and the bytes it answers. ToolProcess owns the child and
 * the reading ends of its pipes. A test reads the output first, which also tells it that the tool
 * is ready or has given up, and then collects the exit status with wait().
 */
#include "raw_port.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program; it is handed to posix_spawn so that the child
// inherits the environment.
extern char** environ;

namespace korvan::sim {
namespace {

using namespace std::chrono_literals;

// The tool run as a child, its stdout and stderr each on a pipe.
class ToolProcess {
public:
    explicit ToolProcess(std::vector<std::string> args)
    {
        int out[2], err[2];
        // Close-on-exec keeps the pipe ends themselves out of the child. The copies that dup2
        // makes as its stdout and stderr do not carry the flag and stay open.
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        // Inserted before any pointer is taken, because inserting moves the strings that argv
        // points into.
        args.insert(args.begin(), KORVAN_SIM_TOOL);
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const int spawned = ::posix_spawn(&pid_, KORVAN_SIM_TOOL, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        // With the parent's writing ends closed, the child's exit ends each stream and read()
        // gives 0.
        out_ = out[0];
        err_ = err[0];
        if (spawned != 0)
            throw std::runtime_error("posix_spawn");
    }

    ~ToolProcess()
    {
        // Only a child not yet waited for is killed, as when an assertion left the test early.
        // After wait() the pid is -1, and kill(-1) would signal every process it may.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_);
        ::close(err_);
    }

    std::string stdoutLine(std::chrono::milliseconds timeout) { return readFrom(out_, timeout, true); }
    std::string stderrText(std::chrono::milliseconds timeout) { return readFrom(err_, timeout, false); }
    void signal(int number) { ::kill(pid_, number); }

    // The exit status, or -1 if the tool did not exit normally.
    int wait()
    {
        // The pid is cleared as it is used, so the destructor neither kills nor waits for it
        // again.
        int status = 0;
        ::waitpid(std::exchange(pid_, -1), &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    // The timeout starts afresh for each byte, so it bounds a silence and not the whole read.
    // Reading single bytes leaves whatever follows the newline in the pipe.
    static std::string readFrom(int fd, std::chrono::milliseconds timeout, bool oneLine)
    {
        std::string text;
        char c;
        pollfd readable { fd, POLLIN, 0 };
        while (::poll(&readable, 1, static_cast<int>(timeout.count())) > 0 && ::read(fd, &c, 1) == 1) {
            if (oneLine && c == '\n')
                break;
            text += c;
        }
        return text;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
};

// Served until any signal that would end it; the link goes with it, or a
// later pseudo-terminal given the same number would be taken for the adapter.
// Numbers are read as korvanctl reads them: "010" is ten; options are taken
// as --name value and as --name=value alike.
TEST(KorvanSimTool, ServesOnItsLinkUntilASignalThenRemovesTheLink)
{
    // mkdtemp writes the final name into this array, so it cannot be a string literal.
    char dir[] = "/tmp/korvan-sim-tool-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::filesystem::path link = std::filesystem::path(dir) / "adapter";

    bool joined = false;
    for (const int signal : { SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM }) {
        SCOPED_TRACE(::strsignal(signal));
        joined = !joined;
        // A stale link that points nowhere is already in the way, and the tool must replace it.
        std::filesystem::create_symlink("/nonexistent", link);
        ToolProcess tool(joined ? std::vector<std::string> { "--firmware=0x1234", "--mask=010", "--speeds=833333",
                                                             "--link=" + link.string() }
                                : std::vector<std::string> { "--firmware", "0x1234", "--mask", "010", "--speeds",
                                                             "833333", "--link", link.string() });
        // The tool prints the path of its terminal; having that line means that the link can be
        // checked.
        const std::string slavePath = tool.stdoutLine(5s);
        ASSERT_TRUE(slavePath.starts_with("/dev/")) << slavePath;
        EXPECT_EQ(std::filesystem::read_symlink(link), slavePath);

        {
            testing::RawPort port(link.string(), 833333);
            // Two bytes of head and 32 of payload, all zero. The firmware number 0x1234 comes back
            // as 0x12, 0x34, high byte first.
            std::vector<std::uint8_t> identify(34, 0);
            identify[0] = 0x59;
            identify[1] = 32;
            port.send(identify);
            EXPECT_EQ(port.receive(5, 2s), (std::vector<std::uint8_t> { 0x59, 0x03, 0x00, 0x12, 0x34 }));
            port.send({ 0x5D, 0x00 });
            // A mask of "010" read as octal would come back as 8.
            EXPECT_EQ(port.receive(3, 2s), (std::vector<std::uint8_t> { 0x5D, 0x01, 10 }));
        }

        tool.signal(signal);
        // A tool killed outright by the signal would give -1 here, so 0 shows that it ended by
        // itself.
        EXPECT_EQ(tool.wait(), 0);
        EXPECT_FALSE(std::filesystem::is_symlink(link));
        // Clears what a failed round leaves behind, since create_symlink fails if the path exists.
        std::filesystem::remove(link);
    }
    std::filesystem::remove_all(dir);
}

// What the user keeps at a path is never deleted to make the link.
TEST(KorvanSimTool, RefusesToReplaceAnythingButASymlink)
{
    char dir[] = "/tmp/korvan-sim-tool-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::filesystem::path file = std::filesystem::path(dir) / "precious";
    std::ofstream(file) << "precious\n";
    const std::filesystem::path folder = std::filesystem::path(dir) / "folder";
    std::filesystem::create_directory(folder);

    for (const auto& path : { file, folder }) {
        ToolProcess tool({ "--link", path.string() });
        const std::string error = tool.stderrText(5s);
        EXPECT_NE(error.find("something other than a symbolic link is there"), std::string::npos) << error;
        EXPECT_NE(error.find(path.string()), std::string::npos) << error;
        // Status 1 is for a link that cannot be made; bad options give 2, as tested below.
        EXPECT_EQ(tool.wait(), 1);
    }
    std::string kept;
    std::getline(std::ifstream(file), kept);
    EXPECT_EQ(kept, "precious");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    std::filesystem::remove_all(dir);
}

class BadOption : public ::testing::TestWithParam<std::vector<std::string>> { };

TEST_P(BadOption, IsRefusedWithAMessageAndStatus2)
{
    ToolProcess tool(GetParam());
    EXPECT_FALSE(tool.stderrText(5s).empty());
    EXPECT_EQ(tool.wait(), 2);
}

// An option without its value, 0x100 as one more than a byte holds, a negative number, a prefix
// without digits, a leading blank, and an exponent are each refused. One bad entry spoils a whole
// list of speeds.
INSTANTIATE_TEST_SUITE_P(
    Table, BadOption,
    ::testing::Values(std::vector<std::string> { "--bogus" }, std::vector<std::string> { "--mask" },
                      std::vector<std::string> { "--mask", "0x100" }, std::vector<std::string> { "--firmware", "-1" },
                      std::vector<std::string> { "--firmware", "0x" }, std::vector<std::string> { "--mask", " 1" },
                      std::vector<std::string> { "--mask", "1e1" },
                      std::vector<std::string> { "--speeds", "833333,fast" },
                      std::vector<std::string> { "--byte-delay-us", "ten" }));

} // namespace
} // namespace korvan::sim
