// The texts and bytes a login stores in a project's rows bounded by what the program stores there, whoever writes them
// and by whichever path: plain SQL as an operator, a verifier and a worker, each holding what it writes as the program
// would, the server's functions, and a station through the engine's own objects. Against the real server of
// ServerCluster's run; the logins and the fixture are in ServerGuardFixture.h.

#include "EngineObjects.h"
#include "QelError.h"
#include "QelMessage.h"
#include "ServerGuardFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace QV_FILE_NS {

using namespace FormsController;
using QvServerGuardTest::Direct;
using QvServerGuardTest::ErrorKeyOf;
using QvServerGuardTest::ReachesARow;
using QvServerGuardTest::ServerInsideGuard;
using QvServerGuardTest::SqlStateOf;
using QvServerGuardTest::Station;
using QvServerTest::Admin;
using Server::CPgConnection;

namespace {

// Who writes: each holds Monday as the program would have it write there.
enum TWriter : unsigned { Operator = 1, Verifier = 2, Worker = 4 };
constexpr unsigned Everyone = Operator | Verifier | Worker;

struct CLengthCase {
  const char* what;
  // The statement, with the value ($V) and Monday's batch ($B), document ($D) and page ($G) of the project ($S, $P),
  // under the writer's ticket ($K).
  const char* sql;
  // The value one past the bound, and one at it (none: not tried, it is too large to make here).
  QString over, within;
  unsigned writers;
};

QString Text(qint64 characters, const char* character = "x") {
  return QStringLiteral("repeat('%1', %2)").arg(QString::fromUtf8(character)).arg(characters);
}
QString Bytes(qint64 bytes) { return QStringLiteral("convert_to(repeat('x', %1), 'UTF8')").arg(bytes); }

// A page's results in one call, with the value read ($V) in a field of Monday's document.
constexpr const char* kPageResults =
    "SELECT qv_store_page_results($P, '{}', '{}', '{}', $K, 'w', $D, $G, NULL, NULL, NULL, NULL, true, 0, 0, NULL, "
    "'{901}', '{0}', '{901}', '{0}', ARRAY[$V], '{0}', '{1}', ARRAY['\\x63'::bytea], '{NULL}', '{NULL}', 4, 0, '{}', "
    "'{}', '{}', true, true)";

}  // namespace

