/*
 * Frees the first count strings and then the array itself; with a NULL array the loop is skipped
 * and only oxadmin_free(NULL) runs.
 */
#include "adminapi/authz/protobj_call.h"

void oxFreeArray(unsigned int count, char** array) {
    for (unsigned int i = 0; array && i < count; ++i) oxadmin_free(array[i]);
    oxadmin_free(array);
}
