/* Symbol visibility for liboxadmin: everything is hidden unless marked. */
#ifndef OXADMIN_EXPORT_H
#define OXADMIN_EXPORT_H

#if defined(__GNUC__)
#define OXADMIN_EXPORT __attribute__((visibility("default")))
#else
#define OXADMIN_EXPORT
#endif

#endif
