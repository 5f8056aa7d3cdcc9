/* A bench program that knows only korvan.h: switches a simulated adapter
 * through every call of the library and checks what comes back.
 * Usage: korvan_api_test PORT OLD_FIRMWARE_PORT MISSING_PORT
 * PORT: firmware 0x2000, all lines open; OLD_FIRMWARE_PORT: firmware 0x0105,
 * all lines open; MISSING_PORT: a port that does not exist. */
#include <korvan.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>

/* Runs the library's calls as a plain C program and reports through its output and exit status,
   without a test framework. main passes the three ports to the test functions, each of which opens
   and closes its own handles, while expect prints a line per check and counts the failed ones
   here. A failed check does not stop the run. The first function needs its port to start with all
   lines open, and it switches them off again before that port is used a second time. */
static int failures = 0;

static void expect(int condition, const char* what)
{
    if (!condition) {
        printf("FAILED: %s\n", what);
        ++failures;
    } else {
        printf("ok: %s\n", what);
    }
}

static void switching(const char* port)
{
    korvan_handle* adapter = korvan_open_port(port);
    uint16_t firmware = 0;
    /* Starts at a value no check expects, so a call that succeeds without filling the mask cannot
       pass for "all lines open". */
    uint8_t mask = 0xFF;
    expect(adapter != NULL, "a handle for the port");
    expect(korvan_identify(adapter, &firmware, &mask) == KORVAN_OK, "identify");
    expect(firmware == 0x2000 && mask == 0x00, "firmware 0x2000, all lines open");
    expect(strcmp(korvan_port(adapter), port) == 0, "the port identified");

    expect(korvan_switch(adapter, KORVAN_PIN9 | KORVAN_KLINE, 0, &mask) == KORVAN_OK && mask == 0x06,
           "pin9 and kline on in one write");
    /* From 0x06, clearing kline (0x02) leaves pin9 at 0x04, and adding ddl-tx (0x10) makes 0x14. */
    expect(korvan_switch(adapter, KORVAN_DDL_TX, KORVAN_KLINE, &mask) == KORVAN_OK && mask == 0x14,
           "ddl-tx on and kline off in one write, pin9 left as reported");
    expect(korvan_set_mask(adapter, 0x3F, &mask) == KORVAN_OK && mask == 0x3F, "a whole mask");
    mask = 0;
    expect(korvan_read_state(adapter, &mask) == KORVAN_OK && mask == 0x3F, "the state read back");

    expect(korvan_switch(adapter, KORVAN_PIN1, KORVAN_PIN1, NULL) == KORVAN_ERROR_INVALID_ARGUMENT,
           "a line both set and cleared is refused");
    /* 0x40 is the first bit above the six lines of 0x3F. */
    expect(korvan_switch(adapter, 0x40, 0, NULL) == KORVAN_ERROR_INVALID_ARGUMENT, "a bit without a line is refused");
    /* Has to follow the refusal directly, since the next successful call empties the text. */
    expect(strlen(korvan_error_text(adapter)) > 0, "a refusal says why");
    expect(korvan_set_patience(adapter, 0) == KORVAN_OK, "patience can be set");
    expect(korvan_switch(adapter, 0, KORVAN_ALL_LINES, &mask) == KORVAN_OK && mask == 0x00, "all lines off");
    expect(strcmp(korvan_error_text(adapter), "") == 0, "no error text after success");
    korvan_close(adapter);
}

static void oldFirmware(const char* port)
{
    korvan_handle* adapter = korvan_open_port(port);
    uint8_t mask = 0xFF;
    expect(korvan_switch(adapter, KORVAN_PIN9, 0, &mask) == KORVAN_ERROR_NOT_SWITCHABLE,
           "old firmware: pin9 is not switchable");
    /* Reading the state back shows that the refused switch changed nothing on the adapter, which
       its return code alone would not prove. */
    expect(korvan_read_state(adapter, &mask) == KORVAN_OK && mask == 0x00, "old firmware: nothing was written");
    expect(korvan_switch(adapter, KORVAN_PIN15, 0, &mask) == KORVAN_OK && mask == 0x01, "old firmware: pin15 switches");
    korvan_close(adapter);
}

static void failures_carry_their_kind(const char* missingPort)
{
    /* Opening gives a handle even for a port that does not exist; the failure appears at the first
       call that needs the port, and the handle then carries the reason. */
    korvan_handle* missing = korvan_open_port(missingPort);
    uint8_t mask = 0;
    expect(korvan_read_state(missing, &mask) == KORVAN_ERROR_PORT, "a missing port is a port error");
    expect(strstr(korvan_error_text(missing), missingPort) != NULL, "its text names the port");
    expect(strcmp(korvan_port(missing), "") == 0, "a port that failed is not shown as found");
    expect(korvan_error_number(missing) == ENOENT, "its errno is ENOENT");
    printf("   (%s: %s)\n", korvan_error_name(KORVAN_ERROR_PORT), korvan_error_text(missing));
    korvan_close(missing);

    korvan_handle* none = korvan_open("serial:NO-SUCH-ADAPTER");
    expect(korvan_identify(none, NULL, NULL) == KORVAN_ERROR_NOT_FOUND, "a selector matching nothing");
    korvan_close(none);

    /* A malformed selector is likewise reported by the first call, not by the open. */
    korvan_handle* bad = korvan_open("serial:");
    expect(korvan_identify(bad, NULL, NULL) == KORVAN_ERROR_INVALID_ARGUMENT, "a selector without a value");
    korvan_close(bad);

    expect(korvan_read_state(NULL, &mask) == KORVAN_ERROR_INVALID_ARGUMENT, "no handle");
}

