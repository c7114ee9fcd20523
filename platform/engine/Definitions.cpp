// Document definitions: the list of the project, and each definition's sections, page templates, blocks, fields,
// form model, rules, registration parameters and data forms.
//
// A definition keeps the rows of what it holds (read when first asked for) and one object per row, made when first
// asked for and kept while the definition lives, so that an undo that brings a row back brings back the same object.
// Every change is a set of row changes: written in one transaction, then applied to the rows, then reported to the
// collections whose members changed, and its reversal is put on the definition's undo stack.

#include "DefinitionStore.h"
#include "EngineDefinitionCheck.h"
#include "EngineExportProfiles.h"
#include "DefinitionTestDocument.h"
#include "EngineDefinitionFiles.h"
#include "EngineDefinitionEdits.h"
#include "EngineDefinitionInstances.h"
#include "EngineDetection.h"
#include "EngineFlexibleDescription.h"
#include "DefinitionSettingsText.h"
#include "EngineFieldFlags.h"
#include "EngineFieldSettings.h"
#include "EngineBarcodeSettings.h"
#include "EngineCheckmarkValues.h"
#include "EngineServiceFields.h"
#include "EngineBlockSettings.h"
#include "BlockSettings.h"
#include "EngineArchive.h"
#include "EngineDefinitionTables.h"
#include "EngineResults.h"
#include "EngineTemplateImages.h"
#include "EngineTextRecognition.h"
#include "EnginePageAnalysis.h"
#include "EngineRules.h"
#include "EngineScripts.h"
#include "EngineFieldLanguages.h"
#include "FieldDataTypes.h"
#include "EngineModel.h"
#include "ProjectStore.h"
#include "QelMessage.h"
#include "FormStorage.h"
#include "ImageImport.h"
#include "scripting/RuleEvaluation.h"

#include <QScopeGuard>
#include <QBuffer>
#include <algorithm>
#include <QImageReader>
#include <QUuid>
#include <QFileInfo>
#include <functional>
#include <set>

namespace FormsController {

// Relies on the TNT_ constants running from TNT_Text to TNT_Barcode without a gap. CreateNode asks
// this before it does anything else, so a node type placed outside that span could not be created.
bool IsValidTemplateNodeType(int type) { return type >= TNT_Text && type <= TNT_Barcode; }

// Block types that can stand without a field: CreateBlock accepts these and stores 0 as the
// block's node key. A picture is among them and is also the block type of picture fields, so a
// true answer does not say that a particular block has no field; its nodeId tells that.
bool IsUnboundBlockType(int blockType) {
  switch (blockType) {
  case TBT_Separator:
  case TBT_Anchor:
  case TBT_StaticText:
  case TBT_Picture:
  case TBT_AnchorBarcode:
  case TBT_Exclusion:
    return true;
  default:
    return false;
  }
}

// The block type that a field of this node type is drawn with. Text, number, date and barcode
// fields share TBT_Text, so a block's type alone does not tell them apart and its node has to be
// asked. Sections and the document node have no block, and asking for one ends in an internal
// error.
int BlockTypeOfNodeType(int nodeType) {
  switch (nodeType) {
  case TNT_Text:
  case TNT_Number:
  case TNT_Date:
  case TNT_Barcode:
    return TBT_Text;
  case TNT_Picture:
    return TBT_Picture;
  case TNT_Checkmark:
    return TBT_Checkmark;
  case TNT_CheckmarkGroup:
    return TBT_CheckmarkGroup;
  case TNT_Group:
    return TBT_Group;
  case TNT_Table:
    return TBT_Table;
  default:
    Qel::GenerateInternalError();
  }
}

namespace {

// Recognition languages are kept as text: the identifiers in hexadecimal, in order, separated by commas.
constexpr int kMaxRecognitionLanguages = 32;
// A field excluded from table matching: a flag above the section flags and the marking (bits 8 to 15).
constexpr int kExcludedFlag = 0x10000;

// The writer is strict where the reader below is lenient: more than 32 identifiers, a zero or a
// repeated one is a fault of the caller. Identifiers are padded with zeros to four digits, so
// 0x409 and 0x19 become "0409,0019".
QString LanguagesToText(const Qel::CArray<uint16_t>& languages) {
  if (languages.size() > size_t(kMaxRecognitionLanguages)) Qel::GenerateInternalError();
  QStringList parts;
  std::set<uint16_t> seen;
  for (uint16_t id : languages) {
    if (id == 0 || !seen.insert(id).second) Qel::GenerateInternalError();
    parts << QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0'));
  }
  return parts.join(',');
}

// What is not an identifier is left out: a damaged entry reads as fewer languages, never as another one.
Qel::CArray<uint16_t> LanguagesFromText(const QString& text) {
  Qel::CArray<uint16_t> languages;
  std::set<uint16_t> seen;
  for (const QString& part : text.split(',', Qt::SkipEmptyParts)) {
    bool ok = false;
    const uint id = part.toUInt(&ok, 16);
    // Parts that are no hexadecimal number, 0, values above 0xffff and repeats are passed over, so
    // "0409,zz,0409,0019" gives 0x409 and 0x19. The limit is looked at after this test, so a part
    // that is passed over does not use up one of the 32 places.
    if (!ok || id == 0 || id > 0xffff || !seen.insert(uint16_t(id)).second) continue;
    if (int(languages.size()) == kMaxRecognitionLanguages) break;
    languages.push_back(uint16_t(id));
  }
  return languages;
}

// Declared ahead because the parts and collections below hold pointers to their definition. Those
// of their methods that call into it are defined after its class body.
class CDefinition;
class CDefinitionsDB;

// The kinds of member lists a definition can answer. AllPages has no collection object: it stands
// for the pages of the whole definition, which Members puts together section by section and which
// Change reports through m_pageNotifier.
enum class TCollection {
  Nodes,
  Pages,
  AllPages,
  Blocks,
  ChildBlocks,
  FormItems,
  Rules,
  Parameters,
  VerticalSplitters,
  HorizontalSplitters
};

// A table field's flag: its columns are fixed.
constexpr int NF_FixedColumns = 8;

// Names one collection by its kind and the key of the row it hangs from, with 0 for the definition
// itself. The defaulted comparison makes it usable as a key of maps and sets, ordered by kind and
// then by owner.
struct CCollectionKey {
  TCollection kind;
  int64_t owner;
  auto operator<=>(const CCollectionKey&) const = default;
};

// The rows whose update a collection reports as a change of its element, by the row's type (keys of different
// tables may be equal).
using CChangedRows = std::map<size_t, std::set<int64_t>>;

// The place of a row type among the alternatives of CAnyRowChange, found by making an empty change
// of that type and asking the variant for its index. It serves as the table number in
// CChangedRows, so a node with key 7 and a block with key 7 stay apart.
template <class T>
size_t TableIndex() {
  return CAnyRowChange(CRowChange<T>{}).index();
}

// Maps a kind of collection to the table its members are rows of, so that Change can hand a report
// the right set of updated keys. Kinds that differ in how their rows are chosen, such as Blocks
// and ChildBlocks, give the same table.
size_t TableOf(TCollection kind) {
  switch (kind) {
  case TCollection::Nodes:
    return TableIndex<CNodeRow>();
  case TCollection::Pages:
  case TCollection::AllPages:
    return TableIndex<CPageTemplateRow>();
  case TCollection::Blocks:
  case TCollection::ChildBlocks:
    return TableIndex<CBlockRow>();
  case TCollection::FormItems:
    return TableIndex<CFormItemRow>();
  case TCollection::Rules:
    return TableIndex<CRuleDefRow>();
  case TCollection::Parameters:
    return TableIndex<CRegistrationParameterRow>();
  case TCollection::VerticalSplitters:
  case TCollection::HorizontalSplitters:
    return TableIndex<CTableSplitterRow>();
  }
  return 0;
}

// Refuses a negative count with a message for the user and lets 0 pass. Sections and annex items
// of the form model both send their counts through here before a row is built.
int CheckedCount(int count) {
  if (count < 0) throw Qel::CError("ERR_EN_BAD_OCCURRENCE_COUNT", {Qel::CUnicodeString::FromInt(count)});
  return count;
}

// What every object of a definition has: its definition (null once the definition is gone), its row, and whether
// the row is deleted.
template <class I, class TRow>
class CDefinitionPart : public I {
public:
  // The part keeps a copy of its row, not a reference into the definition's maps, so it can still
  // answer for its last state after the row was erased there. Sync brings the copy up to date
  // whenever a change of the row is applied.
  CDefinitionPart(CDefinition* definition, const TRow& row) : m_definition(definition), m_row(row) {}
  const TRow& Row() const { return m_row; }
  // Called by SyncObject while a change is applied. A null row means that the row was deleted: the
  // last copy stays readable and the part counts as removed. When an undo inserts the row again,
  // the same call with a row clears the mark, and a part that somebody still holds can be used
  // again.
  void Sync(const TRow* row) {
    if (row) m_row = *row;
    m_removed = row == nullptr;
  }
  // Parts can outlive their definition in the hands of callers. With the pointer cleared, Live
  // throws instead of following it to an object that may be destroyed.
  void Detach() {
    m_definition = nullptr;
    m_removed = true;
  }
  // True in two cases that callers seldom need to tell apart: the row was deleted, which an undo
  // can reverse, or the definition itself is gone, which stays so for this object.
  bool Removed() const { return m_removed || !m_definition; }

protected:
  // The definition of a part that may still be changed.
  CDefinition& Live() const {
    // The gate that changes pass through. Setters that call it first report a deleted part before
    // they complain about the value given; others build their row from the kept copy and meet this
    // check when they hand the change over.
    if (Removed()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
    return *m_definition;
  }
  CDefinition* m_definition;
  TRow m_row;
  bool m_removed = false;
};

// A field's greyed look is a flag bit of every kind of node (sections' and tables' own bits are lower).
constexpr int kGreyedFlag = 0x20000;
// Set for a node taken off the data form, so that every node stored before is on it.
constexpr int kOffFormFlag = 0x40000;

// Where the font settings a node hands out read and write: the node's row.
class INodeFontStore {
public:
  virtual ~INodeFontStore() = default;
  virtual CFontRow ReadFont(bool caption) const = 0;
  // Fonts pass by value in both directions: CNodeFontSettings alters one member of the copy it
  // read and hands the whole font back, which the node then writes as one change.
  virtual void WriteFont(bool caption, const CFontRow& font) = 0;
};

// The field's or its caption's font, read from and written to the node each time, so that every holder sees undo.
class CNodeFontSettings : public IFontSettings {
public:
  // Both pointers lead to the same node. The counted one keeps it in memory for as long as
  // somebody holds the font object; the plain one is the interface that is called.
  CNodeFontSettings(Qel::IObject* node, INodeFontStore* store, bool caption)
      : m_node(node), m_store(store), m_caption(caption) {}
  Qel::CUnicodeString GetFaceName() const override { return m_store->ReadFont(m_caption).faceName; }
  // Reads the font afresh before one member is changed, so a size or style set through another
  // holder in the meantime is kept. The limit of 256 applies after trimming, so blanks around the
  // name do not count towards it.
  void SetFaceName(const Qel::CUnicodeString& faceName) override {
    CFontRow font = m_store->ReadFont(m_caption);
    font.faceName = faceName.Q().trimmed();
    if (font.faceName.size() > 256) throw Qel::CError("ERR_EN_FONT_FACE_TOO_LONG", {Qel::CUnicodeString::FromInt(256)});
    m_store->WriteFont(m_caption, font);
  }
  int GetSize() const override { return m_store->ReadFont(m_caption).size; }
  // FontSizeNotSet is let through before the range is looked at. Otherwise the size has to lie
  // between 1 and 1638: 1639 throws, with the refused size and the upper bound as parameters of
  // the message.
  void SetSize(int size) override {
    if (size != FontSizeNotSet && (size < 1 || size > 1638))
      throw Qel::CError("ERR_EN_BAD_FONT_SIZE",
                        {Qel::CUnicodeString::FromInt(size), Qel::CUnicodeString::FromInt(1638)});
    CFontRow font = m_store->ReadFont(m_caption);
    font.size = size;
    m_store->WriteFont(m_caption, font);
  }
  int GetStyle() const override { return m_store->ReadFont(m_caption).style; }
  // A bit outside bold, italic and underline is a fault of the calling code and not of the user,
  // hence the internal error instead of a message.
  void SetStyle(int style) override {
    if (style & ~(FS_Bold | FS_Italic | FS_Underline)) Qel::GenerateInternalError();
    CFontRow font = m_store->ReadFont(m_caption);
    font.style = style;
    m_store->WriteFont(m_caption, font);
  }

private:
  Qel::CPtr<Qel::IObject> m_node;  // keeps the store alive
  INodeFontStore* m_store;
  bool m_caption;
};

// Pairs two font objects over one node, told apart by the caption flag: false for the field's own
// font, true for its caption's. It holds no values, so GetFormStyle can make a new one at each
// call and two callers still see each other's changes.
class CNodeFormStyle : public IFormControlStyle {
public:
  CNodeFormStyle(Qel::IObject* node, INodeFontStore* store)
      : m_font(Qel::MakeObject<CNodeFontSettings>(node, store, false)),
        m_captionFont(Qel::MakeObject<CNodeFontSettings>(node, store, true)) {}
  Qel::CPtr<IFontSettings> GetFont() override { return Qel::CPtr<IFontSettings>(m_font.Get()); }
  Qel::CPtr<IFontSettings> GetCaptionFont() override { return Qel::CPtr<IFontSettings>(m_captionFont.Get()); }

private:
  Qel::CPtr<CNodeFontSettings> m_font;
  Qel::CPtr<CNodeFontSettings> m_captionFont;
};

// What fields and sections have in common, with the interface they answer to as parameter. Setters
// copy the stored row, alter the copy, put old and new row into a CDefinitionChange and give it to
// CDefinition::Change. They do not assign m_row: Sync does so while the change is applied, so a
// write that the store refuses leaves the object as it was.
template <class I>
class CNodeImpl : public CDefinitionPart<I, CNodeRow>,
                  public IPersistentObject,
                  public ITemplateNodeLinks,
                  public INodeFontStore {
public:
  using CDefinitionPart<I, CNodeRow>::CDefinitionPart;
  Qel::CPtr<IPersistentReference> GetReference() override;
  Qel::CUnicodeString GetName() const override { return this->m_row.name; }
  void SetName(const Qel::CUnicodeString& name) override;
  int GetNodeType() const override { return this->m_row.nodeType; }
  int64_t GetId() const override { return this->m_row.id; }
  Qel::CPtr<ITemplateNode> GetParent() const override;
  void SetParent(ITemplateNode* parent) override;
  Qel::CPtr<ITemplateNodes> GetChildNodes() override;
  Qel::CPtr<ITemplateNode> GetContainerNode() const override;
  Qel::CArray<Qel::CPtr<ITemplateBlock>> GetBlocks() const override;
  Qel::CPtr<IRuleDefs> GetRuleDefs() override;
  Qel::CPtr<IDocumentTemplate> GetDocumentTemplate() const override;
  int GetDataType() const override { return this->m_row.dataType; }
  void SetDataType(int dataType) override;
  Qel::CPtr<IFieldDataTypeParams> GetDataTypeParams() override { return nullptr; }
  // Parsed from the stored text at each call, so a damaged entry shows as a shorter list and does
  // not raise an error.
  Qel::CArray<uint16_t> GetRecognitionLanguages() const override { return LanguagesFromText(this->m_row.languages); }
  void SetRecognitionLanguages(const Qel::CArray<uint16_t>& languages) override;
  bool IsDeleted() const override { return this->Removed(); }
  Qel::CPtr<ITemplateNode> GetLinkedNode() const override;
  // Instance numbers begin at 0, and -1 marks a field that repeats nothing. The test therefore has
  // to include 0, or the first instance would be taken for a plain field.
  bool HasInstanceNumber() const override { return this->m_row.instanceIndex >= 0; }
  int GetInstanceIndex() const override { return this->m_row.instanceIndex; }
  Qel::CArray<Qel::CPtr<ITemplateNode>> GetBlockCollection() const override;
  Qel::CPtr<IRecognitionParams> GetBlockKind() override { return nullptr; }
  // Not part of the node interfaces. IsTemplateNodeExcluded and SetTemplateNodeExcluded reach
  // these two by casting to the concrete field or section class.
  bool IsExcluded() const { return (this->m_row.flags & kExcludedFlag) != 0; }
  void SetExcluded(bool excluded);
  // The node type is asked as well, because the low flag bits are shared between kinds of nodes
  // and the bit with value 8 speaks of columns for a table alone.
  bool HasFixedColumns() const override {
    return this->m_row.nodeType == TNT_Table && (this->m_row.flags & NF_FixedColumns) != 0;
  }
  void SetFixedColumns(bool fixed) override;
  void SetLinkedNode(ITemplateNode* node) override;
  Qel::CUnicodeString GetTitle() const override { return this->m_row.title; }
  void SetTitle(const Qel::CUnicodeString& title) override;
  // The node passes itself twice, as the object to be kept alive and as the store of the fonts.
  Qel::CPtr<IFormControlStyle> GetFormStyle() override {
    return Qel::CPtr<IFormControlStyle>(Qel::MakeObject<CNodeFormStyle>(this, this).Get());
  }
  bool IsGreyed() const override { return (this->m_row.flags & kGreyedFlag) != 0; }
  void SetGreyed(bool greyed) override;
  bool IsShownOnForm() const override { return (this->m_row.flags & kOffFormFlag) == 0; }
  void SetShownOnForm(bool shown) override;
  // A node that is no picture answers PIK_Image whatever its row holds, so callers need no type
  // check before they ask. The setter, in contrast, treats another node type as a fault.
  int GetPictureImageKind() const override {
    return this->m_row.nodeType == TNT_Picture ? this->m_row.pictureKind : int(PIK_Image);
  }
  void SetPictureImageKind(int kind) override;
  CFontRow ReadFont(bool caption) const override { return caption ? this->m_row.captionFont : this->m_row.font; }
  void WriteFont(bool caption, const CFontRow& font) override;

private:
  // Defined below CDefinition, whose Change it calls.
  void ChangeRow(const CNodeRow& row);
};

// A text field's marking sits in bits 8 to 15 of its flags (the low bits are sections' own).
constexpr int kMarkingShift = 8;
// With the shift of 8 the mask is 0xff00, which leaves the section flags below and the excluded,
// greyed and off-form bits above untouched. A flags value of 0x20300 thus means marking 3 on a
// greyed field.
constexpr int kMarkingMask = 0xff << kMarkingShift;

// A field is also how its blocks are read: the checkmark settings of a checkmark field or checkmark group live in
// its row.
class CFieldNode : public CNodeImpl<ITemplateNode>,
                   public IRecognitionParams,
                   public ICheckmarkSettings,
                   public ICheckmarkGroupSettings,
                   public IFieldDataTypeStore {
public:
  using CNodeImpl::CNodeImpl;
  // Fields whose value is a text have a data type; check marks and pictures have none.
  Qel::CPtr<IFieldDataTypeParams> GetDataTypeParams() override {
    // Null rather than an empty object, so that the caller can tell from the answer whether the
    // field has a data type at all.
    if (!HoldsText()) return nullptr;
    return MakeFieldDataTypeParams(this);
  }
  CFieldDataType ReadDataType() const override {
    // The kind comes from the two columns for node type and data type, and is set again after
    // unpacking, so these columns decide it and not the packed text. A record that cannot be read
    // falls back to the defaults of that kind.
    const int kind = DataTypeKindOf(m_row.nodeType, m_row.dataType);
    // The record was checked when the definition was read.
    CFieldDataType type = UnpackDataType(m_row.dataTypeParams, kind).value_or(CFieldDataType::Defaults(kind));
    type.kind = kind;
    return type;
  }
  void WriteDataType(const CFieldDataType& type) override;
  // The mask comes before the shift: without it the excluded, greyed and off-form bits, which lie
  // above the marking, would be part of the number.
  int GetMarking() const { return (m_row.flags & kMarkingMask) >> kMarkingShift; }
  void SetMarking(int marking);
  // How the characters of a text, number or date field are read.
  bool IsReadAsText() const {
    const int type = m_row.nodeType;
    return type == TNT_Text || type == TNT_Number || type == TNT_Date;
  }
  CTextRecognitionData ReadTextRecognition() const {
    // The record was checked when the definition was read.
    return TextRecognitionOf(m_row.dataTypeParams).value_or(CTextRecognitionData());
  }
  void WriteTextRecognition(const CTextRecognitionData& data);
  // The one text that the data type, text reading, field settings, barcode, check mark, service
  // source and picture export settings are kept in. Each reader takes its own part. Code that
  // writes a new text has to start from this one, or the other parts are lost.
  const QString& StoredRecord() const { return m_row.dataTypeParams; }
  void WriteStoredRecord(const QString& record);
  CFieldSettingsData ReadFieldSettings() const {
    // The record was checked when the definition was read.
    return FieldSettingsOf(m_row.dataTypeParams).value_or(CFieldSettingsData());
  }
  void WriteFieldSettings(const CFieldSettingsData& data);
  CBarcodeRecognitionData ReadBarcodeRecognition() const {
    // The record was checked when the definition was read.
    return BarcodeRecognitionOf(m_row.dataTypeParams).value_or(CBarcodeRecognitionData());
  }
  void WriteBarcodeRecognition(const CBarcodeRecognitionData& data);
  CCheckmarkData ReadCheckmarkData() const {
    // The record was checked when the definition was read.
    return CheckmarkDataOf(m_row.dataTypeParams).value_or(CCheckmarkData());
  }
  void WriteCheckmarkData(const CCheckmarkData& data);
  CServiceSourceData ReadServiceSource() const {
    // The record was checked when the definition was read.
    return ServiceSourceOf(m_row.dataTypeParams).value_or(CServiceSourceData());
  }
  void WriteServiceSource(const CServiceSourceData& data);
  // Opens the private HoldsText to the functions outside the class; GetServiceFieldSource refuses
  // fields without a text value by it.
  bool HoldsTextValue() const { return HoldsText(); }
  // The field is its own parameter object, so the answer is the same object under another
  // interface and follows later changes of the field.
  Qel::CPtr<IRecognitionParams> GetBlockKind() override {
    return Qel::CPtr<IRecognitionParams>(static_cast<IRecognitionParams*>(this));
  }
  int GetRecognitionBlockType() const override { return BlockTypeOfNodeType(m_row.nodeType); }
  // The class implements the check mark interface for fields of all types, so a plain cast would
  // succeed on a text field too. Asking here gives null unless the node is a single check mark;
  // the group has the call after this one.
  Qel::CPtr<ICheckmarkSettings> GetCheckmarkSettings() override {
    if (m_row.nodeType != TNT_Checkmark) return nullptr;
    return Qel::CPtr<ICheckmarkSettings>(static_cast<ICheckmarkSettings*>(this));
  }
  Qel::CPtr<ICheckmarkGroupSettings> GetCheckmarkGroupSettings() override {
    if (m_row.nodeType != TNT_CheckmarkGroup) return nullptr;
    return Qel::CPtr<ICheckmarkGroupSettings>(static_cast<ICheckmarkGroupSettings*>(this));
  }
  int GetCheckmarkType() const override { return m_row.checkmarkType; }
  void SetCheckmarkType(int type) override;
  int GetSecondSetting() const override { return m_row.checkmarkSecond; }
  // The second and third settings are stored as given, without a range check; SetCheckmarkType is
  // the one of the three that checks its value.
  void SetSecondSetting(int value) override { ChangeSetting(&CNodeRow::checkmarkSecond, value); }
  int GetThirdSetting() const override { return m_row.checkmarkThird; }
  void SetThirdSetting(int value) override { ChangeSetting(&CNodeRow::checkmarkThird, value); }

private:
  // Takes a pointer to the row member that changes, so that the check mark type and the second and
  // third setting share one body and one check of the node type.
  void ChangeSetting(int CNodeRow::*setting, int value);
  // Wider than IsReadAsText by the barcode: its value is a text with a data type, but it has no
  // settings for reading characters and WriteTextRecognition refuses it.
  bool HoldsText() const {
    const int type = m_row.nodeType;
    return type == TNT_Text || type == TNT_Number || type == TNT_Date || type == TNT_Barcode;
  }
};

// A top-level node that owns page templates and can take a flexible layout description. The
// description passes two stages. Loading parses and checks it and keeps it in m_loadedDescription,
// outside the stored row and the undo stack; applying turns it into fields and blocks in one
// stored change.
class CSectionNode : public CNodeImpl<ISectionTemplate> {
public:
  using CNodeImpl::CNodeImpl;
  Qel::CPtr<IDocumentTemplate> GetDefinition() const override { return GetDocumentTemplate(); }
  Qel::CPtr<IPageTemplates> GetPageTemplates() override;
  Qel::CPtr<ITemplateNodes> GetFields() override { return GetChildNodes(); }
  int GetMinCount() const override { return m_row.minCount; }
  void SetMinCount(int count) override;
  int GetMaxCount() const override { return m_row.maxCount; }
  void SetMaxCount(int count) override;
  bool GetFlagA() const override { return (m_row.flags & SF_FlagA) != 0; }
  void SetFlagA(bool value) override { SetFlag(SF_FlagA, value); }
  bool GetFlagB() const override { return (m_row.flags & SF_FlagB) != 0; }
  void SetFlagB(bool value) override { SetFlag(SF_FlagB, value); }
  // Read without a check for deletion, so a removed section answers with the flags it had last.
  bool IsReadOnly() const { return (m_row.flags & SF_ReadOnly) != 0; }
  void SetReadOnly(bool readOnly) { SetFlag(SF_ReadOnly, readOnly); }
  bool HasFlexibleDescription() const override { return (m_row.flags & SF_FlexibleDescription) != 0; }
  void LoadFlexibleDescription(const Qel::CUnicodeString& path) override;
  void LoadFlexibleDescriptionText(const Qel::CUnicodeString& text) override;
  void ApplyFlexibleDescription() override;
  // The description loaded and not applied yet.
  const std::optional<CFlexibleDescription>& LoadedDescription() const { return m_loadedDescription; }
  // Done once the description has been written into the section or is being unloaded.
  // ApplyFlexibleDescriptions then refuses the section until a description is loaded again.
  void DropLoadedDescription() { m_loadedDescription.reset(); }
  // Throws for a deleted section, so the functions outside the class get that check by asking for
  // the owner before they read or change anything.
  CDefinition& Owner() const { return Live(); }

private:
  void SetFlag(int flag, bool value);
  void TakeDescription(const QString& text, const QString& source);
  std::optional<CFlexibleDescription> m_loadedDescription;
};

// A page of a section with its picture. The row holds the key of a stored image, the frame within
// it and the size in pixels. The image bytes are fetched from the store at each request and are
// not kept here, so repeated calls read them again.
class CPageTemplate : public CDefinitionPart<IPageTemplate, CPageTemplateRow>,
                      public IPersistentObject,
                      public IPageTemplateImage {
public:
  using CDefinitionPart::CDefinitionPart;
  Qel::CPtr<IPersistentReference> GetReference() override;
  int64_t GetId() const override { return m_row.id; }
  Qel::CPtr<ISectionTemplate> GetSection() const override;
  Qel::CPtr<ITemplateBlocks> GetBlocks() override;
  Qel::CUnicodeString GetImageFormat() const override;
  QSize GetImageSize() const override { return m_row.size; }
  QByteArray GetImageData() const override;
  QImage GetImageHolder(int kind) const override;
  void ReplaceImage(const Qel::CUnicodeString& path) override;
  bool IsDeleted() const override { return Removed(); }
  // Gives the functions outside the class the definition to change and refuses a removed page at
  // the same time.
  CDefinition& Definition() const { return Live(); }
  void ProcessImage(int transformation) override;
  QSize GetResolution() const override;
  void SetResolution(int dpi) override;

private:
  // The page's new image in one change, the blocks' rows changed as the caller asks.
  void PutImage(CDefinitionChange& change, const QImage& image, QSize dpi);
};

// One or more rectangles on a page, bound to a field or, with nodeId 0, standing alone. Blocks
// nest through parentBlockId: the members of a group and the columns of a table are child blocks.
// A nested block carries the key of its page as well, so a move to another page has to change the
// rows of the nested blocks too.
class CTemplateBlock : public CDefinitionPart<ITemplateBlock, CBlockRow>,
                       public IPersistentObject,
                       public ITemplateBlockMoves,
                       public ITableTemplateBlock {
public:
  using CDefinitionPart::CDefinitionPart;
  Qel::CPtr<IPersistentReference> GetReference() override;
  int64_t GetId() const override { return m_row.id; }
  int GetBlockType() const override { return m_row.blockType; }
  Qel::CUnicodeString GetName() const override;
  Qel::CPtr<ITemplateNode> GetTemplateNode() const override;
  Qel::CPtr<ITemplateBlock> GetParentBlock() const override;
  Qel::CPtr<ITemplateBlocks> GetContainer() const override;
  Qel::CPtr<ITemplateBlocks> GetChildBlocks() override;
  Qel::CPtr<ITableTemplateColumns> GetColumns() override;
  Qel::CPtr<ITableTemplateSplitters> GetVerticalSplitters() override;
  Qel::CPtr<ITableTemplateSplitters> GetHorizontalSplitters() override;
  Qel::CPtr<IPageTemplate> GetPageTemplate() const override;
  // Made from the stored rectangles at each call; altering the answer has no effect until it is
  // given to SetRegion.
  Qel::CArray<Qel::CRect> GetRegion() const override;
  void SetRegion(const Qel::CArray<Qel::CRect>& region) override;
  void MoveBy(int dx, int dy) override;
  void MoveToGroup(ITemplateBlock* group) override;
  void MoveToPageTemplate(IPageTemplate* page) override;
  bool IsDeleted() const override { return Removed(); }
  CFreeBlockData ReadFreeBlockData() const {
    // The record was checked when the definition was read.
    return FreeBlockDataOf(m_row.params).value_or(CFreeBlockData());
  }
  void WriteFreeBlockData(const CFreeBlockData& data);
};

// A line between two columns or rows of a table block. Its position is a coordinate of the page,
// not an offset within the table, which is why moving the block has to move its splitters too.
class CTableSplitter : public CDefinitionPart<ITableTemplateSplitter, CTableSplitterRow> {
public:
  using CDefinitionPart::CDefinitionPart;
  int GetPosition() const override { return m_row.position; }
  void SetPosition(int position) override;
  bool IsDeleted() const override { return Removed(); }
};

// An entry of the form model. It either stands for a section, whose counts it shows and sets, or
// it is an annex with counts in its own row.
class CFormModelItem : public CDefinitionPart<IFormModelItem, CFormItemRow> {
public:
  using CDefinitionPart::CDefinitionPart;
  int GetType() const override { return m_row.itemType; }
  Qel::CPtr<IFormModelItems> GetChildren() override { return nullptr; }
  Qel::CPtr<ISectionTemplate> GetSection() const override;
  int GetMinCount() const override;
  void SetMinCount(int count) override;
  int GetMaxCount() const override;
  void SetMaxCount(int count) override;
};

// The single root above the form items. It has no row of its own: its type is a column of the
// definition's row, and its counts are fixed at 1, so that setting them is a fault of the caller.
class CFormModelRoot : public IFormModelItem, public IFormModelDef {
public:
  explicit CFormModelRoot(CDefinition* definition) : m_definition(definition) {}
  int GetType() const override;
  Qel::CPtr<IFormModelItems> GetChildren() override;
  Qel::CPtr<ISectionTemplate> GetSection() const override { return nullptr; }
  int GetMinCount() const override { return 1; }
  void SetMinCount(int) override { Qel::GenerateInternalError(); }
  int GetMaxCount() const override { return 1; }
  void SetMaxCount(int) override { Qel::GenerateInternalError(); }
  // Definition and root item are one object here, seen through two interfaces.
  Qel::CPtr<IFormModelItem> GetRoot() override { return Qel::CPtr<IFormModelItem>(this); }
  void Detach() { m_definition = nullptr; }

private:
  // The root is no CDefinitionPart, as it has no row that could be deleted, so it carries its own
  // check against a definition that is gone.
  CDefinition& Live() const {
    if (!m_definition) throw Qel::CError("ERR_EN_OBJECT_DELETED");
    return *m_definition;
  }
  CDefinition* m_definition;
};

// A check that belongs to one node or, with ownerNodeId 0, to the definition as a whole. Its
// settings are kept as text and handed out unread; CopySection is the place here that looks into
// them.
class CRuleDef : public CDefinitionPart<IRuleDef, CRuleDefRow> {
public:
  using CDefinitionPart::CDefinitionPart;
  Qel::CUnicodeString GetName() const override { return m_row.name; }
  void SetName(const Qel::CUnicodeString& name) override;
  // The icon follows the enabled state: 0 for a rule that is on, 1 for one that is switched off.
  int GetIconKind() const override { return m_row.enabled ? 0 : 1; }
  Qel::CUnicodeString GetTypeName() const override { return m_row.ruleType; }
  Qel::CUnicodeString GetRuleType() const override { return m_row.ruleType; }
  Qel::CPtr<ITemplateNode> GetOwnerNode() const override;
  Qel::CPtr<IDocumentTemplate> GetDocumentTemplate() const override;
  bool IsEnabled() const override { return m_row.enabled; }
  void SetEnabled(bool enabled) override;
  int64_t GetId() const override { return m_row.id; }
  QString GetSettingsText() const override { return m_row.settings; }
  void SetSettingsText(const QString& settings) override;
};

class CRegistrationParameterDef : public CDefinitionPart<IRegistrationParameterDef, CRegistrationParameterRow> {
public:
  using CDefinitionPart::CDefinitionPart;
  Qel::CUnicodeString GetName() const override { return m_row.name; }
  void SetName(const Qel::CUnicodeString& name) override;
};

// A collection of a definition: its members are the rows that name its owner, in position order.
class CCollectionBase {
public:
  virtual ~CCollectionBase() = default;
  virtual bool HasSinks() const = 0;
  // Takes the member keys as they were before and after a change, with the keys of updated rows.
  // The collection works out for itself what was added, removed or changed, since the typed class
  // is the one that can turn keys into elements.
  virtual void Fire(const std::vector<int64_t>& before, const std::vector<int64_t>& after,
                    const std::set<int64_t>& changed) = 0;
  virtual void Detach() = 0;
};

// A collection keeps keys, not elements. Members compares its own generation with the definition's
// and asks again after a change, so nobody has to tell a collection that rows came or went. The
// count starts at 0 here and at 1 in the definition, which forces the first reading.
template <class I, class TBase>
class CRowCollection : public TBase, public CCollectionBase {
public:
  CRowCollection(CDefinition* definition, CCollectionKey key) : m_definition(definition), m_key(key) {}
  void Advise(ICollectionNotifySink<I>* sink, int flags) override;
  void Unadvise(ICollectionNotifySink<I>* sink) override { m_notifier.Unadvise(sink); }
  int GetCount() const override { return int(Members().size()); }
  Qel::CPtr<I> GetAt(int index) const override;
  bool HasSinks() const override { return m_notifier.HasSinks(); }
  void Fire(const std::vector<int64_t>& before, const std::vector<int64_t>& after,
            const std::set<int64_t>& changed) override;
  // Drops the sinks too, so none is called for a definition that is gone. From then on Members
  // answers an empty list, while Live throws.
  void Detach() override {
    m_definition = nullptr;
    m_notifier.Clear();
  }

protected:
  const std::vector<int64_t>& Members() const;
  CDefinition& Live() const {
    if (!m_definition) throw Qel::CError("ERR_EN_OBJECT_DELETED");
    return *m_definition;
  }
  CDefinition* m_definition;
  CCollectionKey m_key;
  CCollectionNotifier<I> m_notifier;
  // Mutable, because const calls such as GetCount refresh the list when the definition has moved
  // on.
  mutable std::vector<int64_t> m_members;
  mutable uint64_t m_generation = 0;
};

// The fields under one parent node, or the sections of the definition when the owner in the key is
// 0.
class CTemplateNodes : public CRowCollection<ITemplateNode, ITemplateNodes> {
public:
  using CRowCollection::CRowCollection;
  Qel::CPtr<ITemplateNode> FindById(int64_t id) const override;
  Qel::CPtr<ITemplateNode> FindByName(const Qel::CUnicodeString& name) const override;
  Qel::CPtr<ITemplateNode> CreateNode(int type, const Qel::CUnicodeString& name) override;
  void DeleteNodes(const Qel::CArray<Qel::CPtr<ITemplateNode>>& nodes) override;
  void MoveNode(ITemplateNode* node, int index) override;
  Qel::CPtr<IDocumentTemplate> GetDocumentTemplate() const override;
};

// The pages of one section. The pages of the whole definition are a separate list without an
// object like this one, see AllPages.
class CPageTemplates : public CRowCollection<IPageTemplate, IPageTemplates> {
public:
  using CRowCollection::CRowCollection;
  Qel::CPtr<ISectionTemplate> GetSection() const override;
  Qel::CPtr<IPageTemplate> AddNew(const Qel::CUnicodeString& imagePath) override;
  void InsertAt(IPageTemplate* page, int index) override;
  void RemovePage(IPageTemplate* page) override;
};

// Serves the top blocks of a page, the members of a group and the columns of a table alike. The
// key's kind tells a page from a block as owner, and the column methods make sure through TableId
// that the owning block is a table.
class CTemplateBlocks : public CRowCollection<ITemplateBlock, ITableTemplateColumns>,
                        public ITemplateBlocksCreation,
                        public ITemplateBlocksInstances {
public:
  using CRowCollection::CRowCollection;
  Qel::CPtr<IPageTemplate> GetPageTemplate() const override;
  Qel::CPtr<ITemplateBlock> CreateField(int nodeType, const Qel::CArray<Qel::CRect>& region,
                                        const Qel::CUnicodeString& name) override;
  Qel::CPtr<ITemplateBlock> CreateForField(ITemplateNode* field, const Qel::CArray<Qel::CRect>& region) override;
  Qel::CPtr<ITemplateBlock> CreateBlock(int blockType, const Qel::CArray<Qel::CRect>& region) override;
  Qel::CPtr<ITemplateBlock> CreateCopy(ITemplateBlock* source, const Qel::CArray<Qel::CRect>& region,
                                       const Qel::CUnicodeString& name) override;
  void RemoveBlock(ITemplateBlock* block) override;
  Qel::CRect GetColumnRect(int x) const override;
  Qel::CPtr<ITemplateBlock> GetColumnAt(int x) const override;
  Qel::CPtr<ITemplateBlock> AddNewColumn(int blockType, int x) override;
  Qel::CPtr<ITemplateBlock> FitExistingColumn(ITemplateNode* field, int x) override;
  void RemoveColumn(ITemplateBlock* column) override;
  Qel::CPtr<ITemplateBlock> CreateExclusion(const Qel::CArray<Qel::CRect>& region) override;
  Qel::CPtr<ITemplateBlock> CreateInstance(ITemplateNode* field, const Qel::CArray<Qel::CRect>& region) override;

private:
  // The node that holds fields created here: the field of the block the collection lies in, else the section.
  int64_t FieldOwner() const;
  // The table block whose columns these are (internal error for any other collection).
  int64_t TableId() const;
  // With newField null the block is bound to the existing field fieldId. Otherwise the new field's
  // row goes into the same change, and fieldId is the temporary key of that row.
  Qel::CPtr<ITemplateBlock> AddColumnBlock(const CNodeRow* newField, int64_t fieldId, int fieldType, int x);
  CBlockRow NewBlockRow(int blockType, int64_t nodeId, const Qel::CArray<Qel::CRect>& region);
  // The page of the blocks, whether the collection hangs from the page itself or from a block on
  // it.
  int64_t PageId() const;
};

// One class for both directions. The key's kind decides whether a position is read as x or as y,
// and whether columns have to follow a change.
class CTableSplitters : public CRowCollection<ITableTemplateSplitter, ITableTemplateSplitters> {
public:
  using CRowCollection::CRowCollection;
  Qel::CPtr<ITableTemplateSplitter> FindNearest(int position) const override;
  Qel::CPtr<ITableTemplateSplitter> GetNext(ITableTemplateSplitter* splitter) const override;
  Qel::CPtr<ITableTemplateSplitter> GetPrevious(ITableTemplateSplitter* splitter) const override;
  Qel::CPtr<ITableTemplateSplitter> Add(int position) override;
  void Remove(ITableTemplateSplitter* splitter) override;

private:
  bool Vertical() const { return m_key.kind == TCollection::VerticalSplitters; }
  int IndexOf(ITableTemplateSplitter* splitter) const;
};

// The items below the root. Items of sections come and go with their sections in CreateNode,
// CopySection and DeleteNodes; Add and Remove here are for annexes.
class CFormModelItems : public CRowCollection<IFormModelItem, IFormModelItems> {
public:
  using CRowCollection::CRowCollection;
  Qel::CPtr<IFormModelItem> Add(int type) override;
  void Remove(IFormModelItem* item) override;
  void MoveItem(IFormModelItem* item, int index) override;
};

// The rules of the definition as a whole when the owner is 0, else those of one node. A rule
// cannot be removed through a collection other than its own.
class CRuleDefs : public CRowCollection<IRuleDef, IRuleDefs> {
public:
  using CRowCollection::CRowCollection;
  Qel::CPtr<IRuleDef> Add(const Qel::CUnicodeString& name, const Qel::CUnicodeString& ruleType) override;
  void Remove(IRuleDef* rule) override;
};

class CRegistrationParameterDefs : public CRowCollection<IRegistrationParameterDef, IRegistrationParameterDefs> {
public:
  using CRowCollection::CRowCollection;
  Qel::CPtr<IRegistrationParameterDef> Add(const Qel::CUnicodeString& name) override;
  void Remove(IRegistrationParameterDef* parameter) override;
};

// Holds a plain pointer that the definition clears in Detach, since a caller may keep this object
// longer than the definition lives.
class CFormLayouts : public IFormLayouts {
public:
  explicit CFormLayouts(CDefinition* definition) : m_definition(definition) {}
  Qel::CPtr<IFormControl> GetSectionForm(ISectionTemplate* section) override;
  void Detach() { m_definition = nullptr; }

private:
  CDefinition* m_definition;
};

// Stores a section's form after each change of its controls.
class CSectionFormKeeper : public CFormKeeper {
public:
  CSectionFormKeeper(CDefinition* definition, int64_t sectionId) : m_definition(definition), m_sectionId(sectionId) {}
  // Runs on the way of a change that the user or a script made to the form. SaveSectionForm writes
  // the form's present state, so the keeper needs to know the section but not what was altered.
  void OnFormChanged() override;
  void Detach() { m_definition = nullptr; }

private:
  CDefinition* m_definition;
  int64_t m_sectionId;
};

// The rows, objects and collections of one definition.
// Held in the project's store under 'T' as well: on a server a second station sees the editor's and the pages' locks.
class CDefinition : public CSharedBatchItem<IDocumentTemplate>, public IScriptHost {
public:
  // Takes the list row alone. Sections, blocks and the other contents are read by EnsureLoaded
  // when they are first asked for, so filling the project's list does not read each definition
  // whole.
  CDefinition(CDefinitionsDB* db, CProjectContext* context, const CDefinitionListRow& row)
      : m_db(db), m_context(context), m_named(row.named), m_row(row.definition) {}
  // Parts, collections and the form objects may still be in other hands, so their pointers back to
  // this definition are cleared before it goes.
  ~CDefinition() override { Detach(); }

