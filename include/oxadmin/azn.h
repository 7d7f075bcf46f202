/* Authorization attribute lists: the lists of named values that server tasks, object queries and
 * access checks take as input and fill as output.
 *
 * - A list is reached through an opaque handle (azn_attrlist_h_t) made by azn_attrlist_create and
 *   released by azn_attrlist_delete. A handle that was deleted, or never made, is refused with
 *   AZN_S_INVALID_ATTRLIST_HANDLE; it never crashes. Handles are never reused.
 * - An entry is a name and an ordered list of values; each value has a type: a text (AZN_TYPE_STRING),
 *   bytes (AZN_TYPE_BUFFER), an unsigned long (AZN_TYPE_ULONG) or a protected object
 *   (AZN_TYPE_POBJ). Adding a value to an existing name appends it; entries keep the order in which
 *   their names were first added.
 * - Every text, buffer and protected object read out of a list is a copy that the caller releases
 *   with azn_release_string, azn_release_buffer or azn_release_pobj. azn_attrlist_get_entry_value
 *   is the exception: it lends a view that stays valid until the list is changed or deleted.
 * - Every function returns AZN_S_COMPLETE (0) on success and one of the statuses below otherwise;
 *   out-arguments are left unchanged on failure.
 * - A list may be used by one thread at a time; different lists by different threads.
 */
#ifndef OXADMIN_AZN_H
#define OXADMIN_AZN_H

#include <oxadmin/export.h>

#include <stddef.h>

#ifdef __cplusplus
#define AZN_API extern "C" OXADMIN_EXPORT
#else
#define AZN_API extern OXADMIN_EXPORT
#endif

typedef unsigned int azn_status_t;

#define AZN_S_COMPLETE 0u
#define AZN_S_FAILURE 1u                  /* out of memory or an internal failure */
#define AZN_S_INVALID_ATTRLIST_HANDLE 2u  /* deleted, never made, or NULL handle pointer */
#define AZN_S_INVALID_ATTR_NAME 3u        /* NULL or empty name, or no entry of that name */
#define AZN_S_INVALID_VALUE 4u            /* NULL value or out-argument */
#define AZN_S_ATTR_INVALID_INDEX 5u       /* index past the entry's last value or the last entry */
#define AZN_S_ATTR_TYPE_MISMATCH 6u       /* the value exists but has another type */
#define AZN_S_INVALID_POBJ 7u             /* a protected-object value that does not decode */

/* Value types. */
#define AZN_TYPE_BUFFER 2u
#define AZN_TYPE_POBJ 3u
#define AZN_TYPE_STRING 4u
#define AZN_TYPE_ULONG 5u

/* An attribute list handle; AZN_C_INVALID_HANDLE is never a valid one. */
typedef unsigned long azn_attrlist_h_t;
#define AZN_C_INVALID_HANDLE 0ul

/* A counted run of bytes (also how a delegated credential is passed). */
typedef struct azn_buffer_desc {
    size_t length;
    void* value;
} azn_buffer_desc;
typedef azn_buffer_desc* azn_buffer_t;

/* A protected object: its name, type, description and whether a policy may be attached. */
typedef struct azn_pobj {
    char* name;
    int type;
    char* description;
    int is_policy_attachable;
} azn_pobj_t;

/* A borrowed view of one value (see azn_attrlist_get_entry_value). size is the number of bytes of
   the text (without its NUL), of the buffer or of the encoded protected object, or
   sizeof(unsigned long) for a number. For AZN_TYPE_POBJ, buffer holds the encoded object that
   azn_pobj_decode reads. */
typedef struct azn_attr_value {
    unsigned int type;
    size_t size;
    const char* string;         /* AZN_TYPE_STRING; NULL otherwise */
    azn_buffer_desc buffer;     /* AZN_TYPE_BUFFER and AZN_TYPE_POBJ; empty otherwise */
    unsigned long ulong_value;  /* AZN_TYPE_ULONG; 0 otherwise */
} azn_attr_value_t;

/* The text a service's plug-in status attribute name ends with: the status the server's plug-in
   reported for the output list "outdata" travels as the integer attribute "outdata_pluginstatus". */
AZN_API const char azn_admin_svc_pluginstatus[];

AZN_API azn_status_t azn_attrlist_create(azn_attrlist_h_t* attr_list);
/* Releases the list and sets *attr_list to AZN_C_INVALID_HANDLE. */
AZN_API azn_status_t azn_attrlist_delete(azn_attrlist_h_t* attr_list);

AZN_API azn_status_t azn_attrlist_add_entry(azn_attrlist_h_t attr_list, const char* name, const char* string_value);
AZN_API azn_status_t azn_attrlist_add_entry_buffer(azn_attrlist_h_t attr_list, const char* name,
                                                   const azn_buffer_desc* buffer_value);
AZN_API azn_status_t azn_attrlist_add_entry_ulong(azn_attrlist_h_t attr_list, const char* name,
                                                  unsigned long ulong_value);
/* Stores the protected object encoded; NULL texts are stored as empty texts. */
AZN_API azn_status_t azn_attrlist_add_entry_pobj(azn_attrlist_h_t attr_list, const char* name,
                                                 const azn_pobj_t* pobj_value);

/* Number of entries (distinct names). */
AZN_API azn_status_t azn_attrlist_get_num_entries(azn_attrlist_h_t attr_list, unsigned int* num_entries);
/* Name of entry index (from 0), a copy released with azn_release_string. */
AZN_API azn_status_t azn_attrlist_get_entry_name(azn_attrlist_h_t attr_list, unsigned int index, char** name);
/* Number of values of the entry name. */
AZN_API azn_status_t azn_attrlist_name_get_num(azn_attrlist_h_t attr_list, const char* name,
                                               unsigned int* num_values);
AZN_API azn_status_t azn_attrlist_get_entry_value(azn_attrlist_h_t attr_list, const char* name,
                                                  unsigned int value_index, azn_attr_value_t* value);
AZN_API azn_status_t azn_attrlist_get_entry_string_value(azn_attrlist_h_t attr_list, const char* name,
                                                         unsigned int value_index, char** string_value);
AZN_API azn_status_t azn_attrlist_get_entry_buffer_value(azn_attrlist_h_t attr_list, const char* name,
                                                         unsigned int value_index, azn_buffer_desc* buffer_value);
AZN_API azn_status_t azn_attrlist_get_entry_ulong_value(azn_attrlist_h_t attr_list, const char* name,
                                                        unsigned int value_index, unsigned long* ulong_value);
AZN_API azn_status_t azn_attrlist_get_entry_pobj_value(azn_attrlist_h_t attr_list, const char* name,
                                                       unsigned int value_index, azn_pobj_t* pobj_value);

/* Decodes an encoded protected object (the buffer of an AZN_TYPE_POBJ value) into *pobj, whose
   texts are released with azn_release_pobj. AZN_S_INVALID_POBJ for bytes that do not decode. */
AZN_API azn_status_t azn_pobj_decode(const void* bytes, size_t length, azn_pobj_t* pobj);

/* Each releases what the library allocated and clears the argument; NULL is ignored. */
AZN_API azn_status_t azn_release_string(char** string);
AZN_API azn_status_t azn_release_buffer(azn_buffer_desc* buffer);
AZN_API azn_status_t azn_release_pobj(azn_pobj_t* pobj);

/* The object behind a handle (for the library's own layers and diagnostics); NULL for a handle
   that was deleted or never made. The object is only valid until the list is deleted. */
AZN_API void* azn_handle_resolve(azn_attrlist_h_t handle);

#undef AZN_API

#endif
