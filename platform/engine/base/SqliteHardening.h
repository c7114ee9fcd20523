#pragma once
// What an SQLite connection to a file the program did not make this run may run beside the program's own statements.

struct sqlite3;

namespace FormsController {

// Switched off before the connection's first statement: triggers and views (the program makes neither), functions of
// the schema that are not innocuous, loading extensions, and writes to the schema's own tables.
void HardenSqliteConnection(sqlite3* connection);

}  // namespace FormsController
