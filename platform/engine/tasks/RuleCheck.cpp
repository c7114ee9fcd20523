// Checking rules on documents: the catalogue of rule types, the errors stored per document (qv_rule_errors) and
// shown on the document's nodes, checks of a document, of a batch's documents on all cores and as background work,
// and custom actions.

#include "DocumentTree.h"
#include "EngineModel.h"
#include "BackgroundTask.h"
#include "RuleEvaluation.h"
#include "ScriptEngine.h"

#include "QelError.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QThread>
#include <atomic>
#include <optional>
#include <set>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <sched.h>
#include <thread>

namespace FormsController {

void CRulesSchema::CreateTables(CSqlProjectStore& store) {
  // The step may meet its own work in a file whose version was set back: it adds only what is missing.
  if (dynamic_cast<CSqliteProjectStore*>(&store)) {
    bool hasSettings = false;
    QSqlQuery columns = store.Exec("PRAGMA table_info(qv_rule_defs)");
    while (columns.next()) hasSettings = hasSettings || columns.value(1).toString() == QLatin1String("settings");
    if (!hasSettings) store.Exec("ALTER TABLE qv_rule_defs ADD COLUMN settings TEXT NOT NULL DEFAULT ''");
  } else {
    store.Exec("ALTER TABLE qv_rule_defs ADD COLUMN IF NOT EXISTS settings TEXT NOT NULL DEFAULT ''");
  }
  // No reference to the document: document keys are never given again, and a deleted document's errors come back
  // with it when the deletion is undone.
  store.Exec(
      "CREATE TABLE IF NOT EXISTS qv_rule_errors (id INTEGER PRIMARY KEY AUTOINCREMENT, document_id INTEGER NOT NULL, "
      "rule_id INTEGER NOT NULL, "
      "rule_name TEXT NOT NULL, is_error INTEGER NOT NULL, kind INTEGER NOT NULL, text TEXT NOT NULL, "
      "target_field_id INTEGER NOT NULL, target_instance_id INTEGER NOT NULL, refs TEXT NOT NULL, "
      "position INTEGER NOT NULL)");
  store.Exec("CREATE INDEX IF NOT EXISTS qv_rule_errors_document ON qv_rule_errors (document_id)");
}

namespace {

CSqlProjectStore& RuleStore(IProjectStore& store) {
  auto* sql = dynamic_cast<CSqlProjectStore*>(&store);
  if (!sql) Qel::GenerateInternalError();
  return *sql;
}

QString RuleRefsText(const std::vector<std::pair<int64_t, int64_t>>& refs) {
  QJsonArray list;
  for (const auto& [field, instance] : refs) list.append(QJsonArray{double(field), double(instance)});
  return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// The references as RuleRefsText writes them, "[[field,instance],...]" with whole numbers of at most 15 digits (which
// the JSON reader gives exactly too); nothing for any other text. Every stored error's references are compared
// after each check: the JSON reader took a twentieth of a batch's check.
std::optional<std::vector<std::pair<int64_t, int64_t>>> RuleRefsWritten(QStringView text) {
  std::vector<std::pair<int64_t, int64_t>> refs;
  qsizetype i = 0;
  const qsizetype n = text.size();
  const auto at = [&](char16_t c) {
    if (i >= n || text[i] != c) return false;
    ++i;
    return true;
  };
  const auto number = [&](int64_t& out) {
    const bool negative = at(u'-');
    const qsizetype first = i;
    int64_t value = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
      if (i - first >= 15) return false;
      value = value * 10 + (text[i].unicode() - u'0');
    }
    out = negative ? -value : value;
    return i > first;
  };
  if (!at(u'[')) return std::nullopt;
  if (!at(u']')) {
    do {
      int64_t field = 0, instance = 0;
      if (!at(u'[') || !number(field) || !at(u',') || !number(instance) || !at(u']')) return std::nullopt;
      refs.emplace_back(field, instance);
    } while (at(u','));
    if (!at(u']')) return std::nullopt;
  }
  if (i != n) return std::nullopt;
  return refs;
}

std::vector<std::pair<int64_t, int64_t>> RuleRefsOf(const QString& text) {
  std::vector<std::pair<int64_t, int64_t>> refs;
  // Stored by this engine; anything else names nothing. A list longer than any rule reads is not parsed at all.
  constexpr qsizetype MostRefsText = 64 * 1024;
  if (text.size() > MostRefsText) return refs;
  if (auto written = RuleRefsWritten(text)) return std::move(*written);
  const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
  for (const QJsonValue& v : document.array()) {
    const QJsonArray pair = v.toArray();
    if (pair.size() == 2) refs.emplace_back(int64_t(pair[0].toDouble()), int64_t(pair[1].toDouble()));
  }
  return refs;
}

std::vector<CFoundRuleError> LoadStoredRuleErrors(IProjectStore& store, int64_t documentId) {
  std::vector<CFoundRuleError> errors;
  QSqlQuery q = RuleStore(store).Exec(
      "SELECT rule_id, rule_name, is_error, kind, text, target_field_id, target_instance_id, refs FROM qv_rule_errors "
      "WHERE document_id = ? ORDER BY position",
      {qlonglong(documentId)});
  while (q.next()) {
    CFoundRuleError e;
    e.ruleId = q.value(0).toLongLong();
    e.ruleName = q.value(1).toString();
    e.isError = q.value(2).toInt() != 0;
    e.kind = q.value(3).toInt();
    e.text = q.value(4).toString();
    e.targetField = q.value(5).toLongLong();
    e.targetInstance = q.value(6).toLongLong();
    e.references = RuleRefsOf(q.value(7).toString());
    errors.push_back(std::move(e));
  }
  return errors;
}

// Each document's errors replace its earlier ones, with its flags, in one transaction. Rows go in a few statements of
// many rows each: a statement a row would be prepared anew for each.
void StoreRuleErrors(IProjectStore& store, const std::vector<std::pair<int64_t, std::vector<CFoundRuleError>>>& found) {
  CSqlProjectStore& sql = RuleStore(store);
  // Well below the bound values a statement may carry on either database.
  constexpr int mostValues = 900;
  auto inList = [](int count) {
    QStringList marks;
    for (int i = 0; i < count; ++i) marks << QStringLiteral("?");
    return marks.join(", ");
  };
  auto execKeyed = [&](const QString& head, const QVariantList& first, const std::vector<qlonglong>& keys) {
    const size_t each = size_t(mostValues) - size_t(first.size());
    for (size_t from = 0; from < keys.size(); from += each) {
      QVariantList values = first;
      const size_t to = std::min(keys.size(), from + each);
      for (size_t i = from; i < to; ++i) values << keys[i];
      sql.Exec(head.arg(inList(int(to - from))), values);
    }
  };
  constexpr int rowValues = 10;
  const QString insertHead = QStringLiteral(
      "INSERT INTO qv_rule_errors (document_id, rule_id, rule_name, is_error, kind, text, target_field_id, "
      "target_instance_id, refs, position) VALUES ");
  const QString rowMarks = QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  std::vector<int64_t> named;
  for (const auto& [documentId, errors] : found) named.push_back(documentId);
  const CContentHold hold(sql, 'd', named);
  CSqlProjectStore::CTransaction t(sql);
  std::vector<qlonglong> documents;
  std::vector<qlonglong> byFlags[4];  // errors * 2 + warnings
  for (const auto& [documentId, errors] : found) {
    documents.push_back(qlonglong(documentId));
    bool anyError = false, anyWarning = false;
    for (const CFoundRuleError& e : errors) (e.isError ? anyError : anyWarning) = true;
    byFlags[int(anyError) * 2 + int(anyWarning)].push_back(qlonglong(documentId));
  }
  execKeyed(QStringLiteral("DELETE FROM qv_rule_errors WHERE document_id IN (%1)"), {}, documents);
  QVariantList rows;
  int rowCount = 0;
  auto flush = [&] {
    if (rowCount == 0) return;
    QStringList marks;
    for (int i = 0; i < rowCount; ++i) marks << rowMarks;
    sql.Exec(insertHead + marks.join(", "), rows);
    rows.clear();
    rowCount = 0;
  };
  for (const auto& [documentId, errors] : found) {
    int position = 0;
    for (const CFoundRuleError& e : errors) {
      rows << qlonglong(documentId) << qlonglong(e.ruleId) << e.ruleName << int(e.isError) << e.kind << e.text
           << qlonglong(e.targetField) << qlonglong(e.targetInstance) << RuleRefsText(e.references) << position++;
      if (++rowCount * rowValues + rowValues > mostValues) flush();
    }
  }
  flush();
  for (int flags = 0; flags < 4; ++flags)
    execKeyed(QStringLiteral("UPDATE qv_documents SET rule_errors = ?, rule_warnings = ? WHERE id IN (%1)"),
              {flags / 2, flags % 2}, byFlags[flags]);
  t.Commit();
}

// ---- rule types

class CRuleType : public IRuleType {
public:
  CRuleType(QString name, QString titleKey, int flags)
      : m_name(std::move(name)), m_titleKey(std::move(titleKey)), m_flags(flags) {}
  Qel::CUnicodeString GetName() const override { return m_name; }
  Qel::CUnicodeString GetTitle() const override { return Qel::CError(m_titleKey).GetMessageText(); }
  int GetFlags() const override { return m_flags; }

private:
  QString m_name;
  QString m_titleKey;
  int m_flags;
};

class CRulesSupport : public IRulesSupport {
public:
  CRulesSupport() {
    const std::pair<const char*, const char*> types[] = {
        {RuleTypeScript, "MSG_EN_RULE_TYPE_SCRIPT"},          {RuleTypeRequired, "MSG_EN_RULE_TYPE_REQUIRED"},
        {RuleTypeCompare, "MSG_EN_RULE_TYPE_COMPARE"},        {RuleTypeSum, "MSG_EN_RULE_TYPE_SUM"},
        {RuleTypeCheckDigit, "MSG_EN_RULE_TYPE_CHECK_DIGIT"}, {RuleTypeList, "MSG_EN_RULE_TYPE_LIST"},
    };
    for (const auto& [name, title] : types) m_types.push_back(Qel::CPtr<IRuleType>(new CRuleType(name, title, 0)));
    m_types.push_back(Qel::CPtr<IRuleType>(
        new CRuleType(RuleTypeCustomAction, "MSG_EN_RULE_TYPE_CUSTOM_ACTION", RTF_NotListed | RTF_Internal)));
  }
  Qel::CUnicodeString GetClassName() const override { return "Pellomar7Controller.RulesSupport"; }
  int GetRuleTypeCount() const override { return int(m_types.size()); }
  Qel::CPtr<IRuleType> GetRuleType(int index) const override {
    if (index < 0 || index >= int(m_types.size())) Qel::GenerateInternalError();
    return m_types[size_t(index)];
  }
  Qel::CPtr<IRuleType> FindRuleType(const Qel::CUnicodeString& name) const override {
    for (const Qel::CPtr<IRuleType>& type : m_types)
      if (type->GetName().Q() == name.Q()) return type;
    return nullptr;
  }
  CScriptProblem CheckScript(const Qel::CUnicodeString& script) const override {
    CScriptProblem problem;
    QString message;
    const auto [line, column] = CScriptEngine::ForThisThread().LocateSyntaxError(script.Q(), &message);
    if (line == 0) return problem;
    problem.ok = false;
    problem.line = line;
    problem.column = column;
    problem.message = message;
    return problem;
  }
  QStringList ListMembers(const Qel::CUnicodeString& objectName) const override {
    const QString name = objectName.Q();
    if (name == "Document") return {"Field", "Fields", "SetField"};
    if (name == "Field") return {"Count", "Instances", "IsEmpty", "Name", "Text", "Valid", "Value"};
    if (name == "Instance") return {"IsEmpty", "Text", "Valid", "Value"};
    if (name == "Rule") return {"Fail", "Name", "Warn"};
    return {};
  }

private:
  std::vector<Qel::CPtr<IRuleType>> m_types;
};

// ---- errors of a document

class CRuleError : public IRuleError {
public:
  CRuleError(CDocument* document, CFoundRuleError row) : m_document(document), m_row(std::move(row)) {}
  bool IsError() const override { return m_row.isError; }
  int GetKind() const override { return m_row.kind; }
  Qel::CUnicodeString GetText() const override { return m_row.text; }
  Qel::CPtr<IDocumentNode> GetTarget() const override {
    return m_row.targetField ? Find(m_row.targetField, m_row.targetInstance) : nullptr;
  }
  Qel::CArray<Qel::CPtr<IDocumentNode>> GetReferences() const override {
    Qel::CArray<Qel::CPtr<IDocumentNode>> nodes;
    for (const auto& [field, instance] : m_row.references)
      if (Qel::CPtr<IDocumentNode> node = Find(field, instance)) nodes.push_back(node);
    return nodes;
  }
  Qel::CUnicodeString GetRuleName() const override { return m_row.ruleName; }
  int64_t GetRuleId() const override { return m_row.ruleId; }
  bool IsMessageOnly() const override { return false; }
  const CFoundRuleError& Row() const { return m_row; }

private:
  Qel::CPtr<IDocumentNode> Find(int64_t field, int64_t instance) const {
    if (m_document->IsDeleted()) return nullptr;
    const Qel::CPtr<IDocumentNode> root = m_document->GetRootNode();
    return FindTreeNode(root.Get(), field, instance);
  }
  Qel::CPtr<CDocument> m_document;
  CFoundRuleError m_row;
};

class CRuleErrors : public IRuleErrors {
public:
  explicit CRuleErrors(CDocument* document) : m_document(document) { Load(); }
  void Advise(ICollectionNotifySink<IRuleError>* sink, int flags) override { m_notifier.Advise(sink, flags); }
  void Unadvise(ICollectionNotifySink<IRuleError>* sink) override { m_notifier.Unadvise(sink); }
  int GetCount() const override { return int(m_errors.size()); }
  Qel::CPtr<IRuleError> GetAt(int index) const override {
    if (index < 0 || index >= int(m_errors.size())) Qel::GenerateInternalError();
    return Qel::CPtr<IRuleError>(m_errors[size_t(index)].Get());
  }

