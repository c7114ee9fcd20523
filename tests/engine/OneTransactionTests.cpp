// Steps that write several rows are one transaction each: binding a document to a definition, and everything one
// page's processing found. A fault put into the project file (a trigger that refuses one of the step's writes)
// leaves nothing of the step. Deleting definitions holds their writer locks while it deletes.

#include "EngineResults.h"
#include "EngineTestSupport.h"
#include "ForeignWriter.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>
#include <sqlite3.h>
#include <thread>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace EngineTest;

namespace {

QVariant Peek(const QString& path, const QString& sql) {
  QVariant value;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "one-transaction-peek");
    db.setDatabaseName(path);
    EXPECT_TRUE(db.open());
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
    if (q.next()) value = q.value(0);
    db.close();
  }
  QSqlDatabase::removeDatabase("one-transaction-peek");
  return value;
}

// Calls `probe` whenever the engine's own writing connection to the file runs the SQL function qv_probe(), so that
// a trigger can stop a step half-way and look at the engine from there.
class CEngineProbe {
public:
  CEngineProbe(const QString& path, std::function<void()> probe) : m_probe(std::move(probe)) {
    if (sqlite3* connection = EngineConnection(path)) {
      EXPECT_EQ(
          sqlite3_create_function_v2(connection, "qv_probe", 0, SQLITE_UTF8, this, &Call, nullptr, nullptr, nullptr),
          SQLITE_OK);
    }
  }
  int Calls() const { return m_calls; }

private:
  static void Call(sqlite3_context* context, int, sqlite3_value**) {
    auto* self = static_cast<CEngineProbe*>(sqlite3_user_data(context));
    ++self->m_calls;
    self->m_probe();
    sqlite3_result_null(context);
  }
  std::function<void()> m_probe;
  int m_calls = 0;
};

// A definition of one section with a page template and a text field, and a batch with a page of the template's
// size whose document is bound to nothing yet.
class OneTransaction : public testing::Test {
protected:
  void SetUp() override {
    definition = f.workspace->GetDocumentDefinitions()->AddNew("Form");
    Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
    Qel::CPtr<ITemplateNode> node = nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section, "Page");
    section = dynamic_cast<ISectionTemplate*>(node.Get());
    pageTemplate = section->GetPageTemplates()->AddNew(WriteImage(f.folder, "template.png", MakeImage(200, 100, 1)));
    fieldId = pageTemplate->GetBlocks()
                  ->CreateField(TNT_Text, {Qel::CRect(10, 10, 60, 30)}, "Name")
                  ->GetTemplateNode()
                  ->GetId();
    batch = f.workspace->GetBatches()->AddNew("B");
    Qel::CArray<Qel::CPtr<IPage>> pages;
    batch->AddImageFiles({WriteImage(f.folder, "page.png", MakeImage(200, 100, 2))}, &pages, nullptr, nullptr, 0);
    page = pages[0];
    document = page->GetDocument();
    path = f.workspace->GetPath().Q();
  }

  // What processing found on the page: its definition, where it lay, its section and a value read.
  CPageResults Results() const {
    CPageResults results;
    results.definitionByAnalysis = definition;
    results.templateToPage = QTransform::fromTranslate(2, 3);
    results.analysed = true;
    results.sectionId = section->GetId();
    results.pageTemplateId = pageTemplate->GetId();
    results.registration = QByteArray("placed");
    results.read = true;
    results.fields = {CFieldReading{fieldId, "Anna", FVT_Text, true, {90, 40, 90, 90}, {}, {}, {}, {}}};
    results.uncertainBelow = 60;
    // The document's only page: its marks go with it.
    results.documentAnalyzed = true;
    results.documentRecognized = true;
    return results;
  }

  // Everything a page's results leave in the project, as one line.
  QString Stored() const {
    Qel::CPtr<IFieldValue> value = document->GetFieldValue(fieldId);
    return QStringLiteral(
               "definition=%1 version=%2 section=%3 template=%4 registration=%5 placed=%6 value=%7 "
               "uncertain=%8 analysed=%9 recognised=%10")
        .arg(document->GetTemplate() ? document->GetTemplate()->GetName().Q() : QStringLiteral("-"))
        .arg(document->GetTemplateVersion())
        .arg(int(page->GetSection() == section->GetId()))
        .arg(int(page->GetPageTemplate() == pageTemplate->GetId()))
        .arg(QString::fromLatin1(LoadPageRegistration(page.Get())))
        .arg(Peek(path,
                  QStringLiteral("SELECT COUNT(*) FROM qv_page_registrations WHERE page_id = %1").arg(page->GetId()))
                 .toInt())
        .arg(value ? value->GetText().Q() : QStringLiteral("-"))
        .arg(document->GetUncertainCharCount())
        .arg(Peek(path, QStringLiteral("SELECT is_analyzed FROM qv_documents WHERE id = %1").arg(document->GetId()))
                 .toInt())
        .arg(int(document->IsRecognized()));
  }

  CProjectFixture f;
  Qel::CPtr<IDocumentTemplate> definition;
  ISectionTemplate* section = nullptr;
  Qel::CPtr<IPageTemplate> pageTemplate;
  int64_t fieldId = 0;
  Qel::CPtr<IBatch> batch;
  Qel::CPtr<IPage> page;
  Qel::CPtr<IDocument> document;
  QString path;
};

