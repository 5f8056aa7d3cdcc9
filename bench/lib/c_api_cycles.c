/* The C side of py_vs_c_api: COUNT switchings through korvan.h, alternately
 * pin1 on and pin1 off as the Python side does, timed from the first call to
 * the last. Prints the mean microseconds per call.
 * Usage: c_api_cycles PORT COUNT */
#define _POSIX_C_SOURCE 199309L
#include <korvan.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now_us(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e6 + (double)t.tv_nsec / 1e3;
}

int main(int argc, char** argv)
{
    korvan_handle* adapter;
    long count, i;
    double start;
    if (argc != 3 || (count = strtol(argv[2], NULL, 10)) <= 0) {
        fprintf(stderr, "usage: c_api_cycles PORT COUNT\n");
        return 2;
    }
    adapter = korvan_open_port(argv[1]);
    if (korvan_identify(adapter, NULL, NULL) != KORVAN_OK) {
        fprintf(stderr, "c_api_cycles: %s\n", korvan_error_text(adapter));
        return 1;
    }
    start = now_us();
    for (i = 0; i < count; ++i) {
        korvan_error error
            = i % 2 ? korvan_switch(adapter, 0, KORVAN_PIN1, NULL) : korvan_switch(adapter, KORVAN_PIN1, 0, NULL);
        if (error != KORVAN_OK) {
            fprintf(stderr, "c_api_cycles: %s\n", korvan_error_text(adapter));
            return 1;
        }
    }
    printf("%.3f\n", (now_us() - start) / (double)count);
    korvan_close(adapter);
    return 0;
}