  void Load() {
    m_errors.clear();
    for (CFoundRuleError& row : LoadStoredRuleErrors(m_document->Context()->Store(), m_document->GetId()))
      m_errors.push_back(Qel::MakeObject<CRuleError>(m_document, std::move(row)));
  }
  void Reload() {
    Load();
    m_notifier.FireReset(this);
  }
  bool Names(int64_t field, int64_t instance) const {
    for (const auto& e : m_errors) {
      const CFoundRuleError& row = e->Row();
      if (row.targetField == field && (row.targetInstance == instance || instance == 0 || row.targetInstance == 0))
        return true;
    }
    return false;
  }

private:
  CDocument* m_document;
  std::vector<Qel::CPtr<CRuleError>> m_errors;
  CCollectionNotifier<IRuleError> m_notifier;
};

CRuleErrors* RuleErrorsOf(CDocument* document) {
  Qel::CPtr<Qel::IObject>& holder = document->RuleErrorsHolder();
  if (!holder) holder = Qel::CPtr<Qel::IObject>(new CRuleErrors(document));
  return dynamic_cast<CRuleErrors*>(holder.Get());
}

// After a check was stored: the document's list, its nodes' marks and the batch's view of it.
void RuleErrorsStored(CDocument* document) {
  if (document->RuleErrorsHolder()) RuleErrorsOf(document)->Reload();
  if (document->Batch()) document->Batch()->Documents()->NotifyChanged(document);
}

// The documents' plans, one per definition, made on the UI thread.
struct CRuleWork {
  std::map<int64_t, CRulesPlan> plans;  // by definition id
  struct CItem {
    Qel::CPtr<CDocument> document;
    const CRulesPlan* plan = nullptr;
    std::vector<CFieldValueRow> values;
    std::vector<CFoundRuleError> found;
    // What the last check stored; a document whose errors stay the same is not written again.
    // Read without their references, whose texts are parsed by the worker that compares them.
    std::optional<std::vector<CFoundRuleError>> stored;
    std::vector<QString> storedRefs;
    bool unchanged = false;
  };
  std::vector<CItem> items;
};

// The plans, and with `readValues` every document's stored values (else ReadRuleValues reads them by groups).
// The documents' definition keys, a group of documents a query: one query per document would be most of the time a
// batch's check spends on this thread. A document the query does not find is left out (its own read says why).
std::map<int64_t, int64_t> RuleDefinitionKeys(const std::vector<CDocument*>& documents) {
  std::map<int64_t, int64_t> keys;
  constexpr size_t group = 256;
  // Many of one batch's documents: all of the batch's, one query by its index, cost less than theirs by key.
  if (documents.size() > group && documents.front()->Batch()) {
    CSqlProjectStore& store = RuleStore(documents.front()->Context()->Store());
    const QString sql = QStringLiteral("SELECT id, template_id FROM qv_documents WHERE batch_id = ?");
    const int64_t batch = documents.front()->Batch()->GetId();
    store.ReadRows(sql, {batch}, [&](const CSqlProjectStore::CDirectRow& r) { keys[r.Integer(0)] = r.Integer(1); });
    return keys;
  }
  for (size_t from = 0; from < documents.size(); from += group) {
    std::vector<int64_t> ids;
    QStringList marks;
    for (size_t i = from; i < std::min(documents.size(), from + group); ++i) {
      ids.push_back(documents[i]->GetId());
      marks << QStringLiteral("?");
    }
    const QString sql =
        QStringLiteral("SELECT id, template_id FROM qv_documents WHERE id IN (%1)").arg(marks.join(", "));
    RuleStore(documents[from]->Context()->Store()).ReadRows(sql, ids, [&](const CSqlProjectStore::CDirectRow& r) {
      keys[r.Integer(0)] = r.Integer(1);
    });
  }
  return keys;
}

// The documents to check, in their order, without plans yet.
CRuleWork RuleWorkItems(const std::vector<CDocument*>& documents) {
  CRuleWork work;
  work.items.reserve(documents.size());
  for (CDocument* document : documents) work.items.emplace_back().document = Qel::CPtr<CDocument>(document);
  return work;
}

// Each item's plan, one per definition, made on the thread the definitions belong to. An item whose document has
// no definition gets none and is not checked: its errors stay as they are.
void PlanRuleWork(CRuleWork& work) {
  std::vector<CDocument*> documents;
  documents.reserve(work.items.size());
  for (const CRuleWork::CItem& item : work.items) documents.push_back(item.document.Get());
  const std::map<int64_t, int64_t> definitionKeys = RuleDefinitionKeys(documents);
  std::map<int64_t, Qel::CPtr<IDocumentTemplate>> found;
  for (CRuleWork::CItem& item : work.items) {
    CDocument* document = item.document.Get();
    const auto key = definitionKeys.find(document->GetId());
    Qel::CPtr<IDocumentTemplate> definition;
    if (key == definitionKeys.end()) {
      definition = document->GetTemplate();
    } else if (CWorkspace* workspace = document->Context()->m_workspace; key->second != 0 && workspace) {
      auto known = found.find(key->second);
      if (known == found.end())
        known = found.emplace(key->second, workspace->GetDocumentDefinitions()->FindById(key->second)).first;
      definition = known->second;
    }
    if (!definition) continue;
    auto it = work.plans.find(definition->GetId());
    if (it == work.plans.end())
      it = work.plans.emplace(definition->GetId(), MakeRulesPlan(definition.Get(), ScriptTimeLimit(document))).first;
    item.plan = &it->second;
  }
}

// The plans, and with `readValues` every document's stored values; documents without a definition are left out.
CRuleWork PrepareRuleWork(const std::vector<CDocument*>& documents, bool readValues = true) {
  CRuleWork work = RuleWorkItems(documents);
  PlanRuleWork(work);
  std::erase_if(work.items, [](const CRuleWork::CItem& item) { return item.plan == nullptr; });
  if (readValues)
    for (CRuleWork::CItem& item : work.items)
      item.values = item.document->Context()->Store().GetFieldValues(item.document->GetId());
  return work;
}

// The values and the stored errors of a group of documents, one query each; through `side` on a thread other than
// the project's.
void ReadRuleValues(CRuleWork& work, size_t from, size_t to, CSqlProjectStore::CSideReader* side = nullptr) {
  if (from >= to) return;
  std::map<int64_t, CRuleWork::CItem*> items;
  std::vector<int64_t> ids;
  QStringList marks;
  for (size_t i = from; i < to; ++i) {
    items[work.items[i].document->GetId()] = &work.items[i];
    work.items[i].values.clear();
    work.items[i].stored.emplace();
    work.items[i].storedRefs.clear();
    ids.push_back(work.items[i].document->GetId());
    marks << QStringLiteral("?");
  }
  // Groups of a few sizes, the last key repeated to fill one: a reader keeps its statements by their text, and one
  // made anew for every size of group cost more than the reading.
  size_t sized = 4;
  while (sized < ids.size()) sized *= 2;
  while (ids.size() < sized) {
    ids.push_back(ids.back());
    marks << QStringLiteral("?");
  }
  const QString valuesSql = QStringLiteral(
                                "SELECT document_id, field_id, instance_id, text FROM qv_field_values "
                                "WHERE document_id IN (%1) ORDER BY document_id, field_id, instance_id")
                                .arg(marks.join(", "));
  const QString errorsSql = QStringLiteral(
                                "SELECT document_id, rule_id, rule_name, is_error, kind, text, target_field_id, "
                                "target_instance_id, refs FROM qv_rule_errors WHERE document_id IN (%1) "
                                "ORDER BY document_id, position")
                                .arg(marks.join(", "));
  // The rows come in document order: the item of the last row is most often the next one's too.
  CRuleWork::CItem* last = nullptr;
  int64_t lastId = -1;
  auto itemOf = [&](int64_t documentId) {
    if (documentId != lastId) {
      last = items.at(documentId);
      lastId = documentId;
    }
    return last;
  };
  auto addValue = [&](int64_t documentId, CFieldValueRow row) { itemOf(documentId)->values.push_back(std::move(row)); };
  auto addError = [&](int64_t documentId, CFoundRuleError e, QString refs) {
    CRuleWork::CItem* item = itemOf(documentId);
    item->stored->push_back(std::move(e));
    item->storedRefs.push_back(std::move(refs));
  };
  const auto valueRow = [&](const CSqlProjectStore::CDirectRow& r) {
    CFieldValueRow row;
    row.fieldId = r.Integer(1);
    row.instanceId = r.Integer(2);
    row.text = r.Text(3);
    addValue(r.Integer(0), std::move(row));
  };
  const auto errorRow = [&](const CSqlProjectStore::CDirectRow& r) {
    CFoundRuleError e;
    e.ruleId = r.Integer(1);
    e.ruleName = r.Text(2);
    e.isError = r.Integer(3) != 0;
    e.kind = int(r.Integer(4));
    e.text = r.Text(5);
    e.targetField = r.Integer(6);
    e.targetInstance = r.Integer(7);
    addError(r.Integer(0), std::move(e), r.Text(8));
  };
  if (side) {
    side->ReadRows(valuesSql, ids, valueRow);
    side->ReadRows(errorsSql, ids, errorRow);
    return;
  }
  // A file project's rows are read without the driver's copies.
  CSqlProjectStore& store = RuleStore(work.items[from].document->Context()->Store());
  store.ReadRows(valuesSql, ids, valueRow);
  store.ReadRows(errorsSql, ids, errorRow);
}

// Threads that check rules, kept for the life of the process: each keeps its script engine, whose making and
// unmaking (memory mapped and returned) would otherwise cost more than the checks and hold the other threads up.
class CRuleThreadPool {
public:
  static CRuleThreadPool& Instance() {
    // Never destroyed: its threads end with the process.
    static CRuleThreadPool* pool = new CRuleThreadPool;
    return *pool;
  }
  void Post(int count, const std::function<void()>& job) {
    std::lock_guard guard(m_mutex);
    while (int(m_threads.size()) < count) {
      const int index = int(m_threads.size());
      m_threads.emplace_back([this, index] {
        KeepToOneCore(index);
        Work();
      });
      m_threads.back().detach();
    }
    for (int i = 0; i < count; ++i) m_jobs.push_back(job);
    m_wake.notify_all();
  }

private:
  // Woken together, the threads were often put two to a core and left there for much of a check while other cores
  // stayed idle. Each keeps to a core of its own among those the process may use, the first left to the thread
  // that asks for the check.
  static void KeepToOneCore(int index) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2) return;
    const int wanted = (index + 1) % CPU_COUNT(&allowed);
    for (int core = 0, seen = 0; core < CPU_SETSIZE; ++core) {
      if (!CPU_ISSET(core, &allowed)) continue;
      if (seen++ != wanted) continue;
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(core, &one);
      sched_setaffinity(0, sizeof one, &one);
      return;
    }
  }
  void Work() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock guard(m_mutex);
        m_wake.wait(guard, [this] { return !m_jobs.empty(); });
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
      }
      job();
    }
  }
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::function<void()>> m_jobs;
  std::vector<std::thread> m_threads;
};

