/*
 * Maps a form definition and its parts to SQL tables and carries edits both ways. A CRowTable
 * specialisation per row type names the columns, binds a row's values, reads them back and lists
 * the references it holds to other rows; LoadRows and WriteChange work on any type through it.
 * LoadContent gathers a definition's rows, and Apply writes a change in one transaction, swapping
 * placeholder keys for stored ones as rows go in. Reversed turns an applied change into its undo.
 * The CreateTables methods build the schema in steps, and rows can be read once the columns named
 * here exist.
 */
#include "DefinitionStore.h"

#include "BlockSettings.h"
#include "EngineDefinitions.h"
#include "EngineFieldLanguages.h"
#include "EngineForms.h"
#include "FieldText.h"
#include "ImageImport.h"
#include "ProjectStore.h"

#include "QelError.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace FormsController {

namespace {

// A key that may be absent is stored as NULL.
QVariant Key(int64_t key) { return key == 0 ? QVariant() : QVariant(qlonglong(key)); }
// The counterpart of Key: NULL comes back as 0, so the rest of the code tests an optional
// reference with a plain comparison to 0.
int64_t ReadKey(const QVariant& value) { return value.isNull() ? 0 : value.toLongLong(); }
// An empty text is stored as one, not as NULL.
QVariant Text(const QString& text) { return text.isNull() ? QVariant(QString("")) : QVariant(text); }

// Writes each rectangle as x, y, width and height with commas, and puts semicolons between
// rectangles. Two rectangles at (0,0) sized 100 by 50 and at (10,60) sized 20 by 5 become
// "0,0,100,50;10,60,20,5". ParseRegion reads the same form, so the two must change together.
QString RegionText(const std::vector<QRect>& region) {
  QStringList parts;
  for (const QRect& r : region) parts << QString("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
  return parts.join(';');
}

// Reads back what RegionText writes. Empty parts are skipped, so an empty text gives no rectangles
// rather than an error.
std::vector<QRect> ParseRegion(const QString& text) {
  std::vector<QRect> region;
  for (const QString& part : text.split(';', Qt::SkipEmptyParts)) {
    const QStringList v = part.split(',');
    // A rectangle is exactly four numbers. "1,2,3" stops the load with the whole text in the
    // error, because a region with a shifted or missing number would place the block elsewhere.
    if (v.size() != 4) throw Qel::CError("ERR_EN_DEFINITION_DAMAGED", {text});
    // The last two numbers are width and height, as the QRect constructor takes them, not the
    // right and bottom edges.
    region.emplace_back(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt());
  }
  return region;
}

// How each row type is stored: its columns after the key, their values, reading them back (the key first), and
// the keys it holds of other new rows.
template <class T>
struct CRowTable;

// A font as this engine writes one: a size of 1 to 1638 points or none, known style bits, a face of a name's length.
bool IsStoredFontValid(const CFontRow& font) {
  // A size is either the "not set" mark or within the range, so 1638 passes and 1639 does not.
  // Masking with the inverted known bits leaves something over as soon as the style has a bit
  // outside bold, italic and underline.
  return (font.size == FontSizeNotSet || (font.size >= 1 && font.size <= 1638)) &&
         (font.style & ~(FS_Bold | FS_Italic | FS_Underline)) == 0 && font.faceName.size() <= 256;
}

// Qt binds a null string as NULL; an empty text column is still a value.
QString NotNull(const QString& text) { return text.isNull() ? QStringLiteral("") : text; }

// The definition's own properties. The name and identity are not here: they live in qv_named under
// the same key, and LoadDefinitions joins the two.
template <>
struct CRowTable<CDefinitionRow> {
  // The order here is the order of Values, and Read finds the same columns one place further on
  // because the key comes first. WriteChange splits this text at a comma followed by one space to
  // build its UPDATE, so the separator must stay exactly that, also where two string pieces meet.
  static constexpr const char* Columns =
      "version, published_version, pending_version, disabled, flagged, form_root_type, languages, page_analysis, "
      "rules_module, rules_module_language, export_module, export_module_language, export_profiles, export_flag, "
      "settings";
  // One value per column, in the order of Columns. The flags go in as 0 or 1, since their columns
  // are integers.
  static QVariantList Values(const CDefinitionRow& r) {
    return {r.version,
            r.publishedVersion,
            r.pendingVersion,
            int(r.disabled),
            int(r.flagged),
            r.formRootType,
            NotNull(r.languages),
            NotNull(r.pageAnalysis),
            NotNull(r.rulesModule),
            NotNull(r.rulesModuleLanguage),
            NotNull(r.exportModule),
            NotNull(r.exportModuleLanguage),
            NotNull(r.exportProfiles),
            int(r.exportFlag),
            NotNull(r.settings)};
  }
  // Value 0 is the key and values 1 to 15 are the fifteen columns. The query may carry further
  // columns behind these, which LoadDefinitions uses for the name and identity.
  static CDefinitionRow Read(const QSqlQuery& q) {
    return {q.value(0).toLongLong(), q.value(1).toInt(),      q.value(2).toInt(),       q.value(3).toInt(),
            q.value(4).toInt() != 0, q.value(5).toInt() != 0, q.value(6).toInt(),       q.value(7).toString(),
            q.value(8).toString(),   q.value(9).toString(),   q.value(10).toString(),   q.value(11).toString(),
            q.value(12).toString(),  q.value(13).toString(),  q.value(14).toInt() != 0, q.value(15).toString()};
  }
  // Nothing to replace: the row's key is that of its qv_named row, which InsertDefinition has
  // already stored before a change can mention the definition.
  template <class F>
  static void Keys(CDefinitionRow&, F&&) {}
};

// The tree of sections and fields. A node without a parent stands at the top level, and a node
// with a linked node is a numbered instance of it.
template <>
struct CRowTable<CNodeRow> {
  static constexpr const char* Columns =
      "definition_id, parent_id, node_type, name, position, min_count, max_count, flags, data_type, languages, "
      "linked_node_id, instance_index, checkmark_type, checkmark_second, checkmark_third, data_type_params, title, "
      "font_face, font_size, font_style, caption_face, caption_size, caption_style, picture_kind";
  // The parent and the linked node are optional, so they go through Key: a stored 0 would count as
  // a reference to a row 0 and break the parent's foreign key.
  static QVariantList Values(const CNodeRow& r) {
    return {qlonglong(r.definitionId),
            Key(r.parentId),
            r.nodeType,
            r.name,
            r.position,
            r.minCount,
            r.maxCount,
            r.flags,
            r.dataType,
            NotNull(r.languages),
            Key(r.linkedNodeId),
            r.instanceIndex,
            r.checkmarkType,
            r.checkmarkSecond,
            r.checkmarkThird,
            NotNull(r.dataTypeParams),
            NotNull(r.title),
            NotNull(r.font.faceName),
            r.font.size,
            r.font.style,
            NotNull(r.captionFont.faceName),
            r.captionFont.size,
            r.captionFont.style,
            r.pictureKind};
  }
  // Reads the key and 24 columns, then checks the values together. A throw here leaves LoadRows
  // and LoadContent as well, so one bad node makes the whole definition fail to load instead of
  // quietly losing a field.
  static CNodeRow Read(const QSqlQuery& q) {
    CNodeRow r{q.value(0).toLongLong(),
               q.value(1).toLongLong(),
               ReadKey(q.value(2)),
               q.value(3).toInt(),
               q.value(4).toString(),
               q.value(5).toInt(),
               q.value(6).toInt(),
               q.value(7).toInt(),
               q.value(8).toInt(),
               q.value(9).toInt(),
               q.value(10).toString(),
               ReadKey(q.value(11)),
               q.value(12).toInt(),
               q.value(13).toInt(),
               q.value(14).toInt(),
               q.value(15).toInt(),
               q.value(16).toString(),
               q.value(17).toString(),
               {q.value(18).toString(), q.value(19).toInt(), q.value(20).toInt()},
               {q.value(21).toString(), q.value(22).toInt(), q.value(23).toInt()}};
    r.pictureKind = q.value(24).toInt();
    // A file is outside input: a number this engine never writes makes the definition unreadable rather than
    // reaching the code that counts on it.
    const bool linked = r.linkedNodeId != 0;
    // The link and the instance number must agree: an unlinked node has -1, a linked one has 0 or
    // more. A link to node 7 with index -1 fails, and so does no link with index 0. A node may not
    // repeat itself either. The calls on dataTypeParams each read their own part of that one
    // record, and a failure of any of them rejects the node.
    if (r.instanceIndex < -1 || linked != (r.instanceIndex >= 0) || r.linkedNodeId == r.id || r.checkmarkType < 0 ||
        r.checkmarkType > 2 || !UnpackDataType(r.dataTypeParams, FVT_Text) || !TextRecognitionOf(r.dataTypeParams) ||
        !FieldLanguageIn(r.dataTypeParams) || !FieldSettingsOf(r.dataTypeParams) ||
        !PictureExportOf(r.dataTypeParams) || !BarcodeRecognitionOf(r.dataTypeParams) ||
        !CheckmarkDataOf(r.dataTypeParams) || !ServiceSourceOf(r.dataTypeParams) || !IsStoredFontValid(r.font) ||
        !IsStoredFontValid(r.captionFont) || r.pictureKind < PIK_Blank || r.pictureKind > PIK_Grey ||
        r.title.size() > MaxFieldTitleLength)
      throw Qel::CError("ERR_EN_DEFINITION_DAMAGED", {QString::number(r.id)});
    return r;
  }
  // Hands over the references by reference, so that WriteChange can put stored keys in place of
  // placeholders. definitionId is not among them in any row type: a change must already carry the
  // stored key of its definition.
  template <class F>
  static void Keys(CNodeRow& r, F&& f) {
    // A new parent has to come earlier in the change than its children, and a linked node earlier
    // than its instances, for their stored keys to be known here.
    f(r.parentId);
    f(r.linkedNodeId);
  }
};

// A page of a section: its picture with the frame in it, its size and how often it may repeat. The
// image is optional, and several pages can name the same one.
template <>
struct CRowTable<CPageTemplateRow> {
  static constexpr const char* Columns =
      "definition_id, section_id, position, image_id, frame, width, height, repeat_limit, key_block_id";
  static QVariantList Values(const CPageTemplateRow& r) {
    return {
        qlonglong(r.definitionId), qlonglong(r.sectionId), r.position,       Key(r.imageId), r.frame, r.size.width(),
        r.size.height(),           r.repeatLimit,          Key(r.keyBlockId)};
  }
  // The last two columns are set after the braces, so a column added to the row must be matched by
  // index here as well as in Columns and Values.
  static CPageTemplateRow Read(const QSqlQuery& q) {
    CPageTemplateRow r{q.value(0).toLongLong(),
                       q.value(1).toLongLong(),
                       q.value(2).toLongLong(),
                       q.value(3).toInt(),
                       ReadKey(q.value(4)),
                       q.value(5).toInt(),
                       QSize(q.value(6).toInt(), q.value(7).toInt())};
    // Pages stored before this column existed got 1 from the settings step's default, so they pass
    // the check below.
    r.repeatLimit = q.value(8).toInt();
    r.keyBlockId = ReadKey(q.value(9));
    // A file is outside input: a limit this engine never writes makes the definition unreadable.
    if (r.repeatLimit < 1) throw Qel::CError("ERR_EN_DEFINITION_DAMAGED", {QString::number(r.id)});
    return r;
  }
  template <class F>
  static void Keys(CPageTemplateRow& r, F&& f) {
    // The section is a node row, so new nodes go before the pages that use them. The image key is
    // one that Apply has put in its key map before it writes the first row.
    f(r.sectionId);
    f(r.imageId);
  }
};

// A block on a page: where it lies, the block it is nested in if any, and the node it belongs to
// if any.
template <>
struct CRowTable<CBlockRow> {
  static constexpr const char* Columns =
      "definition_id, page_template_id, parent_block_id, node_id, block_type, position, region, params";
  static QVariantList Values(const CBlockRow& r) {
    return {qlonglong(r.definitionId),
            qlonglong(r.pageTemplateId),
            Key(r.parentBlockId),
            Key(r.nodeId),
            r.blockType,
            r.position,
            RegionText(r.region),
            NotNull(r.params)};
  }
  // Two things can reject a block: ParseRegion when the region's text does not split into fours,
  // and the check of the free block data in params. Either one stops the whole definition from
  // loading.
  static CBlockRow Read(const QSqlQuery& q) {
    CBlockRow r{
        q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong(), ReadKey(q.value(3)),
        ReadKey(q.value(4)),     q.value(5).toInt(),      q.value(6).toInt(),      ParseRegion(q.value(7).toString()),
        q.value(8).toString()};
    // Outside input, as the nodes' settings: what this engine never writes makes the definition unreadable.
    if (!FreeBlockDataOf(r.params)) throw Qel::CError("ERR_EN_DEFINITION_DAMAGED", {QString::number(r.id)});
    return r;
  }
  template <class F>
  static void Keys(CBlockRow& r, F&& f) {
    // These three set the order of a change with new rows: nodes and pages first, then outer
    // blocks, then the blocks inside them.
    f(r.pageTemplateId);
    f(r.parentBlockId);
    f(r.nodeId);
  }
};

// An entry of the definition's form model. The section is optional and stored as NULL when absent,
// so entries without one do not trip the foreign key.
template <>
struct CRowTable<CFormItemRow> {
  static constexpr const char* Columns = "definition_id, item_type, section_id, min_count, max_count, position";
  static QVariantList Values(const CFormItemRow& r) {
    return {qlonglong(r.definitionId), r.itemType, Key(r.sectionId), r.minCount, r.maxCount, r.position};
  }
  static CFormItemRow Read(const QSqlQuery& q) {
    return {q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toInt(), ReadKey(q.value(3)),
            q.value(4).toInt(),      q.value(5).toInt(),      q.value(6).toInt()};
  }
  template <class F>
  static void Keys(CFormItemRow& r, F&& f) {
    f(r.sectionId);
  }
};

// A rule, owned by a node or, with no owner, held by the definition as a whole. The type and the
// settings go through Text because their columns take no NULL.
template <>
struct CRowTable<CRuleDefRow> {
  static constexpr const char* Columns = "definition_id, owner_node_id, name, rule_type, enabled, position, settings";
  static QVariantList Values(const CRuleDefRow& r) {
    return {qlonglong(r.definitionId), Key(r.ownerNodeId), r.name, Text(r.ruleType), int(r.enabled), r.position,
            Text(r.settings)};
  }
  static CRuleDefRow Read(const QSqlQuery& q) {
    return {q.value(0).toLongLong(), q.value(1).toLongLong(), ReadKey(q.value(2)), q.value(3).toString(),
            q.value(4).toString(),   q.value(5).toInt() != 0, q.value(6).toInt(),  q.value(7).toString()};
  }
  template <class F>
  static void Keys(CRuleDefRow& r, F&& f) {
    f(r.ownerNodeId);
  }
};

// A registration parameter has nothing but a name and a place in the order, so it refers to no
// other row and Keys has nothing to do.
template <>
struct CRowTable<CRegistrationParameterRow> {
  static constexpr const char* Columns = "definition_id, name, position";
  static QVariantList Values(const CRegistrationParameterRow& r) {
    return {qlonglong(r.definitionId), r.name, r.position};
  }
  static CRegistrationParameterRow Read(const QSqlQuery& q) {
    return {q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString(), q.value(3).toInt()};
  }
  template <class F>
  static void Keys(CRegistrationParameterRow&, F&&) {}
};

// A control of a section's data form. Besides the section and the enclosing control it names a
// field, but only inside the number in key, together with flag bits; FormControlFieldId takes that
// number apart.
template <>
struct CRowTable<CFormControlRow> {
  static constexpr const char* Columns =
      "definition_id, section_id, parent_id, position, kind, control_key, x, y, width, height, "
      "font_face, font_size, font_style, caption_face, caption_size, caption_style, text, custom_form, creator, "
      "caption_key";
  static QVariantList Values(const CFormControlRow& r) {
    return {qlonglong(r.definitionId),
            qlonglong(r.sectionId),
            Key(r.parentId),
            r.position,
            r.kind,
            r.key,
            r.rect.x(),
            r.rect.y(),
            r.rect.width(),
            r.rect.height(),
            Text(r.font.faceName),
            r.font.size,
            r.font.style,
            Text(r.captionFont.faceName),
            r.captionFont.size,
            r.captionFont.style,
            Text(r.text),
            int(r.customForm),
            Text(r.creator),
            r.captionKey};
  }
  static CFormControlRow Read(const QSqlQuery& q) {
    CFormControlRow r;
    r.id = q.value(0).toLongLong();
    r.definitionId = q.value(1).toLongLong();
    r.sectionId = q.value(2).toLongLong();
    r.parentId = ReadKey(q.value(3));
    r.position = q.value(4).toInt();
    r.kind = q.value(5).toInt();
    // The key is a 32-bit pattern whose top bits are flags. Reading it as 64 bits and narrowing
    // gives the same signed number whether the pattern was stored as -1073741824 or as 3221225472.
    r.key = int32_t(q.value(6).toLongLong());
    r.rect = QRect(q.value(7).toInt(), q.value(8).toInt(), q.value(9).toInt(), q.value(10).toInt());
    r.font = {q.value(11).toString(), q.value(12).toInt(), q.value(13).toInt()};
    r.captionFont = {q.value(14).toString(), q.value(15).toInt(), q.value(16).toInt()};
    r.text = q.value(17).toString();
    r.customForm = q.value(18).toInt() != 0;
    r.creator = q.value(19).toString();
    r.captionKey = int32_t(q.value(20).toLongLong());
    return r;
  }
  // The field number inside key is not handed over, so a control has to be given the field's
  // stored key. A number that matches no node of the definition is caught by the check at the end
  // of Apply.
  template <class F>
  static void Keys(CFormControlRow& r, F&& f) {
    f(r.sectionId);
    f(r.parentId);
  }
};

// A vertical or horizontal divider of a table block. It holds the block by key, so a new block
// must precede its splitters in a change.
template <>
struct CRowTable<CTableSplitterRow> {
  static constexpr const char* Columns = "definition_id, block_id, vertical, position";
  static QVariantList Values(const CTableSplitterRow& r) {
    return {qlonglong(r.definitionId), qlonglong(r.blockId), int(r.vertical), r.position};
  }
  static CTableSplitterRow Read(const QSqlQuery& q) {
    return {q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong(), q.value(3).toInt() != 0,
            q.value(4).toInt()};
  }
  template <class F>
  static void Keys(CTableSplitterRow& r, F&& f) {
    f(r.blockId);
  }
};

// Reads all rows of one type for a definition. It relies on every such table having id,
// definition_id and position columns. Rows with equal positions come in the order of their keys,
// so repeated loads give the same sequence.
template <class T>
std::vector<T> LoadRows(CSqlProjectStore& store, int64_t definitionId) {
  std::vector<T> rows;
  // The key is put in front of the column list here, which is why the Read methods take it from
  // value 0 and the first listed column from value 1.
  QSqlQuery q = store.Exec(QString("SELECT id, %1 FROM %2 WHERE definition_id = ? ORDER BY position, id")
                               .arg(QLatin1String(CRowTable<T>::Columns), QLatin1String(T::Table)),
                           {qlonglong(definitionId)});
  while (q.next()) rows.push_back(CRowTable<T>::Read(q));
  return rows;
}

// Gives one question mark per bound value: 3 becomes "?, ?, ?". The count is taken after any key
// has been added to the values, otherwise marks and values would not match.
QString Placeholders(int count) {
  QStringList marks;
  for (int i = 0; i < count; ++i) marks << "?";
  return marks.join(", ");
}

// What is written follows from which sides the change has. Only an after side inserts, both sides
// update, only a before side deletes. keys maps placeholders to stored keys and grows with each
// inserted row, so later rows of the change can refer to earlier ones.
template <class T>
void WriteChange(CSqlProjectStore& store, CRowChange<T>& change, std::map<int64_t, int64_t>& keys) {
  // Replaces a placeholder in the row itself. Keys that IsNewKey does not recognise are left as
  // they are.
  auto remap = [&](int64_t& key) {
    if (!IsNewKey(key)) return;
    auto it = keys.find(key);
    // A reference to a new row that the change does not create first is a fault of whoever built the change.
    if (it == keys.end()) Qel::GenerateInternalError();
    key = it->second;
  };
  const QString columns = QLatin1String(CRowTable<T>::Columns);
  const QString table = QLatin1String(T::Table);
  if (change.after) {
    // This has to happen before Values, which copies the keys into the list to bind; afterwards
    // the placeholders would be what gets stored.
    CRowTable<T>::Keys(*change.after, remap);
    QVariantList values = CRowTable<T>::Values(*change.after);
    if (!change.before) {
      if (IsNewKey(change.after->id)) {
        const int64_t key = store.InsertReturningKey(
            QString("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns, Placeholders(int(values.size()))), values);
        // The stored key is noted twice: in the map for rows that follow, and in the row itself,
        // so that the caller sees it and a change reversed later deletes the right row.
        keys[change.after->id] = key;
        change.after->id = key;
      } else {
        // A row that has its stored key but no before side is one being put back, as when a
        // deletion is undone. It is inserted under that key, so the references to it hold again.
        values.prepend(qlonglong(change.after->id));
        store.Exec(QString("INSERT INTO %1 (id, %2) VALUES (%3)").arg(table, columns, Placeholders(int(values.size()))),
                   values);
      }
      return;
    }
    // Turns the column list into assignments: "definition_id, name, position" becomes
    // "definition_id = ?, name = ?, position = ?". All columns are written, changed or not.
    QStringList sets;
    for (const QString& column : columns.split(", ")) sets << column + " = ?";
    // The key goes last because its question mark, in the WHERE clause, is the last in the
    // statement.
    values.append(qlonglong(change.after->id));
    store.Exec(QString("UPDATE %1 SET %2 WHERE id = ?").arg(table, sets.join(", ")), values);
    return;
  }
  // The row is found by its key alone; the other values on the before side matter for undo, not
  // for the deletion. A change with neither side writes nothing.
  if (change.before) store.Exec(QString("DELETE FROM %1 WHERE id = ?").arg(table), {qlonglong(change.before->id)});
}

}  // namespace

// Swaps the two sides of each row change, so an insert becomes a delete, a delete an insert under
// the old key, and an update goes back to the old values. The order is turned round as well: if A
// was added and then its child B, B is removed before A. It must be taken after Apply, when the
// rows carry stored keys. Images are not carried over, as the rows name them by key and undoing a
// change does not delete them.
CDefinitionChange CDefinitionChange::Reversed() const {
  CDefinitionChange reversed;
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    reversed.rows.push_back(std::visit(
        [](const auto& change) -> CAnyRowChange {
          using TChange = std::decay_t<decltype(change)>;
          return TChange{change.after, change.before};
        },
        *it));
  return reversed;
}

// The first step of the definition schema. qv_named must exist already, since these tables refer
// to it and the last statement reads it. Columns added by later steps do not belong here: projects
// that have passed this step would never get them.
void CDefinitionStore::CreateTables(CSqlProjectStore& store) {
  // Keys are never used again (AUTOINCREMENT): undo puts deleted rows back under their own keys, and field
  // values of documents refer to fields by key.
  store.Exec(
      "CREATE TABLE qv_definitions (id INTEGER PRIMARY KEY REFERENCES qv_named(id), version INTEGER NOT NULL, "
      "published_version INTEGER NOT NULL, pending_version INTEGER NOT NULL, disabled INTEGER NOT NULL, "
      "flagged INTEGER NOT NULL, form_root_type INTEGER NOT NULL)");
  // parent_id refers to the same table and is NULL at the top level, which is how LoadSectionNames
  // tells a section from what lies within it.
  store.Exec(
      "CREATE TABLE qv_template_nodes (id INTEGER PRIMARY KEY AUTOINCREMENT, "
      "definition_id INTEGER NOT NULL REFERENCES qv_named(id), parent_id INTEGER REFERENCES qv_template_nodes(id), "
      "node_type INTEGER NOT NULL, name TEXT NOT NULL, position INTEGER NOT NULL, min_count INTEGER NOT NULL, "
      "max_count INTEGER NOT NULL, flags INTEGER NOT NULL, data_type INTEGER NOT NULL)");
  store.Exec("CREATE INDEX qv_template_nodes_definition ON qv_template_nodes (definition_id)");
  // Images stand in a table of their own, apart from the pages, so that rows can be listed without
  // their data and pages can share one.
  store.Exec(
      "CREATE TABLE qv_template_images (id INTEGER PRIMARY KEY AUTOINCREMENT, format TEXT NOT NULL, "
      "source_name TEXT NOT NULL, data BLOB NOT NULL)");
  store.Exec(
      "CREATE TABLE qv_page_templates (id INTEGER PRIMARY KEY AUTOINCREMENT, "
      "definition_id INTEGER NOT NULL REFERENCES qv_named(id), "
      "section_id INTEGER NOT NULL REFERENCES qv_template_nodes(id), position INTEGER NOT NULL, "
      "image_id INTEGER REFERENCES qv_template_images(id), frame INTEGER NOT NULL, width INTEGER NOT NULL, "
      "height INTEGER NOT NULL)");
  store.Exec("CREATE INDEX qv_page_templates_definition ON qv_page_templates (definition_id)");
  // Serves the question whether any page still uses an image, which is asked for each image when
  // definitions are deleted and unused images are collected.
  store.Exec("CREATE INDEX qv_page_templates_image ON qv_page_templates (image_id)");
  store.Exec(
      "CREATE TABLE qv_template_blocks (id INTEGER PRIMARY KEY AUTOINCREMENT, "
      "definition_id INTEGER NOT NULL REFERENCES qv_named(id), "
      "page_template_id INTEGER NOT NULL REFERENCES qv_page_templates(id), "
      "parent_block_id INTEGER REFERENCES qv_template_blocks(id), node_id INTEGER REFERENCES qv_template_nodes(id), "
      "block_type INTEGER NOT NULL, position INTEGER NOT NULL, region TEXT NOT NULL)");
  store.Exec("CREATE INDEX qv_template_blocks_definition ON qv_template_blocks (definition_id)");
  store.Exec(
      "CREATE TABLE qv_form_items (id INTEGER PRIMARY KEY AUTOINCREMENT, "
      "definition_id INTEGER NOT NULL REFERENCES qv_named(id), item_type INTEGER NOT NULL, "
      "section_id INTEGER REFERENCES qv_template_nodes(id), min_count INTEGER NOT NULL, "
      "max_count INTEGER NOT NULL, position INTEGER NOT NULL)");
  store.Exec("CREATE INDEX qv_form_items_definition ON qv_form_items (definition_id)");
  store.Exec(
      "CREATE TABLE qv_rule_defs (id INTEGER PRIMARY KEY AUTOINCREMENT, "
      "definition_id INTEGER NOT NULL REFERENCES qv_named(id), "
      "owner_node_id INTEGER REFERENCES qv_template_nodes(id), name TEXT NOT NULL, rule_type TEXT NOT NULL, "
      "enabled INTEGER NOT NULL, position INTEGER NOT NULL)");
  store.Exec("CREATE INDEX qv_rule_defs_definition ON qv_rule_defs (definition_id)");
  store.Exec(
      "CREATE TABLE qv_registration_parameters (id INTEGER PRIMARY KEY AUTOINCREMENT, "
      "definition_id INTEGER NOT NULL REFERENCES qv_named(id), name TEXT NOT NULL, position INTEGER NOT NULL)");
  store.Exec("CREATE INDEX qv_registration_parameters_definition ON qv_registration_parameters (definition_id)");
  store.Exec(
      "CREATE TABLE qv_form_controls (id INTEGER PRIMARY KEY AUTOINCREMENT, "
      "definition_id INTEGER NOT NULL REFERENCES qv_named(id), "
      "section_id INTEGER NOT NULL REFERENCES qv_template_nodes(id), "
      "parent_id INTEGER REFERENCES qv_form_controls(id), position INTEGER NOT NULL, kind INTEGER NOT NULL, "
      "control_key INTEGER NOT NULL, x INTEGER NOT NULL, y INTEGER NOT NULL, width INTEGER NOT NULL, "
      "height INTEGER NOT NULL, font_face TEXT NOT NULL, font_size INTEGER NOT NULL, font_style INTEGER NOT NULL, "
      "caption_face TEXT NOT NULL, caption_size INTEGER NOT NULL, caption_style INTEGER NOT NULL)");
  store.Exec("CREATE INDEX qv_form_controls_definition ON qv_form_controls (definition_id)");
  // Definitions of the older schema were a name only: they get the properties and the empty form model of a new one.
  store.Exec(
      "INSERT INTO qv_definitions (id, version, published_version, pending_version, disabled, flagged, "
      "form_root_type) SELECT id, 1, 0, 0, 0, 0, 2 FROM qv_named WHERE list = 0");
}

// Adds linked instances and checkmark properties. The defaults describe an ordinary node: no link
// goes with index -1, which is the pairing the node's Read accepts, so older nodes stay readable.
void CTemplateNodeLinkSchema::CreateTables(CSqlProjectStore& store) {
  // The link is checked when the definition is read (an instance must repeat a field of its own definition).
  store.Exec("ALTER TABLE qv_template_nodes ADD COLUMN linked_node_id INTEGER");
  store.Exec("ALTER TABLE qv_template_nodes ADD COLUMN instance_index INTEGER NOT NULL DEFAULT -1");
  store.Exec("ALTER TABLE qv_template_nodes ADD COLUMN checkmark_type INTEGER NOT NULL DEFAULT 0");
  store.Exec("ALTER TABLE qv_template_nodes ADD COLUMN checkmark_second INTEGER NOT NULL DEFAULT 0");
  store.Exec("ALTER TABLE qv_template_nodes ADD COLUMN checkmark_third INTEGER NOT NULL DEFAULT 0");
}

// Adds the column for the data type's settings. SQLite has no IF NOT EXISTS for a new column, so
// there the existing columns are listed first; the other kind of store lets the statement decide.
void CDataTypeParamsSchema::CreateTables(CSqlProjectStore& store) {
  // Also a project whose version was set back to before this step (an upgrade begun again) keeps its settings.
  if (dynamic_cast<CSqliteProjectStore*>(&store)) {
    // table_info gives one row per column of the table, with the column's name as value 1.
    QSqlQuery columns = store.Exec("PRAGMA table_info(qv_template_nodes)");
    while (columns.next())
      if (columns.value(1).toString() == QLatin1String("data_type_params")) return;
    store.Exec("ALTER TABLE qv_template_nodes ADD COLUMN data_type_params TEXT NOT NULL DEFAULT ''");
  } else {
    store.Exec("ALTER TABLE qv_template_nodes ADD COLUMN IF NOT EXISTS data_type_params TEXT NOT NULL DEFAULT ''");
  }
}

// Adds the settings column of blocks. SQLite accepts a NOT NULL column on a table that has rows
// only with a default that is not NULL, hence the empty text.
void CBlockParamsSchema::CreateTables(CSqlProjectStore& store) {
  // As with the data types' step: a project set back to before this step keeps the settings it has.
  if (dynamic_cast<CSqliteProjectStore*>(&store)) {
    QSqlQuery columns = store.Exec("PRAGMA table_info(qv_template_blocks)");
    while (columns.next())
      if (columns.value(1).toString() == QLatin1String("params")) return;
    // Closes the listing, so that no statement is still reading the table's description when the
    // table is altered.
    columns.finish();
    store.Exec("ALTER TABLE qv_template_blocks ADD COLUMN params TEXT NOT NULL DEFAULT ''");
  } else {
    store.Exec("ALTER TABLE qv_template_blocks ADD COLUMN IF NOT EXISTS params TEXT NOT NULL DEFAULT ''");
  }
}

// Adds the page analysis parameters to definitions; earlier definitions get an empty text, as a
// definition without parameters stores.
void CPageAnalysisSchema::CreateTables(CSqlProjectStore& store) {
  // As with the data types' step: a project set back to before this step keeps the parameters it has.
  if (dynamic_cast<CSqliteProjectStore*>(&store)) {
    QSqlQuery columns = store.Exec("PRAGMA table_info(qv_definitions)");
    while (columns.next())
      if (columns.value(1).toString() == QLatin1String("page_analysis")) return;
    columns.finish();
    store.Exec("ALTER TABLE qv_definitions ADD COLUMN page_analysis TEXT NOT NULL DEFAULT ''");
  } else {
    store.Exec("ALTER TABLE qv_definitions ADD COLUMN IF NOT EXISTS page_analysis TEXT NOT NULL DEFAULT ''");
  }
}

// Adds a field's title, its two fonts and the kind of its picture. The defaults have to pass the
// checks in the node's Read, or fields stored before this step would make their definitions
// unreadable. The -1 for sizes lies outside 1 to 1638 and so has to be the "not set" mark.
void CFieldPresentationSchema::CreateTables(CSqlProjectStore& store) {
  const char* const columns[][2] = {
      {"title", "TEXT NOT NULL DEFAULT ''"},           {"font_face", "TEXT NOT NULL DEFAULT ''"},
      {"font_size", "INTEGER NOT NULL DEFAULT -1"},    {"font_style", "INTEGER NOT NULL DEFAULT 0"},
      {"caption_face", "TEXT NOT NULL DEFAULT ''"},    {"caption_size", "INTEGER NOT NULL DEFAULT -1"},
      {"caption_style", "INTEGER NOT NULL DEFAULT 0"}, {"picture_kind", "INTEGER NOT NULL DEFAULT 1"}};
  // As with the data types' step: a project set back to before this step keeps what its fields already carry.
  if (dynamic_cast<CSqliteProjectStore*>(&store)) {
    // The names already there are collected first, then each missing column is added by itself. If
    // only title is present, the other seven are added, so a partly done step is completed rather
    // than failing on a column that exists.
    QStringList present;
    QSqlQuery existing = store.Exec("PRAGMA table_info(qv_template_nodes)");
    while (existing.next()) present << existing.value(1).toString();
    existing.finish();
    for (const auto& column : columns)
      if (!present.contains(QLatin1String(column[0])))
        store.Exec(QStringLiteral("ALTER TABLE qv_template_nodes ADD COLUMN %1 %2")
                       .arg(QLatin1String(column[0]), QLatin1String(column[1])));
  } else {
    for (const auto& column : columns)
      store.Exec(QStringLiteral("ALTER TABLE qv_template_nodes ADD COLUMN IF NOT EXISTS %1 %2")
                     .arg(QLatin1String(column[0]), QLatin1String(column[1])));
  }
}

// Adds a label's text, the two marks of a sub-form and the key of a caption to the form controls.
// The column names come from the list below, since SQL cannot bind a name as a value.
void CFormControlTextSchema::CreateTables(CSqlProjectStore& store) {
  const char* const columns[][2] = {{"text", "TEXT NOT NULL DEFAULT ''"},
                                    {"custom_form", "INTEGER NOT NULL DEFAULT 0"},
                                    {"creator", "TEXT NOT NULL DEFAULT ''"},
                                    {"caption_key", "INTEGER NOT NULL DEFAULT 0"}};
  // Forms stored before keep their controls: labels without text, sub-forms without marks.
  if (dynamic_cast<CSqliteProjectStore*>(&store)) {
    QStringList present;
    QSqlQuery existing = store.Exec("PRAGMA table_info(qv_form_controls)");
    while (existing.next()) present << existing.value(1).toString();
    existing.finish();
    for (const auto& column : columns)
      if (!present.contains(QLatin1String(column[0])))
        store.Exec(QStringLiteral("ALTER TABLE qv_form_controls ADD COLUMN %1 %2")
                       .arg(QLatin1String(column[0]), QLatin1String(column[1])));
  } else {
    for (const auto& column : columns)
      store.Exec(QStringLiteral("ALTER TABLE qv_form_controls ADD COLUMN IF NOT EXISTS %1 %2")
                     .arg(QLatin1String(column[0]), QLatin1String(column[1])));
  }
}

// Adds the script texts and their languages. All four columns share one type, so the list holds
// names alone.
void CScriptModuleSchema::CreateTables(CSqlProjectStore& store) {
  const char* const columns[] = {"rules_module", "rules_module_language", "export_module", "export_module_language"};
  // As with the fields' steps: a project set back to before this step keeps the modules it already has.
  if (dynamic_cast<CSqliteProjectStore*>(&store)) {
    QStringList present;
    QSqlQuery existing = store.Exec("PRAGMA table_info(qv_definitions)");
    while (existing.next()) present << existing.value(1).toString();
    existing.finish();
    for (const char* column : columns)
      if (!present.contains(QLatin1String(column)))
        store.Exec(QStringLiteral("ALTER TABLE qv_definitions ADD COLUMN %1 TEXT NOT NULL DEFAULT ''")
                       .arg(QLatin1String(column)));
  } else {
    for (const char* column : columns)
      store.Exec(QStringLiteral("ALTER TABLE qv_definitions ADD COLUMN IF NOT EXISTS %1 TEXT NOT NULL DEFAULT ''")
                     .arg(QLatin1String(column)));
  }
}

// Adds the export profiles and their flag, column by column, so a project that has one of them
// gets just the other.
void CExportProfileSchema::CreateTables(CSqlProjectStore& store) {
  const char* const columns[][2] = {{"export_profiles", "TEXT NOT NULL DEFAULT ''"},
                                    {"export_flag", "INTEGER NOT NULL DEFAULT 0"}};
  // As with the modules' step: a project set back to before this step keeps the profiles it already has.
  if (dynamic_cast<CSqliteProjectStore*>(&store)) {
    QStringList present;
    QSqlQuery existing = store.Exec("PRAGMA table_info(qv_definitions)");
    while (existing.next()) present << existing.value(1).toString();
    existing.finish();
    for (const auto& [column, type] : columns)
      if (!present.contains(QLatin1String(column)))
        store.Exec(QStringLiteral("ALTER TABLE qv_definitions ADD COLUMN %1 %2")
                       .arg(QLatin1String(column), QLatin1String(type)));
  } else {
    for (const auto& [column, type] : columns)
      store.Exec(QStringLiteral("ALTER TABLE qv_definitions ADD COLUMN IF NOT EXISTS %1 %2")
                     .arg(QLatin1String(column), QLatin1String(type)));
  }
}

// Adds columns to two tables, so the list names the table as well. key_block_id is the one that
// may be NULL, which ReadKey turns into 0 for pages without a key block.
void CDefinitionSettingsSchema::CreateTables(CSqlProjectStore& store) {
  const char* const tables[][3] = {{"qv_definitions", "settings", "TEXT NOT NULL DEFAULT ''"},
                                   {"qv_page_templates", "repeat_limit", "INTEGER NOT NULL DEFAULT 1"},
                                   {"qv_page_templates", "key_block_id", "INTEGER"}};
  // As with the profiles' step: a project set back to before this step keeps what it already has.
  if (dynamic_cast<CSqliteProjectStore*>(&store)) {
    // The columns are listed afresh for each entry because the table changes between entries; this
    // also takes in what the previous entry added.
    for (const auto& [table, column, type] : tables) {
      QStringList present;
      QSqlQuery existing = store.Exec(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(table)));
      while (existing.next()) present << existing.value(1).toString();
      existing.finish();
      if (!present.contains(QLatin1String(column)))
        store.Exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                       .arg(QLatin1String(table), QLatin1String(column), QLatin1String(type)));
    }
  } else {
    for (const auto& [table, column, type] : tables)
      store.Exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN IF NOT EXISTS %2 %3")
                     .arg(QLatin1String(table), QLatin1String(column), QLatin1String(type)));
  }
}

