/* libkorvan: switching the lines of a KORVAN adapter from a program.
 *
 * For test benches that switch the adapter's lines and then run diagnostics
 * over the same serial port with other software. The library is the desk's
 * own core behind a C interface with a stable binary interface: it finds
 * adapters as the desk does, identifies them by their firmware, and switches
 * by the desk's rule: every write is built from the line state the adapter
 * has just reported, and what is returned is the state the adapter reports
 * after the write, never what was asked for.
 *
 * The port is never held between calls. Every call that talks to the adapter
 * opens its port, makes its exchanges and closes it again, so other software
 * may take the port between two calls. A port that another program holds for
 * a moment is tried again for the handle's patience (korvan_set_patience).
 * A port counts as held only when its holder locked it (flock, or the
 * terminal's exclusive flag; on Windows every open is exclusive): a program
 * that opens it without a lock, as pyserial does unless given
 * exclusive=True, is not seen, and a switch may come amid its traffic.
 *
 * Threads: distinct handles may be used from different threads at the same
 * time. The calls on one handle are serialised by the handle itself. A text
 * that korvan_port or korvan_error_text returns is the calling thread's own
 * copy: it stays valid until the same thread calls the same function again,
 * whatever other threads do and even after korvan_close. korvan_error_text
 * tells why the calling thread's last call on the handle failed, and is ""
 * after each call that succeeded.
 *
 * Turns across processes: programs that use one adapter from several
 * processes (parallel test workers, two jobs on one bench PC) take turns.
 * Each call that reads or switches the lines holds the adapter's turn for
 * the call, and korvan_reserve holds it for the calling process until
 * korvan_release or korvan_close, so a sequence of calls (set up, test,
 * put back) is not mixed with another process's. A call that finds the turn
 * held by another process waits for it within the handle's patience, then
 * fails with KORVAN_ERROR_PORT (errno EBUSY). Calls of the holding process go
 * ahead. The turn is the adapter's, known by its USB serial number, else its
 * USB place, else its port, so selectors naming one adapter differently
 * meet. It is a lock the system keeps: flock() on a file in /run/lock (or
 * the temporary folder) on Linux, a named mutex on Windows, which belongs to
 * the thread that took it (release on the thread that reserved). A process
 * that ends lets go of it. Only this library's calls take turns: a program
 * that opens the port itself does not wait for them.
 *
 * Closing: korvan_close on a handle already closed is undefined, as free()
 * twice is; set the pointer to NULL after closing (korvan_close(NULL) does
 * nothing).
 *
 * Stopping a program: a call is over in about a second at most (plus the
 * patience while it waits), and it puts the port back as it found it only
 * when it returns. A C program that stops on Ctrl-C (SIGINT) should let the
 * call in progress end: set a flag in the signal handler, check it between
 * calls, and exit from there. A process killed mid-call leaves the port
 * closed by the system and its turn released, but a switch may have been
 * written or not.
 *
 * Memory: every object the library returns is owned by it and freed by the
 * matching korvan_*_free or korvan_close call; nothing is handed over to be
 * freed by the caller. Texts are UTF-8 as the system gives them.
 *
 * Lines are bits of a line mask: 0x01 pin 15 to pins 4 and 5, 0x02 K-LINE TX
 * to pin 15, 0x04 pin 9 to pins 4 and 5, 0x08 pin 1 to pins 4 and 5, 0x10
 * DDL-TX on pin 13, 0x20 DDL-CLK on pin 10. Bits 0x40 and 0x80 carry no line:
 * every write, korvan_set_mask's included, gives them back as the adapter
 * reported them, and a call that names them is an invalid argument.
 * Firmware below 0x1000 switches pin 15 only. */
#ifndef KORVAN_H
#define KORVAN_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(KORVAN_BUILDING_LIBRARY)
#define KORVAN_API __declspec(dllexport)
#else
#define KORVAN_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define KORVAN_API __attribute__((visibility("default")))
#else
#define KORVAN_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The major version changes only with the binary interface (the soname). */
#define KORVAN_VERSION_MAJOR 1

/* The line bits; korvan_line_name and korvan_line_bit give the same table. */
#define KORVAN_PIN15 0x01u
#define KORVAN_KLINE 0x02u
#define KORVAN_PIN9 0x04u
#define KORVAN_PIN1 0x08u
#define KORVAN_DDL_TX 0x10u
#define KORVAN_DDL_CLK 0x20u
#define KORVAN_ALL_LINES 0x3Fu

/* What a call came to. The numbers never change meaning. */
typedef enum korvan_error {
    KORVAN_OK = 0,
    KORVAN_ERROR_INVALID_ARGUMENT = 1, /* a null pointer, a bad selector, bits without a line */
    KORVAN_ERROR_NOT_FOUND = 2,        /* no adapter, or none matching the selector */
    KORVAN_ERROR_AMBIGUOUS = 3,        /* the selector matches several adapters */
    KORVAN_ERROR_PORT = 4,             /* the port could not be opened; see korvan_error_text */
    KORVAN_ERROR_NO_ANSWER = 5,        /* the adapter did not answer, or gave no valid line state */
    KORVAN_ERROR_NOT_SWITCHABLE = 6,   /* the firmware does not switch a line asked for; nothing written */
    KORVAN_ERROR_OUT_OF_MEMORY = 7
} korvan_error;

/* The library's version, e.g. "0.1.0". */
KORVAN_API const char* korvan_version(void);