// Checks items [from, to) on `workers` threads, each item as soon as its values are read (up to `ready`, moved on
// by Ready) and in no fixed groups: a thread that finishes early takes the next item instead of waiting for the
// slowest. `done` counts finished items. Started, the threads run while the caller reads further and stores what is
// checked; Join waits for them. A caller that reads and stores counts as one of the workers and checks items itself
// (Help) whenever it has nothing to read or store: a pool thread more would only share its core with it.
//
// With side readers, every thread reads the items it takes itself through a reader of its own, and all are ready
// from the start: the caller then only stores, and every worker is a thread of its own. The threads take many items at
// a time while many are left and fewer towards the end (a query each time, whose own cost is then small, and the
// threads still end together). They may also start before the items have their plans: they read, and check once Planned
// is called, so that what the caller prepares (the definitions' plans) costs the run no time of its own.
using CRuleSideReaders = std::function<std::unique_ptr<CSqlProjectStore::CSideReader>()>;
class CRuleEvaluation {
public:
  CRuleEvaluation(CRuleWork& work, size_t from, size_t to, int workers, std::atomic<int>& done,
                  const std::atomic<bool>& cancel, size_t ready, bool callerHelps, CRuleSideReaders sideReaders = {},
                  bool planned = true)
      : m_work(work),
        m_done(done),
        m_cancel(cancel),
        m_from(from),
        m_to(to),
        m_next(from),
        m_sideReaders(std::move(sideReaders)),
        m_ready(m_sideReaders ? to : ready),
        m_planned(planned),
        m_checked(to - from, 0),
        m_checkedTo(from) {
    workers = std::max(1, std::min<int>(workers, int(to - from)));
    m_threads = size_t(workers);
    // Beside threads that read for themselves the caller does not check: each of them keeps to a core, and a caller
    // checking too shared a core with one of them until the system moved it.
    m_callerHelps = callerHelps && !m_sideReaders;
    if (m_callerHelps) --workers;
    m_running = workers;
    CRuleEvaluation* self = this;
    if (workers > 0) CRuleThreadPool::Instance().Post(workers, [self] { self->Work(); });
  }
  CRuleEvaluation(CRuleWork& work, size_t from, size_t to, int workers, std::atomic<int>& done,
                  const std::atomic<bool>& cancel)
      : CRuleEvaluation(work, from, to, workers, done, cancel, to, false) {}
  ~CRuleEvaluation() {
    Stop();
    Join();
  }
  // The values of the items before `to` are read.
  void Ready(size_t to) {
    std::lock_guard guard(m_mutex);
    m_ready = to;
    m_changed.notify_all();
  }
  // Every item has its plan (or none, and is not checked).
  void Planned() {
    std::lock_guard guard(m_mutex);
    m_planned = true;
    m_changed.notify_all();
  }
  // Checks on the calling thread the next item the caller has read, if one is left; false when none is (always
  // where the threads read for themselves).
  bool Help() {
    if (!m_callerHelps) return false;
    size_t i = m_next;
    for (;;) {
      {
        std::lock_guard guard(m_mutex);
        if (m_stop || m_cancel || i >= m_to || i >= m_ready) return false;
      }
      if (m_next.compare_exchange_weak(i, i + BlockAt(i))) break;
    }
    const size_t end = std::min(m_to, i + BlockAt(i));
    for (size_t k = i; k < end; ++k) Check(k);
    return true;
  }
  // What a thread failed with, for the caller to raise.
  void RaiseFailure() {
    std::lock_guard guard(m_mutex);
    if (m_failure) std::rethrow_exception(std::exchange(m_failure, nullptr));
  }
  // Waits until every item before `to` is checked, or no thread checks any more; gives how far all are checked.
  size_t WaitChecked(size_t to) {
    std::unique_lock guard(m_mutex);
    m_waitingFor = to;
    m_changed.wait(guard, [&] { return m_checkedTo >= to || m_running == 0; });
    m_waitingFor = NoneWaiting;
    return m_checkedTo;
  }
  size_t Checked() {
    std::lock_guard guard(m_mutex);
    return m_checkedTo;
  }
  // The threads take no further item.
  void Stop() {
    std::lock_guard guard(m_mutex);
    m_stop = true;
    m_changed.notify_all();
  }
  void Join() {
    std::unique_lock guard(m_mutex);
    m_changed.wait(guard, [this] { return m_running == 0; });
  }

private:
  void Work() {
    std::unique_ptr<CSqlProjectStore::CSideReader> reader;
    try {
      for (;;) {
        size_t i = m_next;
        while (i < m_to && !m_next.compare_exchange_weak(i, i + BlockAt(i))) {}
        if (i >= m_to) break;
        {
          std::unique_lock guard(m_mutex);
          m_changed.wait(guard, [&] { return i < m_ready || m_stop || m_cancel; });
          if (m_stop || m_cancel) break;
        }
        const size_t end = std::min(m_to, i + BlockAt(i));
        if (m_sideReaders) {
          if (!reader) reader = m_sideReaders();
          ReadRuleValues(m_work, i, end, reader.get());
        }
        {
          std::unique_lock guard(m_mutex);
          m_changed.wait(guard, [&] { return m_planned || m_stop || m_cancel; });
          if (m_stop || m_cancel) break;
        }
        for (size_t k = i; k < end; ++k) Check(k);
      }
    } catch (...) {
      // The items taken stay unchecked: the caller sees the run end short and raises this.
      std::lock_guard guard(m_mutex);
      if (!m_failure) m_failure = std::current_exception();
      m_stop = true;
    }
    reader.reset();
    std::lock_guard guard(m_mutex);
    if (--m_running == 0 || m_stop) m_changed.notify_all();
  }
  void Check(size_t i) {
    CRuleWork::CItem& item = m_work.items[i];
    // A document without a definition keeps what it had.
    if (!item.plan)
      item.unchanged = true;
    else
      item.found = EvaluateRules(*item.plan, item.values);
    if (item.plan && item.stored && item.stored->size() == item.found.size()) {
      for (size_t e = 0; e < item.stored->size(); ++e) (*item.stored)[e].references = RuleRefsOf(item.storedRefs[e]);
      item.unchanged = *item.stored == item.found;
    }
    // What the item no longer needs is freed here rather than by the thread that reads and stores for all.
    std::vector<CFieldValueRow>().swap(item.values);
    item.stored.reset();
    std::vector<QString>().swap(item.storedRefs);
    if (item.unchanged) std::vector<CFoundRuleError>().swap(item.found);
    ++m_done;
    std::lock_guard guard(m_mutex);
    m_checked[i - m_from] = 1;
    while (m_checkedTo < m_to && m_checked[m_checkedTo - m_from]) ++m_checkedTo;
    // Only the caller waits for checks, and only for a whole group: woken for every document, it took the core of
    // a checking thread a thousand times a check.
    if (m_checkedTo >= m_waitingFor) m_changed.notify_all();
  }
  // How many items a thread takes at `i`: one at a time where the caller reads for all; with side readers, a share
  // of what is left, within bounds (each size a statement that the readers keep).
  size_t BlockAt(size_t i) const {
    if (!m_sideReaders) return 1;
    const size_t left = m_to > i ? m_to - i : 0;
    return std::clamp(left / (m_threads * GuidedShare), MinSideBlock, MaxSideBlock);
  }

