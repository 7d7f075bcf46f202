// The store's schema history, one list for both backends (schema_history.cpp): each version once,
// with its text on SQLite and on PostgreSQL side by side, so that a new version is one row there.
// Each backend's migrations are made from it at compile time.
//
// SQLite stores record each version under its number. PostgreSQL stores began at version 7: their
// first migration makes the whole store of that version at once and is recorded as their version
// 1, and each later version is recorded as its number less 6, as stores made so far hold them.
#pragma once

#include "oxmgrd/store/migrations.h"

#include <span>

namespace oxmgrd {

enum class SchemaDialect { Sqlite, Postgresql };

// The migrations of this server's store as the backend runs and records them, oldest first.
std::span<const Migration> schemaMigrations(SchemaDialect dialect);

}  // namespace oxmgrd
