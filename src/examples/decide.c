/* One access decision from the domain's authorization servers: opens a decider from the
   application server's configuration file, asks whether a user may use a permission on one
   object, and prints the answer with its explanation.

   usage: decide CONFIG OBJECT [PERMISSION [USER]]   (permission "r"; no user: unauthenticated)
   exit status: 0 permitted, 1 denied, 2 no decider */
#include <oxadmin/decision.h>

#include <stdio.h>

static void show(const char* what, oxadmin_response rsp) {
    unsigned int i, n = oxadmin_response_getcount(rsp);
    for (i = 0; i < n; ++i) {
        char* text = oxadmin_response_getmessage(rsp, (int)i);
        unsigned int code = oxadmin_response_getcode(rsp, (int)i);
        if (code != 0) printf("%s: status 0x%08X: %s\n", what, code, text ? text : "");
        oxadmin_free(text);
    }
}

/* Each entry of the explanation whose values are texts, one line each. */
static void explain(azn_attrlist_h_t list) {
    unsigned int entries = 0, e;
    if (list == AZN_C_INVALID_HANDLE || azn_attrlist_get_num_entries(list, &entries) != AZN_S_COMPLETE) return;
    for (e = 0; e < entries; ++e) {
        char* name = NULL;
        char* value = NULL;
        if (azn_attrlist_get_entry_name(list, e, &name) != AZN_S_COMPLETE) continue;
        if (azn_attrlist_get_entry_string_value(list, name, 0, &value) == AZN_S_COMPLETE) printf("  %s: %s\n", name, value);
        azn_release_string(&value);
        azn_release_string(&name);
    }
}

int main(int argc, char** argv) {
    oxadmin_decider decider = NULL;
    oxadmin_decisions answer = NULL;
    oxadmin_response rsp = NULL;
    const char* permission = argc > 3 ? argv[3] : "r";
    const char* user = argc > 4 ? argv[4] : NULL;
    int permitted;

    if (argc < 3) {
        fprintf(stderr, "usage: %s CONFIG OBJECT [PERMISSION [USER]]\n", argv[0]);
        return 2;
    }
    if (!oxadmin_decider_open(argv[1], 0, &decider, &rsp)) {
        show("open", rsp);
        oxadmin_free(rsp);
        return 2;
    }
    oxadmin_free(rsp);

    /* No server answering still gives an answer: a denial. */
    oxadmin_decider_check(decider, user, argv[2], permission, NULL, 1, &answer, &rsp);
    show("check", rsp);
    oxadmin_free(rsp);
    permitted = oxadmin_decisions_result(answer, 0) == OXADMIN_ACCESS_PERMITTED;
    printf("%s %s %s: %s (status 0x%08X, generation %lld, %lld ms stale)\n", user ? user : "(unauthenticated)",
           permission, argv[2], permitted ? "permitted" : "denied", oxadmin_decisions_status(answer, 0),
           oxadmin_decisions_generation(answer), oxadmin_decisions_stale_ms(answer));
    explain(oxadmin_decisions_explanation(answer, 0));
    oxadmin_free(answer);

    oxadmin_decider_close(decider, &rsp);
    oxadmin_free(rsp);
    oxadmin_free(decider);
    return permitted ? 0 : 1;
}