// Every text and run of bytes a station or a worker writes in a project's rows, one past its bound, is refused with
// 22001 whichever login writes it, in a row of its own or through the server's function; one at its bound is stored. A
// value of tens of megabytes costs the server no more than one just past the bound. A value stored over the bound
// before stays until it is changed.
TEST_F(ServerInsideGuard, EveryTextAndBytesALoginStoresInAProjectsRowsIsBoundedByWhatTheProgramStoresThere) {
  static const bool made = [] {
    std::unique_ptr<CPgConnection> adm = Direct("gadm", "gadm-pass");
    adm->Exec("SELECT qv_create_user($1, $2, $3)", {"glen", "qv_worker", adm->PasswordVerifier("glen", "glen-pass")});
    return true;
  }();
  (void)made;
  const CLengthCase cases[] = {
      {"a field's value",
       "INSERT INTO $S.qv_field_values (document_id, field_id, text, value_type, valid, confidence) "
       "VALUES ($D, 901, $V, 0, 1, '')",
       Text(1048577, "\u00e9"), Text(1048576, "\u00e9"), Everyone},
      {"a field's value of 64 MB",
       "INSERT INTO $S.qv_field_values (document_id, field_id, text, value_type, valid, "
       "confidence) VALUES ($D, 901, $V, 0, 1, '')",
       Text(64 << 20),
       {},
       Everyone},
      {"a value's character records",
       "INSERT INTO $S.qv_field_values (document_id, field_id, text, value_type, valid, "
       "confidence, chars) VALUES ($D, 901, 'ab', 0, 1, '', $V)",
       Bytes(97), Bytes(96), Everyone},
      {"a value's confidences",
       "INSERT INTO $S.qv_field_values (document_id, field_id, text, value_type, valid, "
       "confidence) VALUES ($D, 901, 'ab', 0, 1, $V)",
       Bytes(5), Bytes(4), Everyone},
      {"a value's variants",
       "INSERT INTO $S.qv_field_values (document_id, field_id, text, value_type, valid, "
       "confidence, variants) VALUES ($D, 901, 'ab', 0, 1, '', $V)",
       Bytes(4417), Bytes(4416), Everyone},
      {"a document's access record", "UPDATE $S.qv_documents SET access_modified = $V WHERE id = $D", Text(4097),
       Text(4096), Everyone},
      {"a document's second access record", "UPDATE $S.qv_documents SET access_second = $V WHERE id = $D", Text(4097),
       Text(4096), Everyone},
      {"a document's third access record", "UPDATE $S.qv_documents SET access_third = $V WHERE id = $D", Text(4097),
       Text(4096), Everyone},
      {"a document's assembling errors", "UPDATE $S.qv_documents SET assembly_errors = $V WHERE id = $D", Text(1048577),
       Text(1048576), Everyone},
      {"a document's barcode", "UPDATE $S.qv_documents SET barcode = $V WHERE id = $D", Text(65536), Text(65535),
       Everyone},
      {"a document's external id", "UPDATE $S.qv_documents SET external_id = $V WHERE id = $D", Text(65536),
       Text(65535), Everyone},
      {"a document's notes", "UPDATE $S.qv_documents SET process_notes = $V WHERE id = $D", Text(1048577),
       Text(1048576), Everyone},
      {"a document's comment", "UPDATE $S.qv_documents SET comment = $V WHERE id = $D", Text(65536), Text(65535),
       Everyone},
      {"a page's error", "UPDATE $S.qv_pages SET error_message = $V WHERE id = $G", Text(65536), Text(65535), Everyone},
      {"a page's warning", "UPDATE $S.qv_pages SET warning_message = $V WHERE id = $G", Text(65536), Text(65535),
       Everyone},
      {"a page's source", "UPDATE $S.qv_pages SET source_label = $V WHERE id = $G", Text(4097), Text(4096), Everyone},
      {"a page's preview", "UPDATE $S.qv_pages SET preview = $V WHERE id = $G", Bytes(4194305), Bytes(4194304),
       Everyone},
      {"a page's registration", "UPDATE $S.qv_pages SET registration = $V WHERE id = $G", Bytes(16777217),
       Bytes(16777216), Everyone},
      {"a page's comment", "UPDATE $S.qv_pages SET comment = $V WHERE id = $G", Text(65536), Text(65535), Everyone},
      {"an image's format", "INSERT INTO $S.qv_images (format, source_name, data) VALUES ($V, 'page.png', '\\x00')",
       Text(4097), Text(4096), Operator | Verifier},
      {"an image's file name", "INSERT INTO $S.qv_images (format, source_name, data) VALUES ('PNG', $V, '\\x00')",
       Text(4097), Text(4096), Operator | Verifier},
      {"a registration parameter's name",
       "INSERT INTO $S.qv_registration (document_id, name, value) VALUES ($D, $V, '')", Text(4097), Text(4096),
       Everyone},
      {"a registration parameter's value",
       "INSERT INTO $S.qv_registration (document_id, name, value) VALUES ($D, 'Amount', $V)", Text(1048577),
       Text(1048576), Everyone},
      {"a rule's name",
       "INSERT INTO $S.qv_rule_errors (document_id, rule_id, rule_name, is_error, kind, text, "
       "target_field_id, target_instance_id, refs, position) VALUES ($D, 1, $V, 1, 0, '', 0, 0, '', 0)",
       Text(4097), Text(4096), Everyone},
      {"a rule's message",
       "INSERT INTO $S.qv_rule_errors (document_id, rule_id, rule_name, is_error, kind, text, "
       "target_field_id, target_instance_id, refs, position) VALUES ($D, 1, 'r', 1, 0, $V, 0, 0, '', "
       "0)",
       Text(65536), Text(65535), Everyone},
      {"a rule error's references",
       "INSERT INTO $S.qv_rule_errors (document_id, rule_id, rule_name, is_error, kind, "
       "text, target_field_id, target_instance_id, refs, position) VALUES ($D, 1, 'r', 1, "
       "0, '', 0, 0, $V, 0)",
       Text(1048577), Text(1048576), Everyone},
      {"a table's borders",
       "INSERT INTO $S.qv_page_tables (page_id, template_block_id, borders, fields, splitters, "
       "rows_matched) VALUES ($G, 1, $V, '', '', '')",
       Text(1048577), Text(1048576), Everyone},
      {"a table's fields",
       "INSERT INTO $S.qv_page_tables (page_id, template_block_id, borders, fields, splitters, "
       "rows_matched) VALUES ($G, 1, '', $V, '', '')",
       Text(1048577), Text(1048576), Everyone},
      {"a table's splitters",
       "INSERT INTO $S.qv_page_tables (page_id, template_block_id, borders, fields, splitters, "
       "rows_matched) VALUES ($G, 1, '', '', $V, '')",
       Text(1048577), Text(1048576), Everyone},
      {"a table's rows",
       "INSERT INTO $S.qv_page_tables (page_id, template_block_id, borders, fields, splitters, "
       "rows_matched) VALUES ($G, 1, '', '', '', $V)",
       Text(1048577), Text(1048576), Everyone},
      {"a page's placement", "INSERT INTO $S.qv_page_registrations (page_id, transform) VALUES ($G, $V)", Text(4097),
       Text(4096), Everyone},
      {"a block's region",
       "INSERT INTO $S.qv_page_block_regions (page_id, template_block_id, region) "
       "VALUES ($G, 1, $V)",
       Text(4097), Text(4096), Everyone},
      {"a watched file's key",
       "INSERT INTO $S.qv_hot_folder_files (file_key, document_id, committed) "
       "VALUES ($V, $D, '')",
       Text(4097), Text(4096), Operator | Verifier},
      {"a watched file's record",
       "INSERT INTO $S.qv_hot_folder_files (file_key, document_id, committed) "
       "VALUES ('k', $D, $V)",
       Text(4097), Text(4096), Operator | Verifier},
      {"a fingerprint's key",
       "INSERT INTO $S.qv_template_fingerprints (fingerprint_key, page_template_id, fingerprint) "
       "VALUES ($V, 1, '')",
       Bytes(4097), Bytes(4096), Everyone},
      {"a page template's fingerprint",
       "INSERT INTO $S.qv_template_fingerprints (fingerprint_key, page_template_id, "
       "fingerprint) VALUES ('\\x01', 1, $V)",
       Bytes(4194305), Bytes(4194304), Everyone},
      {"an import profile's identity",
       "INSERT INTO $S.qv_named (list, name, identity, position) VALUES (2, 'p', $V, 9)", Text(4097), Text(4096),
       Operator},
      {"an import profile's settings",
       "WITH n AS (INSERT INTO $S.qv_named (list, name, identity, position) "
       "VALUES (2, 'p', 'i', 9) RETURNING id) "
       "INSERT INTO $S.qv_import_profiles (id, settings) SELECT id, $V FROM n",
       Bytes(1048577), Bytes(1048576), Operator},
      {"a batch's name", "UPDATE $S.qv_batches SET name = $V WHERE id = $B", Text(256), Text(255), Operator | Verifier},
      // The server's functions write as their caller.
      {"a field's value among a page's results", kPageResults, Text(1048577), Text(1048576), Everyone},
      {"a page's placement among a page's results",
       "SELECT qv_store_page_results($P, '{}', '{}', '{}', $K, 'w', $D, $G, NULL, NULL, NULL, $V, true, 0, 0, NULL, "
       "'{}', '{}', '{}', '{}', '{}', '{}', '{}', '{}', '{}', '{}', 0, 0, '{}', '{}', '{}', false, false)",
       Text(4097), Text(4096), Everyone},
      {"a task's comment as it is postponed",
       "SELECT qv_postpone_task((SELECT task_id FROM qv_held_tasks($K) LIMIT 1), $K, 60, $V)", Text(4001), Text(4000),
       Verifier},
  };

  struct CWriter {
    TWriter writer;
    const char* user;
  };
  for (const CWriter& writer : {CWriter{Operator, "gop"}, CWriter{Verifier, "gver"}, CWriter{Worker, "glen"}}) {
    SCOPED_TRACE(writer.user);
    const CProject project = UploadedProject();
    const QString p = QString::number(project.id);
    const QString schema = QStringLiteral("qv_project_%1").arg(project.id);
    const auto [monday, document] = MondayAndItsDocument(project);
    const QString page =
        Admin()
            .Exec(QStringLiteral("SELECT id FROM %1.qv_pages WHERE document_id = $1").arg(schema).toUtf8().constData(),
                  {document})
            .Text(0, 0);
    ASSERT_FALSE(page.isEmpty());
    std::unique_ptr<CPgConnection> pg = Direct(writer.user, QString::fromLatin1(writer.user) + "-pass");
    const int clientType = writer.writer == Operator ? -1 : writer.writer == Verifier ? 2 : 7;
    const QString ticket =
        pg->Exec("SELECT ticket_id FROM qv_acquire_ticket($1, 0)", {QString::number(clientType)}).Text(0, 0);
    // Monday held as the program holds it for each: an operator's lock, a verifier's or worker's task over it.
    if (writer.writer == Operator) {
      ASSERT_EQ(pg->Exec("SELECT qv_lock_object($1, $2, 'B', $3, 'here')", {ticket, p, monday}).Text(0, 0), u"");
    } else {
      const QString stage = writer.writer == Verifier ? QStringLiteral("400") : QStringLiteral("200");
      if (writer.writer == Worker)
        Admin().Exec("INSERT INTO qv_queues (project_id, stage, position) VALUES ($1, 200, 0)", {p});
      const QString task = Admin()
                               .Exec(
                                   "INSERT INTO qv_tasks (project_id, stage, batch_ids) VALUES ($1, $2, "
                                   "ARRAY[$3::bigint]) RETURNING id",
                                   {p, stage, monday})
                               .Text(0, 0);
      // As the server's own functions put documents in a task, round the rule that keeps logins from it.
      Admin().Exec("BEGIN");
      Admin().Exec("SET LOCAL session_replication_role = replica");
      Admin().Exec(QStringLiteral("UPDATE %1.qv_documents SET stage = $1, task_id = $2 WHERE batch_id = $3")
                       .arg(schema)
                       .toUtf8()
                       .constData(),
                   {stage, task, monday});
      Admin().Exec("COMMIT");
      ASSERT_EQ(pg->Exec("SELECT task_id FROM qv_receive_task($1, $2, $3, '{}')", {ticket, p, stage}).Text(0, 0), task);
    }
    const auto sql = [&](const char* text, const QString& value) {
      return QString::fromUtf8(text)
          .replace(QStringLiteral("$V"), value)
          .replace(QStringLiteral("$S"), schema)
          .replace(QStringLiteral("$P"), p)
          .replace(QStringLiteral("$K"), ticket)
          .replace(QStringLiteral("$B"), monday)
          .replace(QStringLiteral("$D"), document)
          .replace(QStringLiteral("$G"), page);
    };
    for (const CLengthCase& c : cases) {
      if (!(c.writers & writer.writer)) continue;
      QString why;
      EXPECT_FALSE(ReachesARow(*pg, sql(c.sql, c.over), why)) << c.what << " past its bound was stored";
      EXPECT_TRUE(why.startsWith(u"22001 ")) << c.what << ": " << why.toStdString();
      if (!c.within.isEmpty()) {
        EXPECT_TRUE(ReachesARow(*pg, sql(c.sql, c.within), why)) << c.what << " at its bound: " << why.toStdString();
      }
    }

    // A value stored over its bound before stays, until it is changed, whatever else of its row changes.
    if (writer.writer == Operator) {
      Admin().Exec("BEGIN");
      Admin().Exec("SET LOCAL session_replication_role = replica");
      Admin().Exec(
          sql("UPDATE $S.qv_documents SET process_notes = $V WHERE id = $D", Text(1048577)).toUtf8().constData());
      Admin().Exec("COMMIT");
      QString why;
      EXPECT_TRUE(
          ReachesARow(*pg, sql("UPDATE $S.qv_documents SET barcode = 'b', comment = 'c' WHERE id = $D", {}), why))
          << why.toStdString();
      EXPECT_TRUE(
          ReachesARow(*pg, sql("UPDATE $S.qv_documents SET process_notes = process_notes WHERE id = $D", {}), why))
          << why.toStdString();
      EXPECT_FALSE(
          ReachesARow(*pg, sql("UPDATE $S.qv_documents SET process_notes = $V WHERE id = $D", Text(1048578)), why));
      EXPECT_TRUE(why.startsWith(u"22001 ")) << why.toStdString();
    }
  }
}

