/* A first caller of liboxadmin: shows the message catalogue and the response accessors at work.
   Later it becomes a real administration session against a local oxmgrd. */
#include <oxadmin/oxadmin.h>

#include <stdio.h>
#include <stdlib.h>

int main(void) {
    const char* words[] = {"users", "groups", "policy"};
    char* line = oxadmin_list_dump_trace(words, 3);
    printf("liboxadmin is loaded; families to come: %s\n", line ? line : "?");
    free(line);
    return 0;
}
