/* A C99 caller of liboxadmin: compiles against the public header and links the shared library. */
#include <oxadmin/oxadmin.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures = 0;
#define CHECK(cond)                                                         \
    do {                                                                    \
        if (!(cond)) {                                                      \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                     \
        }                                                                   \
    } while (0)

int main(void) {
    const char* words[3] = {"a", "b", "c"};
    char* joined;
    char buf[16];

    /* NULL handles give the documented defaults. */
    CHECK(oxadmin_response_getok(NULL) == OXADMIN_FALSE);
    CHECK(oxadmin_response_getcount(NULL) == 0);
    CHECK(oxadmin_response_getcode(NULL, 0) == 0);
    CHECK(oxadmin_response_getmessage(NULL, 0) == NULL);
    oxadmin_free(NULL);

    joined = oxadmin_list_dump_trace(words, 3);
    CHECK(joined != NULL && strcmp(joined, "a b c") == 0);
    free(joined);

    CHECK(strcmp(oxadmin_ctx_dump_trace(buf, (int)sizeof buf, NULL), "NULL") == 0);

    if (failures == 0) printf("1 passed, 0 failed\n");
    return failures == 0 ? 0 : 1;
}
