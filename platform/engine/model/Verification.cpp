// Verification sessions over documents of a project: one package per batch. A package's first group set holds the
// batch's uncertain characters grouped by what they were read as; then one group set per document holds the values
// still uncertain once the characters were decided. Decisions live in the package's values until they are stored;
// objects are views over them, so that a group held longer than its package never points into freed memory.

#include "DocumentTree.h"
#include "EngineModel.h"
#include "EngineFieldSettings.h"
#include "EngineVerification.h"
#include "FieldText.h"
#include "QelError.h"
#include "QelMessage.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace FormsController {

namespace {

// What makes a character uncertain in this run.
struct CVerificationRules {
  int threshold = IProjectProperties::DefaultConfidenceThreshold;
  int flags = VF_Fields;
  QString excluded;
};

bool IsSettledState(int state) { return state == VS_Corrected || state == VS_Confirmed || state == VS_Deleted; }

[[noreturn]] void RaiseVerificationDamage(CDocument* document) {
  throw Qel::CError("ERR_EN_PROJECT_FILE_DAMAGED", {document->Context()->Store().Location()});
}

// A stored value's characters, believed only as the engine writes them.
CTextData VerificationTextOf(CDocument* document, const CFieldValueRow& row, int threshold) {
  CTextData data;
  if (row.text.size() > MaxStoredTextLength) RaiseVerificationDamage(document);
  data.text = row.text;
  if (row.chars.isEmpty()) {
    data.chars = CharsFromConfidence(row.confidence, row.text.size(), threshold);
  } else {
    std::optional<std::vector<CCharData>> chars = UnpackChars(row.chars, row.text.size());
    if (!chars) RaiseVerificationDamage(document);
    data.chars = std::move(*chars);
  }
  std::optional<std::vector<CVariantData>> variants = UnpackVariants(row.variants, row.text.size());
  if (!variants) RaiseVerificationDamage(document);
  data.variants = std::move(*variants);
  return data;
}

CFieldValueRow VerificationRowOf(CFieldValueRow row, const CTextData& data) {
  row.text = data.text;
  row.confidence = ConfidenceOf(data.chars);
  row.chars = PackChars(data.chars);
  row.variants = PackVariants(data.variants);
  return row;
}

bool SameStoredValue(const CFieldValueRow& a, const CFieldValueRow& b) {
  return a.text == b.text && a.valid == b.valid && a.confidence == b.confidence && a.chars == b.chars &&
         a.variants == b.variants;
}

bool IsUncertainChar(const CTextData& data, int i, const CVerificationRules& rules) {
  const QChar c = data.text[i];
  if (c.isSpace() || rules.excluded.contains(c)) return false;
  const uint32_t flags = data.chars[size_t(i)].flags;
  return (flags & CF_Uncertain) || ((rules.flags & VF_ExtraSymbols) && (flags & CF_Suspicious));
}

// Characters of a value left for verification; a value kept empty and not valid (recognition found nothing where
// something should be, as a barcode that did not decode) counts as one.
int UncertainCharCount(const CFieldValueRow& row, const CTextData& data, const CVerificationRules& rules) {
  if (data.text.isEmpty()) return row.valid ? 0 : 1;
  int count = 0;
  for (int i = 0; i < data.text.size(); ++i)
    if (IsUncertainChar(data, i, rules)) ++count;
  return count;
}

// A decided character is certain; recognition's alternatives for it no longer apply.
void MakeCharCertain(CTextData& data, int i) {
  CCharData& c = data.chars[size_t(i)];
  c.flags &= ~uint32_t(CF_Uncertain | CF_Suspicious);
  c.confidence = 100;
  std::erase_if(data.variants, [i](const CVariantData& v) { return v.start <= i && i < v.end; });
}

void RemoveVerifiedChar(CTextData& data, int i) {
  std::erase_if(data.variants, [i](const CVariantData& v) { return v.start <= i && i < v.end; });
  for (CVariantData& v : data.variants)
    if (v.start > i) --v.start, --v.end;
  data.text.remove(i, 1);
  data.chars.erase(data.chars.begin() + i);
}

Qel::CUnicodeString VerificationDocumentTitle(IDocument* document) {
  Qel::CPtr<IBatch> batch = document->GetBatch();
  return batch ? batch->GetName() + "\\" + document->GetName() : document->GetName();
}

Qel::CUnicodeString VerificationFieldName(IDocument* document, int64_t fieldId) {
  if (Qel::CPtr<IDocumentTemplate> definition = document->GetTemplate())
    if (Qel::CPtr<ITemplateNode> node = definition->GetTemplateNodes()->FindById(fieldId)) return node->GetName();
  return Qel::CUnicodeString::FromInt(int(fieldId));
}

// How the definition wants a field verified. Group verification takes the field's characters that lie in its
// character set: mode 1 those recognition was unsure of, mode 2 every one, so that a person sees each of them.
// Field verification takes the field's value: mode 1 when something in it is still uncertain once the characters
// were decided, mode 2 always. Mode 0 leaves the field out of that kind of verification; what that kind alone would
// have handed out is then nobody's to decide, and does not keep its document from being verified.
struct CFieldVerificationRules {
  int groupMode = 1;
  int fieldMode = 1;
  // Empty: every character (a field the definition no longer knows).
  QString charset;
  // The field's data type and language; none for a field the definition no longer knows, whose value nothing checks.
  std::optional<CFieldDataType> type;
  QLocale locale = QLocale::c();
  bool Covers(QChar c) const { return charset.isEmpty() || charset.contains(c); }
  // Whether the text breaks its field's data type (an error, not a warning). A value held to be empty by recognition
  // is not the text's fault.
  bool Refuses(const QString& text) const {
    if (!type || text.isEmpty()) return false;
    const CParsedValue parsed = ParseValue(text, *type, locale);
    return std::any_of(parsed.errors.begin(), parsed.errors.end(), [](const CFormatError& e) { return e.isError; });
  }
};

// Null when the definition says the field is not verified: it is never handed out. A field the definition no longer
// knows is verified as before it had settings of its own: every uncertain character, then the value.
std::optional<CFieldVerificationRules> FieldVerificationRulesOf(IDocument* document, int64_t fieldId) {
  if (Qel::CPtr<IDocumentTemplate> definition = document->GetTemplate())
    if (Qel::CPtr<ITemplateNode> node = definition->GetTemplateNodes()->FindById(fieldId))
      if (Qel::CPtr<ITemplateNodeSettings> settings = GetTemplateNodeSettings(node.Get())) {
        if (!settings->GetVerify()) return std::nullopt;
        CFieldVerificationRules rules;
        rules.type = DataTypeOf(node.Get());
        rules.locale = LocaleOf(node.Get());
        rules.groupMode = settings->GetGroupVerificationMode();
        rules.fieldMode = settings->GetFieldVerificationMode();
        rules.charset = settings->GetGroupVerificationCharset().Q();
        // Stored values are checked as they are read; a set that came back empty covers nothing, not everything.
        if (rules.charset.isEmpty()) rules.groupMode = 0;
        return rules;
      }
  return CFieldVerificationRules{};
}

// A character group verification hands out: one shown as a picture, in the field's set, unsure or (mode 2) any.
bool IsGroupChar(const CTextData& data, int i, const CVerificationRules& rules, const CFieldVerificationRules& field) {
  if (field.groupMode == 0 || !(rules.flags & VF_Characters)) return false;
  const CCharData& c = data.chars[size_t(i)];
  if (c.page < 0 || c.rect.isNull() || data.text[i].isSurrogate()) return false;
  const QChar character = data.text[i];
  if (!field.Covers(character)) return false;
  if (field.groupMode == 2) return !character.isSpace() && !rules.excluded.contains(character);
  return IsUncertainChar(data, i, rules);
}

// What of a value still waits for a person: with field verification, every uncertain character (and, in mode 2, a
// value no one vouched for yet counts one); without it, only the uncertain characters group verification takes.
int CharsLeftOf(const CFieldValueRow& row, const CTextData& data, const CVerificationRules& rules,
                const CFieldVerificationRules& field) {
  if (field.fieldMode != 0)
    return std::max(UncertainCharCount(row, data, rules), field.fieldMode == 2 || field.Refuses(data.text) ? 1 : 0);
  int count = 0;
  for (int i = 0; i < data.text.size(); ++i)
    if (IsUncertainChar(data, i, rules) && IsGroupChar(data, i, rules, field)) ++count;
  return count;
}

// Whether a package has anything of the value to hand out.
bool HasWorkFor(const CFieldValueRow& row, const CTextData& data, const CVerificationRules& rules,
                const CFieldVerificationRules& field) {
  if (field.fieldMode == 2 ||
      (field.fieldMode == 1 && (UncertainCharCount(row, data, rules) > 0 || field.Refuses(data.text))))
    return true;
  for (int i = 0; i < data.text.size(); ++i)
    if (IsGroupChar(data, i, rules, field)) return true;
  return false;
}

// One stored value of a document in a package: as collected, as last stored by this session, and what was decided
// about its characters and about the field as a whole.
class CVerificationValue : public virtual Qel::IObject {
public:
  struct CCharDecision {
    int state = VS_Initial;
    char16_t character = 0;
  };
  CVerificationValue(Qel::CPtr<CDocument> document, CFieldValueRow row, CTextData data, Qel::CUnicodeString name,
                     CFieldVerificationRules rules)
      : document(std::move(document)),
        collected(std::move(row)),
        data(std::move(data)),
        fieldName(std::move(name)),
        fieldRules(std::move(rules)),
        stored(collected) {}