  // IDocumentTemplate
  Qel::CUnicodeString GetName() const override { return m_named.name; }
  void SetName(const Qel::CUnicodeString& name) override;
  Qel::CUnicodeString GetIdentity() const override { return m_named.identity; }
  int64_t GetId() const override { return m_named.id; }
  Qel::CPtr<Qel::IObject> GetDatabase() const override;
  int GetVersion() const override { return m_row.version; }
  int GetPublishedVersion() const override { return m_row.publishedVersion; }
  int GetPendingVersion() const override { return m_row.pendingVersion; }
  bool IsDisabled() const override { return m_row.disabled; }
  // Like the other setters of definition columns, this alters a copy and leaves m_row alone, so
  // that ChangeDefinitionRow still has the old row to keep for undo.
  void SetDisabled(bool disabled) override {
    CDefinitionRow row = m_row;
    row.disabled = disabled;
    ChangeDefinitionRow(row);
  }
  Qel::CArray<uint16_t> GetRecognitionLanguages() const override { return LanguagesFromText(m_row.languages); }
  void SetRecognitionLanguages(const Qel::CArray<uint16_t>& languages) override {
    CDefinitionRow row = m_row;
    row.languages = LanguagesToText(languages);
    ChangeDefinitionRow(row);
  }
  Qel::CPtr<ITemplateNodes> GetTemplateNodes() override { return Collection<CTemplateNodes>({TCollection::Nodes, 0}); }
  Qel::CPtr<IFormModelDef> GetFormModel() override;
  Qel::CPtr<IRuleDefs> GetRuleDefs() override { return Collection<CRuleDefs>({TCollection::Rules, 0}); }
  Qel::CPtr<IRegistrationParameterDefs> GetRegistrationParameterDefs() override {
    return Collection<CRegistrationParameterDefs>({TCollection::Parameters, 0});
  }
  Qel::CPtr<IFormLayouts> GetFormLayouts() override;
  Qel::CPtr<IDocument> GetTestDocument() override;
  void PrepareTestDocument(Qel::CArray<Qel::CUnicodeString>& errors,
                           Qel::CArray<Qel::CUnicodeString>& warnings) override;
  // The content is read before the sink is registered, so a definition that turns out to be
  // damaged throws here and not during a later change.
  void Advise(ICollectionNotifySink<IPageTemplate>* sink, int flags) override {
    EnsureLoaded();
    m_pageNotifier.Advise(sink, flags);
  }
  void Unadvise(ICollectionNotifySink<IPageTemplate>* sink) override { m_pageNotifier.Unadvise(sink); }
  Qel::CPtr<IUndoStack> GetUndoStack() override { return Qel::CPtr<IUndoStack>(m_undo.Get()); }
  Qel::CPtr<IExportProfiles> GetExportProfiles() override;
  bool GetExportFlag() const override { return m_row.exportFlag; }
  void SetExportFlag(bool flag) override {
    CDefinitionRow row = m_row;
    row.exportFlag = flag;
    ChangeDefinitionRow(row);
  }
  // IScriptHost
  Qel::CPtr<IScriptUnits> GetScriptUnits() override;

  // The model.
  const QString& ProjectIdentifier() const { return m_context->m_identifier; }
  CProjectContext* Context() const { return m_context.Get(); }
  // A reference is made from the project's identifier, the definition's identity, the kind of part
  // and its key, not from a pointer. ResolveDefinitionPart finds the part again from a kind and a
  // key.
  Qel::CPtr<IPersistentReference> ReferenceTo(int kind, int64_t id) const {
    return MakeDefinitionPartReference(kind, m_context->m_identifier, m_named.identity, id);
  }
  void EnsureLoaded();
  const CDefinitionRow& DefinitionRow() const { return m_row; }
  void ChangeDefinitionRow(const CDefinitionRow& row);
  // The row was written by a whole-definition operation of the store (check-out, publishing): taken as it stands.
  void DefinitionRowStored(const CDefinitionRow& row) { m_row = row; }
  std::vector<int64_t> Members(const CCollectionKey& key);
  // Goes up by one when the content is loaded and with each applied change. Collections compare it
  // to see whether their member list is still current, and the test document is given it for the
  // same purpose.
  uint64_t Generation() const { return m_generation; }
  template <class T>
  T* Collection(const CCollectionKey& key);
  CFieldNode* NodeObject(int64_t id);
  ITemplateNode* Node(int64_t id);
  CSectionNode* Section(int64_t id);
  CPageTemplate* Page(int64_t id);
  CTemplateBlock* Block(int64_t id);
  CFormModelItem* FormItem(int64_t id);
  CRuleDef* Rule(int64_t id);
  CRegistrationParameterDef* Parameter(int64_t id);
  CTableSplitter* Splitter(int64_t id);
  Qel::IObject* Element(TCollection kind, int64_t id);
  const std::map<int64_t, CNodeRow>& Nodes() const { return m_nodes; }
  const std::map<int64_t, CPageTemplateRow>& Pages() const { return m_pages; }
  const std::map<int64_t, CBlockRow>& Blocks() const { return m_blocks; }
  const std::map<int64_t, CFormItemRow>& FormItems() const { return m_formItems; }
  const std::map<int64_t, CRuleDefRow>& Rules() const { return m_rules; }
  const std::map<int64_t, CRegistrationParameterRow>& Parameters() const { return m_parameters; }
  const std::map<int64_t, CFormControlRow>& Controls() const { return m_controls; }
  const Qel::CArray<Qel::CUnicodeString>& Repairs() const { return m_repairs; }
  const std::map<int64_t, CTableSplitterRow>& Splitters() const { return m_splitters; }
  void DropFieldlessControls();
  // Empty for an image key that this definition has not met.
  QString ImageFormat(int64_t imageKey) const {
    auto it = m_imageFormats.find(imageKey);
    return it == m_imageFormats.end() ? QString() : it->second;
  }
  // The bound handed to the store is the image allocation limit in bytes: 256 MB gives 268435456.
  // The conversion to qint64 comes before the multiplication, since from 2048 MB on the product
  // would not fit an int.
  QByteArray ImageData(int64_t imageKey) const {
    return m_context->Store().Definitions().LoadImageData(imageKey, qint64(GetImageAllocationLimitMB()) * 1024 * 1024);
  }
  // A key for a new row of a change being built.
  int64_t NewKey() { return --m_newKey; }
  QString UniqueNodeName(int type);
  // Copies a section of a definition of the same project here, in one change; answers the new section's key.
  int64_t CopySectionFrom(CDefinition& source, int64_t sectionId);
  // The rows of a definition a section is copied from, and the key here of an image one of its pages shows (an
  // image of another store is added to the change).
  struct CSectionSource {
    // References to maps of the caller, which have to live and stay unchanged until CopySection
    // returns.
    const std::map<int64_t, CNodeRow>& nodes;
    const std::map<int64_t, CPageTemplateRow>& pages;
    const std::map<int64_t, CBlockRow>& blocks;
    const std::map<int64_t, CFormItemRow>& formItems;
    const std::map<int64_t, CRuleDefRow>& rules;
    const std::map<int64_t, CTableSplitterRow>& splitters;
    // Called for each copied page that has an image. It answers the key to put into the new page
    // row and may add the image's bytes to the change.
    std::function<int64_t(int64_t image, CDefinitionChange& change)> imageHere;
  };
  int64_t CopySection(const CSectionSource& source, int64_t sectionId);
  // Adds to the change what applying the description to the section makes and places; names that earlier parts of
  // the change made are in taken (lower case) and get this section's.
  void AddFlexibleDescription(CDefinitionChange& change, int64_t sectionId, const CFlexibleDescription& description,
                              std::set<QString>& taken);
  // The same context means the same project store, and then a copied page can go on naming the
  // stored image it shows.
  bool SharesStoreWith(const CDefinition& other) const { return m_context.Get() == other.m_context.Get(); }
  // Writes, applies, records and reports a change (which then holds the stored keys of its new rows). Does
  // nothing for an empty change.
  void Change(CDefinitionChange& change);
  Qel::CPtr<IFormControl> SectionForm(int64_t sectionId);
  void SaveSectionForm(int64_t sectionId);
  void Detach();
  // Cuts the parts off first and then marks the definition. The object itself lives on for those
  // who hold it, and calls that look at m_deleted throw or answer null.
  void MarkDeleted() {
    Detach();
    m_deleted = true;
  }
  // The list is gone (the project closed): the definition answers as deleted.
  void Orphan() {
    MarkDeleted();
    m_db = nullptr;
  }

protected:
  // A closed project has no store left to hold a lock in, so null is answered and the store is not
  // touched.
  IProjectStore* LockStore() const override { return m_context->IsOpen() ? &m_context->Store() : nullptr; }
  char LockKind() const override { return 'T'; }

public:
  // Lists ask this of every row as they fill themselves: it answers this process's locks without a call to the
  // server, whose wait would run the event loop in the middle of the filling. Another station's hold is asked for
  // where a write begins (IsLocked, taking a lock).
  bool IsLockedForAccess(bool write) const override {
    return CSharedObjectImpl<IDocumentTemplate>::IsLockedForAccess(write);
  }

protected:

private:
  // Chooses the row map by the row type, so that ApplyRow can be written once. Each table has its
  // specialisation below; a new kind of row needs one too.
  template <class T>
  std::map<int64_t, T>& RowsOf();
  template <class T>
  void ApplyRow(const CRowChange<T>& change, std::set<CCollectionKey>& keys, CChangedRows& changed);
  // The AddKeys overloads name the collections that a row is a member of. An instance is filed
  // under its parent here, although Members leaves instances out, so a change of instances alone
  // gives that collection the same list before and after.
  void AddKeys(const CNodeRow& row, std::set<CCollectionKey>& keys) const {
    keys.insert({TCollection::Nodes, row.parentId});
  }
  // A page is in two lists, that of its section and that of the whole definition, and both have to
  // be compared after a change.
  void AddKeys(const CPageTemplateRow& row, std::set<CCollectionKey>& keys) const {
    keys.insert({TCollection::Pages, row.sectionId});
    keys.insert({TCollection::AllPages, 0});
  }
  // A nested block is a member of its parent block's list and not of its page's, in the same way
  // as Members chooses them.
  void AddKeys(const CBlockRow& row, std::set<CCollectionKey>& keys) const {
    if (row.parentBlockId)
      keys.insert({TCollection::ChildBlocks, row.parentBlockId});
    else
      keys.insert({TCollection::Blocks, row.pageTemplateId});
  }
  void AddKeys(const CFormItemRow&, std::set<CCollectionKey>& keys) const { keys.insert({TCollection::FormItems, 0}); }
  void AddKeys(const CRuleDefRow& row, std::set<CCollectionKey>& keys) const {
    keys.insert({TCollection::Rules, row.ownerNodeId});
  }
  void AddKeys(const CRegistrationParameterRow&, std::set<CCollectionKey>& keys) const {
    keys.insert({TCollection::Parameters, 0});
  }
  // Controls are seen through the form objects, not through a collection, so there is no list to
  // compare. Change finds the forms to rebuild by the sections of these rows.
  void AddKeys(const CFormControlRow&, std::set<CCollectionKey>&) const {}
  void AddKeys(const CTableSplitterRow& row, std::set<CCollectionKey>& keys) const {
    keys.insert({row.vertical ? TCollection::VerticalSplitters : TCollection::HorizontalSplitters, row.blockId});
  }
  // The definition's own row is no member of a collection either; its change goes to the project's
  // list through NotifyChanged.
  void AddKeys(const CDefinitionRow&, std::set<CCollectionKey>&) const {}
  template <class TObject, class TRow>
  TObject* ObjectOf(std::map<int64_t, Qel::CPtr<TObject>>& objects, const std::map<int64_t, TRow>& rows, int64_t id);

  // A plain pointer back to the list. Orphan sets it to null when the list goes first, and a null
  // here is treated like a deleted definition.
  CDefinitionsDB* m_db;
  Qel::CPtr<CProjectContext> m_context;
  CNamedRow m_named;
  CDefinitionRow m_row;
  bool m_loaded = false;
  uint64_t m_generation = 1;
  int64_t m_newKey = 0;
  Qel::CPtr<CUndoStack> m_undo = Qel::MakeObject<CUndoStack>();
  // The sinks that want to hear of pages in any section. They are told of a page that moves
  // between sections even when no page list of a section is in use.
  CCollectionNotifier<IPageTemplate> m_pageNotifier;

  // The rows as they are stored, by key. A std::map keeps an entry where it is while others come
  // and go, and the methods here hold references to rows while they build a change. These
  // references end with Change, which erases and puts back the rows it updates.
  std::map<int64_t, CNodeRow> m_nodes;
  std::map<int64_t, CPageTemplateRow> m_pages;
  std::map<int64_t, CBlockRow> m_blocks;
  std::map<int64_t, CFormItemRow> m_formItems;
  std::map<int64_t, CRuleDefRow> m_rules;
  std::map<int64_t, CRegistrationParameterRow> m_parameters;
  std::map<int64_t, CFormControlRow> m_controls;
  // Stored controls left out when the definition was read (their field is gone), and what was said of them.
  std::map<int64_t, CFormControlRow> m_droppedControls;
  Qel::CArray<Qel::CUnicodeString> m_repairs;
  std::map<int64_t, CTableSplitterRow> m_splitters;
  // The format names of images by key. Entries are added with new images and not taken out, so an
  // undo that brings a replaced image back still finds its format.
  std::map<int64_t, QString> m_imageFormats;

  std::map<int64_t, Qel::CPtr<CFieldNode>> m_fieldObjects;
  std::map<int64_t, Qel::CPtr<CSectionNode>> m_sectionObjects;
  std::map<int64_t, Qel::CPtr<CPageTemplate>> m_pageObjects;
  std::map<int64_t, Qel::CPtr<CTemplateBlock>> m_blockObjects;
  std::map<int64_t, Qel::CPtr<CFormModelItem>> m_itemObjects;
  std::map<int64_t, Qel::CPtr<CRuleDef>> m_ruleObjects;
  std::map<int64_t, Qel::CPtr<CRegistrationParameterDef>> m_parameterObjects;
  std::map<int64_t, Qel::CPtr<CTableSplitter>> m_splitterObjects;
  // The first map owns the collection objects; the second has the same objects seen as
  // CCollectionBase, which is what Change and Detach call.
  std::map<CCollectionKey, Qel::CPtr<Qel::IObject>> m_collections;
  std::map<CCollectionKey, CCollectionBase*> m_collectionParts;
  Qel::CPtr<CFormModelRoot> m_formRoot;
  Qel::CPtr<CFormLayouts> m_layouts;
  // The forms handed out so far, by section, and the keepers that write their changes. A section
  // whose form nobody asked for has no entry, and then Change has nothing to rebuild for it.
  std::map<int64_t, Qel::CPtr<IFormControl>> m_forms;
  std::map<int64_t, Qel::CPtr<CSectionFormKeeper>> m_formKeepers;
  // The section whose form SaveSectionForm is writing, else 0. Change leaves that form as it is:
  // rebuilding it from its own notice of change would replace the controls that are being edited.
  int64_t m_savingForm = 0;
  std::unique_ptr<CDefinitionTestDocument> m_testDocument;
};

// A change undone by applying its reversal, which records the change again for the opposite direction.
class CDefinitionChangeEvent : public IUndoEvent {
public:
  // The event holds the definition, and the definition owns the stack that holds the event. Detach
  // opens this ring by clearing the stack.
  CDefinitionChangeEvent(CDefinition* definition, CDefinitionChange change)
      : m_definition(definition), m_change(std::move(change)) {}
  void Execute() override {
    // Change puts stored keys into the rows it is given and may add rows for a while, so it works
    // on a copy and the recorded change stays as it was. For a definition deleted since, the step
    // does nothing.
    CDefinitionChange change = m_change;
    if (!m_definition->IsDeleted()) m_definition->Change(change);
  }
  // Changes are not joined with their neighbours: each is an undo step of its own.
  bool Merge(IUndoEvent*, bool, Qel::CPtr<IUndoEvent>&) override { return false; }

private:
  Qel::CPtr<CDefinition> m_definition;
  CDefinitionChange m_change;
};

// A definition's rename undone by renaming it back.
class CDefinitionRenameEvent : public IUndoEvent {
public:
  CDefinitionRenameEvent(CDefinition* definition, QString name) : m_definition(definition), m_name(std::move(name)) {}
  // SetName records the opposite rename while it runs, which is what the step in the other
  // direction is made of. Its checks apply here too, so the undo throws while another holder has
  // the definition.
  void Execute() override {
    if (!m_definition->IsDeleted()) m_definition->SetName(m_name);
  }
  bool Merge(IUndoEvent*, bool, Qel::CPtr<IUndoEvent>&) override { return false; }

private:
  Qel::CPtr<CDefinition> m_definition;
  QString m_name;
};

// The project's list of definitions in its stored order. Operations write to the store first, then
// change m_definitions and tell the sinks last, so an error from the store leaves the list in
// memory as it was.
class CDefinitionsDB : public IDocumentTemplatesDB {
public:
  CDefinitionsDB(CProjectContext* context, Qel::IObject* owner) : m_context(context), m_owner(owner) {}
  CProjectContext* Context() const { return m_context.Get(); }
  // Others may hold definitions longer than the list lives. Orphan makes these answer as deleted
  // and clears their plain pointer to this list.
  ~CDefinitionsDB() override {
    for (auto& d : m_definitions) d->Orphan();
  }
  // Fills the list without reporting anything; CreateDocumentTemplatesDB calls it before the list
  // is handed to anybody.
  void Load() {
    for (const CDefinitionListRow& row : m_context->Store().Definitions().LoadDefinitions())
      m_definitions.push_back(Qel::MakeObject<CDefinition>(this, m_context.Get(), row));
  }
  void Advise(ICollectionNotifySink<IDocumentTemplate>* sink, int flags) override { m_notifier.Advise(sink, flags); }
  void Unadvise(ICollectionNotifySink<IDocumentTemplate>* sink) override { m_notifier.Unadvise(sink); }
  int GetCount() const override { return int(m_definitions.size()); }
  Qel::CPtr<IDocumentTemplate> GetAt(int index) const override {
    if (index < 0 || index >= GetCount()) Qel::GenerateInternalError();
    return Qel::CPtr<IDocumentTemplate>(m_definitions[size_t(index)].Get());
  }
  // The owner is not counted here, so it is handed out only while the context still has its
  // workspace.
  Qel::CPtr<Qel::IObject> GetOwner() const override {
    return Qel::CPtr<Qel::IObject>(m_context->m_workspace ? m_owner : nullptr);
  }
  // The identity is a fresh UUID written without braces. References to parts are made with it and
  // not with the name, so they survive a rename.
  Qel::CPtr<IDocumentTemplate> AddNew(const Qel::CUnicodeString& name) override {
    const CDefinitionListRow row = m_context->Store().Definitions().InsertDefinition(
        CheckedName(name), QUuid::createUuid().toString(QUuid::WithoutBraces));
    auto definition = Qel::MakeObject<CDefinition>(this, m_context.Get(), row);
    m_definitions.push_back(definition);
    m_notifier.FireAdded(this, Qel::CPtr<IDocumentTemplate>(definition.Get()));
    return Qel::CPtr<IDocumentTemplate>(definition.Get());
  }
  // The copying is done inside the database and answers a key alone, so the list is read once more
  // to find the copy's row. It needs a store that speaks SQL; another kind of store is an internal
  // error.
  Qel::CPtr<IDocumentTemplate> AddTemplate(const Qel::CUnicodeString& name, IDocumentTemplate* source) {
    const QString checked = CheckedName(name);
    CDefinition* own = Own(source);
    auto* store = dynamic_cast<CSqlProjectStore*>(&m_context->Store());
    if (!store) Qel::GenerateInternalError();
    const int64_t key =
        CopyDefinitionWithin(*store, own->GetId(), checked, QUuid::createUuid().toString(QUuid::WithoutBraces));
    for (const CDefinitionListRow& row : m_context->Store().Definitions().LoadDefinitions()) {
      if (row.named.id != key) continue;
      auto definition = Qel::MakeObject<CDefinition>(this, m_context.Get(), row);
      m_definitions.push_back(definition);
      m_notifier.FireAdded(this, Qel::CPtr<IDocumentTemplate>(definition.Get()));
      return Qel::CPtr<IDocumentTemplate>(definition.Get());
    }
    // The copy was written just before, so a list without it means a fault in the store and not a
    // wrong request.
    Qel::GenerateInternalError();
  }
  // The index is the place in the finished list. With A, B, C, D, moving A to 2 first takes it out
  // and then inserts it after C, giving B, C, A, D; places 0 to 2 are reported as changed and D is
  // not.
  void MoveTemplate(IDocumentTemplate* definition, int index) {
    CDefinition* own = Own(definition);
    if (index < 0 || index >= GetCount()) Qel::GenerateInternalError();
    const int from = IndexOf(own);
    if (from == index) return;
    std::vector<Qel::CPtr<CDefinition>> order = m_definitions;
    Qel::CPtr<CDefinition> moved = order[size_t(from)];
    order.erase(order.begin() + from);
    order.insert(order.begin() + index, moved);
    std::vector<int64_t> ids;
    for (const auto& d : order) ids.push_back(d->GetId());
    // The new order is stored before m_definitions takes it over. If storing fails, the list in
    // memory still shows the old order and no sink has been told.
    m_context->Store().Definitions().SetDefinitionOrder(ids);
    m_definitions = std::move(order);
    // Every definition between the two places has a new number.
    Qel::CArray<Qel::CPtr<IDocumentTemplate>> changed;
    for (int i = std::min(from, index); i <= std::max(from, index); ++i)
      changed.Add(Qel::CPtr<IDocumentTemplate>(m_definitions[size_t(i)].Get()));
    m_notifier.FireChanged(this, {}, {}, changed);
  }
  void DeleteTemplates(const Qel::CArray<Qel::CPtr<IDocumentTemplate>>& templates) override {
    std::vector<int64_t> ids;
    std::vector<CDefinition*> own;
    for (const auto& t : templates) {
      auto* definition = dynamic_cast<CDefinition*>(t.Get());
      // A foreign definition, one that has left the list and one named twice are faults of the
      // caller. A repeated one would otherwise be locked and removed twice.
      if (!definition || IndexOf(definition) < 0 || std::find(own.begin(), own.end(), definition) != own.end())
        Qel::GenerateInternalError();
      own.push_back(definition);
      ids.push_back(definition->GetId());
    }
    // Every definition is locked for writing before anything is deleted, so that no other holder takes one between
    // the check and the deletion, and they go in one transaction: all or none.
    std::vector<Qel::CPtr<CDefinition>> locked;
    // Gives back the locks taken so far when a later lock or the deletion itself throws. After
    // success it is dismissed, and the locks are released by hand before the sinks are told.
    auto unlock = qScopeGuard([&] {
      for (const auto& definition : locked) definition->UnlockWrite();
    });
    for (CDefinition* definition : own) {
      if (!definition->TryLockWrite()) throw Qel::CError("ERR_EN_OBJECT_LOCKED", {definition->GetName()});
      locked.emplace_back(definition);
    }
    m_context->Store().Definitions().DeleteDefinitions(ids);
    Qel::CArray<Qel::CPtr<IDocumentTemplate>> removed;
    for (CDefinition* definition : own) {
      // The list of removed definitions takes its pointer before the definition leaves
      // m_definitions, so that the sinks can still look at the object.
      removed.Add(Qel::CPtr<IDocumentTemplate>(definition));
      std::erase_if(m_definitions, [&](const Qel::CPtr<CDefinition>& p) { return p.Get() == definition; });
      // Cuts off parts and collections, so whoever still shows this definition gets the deleted
      // error on the next change instead of writing to rows that are gone.
      definition->MarkDeleted();
    }
    unlock.dismiss();
    for (const auto& definition : locked) definition->UnlockWrite();
    m_notifier.FireChanged(this, {}, removed, {});
  }
  Qel::CPtr<IDocumentTemplate> FindById(int64_t id) const override {
    for (const auto& d : m_definitions)
      if (d->GetId() == id) return Qel::CPtr<IDocumentTemplate>(d.Get());
    return nullptr;
  }
  bool IsTemplateFlagged(IDocumentTemplate* definition) const override {
    return Own(definition)->DefinitionRow().flagged;
  }
  void SetTemplateFlagged(IDocumentTemplate* definition, bool flagged) override {
    CDefinition* own = Own(definition);
    CDefinitionRow row = own->DefinitionRow();
    row.flagged = flagged;
    own->ChangeDefinitionRow(row);
  }
  void Rename(CDefinition* definition, const QString& name) {
    m_context->Store().RenameNamed(TNamedList::DocumentTemplates, definition->GetId(), name);
  }
  void NotifyChanged(CDefinition* definition) {
    m_notifier.FireChangedOne(this, Qel::CPtr<IDocumentTemplate>(definition));
  }
  // A pending version other than 0 marks a definition that is checked out.
  bool IsCheckedOut(int index) const override { return GetRow(index).pendingVersion != 0; }
  // Asks more than IsCheckedOut: the pending number has to be above the published one. Pending 4
  // beside published 3 is active, pending 3 beside published 3 is not.
  bool IsCheckOutActive(int index) const override {
    const CDefinitionRow& row = GetRow(index);
    return row.pendingVersion > row.publishedVersion;
  }
  Qel::CArray<Qel::CUnicodeString> ImportFromFile(int kind, const Qel::CUnicodeString& path, int flags) {
    if (flags != 0 || kind < DFK_FormDefinition || kind > DFK_DefinitionFile) Qel::GenerateInternalError();
    // A definition file is a project file of this program, and so is a whole project's file: both are read alike.
    // The other kinds are other products' formats.
    if (kind != DFK_DefinitionFile && kind != DFK_EarlierProject)
      throw Qel::CError("ERR_EN_DEFINITION_FILE_KIND_NOT_SUPPORTED");
    // The import is the workspace's work; without one, after the project closed, it is an internal
    // error. The answer names the replaced definitions first and the added ones after them.
    if (!m_context->m_workspace) Qel::GenerateInternalError();
    const CInstalledUpdates updates = m_context->m_workspace->ImportDefinitionFile(path.Q());
    Qel::CArray<Qel::CUnicodeString> names;
    for (const QString& name : updates.replacedNames) names.Add(Qel::CUnicodeString(name));
    for (const QString& name : updates.addedNames) names.Add(Qel::CUnicodeString(name));
    return names;
  }
  void ExportToFile(IDocumentTemplate* definition, const Qel::CUnicodeString& path) {
    if (!m_context->m_workspace) Qel::GenerateInternalError();
    m_context->m_workspace->ExportDefinitionFile(Own(definition)->GetId(), path.Q());
  }
  // Compares whole names, with their case, and objects to a definition that somebody other than
  // the caller has locked. One the caller has locked passes.
  void CheckReplaceable(const QStringList& names) const {
    for (const auto& d : m_definitions)
      if (names.contains(d->GetName().Q()) && d->IsLocked() && !d->IsLockedByCaller())
        throw Qel::CError("ERR_EN_OBJECT_LOCKED", {d->GetName()});
  }
  // Check-out, publishing and discarding: written by the store in one transaction each, refused while another
  // holder has the definition.
  void CheckOutStep(IDocumentTemplate* definition, int step) {
    CDefinition* own = Own(definition);
    if (own->IsDeleted()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
    if (own->IsLocked() && !own->IsLockedByCaller()) throw Qel::CError("ERR_EN_OBJECT_LOCKED", {own->GetName()});
    auto* store = dynamic_cast<CSqlProjectStore*>(&m_context->Store());
    if (!store) Qel::GenerateInternalError();
    // Step 0 checks the definition out, 1 publishes it and 2 throws its changes away; the three
    // public functions further down pass these numbers.
    if (step == 0) CheckOutDefinitionWithin(*store, own->GetId());
    if (step == 1) PublishDefinitionWithin(*store, own->GetId());
    if (step == 2) {
      DiscardDefinitionChangesWithin(*store, own->GetId());
      // Everything of it may have changed: a new object in its place, read afresh.
      CInstalledUpdates updates;
      updates.replacedDefinitions.push_back(own->GetId());
      Reload(updates);
      return;
    }
    // The store altered the definition's row on its own, not through Change, so the row is read
    // back and taken over as it stands. No undo step is made for it.
    for (const CDefinitionListRow& row : m_context->Store().Definitions().LoadDefinitions())
      if (row.named.id == own->GetId()) own->DefinitionRowStored(row.definition);
    NotifyChanged(own);
  }
  // The stored list was changed underneath: replaced definitions get new objects in their places, added ones
  // follow; one report.
  void Reload(const CInstalledUpdates& updates) {
    // The rows are put into a map first, as the list in memory is searched by key for each
    // replaced and each added definition.
    std::map<int64_t, CDefinitionListRow> rows;
    for (const CDefinitionListRow& row : m_context->Store().Definitions().LoadDefinitions()) rows[row.named.id] = row;
    Qel::CArray<Qel::CPtr<IDocumentTemplate>> removed, added;
    for (int64_t id : updates.replacedDefinitions) {
      auto it = std::find_if(m_definitions.begin(), m_definitions.end(),
                             [&](const Qel::CPtr<CDefinition>& d) { return d->GetId() == id; });
      if (it == m_definitions.end() || !rows.count(id)) Qel::GenerateInternalError();
      // The old object is reported as removed and its successor as added, though both have the
      // same key. Those who hold the old one have to let it go: from here on it answers as
      // deleted.
      removed.Add(Qel::CPtr<IDocumentTemplate>(it->Get()));
      (*it)->MarkDeleted();
      *it = Qel::MakeObject<CDefinition>(this, m_context.Get(), rows[id]);
      added.Add(Qel::CPtr<IDocumentTemplate>(it->Get()));
    }
    for (int64_t id : updates.addedDefinitions) {
      if (!rows.count(id)) Qel::GenerateInternalError();
      // Added definitions go to the end. A key that the freshly read rows do not have means that
      // the updates and the store disagree, which is an internal error.
      m_definitions.push_back(Qel::MakeObject<CDefinition>(this, m_context.Get(), rows[id]));
      added.Add(Qel::CPtr<IDocumentTemplate>(m_definitions.back().Get()));
    }
    if (!removed.IsEmpty() || !added.IsEmpty()) m_notifier.FireChanged(this, added, removed, {});
  }

private:
  const CDefinitionRow& GetRow(int index) const {
    if (index < 0 || index >= GetCount()) Qel::GenerateInternalError();
    return m_definitions[size_t(index)]->DefinitionRow();
  }
  // Compares pointers, not keys, so an object that was replaced under the same key is not found
  // and gives -1.
  int IndexOf(const CDefinition* definition) const {
    for (size_t i = 0; i < m_definitions.size(); ++i)
      if (m_definitions[i].Get() == definition) return int(i);
    return -1;
  }
  // Turns the interface pointer into the concrete definition and makes sure that it is in this
  // list. A definition of another project or one already deleted ends in an internal error.
  CDefinition* Own(IDocumentTemplate* definition) const {
    auto* own = dynamic_cast<CDefinition*>(definition);
    if (!own || IndexOf(own) < 0) Qel::GenerateInternalError();
    return own;
  }
  Qel::CPtr<CProjectContext> m_context;
  Qel::IObject* m_owner;
  std::vector<Qel::CPtr<CDefinition>> m_definitions;
  CCollectionNotifier<IDocumentTemplate> m_notifier;
};

// ---- CDefinition

void CDefinition::EnsureLoaded() {
  // A definition that was loaded before it was deleted passes here, so its last rows can still be
  // read. One that was deleted unread has nothing to load and throws.
  if (m_loaded) return;
  if (m_deleted) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  CDefinitionContent content = m_context->Store().Definitions().LoadContent(m_named.id);
  for (const auto& r : content.nodes) m_nodes[r.id] = r;
  // An instance repeats a field of the same kind under the same parent that is itself no instance.
  for (const auto& [id, r] : m_nodes) {
    // The loop checks the links once, on reading. CreateInstance, SetLinkedNode and SetParent keep
    // to the same rules afterwards, so later code can follow linkedNodeId a single step and
    // expects to find a plain field there.
    if (!r.linkedNodeId) continue;
    auto linked = m_nodes.find(r.linkedNodeId);
    if (linked == m_nodes.end() || linked->second.linkedNodeId || linked->second.nodeType != r.nodeType ||
        linked->second.parentId != r.parentId || r.nodeType == TNT_Section)
      throw Qel::CError("ERR_EN_DEFINITION_DAMAGED", {GetName()});
  }
  for (const auto& r : content.pages) m_pages[r.id] = r;
  for (const auto& r : content.blocks) m_blocks[r.id] = r;
  for (const auto& r : content.formItems) m_formItems[r.id] = r;
  for (const auto& r : content.rules) m_rules[r.id] = r;
  for (const auto& r : content.parameters) m_parameters[r.id] = r;
  for (const auto& r : content.controls) m_controls[r.id] = r;
  // Has to come after the nodes are in place, since a control is judged by whether its field is
  // among them.
  DropFieldlessControls();
  // Splitters of blocks the definition does not hold are left out; those of other blocks are kept so that they go
  // with their block, and the table's collections list only what lies inside a table (Members).
  for (const auto& r : content.splitters)
    if (m_blocks.count(r.blockId)) m_splitters[r.id] = r;
  m_imageFormats = std::move(content.imageFormats);
  // Set when the content is complete, so a failure further up leaves the definition unloaded and
  // the next request reads it again.
  m_loaded = true;
  ++m_generation;
}

// A stored control whose field the definition no longer holds (a file written before deletions took the field's
// controls along, or changed by hand) cannot be shown: it is left out with what it holds, and said so. Its rows go
// from the store with the next change of a form or of the nodes.
void CDefinition::DropFieldlessControls() {
  std::set<int64_t> dropped;
  for (const auto& [id, row] : m_controls)
    if (const int64_t field = FormControlFieldId(row); field && !m_nodes.count(field)) dropped.insert(id);
  // Takes in the controls inside dropped ones. A child can have a smaller key than its parent, so
  // a single pass in key order may miss what lies deeper; the loop repeats until a pass finds
  // nothing new.
  for (bool more = !dropped.empty(); more;) {
    more = false;
    for (const auto& [id, row] : m_controls)
      if (row.parentId && dropped.count(row.parentId) && !dropped.count(id)) {
        dropped.insert(id);
        more = true;
      }
  }
  for (int64_t id : dropped) {
    const CFormControlRow& row = m_controls.at(id);
    const int64_t field = FormControlFieldId(row);
    // A control that goes just because the one around it went is not mentioned. The messages name
    // the controls whose own field is missing.
    if (field && !m_nodes.count(field)) {
      auto section = m_nodes.find(row.sectionId);
      const QString sectionName = section == m_nodes.end() ? QString::number(row.sectionId) : section->second.name;
      // One bit of the key tells a field's caption from its control, so that the message speaks of
      // the right one.
      const bool caption = (uint32_t(row.key) & FormKeyCaptionBit) != 0;
      m_repairs.Add(Qel::CMessage(caption ? "MSG_EN_FORM_CAPTION_DROPPED" : "MSG_EN_FORM_CONTROL_DROPPED",
                                  Qel::CUnicodeString(sectionName), Qel::CUnicodeString(QString::number(field)),
                                  Qel::CUnicodeString(QString::number(row.id))));
    }
    // Kept until the next change that writes a form or deletes a node, which then deletes these
    // rows from the store as well.
    m_droppedControls[id] = row;
    m_controls.erase(id);
  }
}

void CDefinition::SetName(const Qel::CUnicodeString& name) {
  // The checks come before anything is written. A name that is the same after CheckedName ends
  // without an undo step or a report.
  if (m_deleted) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  if (IsLocked() && !IsLockedByCaller()) throw Qel::CError("ERR_EN_OBJECT_LOCKED", {GetName()});
  const QString checked = CheckedName(name);
  if (checked == m_named.name) return;
  if (!m_db) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  // The store comes first: if it refuses the name, the name in memory, the undo stack and the
  // sinks are as before. The event keeps the old name, since undoing means renaming back.
  m_db->Rename(this, checked);
  const QString old = std::exchange(m_named.name, checked);
  m_undo->AddEvent(Qel::CPtr<IUndoEvent>(new CDefinitionRenameEvent(this, old)).Get());
  m_db->NotifyChanged(this);
}

Qel::CPtr<Qel::IObject> CDefinition::GetDatabase() const {
  // Null once the definition is deleted or its list is gone, so a caller can use the answer as a
  // test.
  return Qel::CPtr<Qel::IObject>(m_deleted || !m_db ? nullptr : static_cast<IDocumentTemplatesDB*>(m_db));
}

namespace {

// A module of a definition, read from and written to the definition's own row: every write is one change of the
// definition, undone like any other.
class CDefinitionScriptUnit : public IScriptUnit {
public:
  // The flag picks one of the definition's two modules, true for the rules and false for the
  // export. The private overloads below find the text and language that go with it, so both
  // modules share the rest of the code.
  CDefinitionScriptUnit(CDefinition* definition, bool rules) : m_definition(definition), m_rules(rules) {}
  Qel::CUnicodeString GetName() const override {
    return m_rules ? RulesScriptModuleName : ExportScriptModuleName;
  }
  Qel::CUnicodeString GetLanguage() const override {
    const QString& language = Language(m_definition->DefinitionRow());
    return language.isEmpty() ? QStringLiteral("JScript") : language;
  }
  // Compared without regard to case, so "jscript" is stored as the empty default too; any other
  // language is kept as written.
  void SetLanguage(const Qel::CUnicodeString& language) override {
    CDefinitionRow row = m_definition->DefinitionRow();
    // The default is kept as none, so that a module nobody wrote stores nothing.
    Language(row) = language.Q().compare(QLatin1String("JScript"), Qt::CaseInsensitive) == 0 ? QString() : language.Q();
    m_definition->ChangeDefinitionRow(row);
  }
  Qel::CUnicodeString GetText() const override { return Text(m_definition->DefinitionRow()); }
  void SetText(const Qel::CUnicodeString& text) override {
    CDefinitionRow row = m_definition->DefinitionRow();
    Text(row) = text.Q();
    m_definition->ChangeDefinitionRow(row);
  }
  // Hands the stored text to the checker together with the module's name and language. Text that
  // is not set yet in the unit has to be set first to be checked.
  bool Check(Qel::CArray<Qel::CUnicodeString>& errors, Qel::CArray<Qel::CUnicodeString>& texts) const override {
    return CheckScriptModuleText(GetName().Q(), GetLanguage().Q(), GetText().Q(), errors, texts);
  }

private:
  const QString& Text(const CDefinitionRow& row) const { return m_rules ? row.rulesModule : row.exportModule; }
  QString& Text(CDefinitionRow& row) const { return m_rules ? row.rulesModule : row.exportModule; }
  const QString& Language(const CDefinitionRow& row) const {
    return m_rules ? row.rulesModuleLanguage : row.exportModuleLanguage;
  }
  QString& Language(CDefinitionRow& row) const { return m_rules ? row.rulesModuleLanguage : row.exportModuleLanguage; }

