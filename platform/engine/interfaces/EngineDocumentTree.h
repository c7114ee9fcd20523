#pragma once
// A document's data tree: nodes made from the definition (sections, groups, fields, check-mark groups, tables with
// their rows, pictures), instances of the nodes that repeat, and the field values with their texts, whose
// characters carry parameters of their own (where they were read, how sure recognition was, how they came in).

#include "EngineNotify.h"
#include "EngineUndo.h"

#include "QelGeometry.h"
#include "QelString.h"

#include <QDateTime>
#include <memory>
#include <optional>
#include <vector>

namespace FormsController {

class IDocument;
class IPage;
class IBlock;
class ITemplateNode;
class IFieldValue;

// Flag bits of a character (ICharParams::GetFlags).
enum TCharFlag : uint32_t {
  CF_Typed = 0x10,          // typed or pasted by a user
  CF_FromVariant = 0x4000,  // taken from a recognition variant
  CF_Uncertain = 0x10000,   // recognition was not sure of it
  CF_Suspicious = 0x20000,  // its word was not sure
};
inline constexpr uint32_t KnownCharFlags = CF_Typed | CF_FromVariant | CF_Uncertain | CF_Suspicious;
// Besides flag bits, a mask of IText::SetCharParams may hold this bit: the rectangle and page number are written.
inline constexpr uint32_t CPM_Geometry = 0x200;

// The parameters of one character ("Pellomar7Controller.CharParams"): its rectangle on its page's image (null when
// it was not read from one), the number of that page in the document (-1: none), its flags and recognition's
// confidence in it (0 to 100).
class ICharParams : public virtual Qel::IObject {
public:
  virtual Qel::CRect GetImageRect() const = 0;
  virtual void SetImageRect(const Qel::CRect& rect) = 0;
  virtual int GetPageNumber() const = 0;
  virtual void SetPageNumber(int page) = 0;
  virtual uint32_t GetFlags() const = 0;
  // Sets or clears the bits of the mask; other bits than KnownCharFlags are an internal error.
  virtual void SetFlags(uint32_t mask) = 0;
  virtual void ClearFlags(uint32_t mask) = 0;
  virtual int GetConfidence() const = 0;
  virtual void SetConfidence(int confidence) = 0;
  // The names the verification views use.
  Qel::CRect GetRect() const { return GetImageRect(); }
  void SetRect(const Qel::CRect& rect) { SetImageRect(rect); }
  int GetImageGroup() const { return GetPageNumber(); }
  void SetImageGroup(int page) { SetPageNumber(page); }
};

class IText;

// Hears every change of a text, synchronously after it: characters inserted at [start, end); `count` characters
// removed at `position`; parameters of [start, end) changed. A replacement is a removal and then an insertion.
class ITextNotification : public virtual Qel::IObject {
public:
  virtual void OnChanged(IText* source, int position, int count) = 0;
  virtual void OnInserted(IText* source, int start, int end) = 0;
  virtual void OnRangeChanged(IText* source, int start, int end) = 0;
};

// Characters (UTF-16, as Qt's) with parameters per character ("Pellomar7Controller.Text" makes a free one, the
// working copy of an editor). Positions are code units; an edit never splits a grapheme cluster: a range is widened
// to whole clusters and an insertion inside a cluster goes after it. A free text records its edits on the undo
// stack it is given (SetUndoStack); a field's text writes each edit to the project in one transaction and records it
// as one step on the project's undo stack.
class IText : public INotifySource<ITextNotification>, public IUndoable {
public:
  virtual Qel::CUnicodeString GetChars() const = 0;
  virtual int GetLength() const = 0;
  virtual void InsertChar(QChar c, int position, ICharParams* params) = 0;
  void AppendChar(QChar c, int position, ICharParams* params) { InsertChar(c, position, params); }
  // Inserts the characters of another text with their parameters.
  virtual void InsertText(int position, IText* text) = 0;
  virtual void DeleteRange(int start, int end) = 0;
  virtual Qel::CPtr<IText> CopyRange(int start, int end) const = 0;
  virtual void ReplaceRange(int start, int end, IText* text) = 0;
  virtual void GetCharParams(int position, ICharParams* params) const = 0;
  virtual uint32_t GetCharFlags(int position) const = 0;
  // What a new character gets: no rectangle, no page, no flags, full confidence.
  virtual void GetDefaultCharParams(ICharParams* params) const = 0;
  // Writes the flag bits of the mask (and with CPM_Geometry the rectangle and page) of `count` characters.
  virtual void SetCharParams(int position, int count, ICharParams* params, uint32_t mask) = 0;
  // Replaces the whole text; the new characters get the default parameters with `flags`. options: 0.
  virtual void SetText(const Qel::CUnicodeString& text, uint32_t flags, int options) = 0;
  virtual void SetUndoStack(IUndoStack* stack) = 0;
};

// Kinds of field values (IFieldValue::GetValueType): FVT_Text, FVT_Date, FVT_Number, FVT_Currency (EngineObjects.h).
class IDateValue : public virtual Qel::IObject {
public:
  virtual QDateTime GetTime() const = 0;
};
class INumberValue : public virtual Qel::IObject {
public:
  virtual double GetDouble() const = 0;
  virtual bool HasFraction() const = 0;
};
class ICurrencyValue : public virtual Qel::IObject {
public:
  // In 1/10,000 of the unit.
  virtual int64_t GetCurrency() const = 0;
};

// Something wrong with how a value is written: an error keeps the value from being valid, a warning does not.
struct CFormatError {
  bool isError = true;
  Qel::CUnicodeString text;
};

// Another reading recognition considered for a character or a word of a value.
class IVariant : public virtual Qel::IObject {
public:
  // The value's whole text with the variant applied.
  virtual Qel::CUnicodeString GetText() const = 0;
  // The part of the value it replaces, and what it puts there.
  virtual int GetStart() const = 0;
  virtual int GetEnd() const = 0;
  virtual Qel::CUnicodeString GetReplacement() const = 0;
  virtual int GetConfidence() const = 0;
};

class IDocumentNodes;

// TTemplateNodeType of a node; the document's root answers TNT_Document.
class IDocumentNode : public virtual Qel::IObject {
public:
  virtual int GetType() const = 0;
  virtual Qel::CUnicodeString GetName() const = 0;
  // The node above (an instance's parent is the node it is an instance of); null for the root.
  virtual Qel::CPtr<IDocumentNode> GetParent() const = 0;
  // The nodes inside (of a section, group, table row, check-mark group); empty for a field, null for a node that
  // repeats: its instances hold the children.
  virtual Qel::CPtr<IDocumentNodes> GetChildren() = 0;
  // The instances of a node that repeats (a section that may occur more than once, a table's rows); null otherwise.
  virtual Qel::CPtr<IDocumentNodes> GetInstances() = 0;
  virtual Qel::CPtr<IDocument> GetDocument() const = 0;
  // The definition's node; null for the root.
  virtual Qel::CPtr<ITemplateNode> GetTemplateNode() const = 0;
  // The value of a field, a check mark or a picture; null for the others.
  virtual Qel::CPtr<IFieldValue> GetValue() = 0;
  // The blocks of the node on the document's pages (the first, all), and the page of the first.
  virtual Qel::CPtr<IBlock> GetBlock() = 0;
  virtual Qel::CArray<Qel::CPtr<IBlock>> GetBlocks() = 0;
  virtual Qel::CPtr<IPage> GetPage() = 0;
  // Rules are not checked yet: false.
  virtual bool HasRuleErrors() const = 0;
  // Recognition's alternatives for the value's characters and words that are still as read.
  virtual bool HasVariants() = 0;
  virtual Qel::CArray<Qel::CPtr<IVariant>> GetVariants() = 0;
  // Puts the variant (of this node's GetVariants) into the value, in one transaction and one undo step.
  virtual void ApplyVariant(IVariant* variant) = 0;
  // False once the node left the tree (an instance deleted, the document gone).
  virtual bool IsAlive() const = 0;
};

// The children or the instances of a node, in order, with notifications. InsertNew and DeleteAt work on instances
// only, within the definition's counts (ERR_EN_TOO_MANY_INSTANCES, ERR_EN_TOO_FEW_INSTANCES); each is one
// transaction and one undo step on the project's undo stack.
class IDocumentNodes : public INotifySource<ICollectionNotifySink<IDocumentNode>> {
public:
  virtual int GetCount() const = 0;
  virtual Qel::CPtr<IDocumentNode> GetAt(int index) const = 0;
  // A new instance with its children at the index (-1: at the end).
  virtual Qel::CPtr<IDocumentNode> InsertNew(int index) = 0;
  virtual void DeleteAt(int index) = 0;
  // How many instances the definition allows (children: both the count).
  virtual int GetMinCount() const = 0;
  virtual int GetMaxCount() const = 0;
  virtual bool IsInstances() const = 0;
};

// The most instances a node may have when its definition sets no bound (table rows).
inline constexpr int UnboundedInstances = 100000;

void RegisterDocumentTreeClasses();

// A node of a field found by CollectFieldNodes: the node, its field, its value's text (null without a value) and
// the place of the field in the caller's list. The pointers are the tree's own: valid while the caller holds the
// tree's root and changes nothing in it.
struct CFieldNodeRef {
  IDocumentNode* node;
  ITemplateNode* field;
  const QString* text;
  int place;
};

// The nodes under root (inclusive) of the fields among entries ((field id, place), sorted), in tree order, those
// that repeat taken by their instances, one ref per matching entry; false when root is not a node of a document's
// tree (the caller then walks it through the interface). Nothing is counted or copied on the way, so that a walk
// over many documents' trees does not wait on each node it reads.
bool CollectFieldNodes(IDocumentNode* root, const std::vector<std::pair<int64_t, int>>& entries,
                       std::vector<CFieldNodeRef>& found);

// Asks for the nodes, values and texts of the trees under the roots, level by level across all of them, so that a
// walk of each tree that follows (CollectFieldNodes) finds them at hand: a run that reads many documents one by one
// would otherwise wait on memory at each level of each tree in turn. Reads nothing a walk would not read and
// changes nothing a reader sees; roots that are not nodes of a document's tree are passed over.
void PrefetchDocumentTrees(const std::vector<IDocumentNode*>& roots);

// The typed readings of field values (IFieldValue::GetDateValue, GetNumberValue, GetCurrencyValue) for one pass
// over many values, as an export makes: each field's data type, language and date pictures are read once, when a
// value of it is first read, and kept only as long as the reader. Hold a reader for one run, never across a change
// of the definition. Each answer is what the value's own reading answers then (none where that is null).
class CTypedValueReader {
public:
  CTypedValueReader();
  ~CTypedValueReader();
  CTypedValueReader(const CTypedValueReader&) = delete;
  CTypedValueReader& operator=(const CTypedValueReader&) = delete;
  std::optional<QDateTime> DateOf(const IFieldValue& value);
  std::optional<double> NumberOf(const IFieldValue& value);
  // In 1/10,000 units.
  std::optional<int64_t> CurrencyOf(const IFieldValue& value);

  struct CData;

private:
  std::unique_ptr<CData> m_data;
};

}  // namespace FormsController
