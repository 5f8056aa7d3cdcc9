/* The least a program can do for one korvanctl set: one open, raw mode at the
 * adapter's speed in one ioctl, then identify, read the line state, write the
 * mask and read the state back, each a write and reads until the whole reply
 * is there, then close. Linked statically, so nothing is loaded at start.
 * Usage: c-floor PORT MASK (mask in hex). Exit status 0 when every reply came. */
#include <asm/termbits.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

static int exchange(int fd, const unsigned char* request, size_t length, unsigned char code)
{
    unsigned char reply[257];
    size_t got = 0, want = 2;
    if (write(fd, request, length) != (ssize_t)length)
        return 0;
    while (got < want) {
        ssize_t n = read(fd, reply + got, want - got);
        if (n <= 0)
            return 0;
        got += (size_t)n;
        if (got == 2)
            want = 2 + reply[1];
    }
    return reply[0] == code;
}

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    unsigned char identify[34] = { 0x59, 32 };
    const unsigned char readPins[2] = { 0x5D, 0 };
    const unsigned char writePins[3] = { 0x5E, 1, (unsigned char)strtoul(argv[2], NULL, 16) };

    int fd = open(argv[1], O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return 4;
    struct termios2 tio = { 0 };
    tio.c_cflag = CS8 | CLOCAL | CREAD | BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = tio.c_ospeed = 833333;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 10; /* a silent adapter fails the run instead of hanging it */
    int ok = ioctl(fd, TCSETS2, &tio) == 0 && exchange(fd, identify, sizeof identify, 0x59)
        && exchange(fd, readPins, sizeof readPins, 0x5D) && exchange(fd, writePins, sizeof writePins, 0x5E)
        && exchange(fd, readPins, sizeof readPins, 0x5D);
    close(fd);
    return ok ? 0 : 5;
}