  CRuleWork& m_work;
  std::atomic<int>& m_done;
  const std::atomic<bool>& m_cancel;
  const size_t m_from, m_to;
  std::atomic<size_t> m_next;
  // A thread takes half its share of what is left: a slower core's first group is not the run's last to end.
  static constexpr size_t MinSideBlock = 4, MaxSideBlock = 64, GuidedShare = 2;
  const CRuleSideReaders m_sideReaders;
  size_t m_threads = 1;
  bool m_callerHelps = false;
  std::exception_ptr m_failure;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  size_t m_ready;
  bool m_planned;
  std::vector<char> m_checked;
  size_t m_checkedTo;
  // How far the caller waits to see the items checked.
  static constexpr size_t NoneWaiting = std::numeric_limits<size_t>::max();
  size_t m_waitingFor = NoneWaiting;
  bool m_stop = false;
  int m_running = 0;
};

std::atomic<int> RuleCheckWorkers{0};

int RuleWorkers() {
  const int chosen = RuleCheckWorkers;
  return chosen > 0 ? chosen : std::max(1, QThread::idealThreadCount());
}

std::vector<CDocument*> OwnDocuments(CBatch* batch, const Qel::CArray<Qel::CPtr<IDocument>>& documents) {
  std::vector<CDocument*> own;
  for (const Qel::CPtr<IDocument>& d : documents) {
    auto* document = dynamic_cast<CDocument*>(d.Get());
    if (!document || document->IsDeleted() || document->Batch() != batch) Qel::GenerateInternalError();
    own.push_back(document);
  }
  return own;
}