  // The value as the character decisions make it.
  CTextData WithCharDecisions() const {
    CTextData result = data;
    for (auto it = chars.rbegin(); it != chars.rend(); ++it) {
      const auto& [position, decision] = *it;
      if (decision.state == VS_Deleted) {
        RemoveVerifiedChar(result, position);
      } else if (decision.state == VS_Corrected) {
        result.text[position] = QChar(decision.character);
        result.chars[size_t(position)].flags |= CF_Typed;
        MakeCharCertain(result, position);
      } else if (decision.state == VS_Confirmed) {
        MakeCharCertain(result, position);
      }
    }
    return result;
  }
  // A value its data type refuses is settled only when the person confirmed it as it stands, format error and all.
  bool IsFieldSettled() const {
    if (!fieldHandedOut || !IsSettledState(fieldState)) return false;
    return fieldState == VS_Deleted || formatErrorConfirmed || !fieldRules.Refuses(fieldData.text);
  }
  // The row the decisions make; `settled` when the person vouched for the field as a whole. A value its type
  // refuses stays not valid whatever was decided: it is an error until it is corrected. Decided on without being
  // settled, its text is kept as decided and every character of it stays uncertain, so that it is offered again.
  CFieldValueRow Final(bool& settled) const {
    settled = IsFieldSettled();
    if (!settled && fieldHandedOut && IsSettledState(fieldState)) {
      CFieldValueRow row = collected;
      row.valid = false;
      CTextData result = fieldData;
      for (CCharData& c : result.chars) {
        c.flags |= CF_Uncertain;
        c.confidence = std::min(c.confidence, std::max(0, threshold - 1));
      }
      return VerificationRowOf(row, result);
    }
    if (!settled && chars.empty()) return collected;
    if (!settled) {
      CFieldValueRow row = VerificationRowOf(collected, WithCharDecisions());
      if (!row.text.isEmpty()) row.valid = !fieldRules.Refuses(row.text);
      return row;
    }
    CFieldValueRow row = collected;
    if (fieldState == VS_Deleted) {
      row.valid = true;
      return VerificationRowOf(row, CTextData{});
    }
    row.valid = !fieldRules.Refuses(fieldData.text);
    CTextData result = fieldData;
    for (int i = 0; i < result.text.size(); ++i) MakeCharCertain(result, i);
    result.variants.clear();
    return VerificationRowOf(row, result);
  }

