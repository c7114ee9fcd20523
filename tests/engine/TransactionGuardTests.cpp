// The transaction guards that stand where a rollback used to be written in a catch and again after it: one on a raw
// SQLite handle (the export ledger's), one for a store read as one snapshot. Whatever leaves them, an error raised
// midway or a refused commit, leaves the connection out of any transaction, and nothing of what was left uncommitted.

#include "ProjectStore.h"
#include "QelError.h"
#include "SqliteTransaction.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

struct CRawDatabase {
  CRawDatabase() {
    EXPECT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    Run("CREATE TABLE parent (id INTEGER PRIMARY KEY)");
    Run("CREATE TABLE child (id INTEGER PRIMARY KEY, parent INTEGER REFERENCES parent (id) DEFERRABLE INITIALLY "
        "DEFERRED)");
    Run("PRAGMA foreign_keys = ON");
  }
  ~CRawDatabase() { sqlite3_close(db); }
  void Run(const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
  int Count(const char* table) {
    sqlite3_stmt* statement = nullptr;
    const std::string sql = std::string("SELECT count(*) FROM ") + table;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_ROW);
    const int count = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return count;
  }
  bool InTransaction() const { return sqlite3_get_autocommit(db) == 0; }
  std::function<void()> Fail() {
    return [this] { throw std::runtime_error(sqlite3_errmsg(db)); };
  }
  sqlite3* db = nullptr;
};

}  // namespace

// Each way out of a guarded write: committed (the rows stay), left by an error midway, left early without a commit,
// and a commit SQLite refuses (a deferred reference to no row), which raises the owner's error and still rolls back.
TEST(EngineTransactionGuard, ARawHandleKeepsOnlyWhatWasCommitted) {
  enum class TEnd { Committed, ErrorMidway, LeftUncommitted, CommitRefused };
  struct CCase {
    const char* name;
    TEnd end;
    int children;
  };
  for (const CCase& c :
       {CCase{"committed", TEnd::Committed, 1}, CCase{"error midway", TEnd::ErrorMidway, 0},
        CCase{"left uncommitted", TEnd::LeftUncommitted, 0}, CCase{"commit refused", TEnd::CommitRefused, 0}}) {
    SCOPED_TRACE(c.name);
    CRawDatabase raw;
    raw.Run("INSERT INTO parent (id) VALUES (1)");
    const auto write = [&] {
      CSqliteTransaction transaction(raw.db, raw.Fail());
      EXPECT_TRUE(raw.InTransaction());
      raw.Run(c.end == TEnd::CommitRefused ? "INSERT INTO child (id, parent) VALUES (1, 99)"
                                           : "INSERT INTO child (id, parent) VALUES (1, 1)");
      if (c.end == TEnd::ErrorMidway) throw std::logic_error("midway");
      if (c.end == TEnd::LeftUncommitted) return;
      transaction.Commit();
    };
    if (c.end == TEnd::ErrorMidway)
      EXPECT_THROW(write(), std::logic_error);
    else if (c.end == TEnd::CommitRefused)
      EXPECT_THROW(write(), std::runtime_error);
    else
      write();
    EXPECT_FALSE(raw.InTransaction());
    EXPECT_EQ(raw.Count("child"), c.children);
    EXPECT_EQ(raw.Count("parent"), 1);
  }
}

// A begin SQLite refuses (a transaction already open on the handle) raises the owner's error and ends nothing: the
// transaction that was open stays open with its rows.
TEST(EngineTransactionGuard, ARefusedBeginLeavesTheOpenTransactionAlone) {
  CRawDatabase raw;
  raw.Run("BEGIN");
  raw.Run("INSERT INTO parent (id) VALUES (1)");
  EXPECT_THROW(CSqliteTransaction(raw.db, raw.Fail()), std::runtime_error);
  EXPECT_TRUE(raw.InTransaction());
  EXPECT_EQ(raw.Count("parent"), 1);
  raw.Run("COMMIT");
  EXPECT_EQ(raw.Count("parent"), 1);
}

// A snapshot read left by an error ends, so that the store's connection can write again; ended by End it ends once.
TEST(EngineTransactionGuard, AStoreSnapshotEndsWhateverLeavesIt) {
  QTemporaryDir folder;
  const QString path = QDir(folder.path()).filePath("Snapshot.qvproj");
  std::unique_ptr<CSqliteProjectStore> store = CSqliteProjectStore::Create(path, "Snapshot", "{snapshot}");
  const auto writes = [&](const char* key) {
    CSqlProjectStore::CTransaction transaction(*store);
    store->Exec("INSERT INTO qv_meta (key, value) VALUES (?, '1')", {QString::fromLatin1(key)});
    transaction.Commit();
  };
  const auto readsAndFails = [&] {
    CSqlProjectStore::CReadSnapshot snapshot(*store, QStringLiteral("BEGIN"));
    store->Exec("SELECT count(*) FROM qv_meta");
    throw Qel::CError("ERR_EN_DATABASE_ERROR", {path, QStringLiteral("midway")});
  };
  EXPECT_THROW(readsAndFails(), Qel::CException);
  EXPECT_NO_THROW(writes("after-error"));
  {
    CSqlProjectStore::CReadSnapshot snapshot(*store, QStringLiteral("BEGIN"));
    store->Exec("SELECT count(*) FROM qv_meta");
    snapshot.End();
  }
  EXPECT_NO_THROW(writes("after-end"));
  QSqlQuery q = store->Exec("SELECT count(*) FROM qv_meta WHERE key LIKE 'after-%'");
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toInt(), 2);
}

}  // namespace QV_FILE_NS