// Creates the table of splitters as a step of its own. With no foreign key on the block, nothing
// in the database removes splitters when their block goes: the change that deletes a block must
// delete them too.
void CDefinitionStore::CreateTableTemplateTables(CSqlProjectStore& store) {
  // The block is a plain key: a splitter goes with its block, while undoing a deletion brings the block back under
  // its key.
  store.Exec(
      "CREATE TABLE qv_template_splitters (id INTEGER PRIMARY KEY AUTOINCREMENT, "
      "definition_id INTEGER NOT NULL REFERENCES qv_named(id), block_id INTEGER NOT NULL, "
      "vertical INTEGER NOT NULL, position INTEGER NOT NULL)");
  store.Exec("CREATE INDEX qv_template_splitters_definition ON qv_template_splitters (definition_id)");
}

// Reads the list of definitions with their properties but none of their content, in the order the
// user sees. Rows of qv_named on other lists are left out, and so is one without its
// qv_definitions row.
std::vector<CDefinitionListRow> CDefinitionStore::LoadDefinitions() {
  std::vector<CDefinitionListRow> rows;
  // The columns are written out with their table's prefix, because id occurs in both tables. They
  // must repeat CRowTable<CDefinitionRow>::Columns in the same order.
  QSqlQuery q = m_store.Exec(
      "SELECT d.id, d.version, d.published_version, d.pending_version, d.disabled, d.flagged, d.form_root_type, "
      "d.languages, d.page_analysis, d.rules_module, d.rules_module_language, d.export_module, "
      "d.export_module_language, d.export_profiles, d.export_flag, d.settings, n.name, n.identity FROM qv_named n "
      "JOIN qv_definitions d ON d.id = n.id "
      "WHERE n.list = 0 ORDER BY n.position, n.id");
  while (q.next()) {
    CDefinitionListRow row;
    row.definition = CRowTable<CDefinitionRow>::Read(q);
    // The name and identity follow the key and fifteen property columns, so they are values 16 and
    // 17. A new property column moves both along.
    row.named = {row.definition.id, q.value(16).toString(), q.value(17).toString()};
    rows.push_back(row);
  }
  return rows;
}