  Qel::CPtr<CDocument> document;
  CFieldValueRow collected;
  CTextData data;
  Qel::CUnicodeString fieldName;
  CFieldVerificationRules fieldRules;
  CFieldValueRow stored;
  std::map<int, CCharDecision> chars;
  // The field as handed out in field verification (the characters' decisions applied), and what became of it.
  bool fieldHandedOut = false;
  CTextData fieldData;
  int fieldState = VS_Initial;
  // The person confirmed the value knowing its type refuses it.
  bool formatErrorConfirmed = false;
  // Under it a character counts uncertain.
  int threshold = IProjectProperties::DefaultConfidenceThreshold;
};

// What a package's objects share: where character corrections are recorded, and the page images they are cut from.
class CVerificationShared : public virtual Qel::IObject {
public:
  QImage PageImage(IPage* page) {
    for (const auto& [id, image] : m_images)
      if (id == page->GetId()) return image;
    // A few pages are enough: a group's characters come page after page.
    if (m_images.size() >= 4) m_images.pop_front();
    // A page whose image cannot be read shows its characters as white paper of the page's size.
    QImage image = page->GetImageHolder(IHK_Primary);
    if (image.isNull()) image = page->GetImageHolder(IHK_Fallback);
    m_images.emplace_back(page->GetId(), std::move(image));
    return m_images.back().second;
  }
  Qel::CPtr<IUndoStack> undoStack;
  CVerificationRules rules;

private:
  std::deque<std::pair<int64_t, QImage>> m_images;
};

// What the session learns from its packages.
class CVerificationLog : public virtual Qel::IObject {
public:
  std::vector<Qel::CUnicodeString> problems;
  std::set<int64_t> documentsDone;
  int documentsTotal = 0;
};

Qel::CPtr<IPage> VerificationPageOf(CDocument* document, int index) {
  Qel::CPtr<IDocumentPages> pages = document->GetPages();
  if (index < 0 || index >= pages->GetCount()) return nullptr;
  return pages->GetAt(index);
}

// The union of the rectangles of a text's characters read on one page.
QRect VerificationRegionOn(const CTextData& data, int page) {
  QRect region;
  for (const CCharData& c : data.chars)
    if (c.page == page && !c.rect.isNull()) region = region.united(c.rect);
  return region;
}

QRect VerificationClipped(const QRect& rect, const QImage& image) { return rect.intersected(image.rect()); }

// The verified state a verification stored, taken back as one step of the batch's undo: the documents wait for
// verification again, with the values the verification left. The corrections it wrote lie below this step on the
// same stack, so no undo reaches a value the verification decided on without first taking the verification back,
// and no document stays verified with a value nobody verified. Executing it records the way back (the documents
// verified again, as they stood).
class CVerificationUndoEvent : public IUndoEvent {
public:
  CVerificationUndoEvent(Qel::CPtr<CProjectContext> context, int64_t batchId,
                         std::vector<std::pair<Qel::CPtr<CDocument>, CVerifiedDocument>> states)
      : m_context(std::move(context)), m_batchId(batchId), m_states(std::move(states)) {}

  void Execute() override {
    if (!m_context->IsOpen()) return;
    std::vector<std::pair<Qel::CPtr<CDocument>, CVerifiedDocument>> current;
    std::vector<CVerifiedDocument> rows;
    for (const auto& [held, state] : m_states) {
      // A deletion undone meanwhile brought the document back as another object of the same id.
      const Qel::CPtr<CDocument> document = Resolve(held);
      if (!document) continue;
      // Another station's document is not written over; the step cannot be taken then.
      if (document->IsLocked() && !document->IsLockedByCaller())
        throw Qel::CError("ERR_EN_OBJECT_LOCKED", {document->GetName()});
      current.emplace_back(
          document,
          CVerifiedDocument{document->GetId(), {}, document->IsVerified(), document->GetCharsForVerificationCount()});
      rows.push_back(state);
    }
    if (rows.empty()) return;
    m_context->Store().StoreVerification(rows);
    for (const auto& changed : current)
      if (CBatch* batch = changed.first->Batch()) batch->Documents()->NotifyChanged(changed.first.Get());
    RecordUndo(*m_context, m_batchId,
               Qel::CPtr<IUndoEvent>(new CVerificationUndoEvent(m_context, m_batchId, std::move(current))).Get());
  }
  bool Merge(IUndoEvent*, bool, Qel::CPtr<IUndoEvent>&) override { return false; }
  Qel::CUnicodeString GetName() const override { return Qel::GetMessageText("MSG_EN_UNDO_VERIFICATION"); }

private:
  Qel::CPtr<CDocument> Resolve(const Qel::CPtr<CDocument>& held) const {
    if (!held->IsDeleted() && held->Batch()) return held;
    CWorkspace* workspace = m_context->m_workspace;
    CBatch* batch = workspace ? workspace->FindBatch(m_batchId) : nullptr;
    CDocument* found = batch && !batch->IsDeleted() ? batch->Documents()->FindById(held->GetId()) : nullptr;
    return found && !found->IsDeleted() ? Qel::CPtr<CDocument>(found) : nullptr;
  }

  Qel::CPtr<CProjectContext> m_context;
  int64_t m_batchId;
  std::vector<std::pair<Qel::CPtr<CDocument>, CVerifiedDocument>> m_states;
};

// Records how to take back what a save of verification results did to the documents' verified state: before holds
// each stored document's state before the save, rows what was stored.
void RecordVerificationUndo(const std::vector<std::pair<Qel::CPtr<CDocument>, CVerifiedDocument>>& before,
                            const std::vector<CVerifiedDocument>& rows) {
  std::vector<std::pair<Qel::CPtr<CDocument>, CVerifiedDocument>> changed;
  for (size_t i = 0; i < before.size() && i < rows.size(); ++i)
    if (before[i].second.verified != rows[i].verified) changed.push_back(before[i]);
  if (changed.empty()) return;
  CDocument* first = changed.front().first.Get();
  RecordUndo(*first->Context(), BatchIdOf(first),
             Qel::CPtr<IUndoEvent>(new CVerificationUndoEvent(Qel::CPtr<CProjectContext>(first->Context()),
                                                              BatchIdOf(first), std::move(changed)))
                 .Get());
}

// The stored verified state of the documents, before a save changes it.
CVerifiedDocument StoredVerifiedState(CDocument* document) {
  return {document->GetId(), {}, document->IsVerified(), document->GetCharsForVerificationCount()};
}

// What the status line says of an object, and its document.
class CVerificationObjectBase {
protected:
  CVerificationObjectBase(Qel::CPtr<CVerificationValue> value, Qel::CPtr<CVerificationShared> shared)
      : m_value(std::move(value)), m_shared(std::move(shared)) {}
  Qel::CPtr<IDocument> Document() const { return Qel::CPtr<IDocument>(m_value->document.Get()); }
  Qel::CUnicodeString BatchText() const {
    Qel::CPtr<IBatch> batch = m_value->document->GetBatch();
    return batch ? batch->GetName() : Qel::CUnicodeString();
  }
  // The page, the region on it and the image of the region; the surrounding part is the region widened by its own
  // height, so that a line above and below shows.
  QRect Surrounding(IPage* page, const QRect& region) {
    if (!page || region.isNull()) return {};
    const int margin = std::max(16, region.height());
    return VerificationClipped(region.adjusted(-margin, -margin, margin, margin), m_shared->PageImage(page));
  }
  QImage Cut(IPage* page, const QRect& rect) {
    if (!page || rect.isNull()) return {};
    return m_shared->PageImage(page).copy(rect);
  }