// A station whose write the server refuses for its length says so in its words, with the bound, and stores nothing of
// it: a field's value, a document's comment, a registration value and a batch's name through the engine's own objects,
// and a task's comment through its task service.
TEST_F(ServerInsideGuard, AStationToldThatAValueIsTooLongForTheServerSaysSoInItsWordsAndStoresNothing) {
  const CProject project = UploadedProject();
  const Qel::CPtr<IServerConnection> station = Station(project.address, "gop", "gop-pass");
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->OpenServerProject(station.Get());
  const Qel::CPtr<IBatch> monday = workspace->GetBatches()->GetAt(0);
  const Qel::CPtr<IDocument> document = monday->GetDocuments()->GetAt(0);
  const QString schema = QStringLiteral("qv_project_%1").arg(project.id);
  const auto stored = [&](const char* sql) {
    return Admin()
        .Exec(QString::fromLatin1(sql)
                  .replace(QStringLiteral("$S"), schema)
                  .replace(QStringLiteral("$P"), QString::number(project.id))
                  .toUtf8()
                  .constData())
        .Int(0, 0);
  };
  struct CCase {
    const char* what;
    std::function<void()> write;
    qint64 bound;
    const char* nothingStored;
  };
  const CCase cases[] = {
      {"a field's value", [&] { document->SetFieldValue(901, QString(1048577, u'x'), FVT_Text, true, {}); }, 1048576,
       "SELECT count(*) FROM $S.qv_field_values"},
      {"a document's comment", [&] { document->SetComment(QString(65536, u'c')); }, 65535,
       "SELECT count(*) FROM $S.qv_documents WHERE comment <> ''"},
      {"a registration value",
       [&] { document->GetRegistrationParameters()->SetValue("Amount", QString(1048577, u'r')); }, 1048576,
       "SELECT count(*) FROM $S.qv_registration"},
      {"a batch's name", [&] { monday->SetName(QString(256, u'n')); }, 255,
       "SELECT count(*) FROM $S.qv_batches WHERE name <> 'Monday'"},
      // Through the station's task service, not its project store.
      {"a task's comment",
       [&] {
         Qel::CArray<Qel::CPtr<IDocument>> documents;
         documents.Add(document);
         station->GetTaskManager()->CreateTask(workspace.Get(), 400, documents, QString(4001, u't'), nullptr, 2, 0, 0,
                                               -1);
       },
       4000, "SELECT count(*) FROM qv_tasks WHERE project_id = $P"},
  };
  const Qel::CUnicodeString server = station->GetServerName();
  for (const CCase& c : cases) {
    Qel::CUnicodeString key, text;
    try {
      c.write();
    } catch (const Qel::CError& error) {
      key = error.Key();
      text = error.GetMessageText();
    }
    EXPECT_EQ(key, Qel::CUnicodeString("ERR_EN_SERVER_TEXT_TOO_LONG")) << c.what << ": " << text.Q().toStdString();
    EXPECT_EQ(text, Qel::CError("ERR_EN_SERVER_TEXT_TOO_LONG", {server, QString::number(c.bound)}).GetMessageText())
        << c.what;
    EXPECT_TRUE(text.Q().contains(QString::number(c.bound))) << c.what << ": " << text.Q().toStdString();
    EXPECT_EQ(stored(c.nothingStored), 0) << c.what;
  }
  workspace->CloseProject();
}

}  // namespace QV_FILE_NS
