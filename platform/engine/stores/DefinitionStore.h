#pragma once
// Storage of document definitions: their rows, and changes to them as sets of row changes that are written in one
// transaction and whose reversal is the same set turned round (which is what undo replays).

#include "EngineExportProfiles.h"
#include "ProjectStore.h"

#include <QRect>
#include <map>
#include <optional>
#include <variant>
#include <vector>

class QSqlQuery;

namespace FormsController {

// A row's key before it is stored: new rows carry negative keys, and other new rows of the same change set
// refer to them by that key; writing the set replaces them with the keys the database gives.
inline bool IsNewKey(int64_t key) { return key < 0; }

struct CDefinitionRow {
  static constexpr const char* Table = "qv_definitions";
  int64_t id = 0;
  int version = 1;
  int publishedVersion = 0;
  int pendingVersion = 0;
  bool disabled = false;
  bool flagged = false;
  int formRootType = 2;
  QString languages;     // recognition languages, see LanguagesToText
  QString pageAnalysis;  // page-analysis parameters, see PageAnalysisParamsToText; empty: the defaults
  // The script modules' texts and languages (empty language: the engine's default).
  QString rulesModule;
  QString rulesModuleLanguage;
  QString exportModule;
  QString exportModuleLanguage;
  // The export profiles (see ExportProfilesToText) and the definition's export flag.
  QString exportProfiles;
  bool exportFlag = false;
  // The definition's other settings (EngineDefinitionSettings.h) as JSON; empty: the defaults.
  QString settings;
  bool operator==(const CDefinitionRow&) const = default;
};

// A definition's export profiles as stored in its row: their archive, base64. An empty text has none. A stored text
// that is not a list of registered export options (too long, not base64, a foreign class, left-over bytes) is refused
// with ERR_EN_DEFINITION_DAMAGED.
QString ExportProfilesToText(const std::vector<Qel::CPtr<IExportOptions>>& profiles);
// A few hundred profiles of a few kilobytes each: a longer stored text is no list of ours.
inline constexpr qsizetype MaxExportProfilesText = 16 * 1024 * 1024;
std::vector<Qel::CPtr<IExportOptions>> ExportProfilesFromText(const QString& text);

struct CFontRow {
  QString faceName;
  int size = -1;
  int style = 0;
  bool operator==(const CFontRow&) const = default;
};

struct CNodeRow {
  static constexpr const char* Table = "qv_template_nodes";
  int64_t id = 0;
  int64_t definitionId = 0;
  int64_t parentId = 0;  // 0: a top-level node (a section)
  int nodeType = 0;
  QString name;
  int position = 0;
  int minCount = 1;
  int maxCount = 1;
  int flags = 0;
  int dataType = 0;
  QString languages;         // recognition languages, see LanguagesToText
  int64_t linkedNodeId = 0;  // the field an instance repeats; 0 for every other node
  int instanceIndex = -1;    // the instance's number from 0; -1 for a node that is no instance
  int checkmarkType = 0;     // how a checkmark or checkmark group is read (0, 1 or 2) and its two further settings
  int checkmarkSecond = 0;
  int checkmarkThird = 0;
  QString dataTypeParams;  // the settings of a field's data type, see PackDataType; empty: the defaults
  QString title;           // the caption forms show; empty: the name
  CFontRow font;           // the field's font in forms and its caption's; nothing set: the reader's choice
  CFontRow captionFont;
  int pictureKind = 1;  // TPictureImageKind of a picture field
  bool operator==(const CNodeRow&) const = default;
};

struct CPageTemplateRow {
  static constexpr const char* Table = "qv_page_templates";
  int64_t id = 0;
  int64_t definitionId = 0;
  int64_t sectionId = 0;
  int position = 0;
  int64_t imageId = 0;  // 0: no image yet
  int frame = 0;
  QSize size;
  int repeatLimit = 1;
  int64_t keyBlockId = 0;  // a block of this page whose field is the section's key; 0: none
  bool operator==(const CPageTemplateRow&) const = default;
};

struct CBlockRow {
  static constexpr const char* Table = "qv_template_blocks";
  int64_t id = 0;
  int64_t definitionId = 0;
  int64_t pageTemplateId = 0;
  int64_t parentBlockId = 0;
  int64_t nodeId = 0;
  int blockType = 0;
  int position = 0;
  std::vector<QRect> region;
  QString params;  // the settings of a block without field (BlockSettings.h); empty: the defaults
  bool operator==(const CBlockRow&) const = default;
};

struct CFormItemRow {
  static constexpr const char* Table = "qv_form_items";
  int64_t id = 0;
  int64_t definitionId = 0;
  int itemType = 0;
  int64_t sectionId = 0;
  int minCount = 1;
  int maxCount = 1;
  int position = 0;
  bool operator==(const CFormItemRow&) const = default;
};

struct CRuleDefRow {
  static constexpr const char* Table = "qv_rule_defs";
  int64_t id = 0;
  int64_t definitionId = 0;
  int64_t ownerNodeId = 0;  // 0: a rule of the whole definition
  QString name;
  QString ruleType;
  bool enabled = true;
  int position = 0;
  // The type's settings (EngineRules.h, CRuleSettings), as JSON; empty: the type's defaults.
  QString settings;
  bool operator==(const CRuleDefRow&) const = default;
};

struct CRegistrationParameterRow {
  static constexpr const char* Table = "qv_registration_parameters";
  int64_t id = 0;
  int64_t definitionId = 0;
  QString name;
  int position = 0;
  bool operator==(const CRegistrationParameterRow&) const = default;
};

struct CFormControlRow {
  static constexpr const char* Table = "qv_form_controls";
  int64_t id = 0;
  int64_t definitionId = 0;
  int64_t sectionId = 0;
  int64_t parentId = 0;  // 0: a control of the section form's root
  int position = 0;
  int kind = 0;
  int32_t key = 0;
  QRect rect;
  CFontRow font;
  CFontRow captionFont;
  QString text;             // a static text's own text
  bool customForm = false;  // a sub-form's
  QString creator;          // a sub-form's
  int32_t captionKey = 0;   // the key of the control's caption beside it; 0: none stored
  bool operator==(const CFormControlRow&) const = default;
};

// The field that a control shows or captions, by its key; 0 for a free text and for the marks of a form's root.
int64_t FormControlFieldId(const CFormControlRow& row);

// A splitter of a table block: an x (vertical) or a y (horizontal) in page-image pixels. Splitters are ordered by
// their position.
struct CTableSplitterRow {
  static constexpr const char* Table = "qv_template_splitters";
  int64_t id = 0;
  int64_t definitionId = 0;
  int64_t blockId = 0;
  bool vertical = false;
  int position = 0;
  bool operator==(const CTableSplitterRow&) const = default;
};

// A page-template image as stored.
struct CStoredTemplateImage {
  QString format;
  QString sourceName;
  QByteArray data;
};

// One row before and after a change: no "before" is an insertion, no "after" a deletion.
template <class T>
struct CRowChange {
  std::optional<T> before;
  std::optional<T> after;
};

using CAnyRowChange =
    std::variant<CRowChange<CDefinitionRow>, CRowChange<CNodeRow>, CRowChange<CPageTemplateRow>, CRowChange<CBlockRow>,
                 CRowChange<CFormItemRow>, CRowChange<CRuleDefRow>, CRowChange<CRegistrationParameterRow>,
                 CRowChange<CFormControlRow>, CRowChange<CTableSplitterRow>>;

struct CDefinitionChange {
  std::vector<CAnyRowChange> rows;
  // An image stored with the change; page rows name it by this new key.
  std::optional<CNewImageFile> image;
  int64_t imageKey = 0;
  // Images taken from another store with the change, by their new keys (after writing: by the stored keys).
  std::map<int64_t, CStoredTemplateImage> copiedImages;

