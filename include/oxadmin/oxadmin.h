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
/* The message catalogue's text for the status of message index, in the response's code set.
   The text is the caller's: release it with oxadmin_free. NULL outside the range or for NULL. */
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

#endif