void StoreRuleWork(CRuleWork& work, size_t from, size_t to) {
  if (from >= to) return;
  std::vector<std::pair<int64_t, std::vector<CFoundRuleError>>> found;
  std::vector<CDocument*> changed;
  for (size_t i = from; i < to; ++i) {
    const CRuleWork::CItem& item = work.items[i];
    if (item.unchanged) continue;
    found.emplace_back(item.document->GetId(), item.found);
    changed.push_back(item.document.Get());
  }
  if (found.empty()) return;
  StoreRuleErrors(work.items[from].document->Context()->Store(), found);
  for (CDocument* document : changed) RuleErrorsStored(document);
}

// ---- the background check

class CRulesTask : public CBackgroundTaskBase {
public:
  explicit CRulesTask(CRuleWork work) : m_work(std::move(work)) { m_left = int(m_work.items.size()); }
  // The workers of the check count the documents done; the rest follows from them.
  int GetProgress() const override {
    const int total = int(m_work.items.size());
    return total ? m_done * 100 / total : 100;
  }
  int GetLeftCount() const override { return int(m_work.items.size()) - m_done; }

  void Start(CBatch* batch) {
    JoinProject(batch);
    m_state = BTS_Running;
    StartWorker([this] { Run(); });
  }

private:
  void Run() {
    CRuleEvaluation(m_work, 0, m_work.items.size(), RuleWorkers(), m_done, m_cancel).Join();
    // The results are stored on the UI thread, where the project's connection and the documents live.
    Post([this] { Finish(); });
    // A close before they are stored stores nothing: the check was cancelled.
    WorkerDone(BTS_Cancelled);
  }
  void Finish() {
    if (m_cancel) {
      m_state = BTS_Cancelled;
    } else {
      try {
        StoreRuleWork(m_work, 0, m_work.items.size());
        m_state = BTS_Done;
      } catch (const Qel::CException& e) {
        AddMessage(BTM_Error, Qel::CError("ERR_EN_RULES_NOT_STORED", {e.GetMessageText()}));
        m_state = BTS_EndedNotAll;
      }
    }
    LeaveProject();
  }

