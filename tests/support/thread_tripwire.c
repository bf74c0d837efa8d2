/* Preloaded into the tests that carry the label serial (scripts/test, release
 * stage): a test that starts a thread there has no label concurrency, so
 * ThreadSanitizer would never run it. Starting the thread ends the test with
 * a message that says where the label goes. ctest itself, which the preload
 * reaches too, starts its threads as usual. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef int (*create_fn)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                   void* arg) {
  if (strcmp(program_invocation_short_name, "ctest") != 0) {
    fprintf(stderr,
            "%s starts a thread but is registered without the label concurrency: list the "
            "test under CONCURRENT where its binary is registered (zonaris_discover_tests), "
            "so that the ThreadSanitizer stage runs it\n",
            program_invocation_short_name);
    abort();
  }
  create_fn real = (create_fn)dlsym(RTLD_NEXT, "pthread_create");
  if (real == NULL) return EAGAIN;
  return real(thread, attr, start, arg);
}