// Reads just the version and the published version of each definition, keyed by its id, so a
// caller can compare them without loading texts such as modules and settings.
std::map<int64_t, std::pair<int, int>> CDefinitionStore::LoadDefinitionVersions() {
  std::map<int64_t, std::pair<int, int>> versions;
  QSqlQuery q = m_store.Exec(
      "SELECT d.id, d.version, d.published_version FROM qv_named n JOIN qv_definitions d ON d.id = n.id "
      "WHERE n.list = 0");
  while (q.next()) versions[q.value(0).toLongLong()] = {q.value(1).toInt(), q.value(2).toInt()};
  return versions;
}

// Loads the parts of a definition one table at a time. An unknown key gives empty content, not an
// error. A damaged node, page or block throws and nothing is returned.
CDefinitionContent CDefinitionStore::LoadContent(int64_t definitionId) {
  CDefinitionContent content;
  content.nodes = LoadRows<CNodeRow>(m_store, definitionId);
  content.pages = LoadRows<CPageTemplateRow>(m_store, definitionId);
  content.blocks = LoadRows<CBlockRow>(m_store, definitionId);
  content.formItems = LoadRows<CFormItemRow>(m_store, definitionId);
  content.rules = LoadRows<CRuleDefRow>(m_store, definitionId);
  content.parameters = LoadRows<CRegistrationParameterRow>(m_store, definitionId);
  content.controls = LoadRows<CFormControlRow>(m_store, definitionId);
  content.splitters = LoadRows<CTableSplitterRow>(m_store, definitionId);
  // Fetches the formats of the images on this definition's pages, not their data, which LoadImage
  // reads when needed. An image shared by several pages appears once, and pages without an image
  // add nothing.
  QSqlQuery q = m_store.Exec(
      "SELECT i.id, i.format FROM qv_template_images i WHERE i.id IN "
      "(SELECT image_id FROM qv_page_templates WHERE definition_id = ?)",
      {qlonglong(definitionId)});
  while (q.next()) content.imageFormats[q.value(0).toLongLong()] = q.value(1).toString();
  return content;
}