  Qel::CPtr<CDefinition> m_definition;
  bool m_rules;
};

class CDefinitionScriptUnits : public IScriptUnits {
public:
  explicit CDefinitionScriptUnits(CDefinition* definition) : m_definition(definition) {}
  // The count does not vary: the rules module is at 0 and the export module at 1, whether or not
  // anybody wrote text into them.
  int GetCount() const override { return 2; }
  Qel::CPtr<IScriptUnit> GetAt(int index) const override {
    if (index < 0 || index > 1) Qel::GenerateInternalError();
    return Qel::MakeObject<CDefinitionScriptUnit>(m_definition.Get(), index == 0);
  }
  // Module names are compared without case. An unknown name gives null, in contrast to a bad
  // index, which is a fault.
  Qel::CPtr<IScriptUnit> FindByName(const Qel::CUnicodeString& name) const override {
    for (int i = 0; i < GetCount(); ++i) {
      Qel::CPtr<IScriptUnit> unit = GetAt(i);
      if (unit->GetName().Q().compare(name.Q(), Qt::CaseInsensitive) == 0) return unit;
    }
    return nullptr;
  }

private:
  Qel::CPtr<CDefinition> m_definition;
};

}  // namespace

Qel::CPtr<IScriptUnits> CDefinition::GetScriptUnits() { return Qel::MakeObject<CDefinitionScriptUnits>(this); }

namespace {

// The profiles read from and written to the definition's row as a whole, so that every write is one change of the
// definition (stored, undone and copied with it).
class CDefinitionExportProfiles : public IExportProfiles {
public:
  explicit CDefinitionExportProfiles(CDefinition* definition) : m_definition(definition) {}
  int GetCount() const override { return int(Read().size()); }
  // The profiles are made anew from the text at each call, so altering the one returned changes
  // nothing in the definition until it is given to Replace.
  Qel::CPtr<IExportOptions> GetAt(int index) const override {
    const std::vector<Qel::CPtr<IExportOptions>> profiles = Read();
    if (index < 0 || index >= int(profiles.size())) Qel::GenerateInternalError();
    return profiles[size_t(index)];
  }
  void Insert(int index, IExportOptions* profile) override {
    std::vector<Qel::CPtr<IExportOptions>> profiles = Read();
    // -1 means at the end, and so does an index equal to the count. With three profiles, 0 to 3
    // are accepted besides -1.
    if (index == -1) index = int(profiles.size());
    if (index < 0 || index > int(profiles.size())) Qel::GenerateInternalError();
    if (int(profiles.size()) >= MaxExportProfiles)
      throw Qel::CError("ERR_EN_TOO_MANY_EXPORT_PROFILES", {Qel::CUnicodeString::FromInt(MaxExportProfiles)});
    // A duplicate goes into the list, not the caller's object, and the whole list is written back
    // as one text.
    profiles.insert(profiles.begin() + index, Copy(profile));
    Write(profiles);
  }
  void Replace(int index, IExportOptions* profile) override {
    std::vector<Qel::CPtr<IExportOptions>> profiles = Read();
    if (index < 0 || index >= int(profiles.size())) Qel::GenerateInternalError();
    profiles[size_t(index)] = Copy(profile);
    Write(profiles);
  }
  void Remove(int index) override {
    std::vector<Qel::CPtr<IExportOptions>> profiles = Read();
    if (index < 0 || index >= int(profiles.size())) Qel::GenerateInternalError();
    profiles.erase(profiles.begin() + index);
    Write(profiles);
  }

private:
  std::vector<Qel::CPtr<IExportOptions>> Read() const {
    return ExportProfilesFromText(m_definition->DefinitionRow().exportProfiles);
  }
  // One column holds the profiles of the definition, so adding, replacing and removing one each
  // rewrite that column and make one undo step.
  void Write(const std::vector<Qel::CPtr<IExportOptions>>& profiles) {
    CDefinitionRow row = m_definition->DefinitionRow();
    row.exportProfiles = ExportProfilesToText(profiles);
    m_definition->ChangeDefinitionRow(row);
  }
  static Qel::CPtr<IExportOptions> Copy(IExportOptions* profile) {
    if (!profile) Qel::GenerateInternalError();
    return Qel::CheckedCast<IExportOptions>(Qel::DuplicateObject(*profile));
  }

  Qel::CPtr<CDefinition> m_definition;
};

}  // namespace

Qel::CPtr<IExportProfiles> CDefinition::GetExportProfiles() {
  if (m_deleted) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  return Qel::MakeObject<CDefinitionExportProfiles>(this);
}

// Names, aside from the rename, need more than this; settings, languages, module texts, flags and
// export profiles come through here. They are thereby stored, undone and reported to the project's
// list in the same way.
void CDefinition::ChangeDefinitionRow(const CDefinitionRow& row) {
  CDefinitionChange change;
  change.Update(m_row, row);
  Change(change);
}

Qel::CPtr<IFormModelDef> CDefinition::GetFormModel() {
  EnsureLoaded();
  // Made once and kept, so that later calls answer the same root object.
  if (!m_formRoot) m_formRoot = Qel::MakeObject<CFormModelRoot>(this);
  return Qel::CPtr<IFormModelDef>(m_formRoot.Get());
}

Qel::CPtr<IFormLayouts> CDefinition::GetFormLayouts() {
  EnsureLoaded();
  if (!m_layouts) m_layouts = Qel::MakeObject<CFormLayouts>(this);
  return Qel::CPtr<IFormLayouts>(m_layouts.Get());
}

// Keeps one object per key while the definition lives, because sinks are registered on that object
// and a second one for the same members would not have them. The cast back requires that a key is
// asked for with the same class each time, which is why child blocks and table columns are both
// CTemplateBlocks.
template <class T>
T* CDefinition::Collection(const CCollectionKey& key) {
  EnsureLoaded();
  auto it = m_collectionParts.find(key);
  if (it != m_collectionParts.end()) return static_cast<T*>(it->second);
  auto collection = Qel::MakeObject<T>(this, key);
  m_collections[key] = Qel::CPtr<Qel::IObject>(static_cast<Qel::IObject*>(collection.Get()));
  m_collectionParts[key] = collection.Get();
  return collection.Get();
}

namespace {
// Picks the rows that the test accepts and sorts them by position. The map runs in key order and
// the sort is stable, so equal positions stay in key order: keys 5, 6, 7 with positions 2, 0, 2
// give 6, 5, 7. Gaps between positions do not matter.
template <class TRow>
std::vector<int64_t> Ordered(const std::map<int64_t, TRow>& rows, const std::function<bool(const TRow&)>& member) {
  std::vector<const TRow*> found;
  for (const auto& [id, row] : rows)
    if (member(row)) found.push_back(&row);
  std::stable_sort(found.begin(), found.end(), [](const TRow* a, const TRow* b) { return a->position < b->position; });
  std::vector<int64_t> ids;
  ids.reserve(found.size());
  for (const TRow* row : found) ids.push_back(row->id);
  return ids;
}
}  // namespace

// The one place that says who belongs to a collection and in what order. Counts, reports and the
// positions given to new rows rest on it.
std::vector<int64_t> CDefinition::Members(const CCollectionKey& key) {
  EnsureLoaded();
  const int64_t owner = key.owner;
  switch (key.kind) {
  case TCollection::Nodes:
    // Instances are reached through the field they repeat, not among their parent's nodes.
    return Ordered<CNodeRow>(m_nodes, [&](const CNodeRow& r) { return r.parentId == owner && !r.linkedNodeId; });
  case TCollection::Pages:
    return Ordered<CPageTemplateRow>(m_pages, [&](const CPageTemplateRow& r) { return r.sectionId == owner; });
  case TCollection::AllPages: {
    std::vector<int64_t> all;
    // Two lists deep: the sections in their order, then the pages of each in theirs. The first
    // page of the second section therefore follows the last page of the first.
    for (int64_t section : Members({TCollection::Nodes, 0})) {
      const std::vector<int64_t> pages = Members({TCollection::Pages, section});
      all.insert(all.end(), pages.begin(), pages.end());
    }
    return all;
  }
  case TCollection::Blocks:
    return Ordered<CBlockRow>(m_blocks,
                              [&](const CBlockRow& r) { return r.pageTemplateId == owner && r.parentBlockId == 0; });
  case TCollection::ChildBlocks:
    return Ordered<CBlockRow>(m_blocks, [&](const CBlockRow& r) { return r.parentBlockId == owner; });
  case TCollection::FormItems:
    return Ordered<CFormItemRow>(m_formItems, [](const CFormItemRow&) { return true; });
  case TCollection::Rules:
    return Ordered<CRuleDefRow>(m_rules, [&](const CRuleDefRow& r) { return r.ownerNodeId == owner; });
  case TCollection::Parameters:
    return Ordered<CRegistrationParameterRow>(m_parameters, [](const CRegistrationParameterRow&) { return true; });
  case TCollection::VerticalSplitters:
  case TCollection::HorizontalSplitters: {
    // Only a table's splitters that lie within its extent count: a stored row is not trusted to.
    auto block = m_blocks.find(owner);
    // A block that is no table, or a key the definition does not hold, has no splitters to show.
    if (block == m_blocks.end() || block->second.blockType != TBT_Table) return {};
    QRect bounds;
    for (const QRect& r : block->second.region) bounds |= r;
    const bool vertical = key.kind == TCollection::VerticalSplitters;
    return Ordered<CTableSplitterRow>(m_splitters, [&](const CTableSplitterRow& r) {
      if (r.blockId != owner || r.vertical != vertical) return false;
      // Both edges belong to the table. QRect::right() is left + width - 1, so the far edge is
      // worked out from the width: a table at left 100 with width 300 takes vertical splitters
      // from 100 to 400.
      return vertical ? r.position >= bounds.left() && r.position <= bounds.left() + bounds.width()
                      : r.position >= bounds.top() && r.position <= bounds.top() + bounds.height();
    });
  }
  }
  return {};
}

template <class TObject, class TRow>
TObject* CDefinition::ObjectOf(std::map<int64_t, Qel::CPtr<TObject>>& objects, const std::map<int64_t, TRow>& rows,
                               int64_t id) {
  // The objects are asked before the rows, so the key of a deleted row still gives the object made
  // for it. Null means that there is neither an object nor a row.
  auto it = objects.find(id);
  if (it != objects.end()) return it->second.Get();
  auto row = rows.find(id);
  if (row == rows.end()) return nullptr;
  auto object = Qel::MakeObject<TObject>(this, row->second);
  objects[id] = object;
  return object.Get();
}

ITemplateNode* CDefinition::Node(int64_t id) {
  EnsureLoaded();
  auto row = m_nodes.find(id);
  if (row == m_nodes.end()) {
    // A node that was deleted is still the same object for whoever holds it.
    if (auto s = m_sectionObjects.find(id); s != m_sectionObjects.end()) return s->second.Get();
    if (auto f = m_fieldObjects.find(id); f != m_fieldObjects.end()) return f->second.Get();
    return nullptr;
  }
  if (row->second.nodeType == TNT_Section) return ObjectOf(m_sectionObjects, m_nodes, id);
  return ObjectOf(m_fieldObjects, m_nodes, id);
}

// Null for a key that belongs to a field, as well as for one that is unknown.
CSectionNode* CDefinition::Section(int64_t id) { return dynamic_cast<CSectionNode*>(Node(id)); }
// This lookup and those that follow go straight to the maps without loading. Callers get here with
// a loaded definition, for instance because a collection was made for it.
CPageTemplate* CDefinition::Page(int64_t id) { return ObjectOf(m_pageObjects, m_pages, id); }
CTemplateBlock* CDefinition::Block(int64_t id) { return ObjectOf(m_blockObjects, m_blocks, id); }
CFormModelItem* CDefinition::FormItem(int64_t id) { return ObjectOf(m_itemObjects, m_formItems, id); }
CRuleDef* CDefinition::Rule(int64_t id) { return ObjectOf(m_ruleObjects, m_rules, id); }
CRegistrationParameterDef* CDefinition::Parameter(int64_t id) { return ObjectOf(m_parameterObjects, m_parameters, id); }
CTableSplitter* CDefinition::Splitter(int64_t id) { return ObjectOf(m_splitterObjects, m_splitters, id); }

// Turns a key into the element for a collection whose kind is known at run time alone. The
// collection casts the answer to its own interface.
Qel::IObject* CDefinition::Element(TCollection kind, int64_t id) {
  switch (kind) {
  case TCollection::Nodes:
    return Node(id);
  case TCollection::Pages:
  case TCollection::AllPages:
    return Page(id);
  case TCollection::Blocks:
  case TCollection::ChildBlocks:
    return Block(id);
  case TCollection::FormItems:
    return FormItem(id);
  case TCollection::Rules:
    return Rule(id);
  case TCollection::Parameters:
    return Parameter(id);
  case TCollection::VerticalSplitters:
  case TCollection::HorizontalSplitters:
    return Splitter(id);
  }
  return nullptr;
}

QString CDefinition::UniqueNodeName(int type) {
  // Indexed by the TNT_ value, so these names have to stand in the order of the constants, and a
  // new node type needs its entry at the right place.
  static const char* const bases[] = {"Text",  "Number",  "Date",  "Picture",  "Checkmark", "CheckmarkGroup",
                                      "Group", "Section", "Table", "Document", "Barcode"};
  const QString base = QLatin1String(bases[type]);
  std::set<QString> used;
  for (const auto& [id, row] : m_nodes) used.insert(row.name.toLower());
  // The comparison ignores case and covers the nodes of the whole definition. With "text1" and
  // "Text2" present, the next text field is called Text3; a number that became free again is used
  // again.
  for (int n = 1;; ++n) {
    const QString name = base + QString::number(n);
    if (!used.count(name.toLower())) return name;
  }
}

// The specialisations that follow pair each row type with its map. There is none for the
// definition's own row, which ApplyRow handles before it asks for a map.
template <>
std::map<int64_t, CNodeRow>& CDefinition::RowsOf<CNodeRow>() {
  return m_nodes;
}
template <>
std::map<int64_t, CPageTemplateRow>& CDefinition::RowsOf<CPageTemplateRow>() {
  return m_pages;
}
template <>
std::map<int64_t, CBlockRow>& CDefinition::RowsOf<CBlockRow>() {
  return m_blocks;
}
template <>
std::map<int64_t, CFormItemRow>& CDefinition::RowsOf<CFormItemRow>() {
  return m_formItems;
}
template <>
std::map<int64_t, CRuleDefRow>& CDefinition::RowsOf<CRuleDefRow>() {
  return m_rules;
}
template <>
std::map<int64_t, CRegistrationParameterRow>& CDefinition::RowsOf<CRegistrationParameterRow>() {
  return m_parameters;
}
template <>
std::map<int64_t, CFormControlRow>& CDefinition::RowsOf<CFormControlRow>() {
  return m_controls;
}
template <>
std::map<int64_t, CTableSplitterRow>& CDefinition::RowsOf<CTableSplitterRow>() {
  return m_splitters;
}

namespace {
// Objects are made on demand, so a row that nobody asked for has none and needs nothing done. A
// null row passes the deletion on.
template <class TObject, class TRow>
void SyncObject(std::map<int64_t, Qel::CPtr<TObject>>& objects, int64_t id, const TRow* row) {
  auto it = objects.find(id);
  if (it != objects.end()) it->second->Sync(row);
}
}  // namespace

// Carries one stored row change into memory: first the map, then the object that stands for the
// row, then the keys of the collections concerned. Before and after together mean an update;
// without after the row was deleted, without before it is new.
template <class T>
void CDefinition::ApplyRow(const CRowChange<T>& change, std::set<CCollectionKey>& keys, CChangedRows& changed) {
  if constexpr (std::is_same_v<T, CDefinitionRow>) {
    if (change.after) m_row = *change.after;
  } else {
    auto& rows = RowsOf<T>();
    const int64_t id = change.after ? change.after->id : change.before->id;
    if (change.before) rows.erase(id);
    if (change.after) rows[id] = *change.after;
    // Updates alone are collected. Rows that were added or deleted show up by themselves when the
    // member lists before and after are compared.
    if (change.before && change.after) changed[TableIndex<T>()].insert(id);
    const T* now = change.after ? &*change.after : nullptr;
    if constexpr (std::is_same_v<T, CNodeRow>) {
      // A node's key belongs to a field or to a section. The map that has no object for it passes
      // the call over, so both can be asked.
      SyncObject(m_fieldObjects, id, now);
      SyncObject(m_sectionObjects, id, now);
    } else if constexpr (std::is_same_v<T, CPageTemplateRow>) {
      SyncObject(m_pageObjects, id, now);
    } else if constexpr (std::is_same_v<T, CBlockRow>) {
      SyncObject(m_blockObjects, id, now);
    } else if constexpr (std::is_same_v<T, CFormItemRow>) {
      SyncObject(m_itemObjects, id, now);
    } else if constexpr (std::is_same_v<T, CRuleDefRow>) {
      SyncObject(m_ruleObjects, id, now);
    } else if constexpr (std::is_same_v<T, CRegistrationParameterRow>) {
      SyncObject(m_parameterObjects, id, now);
    } else if constexpr (std::is_same_v<T, CTableSplitterRow>) {
      SyncObject(m_splitterObjects, id, now);
    }
  }
  // Both states are asked, because a row that moved to another owner concerns the list it left as
  // well as the one it entered.
  if (change.before) AddKeys(*change.before, keys);
  if (change.after) AddKeys(*change.after, keys);
}

// The order of steps carries the guarantees. Checks come first, then the member lists as they are,
// then the store, then memory, the undo step and the reports. Rows in memory are not touched until
// the store has accepted the change, and the sinks find the new state complete.
void CDefinition::Change(CDefinitionChange& change) {
  // Definitions, like their reports, belong to the UI thread.
  if (!IsUIThread()) Qel::GenerateInternalError();
  // These checks also stand between an undo step and the definition, as undo goes through here as
  // well.
  if (m_deleted) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  if (IsLocked() && !IsLockedByCaller()) throw Qel::CError("ERR_EN_OBJECT_LOCKED", {GetName()});
  if (change.IsEmpty()) return;
  EnsureLoaded();
  // The members of every collection before the change, for the reports.
  std::set<CCollectionKey> touched{{TCollection::FormItems, 0}};
  // Gathers the collections concerned from the rows before they are written. The form items are in
  // the set from the start, since a changed section is reported for its form item too although no
  // row of that table changes.
  for (const CAnyRowChange& row : change.rows)
    std::visit(
        [&](const auto& c) {
          if (c.before) AddKeys(*c.before, touched);
          if (c.after) AddKeys(*c.after, touched);
        },
        row);
  std::map<CCollectionKey, std::vector<int64_t>> before;
  // Has to happen before the rows are applied: Members reads the maps, and afterwards the old
  // lists could not be had any more.
  for (const CCollectionKey& key : touched) before[key] = Members(key);

  // The stored rows of controls left out on reading go with the first change that writes a form or takes nodes away,
  // in its transaction; no undo step brings them back.
  bool touchesForms = false;
  for (const CAnyRowChange& row : change.rows)
    std::visit(
        [&](const auto& c) {
          using T = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<T, CRowChange<CFormControlRow>>) touchesForms = true;
          if constexpr (std::is_same_v<T, CRowChange<CNodeRow>>)
            if (!c.after) touchesForms = true;
        },
        row);
  // Counts the caller's own rows. What is added behind them is cut off again whether the write
  // fails or succeeds, so the undo step made below reverses the caller's rows and nothing else.
  const size_t ownRows = change.rows.size();
  if (touchesForms)
    for (const auto& [id, row] : m_droppedControls) change.Delete(row);
  try {
    m_context->Store().Definitions().Apply(change);
  } catch (...) {
    change.rows.erase(change.rows.begin() + std::ptrdiff_t(ownRows), change.rows.end());
    throw;
  }
  // Reached with added rows after a successful write alone, so the left-out controls are gone from
  // the store and must not be deleted a second time.
  if (change.rows.size() != ownRows) {
    change.rows.erase(change.rows.begin() + std::ptrdiff_t(ownRows), change.rows.end());
    m_droppedControls.clear();
  }

  // Noted after the write, when the change holds the key under which the image was stored.
  if (change.image) m_imageFormats[change.imageKey] = change.image->format;
  for (const auto& [key, image] : change.copiedImages) m_imageFormats[key] = image.format;
  std::set<CCollectionKey> keys;
  CChangedRows changed;
  bool definitionChanged = false;
  std::set<int64_t> formSections;
  for (const CAnyRowChange& row : change.rows)
    std::visit(
        [&](const auto& c) {
          using T = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<T, CRowChange<CDefinitionRow>>) definitionChanged = true;
          if constexpr (std::is_same_v<T, CRowChange<CFormControlRow>>)
            formSections.insert(c.after ? c.after->sectionId : c.before->sectionId);
          ApplyRow(c, keys, changed);
        },
        row);
  // From here on a collection finds its number out of date and reads its members again on the next
  // access.
  ++m_generation;
  // A section's counts are also those of its form-model item.
  for (const auto& [id, item] : m_formItems)
    if (item.sectionId && changed[TableIndex<CNodeRow>()].count(item.sectionId)) {
      changed[TableIndex<CFormItemRow>()].insert(id);
      keys.insert({TCollection::FormItems, 0});
    }
  // Forms whose rows changed other than through their own controls (undo, a deleted section) are rebuilt.
  for (int64_t section : formSections) {
    auto form = m_forms.find(section);
    // A form that nobody asked for needs no rebuilding; it will be made from the rows when it is
    // wanted. The form now being saved holds the newest state already.
    if (form == m_forms.end() || section == m_savingForm) continue;
    std::vector<CFormControlRow> rows;
    for (const auto& [id, row] : m_controls)
      if (row.sectionId == section) rows.push_back(row);
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
    RestoreStoredForm(form->second.Get(), rows);
  }

  // Made after the write, so that it names new rows by their stored keys and can take them out
  // again.
  Qel::CPtr<IUndoEvent> undo(new CDefinitionChangeEvent(this, change.Reversed()));
  m_undo->AddEvent(undo.Get());