  CRuleWork m_work;
};

class CCustomActionResult : public ICustomActionResult {
public:
  CCustomActionResult(bool ok, QString error) : m_ok(ok), m_error(std::move(error)) {}
  bool IsSuccess() const override { return m_ok; }
  Qel::CUnicodeString GetErrorText() const override { return m_error; }

private:
  bool m_ok;
  QString m_error;
};

// Only the thread that checks a document stores its errors again while it does.
thread_local bool RulesRecheckRunning = false;

}  // namespace

// ---- outside

CRuleSettings GetRuleSettings(IRuleDef* rule) {
  if (!rule) Qel::GenerateInternalError();
  return CRuleSettings::FromJson(rule->GetSettingsText());
}

void SetRuleSettings(IRuleDef* rule, const CRuleSettings& settings) {
  if (!rule) Qel::GenerateInternalError();
  rule->SetSettingsText(settings.ToJson());
}

QString GetCustomAction(ITemplateNode* field) {
  if (!field) return {};
  const Qel::CPtr<IRuleDefs> rules = field->GetRuleDefs();
  for (int i = 0; rules && i < rules->GetCount(); ++i)
    if (rules->GetAt(i)->GetRuleType().Q() == QLatin1String(RuleTypeCustomAction))
      return GetRuleSettings(rules->GetAt(i).Get()).script;
  return {};
}