  template <class T>
  void Insert(const T& row) {
    rows.push_back(CRowChange<T>{std::nullopt, row});
  }
  template <class T>
  void Update(const T& before, const T& after) {
    if (!(before == after)) rows.push_back(CRowChange<T>{before, after});
  }
  template <class T>
  void Delete(const T& row) {
    rows.push_back(CRowChange<T>{row, std::nullopt});
  }
  bool IsEmpty() const { return rows.empty() && !image; }
  // The change that undoes this one (after it was written, so with the keys the database gave).
  CDefinitionChange Reversed() const;
};

// Everything stored of one definition.
struct CDefinitionContent {
  std::vector<CNodeRow> nodes;
  std::vector<CPageTemplateRow> pages;
  std::vector<CBlockRow> blocks;
  std::vector<CFormItemRow> formItems;
  std::vector<CRuleDefRow> rules;
  std::vector<CRegistrationParameterRow> parameters;
  std::vector<CFormControlRow> controls;
  std::vector<CTableSplitterRow> splitters;
  std::map<int64_t, QString> imageFormats;  // image key → format
};

// The schema step that lets definition nodes be instances of repeating fields and carry checkmark settings.
struct CTemplateNodeLinkSchema {
  static void CreateTables(CSqlProjectStore& store);
};

// The schema step that stores the settings of blocks without field.
struct CBlockParamsSchema {
  static void CreateTables(CSqlProjectStore& store);
};

// The schema step that stores the settings of fields' data types.
struct CDataTypeParamsSchema {
  static void CreateTables(CSqlProjectStore& store);
};

// The schema step that stores how forms show a field: its caption, the fonts of field and caption, and which image
// a picture field shows.
struct CFieldPresentationSchema {
  static void CreateTables(CSqlProjectStore& store);
};

// A label's own text, a sub-form's designer marks and a field's caption link on the data-form controls.
struct CFormControlTextSchema {
  static void CreateTables(CSqlProjectStore& store);
};

// The schema step that stores the definitions' script modules.
struct CScriptModuleSchema {
  static void CreateTables(CSqlProjectStore& store);
};

// The schema step that stores the definitions' export profiles and export flag.
struct CExportProfileSchema {
  static void CreateTables(CSqlProjectStore& store);
};

// The schema step that stores a definition's further settings and a page template's repeat limit and key block.
struct CDefinitionSettingsSchema {
  static void CreateTables(CSqlProjectStore& store);
};

struct CDefinitionListRow {
  CNamedRow named;
  CDefinitionRow definition;
};

class CDefinitionStore {
public:
  explicit CDefinitionStore(CSqlProjectStore& store) : m_store(store) {}

