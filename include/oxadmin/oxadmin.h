/*
 * oxadmin.h - the C API of liboxadmin, the administration library of the Ravelin
 * access-management service.
 *
 * Contract (applies to every function below unless its section says otherwise):
 *
 * - Results. Operations return an oxadmin_boolean: OXADMIN_TRUE (1) or OXADMIN_FALSE (0), equal
 *   to the ok flag of the response they hand back through their last argument.
 * - Responses. When the response argument itself is NULL an operation returns OXADMIN_FALSE and
 *   does nothing else. Otherwise it always hands back a response, also on failure; read it with
 *   the oxadmin_response_* accessors and release it with oxadmin_free. A missing or invalid
 *   argument gives status 0x1005B38A; an operation the context's protocol does not support gives
 *   0x14C521AD.
 * - Ownership. Every context, response, object handle, string array, string in such an array and
 *   returned text belongs to the caller and is released with oxadmin_free (NULL is ignored).
 *   Pointers returned by the context getters point into the context and are not released.
 * - Code sets. A context is created for code set "UTF8" (strings are UTF-8) or "local" (strings
 *   are in the process's local code page, the codeset of the current LC_CTYPE locale). Text that
 *   cannot be represented in the target code set is replaced by '?' character by character.
 * - Threads. A context may be shared by threads for commands, which are sent one at a time.
 *   Creating, logging out and releasing a context must not overlap any other use of it.
 * - NULL arguments never crash: they are reported as 0x1005B38A.
 */
#ifndef OXADMIN_OXADMIN_H
#define OXADMIN_OXADMIN_H

#include <oxadmin/export.h>

#ifdef __cplusplus
#define OXADMIN_API extern "C" OXADMIN_EXPORT
#else
#define OXADMIN_API extern OXADMIN_EXPORT
#endif

/* ===== Version ============================================================================== */

/* The version of these headers; the shared library's soname changes with the major number. */
#define OXADMIN_VERSION_MAJOR 1
#define OXADMIN_VERSION_MINOR 0
#define OXADMIN_VERSION_PATCH 0
#define OXADMIN_VERSION_STRING "1.0.0"
/* major * 10000 + minor * 100 + patch, for #if comparisons. */
#define OXADMIN_VERSION_NUMBER (OXADMIN_VERSION_MAJOR * 10000 + OXADMIN_VERSION_MINOR * 100 + OXADMIN_VERSION_PATCH)

/* ===== Handles and constants ================================================================ */

typedef unsigned int oxadmin_boolean;
#define OXADMIN_TRUE 1u
#define OXADMIN_FALSE 0u

/* Status codes the library itself gives. */
#define OXADMIN_STATUS_INVALID_ARGUMENT 0x1005B38Au
#define OXADMIN_STATUS_NOT_SUPPORTED 0x14C521ADu

#ifdef __cplusplus
class OXCmdResponse;
struct soxadmin_context;
struct soxadmin_response;
#else
typedef struct OXCmdResponse OXCmdResponse;
typedef struct soxadmin_context soxadmin_context;
typedef struct soxadmin_response soxadmin_response;
#endif

/* A logged-in (or local) administration context. */
typedef struct soxadmin_context* oxadmin_context;
/* The outcome of one operation: status messages, an ok flag and a reason. */
typedef struct soxadmin_response* oxadmin_response;

/* Object handles: caller-owned snapshots of one record, released with oxadmin_free. */
typedef struct oxadmin_user_s* oxadmin_user;
typedef struct oxadmin_group_s* oxadmin_group;
typedef struct oxadmin_protobj_s* oxadmin_protobj;
typedef struct oxadmin_acl_s* oxadmin_acl;
typedef struct oxadmin_action_s* oxadmin_action;
typedef struct oxadmin_ssoweb_s* oxadmin_ssoweb;
typedef struct oxadmin_ssogroup_s* oxadmin_ssogroup;
typedef struct oxadmin_ssocred_s* oxadmin_ssocred;
typedef struct oxadmin_pop_s* oxadmin_pop;
typedef struct oxadmin_domain_s* oxadmin_domain;
typedef struct oxadmin_authzrule_s* oxadmin_authzrule;
typedef struct oxadmin_accessOutdata_s* oxadmin_accessOutdata;

/* Authorization attribute list handles (azn_attrlist_h_t) and their functions. */
#include <oxadmin/azn.h>

/* ===== Administration context ============================================================== */

/* Creates a context and logs in. configfile NULL: the installation's etc/rv.conf. serverhost
   NULL or "" and port 0 keep the configured server. domain NULL, "" or "/DomainLocal/" selects
   the configured local domain, "/DomainManagement/" the management domain (case ignored).
   codeset is "UTF8" or "local". A refused user id or password gives 0x1354A426. */
OXADMIN_API oxadmin_boolean oxadmin_context_create3(const char* userid, const char* password, const char* domain,
                                                    const char* codeset, const char* serverhost, unsigned int port,
                                                    const char* keyringfile, const char* keyringstashfile,
                                                    const char* configfile, oxadmin_context* ctx,
                                                    oxadmin_response* rsp);
/* create3 with code set "local"; keyringpassword and serverdn are not used. */
OXADMIN_API oxadmin_boolean oxadmin_context_create2(const char* keyringfile, const char* keyringstashfile,
                                                    const char* keyringpassword, const char* userid,
                                                    const char* password, const char* serverdn,
                                                    const char* serverhost, unsigned int port, const char* domain,
                                                    oxadmin_context* ctx, oxadmin_response* rsp);
/* create2 for the local domain. */
OXADMIN_API oxadmin_boolean oxadmin_context_create(const char* keyringfile, const char* keyringstashfile,
                                                   const char* keyringpassword, const char* userid,
                                                   const char* password, const char* serverdn, const char* serverhost,
                                                   unsigned int port, oxadmin_context* ctx, oxadmin_response* rsp);