void SetCustomAction(ITemplateNode* field, const QString& script) {
  if (!field) Qel::GenerateInternalError();
  const Qel::CPtr<IRuleDefs> rules = field->GetRuleDefs();
  Qel::CPtr<IRuleDef> rule;
  for (int i = 0; rules && i < rules->GetCount() && !rule; ++i)
    if (rules->GetAt(i)->GetRuleType().Q() == QLatin1String(RuleTypeCustomAction)) rule = rules->GetAt(i);
  if (!rule) rule = rules->Add(QStringLiteral("Custom action"), QString::fromLatin1(RuleTypeCustomAction));
  CRuleSettings settings = GetRuleSettings(rule.Get());
  settings.script = script;
  SetRuleSettings(rule.Get(), settings);
}

int ScriptTimeLimit(IDocument* document) {
  auto* own = dynamic_cast<CDocument*>(document);
  if (!own || !own->Context()->IsOpen()) return 5000;
  bool ok = false;
  const int limit = own->Context()->Store().GetMeta("script_time_limit_ms").toInt(&ok);
  return ok && limit > 0 ? limit : 5000;
}

void SetScriptTimeLimit(IBatch* batch, int milliseconds) {
  auto* own = dynamic_cast<CBatch*>(batch);
  if (!own || milliseconds <= 0) Qel::GenerateInternalError();
  own->Context()->Store().SetMeta("script_time_limit_ms", QString::number(milliseconds));
}

bool NodeHasRuleErrors(CDocument* document, int64_t templateNodeId, int64_t instanceId) {
  return RuleErrorsOf(document)->Names(templateNodeId, instanceId);
}

void RulesInputChanged(CDocument* document) {
  if (RulesRecheckRunning) return;
  const Qel::CPtr<IDocumentTemplate> definition = document->GetTemplate();
  if (!definition) return;
  // Without rules and without earlier errors an edit has nothing to check or to clear.
  if (!document->HasRuleErrors() && !document->HasRuleWarnings() && MakeRulesPlan(definition.Get(), 0).rules.empty())
    return;
  RulesRecheckRunning = true;
  try {
    document->CheckRules();
  } catch (const Qel::CException&) {
    // The value is stored already; the errors stay as the last check left them until the next check.
  }
  RulesRecheckRunning = false;
}

void SetRuleCheckWorkers(int workers) {
  if (workers < 0) Qel::GenerateInternalError();
  RuleCheckWorkers = workers;
}

void RegisterScriptClass();
void RegisterCustomActionClass();

void RegisterRulesClasses() {
  RegisterScriptClass();
  RegisterCustomActionClass();
  Qel::RegisterCreateObjectFunction("Pellomar7Controller.RulesSupport",
                                    [] { return static_cast<Qel::IObject*>(new CRulesSupport); });
}

// ---- the document's and the batch's operations

Qel::CPtr<IRuleErrors> CDocument::GetRuleErrors() {
  CheckAlive();
  return Qel::CPtr<IRuleErrors>(RuleErrorsOf(this));
}

void CDocument::CheckRules() {
  CheckAlive();
  if (!IsUIThread()) Qel::GenerateInternalError();
  CRuleWork work = PrepareRuleWork({this});
  std::vector<std::pair<int64_t, std::vector<CFoundRuleError>>> found;
  // A document without definition has no rules: its earlier errors go.
  found.emplace_back(GetId(), work.items.empty() ? std::vector<CFoundRuleError>{}
                                                 : EvaluateRules(*work.items[0].plan, work.items[0].values));
  StoreRuleErrors(m_context->Store(), found);
  RuleErrorsStored(this);
}

CRuleTestResult TestRuleScript(IDocument* document, IRuleDef* rule, const QString& language, const QString& script) {
  if (!IsUIThread()) Qel::GenerateInternalError();
  auto* own = dynamic_cast<CDocument*>(document);
  if (!own || !rule) Qel::GenerateInternalError();
  own->CheckAlive();
  const Qel::CPtr<IDocumentTemplate> definition = own->GetTemplate();
  const Qel::CPtr<IDocumentTemplate> ruleDefinition = rule->GetDocumentTemplate();
  // A rule reads the fields of its own definition; on a document of another one it would name fields it lacks.
  if (!definition || !ruleDefinition || ruleDefinition->GetId() != definition->GetId())
    throw Qel::CError("ERR_EN_RULE_TEST_OTHER_DEFINITION", {rule->GetName()});
  CRulesPlan plan = MakeRulesPlan(definition.Get(), ScriptTimeLimit(document), rule->GetId());
  if (plan.rules.empty()) throw Qel::CError("ERR_EN_RULE_TEST_OTHER_DEFINITION", {rule->GetName()});
  for (CPlannedRule& planned : plan.rules) {
    planned.settings.language = language;
    planned.settings.script = script;
  }
  CRuleTestResult result;
  for (const CFoundRuleError& found : EvaluateRules(plan, own->Context()->Store().GetFieldValues(own->GetId())))
    (found.isError ? result.errors : result.warnings) << found.text;
  return result;
}

void CDocument::OnNodeChanged(IDocumentNode* node) {
  CheckAlive();
  if (!node || node->GetDocument().Get() != static_cast<IDocument*>(this)) Qel::GenerateInternalError();
  CheckRules();
}

