#pragma once

namespace SQLite {
class Database;
}

// Creates or upgrades the tables of the local database; the version is kept in PRAGMA user_version.
namespace DicomDBSchema {

inline constexpr int currentVersion = 6;

// Whether migrate() would change the database.
bool needsMigration(SQLite::Database& database);

void migrate(SQLite::Database& database);

} // namespace DicomDBSchema
