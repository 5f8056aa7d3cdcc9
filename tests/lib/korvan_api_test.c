/* A bench program that knows only korvan.h: switches a simulated adapter
 * through every call of the library and checks what comes back.
 * Usage: korvan_api_test PORT OLD_FIRMWARE_PORT MISSING_PORT
 * PORT: firmware 0x2000, all lines open; OLD_FIRMWARE_PORT: firmware 0x0105,
 * all lines open; MISSING_PORT: a port that does not exist. */
#include <korvan.h>

#include <stdio.h>
#include <string.h>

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
    uint8_t mask = 0xFF;
    expect(adapter != NULL, "a handle for the port");
    expect(korvan_identify(adapter, &firmware, &mask) == KORVAN_OK, "identify");
    expect(firmware == 0x2000 && mask == 0x00, "firmware 0x2000, all lines open");
    expect(strcmp(korvan_port(adapter), port) == 0, "the port identified");

    expect(korvan_switch(adapter, KORVAN_PIN9 | KORVAN_KLINE, 0, &mask) == KORVAN_OK && mask == 0x06,
           "pin9 and kline on in one write");
    expect(korvan_switch(adapter, KORVAN_DDL_TX, KORVAN_KLINE, &mask) == KORVAN_OK && mask == 0x14,
           "ddl-tx on and kline off in one write, pin9 left as reported");
    expect(korvan_set_mask(adapter, 0x3F, &mask) == KORVAN_OK && mask == 0x3F, "a whole mask");
    mask = 0;
    expect(korvan_read_state(adapter, &mask) == KORVAN_OK && mask == 0x3F, "the state read back");

    expect(korvan_switch(adapter, KORVAN_PIN1, KORVAN_PIN1, NULL) == KORVAN_ERROR_INVALID_ARGUMENT,
           "a line both set and cleared is refused");
    expect(korvan_switch(adapter, 0x40, 0, NULL) == KORVAN_ERROR_INVALID_ARGUMENT, "a bit without a line is refused");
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
    expect(korvan_read_state(adapter, &mask) == KORVAN_OK && mask == 0x00, "old firmware: nothing was written");
    expect(korvan_switch(adapter, KORVAN_PIN15, 0, &mask) == KORVAN_OK && mask == 0x01, "old firmware: pin15 switches");
    korvan_close(adapter);
}

static void failures_carry_their_kind(const char* missingPort)
{
    korvan_handle* missing = korvan_open_port(missingPort);
    uint8_t mask = 0;
    expect(korvan_read_state(missing, &mask) == KORVAN_ERROR_PORT, "a missing port is a port error");
    expect(strstr(korvan_error_text(missing), missingPort) != NULL, "its text names the port");
    expect(strcmp(korvan_port(missing), "") == 0, "a port that failed is not shown as found");
    printf("   (%s: %s)\n", korvan_error_name(KORVAN_ERROR_PORT), korvan_error_text(missing));
    korvan_close(missing);

    korvan_handle* none = korvan_open("serial:NO-SUCH-ADAPTER");
    expect(korvan_identify(none, NULL, NULL) == KORVAN_ERROR_NOT_FOUND, "a selector matching nothing");
    korvan_close(none);

    korvan_handle* bad = korvan_open("serial:");
    expect(korvan_identify(bad, NULL, NULL) == KORVAN_ERROR_INVALID_ARGUMENT, "a selector without a value");
    korvan_close(bad);

    expect(korvan_read_state(NULL, &mask) == KORVAN_ERROR_INVALID_ARGUMENT, "no handle");
}

static void listing(void)
{
    korvan_adapter_list* list = NULL;
    size_t i;
    expect(korvan_list_adapters(&list) == KORVAN_OK && list != NULL, "the adapters listed");
    for (i = 0; i < korvan_list_count(list); ++i)
        printf("   %s %s serial '%s' usb '%s'\n", korvan_list_variant(list, i), korvan_list_port(list, i),
               korvan_list_serial(list, i), korvan_list_location(list, i));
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
    listing();
    printf("%d failed\n", failures);
    return failures ? 1 : 0;
}