const char* const NothingStored =
    "definition=- version=0 section=0 template=0 registration= placed=0 value=- uncertain=0 analysed=0 "
    "recognised=0";

TEST_F(OneTransaction, APageWhoseResultsFailAnywhereKeepsNoneOfThem) {
  // Each trigger refuses one write of the step, from the first to the last.
  const struct {
    const char* where;
    const char* trigger;
  } cases[] = {
      {"binding the document", "BEFORE UPDATE OF template_id ON qv_documents"},
      {"placing the page", "BEFORE INSERT ON qv_page_registrations"},
      {"the analysis", "BEFORE UPDATE OF section_id ON qv_pages"},
      {"a value", "BEFORE INSERT ON qv_field_values"},
      {"the character counts", "BEFORE UPDATE OF uncertain_chars ON qv_documents"},
      {"the document's marks", "BEFORE UPDATE OF is_recognized ON qv_documents"},
      {"the change stamp", "BEFORE UPDATE OF change_stamp ON qv_pages"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    ExecOnEngineConnection(
        path, QStringLiteral("CREATE TEMP TRIGGER fault %1 BEGIN SELECT RAISE(ABORT, 'injected fault'); END")
                  .arg(QLatin1String(c.trigger)));
    const int64_t stamp = page->GetChangeStamp();
    try {
      StorePageResults(page.Get(), Results());
      ADD_FAILURE() << "stored despite the fault";
    } catch (const Qel::CError& error) {
      EXPECT_TRUE(error.GetMessageText().Q().contains("injected fault")) << error.GetMessageText().Q().toStdString();
    }
    EXPECT_EQ(Stored(), NothingStored);
    EXPECT_EQ(page->GetChangeStamp(), stamp);
    ExecOnEngineConnection(path, "DROP TRIGGER temp.fault");
  }
  StorePageResults(page.Get(), Results());
  EXPECT_EQ(Stored(),
            "definition=Form version=1 section=1 template=1 registration=placed placed=1 value=Anna "
            "uncertain=1 analysed=1 recognised=1");
  // The binding is analysis's: clearing the analysis takes it off again.
  ClearAnalysisResults({document});
  EXPECT_FALSE(document->GetTemplate());
}

TEST_F(OneTransaction, BindingADocumentThatFailsLeavesItUnbound) {
  for (const char* trigger :
       {"BEFORE UPDATE OF template_id ON qv_documents", "BEFORE UPDATE OF template_version ON qv_documents",
        "BEFORE UPDATE OF template_by_analysis ON qv_documents"}) {
    SCOPED_TRACE(trigger);
    ExecOnEngineConnection(
        path, QStringLiteral("CREATE TEMP TRIGGER fault %1 BEGIN SELECT RAISE(ABORT, 'injected fault'); END")
                  .arg(QLatin1String(trigger)));
    EXPECT_THROW(document->SetTemplate(definition.Get(), 0, 0), Qel::CError);
    EXPECT_FALSE(document->GetTemplate());
    EXPECT_EQ(document->GetTemplateVersion(), 0);
    EXPECT_THROW(SetTemplateByAnalysis(document.Get(), definition.Get()), Qel::CError);
    EXPECT_FALSE(document->GetTemplate());
    EXPECT_EQ(Peek(path, "SELECT template_by_analysis FROM qv_documents").toInt(), 0);
    ExecOnEngineConnection(path, "DROP TRIGGER temp.fault");
  }
  // A definition bound by analysis that fails to be taken off again stays bound as analysis bound it.
  SetTemplateByAnalysis(document.Get(), definition.Get());
  ExecOnEngineConnection(path,
                         "CREATE TEMP TRIGGER fault BEFORE UPDATE OF template_by_analysis ON main.qv_documents BEGIN "
                         "SELECT RAISE(ABORT, 'injected fault'); END");
  EXPECT_THROW(document->SetTemplate(nullptr, 0, 0), Qel::CError);
  EXPECT_EQ(document->GetTemplate(), definition);
  EXPECT_EQ(Peek(path, "SELECT template_by_analysis FROM qv_documents").toInt(), 1);
  ExecOnEngineConnection(path, "DROP TRIGGER temp.fault");
  document->SetTemplate(definition.Get(), 0, 0);
  EXPECT_EQ(Peek(path, "SELECT template_by_analysis FROM qv_documents").toInt(), 0);
  EXPECT_EQ(document->GetTemplateVersion(), 1);
}

TEST(OneTransactionDefinitions, DeletingDefinitionsHoldsTheirWriterLocksWhileItDeletes) {
  CProjectFixture f;
  Qel::CPtr<IDocumentTemplatesDB> db = f.workspace->GetDocumentDefinitions();
  Qel::CPtr<IDocumentTemplate> a = db->AddNew("A"), b = db->AddNew("B");
  const QString path = f.workspace->GetPath().Q();
  // Half-way through the deletion another thread looks: neither definition may be written by it then.
  std::vector<bool> writableByOthers;
  CEngineProbe probe(path, [&] {
    std::thread other([&] { writableByOthers = {!a->IsLockedForAccess(true), !b->IsLockedForAccess(true)}; });
    other.join();
  });
  ExecOnEngineConnection(path, "CREATE TEMP TRIGGER probe AFTER DELETE ON main.qv_named BEGIN SELECT qv_probe(); END");
  db->DeleteTemplates({a, b});
  EXPECT_EQ(probe.Calls(), 2);
  EXPECT_EQ(writableByOthers, (std::vector<bool>{false, false}));
  EXPECT_TRUE(a->IsDeleted());
  EXPECT_FALSE(a->IsLocked()) << "the locks go with the deletion";
  EXPECT_FALSE(b->IsLocked());

  // A definition another thread holds refuses the deletion of all, and the locks already taken are given back.
  Qel::CPtr<IDocumentTemplate> c = db->AddNew("C"), d = db->AddNew("D");
  {
    QvTest::CForeignWriter<ISharedObject> writer(d.Get());
    try {
      db->DeleteTemplates({c, d});
      ADD_FAILURE() << "deleted a definition another thread holds";
    } catch (const Qel::CError& error) {
      EXPECT_EQ(error.Key().Q(), "ERR_EN_OBJECT_LOCKED");
    }
    EXPECT_FALSE(c->IsLocked());
  }
  EXPECT_EQ(db->GetCount(), 2);
  db->DeleteTemplates({c, d});
  EXPECT_EQ(db->GetCount(), 0);
}

}  // namespace

}  // namespace QV_FILE_NS