/* create3 from the installation's configuration, code set "local". */
OXADMIN_API oxadmin_boolean oxadmin_context_createdefault2(const char* userid, const char* password,
                                                           const char* domain, oxadmin_context* ctx,
                                                           oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_context_createdefault(const char* userid, const char* password,
                                                          oxadmin_context* ctx, oxadmin_response* rsp);
/* A local context: carries out the local configuration commands (oxadmin_cfg_setport2 and the
   other functions that edit a configuration file) inside this process, with no management server
   and no login; every other command is answered with 0x14C521AD. It needs the installation's
   rv.conf; userid, password and domain serve only the trace and may be NULL. */
OXADMIN_API oxadmin_boolean oxadmin_context_createlocal(const char* userid, const char* password,
                                                        const char* domain, const char* codeset,
                                                        oxadmin_context* ctx, oxadmin_response* rsp);
/* Logs the context out. It stays allocated: release it with oxadmin_free afterwards. */
OXADMIN_API oxadmin_boolean oxadmin_context_delete(oxadmin_context ctx, oxadmin_response* rsp);
/* Sends every later command as the principal of a delegated credential (the bytes are copied and
   wiped when cleared or replaced). Length 0 gives 0x10652065. */
OXADMIN_API oxadmin_boolean oxadmin_context_setdelcred(oxadmin_context ctx, const unsigned char* pacValue,
                                                       unsigned int pacLength, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_context_cleardelcred(oxadmin_context ctx, oxadmin_response* rsp);
/* The server's user registry: 0 unknown, 1 LDAP, 2 Active Directory, 3 Keystone, 4 Active
   Directory with multiple domains. */
OXADMIN_API oxadmin_boolean oxadmin_context_getuserreg(oxadmin_context ctx, unsigned int* registry,
                                                       oxadmin_response* rsp);
/* Getters: pointers into the context (not released by the caller); NULL or 0 for NULL. */
OXADMIN_API const char* oxadmin_context_getmgmtsvrhost(oxadmin_context ctx);
OXADMIN_API unsigned int oxadmin_context_getmgmtsvrport(oxadmin_context ctx);
OXADMIN_API const char* oxadmin_context_getdomainid(oxadmin_context ctx);
OXADMIN_API const char* oxadmin_context_getmgmtdomainid(oxadmin_context ctx);
OXADMIN_API const char* oxadmin_context_getuserid(oxadmin_context ctx);
OXADMIN_API const char* oxadmin_context_getcodeset(oxadmin_context ctx);
/* 1 when the logged-in domain is the management domain (case ignored). */
OXADMIN_API oxadmin_boolean oxadmin_context_domainismanagement(oxadmin_context ctx);
#ifdef __cplusplus
/* 1 when a delegated credential is set. C++ linkage. */
OXADMIN_EXPORT oxadmin_boolean oxadmin_context_hasdelcred(soxadmin_context* ctx);
#endif

/* ===== Responses and returned memory ======================================================== */

/* 1 when the response's ok flag is set; 0 for NULL. */
OXADMIN_API oxadmin_boolean oxadmin_response_getok(oxadmin_response rsp);
/* Number of status messages; 0 for NULL. */
OXADMIN_API unsigned int oxadmin_response_getcount(oxadmin_response rsp);
/* 1 when the first message's status is one of the "reason" statuses, else 0. */
OXADMIN_API unsigned int oxadmin_response_getreason(oxadmin_response rsp);
/* Status code of message index (0 .. count-1); 0 outside that range or for NULL. */
OXADMIN_API unsigned int oxadmin_response_getcode(oxadmin_response rsp, int index);
/* Modifier of message index; 0 outside the range or for NULL. */
OXADMIN_API int oxadmin_response_getmodifier(oxadmin_response rsp, int index);
/* The message catalogue's text for the status of message index, in the response's code set,
   followed by the server's own detail in parentheses when it sent one (for example where a rule
   text fails to parse). The text is the caller's: release it with oxadmin_free. NULL outside the
   range or for NULL. */
OXADMIN_API char* oxadmin_response_getmessage(oxadmin_response rsp, int index);

/* Releases any block the library handed out (context, response, handle, array, string). */
OXADMIN_API void oxadmin_free(void* pointer);

/* ===== Tracing and diagnostics ============================================================= */

/* Writes "userid@domainid" of ctx into buffer (at most size-1 characters); returns buffer. */
OXADMIN_API char* oxadmin_ctx_dump_trace(char* buffer, int size, soxadmin_context* ctx);
/* Writes "[ 0X<status> <text> <modifier> ] " per message into buffer; returns buffer. */
OXADMIN_API char* oxadmin_rsp_dump_trace(char* buffer, int size, OXCmdResponse* rsp);
/* The strings joined by single blanks, in a new text released with free(); NULL when out of
   memory. */
OXADMIN_API char* oxadmin_list_dump_trace(const char** strings, int count);
/* Writes an attribute list's entries to the library's trace at level 9. */
OXADMIN_API void oxadmin_azn_attrlist_dump_svc(azn_attrlist_h_t attrlist, int subcomponent);
/* Writes a protected-object value's fields to the trace; 0 when it decoded, else an error code. */
OXADMIN_API unsigned long oxadmin_azn_attrlist_dump_pobj_svc(const azn_attr_value_t* value, int subcomponent);

/* ===== Users =================================================================================
 * Operations on the users of the secure domain. Text arguments are in the context's code set;
 * flags accept only 0 and 1. A user handle is a snapshot (released with oxadmin_free) whose texts
 * are in the context's code set and stay valid until it is released. Lists come back as a count
 * and an array of strings (each string and the array released with oxadmin_free); an empty list
 * is count 0 and a NULL array. Passwords never appear in trace output. */

/* Creates a user and its registry entry. groupid NULL or "": no group. ssouser 1: the user may
   hold single sign-on credentials. nopwdpolicy 1: pwd is exempt from the password policy. */
OXADMIN_API oxadmin_boolean oxadmin_user_create2(oxadmin_context ctx, const char* userid, const char* dn,
                                                 const char* cn, const char* sn, const char* pwd, const char* groupid,
                                                 oxadmin_boolean ssouser, oxadmin_boolean nopwdpolicy,
                                                 oxadmin_response* rsp);
/* create2 with groupsCount groups (each entry set; empty entries are skipped). */
OXADMIN_API oxadmin_boolean oxadmin_user_create3(oxadmin_context ctx, const char* userid, const char* dn,
                                                 const char* cn, const char* sn, const char* pwd,
                                                 unsigned int groupsCount, const char** grps, oxadmin_boolean ssouser,
                                                 oxadmin_boolean nopwdpolicy, oxadmin_response* rsp);
/* Makes an existing registry entry (dn) a user; groupid NULL or "": no group. */
OXADMIN_API oxadmin_boolean oxadmin_user_import2(oxadmin_context ctx, const char* userid, const char* dn,
                                                 const char* groupid, oxadmin_boolean ssouser, oxadmin_response* rsp);
/* Deletes a user; registry 1 also removes its registry entry. */
OXADMIN_API oxadmin_boolean oxadmin_user_delete2(oxadmin_context ctx, const char* userid, oxadmin_boolean registry,
                                                 oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_user_setdescription(oxadmin_context ctx, const char* userid,
                                                        const char* description, oxadmin_response* rsp);
/* The server applies the password policy to the new password. */
OXADMIN_API oxadmin_boolean oxadmin_user_setpassword(oxadmin_context ctx, const char* userid, const char* password,
                                                     oxadmin_response* rsp);
/* authmech: 0 DCE, 1 LDAP; anything else is an invalid argument. */
OXADMIN_API oxadmin_boolean oxadmin_user_setauthmech(oxadmin_context ctx, const char* userid, unsigned int authmech,
                                                     oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_user_setaccountvalid(oxadmin_context ctx, const char* userid,
                                                         oxadmin_boolean valid, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_user_setpasswordvalid(oxadmin_context ctx, const char* userid,
                                                          oxadmin_boolean valid, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_user_setssouser(oxadmin_context ctx, const char* userid, oxadmin_boolean ssouser,
                                                    oxadmin_response* rsp);
/* Reads a user by id (or by distinguished name) into *user; *user stays NULL unless the result is
   OXADMIN_TRUE. */
OXADMIN_API oxadmin_boolean oxadmin_user_get(oxadmin_context ctx, const char* userid, oxadmin_user* user,
                                             oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_user_getbydn(oxadmin_context ctx, const char* dn, oxadmin_user* user,
                                                 oxadmin_response* rsp);
/* Lists the ids (or distinguished names) of the users matching pattern; the server interprets
   the pattern and maxreturn. */
OXADMIN_API oxadmin_boolean oxadmin_user_list(oxadmin_context ctx, const char* pattern, unsigned int maxreturn,
                                              unsigned int* count, char*** userids, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_user_listbydn(oxadmin_context ctx, const char* pattern, unsigned int maxreturn,
                                                  unsigned int* count, char*** dns, oxadmin_response* rsp);
/* The ids of the groups the user belongs to. */
OXADMIN_API oxadmin_boolean oxadmin_user_getmemberships(oxadmin_context ctx, const char* userid, unsigned int* count,
                                                        char*** groupids, oxadmin_response* rsp);
/* Accessors of a user handle: texts point into the handle; NULL (or 0) for a NULL handle. */
OXADMIN_API const char* oxadmin_user_getid(oxadmin_user user);
OXADMIN_API const char* oxadmin_user_getdescription(oxadmin_user user);
OXADMIN_API const char* oxadmin_user_getdn(oxadmin_user user);
OXADMIN_API const char* oxadmin_user_getcn(oxadmin_user user);
OXADMIN_API const char* oxadmin_user_getsn(oxadmin_user user);
OXADMIN_API oxadmin_boolean oxadmin_user_getaccountvalid(oxadmin_user user);
OXADMIN_API oxadmin_boolean oxadmin_user_getpasswordvalid(oxadmin_user user);
OXADMIN_API oxadmin_boolean oxadmin_user_getssouser(oxadmin_user user);
/* 1 (LDAP) when the user's mechanism names LDAP, else 0 (DCE). */
OXADMIN_API unsigned int oxadmin_user_getauthmech(oxadmin_user user);

/* ===== Groups ================================================================================
 * Operations on the groups of the secure domain, with the conventions of the user section. */

/* Creates a group and its registry entry; group_container NULL: the registry's default. */
OXADMIN_API oxadmin_boolean oxadmin_group_create2(oxadmin_context ctx, const char* groupid, const char* dn,
                                                  const char* cn, const char* group_container, oxadmin_response* rsp);
/* Makes an existing registry entry (dn) a group. */
OXADMIN_API oxadmin_boolean oxadmin_group_import2(oxadmin_context ctx, const char* groupid, const char* dn,
                                                  const char* group_container, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_group_setdescription(oxadmin_context ctx, const char* groupid,
                                                         const char* description, oxadmin_response* rsp);
/* Adds (removes) userCount users, userCount > 0, every entry set. */
OXADMIN_API oxadmin_boolean oxadmin_group_addmembers(oxadmin_context ctx, const char* groupid, unsigned int userCount,
                                                     const char** users, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_group_removemembers(oxadmin_context ctx, const char* groupid,
                                                        unsigned int userCount, const char** users,
                                                        oxadmin_response* rsp);
/* Adds one user; a user who is already a member is a success with an empty response. */
OXADMIN_API oxadmin_boolean oxadmin_group_addmember(oxadmin_context ctx, const char* groupid, const char* userid,
                                                    oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_group_removemember(oxadmin_context ctx, const char* groupid, const char* userid,
                                                       oxadmin_response* rsp);
/* Deletes a group; registry 1 also removes its registry entry. */
OXADMIN_API oxadmin_boolean oxadmin_group_delete2(oxadmin_context ctx, const char* groupid, oxadmin_boolean registry,
                                                  oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_group_get(oxadmin_context ctx, const char* groupid, oxadmin_group* group,
                                              oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_group_getbydn(oxadmin_context ctx, const char* dn, oxadmin_group* group,
                                                  oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_group_list(oxadmin_context ctx, const char* pattern, unsigned int maxreturn,
                                               unsigned int* count, char*** groupids, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_group_listbydn(oxadmin_context ctx, const char* pattern, unsigned int maxreturn,
                                                   unsigned int* count, char*** dns, oxadmin_response* rsp);
/* The ids of the group's members. */
OXADMIN_API oxadmin_boolean oxadmin_group_getmembers(oxadmin_context ctx, const char* groupid, unsigned int* count,
                                                     char*** userids, oxadmin_response* rsp);
/* Accessors of a group handle; NULL for a NULL handle. */
OXADMIN_API const char* oxadmin_group_getid(oxadmin_group group);
OXADMIN_API const char* oxadmin_group_getdescription(oxadmin_group group);
OXADMIN_API const char* oxadmin_group_getdn(oxadmin_group group);
OXADMIN_API const char* oxadmin_group_getcn(oxadmin_group group);

/* ===== Account and password policy ===========================================================
 * Eleven policies, each readable and writable globally (oxadmin_context_set<key>/_get<key>) and
 * per user (oxadmin_user_set<key>/_get<key>, where an empty userid means the global value).
 * Setters take the values and unset (1: remove the value at that level; wins over every other
 * argument). Getters report the values and unset (1: no value at that level, values 0). Flags
 * accept only 0 and 1.
 *   minpwdlen        length (>= 1, checked even with unset 1)
 *   maxpwdage        seconds
 *   accexpdate       seconds since 1970 (now .. 2082779999), unlimited (1: never expires)
 *   maxlgnfails      failed logins allowed
 *   maxconcurwebsess sessions (> 0 unless a flag is set), displace (1: displace a session; wins
 *                    over unlimited), unlimited
 *   disabletimeint   seconds an account stays disabled after too many failures, disable (1:
 *                    until reset; seconds 0 reads back as disable 1)
 *   maxpwdrepchars, minpwdalphas, minpwdnonalphas   character counts
 *   pwdspaces        allowed (1: passwords may contain spaces)
 *   todaccess        days (mask 0..127: 0x01 Sunday .. 0x40 Saturday), start <= end (minutes
 *                    after midnight, <= 1439), reference (0 local time, 1 UTC); the getter leaves
 *                    the four values as they were when none is set
 * An account expiry outside its range gives 0x14C52FEB and 0 sessions 0x14C52B60; nothing is
 * sent then. */

OXADMIN_API oxadmin_boolean oxadmin_context_setminpwdlen(oxadmin_context ctx, unsigned int length, unsigned int unset,
                                                         oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_context_getminpwdlen(oxadmin_context ctx, unsigned int* length,
                                                         unsigned int* unset, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_context_setmaxpwdage(oxadmin_context ctx, unsigned int seconds,
                                                         unsigned int unset, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_context_getmaxpwdage(oxadmin_context ctx, unsigned int* seconds,
                                                         unsigned int* unset, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_context_setaccexpdate(oxadmin_context ctx, unsigned int seconds,
                                                          unsigned int unlimited, unsigned int unset,
                                                          oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_context_getaccexpdate(oxadmin_context ctx, unsigned int* seconds,
                                                          unsigned int* unlimited, unsigned int* unset,
                                                          oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_context_setmaxlgnfails(oxadmin_context ctx, unsigned int failures,
                                                           unsigned int unset, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_context_getmaxlgnfails(oxadmin_context ctx, unsigned int* failures,
                                                           unsigned int* unset, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_context_setmaxconcurwebsess(oxadmin_context ctx, unsigned int sessions,
                                                                unsigned int displace, unsigned int unlimited,
                                                                unsigned int unset, oxadmin_response* rsp);
/* Note the order: sessions, unset, displace, unlimited. */
OXADMIN_API oxadmin_boolean oxadmin_context_getmaxconcurwebsess(oxadmin_context ctx, unsigned int* sessions,
                                                                unsigned int* unset, unsigned int* displace,
                                                                unsigned int* unlimited, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_context_setdisabletimeint(oxadmin_context ctx, unsigned int seconds,
                                                              unsigned int disable, unsigned int unset,
                                                              oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_context_getdisabletimeint(oxadmin_context ctx, unsigned int* seconds,
                                                              unsigned int* disable, unsigned int* unset,
                                                              oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_context_setmaxpwdrepchars(oxadmin_context ctx, unsigned int chars,
                                                              unsigned int unset, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_context_getmaxpwdrepchars(oxadmin_context ctx, unsigned int* chars,
                                                              unsigned int* unset, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_context_setminpwdalphas(oxadmin_context ctx, unsigned int chars,
                                                            unsigned int unset, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_context_getminpwdalphas(oxadmin_context ctx, unsigned int* chars,
                                                            unsigned int* unset, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_context_setminpwdnonalphas(oxadmin_context ctx, unsigned int chars,
                                                               unsigned int unset, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_context_getminpwdnonalphas(oxadmin_context ctx, unsigned int* chars,
                                                               unsigned int* unset, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_context_setpwdspaces(oxadmin_context ctx, unsigned int allowed,
                                                         unsigned int unset, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_context_getpwdspaces(oxadmin_context ctx, unsigned int* allowed,
                                                         unsigned int* unset, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_context_settodaccess(oxadmin_context ctx, unsigned int days, unsigned int start,
                                                         unsigned int end, unsigned int reference, unsigned int unset,
                                                         oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_context_gettodaccess(oxadmin_context ctx, unsigned int* days, unsigned int* start,
                                                         unsigned int* end, unsigned int* reference,
                                                         unsigned int* unset, oxadmin_response* rsp);

OXADMIN_API oxadmin_boolean oxadmin_user_setminpwdlen(oxadmin_context ctx, const char* userid, unsigned int length,
                                                      unsigned int unset, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_user_getminpwdlen(oxadmin_context ctx, const char* userid, unsigned int* length,
                                                      unsigned int* unset, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_user_setmaxpwdage(oxadmin_context ctx, const char* userid, unsigned int seconds,
                                                      unsigned int unset, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_user_getmaxpwdage(oxadmin_context ctx, const char* userid, unsigned int* seconds,
                                                      unsigned int* unset, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_user_setaccexpdate(oxadmin_context ctx, const char* userid, unsigned int seconds,
                                                       unsigned int unlimited, unsigned int unset,
                                                       oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_user_getaccexpdate(oxadmin_context ctx, const char* userid, unsigned int* seconds,
                                                       unsigned int* unlimited, unsigned int* unset,
                                                       oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_user_setmaxlgnfails(oxadmin_context ctx, const char* userid,
                                                        unsigned int failures, unsigned int unset,
                                                        oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_user_getmaxlgnfails(oxadmin_context ctx, const char* userid,
                                                        unsigned int* failures, unsigned int* unset,
                                                        oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_user_setmaxconcurwebsess(oxadmin_context ctx, const char* userid,
                                                             unsigned int sessions, unsigned int displace,
                                                             unsigned int unlimited, unsigned int unset,
                                                             oxadmin_response* rsp);
/* Note the order: sessions, unset, displace, unlimited. */
OXADMIN_API oxadmin_boolean oxadmin_user_getmaxconcurwebsess(oxadmin_context ctx, const char* userid,
                                                             unsigned int* sessions, unsigned int* unset,
                                                             unsigned int* displace, unsigned int* unlimited,
                                                             oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_user_setdisabletimeint(oxadmin_context ctx, const char* userid,
                                                           unsigned int seconds, unsigned int disable,
                                                           unsigned int unset, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_user_getdisabletimeint(oxadmin_context ctx, const char* userid,
                                                           unsigned int* seconds, unsigned int* disable,
                                                           unsigned int* unset, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_user_setmaxpwdrepchars(oxadmin_context ctx, const char* userid,
                                                           unsigned int chars, unsigned int unset,
                                                           oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_user_getmaxpwdrepchars(oxadmin_context ctx, const char* userid,
                                                           unsigned int* chars, unsigned int* unset,
                                                           oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_user_setminpwdalphas(oxadmin_context ctx, const char* userid, unsigned int chars,
                                                         unsigned int unset, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_user_getminpwdalphas(oxadmin_context ctx, const char* userid, unsigned int* chars,
                                                         unsigned int* unset, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_user_setminpwdnonalphas(oxadmin_context ctx, const char* userid,
                                                            unsigned int chars, unsigned int unset,
                                                            oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_user_getminpwdnonalphas(oxadmin_context ctx, const char* userid,
                                                            unsigned int* chars, unsigned int* unset,
                                                            oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_user_setpwdspaces(oxadmin_context ctx, const char* userid, unsigned int allowed,
                                                      unsigned int unset, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_user_getpwdspaces(oxadmin_context ctx, const char* userid, unsigned int* allowed,
                                                      unsigned int* unset, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_user_settodaccess(oxadmin_context ctx, const char* userid, unsigned int days,
                                                      unsigned int start, unsigned int end, unsigned int reference,
                                                      unsigned int unset, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_user_gettodaccess(oxadmin_context ctx, const char* userid, unsigned int* days,
                                                      unsigned int* start, unsigned int* end, unsigned int* reference,
                                                      unsigned int* unset, oxadmin_response* rsp);

/* ===== ACLs ==================================================================================
 * An ACL grants permission strings to users, groups, any other authenticated principal and the
 * unauthenticated principal, and carries extended attributes (named lists of texts). The set and
 * remove functions read the ACL, change the entry and write the whole ACL back; the server refuses
 * the write when the ACL changed in between (read it again and retry). Entry ids are compared
 * byte for byte (case matters); permission strings are passed through unchanged. An oxadmin_acl
 * is a snapshot: it does not change when the server's ACL does. */

OXADMIN_API oxadmin_boolean oxadmin_acl_create(oxadmin_context ctx, const char* aclid, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_acl_delete(oxadmin_context ctx, const char* aclid, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_acl_list(oxadmin_context ctx, unsigned int* count, char*** aclids,
                                             oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_acl_get(oxadmin_context ctx, const char* aclid, oxadmin_acl* acl,
                                            oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_acl_setdescription(oxadmin_context ctx, const char* aclid,
                                                       const char* description, oxadmin_response* rsp);
/* Sets an entry's permission string; an existing entry is replaced and moves to the end. */
OXADMIN_API oxadmin_boolean oxadmin_acl_setuser(oxadmin_context ctx, const char* aclid, const char* userid,
                                                const char* actions, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_acl_setgroup(oxadmin_context ctx, const char* aclid, const char* groupid,
                                                 const char* actions, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_acl_setanyother(oxadmin_context ctx, const char* aclid, const char* actions,
                                                    oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_acl_setunauth(oxadmin_context ctx, const char* aclid, const char* actions,
                                                  oxadmin_response* rsp);
/* Removing an entry that does not exist succeeds and writes nothing. */
OXADMIN_API oxadmin_boolean oxadmin_acl_removeuser(oxadmin_context ctx, const char* aclid, const char* userid,
                                                   oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_acl_removegroup(oxadmin_context ctx, const char* aclid, const char* groupid,
                                                    oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_acl_removeanyother(oxadmin_context ctx, const char* aclid,
                                                       oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_acl_removeunauth(oxadmin_context ctx, const char* aclid, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_acl_attrput(oxadmin_context ctx, const char* aclid, const char* attr_key,
                                                const char* attr_value, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_acl_attrdelkey(oxadmin_context ctx, const char* aclid, const char* attr_key,
                                                   oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_acl_attrdelval(oxadmin_context ctx, const char* aclid, const char* attr_key,
                                                   const char* attr_value, oxadmin_response* rsp);
/* Local readers of a handle (no server traffic). Texts are borrowed from the handle; the
   permission strings of the get functions are new copies the caller releases; NULL when there is
   no such entry or no handle. */
OXADMIN_API const char* oxadmin_acl_getid(oxadmin_acl acl);
OXADMIN_API const char* oxadmin_acl_getdescription(oxadmin_acl acl);
OXADMIN_API oxadmin_boolean oxadmin_acl_listusers(oxadmin_acl acl, unsigned int* count, char*** userids);
OXADMIN_API oxadmin_boolean oxadmin_acl_listgroups(oxadmin_acl acl, unsigned int* count, char*** groupids);
OXADMIN_API char* oxadmin_acl_getuser(oxadmin_acl acl, const char* userid);
OXADMIN_API char* oxadmin_acl_getgroup(oxadmin_acl acl, const char* groupid);
OXADMIN_API char* oxadmin_acl_getanyother(oxadmin_acl acl);
OXADMIN_API char* oxadmin_acl_getunauth(oxadmin_acl acl);
OXADMIN_API oxadmin_boolean oxadmin_acl_attrlist(oxadmin_acl acl, unsigned int* count, char*** attr_list);
OXADMIN_API oxadmin_boolean oxadmin_acl_attrget(oxadmin_acl acl, const char* attr_key, unsigned int* count,
                                                char*** attr_value);

/* ===== Protected object policies =============================================================
 * A POP carries a description, a warning mode, an audit level (0..15), a quality of protection
 * ("none", "integrity", "privacy"), a time-of-day window, a table of networks with the
 * authentication level each requires (level 1000 forbids access; entry 0 is every other network)
 * and extended attributes. The set functions read the POP, change one setting and write the whole
 * POP back; the server refuses the write when the POP changed in between. */

#define OXADMIN_POP_FORBIDDEN 1000u

OXADMIN_API oxadmin_boolean oxadmin_pop_create(oxadmin_context ctx, const char* popid, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_pop_delete(oxadmin_context ctx, const char* popid, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_pop_list(oxadmin_context ctx, unsigned int* count, char*** popids,
                                             oxadmin_response* rsp);
/* The objects the POP is attached to. */
OXADMIN_API oxadmin_boolean oxadmin_pop_find(oxadmin_context ctx, const char* popid, unsigned int* count,
                                             char*** objids, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_pop_attach(oxadmin_context ctx, const char* popid, const char* objid,
                                               oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_pop_detach(oxadmin_context ctx, const char* objid, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_pop_get(oxadmin_context ctx, const char* popid, oxadmin_pop* pop,
                                            oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_pop_setdescription(oxadmin_context ctx, const char* popid,
                                                       const char* description, oxadmin_response* rsp);
/* warn_mode is 0 or 1. */
OXADMIN_API oxadmin_boolean oxadmin_pop_setwarnmode(oxadmin_context ctx, const char* popid, oxadmin_boolean warn_mode,
                                                    oxadmin_response* rsp);
/* audit_level 0..15. */
OXADMIN_API oxadmin_boolean oxadmin_pop_setauditlevel(oxadmin_context ctx, const char* popid,
                                                      unsigned int audit_level, oxadmin_response* rsp);
/* qop_level exactly "none", "integrity" or "privacy" (lower case). */
OXADMIN_API oxadmin_boolean oxadmin_pop_setqop(oxadmin_context ctx, const char* popid, const char* qop_level,
                                               oxadmin_response* rsp);
/* days: a 7-bit day mask (0..127); start and end in minutes after midnight (0..1439, end not
   before start); reference 0 or 1. */
OXADMIN_API oxadmin_boolean oxadmin_pop_settod(oxadmin_context ctx, const char* popid, unsigned int days,
                                               unsigned int start, unsigned int end, unsigned int reference,
                                               oxadmin_response* rsp);
/* The level every network without an entry of its own requires. */
OXADMIN_API oxadmin_boolean oxadmin_pop_setanyothernw(oxadmin_context ctx, const char* popid, unsigned int level,
                                                      oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_pop_setanyothernw2(oxadmin_context ctx, const char* popid, unsigned int level,
                                                       oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_pop_setanyothernw_forbidden(oxadmin_context ctx, const char* popid,
                                                                oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_pop_setanyothernw_forbidden2(oxadmin_context ctx, const char* popid,
                                                                 oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_pop_getanyothernw2(oxadmin_context ctx, const char* popid, unsigned int* level,
                                                       oxadmin_response* rsp);
/* Adds a network (IPv4 or IPv6 address and mask texts; the masked address is stored). A network
   already in the table keeps its level. Both addresses zero: sets the any-other level instead. */
OXADMIN_API oxadmin_boolean oxadmin_pop_setipauth2(oxadmin_context ctx, const char* popid, const char* network,
                                                   const char* netmask, unsigned int authMethod,
                                                   oxadmin_response* rsp);
/* The same for IPv4 addresses given as 32-bit values holding the four bytes in memory order. */
OXADMIN_API oxadmin_boolean oxadmin_pop_setipauth(oxadmin_context ctx, const char* popid, unsigned int network,
                                                  unsigned int netmask, unsigned int authMethod,
                                                  oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_pop_setipauth_forbidden2(oxadmin_context ctx, const char* popid,
                                                             const char* network, const char* netmask,
                                                             oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_pop_setipauth_forbidden(oxadmin_context ctx, const char* popid,
                                                            unsigned int network, unsigned int netmask,
                                                            oxadmin_response* rsp);
/* Removing a network that is not in the table succeeds and writes nothing. */
OXADMIN_API oxadmin_boolean oxadmin_pop_removeipauth2(oxadmin_context ctx, const char* popid, const char* network,
                                                      const char* netmask, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_pop_removeipauth(oxadmin_context ctx, const char* popid, const char* network,
                                                     const char* netmask, oxadmin_response* rsp);
/* The network entries (without the any-other entry): count, and three caller-owned arrays of
   count entries (NULL when count is 0). */
OXADMIN_API oxadmin_boolean oxadmin_pop_getipauth2(oxadmin_context ctx, const char* popid, unsigned int* count,
                                                   char*** networks, char*** netmasks, unsigned int** authMethods,
                                                   oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_pop_attrput(oxadmin_context ctx, const char* popid, const char* attr_key,
                                                const char* attr_value, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_pop_attrdelkey(oxadmin_context ctx, const char* popid, const char* attr_key,
                                                   oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_pop_attrdelval(oxadmin_context ctx, const char* popid, const char* attr_key,
                                                   const char* attr_value, oxadmin_response* rsp);
/* Local readers of a handle. getqop returns a constant text ("none", "integrity", "privacy") or
   NULL; gettod reports start and end in minutes. getipauth reads the IPv4-only table (32-bit
   values) into caller-owned arrays. */
OXADMIN_API const char* oxadmin_pop_getid(oxadmin_pop pop);
OXADMIN_API const char* oxadmin_pop_getdescription(oxadmin_pop pop);
OXADMIN_API oxadmin_boolean oxadmin_pop_getwarnmode(oxadmin_pop pop);
OXADMIN_API unsigned int oxadmin_pop_getauditlevel(oxadmin_pop pop);
OXADMIN_API const char* oxadmin_pop_getqop(oxadmin_pop pop);
OXADMIN_API oxadmin_boolean oxadmin_pop_gettod(oxadmin_pop pop, unsigned int* days, unsigned int* start,
                                               unsigned int* end, unsigned int* reference);
OXADMIN_API oxadmin_boolean oxadmin_pop_getanyothernw(oxadmin_pop pop, unsigned int* level);
OXADMIN_API oxadmin_boolean oxadmin_pop_getipauth(oxadmin_pop pop, unsigned int* count, unsigned int** networks,
                                                  unsigned int** netmasks, unsigned int** authMethods);
OXADMIN_API oxadmin_boolean oxadmin_pop_attrlist(oxadmin_pop pop, unsigned int* count, char*** attr_list);
OXADMIN_API oxadmin_boolean oxadmin_pop_attrget(oxadmin_pop pop, const char* attr_key, unsigned int* count,
                                                char*** attr_value);

/* ===== Actions and action groups =============================================================
 * Actions are the letters of permission strings; each belongs to an action group, "primary" when
 * no group is named (NULL or ""). */

OXADMIN_API oxadmin_boolean oxadmin_action_create(oxadmin_context ctx, const char* actionid,
                                                  const char* description, const char* type, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_action_create_in_group(oxadmin_context ctx, const char* actionid,
                                                           const char* description, const char* type,
                                                           const char* groupname, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_action_delete(oxadmin_context ctx, const char* actionid, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_action_delete_from_group(oxadmin_context ctx, const char* actionid,
                                                             const char* groupname, oxadmin_response* rsp);
/* The actions of the primary group (or of groupname) as handles in a caller-owned array of
   count entries (NULL when count is 0); release each handle and the array with oxadmin_free. */
OXADMIN_API oxadmin_boolean oxadmin_action_list(oxadmin_context ctx, unsigned int* count, oxadmin_action** actions,
                                                oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_action_list_in_group(oxadmin_context ctx, const char* groupname,
                                                         unsigned int* count, oxadmin_action** actions,
                                                         oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_action_group_create(oxadmin_context ctx, const char* groupname,
                                                        oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_action_group_delete(oxadmin_context ctx, const char* groupname,
                                                        oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_action_group_list(oxadmin_context ctx, unsigned int* count, char*** groupnames,
                                                      oxadmin_response* rsp);
/* Borrowed from the handle; NULL for NULL. getid is UTF-8, the others in the context's code set. */
OXADMIN_API const char* oxadmin_action_getid(oxadmin_action action);
OXADMIN_API const char* oxadmin_action_getdescription(oxadmin_action action);
OXADMIN_API const char* oxadmin_action_gettype(oxadmin_action action);

/* ===== Authorization rules ===================================================================
 * A rule is a named text in the server's rule language (docs/authorization.md) with a
 * description and the reason reported when it refuses access. The server refuses a text that does
 * not parse and says where. */

/* ruledesc and failreason may be NULL (empty). */
OXADMIN_API oxadmin_boolean oxadmin_authzrule_create(oxadmin_context ctx, const char* ruleid, const char* ruledesc,
                                                     const char* ruletext, const char* failreason,
                                                     oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_authzrule_delete(oxadmin_context ctx, const char* ruleid, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_authzrule_list(oxadmin_context ctx, unsigned int* count, char*** ruleids,
                                                   oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_authzrule_get(oxadmin_context ctx, const char* ruleid, oxadmin_authzrule* rule,
                                                  oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_authzrule_setdescription(oxadmin_context ctx, const char* ruleid,
                                                             const char* description, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_authzrule_setruletext(oxadmin_context ctx, const char* ruleid,
                                                          const char* ruletext, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_authzrule_setfailreason(oxadmin_context ctx, const char* ruleid,
                                                            const char* failreason, oxadmin_response* rsp);
/* Borrowed from the handle; NULL for NULL. */
OXADMIN_API const char* oxadmin_authzrule_getid(oxadmin_authzrule rule);
OXADMIN_API const char* oxadmin_authzrule_getdescription(oxadmin_authzrule rule);
OXADMIN_API const char* oxadmin_authzrule_getruletext(oxadmin_authzrule rule);
OXADMIN_API const char* oxadmin_authzrule_getfailreason(oxadmin_authzrule rule);

/* ===== Object spaces and protected objects ===================================================
 * The server keeps a tree of protected objects named like paths ("/Space/dir/page"); an object
 * space is the root of a subtree. An object may have an ACL, a POP and a rule attached; what
 * applies to it (the effective ACL, POP and rule, and the extended attributes) is its own or, when
 * it has none, its nearest ancestor's. Type codes are passed through uninterpreted. The optional
 * attribute lists (indata, outdata) are authorization attribute-list handles for the server's
 * plug-ins; NULL for none. */

OXADMIN_API oxadmin_boolean oxadmin_objectspace_create(oxadmin_context ctx, const char* objspaceid, unsigned int type,
                                                       const char* description, oxadmin_response* rsp);
/* Deletes the object space and every object in it. */
OXADMIN_API oxadmin_boolean oxadmin_objectspace_delete(oxadmin_context ctx, const char* objspaceid,
                                                       oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_objectspace_list(oxadmin_context ctx, unsigned int* count, char*** objspaces,
                                                     oxadmin_response* rsp);
/* Creates a policy-attachable object. */
OXADMIN_API oxadmin_boolean oxadmin_protobj_create(oxadmin_context ctx, const char* objid, unsigned int type,
                                                   const char* description, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_protobj_delete(oxadmin_context ctx, const char* objid, oxadmin_response* rsp);
/* Renames an object; its subtree moves with it. */
OXADMIN_API oxadmin_boolean oxadmin_protobj_setname(oxadmin_context ctx, const char* old_objid, const char* new_objid,
                                                    oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_protobj_setdesc(oxadmin_context ctx, const char* objid, const char* description,
                                                    oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_protobj_settype(oxadmin_context ctx, const char* objid, unsigned int type,
                                                    oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_protobj_setpolicyattachable(oxadmin_context ctx, const char* objid,
                                                                oxadmin_boolean flag, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_protobj_attrput(oxadmin_context ctx, const char* objid, const char* attr_key,
                                                    const char* attr_value, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_protobj_attrdelkey(oxadmin_context ctx, const char* objid, const char* attr_key,
                                                       oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_protobj_attrdelval(oxadmin_context ctx, const char* objid, const char* attr_key,
                                                       const char* attr_value, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_protobj_attachacl(oxadmin_context ctx, const char* objid, const char* aclid,
                                                      oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_protobj_detachacl(oxadmin_context ctx, const char* objid, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_protobj_attachauthzrule(oxadmin_context ctx, const char* objid,
                                                            const char* authzruleid, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_protobj_detachauthzrule(oxadmin_context ctx, const char* objid,
                                                            oxadmin_response* rsp);
/* *exists: 1 when the object exists (one trailing "/" is ignored). */
OXADMIN_API oxadmin_boolean oxadmin_protobj_exists(oxadmin_context ctx, const char* objid, oxadmin_boolean* exists,
                                                   oxadmin_response* rsp);
/* The objects an ACL or a rule is attached to. */
OXADMIN_API oxadmin_boolean oxadmin_protobj_listbyacl(oxadmin_context ctx, const char* aclid, unsigned int* count,
                                                      char*** objids, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_protobj_listbyauthzrule(oxadmin_context ctx, const char* authzruleid,
                                                            unsigned int* count, char*** objids,
                                                            oxadmin_response* rsp);
/* The children of objid by full name (sorted), with the plug-ins' result strings. */
OXADMIN_API oxadmin_boolean oxadmin_protobj_list3(oxadmin_context ctx, const char* objid, azn_attrlist_h_t* indata,
                                                  unsigned int* objcount, char*** objs, azn_attrlist_h_t* outdata,
                                                  unsigned int* resultcount, char*** results, oxadmin_response* rsp);
/* The children of objid by their last path component. */
OXADMIN_API oxadmin_boolean oxadmin_protobj_list2(oxadmin_context ctx, const char* objid, unsigned int* count,
                                                  char*** objs, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_protobj_get3(oxadmin_context ctx, const char* objid, azn_attrlist_h_t* indata,
                                                 oxadmin_protobj* obj, azn_attrlist_h_t* outdata,
                                                 unsigned int* resultcount, char*** results, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_protobj_get2(oxadmin_context ctx, const char* objid, azn_attrlist_h_t* indata,
                                                 oxadmin_protobj* obj, azn_attrlist_h_t* outdata,
                                                 unsigned int* resultcount, char*** results, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_protobj_get(oxadmin_context ctx, const char* objid, oxadmin_protobj* obj,
                                                oxadmin_response* rsp);
/* Local readers of a handle. Names are borrowed; getacl, getpop and getauthzrule return new
   handles of the attached (not inherited) ACL, POP and rule, or NULL. attrlist/attrget read the
   object's own attributes (attrlist fails and attrget gives none when they are inherited);
   effattrlist/effattrget the effective ones, and effattrlist returns the name of the object they
   come from. */
OXADMIN_API const char* oxadmin_protobj_getid(oxadmin_protobj obj);
OXADMIN_API const char* oxadmin_protobj_getdesc(oxadmin_protobj obj);
OXADMIN_API unsigned int oxadmin_protobj_gettype(oxadmin_protobj obj);
OXADMIN_API oxadmin_boolean oxadmin_protobj_getpolicyattachable(oxadmin_protobj obj);
OXADMIN_API const char* oxadmin_protobj_getaclid(oxadmin_protobj obj);
OXADMIN_API const char* oxadmin_protobj_getpopid(oxadmin_protobj obj);
OXADMIN_API const char* oxadmin_protobj_getauthzruleid(oxadmin_protobj obj);
OXADMIN_API const char* oxadmin_protobj_geteffaclid(oxadmin_protobj obj);
OXADMIN_API const char* oxadmin_protobj_geteffpopid(oxadmin_protobj obj);
OXADMIN_API const char* oxadmin_protobj_geteffauthzruleid(oxadmin_protobj obj);
OXADMIN_API oxadmin_acl oxadmin_protobj_getacl(oxadmin_protobj obj);
OXADMIN_API oxadmin_pop oxadmin_protobj_getpop(oxadmin_protobj obj);
OXADMIN_API oxadmin_authzrule oxadmin_protobj_getauthzrule(oxadmin_protobj obj);
OXADMIN_API oxadmin_boolean oxadmin_protobj_attrlist(oxadmin_protobj obj, unsigned int* count, char*** attr_list);
OXADMIN_API oxadmin_boolean oxadmin_protobj_attrget(oxadmin_protobj obj, const char* attr_key, unsigned int* count,
                                                    char*** attr_value);
OXADMIN_API const char* oxadmin_protobj_effattrlist(oxadmin_protobj obj, unsigned int* count, char*** attr_list);
OXADMIN_API oxadmin_boolean oxadmin_protobj_effattrget(oxadmin_protobj obj, const char* effattr_key,
                                                       unsigned int* count, char*** attr_value);

/* ===== Access checks =========================================================================
 * Asks the server whether the logged-in principal (or the delegated credential) may use a
 * permission on each of count objects. appcontext may be NULL, and so may any of its entries.
 * *outdata receives a caller-owned array of count results in request order (release each and
 * the array with oxadmin_free). */

OXADMIN_API oxadmin_boolean oxadmin_protobj_multiaccess(oxadmin_context ctx, const char** objids,
                                                        const char** permissions, azn_attrlist_h_t** appcontext,
                                                        oxadmin_accessOutdata** outdata, int count,
                                                        oxadmin_response* rsp);
/* The same checks decided for the user user_id instead of the caller, as a password login of that
 * user from no known address would be decided (a POP's network levels give the any-other
 * network's level), to see why a user is refused. For administrators; an unknown user fails with
 * status 0x14C012F7, the id in its message. */
OXADMIN_API oxadmin_boolean oxadmin_protobj_multiaccessas(oxadmin_context ctx, const char* user_id,
                                                          const char** objids, const char** permissions,
                                                          azn_attrlist_h_t** appcontext,
                                                          oxadmin_accessOutdata** outdata, int count,
                                                          oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_protobj_access(oxadmin_context ctx, const char* objid, const char* permission,
                                                   azn_attrlist_h_t* appcontext, oxadmin_accessOutdata* outdata,
                                                   oxadmin_response* rsp);
/* The decision (see OXADMIN_ACCESS_*); 0 for NULL. */
OXADMIN_API unsigned int oxadmin_accessOutdata_getAccessResult(oxadmin_accessOutdata outdata);
/* A new response holding the check's status; NULL for NULL. */
OXADMIN_API oxadmin_response oxadmin_accessOutdata_getResponseInfo(oxadmin_accessOutdata outdata);
/* Why: the explanation of the decision as an attribute list owned by the result; 0 for NULL. */
OXADMIN_API azn_attrlist_h_t oxadmin_accessOutdata_getPermInfo(oxadmin_accessOutdata outdata);

/* Decisions of oxadmin_accessOutdata_getAccessResult. */
#define OXADMIN_ACCESS_DENIED 0u
#define OXADMIN_ACCESS_PERMITTED 1u

/* ===== Domains ===============================================================================
 * The secure domains known to the management server. Every domain operation is for the
 * administrators of the management domain, logged in there (see
 * oxadmin_context_domainismanagement); the server refuses others with a message in the response. A domain handle is a snapshot released
 * with oxadmin_free. Passwords never appear in trace output. */

/* Creates a domain with its first administrator adminid/password; description may be NULL. */
OXADMIN_API oxadmin_boolean oxadmin_domain_create(oxadmin_context ctx, const char* domainid, const char* adminid,
                                                  const char* password, const char* description,
                                                  oxadmin_response* rsp);
/* Deletes a domain; registry 1 also removes its registry data. */
OXADMIN_API oxadmin_boolean oxadmin_domain_delete(oxadmin_context ctx, const char* domainid, oxadmin_boolean registry,
                                                  oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_domain_setdescription(oxadmin_context ctx, const char* domainid,
                                                          const char* description, oxadmin_response* rsp);
/* *domain stays NULL unless the result is OXADMIN_TRUE. */
OXADMIN_API oxadmin_boolean oxadmin_domain_get(oxadmin_context ctx, const char* domainid, oxadmin_domain* domain,
                                               oxadmin_response* rsp);
/* Every domain id. */
OXADMIN_API oxadmin_boolean oxadmin_domain_list(oxadmin_context ctx, unsigned int* count, char*** domainids,
                                                oxadmin_response* rsp);
/* Accessors of a domain handle: texts point into the handle; NULL for a NULL handle. */
OXADMIN_API const char* oxadmin_domain_getid(oxadmin_domain domain);
OXADMIN_API const char* oxadmin_domain_getdescription(oxadmin_domain domain);

/* ===== Single sign-on resources ==============================================================
 * Web resources (back-end applications), resource groups (sets of web resources sharing one
 * credential) and the credentials kept for a user of the secure domain: the user id and password
 * presented to the back end. A user holds credentials only when allowed single sign-on
 * (oxadmin_user_setssouser). ssotype says whether ssoid names a web resource or a resource group;
 * any other value is an invalid argument. Handles are snapshots released with oxadmin_free; their
 * texts are in the context's code set. Passwords never appear in trace output. */

/* Credential types. */
#define OXADMIN_SSOCRED_SSOWEB 0u
#define OXADMIN_SSOCRED_SSOGROUP 1u

OXADMIN_API oxadmin_boolean oxadmin_ssoweb_create(oxadmin_context ctx, const char* ssowebid, const char* description,
                                                  oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_ssoweb_delete(oxadmin_context ctx, const char* ssowebid, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_ssoweb_get(oxadmin_context ctx, const char* ssowebid, oxadmin_ssoweb* ssoweb,
                                               oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_ssoweb_list(oxadmin_context ctx, unsigned int* count, char*** ssowebids,
                                                oxadmin_response* rsp);
OXADMIN_API const char* oxadmin_ssoweb_getid(oxadmin_ssoweb ssoweb);
OXADMIN_API const char* oxadmin_ssoweb_getdescription(oxadmin_ssoweb ssoweb);

OXADMIN_API oxadmin_boolean oxadmin_ssogroup_create(oxadmin_context ctx, const char* ssogroupid,
                                                    const char* description, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_ssogroup_delete(oxadmin_context ctx, const char* ssogroupid,
                                                    oxadmin_response* rsp);
/* Adds (removes) the web resource ssoid to (from) the group. */
OXADMIN_API oxadmin_boolean oxadmin_ssogroup_addres(oxadmin_context ctx, const char* ssogroupid, const char* ssoid,
                                                    oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_ssogroup_removeres(oxadmin_context ctx, const char* ssogroupid,
                                                       const char* ssoid, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_ssogroup_get(oxadmin_context ctx, const char* ssogroupid,
                                                 oxadmin_ssogroup* ssogroup, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_ssogroup_list(oxadmin_context ctx, unsigned int* count, char*** ssogroupids,
                                                  oxadmin_response* rsp);
OXADMIN_API const char* oxadmin_ssogroup_getid(oxadmin_ssogroup ssogroup);
OXADMIN_API const char* oxadmin_ssogroup_getdescription(oxadmin_ssogroup ssogroup);
/* The group's web resources as a new string array (count 0 and NULL when it has none); read from
   the handle, no server traffic. OXADMIN_FALSE for a NULL argument. */
OXADMIN_API oxadmin_boolean oxadmin_ssogroup_getresources(oxadmin_ssogroup ssogroup, unsigned int* count,
                                                          char*** ssoids);

/* Keeps (replaces) the credential of userid for ssoid. For set, an empty ssouserid clears the
   back-end user id. */
OXADMIN_API oxadmin_boolean oxadmin_ssocred_create(oxadmin_context ctx, const char* ssoid, unsigned int ssotype,
                                                   const char* userid, const char* ssouserid,
                                                   const char* ssopassword, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_ssocred_set(oxadmin_context ctx, const char* ssoid, unsigned int ssotype,
                                                const char* userid, const char* ssouserid, const char* ssopassword,
                                                oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_ssocred_delete(oxadmin_context ctx, const char* ssoid, unsigned int ssotype,
                                                   const char* userid, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_ssocred_get(oxadmin_context ctx, const char* ssoid, unsigned int ssotype,
                                                const char* userid, oxadmin_ssocred* ssocred, oxadmin_response* rsp);
/* Every credential of userid: *ssocreds is a caller-owned array of *count handles (release each
   and the array with oxadmin_free); count 0 and NULL when the user has none. */
OXADMIN_API oxadmin_boolean oxadmin_ssocred_list(oxadmin_context ctx, const char* userid, unsigned int* count,
                                                 oxadmin_ssocred** ssocreds, oxadmin_response* rsp);
/* Accessors of a credential handle; NULL (or 0) for a NULL handle. gettype gives
   OXADMIN_SSOCRED_SSOWEB or OXADMIN_SSOCRED_SSOGROUP (0 for a type it does not know). */
OXADMIN_API const char* oxadmin_ssocred_getid(oxadmin_ssocred ssocred);
OXADMIN_API unsigned int oxadmin_ssocred_gettype(oxadmin_ssocred ssocred);
OXADMIN_API const char* oxadmin_ssocred_getuser(oxadmin_ssocred ssocred);
OXADMIN_API const char* oxadmin_ssocred_getssouser(oxadmin_ssocred ssocred);
OXADMIN_API const char* oxadmin_ssocred_getssopassword(oxadmin_ssocred ssocred);

/* ===== Server tasks ==========================================================================
 * Servers registered with the management server accept administrative tasks: a command text for
 * the named server (an empty name: the management server itself, which answers its own tasks:
 * "help" lists them), whose administration plug-in answers with result lines and, optionally,
 * output attributes. A task for another server that cannot be reached is refused with a status. indata and outdata are attribute-list handles the
 * caller creates and deletes (NULL: none); outdata receives the returned attributes. When the
 * plug-in reports a failure the result is OXADMIN_FALSE with the messages 0x14C011CE and the
 * plug-in's status, and the result lines and output attributes are still delivered. */

OXADMIN_API oxadmin_boolean oxadmin_server_performtask(oxadmin_context ctx, const char* server, const char* task,
                                                       azn_attrlist_h_t* indata, azn_attrlist_h_t* outdata,
                                                       unsigned int* resultcount, char*** results,
                                                       oxadmin_response* rsp);
/* The tasks the server accepts (from an ok reply only), with the plug-in's result lines. */
OXADMIN_API oxadmin_boolean oxadmin_server_gettasklist(oxadmin_context ctx, const char* server,
                                                       azn_attrlist_h_t* indata, unsigned int* taskcount,
                                                       char*** tasks, azn_attrlist_h_t* outdata,
                                                       unsigned int* resultcount, char*** results,
                                                       oxadmin_response* rsp);
/* Asks the management server to replicate to server (NULL: sent as the empty name). */
OXADMIN_API oxadmin_boolean oxadmin_server_replicate(oxadmin_context ctx, const char* server, oxadmin_response* rsp);

/* ===== Server configuration ==================================================================
 * Configures an application server into the domain, on the server's own machine: checks the
 * arguments, creates the key database <kdb_dir_name>/<appl_name>.kdb with its stash, has the
 * management server register the server (an account <appl_name>-<host_name> that joins the groups
 * given) and sign its certificate, and writes the configuration file cfg_file_name (created when
 * missing), so that the server can then log in on its own with that file and key database.
 * server_mode 1 local, 2 remote; password NULL or "" makes up a strong one; kdb_pwd_life 0 means
 * 730 days, ssl_timeout 0 means 7200 seconds (at most 86400); appl_cert names an optional file
 * holding a Base64 certificate to trust. An existing key database is never overwritten
 * (0x15E3A078). A failure after the key database was made undoes the registration and deletes
 * the key files. */
OXADMIN_API oxadmin_boolean oxadmin_cfg_configureserver3(
    oxadmin_context ctx, const char* cfg_file_name, const char* kdb_dir_name, const char* appl_name,
    const char* host_name, unsigned int server_mode, const char* password, unsigned int enable_listening,
    int listening_port, unsigned int enable_refresh, int kdb_pwd_life, int ssl_timeout, const char* appl_cert,
    unsigned int group_count, const char** groups, const char* description, oxadmin_response* rsp);
/* configureserver3 without groups or description; reserved is ignored. */
OXADMIN_API oxadmin_boolean oxadmin_cfg_configureserver2(oxadmin_context ctx, const char* cfg_file_name,
                                                         const char* kdb_dir_name, const char* appl_name,
                                                         const char* host_name, unsigned int server_mode,
                                                         const char* password, unsigned int enable_listening,
                                                         int listening_port, unsigned int enable_refresh,
                                                         int kdb_pwd_life, int ssl_timeout, const char* appl_cert,
                                                         unsigned int reserved, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_cfg_configureserver(oxadmin_context ctx, const char* cfg_file_name,
                                                        const char* kdb_dir_name, const char* appl_name,
                                                        const char* host_name, unsigned int server_mode,
                                                        const char* password, unsigned int enable_listening,
                                                        int listening_port, unsigned int enable_refresh,
                                                        int kdb_pwd_life, int ssl_timeout, const char* appl_cert,
                                                        oxadmin_response* rsp);
/* Has the management server forget the server, then deletes its key files and blanks the
   configuration file's registration entries (the file itself stays). A configuration file that
   cannot be opened still lets the server be forgotten. */
OXADMIN_API oxadmin_boolean oxadmin_cfg_unconfigureserver(oxadmin_context ctx, const char* cfg_file_name,
                                                          const char* appl_name, const char* host_name,
                                                          oxadmin_response* rsp);

/* ----- Settings of a configured server ------------------------------------------------------
 * The "2" forms take a context and send one command naming the configuration file; that command
 * is carried out only by a local context (oxadmin_context_createlocal), in this process, and a
 * remote context answers it with 0x14C521AD. The forms without a "2" make a local context for
 * the call. Negative numbers are refused (0x1005B38A). What each changes in the file:
 *   setport          [ssl] ssl-listening-port (0..65535; 0 only while listening is off)
 *   setlistening     [aznapi-configuration] listen-flags (on needs a port: 0x15E3A07A)
 *   setkeyringpwd    gives the key database a new random password (and stash) whose life is
 *                    kdb_pwd_life days (0: 730, at most 7300), recorded as [ssl] ssl-pwd-life
 *   setssltimeout    [ssl] ssl-v3-timeout, seconds (0: 7200, at most 86400)
 *   setapplicationcert  trusts the Base64 (or PEM) certificate in appl_cert as APPL_LDAP_CERT in
 *                    the server's key database */
OXADMIN_API oxadmin_boolean oxadmin_cfg_setport2(oxadmin_context ctx, const char* cfg_file_name, int listening_port,
                                                 oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_cfg_setport(const char* cfg_file_name, int listening_port, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_cfg_setlistening2(oxadmin_context ctx, const char* cfg_file_name,
                                                      unsigned int enable_listening, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_cfg_setlistening(const char* cfg_file_name, unsigned int enable_listening,
                                                     oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_cfg_setkeyringpwd2(oxadmin_context ctx, const char* cfg_file_name,
                                                       int kdb_pwd_life, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_cfg_setkeyringpwd(const char* cfg_file_name, int kdb_pwd_life,
                                                      oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_cfg_setssltimeout2(oxadmin_context ctx, const char* cfg_file_name,
                                                       int ssl_timeout, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_cfg_setssltimeout(const char* cfg_file_name, int ssl_timeout,
                                                      oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_cfg_setapplicationcert2(oxadmin_context ctx, const char* cfg_file_name,
                                                            const char* appl_cert, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_cfg_setapplicationcert(const char* cfg_file_name, const char* appl_cert,
                                                           oxadmin_response* rsp);
/* Changes the password of the account the configured server logs in as (its file's
   [aznapi-configuration] rv-user-name) at the management server, through ctx, then keeps the new
   password protected as rv-user-pwd in the file. The short names "rv.conf", "oxmgrd.conf",
   "oxacld.conf" and "rvproxy.conf" stand for the installation's files. */
OXADMIN_API oxadmin_boolean oxadmin_cfg_setsvrpwd(oxadmin_context ctx, const char* cfg_file_name,
                                                  const char* password, oxadmin_response* rsp);
/* Gives the configured server a new key and certificate, signed by the management server, in its
   existing key database; the configuration file is not changed. appl_name and host_name serve
   only the trace. */
OXADMIN_API oxadmin_boolean oxadmin_cfg_renewservercert2(oxadmin_context ctx, const char* cfg_file_name,
                                                         oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_cfg_renewservercert(oxadmin_context ctx, const char* cfg_file_name,
                                                        const char* appl_name, const char* host_name,
                                                        oxadmin_response* rsp);

/* ----- Authorization server replicas --------------------------------------------------------
 * The [manager] replica entries "host:port:rank:" of a configuration file, carried out by a local
 * context as above. Adding: port 0 means 7136, rank 0 means 10; a listed host is refused with
 * 0x15E3A039. Changing: a 0 leaves that field; an unlisted host gives 0x15E3A03A. Removing an
 * unlisted host succeeds. Host names compare exactly. */
OXADMIN_API oxadmin_boolean oxadmin_cfg_addreplica2(oxadmin_context ctx, const char* cfg_file_name,
                                                    const char* oxacld_host, int oxacld_port, int oxacld_rank,
                                                    oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_cfg_chgreplica2(oxadmin_context ctx, const char* cfg_file_name,
                                                    const char* oxacld_host, int oxacld_port, int oxacld_rank,
                                                    oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_cfg_rmvreplica2(oxadmin_context ctx, const char* cfg_file_name,
                                                    const char* oxacld_host, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_cfg_addreplica(const char* cfg_file_name, const char* oxacld_host,
                                                   int oxacld_port, int oxacld_rank, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_cfg_chgreplica(const char* cfg_file_name, const char* oxacld_host,
                                                   int oxacld_port, int oxacld_rank, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_cfg_rmvreplica(const char* cfg_file_name, const char* oxacld_host,
                                                   oxadmin_response* rsp);

/* ----- Configuration values -----------------------------------------------------------------
 * Any key of a stanza configuration file (the short names of setsvrpwd apply). Set and get are
 * carried out by a local context only; remove goes to the management server through a remote
 * context, which then edits its own oxmgrd.conf. setvalue replaces the key's values (append 1:
 * adds after them); obfuscate 1 keeps them encrypted in the file. removevalue removes the given
 * values of the key (every one must be there), the whole key when count is 0, the whole stanza
 * when key is NULL or "" as well. getvalue returns count values in a caller-owned array: free
 * each with oxadmin_free, then the array. */
OXADMIN_API oxadmin_boolean oxadmin_cfg_setvalue(oxadmin_context ctx, const char* cfg_file_name, const char* stanza,
                                                 const char* key, int count, const char** values,
                                                 unsigned int append, unsigned int obfuscate, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_cfg_removevalue(oxadmin_context ctx, const char* cfg_file_name,
                                                    const char* stanza, const char* key, int count,
                                                    const char** values, oxadmin_response* rsp);
OXADMIN_API oxadmin_boolean oxadmin_cfg_getvalue(oxadmin_context ctx, const char* cfg_file_name, const char* stanza,
                                                 const char* key, unsigned long* count, char*** values,
                                                 oxadmin_response* rsp);

#endif