  Qel::CPtr<CVerificationValue> m_value;
  Qel::CPtr<CVerificationShared> m_shared;
};

class CCharacterObject : public IGroupVerificationObject, private CVerificationObjectBase {
public:
  CCharacterObject(Qel::CPtr<CVerificationValue> value, Qel::CPtr<CVerificationShared> shared, int position)
      : CVerificationObjectBase(std::move(value), std::move(shared)), m_position(position) {}
  Qel::CPtr<IDocument> GetDocument() override { return Document(); }
  int64_t GetFieldId() override { return m_value->collected.fieldId; }
  Qel::CUnicodeString GetFieldName() override { return m_value->fieldName; }
  Qel::CUnicodeString GetText() override { return m_value->WithCharDecisions().text; }
  // A character object corrects its character only.
  void SetText(const Qel::CUnicodeString& text) override {
    if (text.Q().size() != 1) Qel::GenerateInternalError();
    SetCharacter(text.Q()[0].unicode());
  }
  int GetVerifyState() override { return Decision().state; }
  void SetVerifyState(int state) override {
    if (state < VS_Initial || state > VS_Deleted) Qel::GenerateInternalError();
    // Corrected comes with a character; a state set on its own keeps the character as read.
    Change(state == VS_Corrected ? GetCharacter() : Read(), state);
  }
  Qel::CPtr<IPage> GetPage() override { return VerificationPageOf(m_value->document.Get(), Char().page); }
  Qel::CRect GetRegionRect() override { return Region(); }
  Qel::CRect GetSurroundingRect() override { return Surrounding(GetPage().Get(), Region()); }
  QImage GetImageBitmap() override { return Cut(GetPage().Get(), Region()); }
  Qel::CUnicodeString GetDocumentText1() override { return BatchText(); }
  Qel::CUnicodeString GetDocumentText2() override { return m_value->document->GetName(); }
  Qel::CUnicodeString GetDocumentText3() override { return m_value->fieldName; }
  QImage GetSymbolImage() override {
    if (m_symbol.isNull()) m_symbol = Cut(GetPage().Get(), SymbolArea());
    return m_symbol;
  }
  Qel::CRect GetSymbolRect() override {
    const QRect area = SymbolArea();
    return area.isNull() ? QRect() : Char().rect.translated(-area.topLeft());
  }
  Qel::CRect GetSymbolRectAtScale(double scale) override {
    const Qel::CRect r = GetSymbolRect();
    return Qel::CRect(qRound(r.left * scale), qRound(r.top * scale), qRound(r.right * scale), qRound(r.bottom * scale));
  }
  char16_t GetCharacter() override {
    const CVerificationValue::CCharDecision d = Decision();
    return d.state == VS_Corrected ? d.character : Read();
  }
  void SetCharacter(char16_t character) override {
    if (character == 0 || character == 0xFFFF || QChar::isSurrogate(character)) Qel::GenerateInternalError();
    Change(character, VS_Corrected);
  }
  Qel::CRect GetCharRect() override {
    const QRect region = Region();
    return region.isNull() ? QRect() : Char().rect.translated(-region.topLeft());
  }

  char16_t Read() const { return m_value->data.text[m_position].unicode(); }

private:
  // Undoing a correction is correcting back; the change records its own reversal.
  class CCharacterEvent : public IUndoEvent {
  public:
    CCharacterEvent(Qel::CPtr<CCharacterObject> object, char16_t character, int state)
        : m_object(std::move(object)), m_character(character), m_state(state) {}
    void Execute() override { m_object->Change(m_character, m_state); }
    bool Merge(IUndoEvent*, bool, Qel::CPtr<IUndoEvent>&) override { return false; }

  private:
    Qel::CPtr<CCharacterObject> m_object;
    char16_t m_character;
    int m_state;
  };

  CVerificationValue::CCharDecision Decision() const {
    auto it = m_value->chars.find(m_position);
    return it == m_value->chars.end() ? CVerificationValue::CCharDecision{VS_Initial, Read()} : it->second;
  }
  const CCharData& Char() const { return m_value->data.chars[size_t(m_position)]; }
  QRect Region() const { return VerificationRegionOn(m_value->data, Char().page); }
  // The character with a margin of half its height, so that its neighbours show in part.
  QRect SymbolArea() {
    Qel::CPtr<IPage> page = GetPage();
    const QRect rect = Char().rect;
    if (!page || rect.isNull()) return {};
    const int margin = std::max(2, rect.height() / 2);
    return VerificationClipped(rect.adjusted(-margin, -margin, margin, margin), m_shared->PageImage(page.Get()));
  }
  void Change(char16_t character, int state) {
    const CVerificationValue::CCharDecision before = Decision();
    if (before.state == state && before.character == character) return;
    if (m_shared->undoStack)
      m_shared->undoStack->AddEvent(
          new CCharacterEvent(Qel::CPtr<CCharacterObject>(this), before.character, before.state));
    if (state == VS_Initial)
      m_value->chars.erase(m_position);
    else
      m_value->chars[m_position] = {state, character};
  }

