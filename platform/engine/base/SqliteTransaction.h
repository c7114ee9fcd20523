#pragma once
// A transaction on an SQLite handle used without the Qt SQL driver (the export ledger): whatever leaves its scope
// before Commit, an error raised midway or an early return, rolls it back.

#include <exception>
#include <functional>
#include <sqlite3.h>

namespace FormsController {

class CSqliteTransaction {
public:
  // `fail` raises the owner's own error for a statement SQLite refused (it reads sqlite3_errmsg); it must not return.
  CSqliteTransaction(sqlite3* db, std::function<void()> fail, const char* begin = "BEGIN IMMEDIATE")
      : m_db(db), m_fail(std::move(fail)) {
    Run(begin);
    m_open = true;
  }
  ~CSqliteTransaction() {
    // A rollback's own failure is not reported: SQLite has ended the transaction then, or ends it with the handle.
    if (m_open) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  CSqliteTransaction(const CSqliteTransaction&) = delete;
  CSqliteTransaction& operator=(const CSqliteTransaction&) = delete;

  // A commit SQLite refuses (a busy reader, a full disk) leaves the transaction open, to be rolled back here.
  void Commit() {
    Run("COMMIT");
    m_open = false;
  }

private:
  void Run(const char* sql) {
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
      m_fail();
      std::terminate();
    }
  }

  sqlite3* m_db;
  std::function<void()> m_fail;
  bool m_open = false;
};

}  // namespace FormsController
