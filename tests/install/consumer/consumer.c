/* A program of a library user, built against an installed oxadmin only. It uses the headers and
 * the library together: a call without a context is answered by the library alone. */
#include <oxadmin/oxadmin.h>

#include <stdio.h>

#if OXADMIN_VERSION_NUMBER < 10000
#error "oxadmin 1.0 or later is needed"
#endif

int main(void) {
    oxadmin_response rsp = NULL;
    oxadmin_user user = NULL;
    /* No context: the library answers with a failure response, without any server. */
    oxadmin_boolean ok = oxadmin_user_get(NULL, "ann", &user, &rsp);
    unsigned int code = rsp ? oxadmin_response_getcode(rsp, 0) : 0;
    oxadmin_free(rsp);
    if (ok != OXADMIN_FALSE || code != OXADMIN_STATUS_INVALID_ARGUMENT) {
        fprintf(stderr, "unexpected answer: ok=%u code=0x%08X\n", ok, code);
        return 1;
    }
    printf("oxadmin %s (%d)\n", OXADMIN_VERSION_STRING, OXADMIN_VERSION_NUMBER);
    return 0;
}