  int m_position;
  QImage m_symbol;
};

class CFieldObject : public IContextVerificationObject, private CVerificationObjectBase {
public:
  CFieldObject(Qel::CPtr<CVerificationValue> value, Qel::CPtr<CVerificationShared> shared)
      : CVerificationObjectBase(std::move(value), std::move(shared)) {}
  Qel::CPtr<IDocument> GetDocument() override { return Document(); }
  int64_t GetFieldId() override { return m_value->collected.fieldId; }
  Qel::CUnicodeString GetFieldName() override { return m_value->fieldName; }
  Qel::CUnicodeString GetText() override { return m_value->fieldData.text; }
  void SetText(const Qel::CUnicodeString& text) override {
    CTextData typed;
    typed.text = text.Q();
    typed.chars.assign(size_t(typed.text.size()), CCharData{CF_Typed, {}, -1, 100});
    m_value->fieldData = std::move(typed);
    m_value->fieldState = VS_Corrected;
    m_value->formatErrorConfirmed = false;
  }
  int GetVerifyState() override { return m_value->fieldState; }
  void SetVerifyState(int state) override {
    if (state < VS_Initial || state > VS_Deleted) Qel::GenerateInternalError();
    if (state != VS_Confirmed) m_value->formatErrorConfirmed = false;
    m_value->fieldState = state;
  }
  Qel::CArray<CFormatError> GetFormatErrors() override { return GetFormatErrorsOf(m_value->fieldData.text); }
  Qel::CArray<CFormatError> GetFormatErrorsOf(const Qel::CUnicodeString& text) override {
    Qel::CArray<CFormatError> errors;
    if (!m_value->fieldRules.type || text.IsEmpty()) return errors;
    for (const CFormatError& e : ParseValue(text.Q(), *m_value->fieldRules.type, m_value->fieldRules.locale).errors)
      if (e.isError) errors.push_back(e);
    return errors;
  }
  void ConfirmWithFormatErrors() override {
    m_value->fieldState = VS_Confirmed;
    m_value->formatErrorConfirmed = true;
  }
  bool IsFormatErrorConfirmed() override {
    return m_value->formatErrorConfirmed && m_value->fieldState == VS_Confirmed;
  }
  Qel::CPtr<IPage> GetPage() override {
    const int page = FirstPage();
    if (page >= 0) return VerificationPageOf(m_value->document.Get(), page);
    if (Qel::CPtr<IDocumentNode> node = GetDocumentNode()) return node->GetPage();
    return nullptr;
  }
  Qel::CRect GetRegionRect() override { return Region(); }
  Qel::CRect GetSurroundingRect() override { return Surrounding(GetPage().Get(), Region()); }
  QImage GetImageBitmap() override { return Cut(GetPage().Get(), Region()); }
  Qel::CUnicodeString GetDocumentText1() override { return BatchText(); }
  Qel::CUnicodeString GetDocumentText2() override { return m_value->document->GetName(); }
  Qel::CUnicodeString GetDocumentText3() override { return m_value->fieldName; }
  Qel::CPtr<IDocumentNode> GetDocumentNode() override {
    if (m_value->document->IsDeleted()) return nullptr;
    Qel::CPtr<IDocumentNode> root = m_value->document->GetRootNode();
    return FindTreeNode(root.Get(), m_value->collected.fieldId, m_value->collected.instanceId);
  }
  void GetRuleErrors(Qel::CArray<Qel::CPtr<IRuleError>>& errors) override {
    errors.clear();
    Qel::CPtr<IDocumentNode> node = GetDocumentNode();
    if (!node) return;
    Qel::CPtr<IRuleErrors> all = m_value->document->GetRuleErrors();
    for (int i = 0; i < all->GetCount(); ++i) {
      Qel::CPtr<IRuleError> error = all->GetAt(i);
      bool about = error->GetTarget().Get() == node.Get();
      for (const Qel::CPtr<IDocumentNode>& reference : error->GetReferences())
        about = about || reference.Get() == node.Get();
      if (about) errors.Add(error);
    }
  }
  void OnTextCommitted() override {
    // The tree wrote the text already: the object takes it with its characters as stored, so that what the save
    // writes is what the person sees.
    Qel::CPtr<IDocumentNode> node = GetDocumentNode();
    if (!node) Qel::GenerateInternalError();
    for (const CFieldValueRow& row : m_value->document->Context()->Store().GetFieldValues(m_value->document->GetId())) {
      if (row.fieldId != m_value->collected.fieldId || row.instanceId != m_value->collected.instanceId) continue;
      m_value->fieldData = VerificationTextOf(m_value->document.Get(), row, m_shared->rules.threshold);
      m_value->stored = row;
      m_value->fieldState = VS_Corrected;
      m_value->formatErrorConfirmed = false;
      return;
    }
    m_value->fieldData = CTextData{};
    m_value->stored = VerificationRowOf(m_value->collected, CTextData{});
    m_value->fieldState = VS_Corrected;
    m_value->formatErrorConfirmed = false;
  }

private:
  int FirstPage() const {
    for (const CCharData& c : m_value->fieldData.chars)
      if (c.page >= 0 && !c.rect.isNull()) return c.page;
    return -1;
  }
  QRect Region() {
    const int page = FirstPage();
    if (page >= 0) return VerificationRegionOn(m_value->fieldData, page);
    // Typed or never read on a page: the field's block shows where it belongs.
    Qel::CPtr<IDocumentNode> node = GetDocumentNode();
    Qel::CPtr<IBlock> block = node ? node->GetBlock() : nullptr;
    if (!block) return {};
    QRect region;
    for (const Qel::CRect& r : block->GetRegion()) region = region.united(QRect(r.left, r.top, r.Width(), r.Height()));
    return region;
  }
};

// The uncertain characters of a batch read as one symbol.
class CCharacterGroup : public IGroupVerificationGroup {
public:
  CCharacterGroup(char16_t character, std::vector<Qel::CPtr<CCharacterObject>> objects)
      : m_character(character), m_objects(std::move(objects)) {}
  int GetObjectCount() override { return int(m_objects.size()); }
  IVerificationObject* GetObject(int index) override {
    if (index < 0 || index >= int(m_objects.size())) Qel::GenerateInternalError();
    return m_objects[size_t(index)].Get();
  }
  Qel::CUnicodeString GetName() override { return QString(QChar(m_character)); }
  Qel::CUnicodeString GetCaption() override { return GetName(); }
  char16_t GetCharacter() override { return m_character; }

private:
  char16_t m_character;
  std::vector<Qel::CPtr<CCharacterObject>> m_objects;
};

class CFieldGroup : public IVerificationGroup {
public:
  CFieldGroup(Qel::CUnicodeString name, std::vector<Qel::CPtr<CFieldObject>> objects)
      : m_name(std::move(name)), m_objects(std::move(objects)) {}
  int GetObjectCount() override { return int(m_objects.size()); }
  IVerificationObject* GetObject(int index) override {
    if (index < 0 || index >= int(m_objects.size())) Qel::GenerateInternalError();
    return m_objects[size_t(index)].Get();
  }
  Qel::CUnicodeString GetName() override { return m_name; }
  Qel::CUnicodeString GetCaption() override { return m_name; }

private:
  Qel::CUnicodeString m_name;
  std::vector<Qel::CPtr<CFieldObject>> m_objects;
};

// Groups handed out one after another.
class CVerificationGroupSet : public IVerificationGroupSet {
public:
  // onComplete: what the set's end means for the run (its document done), run once.
  explicit CVerificationGroupSet(std::vector<Qel::CPtr<IVerificationGroup>> groups,
                                 std::function<void()> onComplete = {})
      : m_groups(std::move(groups)), m_onComplete(std::move(onComplete)) {}
  Qel::CPtr<IVerificationGroup> GetNextGroup() override {
    if (m_completed || m_next >= m_groups.size()) return nullptr;
    return m_groups[m_next++];
  }
  void Complete() override {
    if (!m_completed && m_onComplete) m_onComplete();
    m_completed = true;
  }

private:
  std::vector<Qel::CPtr<IVerificationGroup>> m_groups;
  std::function<void()> m_onComplete;
  size_t m_next = 0;
  bool m_completed = false;
};

struct CVerificationDocument {
  Qel::CPtr<CDocument> document;
  std::vector<Qel::CPtr<CVerificationValue>> values;
  // Whether this session last stored the document verified.
  bool storedVerified = false;
  // Nothing of it was uncertain: it is stored verified with the package, but is no decision of the operator's.
  bool nothingToVerify = false;
};

// The documents of one batch.
class CBatchPackage : public IVerificationPackage {
public:
  CBatchPackage(Qel::CUnicodeString batchName, std::vector<CVerificationDocument> documents,
                Qel::CPtr<CVerificationShared> shared, Qel::CPtr<CVerificationLog> log)
      : m_batchName(std::move(batchName)),
        m_documents(std::move(documents)),
        m_shared(std::move(shared)),
        m_log(std::move(log)) {
    if (m_shared->rules.flags & VF_Characters) m_characterSet = MakeCharacterSet();
  }
  ~CBatchPackage() override { m_shared->undoStack = nullptr; }

