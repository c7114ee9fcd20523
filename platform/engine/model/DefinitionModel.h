/*
 * Keeps a document definition in memory as maps of stored rows, with one object handed out per row
 * and one collection per owner. Objects hold a copy of their row and a plain pointer to the
 * definition; edits go back to the definition, which stores them, records them for undo and
 * reports them. Collections cache the keys of their members and fetch them again when the
 * definition's generation number has moved. The definitions list owns the definitions and, when a
 * stored one was replaced, puts a new object in its place while the old one answers as deleted.
 * Because callers may hold parts longer than the definition, the pointers must be cleared by
 * Detach before it goes.
 */
#pragma once
// The objects of a document definition as the definition files of the engine share them: the definition and the
// definitions list, the parts of a definition (nodes, page templates, blocks, splitters, form items, rules,
// registration parameters) and their collections. Only the engine's Definition*.cpp files include it.

#include "DefinitionStore.h"
#include "EngineDefinitionCheck.h"
#include "EngineExportProfiles.h"
#include "DefinitionTestDocument.h"
#include "EngineDefinitionFiles.h"
#include "EngineDefinitionEdits.h"
#include "EngineDefinitionInstances.h"
#include "EngineDefinitionList.h"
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
namespace DefinitionModel {

// Recognition languages are kept as text: the identifiers in hexadecimal, in order, separated by commas.
constexpr int kMaxRecognitionLanguages = 32;
// A field excluded from table matching: a flag above the section flags and the marking (bits 8 to 15).
constexpr int kExcludedFlag = 0x10000;

// Writes identifiers as four hexadecimal digits each: 0x0409 and 0x0019 become "0409,0019", and an
// empty array becomes an empty text. More than 32 identifiers, a zero or a repeated one is a
// caller's error, so what is written here comes back whole from LanguagesFromText.
inline QString LanguagesToText(const Qel::CArray<uint16_t>& languages) {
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
inline Qel::CArray<uint16_t> LanguagesFromText(const QString& text) {
  // Order is kept and the first of equal entries wins. "0409,zz,0409,10000,0019" reads as 0x0409
  // and 0x0019: "zz" is not hexadecimal, the second 0409 is a repeat and 10000 does not fit in 16
  // bits.
  Qel::CArray<uint16_t> languages;
  std::set<uint16_t> seen;
  for (const QString& part : text.split(',', Qt::SkipEmptyParts)) {
    bool ok = false;
    const uint id = part.toUInt(&ok, 16);
    if (!ok || id == 0 || id > 0xffff || !seen.insert(uint16_t(id)).second) continue;
    // Reached only by a valid further identifier, so the result has at most 32 and can be given
    // back to LanguagesToText without an error.
    if (int(languages.size()) == kMaxRecognitionLanguages) break;
    languages.push_back(uint16_t(id));
  }
  return languages;
}

class CDefinition;
class CDefinitionsDB;

// The kind says what the owner number of a key means: for Nodes the parent node, for Pages the
// section, for Blocks the page, for ChildBlocks the parent block, for Rules the node and for
// splitters the table block. AllPages, FormItems and Parameters belong to the definition as a
// whole and use owner 0.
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

// Compared kind first and then owner, which lets it serve as a key of the maps and sets below. The
// kind is needed because keys of different tables may be equal: {Blocks, 7} is page 7's collection
// and {ChildBlocks, 7} is block 7's.
struct CCollectionKey {
  TCollection kind;
  int64_t owner;
  auto operator<=>(const CCollectionKey&) const = default;
};

// The rows whose update a collection reports as a change of its element, by the row's type (keys of different
// tables may be equal).
using CChangedRows = std::map<size_t, std::set<int64_t>>;

// Finds a row type's number by wrapping an empty change of that type and asking which alternative
// it became. The number follows the order of the alternatives in CAnyRowChange, so it is good for
// comparing within a running program and not for storing.
template <class T>
inline size_t TableIndex() {
  return CAnyRowChange(CRowChange<T>{}).index();
}

// Several kinds share a table: a section's pages and all pages, a page's blocks and a block's
// children, splitters of both directions. One set of changed keys for that table thus serves each
// of the collections.
inline size_t TableOf(TCollection kind) {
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
  // Only a value outside the enumeration gets here. A new kind needs its own case above, since 0
  // is also the index of a real row type and does not mean "none".
  return 0;
}

// Zero passes; only a negative number is refused, and it is named in the error. Whether a minimum
// exceeds a maximum is not looked at here.
inline int CheckedCount(int count) {
  if (count < 0) throw Qel::CError("ERR_EN_BAD_OCCURRENCE_COUNT", {Qel::CUnicodeString::FromInt(count)});
  return count;
}

// What every object of a definition has: its definition (null once the definition is gone), its row, and whether
// the row is deleted.
template <class I, class TRow>
class CDefinitionPart : public I {
public:
  // The row is copied, so getters answer from the part itself. The copy goes stale when the
  // definition's row changes, until Sync is called with the new one.
  CDefinitionPart(CDefinition* definition, const TRow& row) : m_definition(definition), m_row(row) {}
  const TRow& Row() const { return m_row; }
  // A null row marks the part as removed but leaves the last row in place, so its getters go on
  // answering the old values. A later call with a row, as when a deletion is undone, brings the
  // same object back to life for those who still hold it.
  void Sync(const TRow* row) {
    if (row) m_row = *row;
    m_removed = row == nullptr;
  }
  // For the time when the definition itself goes. Unlike a null row given to Sync, this is final:
  // a later Sync clears m_removed, but Removed still answers true because the definition pointer
  // is null.
  void Detach() {
    m_definition = nullptr;
    m_removed = true;
  }
  bool Removed() const { return m_removed || !m_definition; }

protected:
  // The definition of a part that may still be changed.
  CDefinition& Live() const {
    // A deleted row and a gone definition end in the same error for the user. Methods that change
    // something should reach the definition through here and not through m_definition, which may
    // be null.
    if (Removed()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
    return *m_definition;
  }
  // Not counted, so a part does not keep its definition alive. It stays valid only because the
  // definition detaches its parts before it is destroyed.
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
  // The flag chooses between the two fonts of one row: true is the caption's, false is the field's
  // own.
  virtual CFontRow ReadFont(bool caption) const = 0;
  virtual void WriteFont(bool caption, const CFontRow& font) = 0;
};

// The field's or its caption's font, read from and written to the node each time, so that every holder sees undo.
class CNodeFontSettings : public IFontSettings {
public:
  CNodeFontSettings(Qel::IObject* node, INodeFontStore* store, bool caption)
      : m_node(node), m_store(store), m_caption(caption) {}
  Qel::CUnicodeString GetFaceName() const override { return m_store->ReadFont(m_caption).faceName; }
  // Reads the whole font, replaces one member and writes the whole back, so size and style
  // survive. The name is trimmed before it is measured: 256 characters pass, 257 are refused with
  // nothing written, and a name of blanks is stored as an empty one.
  void SetFaceName(const Qel::CUnicodeString& faceName) override {
    CFontRow font = m_store->ReadFont(m_caption);
    font.faceName = faceName.Q().trimmed();
    if (font.faceName.size() > 256) throw Qel::CError("ERR_EN_FONT_FACE_TOO_LONG", {Qel::CUnicodeString::FromInt(256)});
    m_store->WriteFont(m_caption, font);
  }
  int GetSize() const override { return m_store->ReadFont(m_caption).size; }
  // FontSizeNotSet is let through before the range is looked at. Otherwise 1 and 1638 are the
  // outermost sizes accepted, and anything beyond them is refused before the font is read or
  // written.
  void SetSize(int size) override {
    if (size != FontSizeNotSet && (size < 1 || size > 1638))
      throw Qel::CError("ERR_EN_BAD_FONT_SIZE",
                        {Qel::CUnicodeString::FromInt(size), Qel::CUnicodeString::FromInt(1638)});
    CFontRow font = m_store->ReadFont(m_caption);
    font.size = size;
    m_store->WriteFont(m_caption, font);
  }
  int GetStyle() const override { return m_store->ReadFont(m_caption).style; }
  void SetStyle(int style) override {
    // Styles are bits that may be combined, bold with italic for one. A bit outside the three
    // known ones is a caller's error and is not stored.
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

class CNodeFormStyle : public IFormControlStyle {
public:
  // Makes both font objects at once over the same node, false for the field's font and true for
  // the caption's. Each holds a counted reference to the node, so a style or a font kept by a
  // caller keeps the node object alive as well.
  CNodeFormStyle(Qel::IObject* node, INodeFontStore* store)
      : m_font(Qel::MakeObject<CNodeFontSettings>(node, store, false)),
        m_captionFont(Qel::MakeObject<CNodeFontSettings>(node, store, true)) {}
  Qel::CPtr<IFontSettings> GetFont() override { return Qel::CPtr<IFontSettings>(m_font.Get()); }
  Qel::CPtr<IFontSettings> GetCaptionFont() override { return Qel::CPtr<IFontSettings>(m_captionFont.Get()); }

private:
  Qel::CPtr<CNodeFontSettings> m_font;
  Qel::CPtr<CNodeFontSettings> m_captionFont;
};

// The common part of fields and sections. Getters answer from the row copy, while setters pass a
// changed row to ChangeRow and so to the definition. Members of the base are written with this->
// because the base depends on the template parameter, and plain names would not be looked up in
// it.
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
  // The answer for nodes without a data type, sections among them. CFieldNode overrides it for the
  // fields whose value is a text.
  Qel::CPtr<IFieldDataTypeParams> GetDataTypeParams() override { return nullptr; }
  Qel::CArray<uint16_t> GetRecognitionLanguages() const override { return LanguagesFromText(this->m_row.languages); }
  void SetRecognitionLanguages(const Qel::CArray<uint16_t>& languages) override;
  bool IsDeleted() const override { return this->Removed(); }
  Qel::CPtr<ITemplateNode> GetLinkedNode() const override;
  // Instance numbers start at 0, so 0 is a real number and only a negative index means that the
  // node has none.
  bool HasInstanceNumber() const override { return this->m_row.instanceIndex >= 0; }
  int GetInstanceIndex() const override { return this->m_row.instanceIndex; }
  Qel::CArray<Qel::CPtr<ITemplateNode>> GetBlockCollection() const override;
  Qel::CPtr<IRecognitionParams> GetBlockKind() override { return nullptr; }
  bool IsExcluded() const { return (this->m_row.flags & kExcludedFlag) != 0; }
  void SetExcluded(bool excluded);
  bool HasFixedColumns() const override {
    // The type is asked before the bit because the low flag bits are used by each kind of node in
    // its own way. On a node that is not a table the same bit says nothing about columns.
    return this->m_row.nodeType == TNT_Table && (this->m_row.flags & NF_FixedColumns) != 0;
  }
  void SetFixedColumns(bool fixed) override;
  void SetLinkedNode(ITemplateNode* node) override;
  Qel::CUnicodeString GetTitle() const override { return this->m_row.title; }
  void SetTitle(const Qel::CUnicodeString& title) override;
  // Makes a new style object at every call. That costs no consistency, because the fonts are read
  // from the row each time: two styles of one node show the same values.
  Qel::CPtr<IFormControlStyle> GetFormStyle() override {
    return Qel::CPtr<IFormControlStyle>(Qel::MakeObject<CNodeFormStyle>(this, this).Get());
  }
  bool IsGreyed() const override { return (this->m_row.flags & kGreyedFlag) != 0; }
  void SetGreyed(bool greyed) override;
  bool IsShownOnForm() const override { return (this->m_row.flags & kOffFormFlag) == 0; }
  void SetShownOnForm(bool shown) override;
  int GetPictureImageKind() const override {
    // The stored kind counts for a picture only. Any other node answers PIK_Image, whatever its
    // row holds.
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
// The mask is 0xff00. With flags 0x10300 the marking is (0x10300 & 0xff00) >> 8 = 3, and the
// excluded flag 0x10000 stays out of it. A marking therefore has to lie between 0 and 255, or it
// would spill into the flags above.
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
    // Callers have to be ready for null: it is the answer for each type that HoldsText does not
    // list.
    if (!HoldsText()) return nullptr;
    return MakeFieldDataTypeParams(this);
  }
  CFieldDataType ReadDataType() const override {
    // The kind comes from the node's type and its data type column, and the record gives only the
    // parameters for that kind. A record that gives none for it yields the kind's defaults.
    const int kind = DataTypeKindOf(m_row.nodeType, m_row.dataType);
    // The record was checked when the definition was read.
    CFieldDataType type = UnpackDataType(m_row.dataTypeParams, kind).value_or(CFieldDataType::Defaults(kind));
    // Set again after unpacking, so that the kind of the result agrees with the row whichever of
    // the two sources the rest came from.
    type.kind = kind;
    return type;
  }
  void WriteDataType(const CFieldDataType& type) override;
  int GetMarking() const { return (m_row.flags & kMarkingMask) >> kMarkingShift; }
  void SetMarking(int marking);
  // How the characters of a text, number or date field are read.
  bool IsReadAsText() const {
    const int type = m_row.nodeType;
    return type == TNT_Text || type == TNT_Number || type == TNT_Date;
  }
  // Text recognition, data type, field, barcode, checkmark and service settings are all read from
  // the one text in dataTypeParams. A writer of one part must therefore carry the others over, or
  // they are lost. A record without this part gives default settings.
  CTextRecognitionData ReadTextRecognition() const {
    // The record was checked when the definition was read.
    return TextRecognitionOf(m_row.dataTypeParams).value_or(CTextRecognitionData());
  }
  void WriteTextRecognition(const CTextRecognitionData& data);
  // A reference into the row copy: the next Sync overwrites the text behind it. Take a copy before
  // making a change if the old record is still needed afterwards.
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
  bool HoldsTextValue() const { return HoldsText(); }
  Qel::CPtr<IRecognitionParams> GetBlockKind() override {
    // The field is its own block kind, so the pointer handed out is the same object under another
    // interface. It shares the field's lifetime and sees the field's row change.
    return Qel::CPtr<IRecognitionParams>(static_cast<IRecognitionParams*>(this));
  }
  int GetRecognitionBlockType() const override { return BlockTypeOfNodeType(m_row.nodeType); }
  Qel::CPtr<ICheckmarkSettings> GetCheckmarkSettings() override {
    // The class implements the interface for every field, so a cast would succeed on a text field
    // too. Asking here is what tells whether the settings mean anything for this node.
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
  // The pointer to member names the column to change, which lets the second and the third setting
  // go through the same method.
  void SetSecondSetting(int value) override { ChangeSetting(&CNodeRow::checkmarkSecond, value); }
  int GetThirdSetting() const override { return m_row.checkmarkThird; }
  void SetThirdSetting(int value) override { ChangeSetting(&CNodeRow::checkmarkThird, value); }

private:
  void ChangeSetting(int CNodeRow::*setting, int value);
  bool HoldsText() const {
    // The three types of IsReadAsText and the barcode as well. A barcode's value is a text and has
    // a data type, but IsReadAsText answers false for it.
    const int type = m_row.nodeType;
    return type == TNT_Text || type == TNT_Number || type == TNT_Date || type == TNT_Barcode;
  }
};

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
  bool IsReadOnly() const { return (m_row.flags & SF_ReadOnly) != 0; }
  void SetReadOnly(bool readOnly) { SetFlag(SF_ReadOnly, readOnly); }
  bool HasFlexibleDescription() const override { return (m_row.flags & SF_FlexibleDescription) != 0; }
  void LoadFlexibleDescription(const Qel::CUnicodeString& path) override;
  void LoadFlexibleDescriptionText(const Qel::CUnicodeString& text) override;
  void ApplyFlexibleDescription() override;
  // The description loaded and not applied yet.
  const std::optional<CFlexibleDescription>& LoadedDescription() const { return m_loadedDescription; }
  void DropLoadedDescription() { m_loadedDescription.reset(); }
  // Opens Live to code outside the class, with the same rule: it throws when the section is
  // deleted, so the definition that comes back may be changed.
  CDefinition& Owner() const { return Live(); }

private:
  void SetFlag(int flag, bool value);
  void TakeDescription(const QString& text, const QString& source);
  // Empty when nothing waits to be applied. It lies beside the row and not in it, so Sync leaves
  // it untouched when the section's row changes between loading and applying.
  std::optional<CFlexibleDescription> m_loadedDescription;
};

// The row holds the facts about the page, such as its size and section, while the image data is
// got separately. The size can thus be asked for without reading an image.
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
  CDefinition& Definition() const { return Live(); }
  void ProcessImage(int transformation) override;
  QSize GetResolution() const override;
  void SetResolution(int dpi) override;

private:
  // The page's new image in one change, the blocks' rows changed as the caller asks.
  void PutImage(CDefinitionChange& change, const QImage& image, QSize dpi);
};

// One class for blocks lying on a page and blocks lying in another block, a group's or a table's.
// Which of them it is follows from the row's parentBlockId, and the collection it is a member of
// follows from that too.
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
  Qel::CArray<Qel::CRect> GetRegion() const override;
  void SetRegion(const Qel::CArray<Qel::CRect>& region) override;
  void MoveBy(int dx, int dy) override;
  void MoveToGroup(ITemplateBlock* group) override;
  void MoveToPageTemplate(IPageTemplate* page) override;
  bool IsDeleted() const override { return Removed(); }
  // Settings of a block come from the text in the row's params. A record that holds no such
  // settings reads as the defaults, so the caller needs no check of its own.
  CFreeBlockData ReadFreeBlockData() const {
    // The record was checked when the definition was read.
    return FreeBlockDataOf(m_row.params).value_or(CFreeBlockData());
  }
  void WriteFreeBlockData(const CFreeBlockData& data);
};

// Used for both directions. The row's vertical flag decides which of the table's two splitter
// collections it belongs to, and the object itself does not offer it.
class CTableSplitter : public CDefinitionPart<ITableTemplateSplitter, CTableSplitterRow> {
public:
  using CDefinitionPart::CDefinitionPart;
  int GetPosition() const override { return m_row.position; }
  void SetPosition(int position) override;
  bool IsDeleted() const override { return Removed(); }
};

class CFormModelItem : public CDefinitionPart<IFormModelItem, CFormItemRow> {
public:
  using CDefinitionPart::CDefinitionPart;
  int GetType() const override { return m_row.itemType; }
  // Items are leaves. Of the two classes of the form model only CFormModelRoot has children, so
  // code that walks the model must expect null here.
  Qel::CPtr<IFormModelItems> GetChildren() override { return nullptr; }
  Qel::CPtr<ISectionTemplate> GetSection() const override;
  int GetMinCount() const override;
  void SetMinCount(int count) override;
  int GetMaxCount() const override;
  void SetMaxCount(int count) override;
};

// Has no row of its own: it is the form model and at the same time the model's top item, which is
// why GetRoot answers the object itself. Without a row there is nothing to be deleted, and its
// Live looks at the definition pointer alone.
class CFormModelRoot : public IFormModelItem, public IFormModelDef {
public:
  explicit CFormModelRoot(CDefinition* definition) : m_definition(definition) {}
  int GetType() const override;
  Qel::CPtr<IFormModelItems> GetChildren() override;
  Qel::CPtr<ISectionTemplate> GetSection() const override { return nullptr; }
  // The root occurs exactly once, so both limits are 1, and setting either of them is a caller's
  // error and not a refused value.
  int GetMinCount() const override { return 1; }
  void SetMinCount(int) override { Qel::GenerateInternalError(); }
  int GetMaxCount() const override { return 1; }
  void SetMaxCount(int) override { Qel::GenerateInternalError(); }
  Qel::CPtr<IFormModelItem> GetRoot() override { return Qel::CPtr<IFormModelItem>(this); }
  void Detach() { m_definition = nullptr; }

private:
  CDefinition& Live() const {
    if (!m_definition) throw Qel::CError("ERR_EN_OBJECT_DELETED");
    return *m_definition;
  }
  CDefinition* m_definition;
};

class CRuleDef : public CDefinitionPart<IRuleDef, CRuleDefRow> {
public:
  using CDefinitionPart::CDefinitionPart;
  Qel::CUnicodeString GetName() const override { return m_row.name; }
  void SetName(const Qel::CUnicodeString& name) override;
  // The icon tells an enabled rule (0) from a disabled one (1). It does not depend on the rule's
  // type.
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
  // What the definition can do with a collection without knowing the type of its elements: ask
  // whether anyone listens, report a change and cut it loose.
  virtual ~CCollectionBase() = default;
  virtual bool HasSinks() const = 0;
  // The keys of the members before and after the change, both in position order, and the keys of
  // rows that were updated in the table. The collection works out from them what was added,
  // removed or changed.
  virtual void Fire(const std::vector<int64_t>& before, const std::vector<int64_t>& after,
                    const std::set<int64_t>& changed) = 0;
  virtual void Detach() = 0;
};

template <class I, class TBase>
class CRowCollection : public TBase, public CCollectionBase {
public:
  // Fetches nothing. The keys are got at the first call of Members, so a collection that is made
  // and never asked costs no search through the rows.
  CRowCollection(CDefinition* definition, CCollectionKey key) : m_definition(definition), m_key(key) {}
  void Advise(ICollectionNotifySink<I>* sink, int flags) override;
  void Unadvise(ICollectionNotifySink<I>* sink) override { m_notifier.Unadvise(sink); }
  int GetCount() const override { return int(Members().size()); }
  Qel::CPtr<I> GetAt(int index) const override;
  bool HasSinks() const override { return m_notifier.HasSinks(); }
  void Fire(const std::vector<int64_t>& before, const std::vector<int64_t>& after,
            const std::set<int64_t>& changed) override;
  // The sinks are dropped along with the definition, so they hear nothing more from here.
  // Afterwards GetCount answers 0, while calls that go through Live throw.
  void Detach() override {
    m_definition = nullptr;
    m_notifier.Clear();
  }

protected:
  const std::vector<int64_t>& Members() const;
  CDefinition& Live() const {
    // Only the pointer is tested. A collection has no row that could be deleted under it, so the
    // end of the definition is the one case to catch.
    if (!m_definition) throw Qel::CError("ERR_EN_OBJECT_DELETED");
    return *m_definition;
  }
  CDefinition* m_definition;
  CCollectionKey m_key;
  CCollectionNotifier<I> m_notifier;
  // Mutable because asking for the count or an element is const for the caller but may have to
  // refresh the cached keys.
  mutable std::vector<int64_t> m_members;
  // A definition's generation starts at 1, so this 0 matches none and makes the first call of
  // Members fetch the keys.
  mutable uint64_t m_generation = 0;
};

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

class CPageTemplates : public CRowCollection<IPageTemplate, IPageTemplates> {
public:
  using CRowCollection::CRowCollection;
  Qel::CPtr<ISectionTemplate> GetSection() const override;
  Qel::CPtr<IPageTemplate> AddNew(const Qel::CUnicodeString& imagePath) override;
  void InsertAt(IPageTemplate* page, int index) override;
  void RemovePage(IPageTemplate* page) override;
};

// One class stands for a page's blocks, a block's children and a table's columns; the key's kind
// and owner tell them apart. The column methods are therefore there on collections that have no
// columns, and TableId is what tells a real table.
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
  Qel::CPtr<ITemplateBlock> AddColumnBlock(const CNodeRow* newField, int64_t fieldId, int fieldType, int x);
  CBlockRow NewBlockRow(int blockType, int64_t nodeId, const Qel::CArray<Qel::CRect>& region);
  int64_t PageId() const;
};

class CTableSplitters : public CRowCollection<ITableTemplateSplitter, ITableTemplateSplitters> {
public:
  using CRowCollection::CRowCollection;
  Qel::CPtr<ITableTemplateSplitter> FindNearest(int position) const override;
  Qel::CPtr<ITableTemplateSplitter> GetNext(ITableTemplateSplitter* splitter) const override;
  Qel::CPtr<ITableTemplateSplitter> GetPrevious(ITableTemplateSplitter* splitter) const override;
  Qel::CPtr<ITableTemplateSplitter> Add(int position) override;
  void Remove(ITableTemplateSplitter* splitter) override;

private:
  // The two directions of one table are two collections with the same owner and different kinds.
  // The direction is fixed when the collection is made, so a splitter cannot pass from one to the
  // other by a change of position.
  bool Vertical() const { return m_key.kind == TCollection::VerticalSplitters; }
  int IndexOf(ITableTemplateSplitter* splitter) const;
};

class CFormModelItems : public CRowCollection<IFormModelItem, IFormModelItems> {
public:
  using CRowCollection::CRowCollection;
  Qel::CPtr<IFormModelItem> Add(int type) override;
  void Remove(IFormModelItem* item) override;
  void MoveItem(IFormModelItem* item, int index) override;
};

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

class CFormLayouts : public IFormLayouts {
public:
  explicit CFormLayouts(CDefinition* definition) : m_definition(definition) {}
  Qel::CPtr<IFormControl> GetSectionForm(ISectionTemplate* section) override;
  // A caller may keep the layouts longer than the definition. Clearing the pointer is what tells
  // them that there is no definition left to ask.
  void Detach() { m_definition = nullptr; }

private:
  CDefinition* m_definition;
};

// Stores a section's form after each change of its controls.
class CSectionFormKeeper : public CFormKeeper {
public:
  CSectionFormKeeper(CDefinition* definition, int64_t sectionId) : m_definition(definition), m_sectionId(sectionId) {}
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
  // Takes only what the list row gives: name, identity and the definition's own row. The maps of
  // nodes, pages and blocks start empty, so EnsureLoaded has to come before they are relied on.
  CDefinition(CDefinitionsDB* db, CProjectContext* context, const CDefinitionListRow& row)
      : m_db(db), m_context(context), m_named(row.named), m_row(row.definition) {}
  // Parts, collections and forms are counted objects that others may still hold, and they point
  // back here with plain pointers. Those have to be cleared before the memory goes.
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
  // Works on a copy, and m_row itself is not touched here. The copy becomes the definition's row
  // only through ChangeDefinitionRow, which is the way of the other setters of this row too.
  void SetDisabled(bool disabled) override {
    CDefinitionRow row = m_row;
    row.disabled = disabled;
    ChangeDefinitionRow(row);
  }
  Qel::CArray<uint16_t> GetRecognitionLanguages() const override { return LanguagesFromText(m_row.languages); }
  void SetRecognitionLanguages(const Qel::CArray<uint16_t>& languages) override {
    CDefinitionRow row = m_row;
    // A zero, a repeat or too many languages raises an error here, before ChangeDefinitionRow is
    // reached, so the stored languages stay as they were.
    row.languages = LanguagesToText(languages);
    ChangeDefinitionRow(row);
  }
  // Owner 0 stands for no parent: these are the nodes at the top, and each node hands out its own
  // children through GetChildNodes.
  Qel::CPtr<ITemplateNodes> GetTemplateNodes() override { return Collection<CTemplateNodes>({TCollection::Nodes, 0}); }
  Qel::CPtr<IFormModelDef> GetFormModel() override;
  // Owner 0 asks for the rules of the definition itself. Rules that belong to a node are filed
  // under that node's key and do not show up here.
  Qel::CPtr<IRuleDefs> GetRuleDefs() override { return Collection<CRuleDefs>({TCollection::Rules, 0}); }
  Qel::CPtr<IRegistrationParameterDefs> GetRegistrationParameterDefs() override {
    return Collection<CRegistrationParameterDefs>({TCollection::Parameters, 0});
  }
  Qel::CPtr<IFormLayouts> GetFormLayouts() override;
  Qel::CPtr<IDocument> GetTestDocument() override;
  void PrepareTestDocument(Qel::CArray<Qel::CUnicodeString>& errors,
                           Qel::CArray<Qel::CUnicodeString>& warnings) override;
  void Advise(ICollectionNotifySink<IPageTemplate>* sink, int flags) override {
    // The rows are read first, so that the sink is put on a definition whose pages are known and
    // not on empty maps.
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
  // Names the part by project identifier, definition identity and row key and holds no pointer. A
  // reference can therefore be kept after this object was replaced by one read afresh, and still
  // means the same part.
  Qel::CPtr<IPersistentReference> ReferenceTo(int kind, int64_t id) const {
    return MakeDefinitionPartReference(kind, m_context->m_identifier, m_named.identity, id);
  }
  void EnsureLoaded();
  const CDefinitionRow& DefinitionRow() const { return m_row; }
  void ChangeDefinitionRow(const CDefinitionRow& row);
  // The row was written by a whole-definition operation of the store (check-out, publishing): taken as it stands.
  void DefinitionRowStored(const CDefinitionRow& row) { m_row = row; }
  std::vector<int64_t> Members(const CCollectionKey& key);
  // Collections compare this with the number they saw last. A change of membership or order that
  // did not move it would leave them answering the old keys.
  uint64_t Generation() const { return m_generation; }
  // Counts only the changes that make a document's tree another shape: a node added, removed, moved or given another
  // kind or number of instances. A setting of a node (an action, a rule) leaves the trees made by it standing.
  uint64_t ShapeGeneration() const { return m_shapeGeneration; }
  template <class T>
  T* Collection(const CCollectionKey& key);
  // Fields and sections share the row map but have objects of different classes. This one answers
  // fields, Section answers sections, and Node is for callers to whom the difference does not
  // matter.
  CFieldNode* NodeObject(int64_t id);
  ITemplateNode* Node(int64_t id);
  CSectionNode* Section(int64_t id);
  CPageTemplate* Page(int64_t id);
  CTemplateBlock* Block(int64_t id);
  CFormModelItem* FormItem(int64_t id);
  CRuleDef* Rule(int64_t id);
  CRegistrationParameterDef* Parameter(int64_t id);
  CTableSplitter* Splitter(int64_t id);
  // The object for a key by kind of collection, without its type. The collections cast the result
  // to their element interface.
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
  // An image key that is not known gives an empty text and no error, so the caller decides what an
  // absent format means.
  QString ImageFormat(int64_t imageKey) const {
    auto it = m_imageFormats.find(imageKey);
    return it == m_imageFormats.end() ? QString() : it->second;
  }
  // The limit is given in megabytes and handed on in bytes: 256 becomes 268435456. It is widened
  // to 64 bits before it is multiplied, because from 2048 megabytes on the product would not fit
  // in an int.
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
    // References and not copies: the maps have to stay alive and unchanged for as long as the
    // copying runs.
    const std::map<int64_t, CNodeRow>& nodes;
    const std::map<int64_t, CPageTemplateRow>& pages;
    const std::map<int64_t, CBlockRow>& blocks;
    const std::map<int64_t, CFormItemRow>& formItems;
    const std::map<int64_t, CRuleDefRow>& rules;
    const std::map<int64_t, CTableSplitterRow>& splitters;
    std::function<int64_t(int64_t image, CDefinitionChange& change)> imageHere;
  };
  int64_t CopySection(const CSectionSource& source, int64_t sectionId);
  // Adds to the change what applying the description to the section makes and places; names that earlier parts of
  // the change made are in taken (lower case) and get this section's.
  void AddFlexibleDescription(CDefinitionChange& change, int64_t sectionId, const CFlexibleDescription& description,
                              std::set<QString>& taken);
  // Compares the context objects and not the project identifiers. One project opened through two
  // contexts does not count as sharing here.
  bool SharesStoreWith(const CDefinition& other) const { return m_context.Get() == other.m_context.Get(); }
  // Writes, applies, records and reports a change (which then holds the stored keys of its new rows). Does
  // nothing for an empty change.
  void Change(CDefinitionChange& change);
  Qel::CPtr<IFormControl> SectionForm(int64_t sectionId);
  void SaveSectionForm(int64_t sectionId);
  void Detach();
  // The object stays usable for those who hold it, but only to be asked: its parts are cut loose
  // and IsDeleted answers true. The pointer to the list is kept, and Orphan clears that one as
  // well.
  void MarkDeleted() {
    Detach();
    m_deleted = true;
  }
  // This process holds the definition (an editor, its pages or a reader under its lock).
  bool IsHeldHere() const { return m_lock.IsLocked(); }
  // The list is gone (the project closed): the definition answers as deleted.
  void Orphan() {
    MarkDeleted();
    // The list is being destroyed when this is called, and the pointer to it is not counted. Left
    // as it was, it would point to freed memory for as long as someone holds the definition.
    m_db = nullptr;
  }

protected:
  // Asks whether the project is open before touching the store. Null says that there is no store
  // in which a lock could be held for others to see.
  IProjectStore* LockStore() const override { return m_context->IsOpen() ? &m_context->Store() : nullptr; }
  char LockKind() const override { return 'T'; }

public:
  // Lists ask this of every row as they fill themselves: it answers this process's locks without a call to the
  // server, whose wait would run the event loop in the middle of the filling. Another station's hold is asked for
  // where a write begins (IsLocked, taking a lock).
  bool IsLockedForAccess(bool write) const override {
    // Called by its qualified name, so that an override lying between, in CSharedBatchItem, is not
    // reached.
    return CSharedObjectImpl<IDocumentTemplate>::IsLockedForAccess(write);
  }

protected:
private:
  template <class T>
  std::map<int64_t, T>& RowsOf();
  template <class T>
  void ApplyRow(const CRowChange<T>& change, std::set<CCollectionKey>& keys, CChangedRows& changed);
  // The AddKeys overloads name the collections a row is a member of, which are the ones a change
  // of it has to be reported to. A row that moves touches two of them: from parent 5 to parent 9
  // it is {Nodes, 5} and {Nodes, 9}, so both its old and its new form have to be asked.
  void AddKeys(const CNodeRow& row, std::set<CCollectionKey>& keys) const {
    keys.insert({TCollection::Nodes, row.parentId});
  }
  // A page is a member twice over: of its section's pages and of the list of all pages, which has
  // owner 0.
  void AddKeys(const CPageTemplateRow& row, std::set<CCollectionKey>& keys) const {
    keys.insert({TCollection::Pages, row.sectionId});
    keys.insert({TCollection::AllPages, 0});
  }
  void AddKeys(const CBlockRow& row, std::set<CCollectionKey>& keys) const {
    // A block is in one collection only. With parentBlockId 12 on page 3 it is filed under
    // {ChildBlocks, 12}, and the collection of page 3 does not name it.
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
  // Form controls are in no collection. The empty overload is there so that a template over the
  // row types can call AddKeys for this one too.
  void AddKeys(const CFormControlRow&, std::set<CCollectionKey>&) const {}
  void AddKeys(const CTableSplitterRow& row, std::set<CCollectionKey>& keys) const {
    keys.insert({row.vertical ? TCollection::VerticalSplitters : TCollection::HorizontalSplitters, row.blockId});
  }
  void AddKeys(const CDefinitionRow&, std::set<CCollectionKey>&) const {}
  template <class TObject, class TRow>
  TObject* ObjectOf(std::map<int64_t, Qel::CPtr<TObject>>& objects, const std::map<int64_t, TRow>& rows, int64_t id);

  // Not counted, as the list owns the definitions and not the other way round. Orphan sets it to
  // null when the list goes first.
  CDefinitionsDB* m_db;
  Qel::CPtr<CProjectContext> m_context;
  CNamedRow m_named;
  CDefinitionRow m_row;
  bool m_loaded = false;
  // Starts above the 0 that a new collection remembers, so that a collection's first look finds a
  // difference.
  uint64_t m_generation = 1;
  uint64_t m_shapeGeneration = 1;
  // The last key given out by NewKey, counting down. It belongs to the object and goes on from one
  // change to the next, so a key is not given twice.
  int64_t m_newKey = 0;
  Qel::CPtr<CUndoStack> m_undo = Qel::MakeObject<CUndoStack>();
  CCollectionNotifier<IPageTemplate> m_pageNotifier;

  // Ordered by key and not by position. Code that needs the order shown to the user has to go
  // through Members.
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
  std::map<int64_t, QString> m_imageFormats;

  // Objects made for rows, by the row's key. Holding them here lets a second request for a key
  // answer the same object. Fields and sections have one row map, m_nodes, but two object maps
  // because their classes differ.
  std::map<int64_t, Qel::CPtr<CFieldNode>> m_fieldObjects;
  std::map<int64_t, Qel::CPtr<CSectionNode>> m_sectionObjects;
  std::map<int64_t, Qel::CPtr<CPageTemplate>> m_pageObjects;
  std::map<int64_t, Qel::CPtr<CTemplateBlock>> m_blockObjects;
  std::map<int64_t, Qel::CPtr<CFormModelItem>> m_itemObjects;
  std::map<int64_t, Qel::CPtr<CRuleDef>> m_ruleObjects;
  std::map<int64_t, Qel::CPtr<CRegistrationParameterDef>> m_parameterObjects;
  std::map<int64_t, Qel::CPtr<CTableSplitter>> m_splitterObjects;
  // Keeps the collections alive as plain objects, while m_collectionParts below holds the same
  // ones under the interface with Fire and Detach. An entry has to be added to and dropped from
  // both together.
  std::map<CCollectionKey, Qel::CPtr<Qel::IObject>> m_collections;
  std::map<CCollectionKey, CCollectionBase*> m_collectionParts;
  Qel::CPtr<CFormModelRoot> m_formRoot;
  Qel::CPtr<CFormLayouts> m_layouts;
  std::map<int64_t, Qel::CPtr<IFormControl>> m_forms;
  std::map<int64_t, Qel::CPtr<CSectionFormKeeper>> m_formKeepers;
  int64_t m_savingForm = 0;
  std::unique_ptr<CDefinitionTestDocument> m_testDocument;
};

// A change undone by applying its reversal, which records the change again for the opposite direction.
class CDefinitionChangeEvent : public IUndoEvent {
public:
  // Takes the reversal of a change already made, not the change itself, and keeps the definition
  // alive for as long as the event can be run.
  CDefinitionChangeEvent(CDefinition* definition, CDefinitionChange change)
      : m_definition(definition), m_change(std::move(change)) {}
  void Execute() override {
    // Change writes stored keys into what it is given, so it gets a copy and the recorded change
    // stays as it was. Nothing happens when the definition has been deleted meanwhile.
    CDefinitionChange change = m_change;
    if (!m_definition->IsDeleted()) m_definition->Change(change);
  }
  // Refuses to be joined with another event, so that each change stays a step of its own.
  bool Merge(IUndoEvent*, bool, Qel::CPtr<IUndoEvent>&) override { return false; }

private:
  Qel::CPtr<CDefinition> m_definition;
  CDefinitionChange m_change;
};

// A definition's rename undone by renaming it back.
class CDefinitionRenameEvent : public IUndoEvent {
public:
  // The name lives in the project's list of names and not in the rows that a definition change
  // carries, which is why a rename has an event of its own. The name given is the one to go back
  // to.
  CDefinitionRenameEvent(CDefinition* definition, QString name) : m_definition(definition), m_name(std::move(name)) {}
  void Execute() override {
    if (!m_definition->IsDeleted()) m_definition->SetName(m_name);
  }
  bool Merge(IUndoEvent*, bool, Qel::CPtr<IUndoEvent>&) override { return false; }

private:
  Qel::CPtr<CDefinition> m_definition;
  QString m_name;
};

// The list of a project's definitions in their stored order. Adding, moving and deleting write the
// store first, then m_definitions, and report last, so that a failed write leaves the list as it
// was and a sink that asks the list finds the finished state.
class CDefinitionsDB : public IDocumentTemplatesDB {
public:
  CDefinitionsDB(CProjectContext* context, Qel::IObject* owner) : m_context(context), m_owner(owner) {}
  CProjectContext* Context() const { return m_context.Get(); }
  ~CDefinitionsDB() override {
    // Callers may still hold definitions when the list goes. Each one is told, so that it answers
    // as deleted and keeps no pointer back to here.
    for (auto& d : m_definitions) d->Orphan();
  }
  // Appends to what is there and reports nothing, so it is meant for a new and empty list. Later
  // changes in the store are taken in by RefreshPublished and Reload.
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
  Qel::CPtr<Qel::IObject> GetOwner() const override {
    // The owner is held by a plain pointer that does not keep it alive, so it is handed out only
    // while the context still has a workspace.
    return Qel::CPtr<Qel::IObject>(m_context->m_workspace ? m_owner : nullptr);
  }
  Qel::CPtr<IDocumentTemplate> AddNew(const Qel::CUnicodeString& name) override {
    // The name is checked and the new identity made before the store is called. A name that is
    // refused throws with no row inserted and the list unchanged.
    const CDefinitionListRow row = m_context->Store().Definitions().InsertDefinition(
        CheckedName(name), QUuid::createUuid().toString(QUuid::WithoutBraces));
    auto definition = Qel::MakeObject<CDefinition>(this, m_context.Get(), row);
    m_definitions.push_back(definition);
    m_notifier.FireAdded(this, Qel::CPtr<IDocumentTemplate>(definition.Get()));
    return Qel::CPtr<IDocumentTemplate>(definition.Get());
  }
  Qel::CPtr<IDocumentTemplate> AddTemplate(const Qel::CUnicodeString& name, IDocumentTemplate* source) {
    const QString checked = CheckedName(name);
    CDefinition* own = Own(source);
    // Copying inside the store needs the SQL store. Any other kind is a caller's error here and
    // not a case to fall back from.
    auto* store = dynamic_cast<CSqlProjectStore*>(&m_context->Store());
    if (!store) Qel::GenerateInternalError();
    const int64_t key =
        CopyDefinitionWithin(*store, own->GetId(), checked, QUuid::createUuid().toString(QUuid::WithoutBraces));
    // The copy answers only its key, so the list rows are read again to find the one that belongs
    // to it. A copy whose row cannot be found ends in the internal error below the loop.
    for (const CDefinitionListRow& row : m_context->Store().Definitions().LoadDefinitions()) {
      if (row.named.id != key) continue;
      auto definition = Qel::MakeObject<CDefinition>(this, m_context.Get(), row);
      m_definitions.push_back(definition);
      m_notifier.FireAdded(this, Qel::CPtr<IDocumentTemplate>(definition.Get()));
      return Qel::CPtr<IDocumentTemplate>(definition.Get());
    }
    Qel::GenerateInternalError();
  }
  void MoveTemplate(IDocumentTemplate* definition, int index) {
    CDefinition* own = Own(definition);
    // The index is the place the definition has after the move, so the count itself is not
    // allowed. With A B C D, moving A to 2 takes it out first (B C D) and then puts it at 2: B C A
    // D.
    if (index < 0 || index >= GetCount()) Qel::GenerateInternalError();
    const int from = IndexOf(own);
    if (from == index) return;
    // The new order is built in a copy. If the store refuses it, the exception leaves
    // m_definitions in the order that is still stored.
    std::vector<Qel::CPtr<CDefinition>> order = m_definitions;
    Qel::CPtr<CDefinition> moved = order[size_t(from)];
    order.erase(order.begin() + from);
    order.insert(order.begin() + index, moved);
    std::vector<int64_t> ids;
    for (const auto& d : order) ids.push_back(d->GetId());
    m_context->Store().Definitions().SetDefinitionOrder(ids);
    m_definitions = std::move(order);
    // Every definition between the two places has a new number.
    Qel::CArray<Qel::CPtr<IDocumentTemplate>> changed;
    // Works for both directions. After a move from 0 to 2 these are the places 0, 1 and 2; what
    // lies beyond kept its number and is not reported.
    for (int i = std::min(from, index); i <= std::max(from, index); ++i)
      changed.Add(Qel::CPtr<IDocumentTemplate>(m_definitions[size_t(i)].Get()));
    m_notifier.FireChanged(this, {}, {}, changed);
  }
  void DeleteTemplates(const Qel::CArray<Qel::CPtr<IDocumentTemplate>>& templates) override {
    std::vector<int64_t> ids;
    std::vector<CDefinition*> own;
    for (const auto& t : templates) {
      auto* definition = dynamic_cast<CDefinition*>(t.Get());
      // A null, a definition of another list or one named twice is a caller's error. It is found
      // here, before any lock is taken.
      if (!definition || IndexOf(definition) < 0 || std::find(own.begin(), own.end(), definition) != own.end())
        Qel::GenerateInternalError();
      own.push_back(definition);
      ids.push_back(definition->GetId());
    }
    // Every definition is locked for writing before anything is deleted, so that no other holder takes one between
    // the check and the deletion, and they go in one transaction: all or none.
    std::vector<Qel::CPtr<CDefinition>> locked;
    // Gives back the locks taken so far when a later lock or the deletion itself throws. The
    // vector is declared before the guard, so it still exists when the guard runs.
    auto unlock = qScopeGuard([&] {
      for (const auto& definition : locked) definition->UnlockWrite();
    });
    for (CDefinition* definition : own) {
      // One definition held elsewhere stops the whole deletion: if the third of three is taken,
      // the first two are unlocked by the guard and none is deleted.
      if (!definition->TryLockWrite()) throw Qel::CError("ERR_EN_OBJECT_LOCKED", {definition->GetName()});
      locked.emplace_back(definition);
    }
    m_context->Store().Definitions().DeleteDefinitions(ids);
    Qel::CArray<Qel::CPtr<IDocumentTemplate>> removed;
    for (CDefinition* definition : own) {
      // Added to the report before it leaves the list, so that the reference here keeps the object
      // alive for the sinks.
      removed.Add(Qel::CPtr<IDocumentTemplate>(definition));
      std::erase_if(m_definitions, [&](const Qel::CPtr<CDefinition>& p) { return p.Get() == definition; });
      definition->MarkDeleted();
    }
    // The guard is called off and the locks are given back by hand, so that they are released once
    // and before the sinks are told. Up to here an exception would still have released them
    // through the guard.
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
  // Writes the store alone. The definition's own copy of the name and the report to the sinks are
  // not touched here; NotifyChanged makes the report.
  void Rename(CDefinition* definition, const QString& name) {
    m_context->Store().RenameNamed(TNamedList::DocumentTemplates, definition->GetId(), name);
  }
  void NotifyChanged(CDefinition* definition) {
    m_notifier.FireChangedOne(this, Qel::CPtr<IDocumentTemplate>(definition));
  }
  // A pending version of 0 means that the definition is not checked out.
  bool IsCheckedOut(int index) const override { return GetRow(index).pendingVersion != 0; }
  bool IsCheckOutActive(int index) const override {
    const CDefinitionRow& row = GetRow(index);
    // Pending 4 over published 3 answers true. Pending 3 over published 3 answers false, although
    // IsCheckedOut says true for it.
    return row.pendingVersion > row.publishedVersion;
  }
  Qel::CArray<Qel::CUnicodeString> ImportFromFile(int kind, const Qel::CUnicodeString& path, int flags) {
    // DIF_KeepBoth is the one flag known here. Any other bit is a caller's error, raised before
    // the file is opened.
    if ((flags & ~DIF_KeepBoth) != 0) Qel::GenerateInternalError();
    // Has to come before the import: it also makes sure that there is a workspace, which the next
    // statement uses without asking.
    CheckDefinitionFileKind(kind);
    const CInstalledUpdates updates =
        m_context->m_workspace->ImportDefinitionFile(path.Q(), (flags & DIF_KeepBoth) != 0);
    Qel::CArray<Qel::CUnicodeString> names;
    // The names of replaced definitions come first and those of added ones after them, so the
    // answer does not follow the order of the file.
    for (const QString& name : updates.replacedNames) names.Add(Qel::CUnicodeString(name));
    for (const QString& name : updates.addedNames) names.Add(Qel::CUnicodeString(name));
    return names;
  }
  // The names of the definitions of the file that a definition of this list has too.
  Qel::CArray<Qel::CUnicodeString> TakenNamesOfFile(int kind, const Qel::CUnicodeString& path) const {
    CheckDefinitionFileKind(kind);
    Qel::CArray<Qel::CUnicodeString> taken;
    // Names are compared exactly, upper and lower case apart. A name that stands in the file twice
    // is answered once: for A, B, A against a list that has A, the answer is A.
    for (const QString& name : m_context->m_workspace->DefinitionNamesOfFile(path.Q())) {
      const bool here = std::any_of(m_definitions.begin(), m_definitions.end(),
                                    [&](const Qel::CPtr<CDefinition>& d) { return d->GetName().Q() == name; });
      const bool listed =
          std::any_of(taken.begin(), taken.end(), [&](const Qel::CUnicodeString& t) { return t.Q() == name; });
      if (here && !listed) taken.Add(Qel::CUnicodeString(name));
    }
    return taken;
  }
  void ExportToFile(IDocumentTemplate* definition, const Qel::CUnicodeString& path) {
    if (!m_context->m_workspace) Qel::GenerateInternalError();
    m_context->m_workspace->ExportDefinitionFile(Own(definition)->GetId(), path.Q());
  }
  void CheckReplaceable(const QStringList& names) const {
    // Throws at the first definition whose name is in the list and which someone else has locked;
    // the caller's own lock is no obstacle. It only looks and takes no lock itself.
    for (const auto& d : m_definitions)
      if (names.contains(d->GetName().Q()) && d->IsLocked() && !d->IsLockedByCaller())
        throw Qel::CError("ERR_EN_OBJECT_LOCKED", {d->GetName()});
  }
  // Check-out, publishing and discarding: written by the store in one transaction each, refused while another
  // holder has the definition.
  void CheckOutStep(IDocumentTemplate* definition, int step) {
    // Step 0 checks out, 1 publishes and 2 discards the changes. The first two keep the
    // definition's object, and the last one replaces it.
    CDefinition* own = Own(definition);
    if (own->IsDeleted()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
    if (own->IsLocked() && !own->IsLockedByCaller()) throw Qel::CError("ERR_EN_OBJECT_LOCKED", {own->GetName()});
    auto* store = dynamic_cast<CSqlProjectStore*>(&m_context->Store());
    if (!store) Qel::GenerateInternalError();
    if (step == 0) CheckOutDefinitionWithin(*store, own->GetId());
    if (step == 1) PublishDefinitionWithin(*store, own->GetId());
    if (step == 2) {
      DiscardDefinitionChangesWithin(*store, own->GetId());
      // Everything of it may have changed: a new object in its place, read afresh.
      CInstalledUpdates updates;
      updates.replacedDefinitions.push_back(own->GetId());
      Reload(updates);
      // After Reload this object is marked as deleted and no longer in the list. Going on would
      // store a row in it and report a change of something the sinks were just told is removed.
      return;
    }
    // The store has written the definition's row itself, so it is read back and taken as it
    // stands, without a new change or an undo step. The object, its parts and their holders stay
    // as they are.
    for (const CDefinitionListRow& row : m_context->Store().Definitions().LoadDefinitions())
      if (row.named.id == own->GetId()) own->DefinitionRowStored(row.definition);
    NotifyChanged(own);
  }
  // What another writer published, added or deleted since the list was read: a definition published again gets a
  // new object read afresh in its place, a new one follows, a deleted one answers as deleted and leaves the list. One
  // this process holds (its editor or property pages open) stays as it is. True when anything changed.
  bool RefreshPublished() {
    // A cheap first look: for each key only the version and the published version, so that a call
    // with nothing new does not read the rows.
    const std::map<int64_t, std::pair<int, int>> stored = m_context->Store().Definitions().LoadDefinitionVersions();
    // Other counts already mean an addition or a deletion. The loop finds the rest, also where
    // counts agree: a list with 1 and 2 against a store with 2 and 3 differs because 1 is not
    // found.
    bool differs = stored.size() != m_definitions.size();
    for (const Qel::CPtr<CDefinition>& definition : m_definitions) {
      const auto found = stored.find(definition->GetId());
      differs = differs || found == stored.end() ||
                found->second != std::pair(definition->GetVersion(), definition->GetPublishedVersion());
    }
    if (!differs) return false;
    // Read whole only now, and taken as read: a definition deleted since the look above is simply gone.
    std::map<int64_t, CDefinitionListRow> rows;
    for (const CDefinitionListRow& row : m_context->Store().Definitions().LoadDefinitions()) rows[row.named.id] = row;
    Qel::CArray<Qel::CPtr<IDocumentTemplate>> removed, added;
    for (auto it = m_definitions.begin(); it != m_definitions.end();) {
      // Skipped whatever the store says, even when the definition was deleted there. It is looked
      // at again by a later call, once the lock is released.
      if ((*it)->IsHeldHere()) {
        ++it;
        continue;
      }
      const auto row = rows.find((*it)->GetId());
      if (row == rows.end()) {
        removed.Add(Qel::CPtr<IDocumentTemplate>(it->Get()));
        (*it)->MarkDeleted();
        // Erasing answers the next element, hence the continue: the step at the end of the loop
        // would jump over one.
        it = m_definitions.erase(it);
        continue;
      }
      const CDefinitionRow& now = row->second.definition;
      // Only the two version numbers count, as in the first look. The sinks get a replacement as
      // one removal and one addition in the same report, and the new object takes the old one's
      // place in the list.
      if (now.version != (*it)->GetVersion() || now.publishedVersion != (*it)->GetPublishedVersion()) {
        removed.Add(Qel::CPtr<IDocumentTemplate>(it->Get()));
        (*it)->MarkDeleted();
        *it = Qel::MakeObject<CDefinition>(this, m_context.Get(), row->second);
        added.Add(Qel::CPtr<IDocumentTemplate>(it->Get()));
      }
      ++it;
    }
    // What is left are stored definitions without an object here. They go to the end in the order
    // of their keys, because the map is ordered that way. A held definition is still in the list
    // and so is not added a second time.
    for (const auto& [id, row] : rows) {
      const int64_t key = id;
      if (std::any_of(m_definitions.begin(), m_definitions.end(),
                      [key](const Qel::CPtr<CDefinition>& d) { return d->GetId() == key; }))
        continue;
      m_definitions.push_back(Qel::MakeObject<CDefinition>(this, m_context.Get(), row));
      added.Add(Qel::CPtr<IDocumentTemplate>(m_definitions.back().Get()));
    }
    // When the only differences are in definitions held here, nothing was changed after all: no
    // report is made and the answer is false.
    if (removed.IsEmpty() && added.IsEmpty()) return false;
    m_notifier.FireChanged(this, added, removed, {});
    return true;
  }
  // The stored list was changed underneath: replaced definitions get new objects in their places, added ones
  // follow; one report.
  void Reload(const CInstalledUpdates& updates) {
    std::map<int64_t, CDefinitionListRow> rows;
    for (const CDefinitionListRow& row : m_context->Store().Definitions().LoadDefinitions()) rows[row.named.id] = row;
    Qel::CArray<Qel::CPtr<IDocumentTemplate>> removed, added;
    // Unlike RefreshPublished, this does not ask whether a definition is held here: what was
    // replaced in the store gets a new object in any case.
    for (int64_t id : updates.replacedDefinitions) {
      auto it = std::find_if(m_definitions.begin(), m_definitions.end(),
                             [&](const Qel::CPtr<CDefinition>& d) { return d->GetId() == id; });
      // A replaced key has to be both in this list and among the stored rows; otherwise the
      // updates do not belong to this list. The test also keeps rows[id] below from making an
      // empty row.
      if (it == m_definitions.end() || !rows.count(id)) Qel::GenerateInternalError();
      removed.Add(Qel::CPtr<IDocumentTemplate>(it->Get()));
      (*it)->MarkDeleted();
      *it = Qel::MakeObject<CDefinition>(this, m_context.Get(), rows[id]);
      added.Add(Qel::CPtr<IDocumentTemplate>(it->Get()));
    }
    for (int64_t id : updates.addedDefinitions) {
      if (!rows.count(id)) Qel::GenerateInternalError();
      m_definitions.push_back(Qel::MakeObject<CDefinition>(this, m_context.Get(), rows[id]));
      added.Add(Qel::CPtr<IDocumentTemplate>(m_definitions.back().Get()));
    }
    if (!removed.IsEmpty() || !added.IsEmpty()) m_notifier.FireChanged(this, added, removed, {});
  }

private:
  // A definition file is a project file of this program, and so is a whole project's file: both are read alike.
  // The other kinds are other products' formats.
  void CheckDefinitionFileKind(int kind) const {
    // Two kinds of refusal: a value outside the range is a caller's error, while a known kind that
    // cannot be read gets an error meant for the user. Only DFK_DefinitionFile and
    // DFK_EarlierProject pass both.
    if (kind < DFK_FormDefinition || kind > DFK_DefinitionFile) Qel::GenerateInternalError();
    if (kind != DFK_DefinitionFile && kind != DFK_EarlierProject)
      throw Qel::CError("ERR_EN_DEFINITION_FILE_KIND_NOT_SUPPORTED");
    // The callers use the workspace straight after this check, so its absence has to be caught
    // here.
    if (!m_context->m_workspace) Qel::GenerateInternalError();
  }
  const CDefinitionRow& GetRow(int index) const {
    if (index < 0 || index >= GetCount()) Qel::GenerateInternalError();
    return m_definitions[size_t(index)]->DefinitionRow();
  }
  // Compares objects and not keys. An object that Reload or RefreshPublished has replaced is not
  // found, although its successor has the same key.
  int IndexOf(const CDefinition* definition) const {
    for (size_t i = 0; i < m_definitions.size(); ++i)
      if (m_definitions[i].Get() == definition) return int(i);
    return -1;
  }
  CDefinition* Own(IDocumentTemplate* definition) const {
    // The cast gives null for a null pointer and for another implementation, and IndexOf turns
    // away definitions of other lists and those replaced or deleted. All of them are a caller's
    // error.
    auto* own = dynamic_cast<CDefinition*>(definition);
    if (!own || IndexOf(own) < 0) Qel::GenerateInternalError();
    return own;
  }
  Qel::CPtr<CProjectContext> m_context;
  Qel::IObject* m_owner;
  std::vector<Qel::CPtr<CDefinition>> m_definitions;
  CCollectionNotifier<IDocumentTemplate> m_notifier;
};

// ---- collections

template <class I, class TBase>
void CRowCollection<I, TBase>::Advise(ICollectionNotifySink<I>* sink, int flags) {
  // Called for its exception alone, so that no sink is put on a collection that will not report
  // any more.
  Live();
  m_notifier.Advise(sink, flags);
}

template <class I, class TBase>
const std::vector<int64_t>& CRowCollection<I, TBase>::Members() const {
  // A detached collection answers as empty and raises no error, which lets a view that still holds
  // it ask for the count.
  if (!m_definition) {
    m_members.clear();
    return m_members;
  }
  // With generation 5 in the definition and 4 remembered here, the keys are fetched once and later
  // calls answer from the cache until the next change. The reference handed out points into that
  // cache, so a loop that changes the definition needs its own copy.
  if (m_generation != m_definition->Generation()) {
    m_members = m_definition->Members(m_key);
    // Read after the fetch, so that a number moved by that call is the one remembered and the keys
    // are not fetched again for nothing.
    m_generation = m_definition->Generation();
  }
  return m_members;
}

template <class I, class TBase>
Qel::CPtr<I> CRowCollection<I, TBase>::GetAt(int index) const {
  const std::vector<int64_t>& members = Members();
  // On a detached collection the list is empty, so every index fails here and Live is not reached.
  if (index < 0 || index >= int(members.size())) Qel::GenerateInternalError();
  return Qel::CPtr<I>(dynamic_cast<I*>(Live().Element(m_key.kind, members[size_t(index)])));
}

template <class I, class TBase>
void CRowCollection<I, TBase>::Fire(const std::vector<int64_t>& before, const std::vector<int64_t>& after,
                                    const std::set<int64_t>& changed) {
  if (!m_definition) return;
  typename CCollectionNotifier<I>::CElements added, removed, changedElements;
  // The sets are for looking up; the loops go over the vectors, so that the report keeps position
  // order. Before 1, 2, 3 and after 3, 1, 4 with 1 changed gives: removed 2, added 4, changed 1. A
  // member that only moved is reported only if its key is among the changed ones.
  const std::set<int64_t> was(before.begin(), before.end()), is(after.begin(), after.end());
  // Used for removed members too, so the definition has to be able to answer their objects
  // although their rows are gone by now.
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
  // Counts the members that stay: from 7, 8, 9 with 8 leaving, 7 gets 0 and 9 gets 1. The leaving
  // row is not written here; its deletion or its move to another owner is for the caller to add to
  // the change.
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
  // Taking the key out first serves a member that moves and a newcomer alike, since nothing
  // happens when it is not there. The index counts the others only and may equal their number,
  // which means the end: 5, 6, 7 with 5 moved to 2 becomes 6, 7, 5.
  std::erase(members, moved.id);
  if (index < 0 || index > int(members.size())) Qel::GenerateInternalError();
  members.insert(members.begin() + index, moved.id);
  for (size_t i = 0; i < members.size(); ++i) {
    const bool isMoved = members[i] == moved.id;
    // The moved row is used as the caller passes it, perhaps with a new parent already set, while
    // the others come from the stored rows.
    const TRow& old = isMoved ? moved : rows.at(members[i]);
    TRow row = isMoved ? moved : old;
    row.position = int(i);
    if (isMoved) {
      // A row that is stored already becomes one update from its stored form, carrying the new
      // position and whatever else the caller changed. One that is not there yet, with a key from
      // NewKey, is inserted.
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
  // Goes once through the splitters of the definition and takes both directions. The blocks
  // themselves are not deleted here; the caller adds that to the same change, so that undo brings
  // blocks and splitters back together.
  for (const auto& [id, splitter] : splitters)
    if (blocks.count(splitter.blockId)) change.Delete(splitter);
}

}  // namespace DefinitionModel

using namespace DefinitionModel;

}  // namespace FormsController
