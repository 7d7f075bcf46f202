/* A C99 caller of liboxadmin: compiles against the public header and links the shared library. */
#include <oxadmin/decision.h>
#include <oxadmin/oxadmin.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Counts failed checks. CHECK prints file, line and the failed expression to standard error and
   carries on, so one run reports every failure, and main's exit status is 1 as soon as any check
   failed. */
static int failures = 0;
#define CHECK(cond)                                                         \
    do {                                                                    \
        if (!(cond)) {                                                      \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                     \
        }                                                                   \
    } while (0)

/* The handles start as NULL. The failed open with a missing file is expected to leave decider
   NULL, and that is checked below. */
int main(void) {
    const char* words[3] = {"a", "b", "c"};
    char* joined;
    char buf[16];
    oxadmin_decider decider = NULL;
    oxadmin_response rsp = NULL;

    /* NULL handles give the documented defaults. */
    CHECK(oxadmin_response_getok(NULL) == OXADMIN_FALSE);
    CHECK(oxadmin_response_getcount(NULL) == 0);
    CHECK(oxadmin_response_getcode(NULL, 0) == 0);
    CHECK(oxadmin_response_getmessage(NULL, 0) == NULL);
    oxadmin_free(NULL);

    /* The joined string is released with the C library's free, so three words give one buffer
       holding "a b c". */
    joined = oxadmin_list_dump_trace(words, 3);
    CHECK(joined != NULL && strcmp(joined, "a b c") == 0);
    free(joined);

    /* Passes a 16-byte buffer and a NULL context; the returned pointer is expected to read "NULL". */
    CHECK(strcmp(oxadmin_ctx_dump_trace(buf, (int)sizeof buf, NULL), "NULL") == 0);

    /* The decision API: defaults for NULL, a missing argument and a missing configuration file. */
    CHECK(oxadmin_decisions_count(NULL) == 0);
    CHECK(oxadmin_decisions_result(NULL, 0) == OXADMIN_ACCESS_DENIED);
    CHECK(oxadmin_decisions_explanation(NULL, 0) == AZN_C_INVALID_HANDLE);
    /* A NULL path fails but still fills rsp with a response. rsp is freed and set back to NULL
       before the next call writes it again. */
    CHECK(oxadmin_decider_open(NULL, 0, &decider, &rsp) == OXADMIN_FALSE);
    CHECK(oxadmin_response_getcode(rsp, 0) == OXADMIN_STATUS_INVALID_ARGUMENT);
    oxadmin_free(rsp);
    rsp = NULL;
    /* A configuration path that does not exist must fail with the expected status code in the
       response and leave decider NULL. */
    CHECK(oxadmin_decider_open("/nonexistent/app.conf", 0, &decider, &rsp) == OXADMIN_FALSE);
    CHECK(oxadmin_response_getcode(rsp, 0) == 0x15E400B5u && decider == NULL);
    oxadmin_free(rsp);

    /* Prints the summary only on success; each failure was already reported on standard error. */
    if (failures == 0) printf("1 passed, 0 failed\n");
    return failures == 0 ? 0 : 1;
}