  Qel::CPtr<IVerificationGroupSet> GetNextGroupSet() override {
    if (m_characterSet) {
      // The characters come first; what they leave uncertain goes to the fields.
      Qel::CPtr<IVerificationGroupSet> set = std::exchange(m_characterSet, nullptr);
      return set;
    }
    if (m_shared->rules.flags & VF_Fields) {
      while (m_nextDocument < m_documents.size()) {
        CVerificationDocument& work = m_documents[m_nextDocument++];
        // A document handed out counts done once its fields are: while they are shown, the run is not complete.
        if (Qel::CPtr<IVerificationGroupSet> set = MakeFieldSet(work)) return set;
        m_log->documentsDone.insert(work.document->GetId());
      }
    }
    for (const CVerificationDocument& work : m_documents) m_log->documentsDone.insert(work.document->GetId());
    return nullptr;
  }

  void Save() override {
    std::vector<CVerifiedDocument> rows;
    std::vector<std::pair<CVerificationDocument*, std::vector<std::pair<CVerificationValue*, CFieldValueRow>>>> written;
    std::vector<std::pair<Qel::CPtr<CDocument>, CVerifiedDocument>> before;
    try {
      for (CVerificationDocument& work : m_documents) {
        std::vector<std::pair<CVerificationValue*, CFieldValueRow>> changed;
        CVerifiedDocument row = Outcome(work, &changed);
        // A document nothing was decided about is not written, whatever its counts say.
        if (changed.empty() && row.verified == work.storedVerified) continue;
        // One that had nothing to verify is no reason to refuse the package: gone or held by another station, it
        // stays as it is.
        if (work.nothingToVerify &&
            (work.document->IsDeleted() || (work.document->IsLocked() && !work.document->IsLockedByCaller())))
          continue;
        work.document->CheckAlive();
        // Another station's document is not written over.
        if (work.document->IsLocked() && !work.document->IsLockedByCaller())
          throw Qel::CError("ERR_EN_OBJECT_LOCKED", {work.document->GetName()});
        rows.push_back(std::move(row));
        written.emplace_back(&work, std::move(changed));
      }
      if (rows.empty()) return;
      for (const auto& entry : written)
        before.emplace_back(entry.first->document, StoredVerifiedState(entry.first->document.Get()));
      m_documents.front().document->Context()->Store().StoreVerification(rows);
    } catch (const Qel::CError& e) {
      // Nothing above was marked stored: every decision stays for the next save.
      Fail(e);
    }
    RecordVerificationUndo(before, rows);
    // Stored: from here on only what changes again is written.
    m_failureTold = false;
    for (size_t i = 0; i < written.size(); ++i) {
      CVerificationDocument& work = *written[i].first;
      for (auto& [value, row] : written[i].second) value->stored = std::move(row);
      work.storedVerified = rows[i].verified;
      work.document->TreeValuesStored();
      if (CBatch* batch = work.document->Batch()) batch->Documents()->NotifyChanged(work.document.Get());
    }
  }
  bool HasUnsavedChanges() override {
    for (CVerificationDocument& work : m_documents) {
      if (work.nothingToVerify) continue;
      std::vector<std::pair<CVerificationValue*, CFieldValueRow>> changed;
      CVerifiedDocument row = Outcome(work, &changed);
      if (!changed.empty() || row.verified != work.storedVerified) return true;
    }
    return false;
  }
  Qel::CPtr<IUndoStack> GetUndoStack() override { return m_shared->undoStack; }
  void SetUndoStack(IUndoStack* stack) override { m_shared->undoStack = stack; }

private:
  // Told once for the package until a save gets through. Called from the handler: the error goes on as it was
  // raised, so that a lost server's error stays the outage's own and is told once for the outage.
  [[noreturn]] void Fail(const Qel::CError& error) {
    if (!m_failureTold)
      m_log->problems.push_back(Qel::CMessage("MSG_EN_VERIFY_SAVE_FAILED", m_batchName, error.GetMessageText()));
    m_failureTold = true;
    throw;
  }

  // The document as the decisions leave it: its changed values, whether anything is left to verify.
  CVerifiedDocument Outcome(const CVerificationDocument& work,
                            std::vector<std::pair<CVerificationValue*, CFieldValueRow>>* changed) const {
    CVerifiedDocument outcome{work.document->GetId(), {}, true, 0};
    for (const Qel::CPtr<CVerificationValue>& value : work.values) {
      bool settled = false;
      CFieldValueRow row = value->Final(settled);
      if (!settled) {
        const int left = CharsLeftOf(row, VerificationTextOf(work.document.Get(), row, m_shared->rules.threshold),
                                     m_shared->rules, value->fieldRules);
        outcome.charsLeft += left;
        if (left) outcome.verified = false;
      }
      if (SameStoredValue(row, value->stored)) continue;
      outcome.values.push_back(row);
      changed->emplace_back(value.Get(), std::move(row));
    }
    return outcome;
  }

