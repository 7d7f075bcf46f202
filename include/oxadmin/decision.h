/*
 * decision.h - the decision API for applications: ask the domain's authorization servers
 * (oxacld) whether a principal may use a permission on protected objects.
 *
 * A decider is opened from the configuration file `oxadmin config configure` wrote for the
 * application server (its key database and stash, its domain, and the authorization servers it
 * asks: the [manager] replica entries, host:port:rank:). It connects to them with the server's
 * certificate. Servers are asked in rank order (lowest first); one that does not answer within
 * the deadline ([decision] deadline-seconds, 2 unless set) is skipped and asked again after
 * [decision] retry-seconds (30 unless set). When none answers, every decision is denied with
 * status 0x15E400B0: a decision is never permitted by default.
 *
 * A configured server may ask for any principal of its domain. Calls follow the contract of
 * oxadmin.h: each returns OXADMIN_TRUE or OXADMIN_FALSE and hands back a response through its
 * last argument (released with oxadmin_free); handles belong to the caller and are released with
 * oxadmin_free (a decider after oxadmin_decider_close). A decider may be shared by threads.
 * Names, permissions and user ids go to the servers as given (UTF-8). docs/decision-api.md
 * describes the configuration, failover and the statuses.
 */
#ifndef OXADMIN_DECISION_H
#define OXADMIN_DECISION_H

#include <oxadmin/oxadmin.h>

typedef struct oxadmin_decider_s* oxadmin_decider;
typedef struct oxadmin_decisions_s* oxadmin_decisions;

/* Status of every decision when no authorization server answered. */
#define OXADMIN_STATUS_DECISION_UNAVAILABLE 0x15E400B0u

/* Opens a decider from the application server's configuration file; flags must be 0. Nothing is
   connected yet: the first check connects. */
OXADMIN_API oxadmin_boolean oxadmin_decider_open(const char* cfg_file_name, unsigned int flags,
                                                 oxadmin_decider* decider, oxadmin_response* rsp);
/* Closes the decider's connections (a later check connects again); release the handle with
   oxadmin_free, which also closes them. */
OXADMIN_API oxadmin_boolean oxadmin_decider_close(oxadmin_decider decider, oxadmin_response* rsp);

/* Decides for user_id (NULL: an unauthenticated principal) whether permissions[i] (a permission
   string, "r", "rx[printing]p") may be used on objects[i], for each of count objects (at least
   1), with appcontexts[i] the application context of object i (appcontexts and any entry may be
   NULL). explain: 1 to have each decision explained (oxadmin_decisions_explanation), else 0. Any
   number of objects may be asked at once; every answer of a batch comes from one policy
   generation. *out receives the answers also when the call fails because no server answered
   (each then denied with OXADMIN_STATUS_DECISION_UNAVAILABLE); NULL when the batch itself was
   refused. */
OXADMIN_API oxadmin_boolean oxadmin_decider_checkmany(oxadmin_decider decider, const char* user_id,
                                                      unsigned int count, const char** objects,
                                                      const char** permissions, azn_attrlist_h_t** appcontexts,
                                                      unsigned int explain, oxadmin_decisions* out,
                                                      oxadmin_response* rsp);
/* The same for one object. */
OXADMIN_API oxadmin_boolean oxadmin_decider_check(oxadmin_decider decider, const char* user_id, const char* object,
                                                  const char* permission, azn_attrlist_h_t* appcontext,
                                                  unsigned int explain, oxadmin_decisions* out,
                                                  oxadmin_response* rsp);

/* The answers of one check, in request order. Accessors give 0 (or a denial) for NULL or an
   index out of range. */
OXADMIN_API unsigned int oxadmin_decisions_count(oxadmin_decisions decisions);
/* OXADMIN_ACCESS_PERMITTED or OXADMIN_ACCESS_DENIED. */
OXADMIN_API unsigned int oxadmin_decisions_result(oxadmin_decisions decisions, unsigned int i);
/* 0 when decided; otherwise why the object could not be decided (it is then denied). */
OXADMIN_API unsigned int oxadmin_decisions_status(oxadmin_decisions decisions, unsigned int i);
/* The explanation (the attributes of docs/authorization.md) as an attribute list owned by the
   answers; 0 when none was asked for. */
OXADMIN_API azn_attrlist_h_t oxadmin_decisions_explanation(oxadmin_decisions decisions, unsigned int i);
/* The policy generation the answers come from (0 when no server answered). */
OXADMIN_API long long oxadmin_decisions_generation(oxadmin_decisions decisions);
/* How long before the answer the deciding server had last heard from the management server, in
   milliseconds (0: current; -1 when it never had, or no server answered). */
OXADMIN_API long long oxadmin_decisions_stale_ms(oxadmin_decisions decisions);

#endif
