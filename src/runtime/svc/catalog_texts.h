// The catalogue's texts, ordered by code. Each code is documented in docs/status-codes.md; a text
// that is a printf format says so there, with its arguments.
#pragma once

#include "runtime/svc/catalog.h"

namespace oxcat {

// Rows rise strictly by code, with the same code and text as the matching rows of OX_STATUSES; the
// static_assert in catalog.cpp checks only the table it builds from OX_STATUSES, so order and
// uniqueness here rest on whoever edits these rows. Texts with % conversions are printf formats:
// through ox_format_conversions, 0x15E3A03D's "%s ... 0x%lx" gives "sl", 0x15E3A065's two %s give
// "ss", 0x15E3A04F's "%08x" gives "i", and a plain text such as 0x1005B1CC's gives "";
// ox_i18n_vformat uses a text as a format only when the caller's argfmt yields the same letters.
inline constexpr ox_catalog_entry kEntries[] = {
    // Arguments and objects
    {0x1005B1CCu, "The object already exists."},
    {0x1005B300u, "The object does not exist."},
    {0x1005B38Au, "An argument is missing or is not valid."},
    // Transport and command encoding
    {0x10652064u, "The management server sent an empty reply."},
    {0x10652065u, "The delegated credential could not be stored."},
    {0x10652070u, "The message could not be decoded: it ends before its contents do."},
    {0x10652071u, "The message could not be decoded: its records are nested too deeply."},
    {0x10652072u, "The message could not be decoded: it is larger than allowed."},
    {0x10652073u, "The message could not be decoded: it is not in a supported format version."},
    {0x10652074u, "The message could not be decoded: it holds a value that is not valid."},
    {0x1065212Fu, "The principal named in the request is not known."},
    // Login
    {0x1354A420u, "The user ID or password is not valid."},
    {0x1354A426u, "Login failed: the user ID or password is not valid."},
    // Commands
    {0x14C0112Du, "No configuration handler accepted the command."},
    {0x14C011CEu, "The administration service plug-in reported a failure; its status follows."},
    {0x14C01259u, "The user already exists."},
    {0x14C012F7u, "The user does not exist."},
    {0x14C012F8u, "The group does not exist."},
    {0x14C0139Bu, "The protected object does not exist."},
    {0x14C01431u, "The ACL does not exist."},
    {0x14C01432u, "The ACL already exists."},
    {0x14C01433u, "The ACL is attached to a protected object and cannot be deleted."},
    {0x14C01434u, "The protected object policy does not exist."},
    {0x14C01435u, "The protected object policy already exists."},
    {0x14C01436u, "The authorization rule does not exist."},
    {0x14C0179Eu, "The user is already a member of the group."},
    {0x14C521ADu, "The operation is not supported by this kind of context."},
    {0x14C52B60u, "The number of concurrent web sessions must be greater than 0, or unlimited, or displace."},
    // Display texts of the command-line toolkit
    {0x14C52FD8u, "yes"},
    {0x14C52FD9u, "no"},
    {0x14C52FDEu, "Level:"},
    {0x14C52FDFu, "Network:"},
    {0x14C52FE0u, "Netmask:"},
    {0x14C52FE1u, "Any other network"},
    {0x14C52FE2u, "Forbidden"},
    {0x14C52FEBu, "The account expiry date must lie between now and the end of 2035."},
    // Configuration of application servers
    {0x15E3A003u, "The configuration file %s could not be opened."},
    {0x15E3A006u, "The directory or file %s is missing or cannot be written."},
    {0x15E3A009u, "The installation directory could not be determined."},
    {0x15E3A021u, "The file %s could not be opened for reading and writing."},
    {0x15E3A033u, "The key database or stash file %s does not exist."},
    {0x15E3A039u, "The replica is already listed."},
    {0x15E3A03Au, "The replica is not listed."},
    {0x15E3A03Cu, "The user registry of this installation could not be determined."},
    {0x15E3A03Du, "The key management call %s failed with code 0x%lx."},
    {0x15E3A04Fu, "Message ID: 0x%08x"},
    {0x15E3A054u, "The configuration file %s names no key database."},
    {0x15E3A055u, "The client configuration file could not be read to find the FIPS mode."},
    {0x15E3A056u, "This user registry is not supported."},
    {0x15E3A065u, "The server %s is already configured: the key database %s exists."},
    {0x15E3A074u, "The key database files could not be created or written."},
    {0x15E3A075u, "A key management operation failed."},
    {0x15E3A076u, "The server's configuration file could not be opened or written."},
    {0x15E3A077u, "%s"},
    {0x15E3A078u, "The server is already configured."},
    {0x15E3A07Au, "A listening port must be given when listening is enabled."},
    {0x15E3A086u, "The server already has administration services configured; a listening port is required."},
    {0x15E3A08Cu, "The key database or its stash file is missing."},
    {0x15E3A09Du, "The configuration file could not be read or written."},
    {0x15E3A09Eu, "A required entry is missing from the configuration file."},
    {0x15E3A09Fu, "The configuration file holds data that is not valid."},
    {0x15E3A0A0u, "The configuration file could not be processed."},
    {0x15E3A0A1u, "The configuration file is not valid: the server's account name has no host part."},
    {0x15E3A0A3u, "FIPS mode is not set in the client configuration; it is off."},
    {0x15E3A0A4u, "The server configuration failed and was undone."},
};

// Counts the rows from the array's byte size, so it follows rows added or removed without an edit;
// with the rows above it is 65. The table holds only some codes of OX_STATUSES: the transport
// codes 0x10652080 to 0x106520A3 and the management server's codes from 0x15E40001 upward have no
// row, so a search of this table for them finds nothing. A binary search with std::lower_bound, as
// catalog.cpp's find does over its own table, needs kEntryCount as its end and the rising order
// above.
inline constexpr std::size_t kEntryCount = sizeof kEntries / sizeof kEntries[0];

}  // namespace oxcat