  Qel::CPtr<IVerificationGroupSet> MakeCharacterSet() {
    std::map<char16_t, std::vector<Qel::CPtr<CCharacterObject>>> groups;
    for (const CVerificationDocument& work : m_documents)
      for (const Qel::CPtr<CVerificationValue>& value : work.values)
        for (int i = 0; i < value->data.text.size(); ++i) {
          // Only what can be shown as a picture goes to a group; the rest waits for the field.
          if (!IsGroupChar(value->data, i, m_shared->rules, value->fieldRules)) continue;
          groups[value->data.text[i].unicode()].emplace_back(new CCharacterObject(value, m_shared, i));
        }
    if (groups.empty()) return nullptr;
    std::vector<Qel::CPtr<IVerificationGroup>> list;
    for (auto& [character, objects] : groups) list.emplace_back(new CCharacterGroup(character, std::move(objects)));
    return Qel::CPtr<IVerificationGroupSet>(new CVerificationGroupSet(std::move(list)));
  }

  // The document's values still uncertain with the characters' decisions applied.
  Qel::CPtr<IVerificationGroupSet> MakeFieldSet(CVerificationDocument& work) {
    std::vector<Qel::CPtr<CFieldObject>> objects;
    for (const Qel::CPtr<CVerificationValue>& value : work.values) {
      const int fieldMode = value->fieldRules.fieldMode;
      if (fieldMode == 0) continue;
      CTextData data = value->WithCharDecisions();
      if (fieldMode == 1 && !UncertainCharCount(value->collected, data, m_shared->rules) &&
          !value->fieldRules.Refuses(data.text))
        continue;
      value->fieldData = std::move(data);
      value->fieldHandedOut = true;
      objects.emplace_back(new CFieldObject(value, m_shared));
    }
    if (objects.empty()) return nullptr;
    std::vector<Qel::CPtr<IVerificationGroup>> groups{Qel::CPtr<IVerificationGroup>(
        new CFieldGroup(VerificationDocumentTitle(work.document.Get()), std::move(objects)))};
    Qel::CPtr<CVerificationLog> log = m_log;
    const int64_t id = work.document->GetId();
    return Qel::CPtr<IVerificationGroupSet>(
        new CVerificationGroupSet(std::move(groups), [log, id] { log->documentsDone.insert(id); }));
  }

  Qel::CUnicodeString m_batchName;
  std::vector<CVerificationDocument> m_documents;
  Qel::CPtr<CVerificationShared> m_shared;
  Qel::CPtr<CVerificationLog> m_log;
  Qel::CPtr<IVerificationGroupSet> m_characterSet;
  size_t m_nextDocument = 0;
  bool m_failureTold = false;
};

class CVerificationOptions : public IVerificationOptions {
public:
  int GetFlags() const override { return m_flags; }
  void SetFlags(int flags) override {
    if (flags & ~KnownVerificationFlags) Qel::GenerateInternalError();
    m_flags = flags;
  }
  Qel::CUnicodeString GetExcludedSymbols() const override { return m_excluded; }
  void SetExcludedSymbols(const Qel::CUnicodeString& symbols) override { m_excluded = symbols; }

private:
  int m_flags = VF_Fields;
  Qel::CUnicodeString m_excluded;
};

class CEngineVerificationSession : public IEngineVerificationSession {
public:
  CEngineVerificationSession(std::vector<std::vector<Qel::CPtr<CDocument>>> batches, int threshold,
                             std::vector<Qel::CUnicodeString> problems, std::vector<Qel::CUnicodeString> notes,
                             bool saveOnRelease)
      : m_batches(std::move(batches)),
        m_threshold(threshold),
        m_problems(std::move(problems)),
        m_notes(std::move(notes)),
        m_log(new CVerificationLog),
        m_saveOnRelease(saveOnRelease) {
    for (const auto& documents : m_batches) m_log->documentsTotal += int(documents.size());
  }
  ~CEngineVerificationSession() override {
    // The last chance for what the opener did not save: a failure here has no one left to hear it.
    if (!m_saveOnRelease) return;
    for (const Qel::CPtr<IVerificationPackage>& package : m_taken) {
      try {
        package->Save();
      } catch (const Qel::CException&) {}
    }
  }
  IVerificationOptions* GetOptions() override { return &m_options; }
  Qel::CPtr<IVerificationPackage> GetNextPackage() override {
    while (m_next < m_batches.size()) {
      Qel::CPtr<IVerificationPackage> package = Collect(m_batches[m_next++]);
      if (package) {
        m_taken.push_back(package);
        return package;
      }
    }
    return nullptr;
  }
  void GetMessages(std::vector<Qel::CUnicodeString>& problems, std::vector<Qel::CUnicodeString>& notes) override {
    problems = m_problems;
    problems.insert(problems.end(), m_log->problems.begin(), m_log->problems.end());
    notes = m_notes;
  }
  int GetProgress() override {
    if (m_log->documentsTotal == 0) return 100;
    return int(m_log->documentsDone.size() * 100 / size_t(m_log->documentsTotal));
  }
  void SaveResults() override {
    std::optional<Qel::CError> first;
    for (const Qel::CPtr<IVerificationPackage>& package : m_taken) {
      try {
        package->Save();
      } catch (const Qel::CError& e) {
        if (!first) first = e;
      }
    }
    if (first) throw *first;
  }

private:
  // The package of one batch's documents, as they are stored now; null when none holds anything to verify.
  Qel::CPtr<IVerificationPackage> Collect(const std::vector<Qel::CPtr<CDocument>>& documents) {
    Qel::CPtr<CVerificationShared> shared(new CVerificationShared);
    shared->rules = {m_threshold, m_options.GetFlags(), m_options.GetExcludedSymbols().Q()};
    // A document with nothing uncertain goes with the others: its verification is complete as it stands, and it
    // is stored verified with them.
    std::vector<CVerificationDocument> work;
    bool uncertainLeft = false;
    Qel::CUnicodeString batchName;
    for (const Qel::CPtr<CDocument>& document : documents) {
      if (document->IsDeleted() || !document->Batch() || document->IsVerified()) {
        m_log->documentsDone.insert(document->GetId());
        continue;
      }
      CVerificationDocument item{document, {}, false};
      bool uncertain = false;
      for (CFieldValueRow& row : document->Context()->Store().GetFieldValues(document->GetId())) {
        std::optional<CFieldVerificationRules> fieldRules = FieldVerificationRulesOf(document.Get(), row.fieldId);
        if (!fieldRules) continue;
        CTextData data = VerificationTextOf(document.Get(), row, m_threshold);
        uncertain = uncertain || HasWorkFor(row, data, shared->rules, *fieldRules);
        const Qel::CUnicodeString name = VerificationFieldName(document.Get(), row.fieldId);
        item.values.emplace_back(
            new CVerificationValue(document, std::move(row), std::move(data), name, std::move(*fieldRules)));
        item.values.back()->threshold = m_threshold;
      }
      item.nothingToVerify = !uncertain;
      if (!uncertain) m_log->documentsDone.insert(document->GetId());
      uncertainLeft = uncertainLeft || uncertain;
      batchName = document->Batch()->GetName();
      work.push_back(std::move(item));
    }
    if (work.empty()) return nullptr;
    if (!uncertainLeft) {
      StoreNothingLeft(batchName, work);
      return nullptr;
    }
    return Qel::CPtr<IVerificationPackage>(new CBatchPackage(batchName, std::move(work), shared, m_log));
  }