/* A short constant name for an error kind, e.g. "port". */
KORVAN_API const char* korvan_error_name(korvan_error error);

/* ---- The lines ---- */

/* The short name of the index-th line ("pin15", "kline", "pin1", "pin9",
 * "ddl-tx", "ddl-clk": the pin 15 line first, then the order the desk shows
 * them in); NULL past the last. The text is constant. */
KORVAN_API const char* korvan_line_name(size_t index);
/* The bit of a line named by its name, "k-line", "k-line-tx", "kline-tx" or
 * its bit number ("0" to "5"), in any letter case; 0 for a word that names
 * no line. */
KORVAN_API uint8_t korvan_line_bit(const char* name);
/* The lines a firmware word switches: all six from 0x1000 on, else pin 15. */
KORVAN_API uint8_t korvan_lines_offered(uint16_t firmware);

/* ---- The adapters discovery finds, probing none of them ---- */

typedef struct korvan_adapter_list korvan_adapter_list;

/* Lists the adapters, in the order discovery would probe them. */
KORVAN_API korvan_error korvan_list_adapters(korvan_adapter_list** list);
KORVAN_API size_t korvan_list_count(const korvan_adapter_list* list);
/* Each text is "" when the system gives none, or index is out of range. */
KORVAN_API const char* korvan_list_variant(const korvan_adapter_list* list, size_t index); /* "bridge", "hub" */
KORVAN_API const char* korvan_list_port(const korvan_adapter_list* list, size_t index);
KORVAN_API const char* korvan_list_serial(const korvan_adapter_list* list, size_t index);
KORVAN_API const char* korvan_list_location(const korvan_adapter_list* list, size_t index); /* "1-2.3" */
KORVAN_API void korvan_list_free(korvan_adapter_list* list);

/* ---- One adapter ---- */

typedef struct korvan_handle korvan_handle;

/* A handle for the adapter the selector names: "serial:NUMBER", "usb:PLACE",
 * "port:DEVICE" or a port; NULL for the adapter discovery finds first. No
 * port is touched yet. NULL only when memory runs out. */
KORVAN_API korvan_handle* korvan_open(const char* selector);
/* A handle for the one port given, whether or not the system lists a device
 * for it (the simulated adapter's pseudo-terminal, say). NULL when memory
 * runs out or port is NULL. */
KORVAN_API korvan_handle* korvan_open_port(const char* port);
/* Frees the handle and releases its reservations. NULL does nothing; a
 * handle closed twice is undefined (see Closing above). */
KORVAN_API void korvan_close(korvan_handle* handle);

/* How long an open that finds the port in use by another program is tried
 * again, and how long a call waits for the adapter's turn; 300 ms unless
 * set. */
KORVAN_API korvan_error korvan_set_patience(korvan_handle* handle, unsigned milliseconds);

/* Takes the adapter's turn for this process (identifying the adapter first
 * if the handle has not), waiting within the patience; see "Turns across
 * processes" above. Counted: each korvan_reserve needs its korvan_release. */
KORVAN_API korvan_error korvan_reserve(korvan_handle* handle);
/* Gives back one reservation of the handle; invalid argument when it holds
 * none. */
KORVAN_API korvan_error korvan_release(korvan_handle* handle);

/* Finds the adapter (again) and asks its firmware word and line state; any
 * pointer may be NULL. The first call of any kind on a handle identifies. */
KORVAN_API korvan_error korvan_identify(korvan_handle* handle, uint16_t* firmware, uint8_t* mask);

/* The firmware word identification found, 0 before it did or after a call
 * forgot the adapter; talks to nothing. */
KORVAN_API uint16_t korvan_firmware(korvan_handle* handle);

/* The port identification found, or "" before it did. A call that finds the
 * port gone or the adapter silent forgets it, and the next call identifies
 * afresh (with a selector: finds the adapter again, wherever it is now). */
KORVAN_API const char* korvan_port(korvan_handle* handle);

/* The line state the adapter reports now. */
KORVAN_API korvan_error korvan_read_state(korvan_handle* handle, uint8_t* mask);

/* In one write: connects the lines in set_bits, opens those in clear_bits,
 * leaves every other bit as the adapter just reported it. A line in both,
 * or a bit without a line, is an invalid argument. *after (may be NULL)
 * receives the state reported after the write; with no line named, nothing
 * is written and *after is the state read. */
KORVAN_API korvan_error korvan_switch(korvan_handle* handle, uint8_t set_bits, uint8_t clear_bits, uint8_t* after);

/* Writes the six lines' whole mask, 0x00-0x3F (bits 0x40 and 0x80 as the
 * adapter reported them); *after (may be NULL) receives the state read back.
 * A mask that would change a line the firmware does not switch writes
 * nothing (KORVAN_ERROR_NOT_SWITCHABLE). */
KORVAN_API korvan_error korvan_set_mask(korvan_handle* handle, uint8_t mask, uint8_t* after);

/* Why the calling thread's last call on the handle failed, in the system's
 * words where the system gave some; "" after success. See Threads above for
 * how long the text stays valid. */
KORVAN_API const char* korvan_error_text(korvan_handle* handle);
/* The <errno.h> number closest to that reason (ENOENT, EACCES, EBUSY,
 * ENODEV, ETIMEDOUT, ENOTTY) on every system; 0 when the system gave none or
 * the call succeeded. */
KORVAN_API int korvan_error_number(korvan_handle* handle);

#ifdef __cplusplus
}
#endif

#endif /* KORVAN_H */