/* Each call leaves its own reason: "" after a success, never the last one's. */
static void texts_are_each_calls_own(const char* port, const char* missingPort)
{
    korvan_handle* missing = korvan_open_port(missingPort);
    korvan_handle* adapter = korvan_open_port(port);
    uint8_t mask = 0;
    /* Meant to fail: it leaves a reason on the handle for the next call to clear. */
    korvan_read_state(missing, &mask);
    expect(korvan_set_patience(missing, 10) == KORVAN_OK && strcmp(korvan_error_text(missing), "") == 0
               && korvan_error_number(missing) == 0,
           "a successful patience clears the reason");
    /* Fails once more so that the other handle's error comes second and must carry its own text,
       not this one's. */
    korvan_read_state(missing, &mask);
    expect(korvan_read_state(adapter, NULL) == KORVAN_ERROR_INVALID_ARGUMENT
               && strstr(korvan_error_text(adapter), "mask") != NULL,
           "a read with nowhere to put the mask says so");
    expect(korvan_release(adapter) == KORVAN_ERROR_INVALID_ARGUMENT, "a release without a reservation is refused");
    /* Two reservations need two releases; the && runs them strictly one after the other. */
    expect(korvan_reserve(adapter) == KORVAN_OK && korvan_reserve(adapter) == KORVAN_OK, "reservations are counted");
    expect(korvan_read_state(adapter, &mask) == KORVAN_OK, "the reserving process's calls go ahead");
    expect(korvan_release(adapter) == KORVAN_OK && korvan_release(adapter) == KORVAN_OK, "each one released");
    korvan_reserve(adapter);
    korvan_close(adapter); /* lets go of the reservation it still held */
    korvan_close(missing);
    /* Closing no handle must be harmless; the check is simply that the program goes on. */
    korvan_close(NULL);
}

static void line_table(void)
{
    static const char* const names[] = { "pin15", "kline", "pin1", "pin9", "ddl-tx", "ddl-clk" };
    static const uint8_t bits[]
        = { KORVAN_PIN15, KORVAN_KLINE, KORVAN_PIN1, KORVAN_PIN9, KORVAN_DDL_TX, KORVAN_DDL_CLK };
    size_t i;
    int same = 1;
    /* The NULL test comes before strcmp, which may not be given NULL. After the first mismatch the
       && skips the remaining lookups. */
    for (i = 0; i < 6; ++i)
        same = same && korvan_line_name(i) && strcmp(korvan_line_name(i), names[i]) == 0
            && korvan_line_bit(names[i]) == bits[i];
    expect(same && korvan_line_name(6) == NULL, "the line table: names in the desk's order, with their bits");
    /* Bit numbers count from 0, so "5" is the last line and "6" is none. 0 means "no such line",
       and a mere beginning such as "p" is not completed to a name. */
    expect(korvan_line_bit("K-LINE-TX") == KORVAN_KLINE && korvan_line_bit("5") == KORVAN_DDL_CLK
               && korvan_line_bit("6") == 0 && korvan_line_bit("p") == 0 && korvan_line_bit(NULL) == 0,
           "aliases and bit numbers; other words name no line");
    expect(korvan_lines_offered(0x2000) == KORVAN_ALL_LINES && korvan_lines_offered(0x0105) == KORVAN_PIN15,
           "the lines each firmware offers");
}

static void listing(void)
{
    korvan_adapter_list* list = NULL;
    size_t i;
    expect(korvan_list_adapters(&list) == KORVAN_OK && list != NULL, "the adapters listed");
    /* The entries are printed but not checked, as they depend on the machine; an empty list passes
       too. */
    for (i = 0; i < korvan_list_count(list); ++i)
        printf("   %s %s serial '%s' usb '%s'\n", korvan_list_variant(list, i), korvan_list_port(list, i),
               korvan_list_serial(list, i), korvan_list_location(list, i));
    /* The count itself is the first index past the end, even for an empty list, and the answer
       there is "" rather than NULL. */
    expect(strcmp(korvan_list_port(list, korvan_list_count(list)), "") == 0, "past the end is empty text");
    korvan_list_free(list);
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: korvan_api_test PORT OLD_FIRMWARE_PORT MISSING_PORT\n");
        return 2;
    }
    printf("libkorvan %s\n", korvan_version());
    expect(strlen(korvan_version()) > 0, "a version");
    switching(argv[1]);
    oldFirmware(argv[2]);
    failures_carry_their_kind(argv[3]);
    texts_are_each_calls_own(argv[1], argv[3]);
    line_table();
    listing();
    printf("%d failed\n", failures);
    /* Reduced to 0 or 1 because an exit status may keep only its low eight bits, where 256
       failures would look like success. */
    return failures ? 1 : 0;
}