  // The run went over documents with nothing to verify and no package to carry them: they are verified now. A
  // document another station holds is left as it is; a store that refuses is told with the run's messages.
  void StoreNothingLeft(const Qel::CUnicodeString& batchName, const std::vector<CVerificationDocument>& work) {
    std::vector<CVerifiedDocument> rows;
    std::vector<CDocument*> stored;
    std::vector<std::pair<Qel::CPtr<CDocument>, CVerifiedDocument>> before;
    try {
      for (const CVerificationDocument& item : work) {
        CDocument* document = item.document.Get();
        if (document->IsLocked() && !document->IsLockedByCaller()) continue;
        rows.push_back({document->GetId(), {}, true, 0});
        stored.push_back(document);
      }
      if (rows.empty()) return;
      for (CDocument* document : stored)
        before.emplace_back(Qel::CPtr<CDocument>(document), StoredVerifiedState(document));
      stored.front()->Context()->Store().StoreVerification(rows);
    } catch (const Qel::CError& e) {
      m_log->problems.push_back(Qel::CMessage("MSG_EN_VERIFY_SAVE_FAILED", batchName, e.GetMessageText()));
      return;
    }
    RecordVerificationUndo(before, rows);
    for (CDocument* document : stored)
      if (CBatch* batch = document->Batch()) batch->Documents()->NotifyChanged(document);
  }

  std::vector<std::vector<Qel::CPtr<CDocument>>> m_batches;
  size_t m_next = 0;
  int m_threshold;
  CVerificationOptions m_options;
  std::vector<Qel::CUnicodeString> m_problems;
  std::vector<Qel::CUnicodeString> m_notes;
  Qel::CPtr<CVerificationLog> m_log;
  std::vector<Qel::CPtr<IVerificationPackage>> m_taken;
  bool m_saveOnRelease;
};

}  // namespace

namespace {

Qel::CPtr<IEngineVerificationSession> MakeVerificationSession(IBatch* batch,
                                                              const std::vector<Qel::CPtr<IBatchItem>>& items,
                                                              bool saveOnRelease) {
  QEL_ASSERT(batch);
  const Qel::CPtr<IProject> project = batch->GetProject();
  std::vector<Qel::CUnicodeString> problems, notes;
  // The documents in the order the items name them, each once.
  std::vector<Qel::CPtr<IDocument>> documents;
  std::set<int64_t> seen;
  const auto add = [&](Qel::CPtr<IDocument> document) {
    if (document && seen.insert(document->GetId()).second) documents.push_back(std::move(document));
  };
  for (const Qel::CPtr<IBatchItem>& item : items) {
    if (!item) Qel::GenerateInternalError();
    if (item->IsDeleted()) {
      notes.push_back(Qel::CMessage("MSG_EN_VERIFY_ITEM_GONE", item->GetName()));
      continue;
    }
    if (Qel::CPtr<IBatch> other = item->GetBatch(); !other || other->GetProject().Get() != project.Get())
      Qel::GenerateInternalError();
    if (auto* whole = dynamic_cast<IBatch*>(item.Get())) {
      Qel::CPtr<IBatchDocuments> batchDocuments = whole->GetDocuments();
      for (int i = 0; i < batchDocuments->GetCount(); ++i) add(batchDocuments->GetAt(i));
    } else if (auto* document = dynamic_cast<IDocument*>(item.Get())) {
      add(Qel::CPtr<IDocument>(document));
    } else if (auto* page = dynamic_cast<IPage*>(item.Get())) {
      add(page->GetDocument());
    }
  }
  const int threshold = project->GetProjectProperties()->GetConfidenceThreshold();
  // One package per batch, in the order the batches were first met.
  std::map<int64_t, size_t> packageOfBatch;
  std::vector<std::vector<Qel::CPtr<CDocument>>> batches;
  for (const Qel::CPtr<IDocument>& document : documents) {
    auto* own = dynamic_cast<CDocument*>(document.Get());
    if (!own) Qel::GenerateInternalError();
    if (document->IsVerified()) continue;
    if (!document->GetTemplate()) {
      problems.push_back(Qel::CMessage("MSG_EN_VERIFY_NO_DEFINITION", VerificationDocumentTitle(document.Get())));
      continue;
    }
    if (!document->IsRecognized()) {
      problems.push_back(Qel::CMessage("MSG_EN_VERIFY_NOT_RECOGNIZED", VerificationDocumentTitle(document.Get())));
      continue;
    }
    auto [at, added] = packageOfBatch.emplace(document->GetBatch()->GetId(), batches.size());
    if (added) batches.emplace_back();
    batches[at->second].emplace_back(own);
  }
  return Qel::CPtr<IEngineVerificationSession>(new CEngineVerificationSession(
      std::move(batches), threshold, std::move(problems), std::move(notes), saveOnRelease));
}

}  // namespace

// A task's session saves what its packages' Save stores: a task given back unsaved keeps nothing of it.
Qel::CPtr<IEngineVerificationSession> CreateVerificationSession(IBatch* batch,
                                                                const std::vector<Qel::CPtr<IBatchItem>>& items) {
  return MakeVerificationSession(batch, items, false);
}

Qel::CPtr<IEngineVerificationSession> CBatch::CreateVerificationSession(
    const std::vector<Qel::CPtr<IBatchItem>>& items) {
  CheckAlive();
  return FormsController::CreateVerificationSession(this, items);
}

Qel::CPtr<IEngineVerificationSession> CBatch::CreateVerificationData(
    const Qel::CArray<Qel::CPtr<IDocument>>& documents) {
  CheckAlive();
  std::vector<Qel::CPtr<IBatchItem>> items;
  for (const Qel::CPtr<IDocument>& document : documents) {
    if (!document) Qel::GenerateInternalError();
    items.emplace_back(document.Get());
  }
  // The batch explorer's verification saves its results when it lets the data go.
  return MakeVerificationSession(this, items, true);
}

}  // namespace FormsController