QByteArray CDefinitionStore::LoadImageData(int64_t imageKey, qint64 maxBytes) {
  return m_store.LoadImageBytes(QStringLiteral("qv_template_images"), imageKey, maxBytes, {});
}

// Returns false and leaves image untouched when the data is longer than maxBytes; data of exactly
// that length is accepted. An image that no longer exists throws instead, so the two cases stay
// apart.
bool CDefinitionStore::LoadImage(int64_t imageKey, qint64 maxBytes, CStoredTemplateImage& image) {
  // The length first: the data of an image too big to take is never read.
  QSqlQuery q = m_store.Exec("SELECT format, source_name, length(data) FROM qv_template_images WHERE id = ?",
                             {qlonglong(imageKey)});
  if (!q.next()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  if (q.value(2).toLongLong() > maxBytes) return false;
  image.format = q.value(0).toString();
  image.sourceName = q.value(1).toString();
  // Ends this query before LoadImageData starts its own on the same row.
  q.finish();
  image.data = LoadImageData(imageKey, maxBytes);
  return true;
}

// The table name becomes part of the statement, since it cannot be bound, so it has to be a fixed
// name such as a row type's Table.
qint64 CDefinitionStore::CountRows(const char* table, int64_t definitionId) {
  QSqlQuery q = m_store.Exec(QString("SELECT COUNT(*) FROM %1 WHERE definition_id = ?").arg(QLatin1String(table)),
                             {qlonglong(definitionId)});
  return q.next() ? q.value(0).toLongLong() : 0;
}

// Lists the sections of all definitions without loading their content. It asks for one row more
// than the limit: with a limit of 100, getting 101 rows tells the caller that there are more.
std::vector<CDefinitionStore::CSectionName> CDefinitionStore::LoadSectionNames(qint64 limit) {
  std::vector<CSectionName> sections;
  QSqlQuery q = m_store.Exec(
      "SELECT definition_id, id, name FROM qv_template_nodes WHERE parent_id IS NULL AND node_type = ? "
      "AND definition_id IN (SELECT id FROM qv_named WHERE list = 0) "
      "ORDER BY definition_id, position, id LIMIT ?",
      {int(TNT_Section), qlonglong(limit + 1)});
  while (q.next()) sections.push_back({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString()});
  return sections;
}

// Creates the two rows that make up a definition, in one transaction so that neither is stored
// without the other. The properties are the defaults of CDefinitionRow.
CDefinitionListRow CDefinitionStore::InsertDefinition(const QString& name, const QString& identity) {
  CSqlProjectStore::CTransaction t(m_store);
  // New definitions go to the end of the list. With positions 1, 2 and 5 the next is 6; in an
  // empty list MAX gives NULL, which COALESCE turns into 0, so the first gets 1.
  QSqlQuery q = m_store.Exec("SELECT COALESCE(MAX(position), 0) + 1 FROM qv_named WHERE list = 0");
  const qlonglong position = q.next() ? q.value(0).toLongLong() : 1;
  q.finish();
  CDefinitionListRow row;
  row.named = {0, name, identity};
  row.named.id = m_store.InsertReturningKey("INSERT INTO qv_named (list, name, identity, position) VALUES (0, ?, ?, ?)",
                                            {name, identity, position});
  // Both tables use the same key, which exists only after the first insert, so qv_named has to be
  // written first.
  row.definition.id = row.named.id;
  QVariantList values = CRowTable<CDefinitionRow>::Values(row.definition);
  // The key is added in front to match the id at the head of the column list, making 16 values for
  // the key and fifteen columns.
  values.prepend(qlonglong(row.definition.id));
  m_store.Exec(QString("INSERT INTO qv_definitions (id, %1) VALUES (%2)")
                   .arg(QLatin1String(CRowTable<CDefinitionRow>::Columns), Placeholders(int(values.size()))),
               values);
  t.Commit();
  return row;
}

// Numbers the definitions from 1 in the given order: for 7 and 3, definition 7 gets position 1 and
// 3 gets 2. Definitions left out keep their old positions and may then tie with others, so the
// caller passes the full list.
void CDefinitionStore::SetDefinitionOrder(const std::vector<int64_t>& ids) {
  CSqlProjectStore::CTransaction t(m_store);
  for (size_t i = 0; i < ids.size(); ++i)
    m_store.Exec("UPDATE qv_named SET position = ? WHERE id = ? AND list = 0", {qlonglong(i + 1), qlonglong(ids[i])});
  t.Commit();
}

// Takes the field's number out of a control's key, or gives 0 for free text, which is marked by
// both top bits together. One of those bits alone still goes with a field.
// LoadFieldlessFormControls makes the same distinction in SQL, so the two must agree.
int64_t FormControlFieldId(const CFormControlRow& row) {
  // Made unsigned first, so that the bit tests work on the plain 32-bit pattern even when the top
  // bit makes the key negative.
  const uint32_t key = uint32_t(row.key);
  if ((key & FormKeyFreeTextBits) == FormKeyFreeTextBits) return 0;
  return int64_t(key & FormKeyNumberMask);
}

// Finds controls whose field is not among the definition's nodes. Free text is passed over, and so
// is a key with number 0, which names no field. A key of -2147483606 is the top bit plus 42: the
// first test sees one flag only, the second gives 42, and the control is listed unless the
// definition has a node 42.
std::vector<int64_t> CDefinitionStore::LoadFieldlessFormControls(int64_t definitionId) {
  // The key is a 32-bit value with the caption and free-text bits on top; the constants are those bits as signed
  // 32-bit numbers, so that both SQL dialects read them alike.
  QSqlQuery q = m_store.Exec(
      "SELECT c.id FROM qv_form_controls c WHERE c.definition_id = ? "
      "AND (c.control_key & -1073741824) <> -1073741824 AND (c.control_key & 1073741823) <> 0 "
      "AND NOT EXISTS (SELECT 1 FROM qv_template_nodes n WHERE n.definition_id = c.definition_id "
      "AND n.id = (c.control_key & 1073741823)) ORDER BY c.id",
      {qlonglong(definitionId)});
  std::vector<int64_t> ids;
  while (q.next()) ids.push_back(q.value(0).toLongLong());
  return ids;
}

// Writes a change as a whole or not at all, and fills the stored keys into the change itself.
// Images go first because pages refer to them, then the rows in their order, and the forms are
// checked last.
void CDefinitionStore::Apply(CDefinitionChange& change) {
  // Which definition's forms the change may leave without their fields: it writes form controls or takes nodes away.
  int64_t formsOf = 0;
  // Adding or altering a node cannot take a field from a control, so among node changes just
  // deletions count. One definition is remembered, so the rows of a change must belong to the same
  // one. A control or node change also needs at least one side here, as the definition is read
  // from it.
  for (const CAnyRowChange& row : change.rows)
    std::visit(
        [&](const auto& c) {
          using T = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<T, CRowChange<CFormControlRow>>)
            formsOf = c.after ? c.after->definitionId : c.before->definitionId;
          else if constexpr (std::is_same_v<T, CRowChange<CNodeRow>>)
            if (!c.after) formsOf = c.before->definitionId;
        },
        row);
  CSqlProjectStore::CTransaction t(m_store);
  // Rows refer to each other both ways (sections and their pages, blocks and their fields): the references are
  // checked once the whole change is written.
  m_store.Exec("PRAGMA defer_foreign_keys = ON");
  // Holds the stored key for each placeholder met so far. Images and rows share this map, so their
  // placeholders must differ from one another.
  std::map<int64_t, int64_t> keys;
  if (change.image) {
    CheckImageToStore(change.image->data, change.image->sourceName);
    const int64_t key =
        m_store.InsertReturningKey("INSERT INTO qv_template_images (format, source_name, data) VALUES (?, ?, ?)",
                                   {change.image->format, change.image->sourceName, change.image->data});
    // Pages in this change name the new image by its placeholder, which WriteChange looks up here.
    // The change then takes the stored key in its place.
    keys[change.imageKey] = key;
    change.imageKey = key;
  }
  // Collects the copied images under their stored keys, because the keys of the map being walked
  // cannot be altered in place.
  std::map<int64_t, CStoredTemplateImage> stored;
  for (auto& [newKey, image] : change.copiedImages) {
    CheckImageToStore(image.data, image.sourceName);
    const int64_t key =
        m_store.InsertReturningKey("INSERT INTO qv_template_images (format, source_name, data) VALUES (?, ?, ?)",
                                   {Text(image.format), Text(image.sourceName), image.data});
    keys[newKey] = key;
    // Moved only once the insert has bound the image's data; before that it would store an emptied
    // image.
    stored[key] = std::move(image);
  }
  change.copiedImages = std::move(stored);
  // The rows are written strictly in the given order, since each can use only the stored keys of
  // those before it.
  for (CAnyRowChange& row : change.rows) std::visit([&](auto& c) { WriteChange(m_store, c, keys); }, row);
  // A control names its field only by its key, which no foreign key holds: a change that would leave a control
  // without its field is not written at all.
  if (formsOf && !LoadFieldlessFormControls(formsOf).empty()) throw Qel::CError("ERR_EN_FORM_CONTROL_WITHOUT_FIELD");
  // The deferred foreign keys are checked at this point, so a change that leaves a broken
  // reference fails here rather than at the row that caused it.
  t.Commit();
}