Qel::CPtr<ICustomActionResult> CDocument::RunCustomAction(IDocumentNode* node, const Qel::CUnicodeString& action) {
  CheckAlive();
  if (!IsUIThread() || !node || node->GetDocument().Get() != static_cast<IDocument*>(this))
    Qel::GenerateInternalError();
  const Qel::CPtr<IDocumentTemplate> definition = GetTemplate();
  const CRulesPlan plan = MakeRulesPlan(definition.Get(), ScriptTimeLimit(this));
  const Qel::CPtr<ITemplateNode> field = node->GetTemplateNode();
  // The action's own fields and language, as its field keeps them.
  CRuleSettings settings;
  const Qel::CPtr<IRuleDefs> rules = field ? field->GetRuleDefs() : nullptr;
  for (int i = 0; rules && i < rules->GetCount(); ++i)
    if (rules->GetAt(i)->GetRuleType().Q() == QLatin1String(RuleTypeCustomAction)) {
      settings = GetRuleSettings(rules->GetAt(i).Get());
      break;
    }
  // An action kept in a language this engine does not run stays stored as it is, and is refused here.
  if (!IsEcmaScriptLanguage(settings.language))
    return Qel::CPtr<ICustomActionResult>(new CCustomActionResult(
        false, Qel::CError("ERR_EN_ACTION_LANGUAGE", {settings.language}).GetMessageText().Q()));
  const CCustomActionRun run = RunCustomActionScript(plan, m_context->Store().GetFieldValues(GetId()), action.Q(),
                                                     field ? field->GetId() : 0, 0, settings.actionFields);
  if (!run.ok) return Qel::CPtr<ICustomActionResult>(new CCustomActionResult(false, run.error));
  // An action with its own fields changes only those it may write.
  std::set<int64_t> writable;
  for (const CActionFieldSetting& entry : settings.actionFields)
    if (entry.writable) writable.insert(entry.fieldId);
  if (!settings.actionFields.empty())
    for (const auto& [fieldId, instanceId, text] : run.sets)
      if (!writable.count(fieldId)) {
        auto known = plan.fields.find(fieldId);
        return Qel::CPtr<ICustomActionResult>(new CCustomActionResult(
            false,
            Qel::CError("ERR_EN_ACTION_FIELD_READ_ONLY", {known == plan.fields.end() ? QString() : known->second.name})
                .GetMessageText()
                .Q()));
      }
  // Each value goes in through the tree, as a user's edit would: one transaction and one undo step each.
  const Qel::CPtr<IDocumentNode> root = GetRootNode();
  for (const auto& [fieldId, instanceId, text] : run.sets) {
    const Qel::CPtr<IDocumentNode> target = FindTreeNode(root.Get(), fieldId, instanceId);
    const Qel::CPtr<IFieldValue> value = target ? target->GetValue() : nullptr;
    if (!value || value->IsReadOnly()) {
      return Qel::CPtr<ICustomActionResult>(new CCustomActionResult(
          false, Qel::CError("ERR_EN_ACTION_FIELD_READ_ONLY", {target ? target->GetName() : Qel::CUnicodeString()})
                     .GetMessageText()
                     .Q()));
    }
    const Qel::CPtr<IText> textObject = value->GetTextObject();
    if (textObject->GetChars().Q() != text) textObject->SetText(text, CF_Typed, 0);
  }
  return Qel::CPtr<ICustomActionResult>(new CCustomActionResult(true, QString()));
}

bool CBatch::CheckRules(const Qel::CArray<Qel::CPtr<IDocument>>& documents, IBatchProcessCallback* progress) {
  CheckAlive();
  if (!IsUIThread()) Qel::GenerateInternalError();
  CRuleWork work = RuleWorkItems(OwnDocuments(this, documents));
  if (progress) {
    if (progress->IsAborted(this)) return false;
    progress->OnRunStarted(this);
  }
  std::atomic<int> done{0};
  std::atomic<bool> cancel{false};
  bool complete = true;
  // This thread stores each group of documents once all of it is checked (one transaction). Where the database can
  // be read beside this thread's connection, every worker reads the documents it takes; otherwise this thread reads
  // the values of a group a query, a few groups ahead of the workers, which check the documents as they come, not a
  // group at a time. The run hears of each group as it is stored; a cancel keeps what was stored.
  constexpr size_t group = 128;
  constexpr size_t mostAhead = 4 * group;
  const size_t count = work.items.size();
  const int workers = RuleWorkers();
  // One worker gains nothing from a reader of its own, nor does a batch too small to share.
  const CRuleSideReaders sideReaders =
      workers > 1 && count > group ? RuleStore(Context()->Store()).SideReaderMaker() : CRuleSideReaders();
  // Threads that read for themselves start reading while this thread makes the plans; otherwise this thread reads
  // for all, after them.
  if (!sideReaders) PlanRuleWork(work);
  auto announce = [&](size_t from) {
    if (progress)
      progress->OnItemStarted(work.items[from].document.Get(), work.items[from].document->GetName(), int(from),
                              int(count - from));
  };
  auto startGroup = [&](size_t from) {
    announce(from);
    const size_t to = std::min(count, from + group);
    ReadRuleValues(work, from, to);
    return to;
  };
  if (count > 0) {
    size_t read = sideReaders ? count : startGroup(0), stored = 0;
    if (sideReaders) announce(0);
    // Where the threads read for themselves, this thread only makes the plans and stores.
    CRuleEvaluation evaluation(work, 0, count, workers, done, cancel, read, true, sideReaders, !sideReaders);
    {
      const auto stopped = qScopeGuard([&] {
        evaluation.Stop();
        evaluation.Join();
      });
      try {
        if (sideReaders) {
          PlanRuleWork(work);
          evaluation.Planned();
        }
        while (stored < count && complete) {
          size_t checked = 0;
          if (read < count && read - stored < mostAhead) {
            if (progress && progress->IsAborted(this)) {
              complete = false;
              break;
            }
            read = startGroup(read);
            evaluation.Ready(read);
            checked = evaluation.Checked();
          } else if (evaluation.Help()) {
            checked = evaluation.Checked();
          } else {
            checked = evaluation.WaitChecked(std::min(count, stored + group));
            // The threads stopped before all was checked: nothing more comes.
            if (checked < std::min(count, stored + group)) {
              complete = false;
              break;
            }
          }
          // Whole groups in order; a cancel comes between two.
          while (stored < count && checked >= std::min(count, stored + group)) {
            if (progress && progress->IsAborted(this)) {
              complete = false;
              break;
            }
            const size_t to = std::min(count, stored + group);
            StoreRuleWork(work, stored, to);
            if (progress)
              for (size_t i = stored; i < to; ++i) progress->OnItemFinished(work.items[i].document.Get());
            stored = to;
            if (sideReaders && stored < count) announce(stored);
          }
        }
      } catch (...) {
        // On failure alone: the threads stop at once, with nothing more stored.
        cancel = true;
        throw;
      }
    }
    evaluation.RaiseFailure();
  }
  if (progress) progress->OnRunFinished(this);
  return complete;
}

Qel::CPtr<IBackgroundTask> CBatch::StartCheckRulesTask(const Qel::CArray<Qel::CPtr<IDocument>>& documents, int priority,
                                                       int flags) {
  CheckAlive();
  if (!IsUIThread() || flags != 0 || priority < 0 || priority > 2) Qel::GenerateInternalError();
  auto task = Qel::MakeObject<CRulesTask>(PrepareRuleWork(OwnDocuments(this, documents)));
  task->Start(this);
  return Qel::CPtr<IBackgroundTask>(task.Get());
}

}  // namespace FormsController