  // Reports, each computed before any is delivered: a sink that changes the definition sends its own.
  struct CReport {
    // Null stands for the pages of the whole definition, which have a notifier but no collection
    // object.
    CCollectionBase* collection;
    std::vector<int64_t> before, after;
    // Refers into the map of updated keys. A std::map does not move its entries when others are
    // added, so the reference holds while further reports are gathered.
    const std::set<int64_t>& changed;
  };
  std::vector<CReport> reports;
  for (const CCollectionKey& key : keys) {
    // A collection whose owner is new got its stored key during the write, so there is no entry
    // under that key. The empty list that the map then makes is the right state before the change.
    std::vector<int64_t> old = before[key];
    if (key.kind == TCollection::AllPages) {
      if (m_pageNotifier.HasSinks())
        reports.push_back({nullptr, std::move(old), Members(key), changed[TableOf(key.kind)]});
      continue;
    }
    // A collection that was not made yet, or that nobody listens to, gets no report; its next
    // reader sees the new generation and the new members.
    auto part = m_collectionParts.find(key);
    if (part != m_collectionParts.end() && part->second->HasSinks())
      reports.push_back({part->second, std::move(old), Members(key), changed[TableOf(key.kind)]});
  }
  for (CReport& report : reports) {
    if (report.collection) {
      report.collection->Fire(report.before, report.after, report.changed);
      continue;
    }
    CCollectionNotifier<IPageTemplate>::CElements added, removed, changedPages;
    // The two sets sort the keys into three groups. Before 1, 2, 3 and after 3, 4 with 3 updated
    // gives 1 and 2 as removed, 4 as added and 3 as changed.
    const std::set<int64_t> was(report.before.begin(), report.before.end()),
        is(report.after.begin(), report.after.end());
    for (int64_t id : report.before)
      if (!is.count(id)) removed.Add(Qel::CPtr<IPageTemplate>(Page(id)));
    for (int64_t id : report.after) {
      if (!was.count(id))
        added.Add(Qel::CPtr<IPageTemplate>(Page(id)));
      else if (report.changed.count(id))
        changedPages.Add(Qel::CPtr<IPageTemplate>(Page(id)));
    }
    m_pageNotifier.FireChanged(static_cast<IDocumentTemplate*>(this), added, removed, changedPages);
  }
  // Comes last, after the parts have been reported. Without a list, when the project is closing,
  // there is nobody to tell.
  if (definitionChanged && m_db) m_db->NotifyChanged(this);
}

// Built from the stored controls when it is first asked for and then kept. From there on Change
// brings it up to date after an undo, and its keeper writes what is altered in it.
Qel::CPtr<IFormControl> CDefinition::SectionForm(int64_t sectionId) {
  EnsureLoaded();
  auto it = m_forms.find(sectionId);
  if (it != m_forms.end()) return it->second;
  std::vector<CFormControlRow> rows;
  for (const auto& [id, row] : m_controls)
    if (row.sectionId == sectionId) rows.push_back(row);
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
  auto keeper = Qel::MakeObject<CSectionFormKeeper>(this, sectionId);
  Qel::CPtr<IFormControl> root = CreateStoredForm(rows, keeper.Get());
  // Kept beside the form so that Detach can cut the keeper off from the definition.
  m_formKeepers[sectionId] = keeper;
  m_forms[sectionId] = root;
  return root;
}

// Replaces the section's controls as a whole: the stored rows are deleted and the form's present
// state is inserted, in one change. The code so needs no knowledge of which control was altered,
// and one undo step brings the former state back.
void CDefinition::SaveSectionForm(int64_t sectionId) {
  auto form = m_forms.find(sectionId);
  // The call comes from a form that was handed out, so a section without one here is an internal
  // error.
  if (form == m_forms.end()) Qel::GenerateInternalError();
  CDefinitionChange change;
  for (const auto& [id, row] : m_controls)
    if (row.sectionId == sectionId) change.Delete(row);
  for (const CFormControlRow& row : StoredFormRows(form->second.Get(), m_named.id, sectionId, m_newKey))
    change.Insert(row);
  // Tells Change to leave this form alone while its own rows are being replaced.
  m_savingForm = sectionId;
  try {
    Change(change);
  } catch (...) {
    // Without this reset a failed save would keep the form from being rebuilt by later undo steps.
    m_savingForm = 0;
    throw;
  }
  m_savingForm = 0;
}

// The test document is made when first asked for. It gets the generation along with the
// definition, so it can tell whether what it holds was made from the present state.
Qel::CPtr<IDocument> CDefinition::GetTestDocument() {
  if (m_deleted) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  EnsureLoaded();
  if (!m_testDocument) m_testDocument = std::make_unique<CDefinitionTestDocument>(m_context.Get());
  return m_testDocument->Document(this, m_generation);
}

void CDefinition::PrepareTestDocument(Qel::CArray<Qel::CUnicodeString>& errors,
                                      Qel::CArray<Qel::CUnicodeString>& warnings) {
  if (m_deleted) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  if (!IsUIThread()) Qel::GenerateInternalError();
  EnsureLoaded();
  if (!m_testDocument) m_testDocument = std::make_unique<CDefinitionTestDocument>(m_context.Get());
  // Passes a function and not a number, so that the present generation can be asked for again
  // while the preparation is running.
  m_testDocument->Prepare(this, [this] { return m_generation; }, errors, warnings);
}

// Runs from the destructor and from MarkDeleted, so it may run twice on one definition, and each
// step has to bear being repeated.
void CDefinition::Detach() {
  // The test document goes with the definition object (a deleted definition, a closed project).
  m_testDocument.reset();
  // The maps hold the objects of deleted rows as well, so parts that left the definition earlier
  // are cut off along with the present ones.
  auto detach = [](auto& objects) {
    for (auto& [id, object] : objects) object->Detach();
  };
  detach(m_fieldObjects);
  detach(m_sectionObjects);
  detach(m_pageObjects);
  detach(m_blockObjects);
  detach(m_itemObjects);
  detach(m_ruleObjects);
  detach(m_parameterObjects);
  detach(m_splitterObjects);
  detach(m_formKeepers);
  for (auto& [key, part] : m_collectionParts) part->Detach();
  if (m_formRoot) m_formRoot->Detach();
  if (m_layouts) m_layouts->Detach();
  m_pageNotifier.Clear();
  // The undo steps hold counted pointers to this definition. Clearing them lets it be destroyed
  // once others have let it go.
  m_undo->Clear();
}

// ---- collections

template <class I, class TBase>
void CRowCollection<I, TBase>::Advise(ICollectionNotifySink<I>* sink, int flags) {
  // Called for its check alone: a collection whose definition is gone takes no new listener.
  // Unadvise has no such check, so a listener can still sign off.
  Live();
  m_notifier.Advise(sink, flags);
}

template <class I, class TBase>
const std::vector<int64_t>& CRowCollection<I, TBase>::Members() const {
  // A detached collection answers an empty list and does not throw, so a holder can still ask for
  // its count.
  if (!m_definition) {
    m_members.clear();
    return m_members;
  }
  // The list returned is the cached one, and the first access after a change replaces its
  // contents. Code that changes the definition while it walks over members needs a copy of them.
  if (m_generation != m_definition->Generation()) {
    m_members = m_definition->Members(m_key);
    m_generation = m_definition->Generation();
  }
  return m_members;
}

template <class I, class TBase>
Qel::CPtr<I> CRowCollection<I, TBase>::GetAt(int index) const {
  const std::vector<int64_t>& members = Members();
  // Callers are expected to ask GetCount first; an index out of bounds is an internal error and
  // gives no null.
  if (index < 0 || index >= int(members.size())) Qel::GenerateInternalError();
  return Qel::CPtr<I>(dynamic_cast<I*>(Live().Element(m_key.kind, members[size_t(index)])));
}

template <class I, class TBase>
void CRowCollection<I, TBase>::Fire(const std::vector<int64_t>& before, const std::vector<int64_t>& after,
                                    const std::set<int64_t>& changed) {
  // Runs when the rows have been applied. Elements that left are looked up as well: the definition
  // still finds the objects it made for deleted rows, and these are marked as removed by now.
  if (!m_definition) return;
  typename CCollectionNotifier<I>::CElements added, removed, changedElements;
  const std::set<int64_t> was(before.begin(), before.end()), is(after.begin(), after.end());
  auto element = [&](int64_t id) { return Qel::CPtr<I>(dynamic_cast<I*>(m_definition->Element(m_key.kind, id))); };
  for (int64_t id : before)
    if (!is.count(id)) removed.Add(element(id));
  for (int64_t id : after) {
    if (!was.count(id))
      added.Add(element(id));
    else if (changed.count(id))
      changedElements.Add(element(id));
  }
  m_notifier.FireChanged(static_cast<TBase*>(this), added, removed, changedElements);
}

// Positions of a collection's members after one of them left it: the others close the gap.
template <class TRow>
void CloseGap(CDefinitionChange& change, const std::map<int64_t, TRow>& rows, const std::vector<int64_t>& members,
              int64_t leaving) {
  // Numbers the members that stay from 0, passing over the one that leaves. Of 5, 6, 7 without 6,
  // key 5 gets position 0 and key 7 position 1. The leaving row is not touched; the caller writes
  // its new place itself.
  int position = 0;
  for (int64_t id : members) {
    if (id == leaving) continue;
    TRow row = rows.at(id);
    row.position = position++;
    change.Update(rows.at(id), row);
  }
}

// Positions of a collection's members after putting the moved one at the index.
template <class TRow>
void Reorder(CDefinitionChange& change, const std::map<int64_t, TRow>& rows, std::vector<int64_t> members,
             const TRow& moved, int index) {
  // The moved key is taken out before the index is applied, so the index counts places in the list
  // without it. Moving 7 within 5, 6, 7 to index 0 gives 7, 5, 6 with positions 0, 1, 2. A row
  // from elsewhere may also go behind the last one.
  std::erase(members, moved.id);
  if (index < 0 || index > int(members.size())) Qel::GenerateInternalError();
  members.insert(members.begin() + index, moved.id);
  for (size_t i = 0; i < members.size(); ++i) {
    const bool isMoved = members[i] == moved.id;
    // The moved row is the caller's copy, which may already name a new owner; the others are taken
    // as they are stored.
    const TRow& old = isMoved ? moved : rows.at(members[i]);
    TRow row = isMoved ? moved : old;
    row.position = int(i);
    if (isMoved) {
      // A row that is stored is updated from its stored state, so a new owner and a new position
      // are written together. One that is not stored yet is inserted.
      auto stored = rows.find(moved.id);
      if (stored != rows.end())
        change.Update(stored->second, row);
      else
        change.Insert(row);
    } else {
      change.Update(old, row);
    }
  }
}

// The splitters of blocks that go.
void DeleteSplittersOf(CDefinitionChange& change, const std::map<int64_t, CTableSplitterRow>& splitters,
                       const std::set<int64_t>& blocks) {
  // A splitter names its table by key and is reached through it alone, so it has to be deleted in
  // the same change as the block.
  for (const auto& [id, splitter] : splitters)
    if (blocks.count(splitter.blockId)) change.Delete(splitter);
}

// ---- nodes

Qel::CPtr<ITemplateNode> CTemplateNodes::FindById(int64_t id) const {
  CDefinition& definition = Live();
  auto row = definition.Nodes().find(id);
  if (row == definition.Nodes().end()) return nullptr;
  // Only this collection and what lies below it.
  for (int64_t at = id; at != 0;) {
    const CNodeRow& r = definition.Nodes().at(at);
    // Climbs from the node until it meets one that lies directly in this collection. For the
    // sections' collection that is the section, whose parent is 0. A node that lies elsewhere in
    // the definition ends the climb at 0 and gives null.
    if (r.parentId == m_key.owner) return Qel::CPtr<ITemplateNode>(definition.Node(id));
    at = r.parentId;
  }
  return nullptr;
}

// Names are compared without case. Instances are not met on the way, since Members leaves them
// out, so a repeated field's name leads to the field itself.
Qel::CPtr<ITemplateNode> CTemplateNodes::FindByName(const Qel::CUnicodeString& name) const {
  CDefinition& definition = Live();
  const QString wanted = name.Q();
  // Breadth first, so that the nearest node of the name is found.
  std::vector<int64_t> level = Members();
  while (!level.empty()) {
    std::vector<int64_t> next;
    for (int64_t id : level) {
      if (definition.Nodes().at(id).name.compare(wanted, Qt::CaseInsensitive) == 0)
        return Qel::CPtr<ITemplateNode>(definition.Node(id));
      const std::vector<int64_t> children = definition.Members({TCollection::Nodes, id});
      next.insert(next.end(), children.begin(), children.end());
    }
    level = std::move(next);
  }
  return nullptr;
}

Qel::CPtr<ITemplateNode> CTemplateNodes::CreateNode(int type, const Qel::CUnicodeString& name) {
  CDefinition& definition = Live();
  // Sections stand at the top and nothing else does; fields lie in sections, groups, tables or
  // checkmark groups. Breaking this is a fault of the caller and not something the user is told.
  if (!IsValidTemplateNodeType(type) || type == TNT_Document) Qel::GenerateInternalError();
  if (m_key.owner == 0) {
    if (type != TNT_Section) Qel::GenerateInternalError();
  } else {
    const int container = definition.Nodes().at(m_key.owner).nodeType;
    if (type == TNT_Section || (container != TNT_Section && container != TNT_Group && container != TNT_Table &&
                                container != TNT_CheckmarkGroup))
      Qel::GenerateInternalError();
  }
  CNodeRow row;
  row.id = definition.NewKey();
  row.definitionId = definition.GetId();
  row.parentId = m_key.owner;
  row.nodeType = type;
  // An empty name asks for a default one with the next free number.
  row.name = name.IsEmpty() ? definition.UniqueNodeName(type) : CheckedName(name);
  // Appends the node: positions count from 0, so the present count is the next place.
  row.position = GetCount();
  CDefinitionChange change;
  change.Insert(row);
  if (type == TNT_Section) {
    // A section appears in the form model too, and its item is made in the same change so that one
    // undo removes both. It names the section by its temporary key, as the stored one does not
    // exist yet.
    CFormItemRow item;
    item.id = definition.NewKey();
    item.definitionId = definition.GetId();
    item.itemType = FMI_Section;
    item.sectionId = row.id;
    item.position = int(definition.FormItems().size());
    change.Insert(item);
  }
  definition.Change(change);
  // The change now holds the stored key of the node.
  return Qel::CPtr<ITemplateNode>(definition.Node(std::get<CRowChange<CNodeRow>>(change.rows.front()).after->id));
}

// Deletes the nodes with what hangs on them in one change, so that one undo brings it all back.
// The keys of nodes, pages and blocks that go are gathered first, fields in use on other sections'
// pages are taken out of the set again, and then the rows are listed for deletion. Nothing is
// written before the end.
void CTemplateNodes::DeleteNodes(const Qel::CArray<Qel::CPtr<ITemplateNode>>& nodes) {
  CDefinition& definition = Live();
  const auto& rows = definition.Nodes();
  std::set<int64_t> listed;
  for (const auto& n : nodes) {
    // Looks at the whole list before anything is gathered. A missing, deleted or foreign node, or
    // one outside this collection, is a fault of the caller. A node named twice does no harm,
    // since the keys go into a set.
    if (!n || n->IsDeleted() || n->GetDocumentTemplate().Get() != static_cast<IDocumentTemplate*>(&definition) ||
        !FindById(n->GetId()))
      Qel::GenerateInternalError();
    listed.insert(n->GetId());
  }
  std::set<int64_t> nodesGone, pagesGone, blocksGone;
  std::function<void(int64_t)> takeSubtree = [&](int64_t id) {
    nodesGone.insert(id);
    for (int64_t child : definition.Members({TCollection::Nodes, id})) takeSubtree(child);
    // A repeated field goes with its instances.
    for (const auto& [other, row] : rows)
      if (row.linkedNodeId == id) takeSubtree(other);
  };
  for (int64_t id : listed) takeSubtree(id);
  // Pages go with their section and blocks with their page. Blocks of deleted fields on other
  // pages are added further down, when it is settled which fields go.
  for (const auto& [id, page] : definition.Pages())
    if (nodesGone.count(page.sectionId)) pagesGone.insert(id);
  for (const auto& [id, block] : definition.Blocks())
    if (pagesGone.count(block.pageTemplateId)) blocksGone.insert(id);
  // Fields of a deleted section (not named themselves) whose blocks lie on pages of another section stay: they go
  // to the section of those pages, with what they hold.
  CDefinitionChange change;
  std::map<int64_t, int> appended;
  for (int64_t section : listed) {
    // Looks at the direct children of a section. What lies deeper moves or goes together with the
    // child it belongs to.
    if (rows.at(section).nodeType != TNT_Section) continue;
    for (int64_t child : definition.Members({TCollection::Nodes, section})) {
      if (listed.count(child)) continue;
      std::set<int64_t> subtree;
      // Gathers the child with its descendants, because a block of a nested field on another page
      // is reason enough to keep the whole child.
      std::function<void(int64_t)> collect = [&](int64_t id) {
        subtree.insert(id);
        for (int64_t c : definition.Members({TCollection::Nodes, id})) collect(c);
      };
      collect(child);
      int64_t target = 0;
      // Goes through the pages in the definition's order and takes the section of the first
      // remaining page that shows a block of the child or its descendants.
      for (int64_t page : definition.Members({TCollection::AllPages, 0})) {
        if (pagesGone.count(page)) continue;
        for (const auto& [id, block] : definition.Blocks())
          if (block.pageTemplateId == page && subtree.count(block.nodeId))
            target = definition.Pages().at(page).sectionId;
        if (target) break;
      }
      // No block on a page that stays: the field is deleted with its section.
      if (!target) continue;
      for (int64_t id : subtree) nodesGone.erase(id);
      CNodeRow moved = rows.at(child);
      moved.parentId = target;
      // Counts the new places per section, because Members still shows the state before the
      // change. With 4 fields in the target, the first one moved there gets position 4, the next
      // 5.
      if (!appended.count(target)) appended[target] = int(definition.Members({TCollection::Nodes, target}).size());
      moved.position = appended[target]++;
      change.Update(rows.at(child), moved);
    }
  }
  // The second way for a block to go: its field is deleted although its page stays.
  for (const auto& [id, block] : definition.Blocks())
    if (nodesGone.count(block.nodeId)) blocksGone.insert(id);
  // Blocks inside deleted blocks go with them.
  for (bool more = true; more;) {
    more = false;
    for (const auto& [id, block] : definition.Blocks())
      if (block.parentBlockId && blocksGone.count(block.parentBlockId) && !blocksGone.count(id)) {
        blocksGone.insert(id);
        more = true;
      }
  }
  // The instances that stay are numbered again from 0, in their order.
  std::map<int64_t, std::vector<const CNodeRow*>> remaining;
  for (const auto& [id, row] : rows)
    if (row.linkedNodeId && !nodesGone.count(id) && !nodesGone.count(row.linkedNodeId))
      remaining[row.linkedNodeId].push_back(&row);
  for (auto& [master, instances] : remaining) {
    std::sort(instances.begin(), instances.end(),
              [](const CNodeRow* a, const CNodeRow* b) { return a->instanceIndex < b->instanceIndex; });
    // With instances 0, 1 and 2 of which 1 is deleted, 0 stays 0 and 2 becomes 1. The position
    // follows the number, as CreateInstance sets it.
    for (size_t i = 0; i < instances.size(); ++i) {
      CNodeRow renumbered = *instances[i];
      renumbered.instanceIndex = int(i);
      renumbered.position = int(i);
      change.Update(*instances[i], renumbered);
    }
  }
  DeleteSplittersOf(change, definition.Splitters(), blocksGone);
  for (int64_t id : blocksGone) change.Delete(definition.Blocks().at(id));
  for (int64_t id : pagesGone) change.Delete(definition.Pages().at(id));
  // Rules of the definition as a whole have the owner 0 and stay.
  for (const auto& [id, rule] : definition.Rules())
    if (rule.ownerNodeId && nodesGone.count(rule.ownerNodeId)) change.Delete(rule);
  // Annexes name no section and stay.
  for (const auto& [id, item] : definition.FormItems())
    if (item.sectionId && nodesGone.count(item.sectionId)) change.Delete(item);
  // A field's controls (the field's, its caption, a group's sub-form with what it holds) go with the field: no
  // control is left naming a field that is gone.
  std::set<int64_t> controlsGone;
  // A control that names no field gives 0 here, which is no node's key, so such controls go just
  // with their section or with the control around them.
  for (const auto& [id, control] : definition.Controls())
    if (nodesGone.count(control.sectionId) || nodesGone.count(FormControlFieldId(control))) controlsGone.insert(id);
  // Children may have smaller keys than the controls they lie in, so the search is repeated until
  // it adds nothing.
  for (bool more = !controlsGone.empty(); more;) {
    more = false;
    for (const auto& [id, control] : definition.Controls())
      if (control.parentId && controlsGone.count(control.parentId) && !controlsGone.count(id)) {
        controlsGone.insert(id);
        more = true;
      }
  }
  for (int64_t id : controlsGone) change.Delete(definition.Controls().at(id));
  // Nodes come last, after the rows that name them. The rows can still be looked up by key,
  // because nothing has been applied to the maps yet.
  for (int64_t id : nodesGone) change.Delete(rows.at(id));
  definition.Change(change);
}

void CTemplateNodes::MoveNode(ITemplateNode* node, int index) {
  CDefinition& definition = Live();
  if (!node || node->IsDeleted() || node->GetDocumentTemplate().Get() != static_cast<IDocumentTemplate*>(&definition))
    Qel::GenerateInternalError();
  // A reference into the map is enough here: the change is built from it before Change touches the
  // rows.
  const CNodeRow& row = definition.Nodes().at(node->GetId());
  // Orders the children of one parent. Going to another parent is the work of SetParent.
  if (row.parentId != m_key.owner) Qel::GenerateInternalError();
  CDefinitionChange change;
  Reorder(change, definition.Nodes(), Members(), row, index);
  definition.Change(change);
}

Qel::CPtr<IDocumentTemplate> CTemplateNodes::GetDocumentTemplate() const {
  return Qel::CPtr<IDocumentTemplate>(m_definition);
}

// Blocks have no name of their own and answer that of their node, so a rename shows on them
// without a change of their rows.
template <class I>
void CNodeImpl<I>::SetName(const Qel::CUnicodeString& name) {
  CDefinition& definition = this->Live();
  CNodeRow row = this->m_row;
  row.name = CheckedName(name);
  CDefinitionChange change;
  change.Update(this->m_row, row);
  definition.Change(change);
}

// The lists are compared as stored text, after the conversion. Setting the languages that are set
// already leaves no undo step.
template <class I>
void CNodeImpl<I>::SetRecognitionLanguages(const Qel::CArray<uint16_t>& languages) {
  CDefinition& definition = this->Live();
  CNodeRow row = this->m_row;
  row.languages = LanguagesToText(languages);
  if (row == this->m_row) return;
  CDefinitionChange change;
  change.Update(this->m_row, row);
  definition.Change(change);
}

// Sets or clears the one bit and leaves the marking, the greyed look and the other flags in the
// same number as they are.
template <class I>
void CNodeImpl<I>::SetExcluded(bool excluded) {
  CDefinition& definition = this->Live();
  CNodeRow row = this->m_row;
  row.flags = excluded ? (row.flags | kExcludedFlag) : (row.flags & ~kExcludedFlag);
  if (row == this->m_row) return;
  CDefinitionChange change;
  change.Update(this->m_row, row);
  definition.Change(change);
}

// Asks Live first, so that a deleted node is reported as such and not with a complaint about the
// title. The length is measured after trimming.
template <class I>
void CNodeImpl<I>::SetTitle(const Qel::CUnicodeString& title) {
  this->Live();
  CNodeRow row = this->m_row;
  row.title = title.Q().trimmed();
  if (row.title.size() > MaxFieldTitleLength)
    throw Qel::CError("ERR_EN_TITLE_TOO_LONG", {Qel::CUnicodeString::FromInt(MaxFieldTitleLength)});
  ChangeRow(row);
}

// When the bit has the wanted value already, the row comes out equal and ChangeRow drops the
// change.
template <class I>
void CNodeImpl<I>::SetGreyed(bool greyed) {
  this->Live();
  CNodeRow row = this->m_row;
  row.flags = greyed ? (row.flags | kGreyedFlag) : (row.flags & ~kGreyedFlag);
  ChangeRow(row);
}

// The stored bit means the opposite of the argument: showing the node clears it, hiding the node
// sets it.
template <class I>
void CNodeImpl<I>::SetShownOnForm(bool shown) {
  this->Live();
  if (shown == IsShownOnForm()) return;
  CNodeRow row = this->m_row;
  row.flags = shown ? (row.flags & ~kOffFormFlag) : (row.flags | kOffFormFlag);
  ChangeRow(row);
}

// The common end of the simple setters. An equal row stops here, so it makes no undo step and no
// report.
template <class I>
void CNodeImpl<I>::ChangeRow(const CNodeRow& row) {
  if (row == this->m_row) return;
  CDefinition& definition = this->Live();
  CDefinitionChange change;
  change.Update(this->m_row, row);
  definition.Change(change);
}

// The kind is a column of its own that has a meaning for pictures alone, so another node type is
// refused and so is a value outside PIK_Blank to PIK_Grey.
template <class I>
void CNodeImpl<I>::SetPictureImageKind(int kind) {
  this->Live();
  if (this->m_row.nodeType != TNT_Picture || kind < PIK_Blank || kind > PIK_Grey) Qel::GenerateInternalError();
  CNodeRow row = this->m_row;
  row.pictureKind = kind;
  ChangeRow(row);
}

// The conditional picks the member that is assigned: the caption's font when caption is true, else
// the field's. The whole font is replaced; keeping its other attributes is up to
// CNodeFontSettings, which read it just before.
template <class I>
void CNodeImpl<I>::WriteFont(bool caption, const CFontRow& font) {
  this->Live();
  CNodeRow row = this->m_row;
  (caption ? row.captionFont : row.font) = font;
  ChangeRow(row);
}

// Writes the column and leaves the packed record alone. ReadDataType works out the kind from the
// new value and unpacks the record with it.
template <class I>
void CNodeImpl<I>::SetDataType(int dataType) {
  CDefinition& definition = this->Live();
  CNodeRow row = this->m_row;
  row.dataType = dataType;
  CDefinitionChange change;
  change.Update(this->m_row, row);
  definition.Change(change);
}

// Null for a section, which has no parent, and for a node that has been removed.
template <class I>
Qel::CPtr<ITemplateNode> CNodeImpl<I>::GetParent() const {
  if (this->Removed() || this->m_row.parentId == 0) return nullptr;
  return Qel::CPtr<ITemplateNode>(this->m_definition->Node(this->m_row.parentId));
}

template <class I>
void CNodeImpl<I>::SetParent(ITemplateNode* parent) {
  CDefinition& definition = this->Live();
  // The new parent has to be a live node of this definition that can hold children, which is what
  // a non-null GetChildNodes says. Sections stay at the top.
  if (!parent || parent->IsDeleted() ||
      parent->GetDocumentTemplate().Get() != static_cast<IDocumentTemplate*>(&definition) || !parent->GetChildNodes() ||
      this->m_row.nodeType == TNT_Section)
    Qel::GenerateInternalError();
  // Climbs from the new parent to the top. Meeting this node on the way would mean putting it
  // inside itself or one of its descendants, and a walk over the parents would then not come to an
  // end.
  for (Qel::CPtr<ITemplateNode> at(parent); at; at = at->GetParent())
    if (at->GetId() == this->m_row.id) Qel::GenerateInternalError();
  if (parent->GetId() == this->m_row.parentId) return;
  CDefinitionChange change;
  CNodeRow moved = this->m_row;
  moved.parentId = parent->GetId();
  // Puts the node behind the children that its new parent has now.
  moved.position = int(definition.Members({TCollection::Nodes, moved.parentId}).size());
  change.Update(this->m_row, moved);
  // The collection it leaves closes its gap.
  CloseGap(change, definition.Nodes(), definition.Members({TCollection::Nodes, this->m_row.parentId}), moved.id);
  // Instances lie where the field they repeat lies; an instance itself moves only with that field.
  if (this->m_row.linkedNodeId) Qel::GenerateInternalError();
  // The instances are found by their link, since Members does not list them. If they kept the old
  // parent, the definition would break the rule that EnsureLoaded checks when it is next read.
  for (const auto& [id, row] : definition.Nodes())
    if (row.linkedNodeId == this->m_row.id) {
      CNodeRow instance = row;
      instance.parentId = moved.parentId;
      change.Update(row, instance);
    }
  definition.Change(change);
}

// The field that an instance repeats, or null for a plain field. The functions that hand out
// settings follow this link, so an instance shows and changes the settings of its field.
template <class I>
Qel::CPtr<ITemplateNode> CNodeImpl<I>::GetLinkedNode() const {
  if (this->Removed() || !this->m_row.linkedNodeId) return nullptr;
  return Qel::CPtr<ITemplateNode>(this->m_definition->Node(this->m_row.linkedNodeId));
}

// The answer holds nodes, not blocks: the instances that repeat this field, sorted by instance
// number. A field that is not repeated gives an empty list.
template <class I>
Qel::CArray<Qel::CPtr<ITemplateNode>> CNodeImpl<I>::GetBlockCollection() const {
  Qel::CArray<Qel::CPtr<ITemplateNode>> instances;
  if (this->Removed()) return instances;
  std::vector<const CNodeRow*> found;
  for (const auto& [id, row] : this->m_definition->Nodes())
    if (row.linkedNodeId == this->m_row.id) found.push_back(&row);
  std::sort(found.begin(), found.end(),
            [](const CNodeRow* a, const CNodeRow* b) { return a->instanceIndex < b->instanceIndex; });
  for (const CNodeRow* row : found) instances.Add(Qel::CPtr<ITemplateNode>(this->m_definition->Node(row->id)));
  return instances;
}

void CFieldNode::SetCheckmarkType(int type) {
  // The range is checked here and the node type in ChangeSetting, before anything is written.
  if (type < 0 || type >= kCheckmarkTypeCount) Qel::GenerateInternalError();
  ChangeSetting(&CNodeRow::checkmarkType, type);
}

// PackDataType begins a new record, so what is kept beside the data type has to be carried over:
// text reading and field settings through their own readers, the language and the parts that
// remain from the old text. Leaving out one of these calls would lose that part with each change
// of the data type.
void CFieldNode::WriteDataType(const CFieldDataType& type) {
  CDefinition& definition = Live();
  if (!HoldsText()) Qel::GenerateInternalError();
  CNodeRow row = m_row;
  // The field's recognition language lives in the same record and stays as it is.
  row.dataTypeParams = KeepOwnRecordParts(
      KeepFieldLanguage(
          WithFieldSettings(WithTextRecognition(PackDataType(type), ReadTextRecognition()), ReadFieldSettings()),
          m_row.dataTypeParams),
      m_row.dataTypeParams);
  if (row == m_row) return;
  CDefinitionChange change;
  change.Update(m_row, row);
  definition.Change(change);
}

// The member pointer says which column to set. Check marks and checkmark groups are the two node
// types that use these columns.
void CFieldNode::ChangeSetting(int CNodeRow::*setting, int value) {
  CDefinition& definition = Live();
  if (m_row.nodeType != TNT_Checkmark && m_row.nodeType != TNT_CheckmarkGroup) Qel::GenerateInternalError();
  CNodeRow row = m_row;
  row.*setting = value;
  CDefinitionChange change;
  change.Update(m_row, row);
  definition.Change(change);
}

// Null says that a node of this type holds no children; SetParent relies on that when it tests the
// new parent. For the others the collection is the same object at each call.
template <class I>
Qel::CPtr<ITemplateNodes> CNodeImpl<I>::GetChildNodes() {
  const int type = this->m_row.nodeType;
  if (type != TNT_Section && type != TNT_Group && type != TNT_Table && type != TNT_CheckmarkGroup) return nullptr;
  return Qel::CPtr<ITemplateNodes>(
      this->Live().template Collection<CTemplateNodes>({TCollection::Nodes, this->m_row.id}));
}

// Answers the group, table or checkmark group around a field. One that lies directly in a section
// has no container, and its section is found with GetParent.
template <class I>
Qel::CPtr<ITemplateNode> CNodeImpl<I>::GetContainerNode() const {
  if (this->Removed() || this->m_row.parentId == 0) return nullptr;
  const CNodeRow& parent = this->m_definition->Nodes().at(this->m_row.parentId);
  if (parent.nodeType == TNT_Section) return nullptr;
  return Qel::CPtr<ITemplateNode>(this->m_definition->Node(parent.id));
}

// The blocks come in the order of the pages and on one page in the order of their keys. The walk
// over the pages is there for that order.
template <class I>
Qel::CArray<Qel::CPtr<ITemplateBlock>> CNodeImpl<I>::GetBlocks() const {
  Qel::CArray<Qel::CPtr<ITemplateBlock>> blocks;
  if (this->Removed()) return blocks;
  CDefinition& definition = *this->m_definition;
  for (int64_t page : definition.Members({TCollection::AllPages, 0}))
    for (const auto& [id, block] : definition.Blocks())
      if (block.pageTemplateId == page && block.nodeId == this->m_row.id)
        blocks.Add(Qel::CPtr<ITemplateBlock>(definition.Block(id)));
  return blocks;
}

template <class I>
Qel::CPtr<IPersistentReference> CNodeImpl<I>::GetReference() {
  return this->Live().ReferenceTo(PK_TemplateNode, this->m_row.id);
}

// The rules that belong to this node. Those of the definition as a whole come from the definition.
template <class I>
Qel::CPtr<IRuleDefs> CNodeImpl<I>::GetRuleDefs() {
  return Qel::CPtr<IRuleDefs>(this->Live().template Collection<CRuleDefs>({TCollection::Rules, this->m_row.id}));
}

// A removed node still answers its definition while that lives, unlike GetParent, which gives
// null. The methods that take a node compare this pointer to see whether the node is one of
// theirs.
template <class I>
Qel::CPtr<IDocumentTemplate> CNodeImpl<I>::GetDocumentTemplate() const {
  return Qel::CPtr<IDocumentTemplate>(this->m_definition);
}

// Minimum and maximum are not compared with each other, so a caller can set the two in either
// order.
void CSectionNode::SetMinCount(int count) {
  CNodeRow row = m_row;
  row.minCount = CheckedCount(count);
  CDefinitionChange change;
  change.Update(m_row, row);
  Live().Change(change);
}

// As with the minimum, Change reports the section's form item as changed too, since it shows the
// same count.
void CSectionNode::SetMaxCount(int count) {
  CNodeRow row = m_row;
  row.maxCount = CheckedCount(count);
  CDefinitionChange change;
  change.Update(m_row, row);
  Live().Change(change);
}

// Replaces bits 8 to 15 and keeps the rest: 0x20300 with marking 5 becomes 0x20500. The value was
// checked by SetTextMarking; 256 would already run into the excluded bit.
void CFieldNode::SetMarking(int marking) {
  CNodeRow row = m_row;
  row.flags = (row.flags & ~kMarkingMask) | (marking << kMarkingShift);
  CDefinitionChange change;
  change.Update(m_row, row);
  Live().Change(change);
}

// Takes the whole record as it is given and does not look into it, so the caller answers for a
// text that the readers can make sense of.
void CFieldNode::WriteStoredRecord(const QString& record) {
  CDefinition& definition = Live();
  CNodeRow row = m_row;
  row.dataTypeParams = record;
  if (row == m_row) return;
  CDefinitionChange change;
  change.Update(m_row, row);
  definition.Change(change);
}

// Starts from the stored record and replaces the part for text reading in it. Text, number and
// date fields are the ones that have such a part.
void CFieldNode::WriteTextRecognition(const CTextRecognitionData& data) {
  CDefinition& definition = Live();
  if (!IsReadAsText()) Qel::GenerateInternalError();
  CNodeRow row = m_row;
  row.dataTypeParams = WithTextRecognition(m_row.dataTypeParams, data);
  if (row == m_row) return;
  CDefinitionChange change;
  change.Update(m_row, row);
  definition.Change(change);
}

// Writes the barcode part of the shared record and refuses other node types; the data type of a
// barcode field stays beside it.
void CFieldNode::WriteBarcodeRecognition(const CBarcodeRecognitionData& data) {
  CDefinition& definition = Live();
  if (m_row.nodeType != TNT_Barcode) Qel::GenerateInternalError();
  CNodeRow row = m_row;
  row.dataTypeParams = WithBarcodeRecognition(m_row.dataTypeParams, data);
  if (row == m_row) return;
  CDefinitionChange change;
  change.Update(m_row, row);
  definition.Change(change);
}

// Single marks and groups keep their settings in the same structure, so one writer serves both,
// and a mark simply leaves the group's values as they are.
void CFieldNode::WriteCheckmarkData(const CCheckmarkData& data) {
  CDefinition& definition = Live();
  if (m_row.nodeType != TNT_Checkmark && m_row.nodeType != TNT_CheckmarkGroup) Qel::GenerateInternalError();
  CNodeRow row = m_row;
  row.dataTypeParams = WithCheckmarkData(m_row.dataTypeParams, data);
  if (row == m_row) return;
  CDefinitionChange change;
  change.Update(m_row, row);
  definition.Change(change);
}

// Asks for a field with a text value, since that is where the text of the chosen source goes;
// barcode fields pass this test.
void CFieldNode::WriteServiceSource(const CServiceSourceData& data) {
  CDefinition& definition = Live();
  if (!HoldsText()) Qel::GenerateInternalError();
  CNodeRow row = m_row;
  row.dataTypeParams = WithServiceSource(m_row.dataTypeParams, data);
  if (row == m_row) return;
  CDefinitionChange change;
  change.Update(m_row, row);
  definition.Change(change);
}

// No node type is refused here, unlike in the writers around it. A setting that fits one type
// alone is checked by the object that sets it, such as the picture option.
void CFieldNode::WriteFieldSettings(const CFieldSettingsData& data) {
  CDefinition& definition = Live();
  CNodeRow row = m_row;
  row.dataTypeParams = WithFieldSettings(m_row.dataTypeParams, data);
  if (row == m_row) return;
  CDefinitionChange change;
  change.Update(m_row, row);
  definition.Change(change);
}

// One body for the section's bit flags; the flag passed in is the bit itself, not its number.
void CSectionNode::SetFlag(int flag, bool value) {
  CNodeRow row = m_row;
  row.flags = value ? (row.flags | flag) : (row.flags & ~flag);
  CDefinitionChange change;
  change.Update(m_row, row);
  Live().Change(change);
}

Qel::CPtr<IPageTemplates> CSectionNode::GetPageTemplates() {
  return Qel::CPtr<IPageTemplates>(Live().Collection<CPageTemplates>({TCollection::Pages, m_row.id}));
}

// ---- page templates

Qel::CPtr<ISectionTemplate> CPageTemplates::GetSection() const {
  return Qel::CPtr<ISectionTemplate>(m_definition ? m_definition->Section(m_key.owner) : nullptr);
}

// The file is read before the change is built, so one that cannot be read leaves the definition as
// it was. The new page shows the first page of the file and goes to the end of the section.
Qel::CPtr<IPageTemplate> CPageTemplates::AddNew(const Qel::CUnicodeString& imagePath) {
  CDefinition& definition = Live();
  CDefinitionChange change;
  change.image = ReadImageFile(imagePath.Q());
  // Image and page go into one change. The page names the image by the temporary key made here,
  // and one undo step takes the page out again.
  change.imageKey = definition.NewKey();
  CPageTemplateRow row;
  row.id = definition.NewKey();
  row.definitionId = definition.GetId();
  row.sectionId = m_key.owner;
  row.position = GetCount();
  row.imageId = change.imageKey;
  // The frame says which picture within the stored file the page shows; GetImageHolder jumps to it
  // when it decodes the image.
  row.frame = change.image->pages.front().frame;
  row.size = change.image->pages.front().size;
  change.Insert(row);
  definition.Change(change);
  return Qel::CPtr<IPageTemplate>(
      definition.Page(std::get<CRowChange<CPageTemplateRow>>(change.rows.front()).after->id));
}

// Moves a page to a place in this section, from here or from another section. Its blocks name the
// page and not the section, so they come along without a change of their rows; their fields stay
// in the section they belong to.
void CPageTemplates::InsertAt(IPageTemplate* page, int index) {
  CDefinition& definition = Live();
  auto* own = dynamic_cast<CPageTemplate*>(page);
  if (!own || own->IsDeleted() ||
      own->GetSection()->GetDocumentTemplate().Get() != static_cast<IDocumentTemplate*>(&definition))
    Qel::GenerateInternalError();
  // A copy that already names the new section. Reorder finds the stored row by its key and writes
  // section and position in one update.
  CPageTemplateRow moved = own->Row();
  const int64_t from = moved.sectionId;
  moved.sectionId = m_key.owner;
  CDefinitionChange change;
  Reorder(change, definition.Pages(), definition.Members(m_key), moved, index);
  if (from != m_key.owner) {
    // The section the page leaves closes its gap.
    CloseGap(change, definition.Pages(), definition.Members({TCollection::Pages, from}), moved.id);
  }
  definition.Change(change);
}

// Takes the page away with its blocks and their splitters. The fields that these blocks showed
// stay in the section and can be given new blocks.
void CPageTemplates::RemovePage(IPageTemplate* page) {
  CDefinition& definition = Live();
  auto* own = dynamic_cast<CPageTemplate*>(page);
  if (!own || own->IsDeleted() || own->Row().sectionId != m_key.owner) Qel::GenerateInternalError();
  CDefinitionChange change;
  std::set<int64_t> gone;
  // Nested blocks carry the page's key as well, so this finds them without following their
  // parents.
  for (const auto& [id, block] : definition.Blocks())
    if (block.pageTemplateId == own->GetId()) gone.insert(id);
  DeleteSplittersOf(change, definition.Splitters(), gone);
  for (int64_t id : gone) change.Delete(definition.Blocks().at(id));
  change.Delete(own->Row());
  definition.Change(change);
}

Qel::CPtr<ISectionTemplate> CPageTemplate::GetSection() const {
  return Qel::CPtr<ISectionTemplate>(Removed() ? nullptr : m_definition->Section(m_row.sectionId));
}

Qel::CPtr<IPersistentReference> CPageTemplate::GetReference() { return Live().ReferenceTo(PK_PageTemplate, m_row.id); }

Qel::CPtr<ITemplateBlocks> CPageTemplate::GetBlocks() {
  return Qel::CPtr<ITemplateBlocks>(Live().Collection<CTemplateBlocks>({TCollection::Blocks, m_row.id}));
}

Qel::CUnicodeString CPageTemplate::GetImageFormat() const {
  // Empty for a page without an image, and for one whose definition is gone.
  return m_definition && m_row.imageId ? m_definition->ImageFormat(m_row.imageId) : QString();
}

QByteArray CPageTemplate::GetImageData() const {
  // A page without an image answers empty bytes before Live is asked, so this works on a removed
  // page too.
  if (!m_row.imageId) return {};
  return Live().ImageData(m_row.imageId);
}

QImage CPageTemplate::GetImageHolder(int kind) const {
  if (kind == IHK_Fallback) {
    // A white picture of the page's size to show when the stored one cannot be used. It does not
    // touch the store, and a page without a size of its own gets a single pixel.
    QImage blank(m_row.size.isValid() ? m_row.size : QSize(1, 1), QImage::Format_RGB32);
    blank.fill(Qt::white);
    return blank;
  }
  if (kind != IHK_Primary && kind != IHK_Preview) Qel::GenerateInternalError();
  QByteArray data = GetImageData();
  // The buffer reads from the array itself and not from a copy, so data has to live until the
  // reader is done.
  QBuffer buffer(&data);
  QImageReader reader(&buffer);
  if (m_row.frame > 0) reader.jumpToImage(m_row.frame);
  if (kind == IHK_Preview) {
    // Fits the preview into 256 by 256 and keeps the proportions: 2480 by 3508 becomes 180 by 256.
    // An extreme strip of 10000 by 10 would come out with height 0, which expandedTo lifts to 1.
    // An image whose size the reader cannot tell beforehand is read at full size.
    const QSize size = reader.size();
    if (size.isValid()) reader.setScaledSize(size.scaled(256, 256, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
  }
  return reader.read();
}

// Gives the page another image and leaves its blocks where they are. The old image stays in the
// store, because the undo step names it again; images that nothing uses are collected when a
// project file is next opened.
void CPageTemplate::ReplaceImage(const Qel::CUnicodeString& path) {
  CDefinition& definition = Live();
  CDefinitionChange change;
  change.image = ReadImageFile(path.Q());
  change.imageKey = definition.NewKey();
  CPageTemplateRow row = m_row;
  row.imageId = change.imageKey;
  row.frame = change.image->pages.front().frame;
  row.size = change.image->pages.front().size;
  change.rows.push_back(CRowChange<CPageTemplateRow>{m_row, row});
  definition.Change(change);
}

// ---- blocks

int64_t CTemplateBlocks::PageId() const {
  // A collection of child blocks knows its parent block alone, so the page is looked up in that
  // block's row.
  if (m_key.kind == TCollection::Blocks) return m_key.owner;
  return Live().Blocks().at(m_key.owner).pageTemplateId;
}

Qel::CPtr<IPageTemplate> CTemplateBlocks::GetPageTemplate() const {
  return Qel::CPtr<IPageTemplate>(m_definition ? m_definition->Page(PageId()) : nullptr);
}

namespace {
std::vector<QRect> RegionRects(const Qel::CArray<Qel::CRect>& region) {
  // The way from the interface's rectangles to those of a row; GetRegion goes the other way.
  std::vector<QRect> rects;
  for (const Qel::CRect& r : region) rects.push_back(r.Q());
  return rects;
}
}  // namespace

// Makes a field and its first block in one change, so that one undo takes both back. The block
// names the field by its temporary key.
Qel::CPtr<ITemplateBlock> CTemplateBlocks::CreateField(int nodeType, const Qel::CArray<Qel::CRect>& region,
                                                       const Qel::CUnicodeString& name) {
  CDefinition& definition = Live();
  // Asked first, because it refuses node types that cannot have a block before anything else is
  // done.
  const int blockType = BlockTypeOfNodeType(nodeType);
  const int64_t page = PageId();
  const int64_t section = definition.Pages().at(page).sectionId;
  CNodeRow node;
  node.id = definition.NewKey();
  node.definitionId = definition.GetId();
  node.nodeType = nodeType;
  // A field drawn inside a table or group block belongs to that block's field.
  node.parentId = section;
  if (m_key.kind == TCollection::ChildBlocks) {
    // A container block without a field gives 0 here, and the new field then stays with the
    // section.
    const int64_t container = definition.Blocks().at(m_key.owner).nodeId;
    if (container) node.parentId = container;
  }
  node.name = name.IsEmpty() ? definition.UniqueNodeName(nodeType) : CheckedName(name);
  node.position = int(definition.Members({TCollection::Nodes, node.parentId}).size());
  CBlockRow block;
  block.id = definition.NewKey();
  block.definitionId = definition.GetId();
  block.pageTemplateId = page;
  block.parentBlockId = m_key.kind == TCollection::ChildBlocks ? m_key.owner : 0;
  block.nodeId = node.id;
  block.blockType = blockType;
  block.position = GetCount();
  block.region = RegionRects(region);
  CDefinitionChange change;
  change.Insert(node);
  change.Insert(block);
  definition.Change(change);
  // The block was inserted last, so the last row of the change is its row, by now with the stored
  // key. The other creating methods below find their block in the same way.
  return Qel::CPtr<ITemplateBlock>(definition.Block(std::get<CRowChange<CBlockRow>>(change.rows.back()).after->id));
}

// Adds one more block to a field that exists. A field can have several blocks, also on different
// pages, and the node is not changed by this.
Qel::CPtr<ITemplateBlock> CTemplateBlocks::CreateForField(ITemplateNode* field, const Qel::CArray<Qel::CRect>& region) {
  CDefinition& definition = Live();
  if (!field || field->IsDeleted() ||
      field->GetDocumentTemplate().Get() != static_cast<IDocumentTemplate*>(&definition))
    Qel::GenerateInternalError();
  CBlockRow block;
  block.id = definition.NewKey();
  block.definitionId = definition.GetId();
  block.pageTemplateId = PageId();
  block.parentBlockId = m_key.kind == TCollection::ChildBlocks ? m_key.owner : 0;
  block.nodeId = field->GetId();
  block.blockType = BlockTypeOfNodeType(field->GetNodeType());
  block.position = GetCount();
  block.region = RegionRects(region);
  CDefinitionChange change;
  change.Insert(block);
  definition.Change(change);
  return Qel::CPtr<ITemplateBlock>(definition.Block(std::get<CRowChange<CBlockRow>>(change.rows.back()).after->id));
}

// A parent block that has no field falls through to the section of the page.
int64_t CTemplateBlocks::FieldOwner() const {
  CDefinition& definition = Live();
  if (m_key.kind == TCollection::ChildBlocks)
    if (const int64_t container = definition.Blocks().at(m_key.owner).nodeId) return container;
  return definition.Pages().at(PageId()).sectionId;
}

// The common part of a new block's row. The position is the present count, so two rows built here
// for the same change would get the same place; callers put in one of them per change.
CBlockRow CTemplateBlocks::NewBlockRow(int blockType, int64_t nodeId, const Qel::CArray<Qel::CRect>& region) {
  CDefinition& definition = Live();
  CBlockRow block;
  block.id = definition.NewKey();
  block.definitionId = definition.GetId();
  block.pageTemplateId = PageId();
  block.parentBlockId = m_key.kind == TCollection::ChildBlocks ? m_key.owner : 0;
  block.nodeId = nodeId;
  block.blockType = blockType;
  block.position = GetCount();
  block.region = RegionRects(region);
  return block;
}

Qel::CPtr<ITemplateBlock> CTemplateBlocks::CreateBlock(int blockType, const Qel::CArray<Qel::CRect>& region) {
  CDefinition& definition = Live();
  // Types outside the list need a field and are made by CreateField or CreateForField.
  if (!IsUnboundBlockType(blockType)) Qel::GenerateInternalError();
  CDefinitionChange change;
  change.Insert(NewBlockRow(blockType, 0, region));
  definition.Change(change);
  return Qel::CPtr<ITemplateBlock>(definition.Block(std::get<CRowChange<CBlockRow>>(change.rows.back()).after->id));
}

Qel::CPtr<ITemplateBlock> CTemplateBlocks::CreateCopy(ITemplateBlock* source, const Qel::CArray<Qel::CRect>& region,
                                                      const Qel::CUnicodeString& name) {
  CDefinition& definition = Live();
  auto* own = dynamic_cast<CTemplateBlock*>(source);
  // The source may lie on another page or in another section, but it has to belong to this
  // definition, since its field is looked up in this definition's rows.
  if (!own || own->IsDeleted() || !own->GetPageTemplate() ||
      own->GetPageTemplate()->GetSection()->GetDocumentTemplate().Get() != static_cast<IDocumentTemplate*>(&definition))
    Qel::GenerateInternalError();
  const CBlockRow& from = own->Row();
  CDefinitionChange change;
  int64_t nodeId = 0;
  if (from.nodeId) {
    const CNodeRow& field = definition.Nodes().at(from.nodeId);
    CNodeRow node;
    node.id = definition.NewKey();
    node.definitionId = definition.GetId();
    // The copy belongs where it is drawn, to the group's or table's field or to the section of
    // this page, and not where the source's field lies.
    node.parentId = FieldOwner();
    node.nodeType = field.nodeType;
    node.dataType = field.dataType;
    node.languages = field.languages;
    // The asked name is taken only while no node of the definition has it.
    bool free = !name.IsEmpty();
    // Once a node with the name is found the flag is false and the remaining comparisons are
    // skipped. A taken name is not an error: the copy gets a default name instead.
    for (const auto& [id, row] : definition.Nodes())
      if (free && row.name.compare(name.Q(), Qt::CaseInsensitive) == 0) free = false;
    node.name = free ? CheckedName(name) : definition.UniqueNodeName(field.nodeType);
    node.position = int(definition.Members({TCollection::Nodes, node.parentId}).size());
    change.Insert(node);
    nodeId = node.id;
  }
  CBlockRow copy = NewBlockRow(from.blockType, nodeId, region);
  // The settings of a block without a field live in the block's own row and are copied with it.
  if (!from.nodeId) copy.params = from.params;
  change.Insert(copy);
  definition.Change(change);
  return Qel::CPtr<ITemplateBlock>(definition.Block(std::get<CRowChange<CBlockRow>>(change.rows.back()).after->id));
}

Qel::CPtr<ITemplateBlock> CTemplateBlocks::CreateInstance(ITemplateNode* field, const Qel::CArray<Qel::CRect>& region) {
  CDefinition& definition = Live();
  if (!field || field->IsDeleted() ||
      field->GetDocumentTemplate().Get() != static_cast<IDocumentTemplate*>(&definition))
    Qel::GenerateInternalError();
  const auto& nodes = definition.Nodes();
  // An instance of an instance would be a second level of links, so one more instance of the
  // repeated field is made instead.
  const CNodeRow* master = &nodes.at(field->GetId());
  if (master->linkedNodeId) master = &nodes.at(master->linkedNodeId);
  // Sections, tables and the instances of fields inside an instance are not repeated here.
  if (master->nodeType == TNT_Section || master->nodeType == TNT_Table || region.empty() ||
      FieldOwner() != master->parentId)
    Qel::GenerateInternalError();
  std::vector<int64_t> instances;
  for (const auto& [id, row] : nodes)
    if (row.linkedNodeId == master->id) instances.push_back(id);
  // Builds the row of one instance. The settings record is left out, as the functions that hand
  // out settings go through the link to the field. Copied are the columns that the instance's own
  // getters answer from, and of the flags the greyed look.
  auto newInstance = [&](int index) {
    CNodeRow node;
    node.id = definition.NewKey();
    node.definitionId = definition.GetId();
    node.parentId = master->parentId;
    node.nodeType = master->nodeType;
    node.name = master->name;
    node.position = index;
    node.dataType = master->dataType;
    node.languages = master->languages;
    node.linkedNodeId = master->id;
    node.instanceIndex = index;
    node.checkmarkType = master->checkmarkType;
    node.checkmarkSecond = master->checkmarkSecond;
    node.checkmarkThird = master->checkmarkThird;
    node.title = master->title;
    node.font = master->font;
    node.captionFont = master->captionFont;
    node.pictureKind = master->pictureKind;
    node.flags = master->flags & kGreyedFlag;
    return node;
  };
  CDefinitionChange change;
  int next = int(instances.size());
  // The first repetition needs two instances when the field is on a page already: its present
  // blocks go to a new instance 0, and the block asked for becomes instance 1. A field without
  // blocks starts with instance 0 for the new block.
  if (instances.empty()) {
    // The blocks the field has are its first instance.
    bool hasBlocks = false;
    for (const auto& [id, block] : definition.Blocks())
      if (block.nodeId == master->id) hasBlocks = true;
    if (hasBlocks) {
      const CNodeRow first = newInstance(0);
      change.Insert(first);
      for (const auto& [id, block] : definition.Blocks())
        if (block.nodeId == master->id) {
          // The blocks stay where they are and change their owner; from now on the field itself
          // has none and its instances hold them.
          CBlockRow moved = block;
          moved.nodeId = first.id;
          change.Update(block, moved);
        }
      next = 1;
    }
  }
  const CNodeRow instance = newInstance(next);
  change.Insert(instance);
  // Instance and block are the last two rows put in, so the new block is again the last row of the
  // change.
  change.Insert(NewBlockRow(BlockTypeOfNodeType(master->nodeType), instance.id, region));
  definition.Change(change);
  return Qel::CPtr<ITemplateBlock>(definition.Block(std::get<CRowChange<CBlockRow>>(change.rows.back()).after->id));
}

Qel::CPtr<ITemplateBlock> CTemplateBlocks::CreateExclusion(const Qel::CArray<Qel::CRect>& region) {
  CDefinition& definition = Live();
  // An area to be left out belongs to the page itself and cannot be put inside a group or table.
  if (m_key.kind == TCollection::ChildBlocks) Qel::GenerateInternalError();
  CDefinitionChange change;
  change.Insert(NewBlockRow(TBT_Exclusion, 0, region));
  definition.Change(change);
  return Qel::CPtr<ITemplateBlock>(definition.Block(std::get<CRowChange<CBlockRow>>(change.rows.back()).after->id));
}

// The block goes with the blocks inside it and their splitters. Its field stays and can be shown
// again by CreateForField or, in a table, by FitExistingColumn.
void CTemplateBlocks::RemoveBlock(ITemplateBlock* block) {
  CDefinition& definition = Live();
  auto* own = dynamic_cast<CTemplateBlock*>(block);
  if (!own || own->IsDeleted() || own->GetContainer().Get() != static_cast<ITemplateBlocks*>(this))
    Qel::GenerateInternalError();
  std::set<int64_t> gone{own->GetId()};
  // Nested blocks can be several levels deep and their keys need not follow that order, so the
  // search runs until a pass adds nothing.
  for (bool more = true; more;) {
    more = false;
    for (const auto& [id, row] : definition.Blocks())
      if (row.parentBlockId && gone.count(row.parentBlockId) && !gone.count(id)) {
        gone.insert(id);
        more = true;
      }
  }
  CDefinitionChange change;
  DeleteSplittersOf(change, definition.Splitters(), gone);
  // Runs from the highest key down, so that a block made after the one around it is deleted before
  // it.
  for (auto it = gone.rbegin(); it != gone.rend(); ++it) change.Delete(definition.Blocks().at(*it));
  definition.Change(change);
}

Qel::CPtr<IPersistentReference> CTemplateBlock::GetReference() {
  return Live().ReferenceTo(PK_TemplateBlock, m_row.id);
}

Qel::CUnicodeString CTemplateBlock::GetName() const {
  Qel::CPtr<ITemplateNode> node = GetTemplateNode();
  // A block without a field has no name, and the answer is empty.
  return node ? node->GetName() : Qel::CUnicodeString();
}

Qel::CPtr<ITemplateNode> CTemplateBlock::GetTemplateNode() const {
  // A removed block still names the field it had, for whoever is told of its removal.
  if (!m_definition || !m_row.nodeId) return nullptr;
  return Qel::CPtr<ITemplateNode>(m_definition->Node(m_row.nodeId));
}

Qel::CPtr<ITemplateBlock> CTemplateBlock::GetParentBlock() const {
  if (Removed() || !m_row.parentBlockId) return nullptr;
  return Qel::CPtr<ITemplateBlock>(m_definition->Block(m_row.parentBlockId));
}

// The definition makes one collection object per key, so comparing this pointer with a collection
// tells whether the block lies directly in it. RemoveBlock does so.
Qel::CPtr<ITemplateBlocks> CTemplateBlock::GetContainer() const {
  if (Removed()) return nullptr;
  if (m_row.parentBlockId)
    return Qel::CPtr<ITemplateBlocks>(
        m_definition->Collection<CTemplateBlocks>({TCollection::ChildBlocks, m_row.parentBlockId}));
  return Qel::CPtr<ITemplateBlocks>(
      m_definition->Collection<CTemplateBlocks>({TCollection::Blocks, m_row.pageTemplateId}));
}

Qel::CPtr<ITemplateBlocks> CTemplateBlock::GetChildBlocks() {
  // Answers a collection for each block, also for types that do not take children; it is then
  // simply empty.
  return Qel::CPtr<ITemplateBlocks>(Live().Collection<CTemplateBlocks>({TCollection::ChildBlocks, m_row.id}));
}

Qel::CPtr<IPageTemplate> CTemplateBlock::GetPageTemplate() const {
  return Qel::CPtr<IPageTemplate>(Removed() ? nullptr : m_definition->Page(m_row.pageTemplateId));
}

Qel::CArray<Qel::CRect> CTemplateBlock::GetRegion() const {
  Qel::CArray<Qel::CRect> region;
  for (const QRect& r : m_row.region) region.Add(Qel::CRect(r));
  return region;
}

namespace {
// The smallest rectangle around the parts of a region. The null rectangle at the start adds
// nothing to the union, and an empty region gives that null rectangle back.
QRect Bounds(const std::vector<QRect>& region) {
  QRect bounds;
  for (const QRect& r : region) bounds |= r;
  return bounds;
}
}  // namespace

// For a table the columns are changed along with it, in the same undo step. The splitters' rows
// stay as they are: those that lie outside the new extent are no longer listed by Members.
void CTemplateBlock::SetRegion(const Qel::CArray<Qel::CRect>& region) {
  CDefinition& definition = Live();
  CBlockRow row = m_row;
  row.region = RegionRects(region);
  CDefinitionChange change;
  change.Update(m_row, row);
  if (m_row.blockType == TBT_Table) {
    // The columns keep spanning the table's height, and those at its left or right edge follow that edge.
    const Qel::CRect was(Bounds(m_row.region)), now(Bounds(row.region));
    for (int64_t id : definition.Members({TCollection::ChildBlocks, m_row.id})) {
      const CBlockRow& column = definition.Blocks().at(id);
      Qel::CRect r(Bounds(column.region));
      if (r.left == was.left) r.left = now.left;
      if (r.right == was.right) r.right = now.right;
      // Keeps columns inside when the table shrinks past them. With a new left edge of 150, a
      // column that ended at 100 is left with both edges at 150 and so with width 0, but it is not
      // deleted.
      r.left = std::clamp(r.left, now.left, now.right);
      r.right = std::clamp(r.right, r.left, now.right);
      r.top = now.top;
      r.bottom = now.bottom;
      CBlockRow moved = column;
      moved.region = {r.Q()};
      change.Update(column, moved);
    }
  }
  definition.Change(change);
}

// Packs the settings into the params column. Values that come out as the same text end here
// without an undo step.
void CTemplateBlock::WriteFreeBlockData(const CFreeBlockData& data) {
  CDefinition& definition = Live();
  CBlockRow row = m_row;
  row.params = PackFreeBlockData(data);
  if (row == m_row) return;
  CDefinitionChange change;
  change.Update(m_row, row);
  definition.Change(change);
}

// Coordinates are those of the page, not of the block around, so a group or table has to take its
// members along one by one. A move by nothing leaves no undo step.
void CTemplateBlock::MoveBy(int dx, int dy) {
  CDefinition& definition = Live();
  if (dx == 0 && dy == 0) return;
  std::set<int64_t> moving{m_row.id};
  // Collects the blocks nested at any depth below the moved one, repeating because keys need not
  // follow the nesting.
  for (bool more = true; more;) {
    more = false;
    for (const auto& [id, row] : definition.Blocks())
      if (row.parentBlockId && moving.count(row.parentBlockId) && !moving.count(id)) {
        moving.insert(id);
        more = true;
      }
  }
  CDefinitionChange change;
  for (int64_t id : moving) {
    CBlockRow row = definition.Blocks().at(id);
    for (QRect& r : row.region) r.translate(dx, dy);
    change.Update(definition.Blocks().at(id), row);
  }
  // A table's splitters move with it.
  for (const auto& [id, splitter] : definition.Splitters())
    if (moving.count(splitter.blockId)) {
      CTableSplitterRow row = splitter;
      // A vertical splitter has an x position and follows dx, a horizontal one has a y position
      // and follows dy.
      row.position += splitter.vertical ? dx : dy;
      change.Update(splitter, row);
    }
  definition.Change(change);
}

// Puts the block into a group on the same page, or with null back to the top level of the page.
// The rectangles are not changed. The block's field may change its parent along with it, in the
// same undo step.
void CTemplateBlock::MoveToGroup(ITemplateBlock* group) {
  CDefinition& definition = Live();
  int64_t target = 0;
  if (group) {
    auto* own = dynamic_cast<CTemplateBlock*>(group);
    if (!own || own->IsDeleted() || own->Row().pageTemplateId != m_row.pageTemplateId ||
        (own->Row().blockType != TBT_Group && own->Row().blockType != TBT_CheckmarkGroup))
      Qel::GenerateInternalError();
    // Not into itself or a block inside it.
    for (int64_t at = own->Row().id; at; at = definition.Blocks().at(at).parentBlockId)
      if (at == m_row.id) Qel::GenerateInternalError();
    target = own->Row().id;
  }
  if (target == m_row.parentBlockId) return;
  CDefinitionChange change;
  CBlockRow moved = m_row;
  moved.parentBlockId = target;
  // Goes behind the blocks that are in the new place now. The block itself is not among them,
  // since a move to where it lies already has ended above.
  moved.position = int(definition
                           .Members(target ? CCollectionKey{TCollection::ChildBlocks, target}
                                           : CCollectionKey{TCollection::Blocks, m_row.pageTemplateId})
                           .size());
  change.Update(m_row, moved);
  CloseGap(change, definition.Blocks(),
           definition.Members(m_row.parentBlockId ? CCollectionKey{TCollection::ChildBlocks, m_row.parentBlockId}
                                                  : CCollectionKey{TCollection::Blocks, m_row.pageTemplateId}),
           m_row.id);
  // The field follows when all its blocks now lie in the same container field (or at page level of the section).
  if (m_row.nodeId) {
    // The node that would hold the field in its new place: the field of the group or, when the
    // group has none or there is no group, the section of the page.
    const int64_t owner = target && definition.Blocks().at(target).nodeId
                              ? definition.Blocks().at(target).nodeId
                              : definition.Pages().at(m_row.pageTemplateId).sectionId;
    const int64_t ownerSection = definition.Pages().at(m_row.pageTemplateId).sectionId;
    bool all = true;
    // Asks the same for the field's other blocks, from their stored rows. The moved block is
    // passed over because its row still shows the old place.
    for (const auto& [id, row] : definition.Blocks()) {
      if (row.nodeId != m_row.nodeId || id == m_row.id) continue;
      const int64_t at = row.parentBlockId && definition.Blocks().at(row.parentBlockId).nodeId
                             ? definition.Blocks().at(row.parentBlockId).nodeId
                             : definition.Pages().at(row.pageTemplateId).sectionId;
      if (at != owner) all = false;
    }
    const CNodeRow& field = definition.Nodes().at(m_row.nodeId);
    // Instances stay with the field they repeat, and a repeated field with its instances.
    bool linked = field.linkedNodeId != 0;
    for (const auto& [id, row] : definition.Nodes())
      if (row.linkedNodeId == field.id) linked = true;
    // Owner and field can be the same node when a group's own field is involved; a field cannot
    // become its own parent.
    if (all && !linked && field.parentId != owner && owner != m_row.nodeId) {
      bool inside = false;
      // Climbs from the new owner to the top. A field that contains the owner must not be put
      // below it.
      for (int64_t at = owner; at; at = definition.Nodes().at(at).parentId)
        if (at == field.id) inside = true;
      if (!inside && (owner == ownerSection || definition.Nodes().count(owner))) {
        CNodeRow node = field;
        node.parentId = owner;
        node.position = int(definition.Members({TCollection::Nodes, owner}).size());
        change.Update(field, node);
        // A second gap closes here, among the fields; the one above was among the blocks.
        CloseGap(change, definition.Nodes(), definition.Members({TCollection::Nodes, field.parentId}), field.id);
      }
    }
  }
  definition.Change(change);
}

// Takes the block to the end of another page's top blocks, with what lies inside it. Both pages
// may belong to different sections.
void CTemplateBlock::MoveToPageTemplate(IPageTemplate* page) {
  CDefinition& definition = Live();
  auto* target = dynamic_cast<CPageTemplate*>(page);
  if (!target || target->IsDeleted() || !definition.Pages().count(target->GetId())) Qel::GenerateInternalError();
  if (target->GetId() == m_row.pageTemplateId) return;
  std::set<int64_t> moving{m_row.id};
  for (bool more = true; more;) {
    more = false;
    for (const auto& [id, row] : definition.Blocks())
      if (row.parentBlockId && moving.count(row.parentBlockId) && !moving.count(id)) {
        moving.insert(id);
        more = true;
      }
  }
  CDefinitionChange change;
  for (int64_t id : moving) {
    CBlockRow row = definition.Blocks().at(id);
    row.pageTemplateId = target->GetId();
    // The block itself leaves the group it was in and becomes a top block. The blocks inside it
    // keep their parent and their places and change the page alone.
    if (id == m_row.id) {
      row.parentBlockId = 0;
      row.position = int(definition.Members({TCollection::Blocks, target->GetId()}).size());
    }
    change.Update(definition.Blocks().at(id), row);
  }
  CloseGap(change, definition.Blocks(),
           definition.Members(m_row.parentBlockId ? CCollectionKey{TCollection::ChildBlocks, m_row.parentBlockId}
                                                  : CCollectionKey{TCollection::Blocks, m_row.pageTemplateId}),
           m_row.id);
  // A field that now lies only on pages of another section goes to that section's fields.
  if (m_row.nodeId) {
    const int64_t section = definition.Pages().at(target->GetId()).sectionId;
    const CNodeRow& field = definition.Nodes().at(m_row.nodeId);
    bool elsewhere = false;
    for (const auto& [id, row] : definition.Blocks())
      if (row.nodeId == m_row.nodeId && id != m_row.id &&
          definition.Pages().at(row.pageTemplateId).sectionId != section)
        elsewhere = true;
    // Fields inside a group or table stay with that container. A field is moved when a section is
    // its direct parent.
    if (!elsewhere && field.parentId != section && definition.Nodes().at(field.parentId).nodeType == TNT_Section) {
      CNodeRow node = field;
      node.parentId = section;
      node.position = int(definition.Members({TCollection::Nodes, section}).size());
      change.Update(field, node);
    }
  }
  definition.Change(change);
}

// ---- tables

namespace {

Qel::CRect TableBounds(CDefinition& definition, int64_t table) {
  return Qel::CRect(Bounds(definition.Blocks().at(table).region));
}

// The positions of the table's vertical splitters, in order.
std::vector<int> VerticalPositions(CDefinition& definition, int64_t table) {
  std::vector<int> positions;
  for (int64_t id : definition.Members({TCollection::VerticalSplitters, table}))
    positions.push_back(definition.Splitters().at(id).position);
  return positions;
}

// The column area that holds x, given the vertical splitter positions: from the last splitter at or left of x
// (or the table's left edge) to the first one right of it (or the right edge); a splitter at x starts the area.
Qel::CRect AreaAt(const Qel::CRect& table, const std::vector<int>& positions, int x) {
  // For a table from 0 to 300 with splitters at 100 and 200, x = 100 gives the area from 100 to
  // 200 and x = 250 that from 200 to 300. The nearest splitter on each side is kept, so the
  // positions need not be sorted.
  Qel::CRect area = table;
  for (int p : positions) {
    if (p <= x && p > area.left) area.left = p;
    if (p > x && p < area.right) area.right = p;
  }
  return area;
}

// A column block's extent changed in a change being built.
void SetColumnExtent(CDefinitionChange& change, const CBlockRow& column, int left, int right) {
  // Top and bottom stay as they are. A right edge that would lie left of the left one is put on
  // it, so the result is a column of width 0 and not a reversed rectangle.
  Qel::CRect r(Bounds(column.region));
  r.left = left;
  r.right = std::max(left, right);
  CBlockRow row = column;
  row.region = {r.Q()};
  change.Update(column, row);
}

// The way back from a column's block type to the field to create for it. Block types beyond these
// four cannot be made into a new column.
int NodeTypeOfColumnBlockType(int blockType) {
  switch (blockType) {
  case TBT_Text:
    return TNT_Text;
  case TBT_Barcode:
    return TNT_Barcode;
  case TBT_Checkmark:
    return TNT_Checkmark;
  case TBT_Picture:
    return TNT_Picture;
  default:
    Qel::GenerateInternalError();
  }
}

}  // namespace

// The bit is one of the low flag bits that mean something else on other nodes, so setting it on
// anything but a table is refused.
template <class I>
void CNodeImpl<I>::SetFixedColumns(bool fixed) {
  CDefinition& definition = this->Live();
  if (this->m_row.nodeType != TNT_Table) Qel::GenerateInternalError();
  CNodeRow row = this->m_row;
  row.flags = fixed ? row.flags | NF_FixedColumns : row.flags & ~NF_FixedColumns;
  CDefinitionChange change;
  change.Update(this->m_row, row);
  definition.Change(change);
}

// Makes this field an instance of another one or, with null, a plain field again. Its blocks and
// its name are not touched.
template <class I>
void CNodeImpl<I>::SetLinkedNode(ITemplateNode* node) {
  CDefinition& definition = this->Live();
  CNodeRow row = this->m_row;
  if (node) {
    // Only what a stored definition may hold: an instance of a field of its own kind under the same parent, which
    // is itself no instance and has none.
    if (node->IsDeleted() || node->GetDocumentTemplate().Get() != static_cast<IDocumentTemplate*>(&definition) ||
        node->GetId() == this->m_row.id || this->m_row.nodeType == TNT_Section)
      Qel::GenerateInternalError();
    const CNodeRow& target = definition.Nodes().at(node->GetId());
    if (target.linkedNodeId || target.nodeType != row.nodeType || target.parentId != row.parentId)
      Qel::GenerateInternalError();
    for (const auto& [id, other] : definition.Nodes())
      if (other.linkedNodeId == row.id) Qel::GenerateInternalError();
    // The new number is one above the highest in use, this node's own left aside: with instances 0
    // and 2 it is 3, so a gap is not filled.
    int next = 0;
    for (const auto& [id, other] : definition.Nodes())
      if (other.linkedNodeId == target.id && id != row.id) next = std::max(next, other.instanceIndex + 1);
    row.linkedNodeId = target.id;
    row.instanceIndex = next;
  } else {
    // Link and number are cleared together, since an instance number of 0 or more is what
    // HasInstanceNumber goes by.
    row.linkedNodeId = 0;
    row.instanceIndex = -1;
  }
  if (row == this->m_row) return;
  CDefinitionChange change;
  change.Update(this->m_row, row);
  definition.Change(change);
}

// The same collection object as GetChildBlocks gives, under the interface with the column methods.
// Asking a block that is no table is a fault, where GetChildBlocks would answer.
Qel::CPtr<ITableTemplateColumns> CTemplateBlock::GetColumns() {
  if (m_row.blockType != TBT_Table) Qel::GenerateInternalError();
  return Qel::CPtr<ITableTemplateColumns>(Live().Collection<CTemplateBlocks>({TCollection::ChildBlocks, m_row.id}));
}

Qel::CPtr<ITableTemplateSplitters> CTemplateBlock::GetVerticalSplitters() {
  if (m_row.blockType != TBT_Table) Qel::GenerateInternalError();
  return Qel::CPtr<ITableTemplateSplitters>(
      Live().Collection<CTableSplitters>({TCollection::VerticalSplitters, m_row.id}));
}

Qel::CPtr<ITableTemplateSplitters> CTemplateBlock::GetHorizontalSplitters() {
  if (m_row.blockType != TBT_Table) Qel::GenerateInternalError();
  return Qel::CPtr<ITableTemplateSplitters>(
      Live().Collection<CTableSplitters>({TCollection::HorizontalSplitters, m_row.id}));
}

// Checks that this collection is a table's and answers the table's key. A table that was deleted
// meanwhile is told to the user; a collection of another kind is a fault in the calling code.
int64_t CTemplateBlocks::TableId() const {
  CDefinition& definition = Live();
  if (m_key.kind != TCollection::ChildBlocks) Qel::GenerateInternalError();
  auto table = definition.Blocks().find(m_key.owner);
  if (table == definition.Blocks().end()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  if (table->second.blockType != TBT_Table) Qel::GenerateInternalError();
  return m_key.owner;
}

// The area between the splitters around x, whether or not a column fills it, so callers can show
// where a new column would go.
Qel::CRect CTemplateBlocks::GetColumnRect(int x) const {
  CDefinition& definition = Live();
  const int64_t table = TableId();
  return AreaAt(TableBounds(definition, table), VerticalPositions(definition, table), x);
}

// A column includes its left edge and not its right one. With columns from 0 to 100 and from 100
// to 200, x = 100 finds the second. Null means that the area is still free.
Qel::CPtr<ITemplateBlock> CTemplateBlocks::GetColumnAt(int x) const {
  CDefinition& definition = Live();
  TableId();
  for (int64_t id : Members()) {
    const Qel::CRect r(Bounds(definition.Blocks().at(id).region));
    if (x >= r.left && x < r.right) return Qel::CPtr<ITemplateBlock>(definition.Block(id));
  }
  return nullptr;
}

Qel::CPtr<ITemplateBlock> CTemplateBlocks::AddColumnBlock(const CNodeRow* newField, int64_t fieldId, int fieldType,
                                                          int x) {
  CDefinition& definition = Live();
  // The table is looked up again here, as the callers pass the field and x alone. A point outside
  // the table is a fault; the right edge counts as outside.
  const Qel::CRect table = TableBounds(definition, TableId());
  if (x < table.left || x >= table.right) Qel::GenerateInternalError();
  const Qel::CRect area = GetColumnRect(x);
  // One column per area: a column already there is a fault of the caller.
  if (GetColumnAt(area.left)) Qel::GenerateInternalError();
  Qel::CArray<Qel::CRect> region;
  region.Add(area);
  CDefinitionChange change;
  // The field goes in before the block that names it, and the block stays the last row, which the
  // return relies on.
  if (newField) change.Insert(*newField);
  change.Insert(NewBlockRow(BlockTypeOfNodeType(fieldType), fieldId, region));
  definition.Change(change);
  return Qel::CPtr<ITemplateBlock>(definition.Block(std::get<CRowChange<CBlockRow>>(change.rows.back()).after->id));
}

// Makes a field and its column at x. Fields of columns lie below the table's own field, so a table
// block without a field cannot take a new one.
Qel::CPtr<ITemplateBlock> CTemplateBlocks::AddNewColumn(int blockType, int x) {
  CDefinition& definition = Live();
  const int64_t table = TableId();
  const int64_t tableField = definition.Blocks().at(table).nodeId;
  if (!tableField) Qel::GenerateInternalError();
  CNodeRow node;
  node.id = definition.NewKey();
  node.definitionId = definition.GetId();
  node.nodeType = NodeTypeOfColumnBlockType(blockType);
  node.parentId = tableField;
  node.name = definition.UniqueNodeName(node.nodeType);
  node.position = int(definition.Members({TCollection::Nodes, tableField}).size());
  return AddColumnBlock(&node, node.id, node.nodeType, x);
}

// Gives a field of the table a column in this block when it has none here, for instance after its
// column was removed. A field of another parent, or one that has a column here already, is a fault
// of the caller.
Qel::CPtr<ITemplateBlock> CTemplateBlocks::FitExistingColumn(ITemplateNode* field, int x) {
  CDefinition& definition = Live();
  const int64_t table = TableId();
  if (!field || field->IsDeleted() || !definition.Nodes().count(field->GetId()) ||
      definition.Nodes().at(field->GetId()).parentId != definition.Blocks().at(table).nodeId)
    Qel::GenerateInternalError();
  for (int64_t id : Members())
    if (definition.Blocks().at(id).nodeId == field->GetId()) Qel::GenerateInternalError();
  return AddColumnBlock(nullptr, field->GetId(), field->GetNodeType(), x);
}

void CTemplateBlocks::RemoveColumn(ITemplateBlock* column) {
  // Called for its checks; the column itself is removed like any other block, and its field stays
  // in the table.
  TableId();
  RemoveBlock(column);
}

// Finds a splitter among the members, so one of another table or direction, a deleted one and one
// outside the table's extent end in an internal error.
int CTableSplitters::IndexOf(ITableTemplateSplitter* splitter) const {
  auto* own = dynamic_cast<CTableSplitter*>(splitter);
  const std::vector<int64_t>& members = Members();
  for (size_t i = 0; own && i < members.size(); ++i)
    if (members[i] == own->Row().id && !own->IsDeleted()) return int(i);
  Qel::GenerateInternalError();
}

// On a tie the first in order wins: with splitters at 100 and 200, position 150 gives the one at
// 100. The difference is taken in 64 bits, so that far apart positions do not overflow. Null means
// that there is no splitter.
Qel::CPtr<ITableTemplateSplitter> CTableSplitters::FindNearest(int position) const {
  CDefinition& definition = Live();
  int64_t best = 0;
  int64_t bestDistance = 0;
  for (int64_t id : Members()) {
    const int64_t distance = std::abs(int64_t(definition.Splitters().at(id).position) - position);
    if (!best || distance < bestDistance) {
      best = id;
      bestDistance = distance;
    }
  }
  return Qel::CPtr<ITableTemplateSplitter>(best ? definition.Splitter(best) : nullptr);
}

Qel::CPtr<ITableTemplateSplitter> CTableSplitters::GetNext(ITableTemplateSplitter* splitter) const {
  const int index = IndexOf(splitter);
  // Null after the last one; the order is that of the positions.
  return index + 1 < GetCount() ? GetAt(index + 1) : nullptr;
}

Qel::CPtr<ITableTemplateSplitter> CTableSplitters::GetPrevious(ITableTemplateSplitter* splitter) const {
  const int index = IndexOf(splitter);
  return index > 0 ? GetAt(index - 1) : nullptr;
}

// A vertical splitter set inside a column cuts it. The column keeps the left part, and the right
// part becomes a free area for another column: one from 0 to 300 cut at 100 runs from 0 to 100
// afterwards. Rows have no blocks, so a horizontal splitter changes nothing else.
Qel::CPtr<ITableTemplateSplitter> CTableSplitters::Add(int position) {
  CDefinition& definition = Live();
  const int64_t table = m_key.owner;
  if (!definition.Blocks().count(table)) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  const Qel::CRect bounds = TableBounds(definition, table);
  // Both edges are allowed, the same bounds by which Members lists splitters.
  if (Vertical() ? position < bounds.left || position > bounds.right
                 : position < bounds.top || position > bounds.bottom)
    Qel::GenerateInternalError();
  CTableSplitterRow row;
  row.id = definition.NewKey();
  row.definitionId = definition.GetId();
  row.blockId = table;
  row.vertical = Vertical();
  row.position = position;
  CDefinitionChange change;
  change.Insert(row);
  if (Vertical())
    for (int64_t id : definition.Members({TCollection::ChildBlocks, table})) {
      const CBlockRow& column = definition.Blocks().at(id);
      const Qel::CRect r(Bounds(column.region));
      // Strictly inside on both sides: a splitter on an edge of a column cuts nothing.
      if (r.left < position && position < r.right) SetColumnExtent(change, column, r.left, position);
    }
  definition.Change(change);
  return Qel::CPtr<ITableTemplateSplitter>(
      definition.Splitter(std::get<CRowChange<CTableSplitterRow>>(change.rows.front()).after->id));
}

// Joins the two areas beside a vertical splitter. With splitters at 100 and 200 in a table from 0
// to 300, taking out the one at 100 gives an area from 0 to 200: the column that ended at 100 now
// ends at 200, and the block of the column that began at 100 is deleted. The field of that column
// stays.
void CTableSplitters::Remove(ITableTemplateSplitter* splitter) {
  CDefinition& definition = Live();
  const CTableSplitterRow row = definition.Splitters().at(Members()[size_t(IndexOf(splitter))]);
  CDefinitionChange change;
  change.Delete(row);
  if (Vertical()) {
    std::vector<int> positions = VerticalPositions(definition, row.blockId);
    std::erase(positions, row.position);
    // Worked out with the splitter already left out of the list, so that it gives the area after
    // the removal.
    const Qel::CRect joined = AreaAt(TableBounds(definition, row.blockId), positions, row.position);
    const CBlockRow *left = nullptr, *right = nullptr;
    for (int64_t id : definition.Members({TCollection::ChildBlocks, row.blockId})) {
      const CBlockRow& column = definition.Blocks().at(id);
      const Qel::CRect r(Bounds(column.region));
      if (r.right == row.position && !left) left = &column;
      if (r.left == row.position && !right) right = &column;
    }
    if (left) {
      SetColumnExtent(change, *left, Bounds(left->region).left(), joined.right);
      if (right) change.Delete(*right);
    } else if (right) {
      // With no column on the left, the right one is stretched to the left edge of the joined
      // area. Its right edge is computed from the width, since QRect::right() lies one lower.
      SetColumnExtent(change, *right, joined.left, Bounds(right->region).left() + Bounds(right->region).width());
    }
  }
  definition.Change(change);
}

// The columns that touch the splitter follow it in the same change. One that ends at the old
// position gets the new one as its right edge, one that starts there as its left edge.
void CTableSplitter::SetPosition(int position) {
  CDefinition& definition = Live();
  if (position == m_row.position) return;
  const Qel::CRect bounds(Bounds(definition.Blocks().at(m_row.blockId).region));
  if (m_row.vertical ? position < bounds.left || position > bounds.right
                     : position < bounds.top || position > bounds.bottom)
    Qel::GenerateInternalError();
  CTableSplitterRow row = m_row;
  row.position = position;
  CDefinitionChange change;
  change.Update(m_row, row);
  if (m_row.vertical)
    for (int64_t id : definition.Members({TCollection::ChildBlocks, m_row.blockId})) {
      const CBlockRow& column = definition.Blocks().at(id);
      const Qel::CRect r(Bounds(column.region));
      // Moving a splitter from 100 to 120 between columns from 0 to 100 and from 100 to 200 makes
      // them 0 to 120 and 120 to 200. Columns that do not touch the old position are left alone.
      if (r.right == m_row.position)
        SetColumnExtent(change, column, r.left, position);
      else if (r.left == m_row.position)
        SetColumnExtent(change, column, position, r.right);
    }
  definition.Change(change);
}

// ---- form model

int CFormModelRoot::GetType() const { return Live().DefinitionRow().formRootType; }

Qel::CPtr<IFormModelItems> CFormModelRoot::GetChildren() {
  return Qel::CPtr<IFormModelItems>(Live().Collection<CFormModelItems>({TCollection::FormItems, 0}));
}

// Annexes alone are added by hand; the items of sections are made with their sections.
Qel::CPtr<IFormModelItem> CFormModelItems::Add(int type) {
  CDefinition& definition = Live();
  if (type != FMI_Annex) Qel::GenerateInternalError();
  CFormItemRow row;
  row.id = definition.NewKey();
  row.definitionId = definition.GetId();
  row.itemType = FMI_Annex;
  row.position = GetCount();
  CDefinitionChange change;
  change.Insert(row);
  definition.Change(change);
  return Qel::CPtr<IFormModelItem>(
      definition.FormItem(std::get<CRowChange<CFormItemRow>>(change.rows.front()).after->id));
}

// The item of a section cannot be removed here, since it would leave the section without its place
// in the form model.
void CFormModelItems::Remove(IFormModelItem* item) {
  CDefinition& definition = Live();
  auto* own = dynamic_cast<CFormModelItem*>(item);
  if (!own || own->Removed() || own->GetType() != FMI_Annex) Qel::GenerateInternalError();
  CDefinitionChange change;
  change.Delete(own->Row());
  definition.Change(change);
}

void CFormModelItems::MoveItem(IFormModelItem* item, int index) {
  CDefinition& definition = Live();
  auto* own = dynamic_cast<CFormModelItem*>(item);
  if (!own || own->Removed()) Qel::GenerateInternalError();
  CDefinitionChange change;
  // Works on the list of all items, so annexes and sections can be put in any order among each
  // other. The order of the sections themselves does not change by it.
  Reorder(change, definition.FormItems(), definition.Members(m_key), own->Row(), index);
  definition.Change(change);
}

Qel::CPtr<ISectionTemplate> CFormModelItem::GetSection() const {
  // Answers from the kept row, so an item removed together with its section still names the
  // section to those who are told of the removal.
  if (!m_definition || !m_row.sectionId) return nullptr;
  return Qel::CPtr<ISectionTemplate>(m_definition->Section(m_row.sectionId));
}

// The count of the section when the item stands for one, so that the form model and the section
// cannot show different numbers. An annex has its own.
int CFormModelItem::GetMinCount() const {
  Qel::CPtr<ISectionTemplate> section = GetSection();
  return section ? section->GetMinCount() : m_row.minCount;
}

int CFormModelItem::GetMaxCount() const {
  Qel::CPtr<ISectionTemplate> section = GetSection();
  return section ? section->GetMaxCount() : m_row.maxCount;
}

// With a section the change goes into the section's row. The item's row keeps counts for annexes.
void CFormModelItem::SetMinCount(int count) {
  if (Qel::CPtr<ISectionTemplate> section = GetSection()) return section->SetMinCount(count);
  CFormItemRow row = m_row;
  row.minCount = CheckedCount(count);
  CDefinitionChange change;
  change.Update(m_row, row);
  Live().Change(change);
}

void CFormModelItem::SetMaxCount(int count) {
  if (Qel::CPtr<ISectionTemplate> section = GetSection()) return section->SetMaxCount(count);
  CFormItemRow row = m_row;
  row.maxCount = CheckedCount(count);
  CDefinitionChange change;
  change.Update(m_row, row);
  Live().Change(change);
}

// ---- rules and registration parameters

Qel::CPtr<IRuleDef> CRuleDefs::Add(const Qel::CUnicodeString& name, const Qel::CUnicodeString& ruleType) {
  CDefinition& definition = Live();
  CRuleDefRow row;
  row.id = definition.NewKey();
  row.definitionId = definition.GetId();
  // The owner is the node whose rules these are, or 0 for the definition; it is not changed later,
  // as a rule has no way to move.
  row.ownerNodeId = m_key.owner;
  row.name = CheckedName(name);
  row.ruleType = ruleType.Q();
  row.position = GetCount();
  CDefinitionChange change;
  change.Insert(row);
  definition.Change(change);
  return Qel::CPtr<IRuleDef>(definition.Rule(std::get<CRowChange<CRuleDefRow>>(change.rows.front()).after->id));
}

void CRuleDefs::Remove(IRuleDef* rule) {
  CDefinition& definition = Live();
  auto* own = dynamic_cast<CRuleDef*>(rule);
  // A rule is removed through the collection it belongs to, so the definition's list does not take
  // away the rule of a field.
  if (!own || own->Removed() || own->Row().ownerNodeId != m_key.owner) Qel::GenerateInternalError();
  CDefinitionChange change;
  change.Delete(own->Row());
  definition.Change(change);
}

void CRuleDef::SetName(const Qel::CUnicodeString& name) {
  CRuleDefRow row = m_row;
  row.name = CheckedName(name);
  CDefinitionChange change;
  change.Update(m_row, row);
  Live().Change(change);
}

void CRuleDef::SetEnabled(bool enabled) {
  CRuleDefRow row = m_row;
  row.enabled = enabled;
  CDefinitionChange change;
  change.Update(m_row, row);
  Live().Change(change);
}

void CRuleDef::SetSettingsText(const QString& settings) {
  // Compared as text, so settings that mean the same but are written differently count as a
  // change.
  if (m_row.settings == settings) return;
  CRuleDefRow row = m_row;
  row.settings = settings;
  CDefinitionChange change;
  change.Update(m_row, row);
  Live().Change(change);
}

// Null for a rule of the definition as a whole and for a removed one.
Qel::CPtr<ITemplateNode> CRuleDef::GetOwnerNode() const {
  if (Removed() || !m_row.ownerNodeId) return nullptr;
  return Qel::CPtr<ITemplateNode>(m_definition->Node(m_row.ownerNodeId));
}

Qel::CPtr<IDocumentTemplate> CRuleDef::GetDocumentTemplate() const {
  if (Removed()) return nullptr;
  return Qel::CPtr<IDocumentTemplate>(m_definition);
}

Qel::CPtr<IRegistrationParameterDef> CRegistrationParameterDefs::Add(const Qel::CUnicodeString& name) {
  CDefinition& definition = Live();
  CRegistrationParameterRow row;
  row.id = definition.NewKey();
  row.definitionId = definition.GetId();
  row.name = CheckedName(name);
  // Appended behind the present ones. All parameters of a definition form one list without an
  // owner.
  row.position = GetCount();
  CDefinitionChange change;
  change.Insert(row);
  definition.Change(change);
  return Qel::CPtr<IRegistrationParameterDef>(
      definition.Parameter(std::get<CRowChange<CRegistrationParameterRow>>(change.rows.front()).after->id));
}

void CRegistrationParameterDefs::Remove(IRegistrationParameterDef* parameter) {
  CDefinition& definition = Live();
  auto* own = dynamic_cast<CRegistrationParameterDef*>(parameter);
  if (!own || own->Removed()) Qel::GenerateInternalError();
  CDefinitionChange change;
  change.Delete(own->Row());
  definition.Change(change);
}

void CRegistrationParameterDef::SetName(const Qel::CUnicodeString& name) {
  CRegistrationParameterRow row = m_row;
  row.name = CheckedName(name);
  CDefinitionChange change;
  change.Update(m_row, row);
  Live().Change(change);
}

// ---- forms

Qel::CPtr<IFormControl> CFormLayouts::GetSectionForm(ISectionTemplate* section) {
  // Asks for the definition before the section is looked at, because the check below compares with
  // it. A section of another definition is a fault of the caller.
  if (!m_definition) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  auto* own = dynamic_cast<CSectionNode*>(section);
  if (!own || own->Removed() || own->GetDocumentTemplate().Get() != static_cast<IDocumentTemplate*>(m_definition))
    Qel::GenerateInternalError();
  return m_definition->SectionForm(own->GetId());
}

void CSectionFormKeeper::OnFormChanged() {
  // Throwing here tells the code that altered the form that its change cannot be kept any more.
  if (!m_definition) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  m_definition->SaveSectionForm(m_sectionId);
}

}  // namespace

// Finds a part again from the values of a reference. The rows are asked before the objects,
// because the lookups also answer objects of deleted rows. A deleted part, an unknown kind and a
// reference from another project give null.
Qel::CPtr<Qel::IObject> ResolveDefinitionPart(IDocumentTemplate* definition, const QString& project, int kind,
                                              int64_t id) {
  auto* own = dynamic_cast<CDefinition*>(definition);
  if (!own || own->IsDeleted() || own->ProjectIdentifier() != project) return nullptr;
  own->EnsureLoaded();
  switch (kind) {
  case PK_TemplateNode:
    return own->Nodes().count(id) ? Qel::CPtr<Qel::IObject>(own->Node(id)) : nullptr;
  case PK_TemplateBlock:
    return own->Blocks().count(id) ? Qel::CPtr<Qel::IObject>(own->Block(id)) : nullptr;
  case PK_PageTemplate:
    return own->Pages().count(id) ? Qel::CPtr<Qel::IObject>(own->Page(id)) : nullptr;
  default:
    return nullptr;
  }
}

// Fingerprints are kept in the project's store by page and by a key that the caller chooses. They
// go past CDefinition::Change, so they make no undo step and no report.
QByteArray LoadTemplateFingerprint(IPageTemplate* pageTemplate, const QByteArray& key) {
  auto* own = dynamic_cast<CPageTemplate*>(pageTemplate);
  if (!own) Qel::GenerateInternalError();
  return own->Definition().Context()->Store().LoadFingerprint(own->GetId(), key);
}

void StoreTemplateFingerprint(IPageTemplate* pageTemplate, const QByteArray& key, const QByteArray& fingerprint) {
  auto* own = dynamic_cast<CPageTemplate*>(pageTemplate);
  if (!own) Qel::GenerateInternalError();
  own->Definition().Context()->Store().StoreFingerprint(own->GetId(), key, fingerprint);
}

// The functions from here to ExportDefinitionToFile are the public way to the list, whose class is
// private to this unit. A list of another class is an internal error.
void CheckDefinitionsReplaceable(IDocumentTemplatesDB* definitions, const QStringList& names) {
  auto* own = dynamic_cast<CDefinitionsDB*>(definitions);
  if (!own) Qel::GenerateInternalError();
  own->CheckReplaceable(names);
}

// For changes that were written to the store by something other than the list itself; the list
// then replaces and adds its objects.
void ReloadInstalledDefinitions(IDocumentTemplatesDB* definitions, const CInstalledUpdates& updates) {
  auto* own = dynamic_cast<CDefinitionsDB*>(definitions);
  if (!own) Qel::GenerateInternalError();
  own->Reload(updates);
}

Qel::CArray<Qel::CUnicodeString> ImportDefinitionsFromFile(IDocumentTemplatesDB& definitions, int kind,
                                                           const Qel::CUnicodeString& path, int flags) {
  auto* own = dynamic_cast<CDefinitionsDB*>(&definitions);
  if (!own) Qel::GenerateInternalError();
  return own->ImportFromFile(kind, path, flags);
}

// Copies a definition inside the project, with a new identity. The source has to be in the same
// list.
Qel::CPtr<IDocumentTemplate> CopyDefinition(IDocumentTemplatesDB& definitions, const Qel::CUnicodeString& name,
                                            IDocumentTemplate* source) {
  auto* own = dynamic_cast<CDefinitionsDB*>(&definitions);
  if (!own) Qel::GenerateInternalError();
  return own->AddTemplate(name, source);
}

void CheckOutDefinition(IDocumentTemplatesDB& definitions, IDocumentTemplate* definition) {
  auto* own = dynamic_cast<CDefinitionsDB*>(&definitions);
  if (!own) Qel::GenerateInternalError();
  own->CheckOutStep(definition, 0);
}

void PublishDefinition(IDocumentTemplatesDB& definitions, IDocumentTemplate* definition) {
  auto* own = dynamic_cast<CDefinitionsDB*>(&definitions);
  if (!own) Qel::GenerateInternalError();
  own->CheckOutStep(definition, 1);
}

// The definition's object is replaced by this, so the caller's pointer answers as deleted
// afterwards and the new object has to be fetched from the list.
void DiscardDefinitionChanges(IDocumentTemplatesDB& definitions, IDocumentTemplate* definition) {
  auto* own = dynamic_cast<CDefinitionsDB*>(&definitions);
  if (!own) Qel::GenerateInternalError();
  own->CheckOutStep(definition, 2);
}

void MoveDefinition(IDocumentTemplatesDB& definitions, IDocumentTemplate* definition, int index) {
  auto* own = dynamic_cast<CDefinitionsDB*>(&definitions);
  if (!own) Qel::GenerateInternalError();
  own->MoveTemplate(definition, index);
}

void ExportDefinitionToFile(IDocumentTemplatesDB& definitions, IDocumentTemplate* definition,
                            const Qel::CUnicodeString& path) {
  auto* own = dynamic_cast<CDefinitionsDB*>(&definitions);
  if (!own) Qel::GenerateInternalError();
  own->ExportToFile(definition, path);
}

// The other file's store stays open as long as this object lives, so ImportSectionFromFile can
// read from it after a section was chosen.
struct CSectionSourceFile::CData {
  QString path;
  std::unique_ptr<CSqliteProjectStore> store;
  std::vector<CSourceDefinition> definitions;
};

CSectionSourceFile::CSectionSourceFile() : m_data(std::make_unique<CData>()) {}
// Defaulted here and not in the header, because the unique_ptr needs the complete CData to destroy
// it.
CSectionSourceFile::~CSectionSourceFile() = default;
const QString& CSectionSourceFile::Path() const { return m_data->path; }
const std::vector<CSectionSourceFile::CSourceDefinition>& CSectionSourceFile::Definitions() const {
  return m_data->definitions;
}

// One set for the whole process, answered by reference, so a change of a bound holds for the calls
// that follow.
CSectionSourceFile::CLimits& CSectionSourceFile::Limits() {
  static CLimits limits;
  return limits;
}

std::unique_ptr<CSectionSourceFile> CSectionSourceFile::Open(IDocumentTemplatesDB& definitions,
                                                             const Qel::CUnicodeString& path) {
  auto* own = dynamic_cast<CDefinitionsDB*>(&definitions);
  if (!own) Qel::GenerateInternalError();
  const QString absolute = QFileInfo(path.Q()).absoluteFilePath();
  // The file is someone else's: only a regular file is opened at all (OpenForReading checks its head).
  const QFileInfo info(absolute);
  // Existence is asked first, since canonicalFilePath is empty for a file that is not there and
  // the comparison below would say nothing.
  if (!info.exists()) throw Qel::CError("ERR_EN_PROJECT_FILE_NOT_FOUND", {absolute});
  if (!info.isFile()) throw Qel::CError("ERR_EN_SECTION_SOURCE_NOT_A_FILE", {absolute});
  // Its own definitions are at hand without a file, and its file is not read beside the connection that writes it.
  if (info.canonicalFilePath() == QFileInfo(own->Context()->m_path).canonicalFilePath())
    throw Qel::CError("ERR_EN_SECTION_SOURCE_IS_OPEN_PROJECT", {absolute});
  std::unique_ptr<CSectionSourceFile> file(new CSectionSourceFile);
  file->m_data->path = absolute;
  file->m_data->store = CSqliteProjectStore::OpenForReading(absolute);
  CDefinitionStore& store = file->m_data->store->Definitions();
  const qint64 limit = Limits().sections;
  // Reads the names alone, with a bound. What the sections contain is read when one of them is
  // taken over.
  const std::vector<CDefinitionStore::CSectionName> sections = store.LoadSectionNames(limit);
  if (qint64(sections.size()) > limit) throw Qel::CError("ERR_EN_SECTION_SOURCE_TOO_BIG", {absolute});
  std::map<int64_t, std::vector<CSection>> byDefinition;
  for (const CDefinitionStore::CSectionName& section : sections)
    byDefinition[section.definitionId].push_back({section.id, Qel::CUnicodeString(section.name)});
  for (const CDefinitionListRow& row : store.LoadDefinitions()) {
    auto it = byDefinition.find(row.definition.id);
    // A definition without sections has nothing to offer and is left out of the choice.
    if (it == byDefinition.end()) continue;
    file->m_data->definitions.push_back({row.definition.id, Qel::CUnicodeString(row.named.name), it->second});
  }
  if (file->m_data->definitions.empty()) throw Qel::CError("ERR_EN_DEFINITION_FILE_EMPTY", {absolute});
  return file;
}

Qel::CPtr<ISectionTemplate> ImportSectionFromFile(IDocumentTemplate* target, CSectionSourceFile& file,
                                                  int64_t definitionId, int64_t sectionId) {
  auto* definition = dynamic_cast<CDefinition*>(target);
  if (!definition || !file.m_data->store) Qel::GenerateInternalError();
  if (definition->IsDeleted()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  CDefinitionStore& store = file.m_data->store->Definitions();
  const CSectionSourceFile::CLimits& limits = CSectionSourceFile::Limits();
  const QString& path = file.m_data->path;
  // Counted before anything is read whole.
  for (const char* table : {CNodeRow::Table, CPageTemplateRow::Table, CBlockRow::Table, CFormItemRow::Table,
                            CRuleDefRow::Table, CTableSplitterRow::Table})
    if (store.CountRows(table, definitionId) > limits.rows)
      throw Qel::CError("ERR_EN_SECTION_SOURCE_TOO_BIG", {path});
  const CDefinitionContent content = store.LoadContent(definitionId);
  std::map<int64_t, CNodeRow> nodes;
  std::map<int64_t, CPageTemplateRow> pages;
  std::map<int64_t, CBlockRow> blocks;
  std::map<int64_t, CFormItemRow> formItems;
  std::map<int64_t, CRuleDefRow> rules;
  std::map<int64_t, CTableSplitterRow> splitters;
  // Put into maps by key, as CopySection follows parents, links and pages from key to key. It is
  // the same shape that a loaded definition has.
  for (const auto& row : content.nodes) nodes[row.id] = row;
  for (const auto& row : content.pages) pages[row.id] = row;
  for (const auto& row : content.blocks) blocks[row.id] = row;
  for (const auto& row : content.formItems) formItems[row.id] = row;
  for (const auto& row : content.rules) rules[row.id] = row;
  for (const auto& row : content.splitters) splitters[row.id] = row;
  std::map<int64_t, int64_t> imageKeys;
  qint64 imageBytes = 0;
  // Pages can share an image. The first one loads it and enters its new key, and the next ones get
  // that key back, so the image is stored once.
  auto imageHere = [&](int64_t image, CDefinitionChange& change) -> int64_t {
    if (auto it = imageKeys.find(image); it != imageKeys.end()) return it->second;
    CStoredTemplateImage stored;
    // What may still be read shrinks from image to image. With 100 MB allowed in all and 70 MB
    // used, the next one may have 30 MB, or the bound for a single image if that is smaller.
    if (!store.LoadImage(image, std::min(limits.imageBytes, limits.allImageBytes - imageBytes), stored))
      throw Qel::CError("ERR_EN_SECTION_SOURCE_TOO_BIG", {path});
    imageBytes += stored.data.size();
    // Entered under a temporary key like the new rows; the page rows of the same change name it by
    // that key.
    const int64_t key = definition->NewKey();
    change.copiedImages[key] = std::move(stored);
    return imageKeys[image] = key;
  };
  const CDefinition::CSectionSource source{nodes, pages, blocks, formItems, rules, splitters, imageHere};
  // One change carries the whole section with its images, so a failure on the way leaves nothing
  // behind in the target.
  const int64_t id = definition->CopySection(source, sectionId);
  return Qel::CPtr<ISectionTemplate>(definition->Section(id));
}

Qel::CPtr<IDocumentTemplatesDB> CreateDocumentTemplatesDB(CProjectContext* context, Qel::IObject* owner) {
  // No undo step of an earlier opening can still need a replaced image. On a server the other stations' undo
  // steps still may (a station's redo would name an image gone meanwhile): images are left there.
  if (dynamic_cast<CSqliteProjectStore*>(&context->Store())) context->Store().Definitions().CollectUnusedImages();
  auto list = Qel::MakeObject<CDefinitionsDB>(context, owner);
  list->Load();
  return Qel::CPtr<IDocumentTemplatesDB>(list.Get());
}

// The messages that were gathered while the stored controls were looked through. The definition is
// loaded for this if need be; a deleted one has nothing to tell.
Qel::CArray<Qel::CUnicodeString> GetDefinitionRepairs(IDocumentTemplate* definition) {
  auto* own = dynamic_cast<CDefinition*>(definition);
  if (!own || own->IsDeleted()) return {};
  own->EnsureLoaded();
  return own->Repairs();
}

// Answers for a deleted section too, from its last row. Changing the flag of one throws.
bool IsSectionReadOnly(ISectionTemplate* section) {
  auto* own = dynamic_cast<CSectionNode*>(section);
  if (!own) Qel::GenerateInternalError();
  return own->IsReadOnly();
}

void SetSectionReadOnly(ISectionTemplate* section, bool readOnly) {
  auto* own = dynamic_cast<CSectionNode*>(section);
  if (!own) Qel::GenerateInternalError();
  own->SetReadOnly(readOnly);
}

// Sections have no marking, and their low flags must not be taken for one; anything but a field is
// an internal error.
int GetTextMarking(ITemplateNode* field) {
  auto* own = dynamic_cast<CFieldNode*>(field);
  if (!own) Qel::GenerateInternalError();
  return own->GetMarking();
}

void SetTextMarking(ITemplateNode* field, int marking) {
  auto* own = dynamic_cast<CFieldNode*>(field);
  if (!own) Qel::GenerateInternalError();
  // The values are listed one by one, so a number that belongs to no constant is refused even if
  // it lies between two of them.
  switch (marking) {
  case MT_SimpleText:
  case MT_UnderlinedText:
  case MT_TextInFrame:
  case MT_GreyBoxes:
  case MT_CharBoxSeries:
  case MT_SimpleComb:
  case MT_CombInFrame:
  case MT_PartitionedFrame:
    break;
  default:
    Qel::GenerateInternalError();
  }
  // The marking that is set already makes no undo step.
  if (own->GetMarking() != marking) own->SetMarking(marking);
}

namespace {

// The reading settings of a text, over the one record they are kept in; each setter is one change of that record.
// The field and the anchor text differ only in where the record lives and in what the kind of text allows.
class CTextRecognitionParamsBase : public ITextRecognitionParams {
public:
  // Getters read the stored record at each call and the object keeps nothing, so two objects for
  // the same field agree, and an undo shows at once.
  int GetTextType() const override { return Read().textType; }
  void SetTextType(int type) override {
    if (type < TT_Normal || type > TT_Several) Qel::GenerateInternalError();
    Edit([&](CTextRecognitionData& d) { d.textType = type; });
  }
  uint32_t GetTextTypeSet() const override { return Read().textTypeSet; }
  void SetTextTypeSet(uint32_t types) override {
    // Just known bits are stored. A bit outside the set would come back from the record as
    // something that no reader expects.
    if (types & ~kTextTypeSetBits) Qel::GenerateInternalError();
    Edit([&](CTextRecognitionData& d) { d.textTypeSet = types; });
  }
  Qel::CUnicodeString GetUserPatternFile() const override { return Qel::CUnicodeString(Read().patternFile); }
  // Checks the length of the path alone; whether the file is there is not looked at.
  void SetUserPatternFile(const Qel::CUnicodeString& path) override {
    if (path.Q().size() > kMaxPatternFilePath) Qel::GenerateInternalError();
    Edit([&](CTextRecognitionData& d) { d.patternFile = path.Q(); });
  }
  bool GetTextOption1() const override { return Read().option1; }
  void SetTextOption1(bool on) override {
    Edit([&](CTextRecognitionData& d) { d.option1 = on; });
  }
  bool GetTextOption2() const override { return Read().option2; }
  void SetTextOption2(bool on) override {
    Edit([&](CTextRecognitionData& d) { d.option2 = on; });
  }
  int GetCharacterCase() const override { return Read().letterCase; }
  void SetCharacterCase(int letterCase) override {
    if (letterCase < RC_Auto || letterCase > RC_Capital) Qel::GenerateInternalError();
    Edit([&](CTextRecognitionData& d) { d.letterCase = letterCase; });
  }
  Qel::CPtr<FormLayout::IImageProcessingParams> GetImageProcessingParams() const override {
    // Fills a value object from the record. Altering that object has no effect until it is handed
    // to SetImageProcessingParams.
    const CTextRecognitionData data = Read();
    Qel::CPtr<FormLayout::IImageProcessingParams> params =
        Qel::CreateObject<FormLayout::IImageProcessingParams>(FormLayout::ImageProcessingParamsClassName);
    params->SetPreprocessAmount(data.preprocessAmount);
    params->SetPreprocessOption1(data.preprocessOption1);
    params->SetPreprocessOption2(data.preprocessOption2);
    params->SetTextOrientation(data.orientation);
    return params;
  }
  void SetImageProcessingParams(FormLayout::IImageProcessingParams* params) override {
    if (!params) Qel::GenerateInternalError();
    // The four values are set in one edit and so make one change and one undo step. Setting them
    // one by one would make four.
    Edit([&](CTextRecognitionData& d) {
      d.preprocessAmount = params->GetPreprocessAmount();
      d.preprocessOption1 = params->GetPreprocessOption1();
      d.preprocessOption2 = params->GetPreprocessOption2();
      d.orientation = params->GetTextOrientation();
    });
  }

protected:
  // Where the record lives is left to the derived class: in the node's row for a field, in the
  // block's row for an anchor text.
  virtual CTextRecognitionData Read() const = 0;
  virtual void Write(const CTextRecognitionData& data) = 0;
  template <class F>
  void Edit(F&& change) {
    // Reads the record, alters one value in the copy and writes the whole back, so that the other
    // settings are kept.
    CTextRecognitionData data = Read();
    change(data);
    Write(data);
  }
};

// A text field's reading settings as an object; each setter is one change of the field.
class CFieldTextRecognition : public CTextRecognitionParamsBase {
public:
  explicit CFieldTextRecognition(CFieldNode* field) : m_field(field) {}
  // The marking is the exception among these settings: it lives in the flags of the field's row
  // and not in the record, so it has its own way in and out.
  int GetMarkingType() const override { return m_field->GetMarking(); }
  void SetMarkingType(int marking) override { SetTextMarking(m_field.Get(), marking); }
  int GetCellCount() const override { return Read().cellCount; }
  void SetCellCount(int count) override {
    // The cell count, like the highlighting below, is something a field has and an anchor text has
    // not, which is why both are missing from the base class.
    if (count < 0 || count > kMaxCellCount) Qel::GenerateInternalError();
    Edit([&](CTextRecognitionData& d) { d.cellCount = count; });
  }
  int GetHighlightMode() const override { return Read().highlightMode; }
  void SetHighlightMode(int mode) override {
    if (mode < HM_None || mode > MaxHighlightMode) Qel::GenerateInternalError();
    Edit([&](CTextRecognitionData& d) { d.highlightMode = mode; });
  }

private:
  CTextRecognitionData Read() const override { return m_field->ReadTextRecognition(); }
  void Write(const CTextRecognitionData& data) override { m_field->WriteTextRecognition(data); }
  Qel::CPtr<CFieldNode> m_field;
};

}  // namespace

// For an instance the record of the field it repeats is answered. The flag tells an empty record
// of a text field from a node that has no such record at all.
QString ReadFieldRecord(ITemplateNode* node, bool& readsText) {
  if (auto* links = dynamic_cast<ITemplateNodeLinks*>(node))
    if (Qel::CPtr<ITemplateNode> field = links->GetLinkedNode()) node = field.Get();
  auto* field = dynamic_cast<CFieldNode*>(node);
  readsText = field && field->IsReadAsText();
  return readsText ? field->StoredRecord() : QString();
}

// Writing through an instance changes the field that it repeats, and with it what the other
// instances show. Unlike the reader, this treats a node without text reading as a fault.
void WriteFieldRecord(ITemplateNode* node, const QString& record) {
  if (auto* links = dynamic_cast<ITemplateNodeLinks*>(node))
    if (Qel::CPtr<ITemplateNode> field = links->GetLinkedNode()) node = field.Get();
  auto* field = dynamic_cast<CFieldNode*>(node);
  if (!field || !field->IsReadAsText()) Qel::GenerateInternalError();
  field->WriteStoredRecord(record);
}

namespace {

// The image preprocessing of a field's reading as a value object.
class CImageProcessingParams : public FormLayout::IImageProcessingParams {
public:
  Qel::CUnicodeString GetClassName() const override { return FormLayout::ImageProcessingParamsClassName; }
  int GetPreprocessAmount() const override { return m_amount; }
  // Negative amounts all become -1, so -7 is kept as -1. An amount above the maximum is a fault of
  // the caller.
  void SetPreprocessAmount(int amount) override {
    if (amount > FormLayout::MaxPreprocessAmount) Qel::GenerateInternalError();
    m_amount = amount < 0 ? -1 : amount;
  }
  bool GetPreprocessOption1() const override { return m_option1; }
  void SetPreprocessOption1(bool on) override { m_option1 = on; }
  bool GetPreprocessOption2() const override { return m_option2; }
  void SetPreprocessOption2(bool on) override { m_option2 = on; }
  int GetTextOrientation() const override { return m_orientation; }
  void SetTextOrientation(int orientation) override {
    if (orientation < FormLayout::TO_Normal || orientation > FormLayout::MaxTextOrientation)
      Qel::GenerateInternalError();
    m_orientation = orientation;
  }
  void Serialize(Qel::CArchive& archive) override {
    // The version and the order of the calls are the stored form, for writing and reading alike. A
    // new member has to go behind the others and needs a higher version.
    ExchangeVersion(archive, 1);
    ExchangeInt(archive, m_amount);
    ExchangeBool(archive, m_option1);
    ExchangeBool(archive, m_option2);
    ExchangeInt(archive, m_orientation);
    // Bytes are outside input: what a setter refuses is read as the default.
    if (archive.IsLoading()) {
      // Stricter than the setter about negative numbers: -7 from an archive becomes 0 and not -1,
      // while a stored -1 is kept.
      if (m_amount < -1 || m_amount > FormLayout::MaxPreprocessAmount) m_amount = 0;
      if (m_orientation < 0 || m_orientation > FormLayout::MaxTextOrientation) m_orientation = 0;
    }
  }

private:
  int m_amount = 0;
  bool m_option1 = false;
  bool m_option2 = false;
  int m_orientation = FormLayout::TO_Normal;
};

// A static object that enters the class under its name when the program starts. CreateObject in
// the text settings above finds the class by that name.
const Qel::CObjectRegistrar<CImageProcessingParams> imageProcessingParamsRegistrar(
    FormLayout::ImageProcessingParamsClassName);

// A field's own settings as an object; each setter is one change of the field.
class CFieldNodeSettings : public ITemplateNodeSettings {
public:
  // Holds the field counted, so the object stays usable while the field is deleted and brought
  // back by an undo; in between its setters throw.
  explicit CFieldNodeSettings(CFieldNode* field) : m_field(field) {}
  Qel::CUnicodeString GetNote() const override { return Qel::CUnicodeString(Read().note); }
  void SetNote(const Qel::CUnicodeString& note) override {
    // The length is measured as given, with blanks at the ends, since a note is not trimmed.
    if (note.Q().size() > 4096) throw Qel::CError("ERR_EN_NOTE_TOO_LONG", {QString::number(4096)});
    Edit([&](CFieldSettingsData& d) { d.note = note.Q(); });
  }
  bool GetSingleValueTextOption() const override { return Read().singleValueTextOption; }
  void SetSingleValueTextOption(bool on) override {
    Edit([&](CFieldSettingsData& d) { d.singleValueTextOption = on; });
  }
  bool GetGeneralOption() const override { return Read().generalOption; }
  void SetGeneralOption(bool on) override {
    Edit([&](CFieldSettingsData& d) { d.generalOption = on; });
  }
  int GetUsageCode() const override { return Read().usageCode; }
  // The usage codes run from FUC_Recognized to FUC_Service; a code outside comes from a fault in
  // the calling code.
  void SetUsageCode(int code) override {
    if (code < FUC_Recognized || code > FUC_Service) Qel::GenerateInternalError();
    Edit([&](CFieldSettingsData& d) { d.usageCode = code; });
  }
  bool GetVerify() const override { return Read().verify; }
  void SetVerify(bool verify) override {
    Edit([&](CFieldSettingsData& d) { d.verify = verify; });
  }
  int GetGroupVerificationMode() const override { return Read().groupVerificationMode; }
  void SetGroupVerificationMode(int mode) override {
    if (mode < 0 || mode > MaxVerificationMode) Qel::GenerateInternalError();
    Edit([&](CFieldSettingsData& d) { d.groupVerificationMode = mode; });
  }
  int GetFieldVerificationMode() const override { return Read().fieldVerificationMode; }
  void SetFieldVerificationMode(int mode) override {
    if (mode < 0 || mode > MaxVerificationMode) Qel::GenerateInternalError();
    Edit([&](CFieldSettingsData& d) { d.fieldVerificationMode = mode; });
  }
  Qel::CUnicodeString GetGroupVerificationCharset() const override {
    return Qel::CUnicodeString(Read().groupVerificationCharset);
  }
  // Stores the characters sorted and each once, so "banana" becomes "abn" and two sets with the
  // same characters compare equal. The size limit applies to what is left, and an empty set is
  // refused.
  void SetGroupVerificationCharset(const Qel::CUnicodeString& charset) override {
    const QString given = charset.Q();
    std::vector<char16_t> chars;
    for (QChar c : given) chars.push_back(c.unicode());
    std::sort(chars.begin(), chars.end());
    chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
    if (chars.empty() || chars.size() > size_t(MaxVerificationCharset)) Qel::GenerateInternalError();
    QString sorted;
    for (char16_t c : chars) sorted.append(QChar(c));
    Edit([&](CFieldSettingsData& d) { d.groupVerificationCharset = sorted; });
  }
  bool GetPictureOption() const override { return Read().pictureOption; }
  void SetPictureOption(bool on) override {
    // The writer of the field settings takes fields of each type, so the restriction to pictures
    // has to be made here.
    if (m_field->GetNodeType() != TNT_Picture) Qel::GenerateInternalError();
    Edit([&](CFieldSettingsData& d) { d.pictureOption = on; });
  }

private:
  CFieldSettingsData Read() const { return m_field->ReadFieldSettings(); }
  template <class F>
  void Edit(F&& change) {
    CFieldSettingsData data = Read();
    change(data);
    m_field->WriteFieldSettings(data);
  }
  Qel::CPtr<CFieldNode> m_field;
};

}  // namespace

namespace {

// The settings of a block without field as an object; each setter is one change of the block.
class CFreeBlockSettings : public IFreeBlockSettings {
public:
  // Wraps the settings kept in the block's own row. Like the field settings it reads at each call
  // and writes the whole record with each setter.
  explicit CFreeBlockSettings(CTemplateBlock* block) : m_block(block) {}
  bool GetFirstOption() const override { return Read().firstOption; }
  void SetFirstOption(bool on) override {
    Edit([&](CFreeBlockData& d) { d.firstOption = on; });
  }
  bool GetTextCheck() const override { return Read().textCheck; }
  void SetTextCheck(bool on) override {
    Edit([&](CFreeBlockData& d) { d.textCheck = on; });
  }
  int GetAnchorType() const override { return Read().anchorType; }
  void SetAnchorType(int type) override {
    // The same bounds are used when the record is read, so a value let through here can be read
    // back.
    if (type < AT_BlackSquare || type > MaxAnchorType) Qel::GenerateInternalError();
    Edit([&](CFreeBlockData& d) { d.anchorType = type; });
  }
  Qel::CUnicodeString GetText() const override { return Qel::CUnicodeString(Read().text); }
  void SetText(const Qel::CUnicodeString& text) override {
    // The limit is the one that the reader of the record applies; a longer text would be stored
    // and then make the record unreadable.
    if (text.Q().size() > MaxBlockText) throw Qel::CError("ERR_EN_BLOCK_TEXT_TOO_LONG", {QString::number(MaxBlockText)});
    Edit([&](CFreeBlockData& d) { d.text = text.Q(); });
  }
  int GetLevel() const override { return Read().level; }
  void SetLevel(int level) override {
    if (level < 0 || level > MaxBlockLevel) Qel::GenerateInternalError();
    Edit([&](CFreeBlockData& d) { d.level = level; });
  }
  Qel::CUnicodeString GetBarcodeValue() const override { return Qel::CUnicodeString(Read().barcodeValue); }
  void SetBarcodeValue(const Qel::CUnicodeString& value) override {
    if (value.Q().size() > MaxBlockText)
      throw Qel::CError("ERR_EN_BLOCK_TEXT_TOO_LONG", {QString::number(MaxBlockText)});
    Edit([&](CFreeBlockData& d) { d.barcodeValue = value.Q(); });
  }
  bool GetBarcodeOption() const override { return Read().barcodeOption; }
  void SetBarcodeOption(bool on) override {
    Edit([&](CFreeBlockData& d) { d.barcodeOption = on; });
  }
  std::optional<CFieldLanguage> GetLanguage() const override { return Read().language; }
  void SetLanguage(const std::optional<CFieldLanguage>& language) override {
    if (m_block->GetBlockType() != TBT_StaticText) Qel::GenerateInternalError();
    // Builds the complete record first and tries to read it back before the block is changed.
    CFreeBlockData data = Read();
    data.language = language;
    // A record the reader would refuse would leave the definition damaged.
    if (!FreeBlockDataOf(PackFreeBlockData(data)))
      throw Qel::CError("ERR_EN_BLOCK_TEXT_TOO_LONG", {QString::number(64 * 1024)});
    m_block->WriteFreeBlockData(data);
  }

private:
  CFreeBlockData Read() const { return m_block->ReadFreeBlockData(); }
  template <class F>
  void Edit(F&& change) {
    CFreeBlockData data = Read();
    change(data);
    m_block->WriteFreeBlockData(data);
  }
  Qel::CPtr<CTemplateBlock> m_block;
};

}  // namespace

// Null for a block with a field, whose settings are in the field's row, and for types without such
// settings, like exclusions and pictures. The type -1 stands for an object that is no block of
// this class.
Qel::CPtr<IFreeBlockSettings> GetFreeBlockSettings(ITemplateBlock* block) {
  auto* own = dynamic_cast<CTemplateBlock*>(block);
  const int type = own ? own->GetBlockType() : -1;
  if (!own || own->Row().nodeId ||
      (type != TBT_Separator && type != TBT_Anchor && type != TBT_StaticText && type != TBT_AnchorBarcode))
    return nullptr;
  return Qel::CPtr<IFreeBlockSettings>(new CFreeBlockSettings(own));
}

// An instance leads to the field that it repeats, so its settings are those of the field. Null for
// a section and for no node at all.
Qel::CPtr<ITemplateNodeSettings> GetTemplateNodeSettings(ITemplateNode* node) {
  if (!node) return nullptr;
  if (auto* links = dynamic_cast<ITemplateNodeLinks*>(node))
    if (Qel::CPtr<ITemplateNode> field = links->GetLinkedNode()) node = field.Get();
  auto* field = dynamic_cast<CFieldNode*>(node);
  if (!field) return nullptr;
  return Qel::CPtr<ITemplateNodeSettings>(new CFieldNodeSettings(field));
}

namespace {

// The common entry of the two functions below: goes from an instance to its field and makes sure
// that it is a picture. The reference is good as long as the definition keeps the node.
CFieldNode& PictureFieldOf(ITemplateNode* node) {
  if (auto* links = dynamic_cast<ITemplateNodeLinks*>(node))
    if (Qel::CPtr<ITemplateNode> field = links->GetLinkedNode()) node = field.Get();
  auto* field = dynamic_cast<CFieldNode*>(node);
  if (!field || field->GetNodeType() != TNT_Picture) Qel::GenerateInternalError();
  return *field;
}

}  // namespace

CPictureExportSettings GetPictureExportSettings(ITemplateNode* node) {
  // The record was checked when the definition was read.
  return PictureExportOf(PictureFieldOf(node).StoredRecord()).value_or(CPictureExportSettings());
}

// Codes outside their range are a fault of the caller, while a resolution or a name pattern out of
// bounds gets a message with the bounds. A resolution of 0 passes without the range check.
void SetPictureExportSettings(ITemplateNode* node, const CPictureExportSettings& settings) {
  CFieldNode& field = PictureFieldOf(node);
  if (!IsPictureExportFormat(settings.format) || settings.colourType < 0 || settings.colourType > 2 ||
      settings.compression < 0 || settings.compression > 7 || settings.quality < 0 || settings.quality > 100)
    Qel::GenerateInternalError();
  if (settings.resolution != 0 &&
      (settings.resolution < MinPictureExportResolution || settings.resolution > MaxPictureExportResolution))
    throw Qel::CError("ERR_EN_RESOLUTION_OUT_OF_THE_RANGE", {QString::number(MinPictureExportResolution),
                                                             QString::number(MaxPictureExportResolution)});
  if (settings.fileNameTemplate.size() > MaxPictureFileNameTemplate)
    throw Qel::CError("ERR_EN_PICTURE_NAME_TOO_LONG", {QString::number(MaxPictureFileNameTemplate)});
  // Puts the picture part into the stored record and leaves the rest of that text as it is.
  field.WriteStoredRecord(WithPictureExport(field.StoredRecord(), settings));
}

namespace {

// The preprocessing a barcode's or a check mark's stored record keeps, as the pages exchange it.
template <class TData>
Qel::CPtr<FormLayout::IImageProcessingParams> PreprocessingOf(const TData& data) {
  // Works for both kinds of record because their members have the same names. The text orientation
  // has no counterpart in them and stays at its default.
  Qel::CPtr<FormLayout::IImageProcessingParams> params(new CImageProcessingParams);
  params->SetPreprocessAmount(data.preprocessAmount);
  params->SetPreprocessOption1(data.preprocessOption1);
  params->SetPreprocessOption2(data.preprocessOption2);
  return params;
}

template <class TData>
void SetPreprocessing(TData& data, FormLayout::IImageProcessingParams* params) {
  // Copies into the record in hand and writes nothing itself. The orientation of the given object
  // is not taken over, as these records have no place for it.
  if (!params) Qel::GenerateInternalError();
  data.preprocessAmount = params->GetPreprocessAmount();
  data.preprocessOption1 = params->GetPreprocessOption1();
  data.preprocessOption2 = params->GetPreprocessOption2();
}

// A barcode field's reading settings as an object; each setter is one change of the field.
class CFieldBarcodeRecognition : public IBarcodeRecognitionParams {
public:
  explicit CFieldBarcodeRecognition(CFieldNode* field) : m_field(field) {}
  uint32_t GetBarcodeTypes() const override { return Read().types; }
  void SetBarcodeTypes(uint32_t types) override {
    // Asks the module that reads the record which sets can be stored, so that setter and reader
    // agree.
    if (!IsStorableBarcodeTypeSet(types)) Qel::GenerateInternalError();
    Edit([&](CBarcodeRecognitionData& d) { d.types = types; });
  }
  int GetBarcodeOrientation() const override { return Read().orientation; }
  void SetBarcodeOrientation(int orientation) override {
    if (!IsBarcodeOrientation(orientation)) Qel::GenerateInternalError();
    Edit([&](CBarcodeRecognitionData& d) { d.orientation = orientation; });
  }
  Qel::CPtr<FormLayout::IImageProcessingParams> GetImageProcessingParams() const override {
    return PreprocessingOf(Read());
  }
  void SetImageProcessingParams(FormLayout::IImageProcessingParams* params) override {
    // The values go into the copy that Edit made, so a missing object throws before anything has
    // been written.
    Edit([&](CBarcodeRecognitionData& d) { SetPreprocessing(d, params); });
  }

private:
  CBarcodeRecognitionData Read() const { return m_field->ReadBarcodeRecognition(); }
  template <class F>
  void Edit(F&& change) {
    CBarcodeRecognitionData data = Read();
    change(data);
    m_field->WriteBarcodeRecognition(data);
  }
  Qel::CPtr<CFieldNode> m_field;
};

}  // namespace

namespace {

// A service field's source as an object; each setter is one change of the field.
class CFieldServiceSource : public IServiceFieldSource {
public:
  explicit CFieldServiceSource(CFieldNode* field) : m_field(field) {}
  int GetServiceSource() const override { return m_field->ReadServiceSource().source; }
  void SetServiceSource(int source) override {
    if (source < SS_None || source > MaxServiceSource) Qel::GenerateInternalError();
    // Reads both values and changes one: source and name are stored together, and setting the
    // source leaves the name as it was.
    CServiceSourceData data = m_field->ReadServiceSource();
    data.source = source;
    m_field->WriteServiceSource(data);
  }
  Qel::CUnicodeString GetServiceSourceName() const override {
    return Qel::CUnicodeString(m_field->ReadServiceSource().name);
  }
  void SetServiceSourceName(const Qel::CUnicodeString& name) override {
    // Blanks around the name are dropped before the length is measured. Whether something of that
    // name exists is not checked here.
    const QString trimmed = name.Q().trimmed();
    if (trimmed.size() > MaxServiceSourceName)
      throw Qel::CError("ERR_EN_SERVICE_SOURCE_NAME_TOO_LONG", {QString::number(MaxServiceSourceName)});
    CServiceSourceData data = m_field->ReadServiceSource();
    data.name = trimmed;
    m_field->WriteServiceSource(data);
  }

private:
  Qel::CPtr<CFieldNode> m_field;
};

}  // namespace

// Fields with a text value have a source, barcode fields among them. An instance leads to its
// field, and other nodes give null.
Qel::CPtr<IServiceFieldSource> GetServiceFieldSource(ITemplateNode* node) {
  if (!node) return nullptr;
  if (auto* links = dynamic_cast<ITemplateNodeLinks*>(node))
    if (Qel::CPtr<ITemplateNode> field = links->GetLinkedNode()) node = field.Get();
  auto* field = dynamic_cast<CFieldNode*>(node);
  if (!field || !field->HoldsTextValue()) return nullptr;
  return Qel::CPtr<IServiceFieldSource>(new CFieldServiceSource(field));
}

namespace {

// An anchor barcode's reading settings as an object; each setter is one change of the block.
class CBlockBarcodeRecognition : public IBarcodeRecognitionParams {
public:
  explicit CBlockBarcodeRecognition(CTemplateBlock* block) : m_block(block) {}
  uint32_t GetBarcodeTypes() const override { return m_block->ReadFreeBlockData().barcodeTypes; }
  void SetBarcodeTypes(uint32_t types) override {
    if (!IsStorableBarcodeTypeSet(types)) Qel::GenerateInternalError();
    Edit([&](CFreeBlockData& d) { d.barcodeTypes = types; });
  }
  int GetBarcodeOrientation() const override { return m_block->ReadFreeBlockData().barcodeOrientation; }
  void SetBarcodeOrientation(int orientation) override {
    if (!IsBarcodeOrientation(orientation)) Qel::GenerateInternalError();
    Edit([&](CFreeBlockData& d) { d.barcodeOrientation = orientation; });
  }
  Qel::CPtr<FormLayout::IImageProcessingParams> GetImageProcessingParams() const override {
    const CFreeBlockData data = m_block->ReadFreeBlockData();
    Qel::CPtr<FormLayout::IImageProcessingParams> params(new CImageProcessingParams);
    params->SetPreprocessAmount(data.preprocessAmount);
    params->SetPreprocessOption1(data.preprocessOption1);
    params->SetPreprocessOption2(data.preprocessOption2);
    return params;
  }
  void SetImageProcessingParams(FormLayout::IImageProcessingParams* params) override {
    if (!params) Qel::GenerateInternalError();
    Edit([&](CFreeBlockData& d) {
      d.preprocessAmount = params->GetPreprocessAmount();
      d.preprocessOption1 = params->GetPreprocessOption1();
      d.preprocessOption2 = params->GetPreprocessOption2();
    });
  }

private:
  template <class F>
  void Edit(F&& change) {
    CFreeBlockData data = m_block->ReadFreeBlockData();
    change(data);
    m_block->WriteFreeBlockData(data);
  }
  Qel::CPtr<CTemplateBlock> m_block;
};

}  // namespace

namespace {

// An anchor text's reading settings as an object; each setter is one change of the block. An anchor is plain text
// on the page: it has no marking, no cells and nothing highlighted, and asking for any is an internal error.
class CBlockTextRecognition : public CTextRecognitionParamsBase {
public:
  explicit CBlockTextRecognition(CTemplateBlock* block) : m_block(block) {}
  int GetMarkingType() const override { return MT_SimpleText; }
  void SetMarkingType(int marking) override {
    if (marking != MT_SimpleText) Qel::GenerateInternalError();
  }
  int GetCellCount() const override { return 0; }
  void SetCellCount(int count) override {
    if (count != 0) Qel::GenerateInternalError();
  }
  int GetHighlightMode() const override { return CTextRecognitionData().highlightMode; }
  void SetHighlightMode(int mode) override {
    if (mode != CTextRecognitionData().highlightMode) Qel::GenerateInternalError();
  }

private:
  CTextRecognitionData Read() const override { return m_block->ReadFreeBlockData().textReading; }
  void Write(const CTextRecognitionData& textReading) override {
    CFreeBlockData data = m_block->ReadFreeBlockData();
    data.textReading = textReading;
    // A record the reader would refuse (a long language beside a long pattern path) would leave the definition
    // damaged.
    if (!FreeBlockDataOf(PackFreeBlockData(data)))
      throw Qel::CError("ERR_EN_BLOCK_TEXT_TOO_LONG", {QString::number(64 * 1024)});
    m_block->WriteFreeBlockData(data);
  }
  Qel::CPtr<CTemplateBlock> m_block;
};

}  // namespace

// Null unless the block is a static text without a field. A text field's settings come from
// GetTextRecognitionParams instead.
Qel::CPtr<ITextRecognitionParams> GetBlockTextRecognitionParams(ITemplateBlock* block) {
  auto* own = dynamic_cast<CTemplateBlock*>(block);
  if (!own || own->Row().nodeId || own->GetBlockType() != TBT_StaticText) return nullptr;
  return Qel::CPtr<ITextRecognitionParams>(new CBlockTextRecognition(own));
}

Qel::CPtr<IBarcodeRecognitionParams> GetBlockBarcodeRecognitionParams(ITemplateBlock* block) {
  auto* own = dynamic_cast<CTemplateBlock*>(block);
  if (!own || own->Row().nodeId || own->GetBlockType() != TBT_AnchorBarcode) return nullptr;
  return Qel::CPtr<IBarcodeRecognitionParams>(new CBlockBarcodeRecognition(own));
}

// The barcode settings of a field, with an instance leading to the field that it repeats. Barcode
// blocks without a field have the function above.
Qel::CPtr<IBarcodeRecognitionParams> GetBarcodeRecognitionParams(ITemplateNode* node) {
  if (!node) return nullptr;
  if (auto* links = dynamic_cast<ITemplateNodeLinks*>(node))
    if (Qel::CPtr<ITemplateNode> field = links->GetLinkedNode()) node = field.Get();
  auto* field = dynamic_cast<CFieldNode*>(node);
  if (!field || field->GetNodeType() != TNT_Barcode) return nullptr;
  return Qel::CPtr<IBarcodeRecognitionParams>(new CFieldBarcodeRecognition(field));
}

namespace {

// Called before the record is read and altered, so a text that is too long throws while nothing
// has been changed yet.
QString CheckedCheckmarkText(const Qel::CUnicodeString& text) {
  if (text.Q().size() > MaxCheckmarkText)
    throw Qel::CError("ERR_EN_CHECKMARK_TEXT_TOO_LONG", {QString::number(MaxCheckmarkText)});
  return text.Q();
}

// A check mark's value texts and export name as an object; each setter is one change of the mark.
class CCheckmarkDataType : public ICheckmarkDataType {
public:
  explicit CCheckmarkDataType(CFieldNode* field) : m_field(field) {}
  int GetValueForm() const override { return Read().valueForm; }
  void SetValueForm(int form) override {
    // The value forms are numbered from CVF_Digits on; CheckmarkValueText turns them into the
    // texts that a mark gives.
    if (form < CVF_Digits || form > MaxCheckmarkValueForm) Qel::GenerateInternalError();
    Edit([&](CCheckmarkData& d) { d.valueForm = form; });
  }
  Qel::CUnicodeString GetCheckedText() const override { return Qel::CUnicodeString(Read().checkedText); }
  void SetCheckedText(const Qel::CUnicodeString& text) override {
    const QString checked = CheckedCheckmarkText(text);
    Edit([&](CCheckmarkData& d) { d.checkedText = checked; });
  }
  Qel::CUnicodeString GetUncheckedText() const override { return Qel::CUnicodeString(Read().uncheckedText); }
  void SetUncheckedText(const Qel::CUnicodeString& text) override {
    const QString unchecked = CheckedCheckmarkText(text);
    Edit([&](CCheckmarkData& d) { d.uncheckedText = unchecked; });
  }
  Qel::CUnicodeString GetExportName() const override { return Qel::CUnicodeString(Read().exportName); }
  void SetExportName(const Qel::CUnicodeString& name) override {
    const QString exportName = CheckedCheckmarkText(name);
    Edit([&](CCheckmarkData& d) { d.exportName = exportName; });
  }

private:
  CCheckmarkData Read() const { return m_field->ReadCheckmarkData(); }
  template <class F>
  void Edit(F&& change) {
    CCheckmarkData data = Read();
    change(data);
    m_field->WriteCheckmarkData(data);
  }
  Qel::CPtr<CFieldNode> m_field;
};

// Goes from an instance to its field and answers null for anything but a single check mark, so
// callers can test a node of unknown type with it.
CFieldNode* CheckmarkFieldOf(ITemplateNode* node) {
  if (!node) return nullptr;
  if (auto* links = dynamic_cast<ITemplateNodeLinks*>(node))
    if (Qel::CPtr<ITemplateNode> field = links->GetLinkedNode()) node = field.Get();
  auto* field = dynamic_cast<CFieldNode*>(node);
  return field && field->GetNodeType() == TNT_Checkmark ? field : nullptr;
}

// A checkmark group's value rules and texts as an object; each setter is one change of the group.
class CCheckmarkGroupDataType : public ICheckmarkGroupDataType {
public:
  explicit CCheckmarkGroupDataType(CFieldNode* group) : m_group(group) {}
  int GetMinCount() const override { return Read().minCount; }
  void SetMinCount(int count) override {
    // The least number says whether a mark has to be made at all, so 0 and 1 are the values there
    // are.
    if (count != 0 && count != 1) Qel::GenerateInternalError();
    Edit([&](CCheckmarkData& d) { d.minCount = count; });
  }
  int GetMaxCount() const override { return Read().maxCount; }
  void SetMaxCount(int count) override {
    // At least 1, since a group in which nothing may be marked would refuse each answer. It is not
    // compared with the least number, which is at most 1 and so cannot exceed it.
    if (count < 1) Qel::GenerateInternalError();
    Edit([&](CCheckmarkData& d) { d.maxCount = count; });
  }
  Qel::CUnicodeString GetEmptyText() const override { return Qel::CUnicodeString(Read().emptyText); }
  void SetEmptyText(const Qel::CUnicodeString& text) override {
    const QString empty = CheckedCheckmarkText(text);
    Edit([&](CCheckmarkData& d) { d.emptyText = empty; });
  }
  Qel::CUnicodeString GetSeveralText() const override { return Qel::CUnicodeString(Read().severalText); }
  void SetSeveralText(const Qel::CUnicodeString& text) override {
    const QString several = CheckedCheckmarkText(text);
    Edit([&](CCheckmarkData& d) { d.severalText = several; });
  }
  bool GetTreatErrorsAsWarnings() const override { return Read().warnings; }
  void SetTreatErrorsAsWarnings(bool warnings) override {
    Edit([&](CCheckmarkData& d) { d.warnings = warnings; });
  }

private:
  CCheckmarkData Read() const { return m_group->ReadCheckmarkData(); }
  template <class F>
  void Edit(F&& change) {
    CCheckmarkData data = Read();
    change(data);
    m_group->WriteCheckmarkData(data);
  }
  Qel::CPtr<CFieldNode> m_group;
};

// The counterpart of CheckmarkFieldOf for groups, with the same way from an instance to its field.
CFieldNode* CheckmarkGroupOf(ITemplateNode* node) {
  if (!node) return nullptr;
  if (auto* links = dynamic_cast<ITemplateNodeLinks*>(node))
    if (Qel::CPtr<ITemplateNode> field = links->GetLinkedNode()) node = field.Get();
  auto* group = dynamic_cast<CFieldNode*>(node);
  return group && group->GetNodeType() == TNT_CheckmarkGroup ? group : nullptr;
}

// How a check mark or group is read as an object; each setter is one change of the node.
class CCheckmarkReading : public ICheckmarkReading {
public:
  explicit CCheckmarkReading(CFieldNode* node) : m_node(node) {}
  // The type is a column of the node's row, while the type option and the preprocessing are in the
  // record; this object puts the two together.
  int GetCheckmarkType() const override { return m_node->GetCheckmarkType(); }
  void SetCheckmarkType(int type) override { m_node->SetCheckmarkType(type); }
  bool GetTypeOption() const override { return Read().typeOption; }
  void SetTypeOption(bool on) override {
    Edit([&](CCheckmarkData& d) { d.typeOption = on; });
  }
  Qel::CPtr<FormLayout::IImageProcessingParams> GetImageProcessingParams() const override {
    return PreprocessingOf(Read());
  }
  void SetImageProcessingParams(FormLayout::IImageProcessingParams* params) override {
    Edit([&](CCheckmarkData& d) { SetPreprocessing(d, params); });
  }

private:
  CCheckmarkData Read() const { return m_node->ReadCheckmarkData(); }
  template <class F>
  void Edit(F&& change) {
    CCheckmarkData data = Read();
    change(data);
    m_node->WriteCheckmarkData(data);
  }
  Qel::CPtr<CFieldNode> m_node;
};

}  // namespace

Qel::CPtr<ICheckmarkReading> GetCheckmarkReading(ITemplateNode* node) {
  // Tried as a single mark first and then as a group, because the reading settings are the same
  // for both. Other nodes give null.
  CFieldNode* field = CheckmarkFieldOf(node);
  if (!field) field = CheckmarkGroupOf(node);
  if (!field) return nullptr;
  return Qel::CPtr<ICheckmarkReading>(new CCheckmarkReading(field));
}

Qel::CPtr<ICheckmarkGroupDataType> GetCheckmarkGroupDataType(ITemplateNode* node) {
  CFieldNode* group = CheckmarkGroupOf(node);
  if (!group) return nullptr;
  return Qel::CPtr<ICheckmarkGroupDataType>(new CCheckmarkGroupDataType(group));
}

QString CheckmarkGroupValueText(ITemplateNode* node, const std::vector<bool>& checked) {
  CFieldNode* group = CheckmarkGroupOf(node);
  if (!group) Qel::GenerateInternalError();
  const CCheckmarkData data = group->ReadCheckmarkData();
  const Qel::CPtr<ITemplateNodes> marks = group->GetChildren();
  int count = 0, only = -1;
  // Counts the marks and keeps the place of the last one found. For no, yes, no the count is 1 and
  // the place is 1, so the second mark gives the value. With more than one mark the place is not
  // used.
  for (int i = 0; i < int(checked.size()); ++i)
    if (checked[size_t(i)]) count++, only = i;
  if (count == 0) return data.emptyText;
  if (count > 1) return data.severalText;
  if (!marks || only >= marks->GetCount()) Qel::GenerateInternalError();
  const Qel::CPtr<ITemplateNode> mark = marks->GetAt(only);
  const CFieldNode* field = CheckmarkFieldOf(mark.Get());
  // A mark without an export name gives its own name, so a group has a value even when nobody
  // filled in the names.
  const QString name = field ? field->ReadCheckmarkData().exportName : QString();
  return name.isEmpty() ? mark->GetName().Q() : name;
}

// Answers the key of a message, or an empty text when the count is in order. With a least and a
// greatest count of 1, no mark is too few, 2 are too many and 1 is right.
QString CheckmarkGroupCountError(ITemplateNode* node, int checkedCount) {
  CFieldNode* group = CheckmarkGroupOf(node);
  if (!group) Qel::GenerateInternalError();
  const CCheckmarkData data = group->ReadCheckmarkData();
  if (checkedCount < data.minCount) return QStringLiteral("ERR_EN_CHECKMARKS_TOO_FEW");
  if (checkedCount > data.maxCount) return QStringLiteral("ERR_EN_CHECKMARKS_TOO_MANY");
  return {};
}

Qel::CPtr<ICheckmarkDataType> GetCheckmarkDataType(ITemplateNode* node) {
  CFieldNode* field = CheckmarkFieldOf(node);
  if (!field) return nullptr;
  return Qel::CPtr<ICheckmarkDataType>(new CCheckmarkDataType(field));
}

QString CheckmarkValueText(ITemplateNode* checkmark, bool checked) {
  const CFieldNode* field = CheckmarkFieldOf(checkmark);
  // A node that is no check mark is treated like a mark with default settings and does not raise
  // an error.
  const CCheckmarkData data = field ? field->ReadCheckmarkData() : CCheckmarkData();
  switch (data.valueForm) {
  case CVF_YesNo: return checked ? QStringLiteral("Yes") : QStringLiteral("No");
  case CVF_TrueFalse: return checked ? QStringLiteral("True") : QStringLiteral("False");
  case CVF_OwnTexts: return checked ? data.checkedText : data.uncheckedText;
  // The digits serve the default form and also a number that is none of the known ones.
  default: return checked ? QStringLiteral("1") : QStringLiteral("0");
  }
}

// Null for nodes whose characters are not read, barcodes among them. For an instance the settings
// are those of the field it repeats.
Qel::CPtr<ITextRecognitionParams> GetTextRecognitionParams(ITemplateNode* node) {
  if (!node) return nullptr;
  if (auto* links = dynamic_cast<ITemplateNodeLinks*>(node))
    if (Qel::CPtr<ITemplateNode> field = links->GetLinkedNode()) node = field.Get();
  auto* field = dynamic_cast<CFieldNode*>(node);
  if (!field || !field->IsReadAsText()) return nullptr;
  return Qel::CPtr<ITextRecognitionParams>(new CFieldTextRecognition(field));
}

// The block class has the table interface for blocks of each type, so a plain cast would succeed
// on a text block too. Null here tells the caller that the block is no table.
ITableTemplateBlock* TableTemplateBlock(ITemplateBlock* block) {
  if (!block || block->GetBlockType() != TBT_Table) return nullptr;
  return dynamic_cast<CTemplateBlock*>(block);
}

// ---- page template images

void CPageTemplate::PutImage(CDefinitionChange& change, const QImage& image, QSize dpi) {
  CDefinition& definition = Live();
  // The new image is encoded in the format that the page's image has now, so an operation on the
  // pixels does not change the format.
  change.image = EncodeTemplateImage(GetImageFormat().Q(), image, dpi);
  change.imageKey = definition.NewKey();
  CPageTemplateRow row = m_row;
  row.imageId = change.imageKey;
  // The new image holds this page alone, so the frame goes back to 0 even if the old one was a
  // later page of a file with several.
  row.frame = 0;
  row.size = image.size();
  change.rows.push_back(CRowChange<CPageTemplateRow>{m_row, row});
}

namespace {

// Where a rectangle of a page of the size lies after the page image operation.
QRect TransformedTemplateRect(const QRect& r, QSize page, int transformation) {
  // On a page of 200 by 100, the rectangle at 10, 20 with width 30 and height 40 goes to 40, 10
  // with width 40 and height 30 on a clockwise turn. A counter-clockwise turn puts it at 20, 160
  // with the same size. The page passed in is the one before the operation.
  const int w = page.width(), h = page.height();
  switch (transformation) {
  case PIT_RotateClockwise:
    return QRect(h - r.top() - r.height(), r.left(), r.height(), r.width());
  case PIT_RotateCounterClockwise:
    return QRect(r.top(), w - r.left() - r.width(), r.height(), r.width());
  case PIT_RotateUpsideDown:
    return QRect(w - r.left() - r.width(), h - r.top() - r.height(), r.width(), r.height());
  case PIT_MirrorLeftRight:
    return QRect(w - r.left() - r.width(), r.top(), r.width(), r.height());
  case PIT_MirrorTopBottom:
    return QRect(r.left(), h - r.top() - r.height(), r.width(), r.height());
  default:
    return r;
  }
}

}  // namespace

void CPageTemplate::ProcessImage(int transformation) {
  CDefinition& definition = Live();
  if (transformation < PIT_RotateClockwise || transformation > PIT_MirrorTopBottom) Qel::GenerateInternalError();
  if (!m_row.imageId) return;
  const QByteArray data = GetImageData();
  const QImage image = GetImageHolder(IHK_Primary);
  // Without decoded pixels there is nothing to turn, so the operation stops before a change is
  // begun.
  if (image.isNull()) throw Qel::CError("ERR_EN_CANT_SAVE_IMAGE", {GetImageFormat().Q(), QString()});
  // Read from the old bytes, because the decoded pixels alone may not carry it. After a quarter
  // turn the horizontal and vertical values change places.
  QSize dpi = TemplateImageResolution(data, GetImageFormat().Q(), m_row.frame);
  const bool turn = transformation == PIT_RotateClockwise || transformation == PIT_RotateCounterClockwise;
  if (turn) dpi.transpose();
  CDefinitionChange change;
  PutImage(change, TransformTemplateImagePixels(image, transformation), dpi);
  // The blocks stay on what they covered.
  for (const auto& [id, block] : definition.Blocks()) {
    if (block.pageTemplateId != m_row.id) continue;
    CBlockRow moved = block;
    // Uses the size of the decoded image before the operation, which is what the stored rectangles
    // refer to.
    for (QRect& r : moved.region) r = TransformedTemplateRect(r, image.size(), transformation);
    // A rectangle that lies in the middle can come out where it was; its block then needs no
    // update.
    if (!(moved == block)) change.Update(block, moved);
  }
  // Image and blocks are in one change, so an undo turns both back together.
  definition.Change(change);
}

QSize CPageTemplate::GetResolution() const {
  if (!m_row.imageId) return {};
  // The header of the stored file is asked first. An empty size as the final answer means that the
  // resolution is not known.
  const QSize stored = TemplateImageResolution(GetImageData(), GetImageFormat().Q(), m_row.frame);
  if (stored.width() > 0 && stored.height() > 0) return stored;
  // Formats whose header the engine does not read give what the decoder finds.
  const QImage image = GetImageHolder(IHK_Primary);
  if (image.isNull() || image.dotsPerMeterX() <= 0 || image.dotsPerMeterY() <= 0) return {};
  // One dot per inch is 0.0254 times the dots per metre, so 11811 per metre give 299.9994 and,
  // rounded, 300.
  return QSize(qRound(image.dotsPerMeterX() * 0.0254), qRound(image.dotsPerMeterY() * 0.0254));
}

void CPageTemplate::SetResolution(int dpi) {
  Live();
  if (dpi < 72 || dpi > 1200) Qel::GenerateInternalError();
  // A page that has the resolution already is not encoded again, which would make an undo step
  // and, in some formats, cost quality.
  if (!m_row.imageId || GetResolution() == QSize(dpi, dpi)) return;
  const QImage image = GetImageHolder(IHK_Primary);
  if (image.isNull()) throw Qel::CError("ERR_EN_CANT_SAVE_IMAGE", {GetImageFormat().Q(), QString()});
  CDefinitionChange change;
  // The pixels stay the same and the image is stored anew with another resolution, so blocks and
  // page size need no change.
  PutImage(change, image, QSize(dpi, dpi));
  Live().Change(change);
}

// ---- page-analysis parameters

Qel::CPtr<FormLayout::IPageAnalysisParams> GetPageAnalysisParams(IDocumentTemplate* definition) {
  auto* own = dynamic_cast<CDefinition*>(definition);
  if (!own || own->IsDeleted()) Qel::GenerateInternalError();
  // A value object made from the stored text; altering it has no effect until it goes to
  // SetPageAnalysisParams.
  return PageAnalysisParamsFromText(own->DefinitionRow().pageAnalysis);
}

void SetPageAnalysisParams(IDocumentTemplate* definition, FormLayout::IPageAnalysisParams* params) {
  auto* own = dynamic_cast<CDefinition*>(definition);
  if (!own || own->IsDeleted() || !params) Qel::GenerateInternalError();
  // The parameters are compared in the form the writer gives them. The stored text is read and
  // written again for that, so a text that differs just in its form, an empty one for example,
  // counts as equal when it means the same.
  CDefinitionRow row = own->DefinitionRow();
  row.pageAnalysis = PageAnalysisParamsToText(*params);
  // Defaults stay stored as they were: an old definition reads the same either way.
  if (PageAnalysisParamsToText(*PageAnalysisParamsFromText(own->DefinitionRow().pageAnalysis)) == row.pageAnalysis)
    return;
  own->ChangeDefinitionRow(row);
}

// Gives a further interface of an object made in this unit. An object of another class is a fault
// and gives no null, so callers can use the answer without a test. The functions for blocks and
// nodes below do the same.
IPageTemplateImage* PageTemplateImage(IPageTemplate* page) {
  auto* images = dynamic_cast<IPageTemplateImage*>(page);
  if (!images) Qel::GenerateInternalError();
  return images;
}

ITemplateBlockMoves* BlockMoves(ITemplateBlock* block) {
  auto* moves = dynamic_cast<ITemplateBlockMoves*>(block);
  if (!moves) Qel::GenerateInternalError();
  return moves;
}

int64_t CDefinition::CopySectionFrom(CDefinition& source, int64_t sectionId) {
  // Brings the source's rows into memory before references to its maps are taken.
  source.EnsureLoaded();
  CSectionSource rows{source.m_nodes,     source.m_pages, source.m_blocks, source.m_formItems,
                      source.m_rules,     source.m_splitters,
                      // Pages keep showing the same stored images: both definitions live in one project store.
                      [this, &source](int64_t image, CDefinitionChange&) {
                        // The format is noted here because this definition has not met the image
                        // before and could not tell the format of its new page.
                        m_imageFormats[image] = source.ImageFormat(image);
                        return image;
                      }};
  return CopySection(rows, sectionId);
}

int64_t CDefinition::CopySection(const CSectionSource& source, int64_t sectionId) {
  EnsureLoaded();
  auto sectionRow = source.nodes.find(sectionId);
  // The key has to name a section at the top of the source. One that is missing is treated as
  // deleted since the caller chose it.
  if (sectionRow == source.nodes.end() || sectionRow->second.nodeType != TNT_Section ||
      sectionRow->second.parentId != 0)
    throw Qel::CError("ERR_EN_OBJECT_DELETED");
  // The section with everything below it, parents before children; rows of another file may name each other as
  // parents in a ring, which must not make the walk endless.
  std::multimap<int64_t, int64_t> children;
  for (const auto& [id, row] : source.nodes)
    if (row.parentId) children.emplace(row.parentId, id);
  std::vector<int64_t> nodes{sectionId};
  std::set<int64_t> taken{sectionId};
  // The list grows while it is walked: each node appends its children, which puts parents before
  // children. The set of taken keys lets a node in once.
  for (size_t i = 0; i < nodes.size(); ++i) {
    const auto [first, last] = children.equal_range(nodes[i]);
    std::vector<int64_t> below;
    for (auto it = first; it != last; ++it)
      if (taken.insert(it->second).second) below.push_back(it->second);
    // In key order, as the rows were walked before.
    std::sort(below.begin(), below.end());
    nodes.insert(nodes.end(), below.begin(), below.end());
  }
  std::map<int64_t, int64_t> nodeKeys, pageKeys, blockKeys;
  // The new keys are made for the whole list before a row is built, since a link can point to a
  // node that comes later.
  for (int64_t id : nodes) nodeKeys[id] = NewKey();
  // 0, which means no reference, for a key that is not among the copied rows.
  auto mapped = [](const std::map<int64_t, int64_t>& keys, int64_t id) {
    auto it = keys.find(id);
    return it == keys.end() ? int64_t(0) : it->second;
  };
  // Names stay unique in the definition: a taken one gets the first free number after it.
  std::set<QString> used;
  for (const auto& [id, row] : m_nodes) used.insert(row.name.toLower());
  std::map<QString, QString> renamed;  // lower-case old name → new name
  auto freeName = [&used, &renamed](const QString& name) {
    QString candidate = name;
    // With "Total" and "Total1" in use, a copied "Total" becomes "Total2". Upper and lower case
    // count as the same, and a name given here is taken for the fields that follow.
    for (int n = 1; used.count(candidate.toLower()); ++n) candidate = name + QString::number(n);
    used.insert(candidate.toLower());
    if (candidate != name) renamed[name.toLower()] = candidate;
    return candidate;
  };
  // The copy goes behind the sections that are here already.
  int topSections = 0;
  for (const auto& [id, row] : m_nodes)
    if (row.parentId == 0) ++topSections;

  CDefinitionChange change;
  for (int64_t id : nodes) {
    CNodeRow row = source.nodes.at(id);
    row.id = nodeKeys.at(id);
    row.definitionId = GetId();
    row.parentId = id == sectionId ? 0 : mapped(nodeKeys, row.parentId);
    if (id == sectionId) row.position = topSections;
    row.linkedNodeId = mapped(nodeKeys, row.linkedNodeId);
    // A field whose link led out of the copied rows becomes a plain field, and the number goes
    // with the link so that the two agree.
    if (!row.linkedNodeId) row.instanceIndex = -1;
    row.name = freeName(row.name);
    change.Insert(row);
  }
  // The section's entry in the form model, with the counts it has there, placed at the end. A
  // section has one entry, so the search stops at the first.
  for (const auto& [id, item] : source.formItems)
    if (item.sectionId == sectionId) {
      CFormItemRow row = item;
      row.id = NewKey();
      row.definitionId = GetId();
      row.sectionId = nodeKeys.at(sectionId);
      row.position = int(m_formItems.size());
      change.Insert(row);
      break;
    }
  for (const auto& [id, page] : source.pages)
    if (page.sectionId == sectionId) {
      CPageTemplateRow row = page;
      row.id = pageKeys[id] = NewKey();
      row.definitionId = GetId();
      row.sectionId = nodeKeys.at(sectionId);
      if (row.imageId) row.imageId = source.imageHere(row.imageId, change);
      // The key block is a block of the source; the copy's key field is chosen again.
      row.keyBlockId = 0;
      change.Insert(row);
    }
  // The keys are given out in a pass of their own, because a nested block can have a lower key
  // than the block around it.
  for (const auto& [id, block] : source.blocks)
    if (pageKeys.count(block.pageTemplateId)) blockKeys[id] = NewKey();
  for (const auto& [id, block] : source.blocks) {
    if (!blockKeys.count(id)) continue;
    CBlockRow row = block;
    row.id = blockKeys.at(id);
    row.definitionId = GetId();
    row.pageTemplateId = pageKeys.at(block.pageTemplateId);
    // The block around lies on the same page and was given a key in the pass above; a top block
    // has 0 and keeps it.
    row.parentBlockId = mapped(blockKeys, block.parentBlockId);
    row.nodeId = mapped(nodeKeys, block.nodeId);
    change.Insert(row);
  }
  // Splitters have no page of their own and follow the blocks they belong to.
  for (const auto& [id, splitter] : source.splitters)
    if (blockKeys.count(splitter.blockId)) {
      CTableSplitterRow row = splitter;
      row.id = NewKey();
      row.definitionId = GetId();
      row.blockId = blockKeys.at(splitter.blockId);
      change.Insert(row);
    }
  // Copies the rules of the copied nodes. Rules of the source definition as a whole have the owner
  // 0 and are not taken along.
  for (const auto& [id, rule] : source.rules)
    if (nodeKeys.count(rule.ownerNodeId)) {
      CRuleDefRow row = rule;
      row.id = NewKey();
      row.definitionId = GetId();
      row.ownerNodeId = nodeKeys.at(rule.ownerNodeId);
      // The rule's fields follow the copies that got another name, else it would check this definition's own.
      bool damaged = false;
      CRuleSettings settings =
          row.settings.isEmpty() ? CRuleSettings() : CRuleSettings::FromJson(row.settings, &damaged);
      // Settings that cannot be read are copied as they are, since writing them again would lose
      // what they hold. Without a renamed field there is nothing to adapt either.
      if (!damaged && !renamed.empty()) {
        bool changedNames = false;
        for (QString& field : settings.fields)
          if (auto it = renamed.find(field.toLower()); it != renamed.end()) {
            field = it->second;
            changedNames = true;
          }
        // The text is written anew just when a name was replaced, so that other rules keep their
        // stored text to the letter.
        if (changedNames) row.settings = settings.ToJson();
      }
      change.Insert(row);
    }
  // The section's form is arranged anew here: its controls name fields by numbers of the other definition.
  Change(change);
  // The section was the first node in the list, so the first row of the change is its row, by now
  // with the stored key.
  return std::get<CRowChange<CNodeRow>>(change.rows.front()).after->id;
}

// Both definitions have to be in the same project, as the copy goes on using the stored images. A
// section from another file goes through ImportSectionFromFile.
Qel::CPtr<ISectionTemplate> ImportSection(IDocumentTemplate* target, ISectionTemplate* source) {
  auto* definition = dynamic_cast<CDefinition*>(target);
  auto* section = dynamic_cast<CSectionNode*>(source);
  if (!definition || !section) Qel::GenerateInternalError();
  const Qel::CPtr<IDocumentTemplate> owner = section->GetDefinition();
  auto* from = dynamic_cast<CDefinition*>(owner.Get());
  if (!from || from->IsDeleted() || section->IsDeleted()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  if (!definition->SharesStoreWith(*from)) Qel::GenerateInternalError();
  const int64_t id = definition->CopySectionFrom(*from, section->GetId());
  return Qel::CPtr<ISectionTemplate>(definition->Section(id));
}

ITemplateBlocksCreation* BlockCreation(ITemplateBlocks* blocks) {
  auto* creation = dynamic_cast<ITemplateBlocksCreation*>(blocks);
  if (!creation) Qel::GenerateInternalError();
  return creation;
}

ITemplateNodeLinks* NodeLinks(ITemplateNode* node) {
  auto* links = dynamic_cast<ITemplateNodeLinks*>(node);
  if (!links) Qel::GenerateInternalError();
  return links;
}

ITemplateBlocksInstances* BlockInstances(ITemplateBlocks* blocks) {
  auto* instances = dynamic_cast<ITemplateBlocksInstances*>(blocks);
  if (!instances) Qel::GenerateInternalError();
  return instances;
}

Qel::CPtr<IRecognitionParams> GetRecognitionParams(ITemplateBlock* block) {
  if (!block) Qel::GenerateInternalError();
  const Qel::CPtr<ITemplateNode> field = block->GetField();
  return field ? NodeLinks(field.Get())->GetBlockKind() : nullptr;
}

// Fields and sections share the flag's code through a template but no common class that has it,
// hence the two casts. Anything else is an internal error.
bool IsTemplateNodeExcluded(ITemplateNode* node) {
  if (auto* field = dynamic_cast<CFieldNode*>(node)) return field->IsExcluded();
  if (auto* section = dynamic_cast<CSectionNode*>(node)) return section->IsExcluded();
  Qel::GenerateInternalError();
}

void SetTemplateNodeExcluded(ITemplateNode* node, bool excluded) {
  if (auto* field = dynamic_cast<CFieldNode*>(node))
    field->SetExcluded(excluded);
  else if (auto* section = dynamic_cast<CSectionNode*>(node))
    section->SetExcluded(excluded);
  else
    Qel::GenerateInternalError();
}

}  // namespace FormsController

// ---- flexible layout descriptions

namespace FormsController {

void CSectionNode::TakeDescription(const QString& text, const QString& source) {
  // Parses and checks the description and keeps it for a later apply. Nothing is stored, so there
  // is no undo step and no report.
  CDefinition& definition = Live();
  CFlexibleDescription description = ParseFlexibleDescription(text, source);
  // A place on a page the section does not have is refused now, while nothing is held yet.
  const size_t pages = definition.Members({TCollection::Pages, m_row.id}).size();
  for (const CFlexibleDescriptionElement& element : description.elements)
    if (element.page > 0 && size_t(element.page) > pages)
      throw Qel::CError("ERR_EN_FLEXIBLE_DESCRIPTION_NO_PAGE",
                        {Qel::CUnicodeString(source), Qel::CUnicodeString::FromInt(element.line),
                         Qel::CUnicodeString::FromInt(element.page), Qel::CUnicodeString(m_row.name)});
  // Assigned at the end, so a description that is refused leaves one that was loaded before in
  // place.
  m_loadedDescription = std::move(description);
}

void CSectionNode::LoadFlexibleDescription(const Qel::CUnicodeString& path) {
  // Asked before the file is read, so that a deleted section is reported without touching the
  // disk.
  Live();
  TakeDescription(ReadFlexibleDescriptionFile(path.Q()), path.Q());
}

void CSectionNode::LoadFlexibleDescriptionText(const Qel::CUnicodeString& text) {
  // A text without a file has no path for its messages to name, so the section's name stands in
  // that place.
  TakeDescription(text.Q(), m_row.name);
}

// A list of one, so that a single section is handled by the same code and the same checks as
// several.
void CSectionNode::ApplyFlexibleDescription() { ApplyFlexibleDescriptions({Qel::CPtr<ISectionTemplate>(this)}); }

// Puts into the change what an applied description makes of one section: a field for each element,
// found or new, a block for each that has a place, and the mark on the section itself. It reads
// the stored state and writes nothing, so several sections can share one change.
void CDefinition::AddFlexibleDescription(CDefinitionChange& change, int64_t sectionId,
                                         const CFlexibleDescription& description, std::set<QString>& taken) {
  const CNodeRow& section = m_nodes.at(sectionId);
  const std::vector<int64_t> pages = Members({TCollection::Pages, sectionId});
  // Climbs to the node without a parent, which is the section a field lies in, however deep it is
  // nested.
  const auto sectionOf = [this](int64_t id) {
    for (auto row = m_nodes.find(id); row != m_nodes.end() && row->second.parentId; row = m_nodes.find(row->second.parentId))
      id = row->second.parentId;
    return id;
  };
  const auto refuseName = [&](const CFlexibleDescriptionElement& element) {
    throw Qel::CError("ERR_EN_FLEXIBLE_DESCRIPTION_NAME_TAKEN",
                      {Qel::CUnicodeString(element.name), Qel::CUnicodeString(section.name),
                       Qel::CUnicodeString::FromInt(element.line)});
  };
  int position = int(Members({TCollection::Nodes, sectionId}).size());
  std::map<int64_t, int> blocksOnPage;
  for (const CFlexibleDescriptionElement& element : description.elements) {
    // Checked once more at this point, since pages may have been removed between loading and
    // applying.
    if (element.page > 0 && size_t(element.page) > pages.size())
      throw Qel::CError("ERR_EN_FLEXIBLE_DESCRIPTION_NO_PAGE",
                        {Qel::CUnicodeString(section.name), Qel::CUnicodeString::FromInt(element.line),
                         Qel::CUnicodeString::FromInt(element.page), Qel::CUnicodeString(section.name)});
    const QString key = element.name.toLower();
    // The set is shared by the sections of one change. It catches a name that two elements use,
    // also in different sections, which the stored rows cannot show yet.
    if (!taken.insert(key).second) refuseName(element);
    // A field of that name is taken over when it is of the kind and lies in the section; any other is the user's.
    const CNodeRow* existing = nullptr;
    for (const auto& [id, row] : m_nodes)
      if (row.name.toLower() == key) existing = &row;
    int64_t nodeId = 0;
    if (existing) {
      // Taking over a field of another type or from another section would alter something the
      // description does not speak of, so the whole apply is refused.
      if (existing->nodeType != element.nodeType || sectionOf(existing->id) != sectionId) refuseName(element);
      nodeId = existing->id;
    } else {
      CNodeRow node;
      node.id = NewKey();
      node.definitionId = GetId();
      node.parentId = sectionId;
      node.nodeType = element.nodeType;
      node.name = element.name;
      // Counts on from the stored fields in the section, as Members does not see the rows added by
      // this change. A field taken over keeps its place.
      node.position = position++;
      change.Insert(node);
      nodeId = node.id;
    }
    // An element without a page makes a field and no block.
    if (!element.page) continue;
    const int64_t page = pages[size_t(element.page - 1)];
    const CBlockRow* block = nullptr;
    if (existing)
      for (const auto& [id, row] : m_blocks)
        if (row.nodeId == nodeId && row.pageTemplateId == page) block = &row;
    // A block that the field has on that page is put to the new rectangle, so applying a
    // description again moves blocks and does not pile them up.
    if (block) {
      CBlockRow placed = *block;
      placed.region = {element.rect};
      change.Update(*block, placed);
      continue;
    }
    auto counted = blocksOnPage.find(page);
    // The stored count of the page is asked once and then carried on: on a page with 3 blocks the
    // new ones get positions 3, 4 and so on.
    if (counted == blocksOnPage.end())
      counted = blocksOnPage.emplace(page, int(Members({TCollection::Blocks, page}).size())).first;
    CBlockRow row;
    row.id = NewKey();
    row.definitionId = GetId();
    row.pageTemplateId = page;
    row.nodeId = nodeId;
    row.blockType = BlockTypeOfNodeType(element.nodeType);
    row.position = counted->second++;
    row.region = {element.rect};
    change.Insert(row);
  }
  // The section's flag and the description's data are part of the same change, so an undo takes
  // them back with the fields and blocks.
  CNodeRow marked = section;
  marked.flags |= SF_FlexibleDescription;
  marked.dataTypeParams = WithSectionDescription(section.dataTypeParams, description);
  change.Update(section, marked);
}

void ApplyFlexibleDescriptions(const Qel::CArray<Qel::CPtr<ISectionTemplate>>& sections) {
  if (sections.empty()) return;
  std::vector<CSectionNode*> nodes;
  for (const auto& section : sections) {
    auto* node = dynamic_cast<CSectionNode*>(section.Get());
    // A section named twice would be given its fields twice in one change, so it is refused as a
    // fault of the caller.
    if (!node || std::find(nodes.begin(), nodes.end(), node) != nodes.end()) Qel::GenerateInternalError();
    nodes.push_back(node);
  }
  CDefinition& definition = nodes.front()->Owner();
  CDefinitionChange change;
  std::set<QString> taken;
  for (CSectionNode* node : nodes) {
    if (&node->Owner() != &definition) Qel::GenerateInternalError();
    // The whole list has to be ready: one section without a loaded description or with the
    // read-only mark stops the apply before anything is written.
    if (!node->LoadedDescription()) throw Qel::CError("ERR_EN_FLEXIBLE_DESCRIPTION_NOT_LOADED", {node->GetName()});
    if (node->IsReadOnly()) throw Qel::CError("ERR_EN_FLEXIBLE_DESCRIPTION_READ_ONLY", {node->GetName()});
    definition.AddFlexibleDescription(change, node->GetId(), *node->LoadedDescription(), taken);
  }
  // One change for the sections together, so either they are all written or none is, and one undo
  // step takes them back.
  definition.Change(change);
  // Done after the change went through. If it throws, the descriptions stay loaded and can be
  // applied again.
  for (CSectionNode* node : nodes) node->DropLoadedDescription();
}

// ---- settings of definitions, sections and page templates

namespace {

// The functions below come through here, so a deleted definition gives them the same error, and an
// object of another class an internal one.
CDefinition& OwnDefinition(IDocumentTemplate* definition) {
  auto* own = dynamic_cast<CDefinition*>(definition);
  if (!own) Qel::GenerateInternalError();
  if (own->IsDeleted()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  return *own;
}

// Looks at the class alone and not at deletion, unlike OwnDefinition. The callers ask for that
// themselves, with IsDeleted or by way of Owner.
CSectionNode& OwnSection(ISectionTemplate* section) {
  auto* own = dynamic_cast<CSectionNode*>(section);
  if (!own) Qel::GenerateInternalError();
  return *own;
}

CPageTemplate& OwnPage(IPageTemplate* page) {
  auto* own = dynamic_cast<CPageTemplate*>(page);
  if (!own) Qel::GenerateInternalError();
  return *own;
}

}  // namespace

QString KeepDefinitionUserLanguages(const QString& into, const QString& from);

// Text that cannot be read is reported as a damaged definition. It is not replaced by defaults,
// which a later save would write over it.
CDefinitionSettings GetDefinitionSettings(IDocumentTemplate* definition) {
  CDefinition& own = OwnDefinition(definition);
  const std::optional<CDefinitionSettings> settings = DefinitionSettingsFromText(own.DefinitionRow().settings);
  if (!settings) throw Qel::CError("ERR_EN_DEFINITION_DAMAGED", {own.GetName()});
  return *settings;
}

// The raw text, for code that keeps something of its own in it beside the settings, such as the
// user languages.
QString ReadDefinitionSettingsText(IDocumentTemplate* definition) {
  return OwnDefinition(definition).DefinitionRow().settings;
}

void WriteDefinitionSettingsText(IDocumentTemplate* definition, const QString& text) {
  CDefinition& own = OwnDefinition(definition);
  CDefinitionRow row = own.DefinitionRow();
  // Equal text ends here, so writing back what was read makes no undo step.
  if (row.settings == text) return;
  row.settings = text;
  own.ChangeDefinitionRow(row);
}

Qel::CUnicodeString DefinitionNameOf(IDocumentTemplate* definition) { return OwnDefinition(definition).GetName(); }

void SetDefinitionSettings(IDocumentTemplate* definition, const CDefinitionSettings& settings) {
  CDefinition& own = OwnDefinition(definition);
  // Checks the settings as a whole before any text is made, so that just values the reader accepts
  // are stored.
  if (!AreDefinitionSettingsValid(settings))
    throw Qel::CError("ERR_EN_BAD_DEFINITION_SETTING", {own.GetName()});
  CDefinitionRow row = own.DefinitionRow();
  // The settings' text holds the definition's user languages too; they are written on their own.
  row.settings = KeepDefinitionUserLanguages(DefinitionSettingsToText(settings), row.settings);
  // Settings read the same as stored keep their stored text: an old definition changes nothing.
  const std::optional<CDefinitionSettings> stored = DefinitionSettingsFromText(own.DefinitionRow().settings);
  if (stored && *stored == settings) return;
  own.ChangeDefinitionRow(row);
}

// The root knows two types, a sequence of its items or any of them. The row is compared before it
// is written, so the present type makes no undo step.
void SetFormModelRootType(IDocumentTemplate* definition, int type) {
  CDefinition& own = OwnDefinition(definition);
  if (type != FMI_RootSequence && type != FMI_RootAny) Qel::GenerateInternalError();
  CDefinitionRow row = own.DefinitionRow();
  row.formRootType = type;
  if (row == own.DefinitionRow()) return;
  own.ChangeDefinitionRow(row);
}

// The place in the project's list, counted from 1 and not stored with the definition, so it
// changes when the list is put in another order. 0 means that the list is gone.
int GetDefinitionNumber(IDocumentTemplate* definition) {
  auto* list = dynamic_cast<IDocumentTemplatesDB*>(OwnDefinition(definition).GetDatabase().Get());
  for (int i = 0; list && i < list->GetCount(); ++i)
    if (list->GetAt(i).Get() == definition) return i + 1;
  return 0;
}

CSectionSettings GetSectionSettings(ISectionTemplate* section) {
  CSectionNode& own = OwnSection(section);
  if (own.IsDeleted()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  std::optional<CSectionSettings> settings = SectionSettingsOf(own.Row().dataTypeParams);
  if (!settings) throw Qel::CError("ERR_EN_DEFINITION_DAMAGED", {own.GetName()});
  // What the record says of a description counts while the section's flag is set. Without the flag
  // these values are cleared in the answer, and the stored record stays as it is.
  if (!own.HasFlexibleDescription()) {
    settings->descriptionName.clear();
    settings->descriptionNumber = 0;
    settings->descriptionComment.clear();
  }
  return *settings;
}

void SetSectionSettings(ISectionTemplate* section, const CSectionSettings& settings) {
  CSectionNode& own = OwnSection(section);
  // Asking for the owner first makes a deleted section throw before the note is looked at.
  CDefinition& definition = own.Owner();
  if (settings.note.size() > MaxDefinitionNoteLength)
    throw Qel::CError("ERR_EN_BAD_DEFINITION_SETTING", {own.GetName()});
  CNodeRow row = own.Row();
  row.dataTypeParams = WithSectionSettings(row.dataTypeParams, settings);
  CDefinitionChange change;
  change.Update(own.Row(), row);
  definition.Change(change);
}

// Gives up the description, the applied one and one that is loaded but not applied. The fields and
// blocks that came from it stay in the section as ordinary ones. An undo brings back the applied
// one alone, since the loaded one is not stored.
void UnloadFlexibleDescription(ISectionTemplate* section) {
  CSectionNode& own = OwnSection(section);
  CDefinition& definition = own.Owner();
  own.DropLoadedDescription();
  CNodeRow row = own.Row();
  row.flags &= ~SF_FlexibleDescription;
  row.dataTypeParams = WithoutSectionDescription(row.dataTypeParams);
  CDefinitionChange change;
  change.Update(own.Row(), row);
  definition.Change(change);
}

int GetRepeatLimit(IPageTemplate* page) { return OwnPage(page).Row().repeatLimit; }

void SetRepeatLimit(IPageTemplate* page, int limit) {
  CPageTemplate& own = OwnPage(page);
  // A page occurs at least once, so 0 is refused here, while the counts of sections may be 0.
  if (limit < 1) throw Qel::CError("ERR_EN_BAD_OCCURRENCE_COUNT", {Qel::CUnicodeString::FromInt(limit)});
  CDefinition& definition = own.Definition();
  CPageTemplateRow row = own.Row();
  row.repeatLimit = limit;
  CDefinitionChange change;
  change.Update(own.Row(), row);
  definition.Change(change);
}

Qel::CPtr<ITemplateBlock> GetKeyBlock(IPageTemplate* page) {
  CPageTemplate& own = OwnPage(page);
  // The key is tested before Definition is called, because that throws for a removed page and here
  // such a page simply has no key block.
  if (!own.Row().keyBlockId || own.IsDeleted()) return {};
  CTemplateBlock* block = own.Definition().Block(own.Row().keyBlockId);
  // A block that went, or one that lies on another page (a copy's), is no key of this page.
  if (!block || block->IsDeleted() || block->Row().pageTemplateId != own.GetId()) return {};
  return Qel::CPtr<ITemplateBlock>(block);
}

// Null takes the key away. A block has to lie on this very page, or GetKeyBlock would not answer
// it afterwards.
void SetKeyBlock(IPageTemplate* page, ITemplateBlock* block) {
  CPageTemplate& own = OwnPage(page);
  CDefinition& definition = own.Definition();
  int64_t key = 0;
  if (block) {
    auto* ownBlock = dynamic_cast<CTemplateBlock*>(block);
    if (!ownBlock || ownBlock->IsDeleted() || ownBlock->Row().pageTemplateId != own.GetId())
      Qel::GenerateInternalError();
    key = ownBlock->GetId();
  }
  CPageTemplateRow row = own.Row();
  row.keyBlockId = key;
  CDefinitionChange change;
  change.Update(own.Row(), row);
  definition.Change(change);
}

}  // namespace FormsController