// Removes definitions with all their rows in one transaction. A key that is not there removes
// nothing and is no error.
void CDefinitionStore::DeleteDefinitions(const std::vector<int64_t>& ids) {
  CSqlProjectStore::CTransaction t(m_store);
  m_store.Exec("PRAGMA defer_foreign_keys = ON");
  // Dependent tables come before those they refer to, with the nodes last. A new table with a
  // definition_id column has to be added here, or its rows would outlive the definition and block
  // the deletion through their foreign key.
  const char* const tables[] = {CTableSplitterRow::Table, CFormControlRow::Table, CRegistrationParameterRow::Table,
                                CRuleDefRow::Table,       CFormItemRow::Table,    CBlockRow::Table,
                                CPageTemplateRow::Table,  CNodeRow::Table};
  // The image keys are gathered before anything is deleted, as the page rows that name them are
  // gone afterwards. An image used by two of the definitions is listed twice, and the second
  // delete simply finds nothing.
  std::vector<int64_t> images;
  for (int64_t id : ids) {
    QSqlQuery q = m_store.Exec(
        "SELECT DISTINCT image_id FROM qv_page_templates WHERE definition_id = ? AND "
        "image_id IS NOT NULL",
        {qlonglong(id)});
    while (q.next()) images.push_back(q.value(0).toLongLong());
  }
  for (int64_t id : ids) {
    for (const char* table : tables)
      m_store.Exec(QString("DELETE FROM %1 WHERE definition_id = ?").arg(QLatin1String(table)), {qlonglong(id)});
    // The properties go before the name, because their id refers to the qv_named row. The test on
    // list keeps an id of some other kind of named object from being removed.
    m_store.Exec("DELETE FROM qv_definitions WHERE id = ?", {qlonglong(id)});
    m_store.Exec("DELETE FROM qv_named WHERE list = 0 AND id = ?", {qlonglong(id)});
  }
  // Images that other definitions' undo steps may still name stay until the project is next opened.
  for (int64_t image : images)
    m_store.Exec(
        "DELETE FROM qv_template_images WHERE id = ? AND NOT EXISTS "
        "(SELECT 1 FROM qv_page_templates p WHERE p.image_id = qv_template_images.id)",
        {qlonglong(image)});
  t.Commit();
}

// Deletes images that no page names. An undo step may still need such an image to bring a page
// back, so this belongs at a time when no undo steps are held.
void CDefinitionStore::CollectUnusedImages() {
  // One text serves both the search and the deletion, so they cannot come to differ in what counts
  // as unused.
  const char* const unused =
      "FROM qv_template_images WHERE NOT EXISTS "
      "(SELECT 1 FROM qv_page_templates p WHERE p.image_id = qv_template_images.id)";
  // Looks for a single unused image first, so that a project with none is not written to.
  QSqlQuery q = m_store.Exec(QString("SELECT 1 %1 LIMIT 1").arg(QLatin1String(unused)));
  const bool any = q.next();
  q.finish();
  if (any) m_store.Exec(QString("DELETE %1").arg(QLatin1String(unused)));
}

}  // namespace FormsController
