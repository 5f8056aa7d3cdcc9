// A port is left as it was found: its line settings come back at the close,
// a program killed in the middle of an exchange leaves no lock behind, and the
// program's own terminal is never taken for a port.
#include "link/adapter_link.h"
#include "link/port_release.h"
#include "sim/simulated_adapter.h"
#include "support/pty_pair.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <optional>

namespace korvan::link {
namespace {

using sim::SimulatedAdapter;
using namespace std::chrono_literals;

termios settingsOf(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    termios settings {};
    EXPECT_EQ(::tcgetattr(fd, &settings), 0);
    ::close(fd);
    return settings;
}

bool sameSettings(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag
        && std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

TEST(PortLeftAsFound, TheCloseRestoresTheSettingsFoundAtTheOpen)
{
    SimulatedAdapter adapter;
    // A terminal as a shell leaves it: cooked, echoing, 9600 bit/s.
    const int fd = ::open(adapter.slavePath().c_str(), O_RDWR | O_NOCTTY);
    termios cooked {};
    ASSERT_EQ(::tcgetattr(fd, &cooked), 0);
    cooked.c_lflag |= ICANON | ECHO | ISIG;
    cooked.c_oflag |= OPOST;
    ::cfsetspeed(&cooked, B9600);
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &cooked), 0);
    ::close(fd);
    const termios before = settingsOf(adapter.slavePath());

    AdapterLink link;
    ASSERT_EQ(link.open(adapter.slavePath(), Identify::Yes).result, ResultCode::LinkOk);
    EXPECT_FALSE(sameSettings(settingsOf(adapter.slavePath()), before)) << "raw at the adapter's speed while open";
    link.close();

    EXPECT_TRUE(sameSettings(settingsOf(adapter.slavePath()), before));
}

// Whether a user without CAP_SYS_ADMIN, whom the exclusive flag would keep
// out, can open the port; as root, a child that has become nobody tries.
bool ordinaryUserOpens(const std::string& path)
{
    if (::geteuid() != 0)
        return makeSystemSerialPort()->open(path);
    if (::chmod(path.c_str(), 0666) != 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0) {
        const bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
        ::_exit(dropped && makeSystemSerialPort()->open(path) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The pseudo-terminal outlives the program as a real port outlives its user.
// A flag left on it would refuse every later open by an ordinary user: both
// the flag and such an open are checked.
TEST(PortLeftAsFound, AProgramKilledMidExchangeLeavesTheExclusiveFlagOff)
{
    SimulatedAdapter adapter({ .speeds = {} }); // silent: the exchange waits out its reads
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AdapterLink link;
        static_cast<void>(link.open(adapter.slavePath(), Identify::Yes).result); // killed before it returns
        ::_exit(0);
    }
    ASSERT_TRUE(adapter.waitForFrames(1, 5s));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended before it was killed";

    const int fd = ::open(adapter.slavePath().c_str(), O_RDWR | O_NOCTTY);
    int exclusive = -1;
    ASSERT_EQ(::ioctl(fd, TIOCGEXCL, &exclusive), 0);
    ::close(fd);
    EXPECT_EQ(exclusive, 0);
    EXPECT_TRUE(ordinaryUserOpens(adapter.slavePath()));
}

// A serial port of this machine that the test may open, other than a
// pseudo-terminal (on which the link never sets the exclusive flag). Opening
// it sends nothing and changes no setting.
std::optional<std::string> openableRealTty()
{
    for (const char* path : { "/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3" }) {
        const int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            continue;
        termios settings {};
        const bool isTty = ::tcgetattr(fd, &settings) == 0;
        ::close(fd);
        if (isTty)
            return path;
    }
    return std::nullopt;
}

// The exclusive flag belongs to the tty, not to one open of it: while another
// program keeps the tty open, a flag not cleared before the close would keep
// every later ordinary open out. Checked for a close and for a stop signal.
TEST(PortLeftAsFound, TheExclusiveFlagIsClearedBeforeEveryClose)
{
    const auto tty = openableRealTty();
    if (!tty)
        GTEST_SKIP() << "no serial port other than a pseudo-terminal may be opened here";
    const int holder = ::open(tty->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    const auto exclusiveFlag = [holder] {
        int on = -1;
        ::ioctl(holder, TIOCGEXCL, &on);
        return on;
    };

    const auto port = makeSystemSerialPort();
    ASSERT_TRUE(port->open(*tty)) << port->lastFailure().systemWords;
    EXPECT_EQ(exclusiveFlag(), 1);
    port->close();
    EXPECT_EQ(exclusiveFlag(), 0) << "after a close";

    int opened[2];
    ASSERT_EQ(::pipe(opened), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        releasePortsOnStopSignals();
        const auto own = makeSystemSerialPort();
        const char done = own->open(*tty) ? 'y' : 'n';
        [[maybe_unused]] const auto told = ::write(opened[1], &done, 1);
        ::pause();
        ::_exit(0);
    }
    char done = 0;
    ASSERT_EQ(::read(opened[0], &done, 1), 1);
    EXPECT_EQ(done, 'y');
    EXPECT_EQ(exclusiveFlag(), 1);
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(exclusiveFlag(), 0) << "after a stop signal";
    ::close(opened[0]);
    ::close(opened[1]);
    ::close(holder);
}

TEST(PortLeftAsFound, AnOpenPortStillKeepsOthersOut)
{
    SimulatedAdapter adapter;
    const auto first = makeSystemSerialPort();
    const auto second = makeSystemSerialPort();
    ASSERT_TRUE(first->open(adapter.slavePath()));

    EXPECT_FALSE(second->open(adapter.slavePath()));
    EXPECT_EQ(second->lastFailure().error, PortError::InUse);
}

// In a session of its own whose controlling terminal is a fresh pty, a child
// opens that terminal both by its path and as /dev/tty.
TEST(PortLeftAsFound, TheProgramsOwnTerminalIsRefused)
{
    const testing::PtyPair pty;
    const std::string& terminal = pty.slavePath();

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setsid();
        const int controlling = ::open(terminal.c_str(), O_RDWR); // becomes the controlling terminal
        int refusals = 0;
        for (const std::string& path : { terminal, std::string("/dev/tty") }) {
            const auto port = makeSystemSerialPort();
            const bool refused = !port->open(path) && port->lastFailure().error == PortError::Refused
                && port->lastFailure().systemWords == "it is this program's own terminal";
            refusals += refused ? 1 : 0;
        }
        ::_exit(controlling >= 0 && refusals == 2 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
} // namespace korvan::link
