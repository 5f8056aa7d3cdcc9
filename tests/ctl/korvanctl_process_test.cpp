// The real executable, end to end: its streams and its exit status as a
// shell or a test bench sees them.
#include "sim/simulated_adapter.h"
#include "support/pty_pair.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <chrono>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

namespace korvan::ctl {
namespace {

using sim::SimulatedAdapter;

// How the tool ended and what it wrote. exit stays -1 for a tool that a signal ended, which no
// real exit status can equal.
struct Finished {
    int exit = -1;
    std::string out;
    std::string err;
};

// Whom to run the tool as. The one number serves as user id and as group id.
struct AsUser {
    uid_t user;
    std::string tool; // a copy of korvanctl that user can reach
};

// Runs korvanctl to its end; with a user, as that user.
Finished runTool(std::vector<std::string> words, const std::optional<AsUser>& asUser = std::nullopt)
{
    const std::string tool = asUser ? asUser->tool : KORVANCTL_TOOL;
    std::array<int, 2> out {}, err {};
    // Close-on-exec keeps the pipes' own descriptors out of the tool. The copies dup2 makes on
    // stdout and stderr do not inherit the flag, so those two stay open across the exec.
    if (::pipe2(out.data(), O_CLOEXEC) != 0 || ::pipe2(err.data(), O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    // The name goes in before argv is filled, because an insertion can move the strings argv
    // points to. All of this happens before the fork, which leaves the child nothing but system
    // calls to make.
    words.insert(words.begin(), tool);
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        // The order matters: groups and group id are changed while the process is still root,
        // because after setuid it no longer has the right. On failure _exit leaves at once,
        // without running the test program's exit handlers or flushing its buffers a second time.
        if (asUser && (::setgroups(0, nullptr) != 0 || ::setgid(asUser->user) != 0 || ::setuid(asUser->user) != 0))
            ::_exit(127);
        ::execv(tool.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);

    Finished finished;
    // Both streams are watched together, so a tool that fills one pipe is not left blocked while
    // the other is being read. The parent has closed its write ends above; otherwise the end of
    // the output would never show.
    std::array<pollfd, 2> streams { { { out[0], POLLIN, 0 }, { err[0], POLLIN, 0 } } };
    std::array<std::string*, 2> texts { &finished.out, &finished.err };
    int open = 2;
    // Ends when both streams are closed, or after 10 seconds in which neither had anything to
    // report.
    while (open > 0 && ::poll(streams.data(), streams.size(), 10'000) > 0) {
        for (std::size_t i = 0; i < streams.size(); ++i) {
            if (streams[i].fd < 0 || streams[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(streams[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                ::close(streams[i].fd);
                // poll skips a negative descriptor and reports no events for it, so a finished
                // stream keeps its slot while the other one is read on.
                streams[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    finished.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return finished;
}

struct EndToEnd {
    const char* name;
    std::uint16_t firmware;
    std::vector<std::string> words; // "PORT" stands for the simulator's path
    int exit;
    const char* out; // a regular expression over the whole of stdout
    const char* err; // a fragment of stderr, or empty for none at all
    std::uint8_t maskAfter;
};

TEST(KorvanctlProcess, EndsWithTheStatusThatSaysWhatHappened)
{
    // An empty out pattern demands an empty stdout, since regex_match has to cover the whole text.
    // In the "set" row the {6} asks for exactly one line of output for each of the six lines. The
    // refused rows expect the mask to stay at 0x00.
    const EndToEnd cases[] {
        { "set",
          0x2000,
          { "--port", "PORT", "set", "0x05" },
          0,
          "port /dev/\\S+\nfirmware 0x2000 \\(KORVAN v2.0 SWITCHDESK\\)\nmask 0x05\n(\\S+ +(connected|open) +.+\n){6}",
          "",
          0x05 },
        { "status as JSON",
          0x3001,
          { "status", "--json", "--port", "PORT" },
          0,
          "\\{\"port\":\"/dev/\\S+\",\"firmware\":\"0x3001\",\"generation\":\"KORVAN SWITCHDESK\","
          "\"mask\":\"0x00\",\"offered\":\\[[a-z0-9\",-]+\\],\"lines\":\\{[^{}]+\\}\\}\n",
          "",
          0x00 },
        { "unknown line", 0x2000, { "--port", "PORT", "on", "pin2" }, 2, "", "unknown line 'pin2'", 0x00 },
        { "line not offered", 0x0105, { "--port", "PORT", "on", "kline" }, 6, "", "refused: kline", 0x00 },
        { "no such port",
          0x2000,
          { "--port", "/dev/korvan-no-such-port", "status" },
          4,
          "",
          "/dev/korvan-no-such-port: No such file or directory",
          0x00 },
        { "version", 0x2000, { "--version" }, 0, "korvanctl \\d+\\.\\d+\\.\\d+\n", "", 0x00 },
    };
    for (const EndToEnd& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedAdapter adapter({ .firmware = c.firmware });
        std::vector<std::string> words = c.words;
        // Replaces words equal to PORT and nothing inside longer ones. The path is not known
        // earlier, because each row starts its own adapter.
        std::replace(words.begin(), words.end(), std::string("PORT"), adapter.slavePath());

        const Finished finished = runTool(words);

        EXPECT_EQ(finished.exit, c.exit);
        EXPECT_TRUE(std::regex_match(finished.out, std::regex(c.out))) << finished.out;
        if (*c.err) {
            EXPECT_NE(finished.err.find(c.err), std::string::npos) << finished.err;
        } else {
            EXPECT_EQ(finished.err, "");
        }
        EXPECT_EQ(adapter.mask(), c.maskAfter);
    }
}

// A node its user may not open; as root, the tool runs as nobody instead,
// from a copy beside the node, since the build may sit where nobody cannot
// enter (a root user's home).
TEST(KorvanctlProcess, APortRefusedByPermissionsEndsWith4AndHintsAtTheFix)
{
    // The advice names the port too, quoted on stderr as everywhere else.
    const std::pair<std::string, std::string> names[] { { "ttyUSB0", "ttyUSB0" }, { "tty\nUSB0", "tty\\nUSB0'" } };
    for (const auto& [name, shown] : names) {
        SCOPED_TRACE(name);
        // mkdtemp writes the name it made over the X's, so this has to be a writable array, and a
        // fresh one for each round.
        char dir[] = "/tmp/korvanctl-denied-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        const std::string node = std::string(dir) + "/" + name;
        const std::string shownNode = std::string(dir) + "/" + shown;
        std::ofstream(node).put('x');
        // Permission bits do not stop root from opening a file, so run as root the test could not
        // fail to open the node without changing user.
        const bool root = ::geteuid() == 0;
        // mkdtemp creates a directory that its owner alone can enter, and the other user must
        // reach both the node and the tool in it.
        ASSERT_EQ(::chmod(dir, 0755), 0);
        // Run as root, 0600 shuts out the other user; otherwise the tool runs as the node's owner,
        // so the owner's bits must be cleared too.
        ASSERT_EQ(::chmod(node.c_str(), root ? 0600 : 0000), 0);
        std::optional<AsUser> nobody;
        if (root) {
            nobody = AsUser { 65534, std::string(dir) + "/korvanctl" };
            std::filesystem::copy_file(KORVANCTL_TOOL, nobody->tool);
            std::filesystem::permissions(nobody->tool, std::filesystem::perms(0755));
        }

        const Finished finished = runTool({ "--port", node, "status" }, nobody);

        EXPECT_EQ(finished.exit, 4);
        EXPECT_EQ(finished.out, "");
        EXPECT_NE(finished.err.find(shownNode + ": Permission denied"), std::string::npos) << finished.err;
        EXPECT_NE(finished.err.find("/usr/lib/udev/rules.d/60-korvan-switchdesk.rules"), std::string::npos)
            << finished.err;
        // For the strange name the raw form must not appear anywhere. For the plain name both
        // forms are the same, and the check would contradict the one above.
        if (name != shown) {
            EXPECT_EQ(finished.err.find(node), std::string::npos) << "unquoted: " << finished.err;
        }
        std::filesystem::remove_all(dir);
    }
}

// Reads the terminal settings of the port through a descriptor of its own. O_NOCTTY keeps the
// opened port from becoming the test's controlling terminal.
termios settingsOf(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    termios settings {};
    ::tcgetattr(fd, &settings);
    ::close(fd);
    return settings;
}

// Stopped while it waits for a silent adapter, the tool still puts the line
// back before the signal ends it.
TEST(KorvanctlProcess, AStopSignalMidExchangeLeavesThePortAsFound)
{
    using namespace std::chrono_literals;
    for (const int signal : { SIGINT, SIGTERM, SIGHUP }) {
        SCOPED_TRACE(::strsignal(signal));
        // An adapter that never answers keeps the tool waiting, so the signal arrives in the
        // middle of an exchange.
        SimulatedAdapter adapter({ .speeds = {} });
        const termios before = settingsOf(adapter.slavePath());
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::execl(KORVANCTL_TOOL, KORVANCTL_TOOL, "--port", adapter.slavePath().c_str(), "status", nullptr);
            ::_exit(127);
        }
        // The first frame proves that the tool has opened the port and begun to talk. A signal
        // sent earlier could arrive before there was anything to put back.
        ASSERT_TRUE(adapter.waitForFrames(1, 5s));
        ::kill(pid, signal);
        int status = 0;
        ::waitpid(pid, &status, 0);

        // The tool has to die of the signal itself, not exit with a status of its own, so that
        // whoever started it can tell that it was stopped.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
        const termios after = settingsOf(adapter.slavePath());
        EXPECT_EQ(after.c_cflag, before.c_cflag);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
    }
}

// The tool run from a terminal with --port naming that same terminal: the
// user sees one line of error and the terminal stays as it was.
TEST(KorvanctlProcess, ItsOwnTerminalIsRefusedWith4AndNothingSentToIt)
{
    const testing::PtyPair pty;
    const std::string& terminal = pty.slavePath();
    const termios before = settingsOf(terminal);

    // /dev/tty names the controlling terminal of whichever process opens it, so the second round
    // reaches the same terminal under another path, and comparing names alone would miss it.
    for (const std::string& port : { terminal, std::string("/dev/tty") }) {
        SCOPED_TRACE(port);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // setsid gives the child a session without a controlling terminal. That is what lets the
        // open below, made without O_NOCTTY, turn this terminal into one.
        if (pid == 0) {
            ::setsid();
            const int fd = ::open(terminal.c_str(), O_RDWR); // the controlling terminal from here on
            ::dup2(fd, STDIN_FILENO);
            ::dup2(fd, STDOUT_FILENO);
            ::dup2(fd, STDERR_FILENO);
            ::execl(KORVANCTL_TOOL, KORVANCTL_TOOL, "--port", port.c_str(), "status", nullptr);
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        std::string seen;
        char buffer[4096];
        // Collects what arrived on the terminal until nothing new comes for 100 ms.
        for (ssize_t n; ::poll(std::array { pollfd { pty.master(), POLLIN, 0 } }.data(), 1, 100) > 0
             && (n = ::read(pty.master(), buffer, sizeof buffer)) > 0;)
            seen.append(buffer, static_cast<std::size_t>(n));

        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4);
        // The terminal turns each newline into \r\n on output. An exact comparison of everything
        // it received also shows that no frame was sent to it.
        EXPECT_EQ(seen,
                  "korvanctl: cannot open the port: " + port
                      + ": it is this program's own terminal\r\nkorvanctl: " + port
                      + " is not a port the adapter answers on: start with --port and the adapter's device.\r\n");
        const termios after = settingsOf(terminal);
        EXPECT_EQ(after.c_cflag, before.c_cflag);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
    }
}

// Holds the port with flock, as another program would, for `hold`.
struct FlockHolder {
    // Forks a child that takes the lock, and returns only after the child has reported, so a test
    // can rely on holding at once. The child's exit closes its descriptor, and that drops the
    // lock; the hold is counted from the report, not from the fork.
    FlockHolder(const std::string& port, std::chrono::milliseconds hold)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            throw std::runtime_error("pipe");
        pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(port.c_str(), O_RDWR | O_NOCTTY);
            // 'y' needs both the open and the lock to succeed; a failure is reported as 'n' and
            // ends up as holding == false in the parent.
            const char held = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            [[maybe_unused]] const auto told = ::write(ready[1], &held, 1);
            ::usleep(static_cast<useconds_t>(hold.count() * 1000));
            ::_exit(0);
        }
        char held = 0;
        [[maybe_unused]] const auto heard = ::read(ready[0], &held, 1);
        ::close(ready[0]);
        ::close(ready[1]);
        holding = held == 'y';
    }
    // Ends a child that may still be sleeping and reaps it, so the lock is gone once the holder
    // is.
    ~FlockHolder()
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }

    pid_t pid = -1;
    bool holding = false;
};

// A port another program holds is waited for by the one rule: given up with 4
// and the holder named, or, with --wait, used once the holder lets go.
TEST(KorvanctlProcess, WaitsForABusyPortAndNamesItsHolderWhenItGivesUp)
{
    using namespace std::chrono_literals;
    SimulatedAdapter adapter;
    {
        // Ten seconds far outlast the 300 ms the tool waits by default. The inner block destroys
        // this holder, and frees the port, before the second one asks for the lock.
        const FlockHolder holder(adapter.slavePath(), 10s);
        ASSERT_TRUE(holder.holding);
        const Finished refused = runTool({ "--port", adapter.slavePath(), "on", "pin1" });
        EXPECT_EQ(refused.exit, 4);
        EXPECT_NE(refused.err.find("in use by another program"), std::string::npos) << refused.err;
        // The process named has to be the child that holds the lock, not the test that started it.
        EXPECT_NE(refused.err.find("still after waiting 300 ms; held by process " + std::to_string(holder.pid)),
                  std::string::npos)
            << refused.err;
        EXPECT_NE(refused.err.find("--wait SECONDS"), std::string::npos) << refused.err;
    }
    // 600 ms is longer than the default wait, so success has to come from --wait, whose 5 seconds
    // leave ample room.
    const FlockHolder holder(adapter.slavePath(), 600ms);
    ASSERT_TRUE(holder.holding);
    const Finished waited = runTool({ "--port", adapter.slavePath(), "--wait", "5", "on", "pin1" });
    EXPECT_EQ(waited.exit, 0) << waited.err;
    EXPECT_EQ(adapter.mask(), 0x08);
}

// A device that sends a byte every 20 ms: without an overall deadline each
// 65-byte "frame" it spells would hold the tool for 1.3 s, six times per try.
TEST(KorvanctlProcess, ATricklingDeviceEndsWithinAboutASecondWith5)
{
    using namespace std::chrono_literals;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // A new pseudo-terminal's other end can be opened only after grantpt and unlockpt, so both
    // come before the tool is given its path.
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string port = ::ptsname(master);
    std::atomic<bool> stop { false };
    // Writes from a thread of its own, because runTool blocks until the tool has ended. The atomic
    // flag is the one thing the two threads both change or watch.
    std::thread trickle([&] {
        while (!stop) {
            [[maybe_unused]] const auto sent = ::write(master, "A", 1);
            std::this_thread::sleep_for(20ms);
        }
    });

    const auto start = std::chrono::steady_clock::now();
    const Finished finished = runTool({ "--port", port, "status" });
    const auto took = std::chrono::steady_clock::now() - start;
    // The thread has to stop and be joined before the descriptor it writes to is closed.
    stop = true;
    trickle.join();
    ::close(master);

    EXPECT_EQ(finished.exit, 5) << finished.err;
    // One frame of 65 bytes at 20 ms each takes 1.3 s and six of them 7.8 s, so this limit holds
    // only if a deadline spans the attempts; the rest is slack for a slow machine.
    EXPECT_LT(took, 2500ms);
}

// Output that cannot be written is no success; after a switch the message says
// the lines are switched all the same, as they are.
TEST(KorvanctlProcess, OutputThatCannotBeWrittenEndsWith7)
{
    // /dev/full is a Linux device that opens normally and fails each write with "No space left on
    // device". Where it is missing, the test is skipped.
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full to write to";
    struct Case {
        std::vector<std::string> words;
        bool switched;
        std::uint8_t maskAfter;
    };
    // The same failure with and without a switch: status leaves the mask at 0x00, and on pin1 has
    // already set 0x08 by the time the output fails.
    for (const Case& c : { Case { { "status" }, false, 0x00 }, Case { { "on", "pin1" }, true, 0x08 } }) {
        SCOPED_TRACE(c.words.front());
        SimulatedAdapter adapter;
        int err[2];
        ASSERT_EQ(::pipe(err), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int full = ::open("/dev/full", O_WRONLY);
            ::dup2(full, STDOUT_FILENO);
            ::dup2(err[1], STDERR_FILENO);
            std::vector<std::string> words { KORVANCTL_TOOL, "--port", adapter.slavePath() };
            words.insert(words.end(), c.words.begin(), c.words.end());
            std::vector<char*> argv;
            for (auto& word : words)
                argv.push_back(word.data());
            argv.push_back(nullptr);
            ::execv(KORVANCTL_TOOL, argv.data());
            ::_exit(127);
        }
        ::close(err[1]);
        std::string said;
        char buffer[1024];
        // Reads up to the end of the stream, which comes once the tool has exited, because the
        // parent closed its own copy of the write end just above.
        for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, static_cast<std::size_t>(n));
        ::close(err[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);

        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << said;
        EXPECT_NE(said.find("korvanctl: cannot write the output: No space left on device"), std::string::npos) << said;
        // Compares two truths: the phrase must be there after a switch and must be missing after a
        // plain status.
        EXPECT_EQ(said.find("switched all the same") != std::string::npos, c.switched) << said;
        EXPECT_EQ(adapter.mask(), c.maskAfter);
    }
}

} // namespace
} // namespace korvan::ctl
