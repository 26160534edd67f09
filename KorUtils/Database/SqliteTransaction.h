#pragma once

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>

#include <type_traits>
#include <utility>

// Work on an SQLite connection as one transaction. The caller turns SQLite's exceptions into its own.
namespace SqliteTransaction {

// Runs fn inside a transaction and commits when it returns. When fn (or the commit) throws, the
// transaction is rolled back and the exception goes on to the caller.
template <typename Fn>
std::invoke_result_t<Fn&> run(SQLite::Database& database, Fn&& fn)
{
    SQLite::Transaction transaction(database);   // rolls back in its destructor unless committed
    if constexpr (std::is_void_v<std::invoke_result_t<Fn&>>) {
        fn();
        transaction.commit();
    } else {
        auto result = fn();
        transaction.commit();
        return result;
    }
}

// Runs fn inside a transaction that is always rolled back: what fn would change, with nothing saved.
template <typename Fn>
std::invoke_result_t<Fn&> dryRun(SQLite::Database& database, Fn&& fn)
{
    SQLite::Transaction transaction(database);
    return fn();
}

} // namespace SqliteTransaction
