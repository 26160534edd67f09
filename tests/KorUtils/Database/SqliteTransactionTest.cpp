/*
 * Exercises SqliteTransaction::run and dryRun against an in-memory SQLite database. run must
 * commit what its callable writes and pass back the callable's value. Any failure, whether the
 * callable throws, a statement fails or the commit is refused, must undo every write and reach the
 * caller with its own exception type. dryRun must let the callable read its own writes and then
 * discard them.
 */
#include "KorUtils/Database/SqliteTransaction.h"

#include <SQLiteCpp/Exception.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class SqliteTransactionTest : public ::testing::Test {
protected:
    // Each test gets a fresh in-memory database, so every row count starts at zero.
    SQLite::Database database{":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE};

    void SetUp() override
    {
        database.exec("PRAGMA foreign_keys = ON");
        database.exec("CREATE TABLE Parent (pk INTEGER PRIMARY KEY)");
        // With foreign_keys on and the key deferred, an orphan Child row is accepted when inserted
        // and refused only at commit, which is how the "commit fails" case fails after the work
        // has returned.
        database.exec("CREATE TABLE Child (pk INTEGER PRIMARY KEY, parent INTEGER "
                      "REFERENCES Parent(pk) DEFERRABLE INITIALLY DEFERRED)");
    }
    int rows(const char* table) { return database.execAndGet(std::string("SELECT count(*) FROM ") + table).getInt(); }
    void insertParent() { database.exec("INSERT INTO Parent DEFAULT VALUES"); }
};

} // namespace

TEST_F(SqliteTransactionTest, WhatTheWorkWritesIsCommittedAndItsResultReturned)
{
    // run passes on the callable's return value here; the void callable below returns nothing.
    const int written = SqliteTransaction::run(database, [this] {
        insertParent();
        insertParent();
        return 2;
    });
    EXPECT_EQ(written, 2);
    SqliteTransaction::run(database, [this] { insertParent(); });
    EXPECT_EQ(rows("Parent"), 3);
}

TEST_F(SqliteTransactionTest, AFailureRollsEverythingBackAndReachesTheCaller)
{
    const struct {
        const char* name;
        std::function<void()> work;
    } cases[] = {
        {"the work throws", [this] { insertParent(); throw std::logic_error("stop"); }},
        {"a statement fails", [this] { insertParent(); database.exec("INSERT INTO Missing DEFAULT VALUES"); }},
        {"the commit fails", [this] { insertParent(); database.exec("INSERT INTO Child (parent) VALUES (42)"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_ANY_THROW(SqliteTransaction::run(database, c.work));
        // Zero rows after each case means the Parent insert made before the failure was rolled
        // back.
        EXPECT_EQ(rows("Parent"), 0);
        EXPECT_EQ(rows("Child"), 0);
    }
    EXPECT_THROW(SqliteTransaction::run(database, [] { throw std::logic_error("stop"); }), std::logic_error)
        << "the work's own exception, not a wrapper";
    // Parent 7 does not exist, so the deferred check fails at commit and the library's own
    // exception type is expected.
    EXPECT_THROW(SqliteTransaction::run(database, [this] { database.exec("INSERT INTO Child (parent) VALUES (7)"); }),
                 SQLite::Exception);
    // No transaction was left open: the next one starts and commits.
    SqliteTransaction::run(database, [this] { insertParent(); });
    EXPECT_EQ(rows("Parent"), 1);
}

TEST_F(SqliteTransactionTest, ADryRunSeesItsChangesButSavesNothing)
{
    const int seen = SqliteTransaction::dryRun(database, [this] {
        insertParent();
        return rows("Parent");
    });
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(rows("Parent"), 0);
}