  // The schema step that adds the definition tables (from schema version 1 to 2).
  static void CreateTables(CSqlProjectStore& store);
  static constexpr const char* Tables[] = {
      CDefinitionRow::Table, CNodeRow::Table,     "qv_template_images", CPageTemplateRow::Table,
      CBlockRow::Table,      CFormItemRow::Table, CRuleDefRow::Table,   CRegistrationParameterRow::Table,
      CFormControlRow::Table};

  // The schema step that adds the splitters of definition tables and the links of instance nodes.
  static void CreateTableTemplateTables(CSqlProjectStore& store);
  static constexpr const char* TableTemplateTables[] = {CTableSplitterRow::Table};

  std::vector<CDefinitionListRow> LoadDefinitions();
  // Each definition's key with its version and published version: what tells a reader that another writer published
  // (or added or deleted) a definition since it read the list, without reading the definitions themselves.
  std::map<int64_t, std::pair<int, int>> LoadDefinitionVersions();
  // Keys of the definition's stored form controls whose field the definition does not hold.
  std::vector<int64_t> LoadFieldlessFormControls(int64_t definitionId);
  CDefinitionContent LoadContent(int64_t definitionId);
  // A page template's image, measured first (see CSqlProjectStore::LoadImageBytes).
  QByteArray LoadImageData(int64_t imageKey, qint64 maxBytes);
  // An image with its format and source name; one whose data is longer than maxBytes is refused (false) unread.
  bool LoadImage(int64_t imageKey, qint64 maxBytes, CStoredTemplateImage& image);
  // The rows of a table (one of Tables or TableTemplateTables) that belong to the definition.
  qint64 CountRows(const char* table, int64_t definitionId);
  // The top-level sections of every definition, in their order: definition key, section key, name.
  struct CSectionName {
    int64_t definitionId = 0;
    int64_t id = 0;
    QString name;
  };
  // At most `limit` + 1 of them are read, so that a caller can tell that there are more.
  std::vector<CSectionName> LoadSectionNames(qint64 limit);
  // A new empty definition, in one transaction.
  CDefinitionListRow InsertDefinition(const QString& name, const QString& identity);
  // Writes the change in one transaction: all of it or nothing. New keys are replaced by the stored ones.
  void Apply(CDefinitionChange& change);
  // Gives the definitions the list's places in the order of the keys, in one transaction.
  void SetDefinitionOrder(const std::vector<int64_t>& ids);
  // Deletes the definitions with everything they hold in one transaction.
  void DeleteDefinitions(const std::vector<int64_t>& ids);
  // Removes page-template images that no page template shows any more (replaced ones, kept for undo while the
  // project was open).
  void CollectUnusedImages();

private:
  CSqlProjectStore& m_store;
};

// A copy of a definition of the store under the name and identity, after the others, in one transaction of the
// store: its settings and every row it holds, with new keys. Its versions start again. Answers the copy's key.
// (InstallUpdates.cpp, which copies definitions between projects the same way.)
int64_t CopyDefinitionWithin(CSqlProjectStore& store, int64_t definition, const QString& name, const QString& identity);

// Check-out of a definition, each in one transaction of the store (InstallUpdates.cpp). Checking out keeps the
// definition as it stands (its state as published) in a snapshot and gives it a pending version; publishing makes
// the pending version the published one and lets the snapshot go; discarding puts the snapshot back, every row
// under the key it had, and ends the check-out. A definition that is gone raises ERR_EN_OBJECT_DELETED.
void CheckOutDefinitionWithin(CSqlProjectStore& store, int64_t definition);
void PublishDefinitionWithin(CSqlProjectStore& store, int64_t definition);
void DiscardDefinitionChangesWithin(CSqlProjectStore& store, int64_t definition);

}  // namespace FormsController
