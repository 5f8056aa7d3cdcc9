/* Texts from korvan_error_text and korvan_port stay the calling thread's own:
 * two threads share one handle whose calls fail with a long reason, and each
 * reads its text after the other has made calls of its own. Before texts
 * were per thread, the other thread's call freed the text being read (a
 * heap-use-after-free under AddressSanitizer) or put its own reason in it.
 * Usage: korvan_thread_text_test MISSING_PORT */
#include <korvan.h>

#include <pthread.h>
#include <stdio.h>
#include <string.h>

enum { Rounds = 2000 };

static korvan_handle* shared;
static pthread_barrier_t step;
static int wrong;

static void* caller(void* argument)
{
    const int first = argument != NULL;
    uint8_t mask;
    int i;
    for (i = 0; i < Rounds; ++i) {
        const char* text;
        char copy[512];
        if (first)
            korvan_switch(shared, KORVAN_PIN1, KORVAN_PIN1, NULL); /* refused: its own reason */
        else
            korvan_read_state(shared, &mask); /* the missing port's reason */
        text = korvan_error_text(shared);
        snprintf(copy, sizeof copy, "%s", text);
        pthread_barrier_wait(&step); /* the other thread's call comes in between */
        pthread_barrier_wait(&step);
        if (strcmp(text, copy) != 0 || (first ? strstr(text, "both set and cleared") : strstr(text, "open")) == NULL)
            ++wrong;
    }
    return NULL;
}

int main(int argc, char** argv)
{
    pthread_t threads[2];
    if (argc != 2) {
        fprintf(stderr, "usage: korvan_thread_text_test MISSING_PORT\n");
        return 2;
    }
    shared = korvan_open_port(argv[1]);
    pthread_barrier_init(&step, NULL, 2);
    pthread_create(&threads[0], NULL, caller, shared);
    pthread_create(&threads[1], NULL, caller, NULL);
    pthread_join(threads[0], NULL);
    pthread_join(threads[1], NULL);
    korvan_close(shared);
    printf("%d of %d texts changed under their reader or were another call's\n", wrong, 2 * Rounds);
    return wrong ? 1 : 0;
}
