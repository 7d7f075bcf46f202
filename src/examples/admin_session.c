/* An administration session against a management server: logs in with the client
   configuration oxmgrd made, asks which user registry the server uses, shows the context, and
   logs out.

   usage: admin_session CONFIG USER [PORT]   (the password is read from standard input) */
#include <oxadmin/oxadmin.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Prints only the messages whose code is nonzero. Each message text is freed after printing, and a
   null text prints as an empty string. */
static void show(const char* what, oxadmin_response rsp) {
    unsigned int i, n = oxadmin_response_getcount(rsp);
    printf("%s: %s\n", what, oxadmin_response_getok(rsp) ? "ok" : "failed");
    for (i = 0; i < n; ++i) {
        char* text = oxadmin_response_getmessage(rsp, (int)i);
        unsigned int code = oxadmin_response_getcode(rsp, (int)i);
        if (code != 0) printf("  status 0x%08X: %s\n", code, text ? text : "");
        oxadmin_free(text);
    }
}

int main(int argc, char** argv) {
    static const char* registries[] = {"unknown", "LDAP", "Active Directory", "Keystone",
                                       "Active Directory (multiple domains)"};
    char password[256];
    oxadmin_context ctx = NULL;
    oxadmin_response rsp = NULL;
    unsigned int registry = 0, port = 0;
    size_t len;
    int ok;

    if (argc < 3) {
        fprintf(stderr, "usage: %s CONFIG USER [PORT]  (password on standard input)\n", argv[0]);
        return 2;
    }
    /* With no PORT argument, or one strtoul cannot parse, port stays 0. */
    if (argc > 3) port = (unsigned int)strtoul(argv[3], NULL, 10);
    /* fgets reads at most 255 characters and keeps the line's newline. */
    if (!fgets(password, sizeof password, stdin)) {
        fprintf(stderr, "no password on standard input\n");
        return 2;
    }
    /* Strips trailing CR and LF, so "secret\r\n" (len 8) becomes "secret" (len 6). */
    len = strlen(password);
    while (len > 0 && (password[len - 1] == '\n' || password[len - 1] == '\r')) password[--len] = '\0';

    ok = oxadmin_context_create3(argv[2], password, NULL, "UTF8", NULL, port, NULL, NULL, argv[1], &ctx, &rsp) ==
         OXADMIN_TRUE;
    /* The password buffer is cleared right after the login attempt, before anything is shown and
       before the early return on failure. */
    memset(password, 0, sizeof password);
    show("login", rsp);
    oxadmin_free(rsp);
    if (!ok) return 1;

    printf("logged in as %s to domain %s at %s:%u (management domain %s, code set %s)\n",
           oxadmin_context_getuserid(ctx), oxadmin_context_getdomainid(ctx), oxadmin_context_getmgmtsvrhost(ctx),
           oxadmin_context_getmgmtsvrport(ctx), oxadmin_context_getmgmtdomainid(ctx),
           oxadmin_context_getcodeset(ctx));

    ok = oxadmin_context_getuserreg(ctx, &registry, &rsp) == OXADMIN_TRUE;
    show("user registry query", rsp);
    oxadmin_free(rsp);
    /* registry is printed only when the query itself succeeded. */
    if (ok) printf("the server's user registry: %s\n", registry <= 4 ? registries[registry] : "?");

    /* The logout's response is shown, then the context handle is freed on its own. The exit status
       comes from the registry query, not from the logout. */
    oxadmin_context_delete(ctx, &rsp);
    show("logout", rsp);
    oxadmin_free(rsp);
    oxadmin_free(ctx);
    return ok ? 0 : 1;
}
