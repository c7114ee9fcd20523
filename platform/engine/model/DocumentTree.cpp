// A document's data tree over the definition's nodes, with the field values' texts.
//
// Only instances of repeating nodes (sections that may occur more than once, table rows) have rows of their own;
// every other node is its definition node within the nearest instance above. A value belongs to (field, that
// instance). Values written before the tree, or without a place, belong to instance 0: the one instance of a
// repeating node that has no rows yet. The first InsertNew or DeleteAt on such a node gives that instance (and the
// instances below it) rows of their own and moves their values there, in the same transaction.

#include "DocumentTree.h"

#include "EngineCheckmarkValues.h"

#include "EngineModel.h"
#include "FieldDataTypes.h"
#include "Linvo.h"

#include "QelError.h"

#include <QDebug>
#include <QScopeGuard>
#include <algorithm>
#include <limits>
#include <map>
#include <set>

namespace FormsController {

namespace {

// Ends a read whose stored data does not hold together, with the store's location in the message
// so that the damaged project can be told from others. It does not return, so the code after a
// failed check can rely on what was checked.
[[noreturn]] void RaiseDamaged(CProjectContext* context) {
  throw Qel::CError("ERR_EN_PROJECT_FILE_DAMAGED", {context->Store().Location()});
}

// Reads the project's confidence threshold, a percentage kept as text. Text that is no number, or
// a number outside 0 to 100, gives the default: "85" gives 85 and "0" is a real threshold of 0,
// but "101" and "abc" give DefaultConfidenceThreshold.
int Threshold(CProjectContext* context) {
  bool ok = false;
  const int value = context->Store().GetMeta("confidence_threshold").toInt(&ok);
  return ok && value >= 0 && value <= 100 ? value : IProjectProperties::DefaultConfidenceThreshold;
}

// A stored value is believed only as the engine writes it.
CTextData DataOfRow(CProjectContext* context, const CFieldValueRow& row, int threshold) {
  CTextData data;
  // The length limit comes first, because the text's size is what the packed characters and
  // variants are unpacked against below.
  if (row.text.size() > MaxStoredTextLength) RaiseDamaged(context);
  data.text = row.text;
  // A row may hold one confidence for the whole text and no packed characters. The character
  // records are then made from that confidence, one per unit of the text, and the threshold
  // decides which of them count as uncertain.
  if (row.chars.isEmpty()) {
    data.chars = CharsFromConfidence(row.confidence, row.text.size(), threshold);
  } else {
    std::optional<std::vector<CCharData>> chars = UnpackChars(row.chars, row.text.size());
    if (!chars) RaiseDamaged(context);
    data.chars = std::move(*chars);
  }
  // Variants are ranges in the text, so they too are unpacked against its length; a row whose
  // variants do not unpack is treated as damage and not as a row without variants.
  std::optional<std::vector<CVariantData>> variants = UnpackVariants(row.variants, row.text.size());
  if (!variants) RaiseDamaged(context);
  data.variants = std::move(*variants);
  return data;
}

// Copies a character's parameters into the engine's own record, checking them on the way: an
// unknown flag, a confidence outside 0 to 100 or a page below -1 is an internal error. No
// parameters at all give a default record, which is what InsertChar stores when its caller passes
// null.
CCharData DataOf(const ICharParams* params) {
  CCharData data;
  if (!params) return data;
  data.flags = params->GetFlags();
  data.rect = params->GetImageRect().Q();
  // Invalid rectangles are brought to the one null form, so that records without a place compare
  // equal and Commit can tell that nothing changed.
  if (!data.rect.isValid()) data.rect = QRect();
  data.page = params->GetPageNumber();
  data.confidence = params->GetConfidence();
  if ((data.flags & ~KnownCharFlags) || data.confidence < 0 || data.confidence > 100 || data.page < -1)
    Qel::GenerateInternalError();
  return data;
}

int MinCount(ITemplateNode* node);
int MaxCount(ITemplateNode* node);

// Decides which nodes get a CNodeValue in MakePlain. A node type added to the engine has to be
// listed here before its stored values show in the tree.
bool IsValueNode(int type) {
  return type == TNT_Text || type == TNT_Number || type == TNT_Date || type == TNT_Barcode || type == TNT_Picture ||
         type == TNT_Checkmark || type == TNT_CheckmarkGroup;
}

// ---- character parameters

class CCharParams : public ICharParams {
public:
  Qel::CUnicodeString GetClassName() const override { return "Pellomar7Controller.CharParams"; }
  Qel::CRect GetImageRect() const override { return Qel::CRect(m_data.rect); }
  // Keeps the same rule as DataOf: a rectangle that is not valid becomes the null QRect.
  void SetImageRect(const Qel::CRect& rect) override { m_data.rect = rect.Q().isValid() ? rect.Q() : QRect(); }
  int GetPageNumber() const override { return m_data.page; }
  void SetPageNumber(int page) override {
    // -1 is a character without a page, so it is accepted along with the real page numbers.
    if (page < -1 || page > 32767) Qel::GenerateInternalError();
    m_data.page = page;
  }
  uint32_t GetFlags() const override { return m_data.flags; }
  void SetFlags(uint32_t mask) override {
    if (mask & ~KnownCharFlags) Qel::GenerateInternalError();
    // Adds to the flags already set and takes none away. To give a character exactly one set of
    // flags, clear KnownCharFlags first, as CText::Fill does.
    m_data.flags |= mask;
  }
  void ClearFlags(uint32_t mask) override {
    if (mask & ~KnownCharFlags) Qel::GenerateInternalError();
    m_data.flags &= ~mask;
  }
  int GetConfidence() const override { return m_data.confidence; }
  void SetConfidence(int confidence) override {
    if (confidence < 0 || confidence > 100) Qel::GenerateInternalError();
    m_data.confidence = confidence;
  }
  // Open to CText, which reads the whole record at once when it copies a text of another
  // implementation.
  CCharData m_data;
};

// ---- texts

class CText;

// Who keeps a field's text: writes each change to the project before the text takes it.
class CTextHost {
public:
  virtual ~CTextHost() = default;
  virtual void Write(const CTextData& after) = 0;
  virtual Qel::CPtr<IUndoStack> HostStack() = 0;
  virtual void Record(IUndoEvent* event) = 0;
};

// A text with one record per QChar, in two modes. With a host, a change builds the whole new state
// and goes through Commit, which has the host write it first. Without one the text is free: Change
// edits it in place, and its records may hold a gap. Code that reads m_data.chars directly must
// close the gap or go through CharAt, or it will see unused records among the real ones.
class CText : public IText {
public:
  Qel::CUnicodeString GetClassName() const override { return "Pellomar7Controller.Text"; }
  void Advise(ITextNotification* sink, int flags) override {
    // A sink can be subscribed once at a time; null and a second subscription are internal errors.
    // The text keeps bare pointers, so a sink has to call Unadvise before it is destroyed.
    if (!sink || std::find(m_sinks.begin(), m_sinks.end(), sink) != m_sinks.end()) Qel::GenerateInternalError();
    (void)flags;  // the program subscribes with 0 or 1 (priorities it does not rely on)
    m_sinks.push_back(sink);
  }
  void Unadvise(ITextNotification* sink) override {
    auto it = std::find(m_sinks.begin(), m_sinks.end(), sink);
    if (it == m_sinks.end()) Qel::GenerateInternalError();
    m_sinks.erase(it);
  }
  Qel::CPtr<IUndoStack> GetUndoStack() override { return m_host ? m_host->HostStack() : m_stack; }
  void SetUndoStack(IUndoStack* stack) override {
    // The undo steps of a hosted text go to the stack its host names, so it cannot be given
    // another.
    if (m_host) Qel::GenerateInternalError();
    m_stack = Qel::CPtr<IUndoStack>(stack);
  }
  Qel::CUnicodeString GetChars() const override { return m_data.text; }
  int GetLength() const override { return int(m_data.text.size()); }

  void InsertChar(QChar c, int position, ICharParams* params) override {
    CheckPosition(position);
    // The one QChar comes with exactly one record, which keeps text and records the same length,
    // as Change demands.
    Change(position, position, QString(c), {DataOf(params)});
  }
  void InsertText(int position, IText* text) override {
    CheckPosition(position);
    // The source is copied before anything changes, so a text can be inserted into itself.
    const CTextData other = DataOfText(text);
    Change(position, position, other.text, other.chars);
  }
  void DeleteRange(int start, int end) override {
    CheckRange(start, end);
    Change(start, end, {}, {});
  }
  Qel::CPtr<IText> CopyRange(int start, int end) const override {
    CheckRange(start, end);
    CloseGap();
    // The range grows to whole clusters, so the copy may be longer than what was asked for:
    // copying the bare letter of an accented pair brings its accent too. The copy is a free text,
    // without variants, host or undo stack.
    start = ClusterStartAtOrBefore(m_data.text, start), end = ClusterEndAtOrAfter(m_data.text, end);
    Qel::CPtr<CText> copy(new CText);
    copy->m_data.text = m_data.text.mid(start, end - start);
    copy->m_data.chars.assign(m_data.chars.begin() + start, m_data.chars.begin() + end);
    return Qel::CPtr<IText>(copy.Get());
  }
  void ReplaceRange(int start, int end, IText* text) override {
    CheckRange(start, end);
    const CTextData other = DataOfText(text);
    Change(start, end, other.text, other.chars);
  }
  void GetCharParams(int position, ICharParams* params) const override {
    if (position < 0 || position >= GetLength() || !params) Qel::GenerateInternalError();
    // CharAt skips the gap instead of closing it, so reading single characters between edits does
    // not undo the work the gap saves.
    Fill(CharAt(position), params);
  }
  uint32_t GetCharFlags(int position) const override {
    if (position < 0 || position >= GetLength()) Qel::GenerateInternalError();
    return CharAt(position).flags;
  }
  void GetDefaultCharParams(ICharParams* params) const override {
    if (!params) Qel::GenerateInternalError();
    Fill(CCharData{}, params);
  }
  void SetCharParams(int position, int count, ICharParams* params, uint32_t mask) override {
    // A negative count fails here too, since the end then lies before the start.
    CheckRange(position, position + count);
    if (mask & ~(KnownCharFlags | CPM_Geometry)) Qel::GenerateInternalError();
    const CCharData given = DataOf(params);
    CloseGap();
    // Flags are set on whole clusters, so a letter and its combining marks do not end up with
    // different ones.
    const int start = ClusterStartAtOrBefore(m_data.text, position);
    const int end = ClusterEndAtOrAfter(m_data.text, position + count);
    CTextData after = m_data;
    for (int i = start; i < end; ++i) {
      CCharData& c = after.chars[size_t(i)];
      // Only flags named in the mask are taken from the given parameters. With a mask of
      // CF_Uncertain and CF_Suspicious and parameters that have neither, a character that is typed
      // and uncertain keeps CF_Typed and loses CF_Uncertain. The confidence given is not applied.
      c.flags = (c.flags & ~(mask & KnownCharFlags)) | (given.flags & mask & KnownCharFlags);
      if (mask & CPM_Geometry) c.rect = given.rect, c.page = given.page;
    }
    // The whole state is compared in Commit, so setting flags that are already as asked writes
    // nothing, records nothing and calls no sink.
    Commit(std::move(after), [&] {
      for (ITextNotification* sink : Sinks()) sink->OnRangeChanged(this, start, end);
    });
  }
  void SetText(const Qel::CUnicodeString& text, uint32_t flags, int options) override {
    if (options != 0 || (flags & ~KnownCharFlags)) Qel::GenerateInternalError();
    CTextData after;
    after.text = text.Q();
    // Each unit gets the given flags, no place, no page and full confidence. The new state has no
    // variants, so those of the old text are gone with it.
    after.chars.assign(size_t(after.text.size()), CCharData{flags, {}, -1, 100});
    Replace(std::move(after));
  }

  // ---- inside the engine
  const CTextData& Data() const {
    // The gap has to go before the records are handed out, as callers index them by text position.
    // The reference shows the live state: the next change to the text changes what it refers to.
    CloseGap();
    return m_data;
  }
  // Asks for what Data() reads, without waiting for it (a run's walk over many texts).
  void PrefetchData() const {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(&m_data.text);
    __builtin_prefetch(&m_gapLength);
#endif
  }
  void SetHost(CTextHost* host) { m_host = host; }
  // The whole text changes (undo, a variant, a write past the tree): removal and insertion are reported.
  void Replace(CTextData after) {
    CloseGap();
    // The old length is taken now, because by the time the sinks are called m_data already holds
    // the new state.
    const int oldLength = GetLength();
    const int newLength = int(after.text.size());
    Commit(std::move(after), [&] { NotifyWhole(oldLength, newLength); });
  }
  // Takes what the project holds now, without writing or recording.
  void Reset(CTextData data) {
    CloseGap();
    // Equal data returns early, so when a document's values are read again the sinks of texts that
    // did not change hear nothing.
    if (data == m_data) return;
    const int oldLength = GetLength();
    m_data = std::move(data);
    NotifyWhole(oldLength, GetLength());
  }
  // Applies a variant: the range takes its text, each character the first replaced one's place and the variant's
  // confidence, marked as taken from a variant and no longer uncertain.
  void ApplyVariant(const CVariantData& variant) {
    // The loop below indexes the records by text position, so the gap must be closed first.
    CloseGap();
    CCharData params;
    params.flags = CF_FromVariant;
    params.confidence = variant.confidence;
    for (int i = variant.start; i < variant.end; ++i) {
      // The new characters all get the rectangle around the replaced ones, as there is no telling
      // which new character stands over which old one. If "rn" at x 10 to 14 and 15 to 18 becomes
      // "m", the "m" spans 10 to 18. The page is the first one found among the replaced
      // characters.
      params.rect |= m_data.chars[size_t(i)].rect;
      if (params.page < 0) params.page = m_data.chars[size_t(i)].page;
    }
    // Change also drops the variants that overlap the replaced range, since their positions no
    // longer describe the text.
    Change(variant.start, variant.end, variant.replacement,
           std::vector<CCharData>(size_t(variant.replacement.size()), params));
  }

private:
  class CUndo : public IUndoEvent {
  public:
    // Keeps the whole state from before a change. Executing it goes through Replace and so through
    // Commit: the restored state is written by the host like an edit, and a new event with the
    // state just left is recorded in turn. The event holds the text, which therefore lives as long
    // as the step can be executed.
    CUndo(CText* text, CTextData before) : m_text(text), m_before(std::move(before)) {}
    void Execute() override { m_text->Replace(m_before); }
    bool Merge(IUndoEvent*, bool, Qel::CPtr<IUndoEvent>&) override { return false; }

  private:
    Qel::CPtr<CText> m_text;
    CTextData m_before;
  };

  static void Fill(const CCharData& data, ICharParams* params) {
    // SetFlags only adds, so flags left in the caller's object from an earlier use have to be
    // cleared before the new ones are set.
    params->ClearFlags(KnownCharFlags);
    params->SetFlags(data.flags);
    params->SetImageRect(Qel::CRect(data.rect));
    params->SetPageNumber(data.page);
    params->SetConfidence(data.confidence);
  }
  // Gives a copy of a text in the engine's form. An own text is copied whole, without its
  // variants, whose ranges refer to positions in the source. Another implementation is read
  // through the interface, one character at a time.
  static CTextData DataOfText(IText* text) {
    if (!text) Qel::GenerateInternalError();
    if (auto* own = dynamic_cast<CText*>(text)) {
      CTextData data = own->Data();
      data.variants.clear();
      return data;
    }
    CTextData data;
    data.text = text->GetChars().Q();
    CCharParams params;
    for (int i = 0; i < data.text.size(); ++i) {
      text->GetCharParams(i, &params);
      data.chars.push_back(params.m_data);
    }
    return data;
  }
  void CheckPosition(int position) const {
    if (position < 0 || position > GetLength()) Qel::GenerateInternalError();
  }
  void CheckRange(int start, int end) const {
    if (start < 0 || end < start || end > GetLength()) Qel::GenerateInternalError();
  }
  // Answers a copy, so that a sink may subscribe or unsubscribe during a call without upsetting
  // the loop that calls it.
  std::vector<ITextNotification*> Sinks() const { return m_sinks; }
  void NotifyWhole(int oldLength, int newLength) {
    // A sink may let go of the last outside reference to the text; this one keeps it alive until
    // the loop ends.
    const Qel::CPtr<CText> keep(this);
    for (ITextNotification* sink : Sinks()) {
      // The two calls take different last arguments: OnChanged gets the number of units removed,
      // OnInserted the end of the new range. From 0 the end and the length are the same number; in
      // Change they differ.
      if (oldLength > 0) sink->OnChanged(this, 0, oldLength);
      if (newLength > 0) sink->OnInserted(this, 0, newLength);
    }
  }
  // Replaces [start, end) (widened to whole clusters; an insertion inside a cluster goes after it).
  void Change(int start, int end, const QString& inserted, std::vector<CCharData> chars) {
    // One record per QChar is the rule the rest of the class rests on, so an uneven pair is
    // refused before anything is touched.
    if (chars.size() != size_t(inserted.size())) Qel::GenerateInternalError();
    if (start == end) {
      // With "a", "e", a combining accent and "b", an insertion at 2 would come between the "e"
      // and its accent; it is moved to 3.
      start = end = ClusterEndAtOrAfter(m_data.text, start);
    } else {
      // A range that begins on a combining mark keeps its start: taking marks off the end of a cluster leaves a
      // whole cluster behind (Backspace after an accent takes the accent only).
      if (start >= m_data.text.size() || !m_data.text.at(start).isMark())
        start = ClusterStartAtOrBefore(m_data.text, start);
      // The end grows to the cluster's end. In "a", "e", accent, "b", deleting [1, 2) becomes [1,
      // 3) and takes the accent with the "e", while deleting [2, 3) takes the accent alone.
      end = ClusterEndAtOrAfter(m_data.text, end);
    }
    if (start == end && inserted.isEmpty()) return;
    // A free text has nothing to write to a project, so it can skip building the whole new state.
    if (!m_host) {
      ChangeInPlace(start, end, inserted, std::move(chars));
      return;
    }
    // From here the records are split by text position, so there must be no gap in them.
    CloseGap();
    CTextData after;
    // The new state is built beside the old one, and m_data stays as it is until Commit has had it
    // written.
    after.text = m_data.text.left(start) + inserted + m_data.text.mid(end);
    after.chars.assign(m_data.chars.begin(), m_data.chars.begin() + start);
    after.chars.insert(after.chars.end(), chars.begin(), chars.end());
    after.chars.insert(after.chars.end(), m_data.chars.begin() + end, m_data.chars.end());
    // Variants of characters the change leaves alone stay, moved along.
    const int shift = int(inserted.size()) - (end - start);
    for (CVariantData v : m_data.variants) {
      // A variant that ends where the change starts stays, except at a pure insertion right behind
      // it: typing at 5 drops a variant of [2, 5), since the new character continues the word it
      // was offered for. One that starts at or after the change's end moves by the shift:
      // replacing [2, 5) with one character gives -2, so [7, 9) becomes [5, 7). Overlapping ones
      // are dropped.
      if (v.end <= start && !(start == end && v.end == start && v.start < start))
        after.variants.push_back(v);
      else if (v.start >= end)
        v.start += shift, v.end += shift, after.variants.push_back(v);
    }
    const int removed = end - start, added = int(inserted.size());
    Commit(std::move(after), [&] {
      for (ITextNotification* sink : Sinks()) {
        if (removed > 0) sink->OnChanged(this, start, removed);
        // The end of the inserted range is passed here, not its length: three characters put in at
        // 4 are reported as 4 and 7.
        if (added > 0) sink->OnInserted(this, start, start + added);
      }
    });
  }
  // A free text changes in place and its undo step keeps only the range it replaced: an edit costs about the same
  // in a long text as in a short one. Undoing it brings the whole text back, as any other undo does.
  class CRangeUndo : public IUndoEvent {
  public:
    CRangeUndo(CText* text, int start, int end, QString removed, std::vector<CCharData> removedChars,
               std::vector<CVariantData> variants)
        : m_text(text),
          m_start(start),
          m_end(end),
          m_removed(std::move(removed)),
          m_removedChars(std::move(removedChars)),
          m_variants(std::move(variants)) {}
    void Execute() override {
      // The positions count in the text as the change left it, so the event must run when later
      // changes have been undone. Data also closes the gap, which lets the records be cut by text
      // position.
      CTextData before = m_text->Data();
      before.text.replace(m_start, m_end - m_start, m_removed);
      before.chars.erase(before.chars.begin() + m_start, before.chars.begin() + m_end);
      before.chars.insert(before.chars.begin() + m_start, m_removedChars.begin(), m_removedChars.end());
      // The variants are put back as they stood before the change, including those the change
      // dropped or moved.
      before.variants = m_variants;
      // Through Replace, the restoring is itself recorded as an event holding the whole text, and
      // the sinks hear of a change from 0 to the end.
      m_text->Replace(std::move(before));
    }
    bool Merge(IUndoEvent*, bool, Qel::CPtr<IUndoEvent>&) override { return false; }

  private:
    Qel::CPtr<CText> m_text;
    int m_start, m_end;  // what the change put in, in the text after it
    QString m_removed;
    std::vector<CCharData> m_removedChars;
    std::vector<CVariantData> m_variants;
  };
  // Edits text and records without copying the rest of them. The order matters: the gap is moved
  // to the start of the range, the event is made from the old content, and then the text and the
  // records change. The gap swallows the replaced records and hands out places for the new ones.
  void ChangeInPlace(int start, int end, const QString& inserted, std::vector<CCharData> chars) {
    const int shift = int(inserted.size()) - (end - start);
    std::vector<CVariantData> variants;
    for (CVariantData v : m_data.variants) {
      // The same rule for variants as in Change; the two must stay alike, or a text would keep
      // different variants with and without a host.
      if (v.end <= start && !(start == end && v.end == start && v.start < start))
        variants.push_back(v);
      else if (v.start >= end)
        v.start += shift, v.end += shift, variants.push_back(v);
    }
    MoveGap(start);
    // The records of [start, end) now follow the gap.
    const auto removedBegin = m_data.chars.begin() + ptrdiff_t(m_gapStart + m_gapLength);
    const auto removedEnd = removedBegin + (end - start);
    // Replacing a range with the same characters, records and variants is no change: no undo step
    // and no call to the sinks. Only the gap has moved, which does not show from outside. The
    // records are compared behind the gap, where MoveGap left them.
    if (shift == 0 && QStringView(m_data.text).mid(start, end - start) == inserted &&
        std::equal(chars.begin(), chars.end(), removedBegin) && variants == m_data.variants)
      return;
    // The event takes the removed text, records and the old variants now, before the lines below
    // overwrite them. Its end is counted after the change: three units put in at 4 give the range
    // 4 to 7, whatever number was removed.
    Qel::CPtr<IUndoEvent> event(
        new CRangeUndo(this, start, start + int(inserted.size()), m_data.text.mid(start, end - start),
                       std::vector<CCharData>(removedBegin, removedEnd), std::move(m_data.variants)));
    m_data.text.replace(start, end - start, inserted);
    // The replaced records lie directly behind the gap, so widening it by their number removes
    // them without moving anything.
    m_gapLength += size_t(end - start);
    if (m_gapLength < chars.size()) {
      // Room for this insertion and for a good deal of typing after it, so that the records behind the caret
      // are not moved again on every keystroke.
      const size_t grow = chars.size() - m_gapLength + m_data.chars.size() / 16 + 64;
      m_data.chars.insert(m_data.chars.begin() + ptrdiff_t(m_gapStart), grow, CCharData{});
      m_gapLength += grow;
    }
    // The new records fill the gap from its front; the gap then starts behind them, where the next
    // typed character will go.
    std::move(chars.begin(), chars.end(), m_data.chars.begin() + ptrdiff_t(m_gapStart));
    m_gapStart += chars.size();
    m_gapLength -= chars.size();
    m_data.variants = std::move(variants);
    // The event below may be the last to hold the text once the stack or a sink has let go of it,
    // so the text keeps itself alive until the sinks are done.
    const Qel::CPtr<CText> keep(this);
    if (m_stack) m_stack->AddEvent(event.Get());
    const int removed = end - start, added = int(inserted.size());
    for (ITextNotification* sink : Sinks()) {
      if (removed > 0) sink->OnChanged(this, start, removed);
      if (added > 0) sink->OnInserted(this, start, start + added);
    }
  }
  // A free text's records keep a gap of unused records where it was last edited (m_data.chars holds
  // m_gapLength of them at m_gapStart), so typing moves no records but the few between one edit and the next.
  // Everything but the in-place change and the reading of one record sees the records without it.
  const CCharData& CharAt(int position) const {
    // With a gap of 5 records at 10, position 9 is record 9 and position 10 is record 15.
    const size_t index = size_t(position) < m_gapStart ? size_t(position) : size_t(position) + m_gapLength;
    return m_data.chars[index];
  }
  void MoveGap(int position) {
    // Shifts just the records between the old place and the new one to the other side of the gap.
    // With a gap of 5 at 10, moving it to 7 takes records 7 to 9 to 12 to 14; moving it to 12
    // takes records 15 and 16 to 10 and 11. Moving towards the front has to copy backwards, since
    // source and target may overlap.
    const size_t to = size_t(position);
    auto records = m_data.chars.begin();
    if (to < m_gapStart)
      std::move_backward(records + ptrdiff_t(to), records + ptrdiff_t(m_gapStart),
                         records + ptrdiff_t(m_gapStart + m_gapLength));
    else if (to > m_gapStart)
      std::move(records + ptrdiff_t(m_gapStart + m_gapLength), records + ptrdiff_t(to + m_gapLength),
                records + ptrdiff_t(m_gapStart));
    m_gapStart = to;
  }
  void CloseGap() const {
    if (m_gapLength == 0) return;
    // Closing the gap does not change the text as seen from outside, so reading methods may do it
    // too. That is why the gap's fields are mutable and the constness is cast away here.
    auto& records = const_cast<CText*>(this)->m_data.chars;
    records.erase(records.begin() + ptrdiff_t(m_gapStart), records.begin() + ptrdiff_t(m_gapStart + m_gapLength));
    m_gapStart = m_gapLength = 0;
  }

  // The common end of changes that replace the whole state: write, take over, record, notify.
  // Sinks come last, so they see the new text, with its undo step already on the stack.
  template <class F>
  void Commit(CTextData after, F notify) {
    CloseGap();
    // Without a difference nothing is written or recorded. Equality covers records and variants
    // too, so a change of flags alone still counts.
    if (after == m_data) return;
    // The host writes before the text changes: if it throws, for instance because the document is
    // locked, the text keeps its old state, no undo step is made and no sink is called.
    if (m_host) m_host->Write(after);
    CTextData before = std::move(m_data);
    m_data = std::move(after);
    // Needed because a sink may release the last reference to the text while it is being called.
    const Qel::CPtr<CText> keep(this);
    Qel::CPtr<IUndoEvent> event(new CUndo(this, std::move(before)));
    if (m_host)
      m_host->Record(event.Get());
    else if (m_stack)
      m_stack->AddEvent(event.Get());
    notify();
  }

  CTextData m_data;
  mutable size_t m_gapStart = 0, m_gapLength = 0;
  CTextHost* m_host = nullptr;
  Qel::CPtr<IUndoStack> m_stack;
  std::vector<ITextNotification*> m_sinks;
};

// ---- typed values

class CDateValue : public IDateValue {
public:
  explicit CDateValue(QDateTime time) : m_time(std::move(time)) {}
  QDateTime GetTime() const override { return m_time; }

private:
  QDateTime m_time;
};
class CNumberValue : public INumberValue {
public:
  CNumberValue(double value, bool fraction) : m_value(value), m_fraction(fraction) {}
  double GetDouble() const override { return m_value; }
  bool HasFraction() const override { return m_fraction; }

private:
  double m_value;
  bool m_fraction;
};
class CCurrencyValue : public ICurrencyValue {
public:
  explicit CCurrencyValue(int64_t value) : m_value(value) {}
  int64_t GetCurrency() const override { return m_value; }

private:
  int64_t m_value;
};

// One alternative reading offered to a caller. It holds the full text as it would read with the
// replacement made, and a copy of the variant's data, by which CTreeNode::ApplyVariant finds it
// again among the current ones.
class CVariant : public IVariant {
public:
  CVariant(QString text, CVariantData data) : m_text(std::move(text)), m_data(std::move(data)) {}
  Qel::CUnicodeString GetText() const override { return m_text; }
  int GetStart() const override { return m_data.start; }
  int GetEnd() const override { return m_data.end; }
  Qel::CUnicodeString GetReplacement() const override { return m_data.replacement; }
  int GetConfidence() const override { return m_data.confidence; }
  const CVariantData& Data() const { return m_data; }

private:
  QString m_text;
  CVariantData m_data;
};

// What a field value answers from its text and its field's data type; the tree's live values and the copies read
// by IDocument::GetFieldValue share it.
class CValueBase : public IFieldValue {
public:
  int64_t GetFieldId() const override { return m_fieldId; }
  bool IsValid() const override {
    // A reading that missed (a barcode that decoded nothing) is kept empty and not valid, whatever its type says.
    return m_readingValid && !HasError(Parsed());
  }
  Qel::CUnicodeString GetText() const override { return Data().text; }
  int GetValueType() const override { return Type().kind; }
  bool IsEqual(IFieldValue* other) const override {
    // Two values are equal by type, validity and text; confidences, places and variants of the
    // characters do not count.
    return other && other->GetValueType() == GetValueType() && other->IsValid() == IsValid() &&
           other->GetText().Q() == Data().text;
  }
  int GetCharConfidence(int index) const override {
    if (index < 0 || index >= Data().text.size()) Qel::GenerateInternalError();
    return Data().chars[size_t(index)].confidence;
  }
  bool IsEmpty() const override { return Data().text.isEmpty(); }
  bool IsUncertain() const override { return Data().IsUncertain(); }
  // The typed readings read the field's data type once and parse the text once, and only for a value of their own
  // kind: an export formats every date and number this way, and each reading of the type is a parse of its record.
  Qel::CPtr<IDateValue> GetDateValue() const override {
    const CFieldDataType type = Type();
    if (type.kind != FVT_Date) return nullptr;
    const CParsedValue parsed = ParseValue(Data().text, type, Locale());
    // A date counts as soon as the text gives a valid one, even when the parse reports format
    // errors. Numbers and amounts below are stricter. CTypedValueReader::DateOf keeps the same
    // rule and must be changed along with this.
    if (!parsed.date.isValid()) return nullptr;
    return Qel::CPtr<IDateValue>(new CDateValue(parsed.date));
  }
  Qel::CPtr<INumberValue> GetNumberValue() const override {
    const CFieldDataType type = Type();
    // An empty text or a reading that missed has no number, not the number 0. The check comes
    // before the parse, which is then spared.
    if (type.kind != FVT_Number || IsEmpty() || !m_readingValid) return nullptr;
    const CParsedValue parsed = ParseValue(Data().text, type, Locale());
    // Only real errors take the number away; a finding marked as a warning leaves it readable.
    if (HasError(parsed)) return nullptr;
    return Qel::CPtr<INumberValue>(new CNumberValue(parsed.number, parsed.hasFraction));
  }
  Qel::CPtr<ICurrencyValue> GetCurrencyValue() const override {
    const CFieldDataType type = Type();
    if (type.kind != FVT_Currency || IsEmpty() || !m_readingValid) return nullptr;
    const CParsedValue parsed = ParseValue(Data().text, type, Locale());
    if (HasError(parsed)) return nullptr;
    return Qel::CPtr<ICurrencyValue>(new CCurrencyValue(parsed.currency));
  }
  Qel::CArray<CFormatError> GetFormatErrors() const override {
    Qel::CArray<CFormatError> errors;
    for (const CFormatError& e : Parsed().errors) errors.push_back(e);
    return errors;
  }
  // Just the text "1" is checked. "0", an empty text and anything else are not, which matches what
  // CNodeValue::SetChecked writes.
  bool IsChecked() const override { return Data().text == QLatin1String("1"); }
  // What the typed readings go by, for CTypedValueReader: the field whose data type reads the value now (null: the
  // stored type does), that type, whether the reading counts, and the text.
  ITemplateNode* TypingField() const { return m_field && !m_field->IsDeleted() ? m_field.Get() : nullptr; }
  int StoredType() const { return m_storedType; }
  bool IsReadingValid() const { return m_readingValid; }
  const QString& StoredText() const { return Data().text; }

protected:
  virtual const CTextData& Data() const = 0;
  // The field's data type and language as they are now: the definition may change while the value is held.
  CFieldDataType Type() const {
    // Falls back to the defaults of the stored type when there is no field or it was deleted while
    // the value was held.
    return m_field && !m_field->IsDeleted() ? DataTypeOf(m_field.Get()) : CFieldDataType::Defaults(m_storedType);
  }
  // Without a live field the text is read in the C locale, so the result does not depend on the
  // machine's settings.
  QLocale Locale() const { return m_field && !m_field->IsDeleted() ? LocaleOf(m_field.Get()) : QLocale::c(); }
  CParsedValue Parsed() const { return ParseValue(Data().text, Type(), Locale()); }
  static bool HasError(const CParsedValue& parsed) {
    // Tells errors from warnings: the parse lists both, and only entries marked as errors make a
    // value invalid.
    return std::any_of(parsed.errors.begin(), parsed.errors.end(), [](const CFormatError& e) { return e.isError; });
  }
  void SetField(ITemplateNode* field, int64_t fieldId) {
    m_fieldId = fieldId;
    // The value holds a reference to the field, so IsDeleted can still be asked after the
    // definition has dropped it.
    m_field = Qel::CPtr<ITemplateNode>(field);
  }
  int64_t m_fieldId = 0;
  Qel::CPtr<ITemplateNode> m_field;
  int m_storedType = FVT_Text;
  bool m_readingValid = true;
};

// A copy as IDocument::GetFieldValue reads it.
class CStoredValue : public CValueBase {
public:
  CStoredValue(ITemplateNode* field, int64_t fieldId, CTextData data, int storedType, bool valid)
      : m_data(std::move(data)) {
    SetField(field, fieldId);
    // Without the field (deleted, or another definition) the stored type is all there is.
    m_storedType = storedType;
    m_readingValid = valid;
  }
  Qel::CPtr<IText> GetTextObject() override {
    Qel::CPtr<CText> text(new CText);
    // Each call makes a new free text from the copy. Edits to it reach neither this value nor the
    // project.
    text->Reset(m_data);
    return Qel::CPtr<IText>(text.Get());
  }
  // A stored value keeps the type it was stored with, also when its field's data type changed since.
  int GetValueType() const override { return m_storedType; }
  bool IsReadOnly() const override { return true; }
  // A copy has no place to write to, so changing it is an internal error, in line with IsReadOnly.
  void Confirm() override { Qel::GenerateInternalError(); }
  void SetChecked(bool) override { Qel::GenerateInternalError(); }
  Qel::CArray<Qel::CPtr<IFieldValue>> GetItemValues() override { return {}; }

protected:
  const CTextData& Data() const override { return m_data; }

private:
  CTextData m_data;
};

class CTreeNode;
class CDocumentTree;

// ---- node collections

class CNodeList : public IDocumentNodes {
public:
  // The same class serves as the children of a node and as the instances of a holder. Only the
  // second kind can gain and lose members from outside; the first follows the definition.
  CNodeList(CTreeNode* owner, bool instances) : m_owner(owner), m_instances(instances) {}
  void Advise(ICollectionNotifySink<IDocumentNode>* sink, int flags) override { m_notifier.Advise(sink, flags); }
  void Unadvise(ICollectionNotifySink<IDocumentNode>* sink) override { m_notifier.Unadvise(sink); }
  int GetCount() const override { return int(m_nodes.size()); }
  Qel::CPtr<IDocumentNode> GetAt(int index) const override;
  Qel::CPtr<IDocumentNode> InsertNew(int index) override;
  void DeleteAt(int index) override;
  int GetMinCount() const override;
  int GetMaxCount() const override;
  bool IsInstances() const override { return m_instances; }

  std::vector<Qel::CPtr<CTreeNode>> m_nodes;
  CCollectionNotifier<IDocumentNode> m_notifier;
  CTreeNode* m_owner;
  bool m_instances;
};

// The value of a field node: its text writes to the project.
class CNodeValue : public CValueBase, public CTextHost {
public:
  // The value is the host of its own text. An edit of the text calls back Write and Record here,
  // and through them the tree, the store and the batch's undo stack. Once Detach has cleared the
  // node, the text can still be read but not changed.
  CNodeValue(CTreeNode* node, CTextData data);
  Qel::CPtr<IText> GetTextObject() override { return Qel::CPtr<IText>(m_text.Get()); }
  bool IsReadOnly() const override;
  void Confirm() override {
    CheckWritable();
    // A text with nothing uncertain ends here, before a pass over its characters.
    if (!IsUncertain()) return;
    CCharParams params;
    // Takes these two flags from fresh parameters and leaves the others alone, so typed characters
    // and those from a variant stay marked as such. It goes through the text, so it is written and
    // can be undone.
    m_text->SetCharParams(0, m_text->GetLength(), &params, CF_Uncertain | CF_Suspicious);
  }
  void SetChecked(bool checked) override;
  Qel::CArray<Qel::CPtr<IFieldValue>> GetItemValues() override;
  // A checkmark group's value is checked by the count of its checked marks.
  Qel::CArray<CFormatError> GetFormatErrors() const override;
  bool IsValid() const override;

  void Write(const CTextData& after) override;
  Qel::CPtr<IUndoStack> HostStack() override;
  void Record(IUndoEvent* event) override;

  CText* Text() const { return m_text.Get(); }
  void CheckWritable() const;
  // Called when the node leaves the tree. From then on IsReadOnly answers true, CheckWritable
  // throws, and nothing more is recorded.
  void Detach() { m_node = nullptr; }

protected:
  const CTextData& Data() const override { return m_text->Data(); }

private:
  CTreeNode* m_node;
  Qel::CPtr<CText> m_text;
};

// The root stands for the document and has no definition node. A holder stands for a repeating
// definition node and has that node's instances as children; an instance shares the holder's
// definition node and has that node's children below it. Other nodes are plain.
enum class TNodeRole { Root, Holder, Instance, Plain };

// A node of the tree. A node owns what is below it and points to its parent and tree with bare
// pointers. Code outside may hold a node longer than the tree keeps it, so a removed node is
// detached: its tree pointer becomes null, IsAlive answers false and Tree() throws.
class CTreeNode : public IDocumentNode {
public:
  CTreeNode(CDocumentTree* tree, CTreeNode* parent, Qel::CPtr<ITemplateNode> templateNode, TNodeRole role,
            int64_t instanceId = 0)
      : m_tree(tree), m_parent(parent), m_template(std::move(templateNode)), m_role(role), m_instanceId(instanceId) {}
  int GetType() const override { return m_template ? m_template->GetNodeType() : TNT_Document; }
  Qel::CUnicodeString GetName() const override;
  Qel::CPtr<IDocumentNode> GetParent() const override { return Qel::CPtr<IDocumentNode>(m_parent); }
  Qel::CPtr<IDocumentNodes> GetChildren() override {
    // A holder shows its nodes as instances and not as children; the other roles do the reverse. A
    // caller that walks GetChildren alone would therefore miss what lies in repeating nodes.
    return m_role == TNodeRole::Holder ? nullptr : Qel::CPtr<IDocumentNodes>(m_children.Get());
  }
  Qel::CPtr<IDocumentNodes> GetInstances() override {
    return m_role == TNodeRole::Holder ? Qel::CPtr<IDocumentNodes>(m_children.Get()) : nullptr;
  }
  Qel::CPtr<IDocument> GetDocument() const override;
  Qel::CPtr<ITemplateNode> GetTemplateNode() const override { return m_template; }
  Qel::CPtr<IFieldValue> GetValue() override { return Qel::CPtr<IFieldValue>(m_value.Get()); }
  Qel::CPtr<IBlock> GetBlock() override {
    const Qel::CArray<Qel::CPtr<IBlock>> blocks = GetBlocks();
    return blocks.empty() ? nullptr : blocks[0];
  }
  Qel::CArray<Qel::CPtr<IBlock>> GetBlocks() override;
  Qel::CPtr<IPage> GetPage() override {
    const Qel::CPtr<IBlock> block = GetBlock();
    return block ? block->GetPage() : nullptr;
  }
  bool HasRuleErrors() const override;
  bool HasVariants() override { return m_value && !m_value->Text()->Data().variants.empty(); }
  Qel::CArray<Qel::CPtr<IVariant>> GetVariants() override;
  void ApplyVariant(IVariant* variant) override;
  bool IsAlive() const override { return m_tree != nullptr; }

  // The instance row above (or this one's), 0 when none.
  int64_t EnclosingInstance() const {
    // The search starts at the node itself and stops at the nearest instance, also when that one
    // has no row and answers 0. A field outside any repeating node reaches the root and gets 0
    // too.
    for (const CTreeNode* n = this; n; n = n->m_parent)
      if (n->m_role == TNodeRole::Instance) return n->m_instanceId;
    return 0;
  }
  CDocumentTree* Tree() const {
    if (!m_tree) throw Qel::CError("ERR_EN_OBJECT_DELETED");
    return m_tree;
  }
  // Cuts the node and everything below it off the tree, so that references held outside fail with
  // a clear error instead of changing a document they no longer belong to.
  void Detach() {
    m_tree = nullptr;
    if (m_value) m_value->Detach();
    if (m_children)
      for (const auto& child : m_children->m_nodes) child->Detach();
  }

  CDocumentTree* m_tree;
  CTreeNode* m_parent;
  Qel::CPtr<ITemplateNode> m_template;
  TNodeRole m_role;
  int64_t m_instanceId;
  Qel::CPtr<CNodeList> m_children;
  Qel::CPtr<CNodeValue> m_value;
};

// Everything below an instance that has to move with it: its instance rows and its values (with their instances).
struct CSubtreeRows {
  // The moved instance comes first, and each instance stands before those inside it.
  // InsertInstance relies on the first place when it puts the rows back.
  std::vector<CDocumentNodeRow> nodes;
  std::vector<CFieldValueRow> values;
};

// Holds the nodes of one document and makes the changes of its instances. A change goes to the
// store first; nodes, undo step and notifications follow. m_rows and m_values are filled only
// while nodes are being made from stored rows and are empty in between.
class CDocumentTree : public IDocumentTreeHolder {
public:
  explicit CDocumentTree(CDocument* document) : m_document(document) {}
  Qel::CPtr<IDocumentNode> GetRoot() override {
    CheckAlive();
    return Qel::CPtr<IDocumentNode>(m_root.Get());
  }
  void ValuesStored() override;
  // The nodes are detached before the document is let go, so those held outside stop answering for
  // it.
  void Detach() override {
    if (m_root) m_root->Detach();
    m_document = nullptr;
  }
  // Looks at the top nodes only, where the sections are, and tells that the tree still shows one
  // the definition has dropped.
  bool HoldsDeletedSections() const override {
    if (!m_root || !m_root->m_children) return false;
    for (const Qel::CPtr<CTreeNode>& top : m_root->m_children->m_nodes)
      if (top->m_template && top->m_template->IsDeleted()) return true;
    return false;
  }

  // Reads the document's instance rows and values once, then builds the nodes from these copies
  // instead of asking the store at each node. Without a definition the tree is a root with no
  // children.
  void Load(IDocumentTemplate* definition) {
    m_threshold = Threshold(Context());
    m_rows = Store().LoadDocumentNodes(m_document->GetId());
    m_values.clear();
    for (CFieldValueRow& row : Store().GetFieldValues(m_document->GetId()))
      m_values[{row.fieldId, row.instanceId}] = std::move(row);
    m_root = Qel::CPtr<CTreeNode>(new CTreeNode(this, nullptr, nullptr, TNodeRole::Root));
    m_root->m_children = Qel::CPtr<CNodeList>(new CNodeList(m_root.Get(), false));
    if (definition) Build(m_root.Get(), definition->GetTemplateNodes().Get(), 0);
    // Later edits would make these copies stale, so they are dropped once the nodes hold their own
    // data.
    m_values.clear();
    m_rows.clear();
  }

  CDocument* Document() const {
    CheckAlive();
    return m_document;
  }
  CProjectContext* Context() const { return Document()->Context(); }
  IProjectStore& Store() const { return Context()->Store(); }
  void CheckAlive() const {
    if (!m_document || m_document->IsDeleted()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  }
  // A lock stops changes unless the caller holds it. The tree's own changes and those of its
  // values both pass through here before they write.
  void CheckWritable() const {
    CheckAlive();
    if (m_document->IsLocked() && !m_document->IsLockedByCaller())
      throw Qel::CError("ERR_EN_OBJECT_LOCKED", {m_document->GetName()});
  }
  void Changed() { m_document->Batch()->Documents()->NotifyChanged(m_document); }

  // ---- building
  void Build(CTreeNode* node, ITemplateNodes* children, int64_t instance) {
    // A missing list of children counts as an empty one. The instance passed down is the row
    // nearest above, 0 outside any; stored values are looked up under it.
    for (int i = 0; children && i < children->GetCount(); ++i) {
      const Qel::CPtr<ITemplateNode> child = children->GetAt(i);
      if (IsRepeatingNode(child.Get())) {
        Qel::CPtr<CTreeNode> holder(new CTreeNode(this, node, child, TNodeRole::Holder));
        holder->m_children = Qel::CPtr<CNodeList>(new CNodeList(holder.Get(), true));
        // A repeating node gets its holder even when it has no instances, so that there is a
        // collection to insert the first one into.
        FillInstances(holder.Get(), instance);
        node->m_children->m_nodes.push_back(holder);
      } else {
        node->m_children->m_nodes.push_back(MakePlain(node, child, instance));
      }
    }
  }
  Qel::CPtr<CTreeNode> MakePlain(CTreeNode* parent, const Qel::CPtr<ITemplateNode>& templateNode, int64_t instance) {
    Qel::CPtr<CTreeNode> node(new CTreeNode(this, parent, templateNode, TNodeRole::Plain));
    node->m_children = Qel::CPtr<CNodeList>(new CNodeList(node.Get(), false));
    const int type = templateNode->GetNodeType();
    if (IsValueNode(type)) {
      CTextData data;
      // Values are kept by field and instance. The same field in a table's rows 7 and 9 is found
      // under two keys, and without a stored row the value starts empty.
      auto it = m_values.find({templateNode->GetId(), instance});
      if (it != m_values.end()) data = DataOfRow(Context(), it->second, m_threshold);
      node->m_value = Qel::CPtr<CNodeValue>(new CNodeValue(node.Get(), std::move(data)));
    }
    // Pictures and checkmarks are leaves here, whatever the definition lists below them. A
    // checkmark group does go on to its marks, whose values its own errors are counted from.
    if (type != TNT_Picture && type != TNT_Checkmark && templateNode->GetChildNodes())
      Build(node.Get(), templateNode->GetChildNodes().Get(), instance);
    return node;
  }
  Qel::CPtr<CTreeNode> MakeInstance(CTreeNode* holder, int64_t id) {
    Qel::CPtr<CTreeNode> instance(new CTreeNode(this, holder, holder->m_template, TNodeRole::Instance, id));
    instance->m_children = Qel::CPtr<CNodeList>(new CNodeList(instance.Get(), false));
    // What is inside is built under the instance's own key, so fields and nested repeating nodes
    // find their rows by it.
    Build(instance.Get(), holder->m_template->GetChildNodes().Get(), id);
    return instance;
  }
  void FillInstances(CTreeNode* holder, int64_t parentInstance) {
    std::vector<CDocumentNodeRow> rows;
    // The rows of this holder alone: those of its definition node whose parent is the instance
    // around the holder.
    for (const CDocumentNodeRow& row : m_rows)
      if (row.parentId == parentInstance && row.templateNodeId == holder->m_template->GetId()) rows.push_back(row);
    // A stable sort keeps rows with equal positions in the order the store gave them, so the tree
    // does not change between two loads.
    std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.position < b.position; });
    for (const CDocumentNodeRow& row : rows) holder->m_children->m_nodes.push_back(MakeInstance(holder, row.id));
    // The one instance without a row: below no stored instance only, when the definition asks for one or values
    // written without a place are there.
    if (rows.empty() && parentInstance == 0 &&
        (MinCount(holder->m_template.Get()) >= 1 || HasPlainValues(holder->m_template.Get())))
      holder->m_children->m_nodes.push_back(MakeInstance(holder, 0));
  }
  // Looks at every depth below the node for a value kept under instance 0. One such value, say in
  // a table inside a section, is enough to make the section's rowless instance appear.
  bool HasPlainValues(ITemplateNode* node) const {
    const Qel::CPtr<ITemplateNodes> children = node->GetChildNodes();
    for (int i = 0; children && i < children->GetCount(); ++i) {
      const Qel::CPtr<ITemplateNode> child = children->GetAt(i);
      if (m_values.count({child->GetId(), 0}) || HasPlainValues(child.Get())) return true;
    }
    return false;
  }

  // ---- reading what is below an instance
  void Collect(CTreeNode* node, CSubtreeRows& rows, int position) const {
    // The row is added before the walk goes down, which gives the parent-first order. The instance
    // without a row has nothing to move and is left out.
    if (node->m_role == TNodeRole::Instance && node->m_instanceId != 0)
      rows.nodes.push_back(
          {node->m_instanceId, node->m_parent->EnclosingInstance(), node->m_template->GetId(), position});
    // Empty values have no rows in the project, so they are not collected either; the fields come
    // back empty by themselves.
    if (node->m_value && !node->m_value->IsEmpty()) rows.values.push_back(RowOf(node));
    if (node->m_children)
      for (size_t i = 0; i < node->m_children->m_nodes.size(); ++i)
        Collect(node->m_children->m_nodes[i].Get(), rows, int(i));
  }
  CFieldValueRow RowOf(CTreeNode* node) const { return RowOf(node, node->m_value->Text()->Data()); }
  // Takes the data apart from the node because CNodeValue::Write needs the row of a state that the
  // text does not hold yet.
  CFieldValueRow RowOf(CTreeNode* node, const CTextData& data) const {
    CFieldValueRow row;
    row.fieldId = node->m_template->GetId();
    row.instanceId = node->EnclosingInstance();
    row.text = data.text;
    row.valueType = node->m_value->GetValueType();
    row.confidence = ConfidenceOf(data.chars);
    row.chars = PackChars(data.chars);
    row.variants = PackVariants(data.variants);
    return row;
  }

  // Rows for the instance without one (and those below it), in the change: afterwards the instance has a row.
  void Materialize(CTreeNode* holder, CTreeChange& change, std::vector<std::pair<CTreeNode*, size_t>>& made) {
    // Covers the holder's own instances; what lies inside them is left to MaterializeBelow. An
    // instance that has a row already is skipped, so running this again adds nothing.
    for (size_t i = 0; i < holder->m_children->m_nodes.size(); ++i) {
      CTreeNode* instance = holder->m_children->m_nodes[i].Get();
      if (instance->m_instanceId != 0) continue;
      change.insertNodes.push_back({-1, holder->EnclosingInstance(), holder->m_template->GetId(), int(i)});
      // A row not stored yet is named by its place in insertNodes, counted from 1 and made
      // negative: the first is -1, the second -2. For a rowless section with a rowless table
      // instance inside, the section is -1 and the table instance is -2 with -1 as its parent.
      const int64_t key = -int64_t(change.insertNodes.size());
      // Notes which node waits for which new row, so that TakeKeys can hand over the real key
      // afterwards.
      made.emplace_back(instance, change.insertNodes.size() - 1);
      CTreeChange::CRebind rebind{key, {}, {}};
      MaterializeBelow(instance, key, rebind, change, made);
      change.rebind.push_back(std::move(rebind));
    }
  }
  // Gathers what moves to the new row: the fields directly in the instance, and the repeating
  // nodes whose instances become its children. Plain nodes between are passed through under the
  // same key; a nested rowless instance gets a key and a rebind of its own.
  void MaterializeBelow(CTreeNode* node, int64_t key, CTreeChange::CRebind& rebind, CTreeChange& change,
                        std::vector<std::pair<CTreeNode*, size_t>>& made) {
    for (const auto& child : node->m_children->m_nodes) {
      if (child->m_role == TNodeRole::Holder) {
        for (size_t i = 0; i < child->m_children->m_nodes.size(); ++i) {
          CTreeNode* instance = child->m_children->m_nodes[i].Get();
          if (instance->m_instanceId != 0) continue;
          change.insertNodes.push_back({-1, key, child->m_template->GetId(), int(i)});
          const int64_t inner = -int64_t(change.insertNodes.size());
          made.emplace_back(instance, change.insertNodes.size() - 1);
          CTreeChange::CRebind own{inner, {}, {}};
          MaterializeBelow(instance, inner, own, change, made);
          change.rebind.push_back(std::move(own));
        }
        // Instances of it stored below the instance without row.
        rebind.nodeIds.push_back(child->m_template->GetId());
      } else {
        // The field is listed by its definition node, also when it is empty at the moment; its
        // value is kept under instance 0 until the change moves it.
        if (child->m_value) rebind.fieldIds.push_back(child->m_template->GetId());
        MaterializeBelow(child.Get(), key, rebind, change, made);
      }
    }
  }
  // The keys the store gave: negative keys of the change become the new rows'.
  static void TakeKeys(const std::vector<std::pair<CTreeNode*, size_t>>& made, const std::vector<int64_t>& keys) {
    // Keys come in the order of insertNodes, so index 0 belongs to the row called -1. Too few keys
    // throw here instead of leaving a node without its row.
    for (const auto& [node, index] : made) node->m_instanceId = keys.at(index);
  }

  // ---- changes of instances
  void MaterializeHolder(CTreeNode* holder);
  Qel::CPtr<CTreeNode> InsertInstance(CTreeNode* holder, int index, const CSubtreeRows* restore);
  void DeleteInstance(CTreeNode* holder, int index);
  // The node that holds the instances of a definition node inside an instance (0: outside any), as the tree has it
  // now: an instance put back by an undo is made of new nodes; null when there is none.
  CTreeNode* FindHolder(int64_t enclosing, int64_t templateId) const;

private:
  CDocument* m_document;
  Qel::CPtr<CTreeNode> m_root;
  // Under it a character stored with its confidence only is uncertain.
  int m_threshold = IProjectProperties::DefaultConfidenceThreshold;
  // While loading.
  std::vector<CDocumentNodeRow> m_rows;
  std::map<std::pair<int64_t, int64_t>, CFieldValueRow> m_values;
};

// Undoes an insertion (deletes the instance) or a deletion (puts it back with its rows under their keys).
class CInstanceUndo : public IUndoEvent {
public:
  // Besides the holder itself, the event remembers how to find it again: the instance around it
  // and its definition node. It holds the tree as well, since the holder alone may have been cut
  // off from it. Without rows to restore, executing it deletes.
  CInstanceUndo(CTreeNode* holder, int index, std::optional<CSubtreeRows> restore)
      : m_holder(holder),
        m_tree(holder->Tree()),
        m_enclosing(holder->EnclosingInstance()),
        m_templateId(holder->m_template->GetId()),
        m_index(index),
        m_restore(std::move(restore)) {}
  void Execute() override {
    // The holder may lie in an instance that was deleted and put back since: its nodes are new then.
    CTreeNode* holder = m_holder->IsAlive() ? m_holder.Get() : m_tree->FindHolder(m_enclosing, m_templateId);
    if (!holder) throw Qel::CError("ERR_EN_OBJECT_DELETED");
    m_holder = Qel::CPtr<CTreeNode>(holder);
    // Both calls record the opposite event in turn: putting an instance back records a deletion,
    // and deleting one records its rows.
    if (m_restore)
      holder->Tree()->InsertInstance(holder, m_index, &*m_restore);
    else
      holder->Tree()->DeleteInstance(holder, m_index);
  }
  bool Merge(IUndoEvent*, bool, Qel::CPtr<IUndoEvent>&) override { return false; }

private:
  Qel::CPtr<CTreeNode> m_holder;
  Qel::CPtr<CDocumentTree> m_tree;
  int64_t m_enclosing;
  int64_t m_templateId;
  int m_index;
  std::optional<CSubtreeRows> m_restore;
};

// Walks the tree with its own stack. Definition node and enclosing instance are both needed: a
// table inside a repeating section has one holder in each of the section's instances.
CTreeNode* CDocumentTree::FindHolder(int64_t enclosing, int64_t templateId) const {
  std::vector<CTreeNode*> open{m_root.Get()};
  while (!open.empty()) {
    CTreeNode* node = open.back();
    open.pop_back();
    if (!node) continue;
    if (node->m_role == TNodeRole::Holder && node->m_template && node->m_template->GetId() == templateId &&
        node->EnclosingInstance() == enclosing)
      return node;
    if (node->m_children)
      for (const Qel::CPtr<CTreeNode>& child : node->m_children->m_nodes) open.push_back(child.Get());
  }
  return nullptr;
}

// Only sections have a lower bound. Tables may be empty, so they get 0, and a negative bound
// counts as 0.
int MinCount(ITemplateNode* node) {
  if (auto* section = dynamic_cast<ISectionTemplate*>(node)) return std::max(0, section->GetMinCount());
  return 0;
}

// A section allows at least one instance, even if its definition says 0 or less; a table's rows
// are not bounded by the definition.
int MaxCount(ITemplateNode* node) {
  if (auto* section = dynamic_cast<ISectionTemplate*>(node)) return std::max(1, section->GetMaxCount());
  return UnboundedInstances;
}

// Gives rows to the holder's rowless instance and those inside it. InsertInstance and
// DeleteInstance call it before their own change, because that change names the neighbours by row
// key, and 0 is no row.
void CDocumentTree::MaterializeHolder(CTreeNode* holder) {
  CTreeChange change;
  std::vector<std::pair<CTreeNode*, size_t>> made;
  Materialize(holder, change, made);
  if (made.empty()) return;
  // Only where the values are kept changes: the tree looks the same, so this is no step of its own.
  TakeKeys(made, Store().ApplyTreeChange(m_document->GetId(), change));
}

// Adds an instance at the index, or at the end for -1. With rows to restore it puts a deleted
// instance back under its old keys, which older undo steps still refer to; without them it makes
// an empty one.
Qel::CPtr<CTreeNode> CDocumentTree::InsertInstance(CTreeNode* holder, int index, const CSubtreeRows* restore) {
  CheckWritable();
  CNodeList& list = *holder->m_children;
  if (index == -1) index = list.GetCount();
  if (index < 0 || index > list.GetCount()) Qel::GenerateInternalError();
  const int most = MaxCount(holder->m_template.Get());
  if (list.GetCount() >= most)
    throw Qel::CError("ERR_EN_TOO_MANY_INSTANCES", {holder->m_template->GetName(), Qel::CUnicodeString::FromInt(most)});
  // The rows go back as they were taken, parent key included, so they fit only a holder in that
  // same instance.
  if (restore && (restore->nodes.empty() || restore->nodes.front().parentId != holder->EnclosingInstance()))
    Qel::GenerateInternalError();
  // Comes after the checks, so a refused insertion has not touched the store.
  MaterializeHolder(holder);
  CTreeChange change;
  if (restore) {
    change.insertNodes = restore->nodes;
    change.insertNodes.front().position = index;
    change.putValues = restore->values;
  } else {
    // -1 marks a row that gets its key from the store; the call below returns it.
    change.insertNodes.push_back({-1, holder->EnclosingInstance(), holder->m_template->GetId(), index});
  }
  // Positions follow the collection's order afterwards.
  for (int i = 0; i < list.GetCount(); ++i)
    change.positions.emplace_back(list.m_nodes[size_t(i)]->m_instanceId, i < index ? i : i + 1);
  // New row and new positions go in one change. With three instances and an insertion at 1, the
  // old ones get positions 0, 2 and 3 and the new one gets 1.
  const std::vector<int64_t> keys = Store().ApplyTreeChange(m_document->GetId(), change);
  const int64_t id = restore ? restore->nodes.front().id : keys.front();
  // The new instance's nodes are read as the project now holds them.
  m_rows = Store().LoadDocumentNodes(m_document->GetId());
  for (CFieldValueRow& row : Store().GetFieldValues(m_document->GetId()))
    m_values[{row.fieldId, row.instanceId}] = std::move(row);
  Qel::CPtr<CTreeNode> instance;
  {
    // Clears the loading copies also when building throws on a damaged value, so that a later
    // FillInstances does not work with old rows.
    const auto readDone = qScopeGuard([this] {
      m_rows.clear();
      m_values.clear();
    });
    instance = MakeInstance(holder, id);
  }
  list.m_nodes.insert(list.m_nodes.begin() + index, instance);
  // The step is recorded when store and tree both show the new instance, and the listeners are
  // called after that, so they find the three in agreement.
  RecordUndo(*Context(), BatchIdOf(m_document), new CInstanceUndo(holder, index, std::nullopt));
  Changed();
  list.m_notifier.FireAdded(&list, Qel::CPtr<IDocumentNode>(instance.Get()));
  return instance;
}

// Removes the instance at the index, keeping its rows in the undo step. The order is needed: rows
// are collected while the nodes are still attached and their texts readable, then the store
// changes, and only then does the node leave the list.
void CDocumentTree::DeleteInstance(CTreeNode* holder, int index) {
  CheckWritable();
  CNodeList& list = *holder->m_children;
  if (index < 0 || index >= list.GetCount()) Qel::GenerateInternalError();
  const int fewest = MinCount(holder->m_template.Get());
  if (list.GetCount() <= fewest)
    throw Qel::CError("ERR_EN_TOO_FEW_INSTANCES",
                      {holder->m_template->GetName(), Qel::CUnicodeString::FromInt(fewest)});
  // Without this the instance to delete might have no key to delete by, and its values could not
  // be told from others under instance 0.
  MaterializeHolder(holder);
  CTreeNode* instance = list.m_nodes[size_t(index)].Get();
  CSubtreeRows rows;
  Collect(instance, rows, index);
  CTreeChange change;
  // The instance and the instances inside it are named one by one; the values are not listed in
  // the change.
  for (const CDocumentNodeRow& row : rows.nodes) change.deleteNodes.push_back(row.id);
  // The remaining instances close ranks: deleting index 1 of three leaves positions 0 and 1 for
  // the first and the last.
  for (int i = 0, position = 0; i < list.GetCount(); ++i)
    if (i != index) change.positions.emplace_back(list.m_nodes[size_t(i)]->m_instanceId, position++);
  Store().ApplyTreeChange(m_document->GetId(), change);
  // Held on to because erasing it from the list may drop the last reference, while Detach and the
  // listeners still need the node.
  const Qel::CPtr<CTreeNode> removed = list.m_nodes[size_t(index)];
  list.m_nodes.erase(list.m_nodes.begin() + index);
  removed->Detach();
  RecordUndo(*Context(), BatchIdOf(m_document), new CInstanceUndo(holder, index, std::move(rows)));
  Changed();
  list.m_notifier.FireRemoved(&list, Qel::CPtr<IDocumentNode>(removed.Get()));
}

// Brings the tree in line after values were written past it. The existing nodes stay and their
// texts take the stored state, so references and subscriptions held outside go on working. Nothing
// is written and no undo step is made.
void CDocumentTree::ValuesStored() {
  if (!m_document || m_document->IsDeleted()) return;
  m_threshold = Threshold(Context());
  std::map<std::pair<int64_t, int64_t>, CFieldValueRow> values;
  for (CFieldValueRow& row : Store().GetFieldValues(m_document->GetId()))
    values[{row.fieldId, row.instanceId}] = std::move(row);
  // Values without a place may make the instance without row appear: then the holder's collection starts again.
  std::vector<CTreeNode*> pending{m_root.Get()};
  while (!pending.empty()) {
    CTreeNode* node = pending.back();
    pending.pop_back();
    if (node->m_value) {
      auto it = values.find({node->m_template->GetId(), node->EnclosingInstance()});
      // A field without a stored row becomes empty, just as it would after a fresh load.
      node->m_value->Text()->Reset(it == values.end() ? CTextData{} : DataOfRow(Context(), it->second, m_threshold));
    }
    // The rowless instance can appear only where FillInstances would make it: in an empty holder
    // outside any stored instance.
    if (node->m_role == TNodeRole::Holder && node->m_children->m_nodes.empty() && node->EnclosingInstance() == 0) {
      // FillInstances looks for values in the member map, so it is lent a copy for the call.
      // m_rows is empty at this time, so what can be added is the rowless instance alone.
      m_values = values;
      FillInstances(node, 0);
      m_values.clear();
      if (!node->m_children->m_nodes.empty()) node->m_children->m_notifier.FireReset(node->m_children.Get());
      // New instances were just built from the current values, so there is nothing below to
      // refresh.
      continue;
    }
    if (node->m_children)
      for (const auto& child : node->m_children->m_nodes) pending.push_back(child.Get());
  }
}

// ---- collections

Qel::CPtr<IDocumentNode> CNodeList::GetAt(int index) const {
  if (index < 0 || index >= GetCount()) Qel::GenerateInternalError();
  return Qel::CPtr<IDocumentNode>(m_nodes[size_t(index)].Get());
}

Qel::CPtr<IDocumentNode> CNodeList::InsertNew(int index) {
  // Children that follow the definition cannot be added one by one; only a holder's list leads to
  // a change of the tree.
  if (!m_instances) Qel::GenerateInternalError();
  return Qel::CPtr<IDocumentNode>(m_owner->Tree()->InsertInstance(m_owner, index, nullptr).Get());
}

void CNodeList::DeleteAt(int index) {
  if (!m_instances) Qel::GenerateInternalError();
  m_owner->Tree()->DeleteInstance(m_owner, index);
}

// A list of plain children has a fixed size, so its present count serves as both bounds.
int CNodeList::GetMinCount() const { return m_instances ? MinCount(m_owner->m_template.Get()) : GetCount(); }
int CNodeList::GetMaxCount() const { return m_instances ? MaxCount(m_owner->m_template.Get()) : GetCount(); }

// ---- nodes

Qel::CUnicodeString CTreeNode::GetName() const {
  return m_template ? m_template->GetName() : (m_tree ? m_tree->Document()->GetName() : Qel::CUnicodeString());
}

Qel::CPtr<IDocument> CTreeNode::GetDocument() const { return Qel::CPtr<IDocument>(Tree()->Document()); }

Qel::CArray<Qel::CPtr<IBlock>> CTreeNode::GetBlocks() {
  Qel::CArray<Qel::CPtr<IBlock>> found;
  if (!m_template) return found;
  const int64_t id = m_template->GetId();
  const Qel::CPtr<IDocumentPages> pages = Tree()->Document()->GetPages();
  std::vector<Qel::CPtr<IBlocks>> pending;
  for (int p = 0; p < pages->GetCount(); ++p)
    if (const Qel::CPtr<IBlocks> blocks = pages->GetAt(p)->GetBlocks()) pending.push_back(blocks);
  // The list grows while it is walked, as blocks inside blocks are added at its end. It is
  // therefore read by index, and the outer blocks of the pages come before nested ones.
  for (size_t at = 0; at < pending.size(); ++at)
    for (int i = 0; i < pending[at]->GetCount(); ++i) {
      const Qel::CPtr<IBlock> block = pending[at]->GetAt(i);
      const Qel::CPtr<ITemplateNode> field = block->GetTemplateNode();
      if (field && field->GetId() == id) found.push_back(block);
      if (const Qel::CPtr<IBlocks> inner = block->GetChildBlocks()) pending.push_back(inner);
    }
  return found;
}

// Builds the reading each variant would give. For the text "l0ve", a variant of [1, 2) with the
// replacement "o" offers "love".
Qel::CArray<Qel::CPtr<IVariant>> CTreeNode::GetVariants() {
  Qel::CArray<Qel::CPtr<IVariant>> variants;
  if (!m_value) return variants;
  const CTextData& data = m_value->Text()->Data();
  for (const CVariantData& v : data.variants)
    variants.push_back(
        Qel::CPtr<IVariant>(new CVariant(data.text.left(v.start) + v.replacement + data.text.mid(v.end), v)));
  return variants;
}

void CTreeNode::ApplyVariant(IVariant* variant) {
  auto* own = dynamic_cast<CVariant*>(variant);
  if (!m_value || !own) Qel::GenerateInternalError();
  const std::vector<CVariantData>& current = m_value->Text()->Data().variants;
  // A variant taken before an edit may no longer fit: the edit may have dropped it or moved its
  // range. It must equal a current one, or its positions could point at other characters.
  if (std::find(current.begin(), current.end(), own->Data()) == current.end()) Qel::GenerateInternalError();
  m_value->CheckWritable();
  // The data comes from the variant object's own copy and not from the text's list, which this
  // very call replaces.
  m_value->Text()->ApplyVariant(own->Data());
}

// ---- values

CNodeValue::CNodeValue(CTreeNode* node, CTextData data) : m_node(node), m_text(new CText) {
  SetField(node->m_template.Get(), node->m_template->GetId());
  // Reset neither writes nor records, so filling the tree leaves the project as it is. The host is
  // set after it, and from then on changes are written.
  m_text->Reset(std::move(data));
  m_text->SetHost(this);
}

bool CNodeValue::IsReadOnly() const {
  if (!m_node || !m_node->m_tree) return true;
  // Pictures have no text to edit, and a checkmark group follows from its marks, so neither can be
  // written even when the document is open for changes.
  if (m_node->GetType() == TNT_Picture || m_node->GetType() == TNT_CheckmarkGroup) return true;
  CDocument* document = m_node->m_tree->Document();
  return document->IsLocked() && !document->IsLockedByCaller();
}

// Throws where IsReadOnly answers true, with an error that tells the cases apart: a removed node,
// a locked document, or a node type that cannot be edited.
void CNodeValue::CheckWritable() const {
  if (!m_node) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  m_node->Tree()->CheckWritable();
  if (m_node->GetType() == TNT_Picture || m_node->GetType() == TNT_CheckmarkGroup) Qel::GenerateInternalError();
}

void CNodeValue::SetChecked(bool checked) {
  if (!m_node || m_node->GetType() != TNT_Checkmark) Qel::GenerateInternalError();
  CheckWritable();
  // The mark is kept as the text "1" or "0" with the flag for typed characters, and takes the same
  // path of writing, undo and notification as an edit.
  m_text->SetText(checked ? "1" : "0", CF_Typed, 0);
}

Qel::CArray<Qel::CPtr<IFieldValue>> CNodeValue::GetItemValues() {
  Qel::CArray<Qel::CPtr<IFieldValue>> values;
  if (!m_node || m_node->GetType() != TNT_CheckmarkGroup) return values;
  for (const auto& child : m_node->m_children->m_nodes)
    if (child->m_value) values.push_back(Qel::CPtr<IFieldValue>(child->m_value.Get()));
  return values;
}

Qel::CArray<CFormatError> CNodeValue::GetFormatErrors() const {
  if (!m_node || m_node->GetType() != TNT_CheckmarkGroup || !m_field || m_field->IsDeleted())
    return CValueBase::GetFormatErrors();
  // Counts the marks as they are now, so the result follows each change of a mark without anything
  // being stored for the group. An empty key below means that the count is allowed.
  int checked = 0;
  for (const auto& child : m_node->m_children->m_nodes)
    if (child->m_value && child->m_value->IsChecked()) checked++;
  Qel::CArray<CFormatError> errors;
  const QString key = CheckmarkGroupCountError(m_field.Get(), checked);
  if (key.isEmpty()) return errors;
  const Qel::CPtr<ICheckmarkGroupDataType> type = GetCheckmarkGroupDataType(m_field.Get());
  errors.push_back(
      {!(type && type->GetTreatErrorsAsWarnings()), Qel::CError(Qel::CUnicodeString(key)).GetMessageText()});
  return errors;
}

bool CNodeValue::IsValid() const {
  if (!m_node || m_node->GetType() != TNT_CheckmarkGroup) return CValueBase::IsValid();
  for (const CFormatError& e : GetFormatErrors())
    if (e.isError) return false;
  return true;
}

// Called by the text's Commit with the state it is about to take. An exception here stops the
// change, so the checks and the store come before the stamp, the notification and the rules.
void CNodeValue::Write(const CTextData& after) {
  CheckWritable();
  CDocumentTree* tree = m_node->Tree();
  CTreeChange change;
  // The row is made from the state passed in, since the text itself still holds the old one.
  CFieldValueRow row = tree->RowOf(m_node, after);
  // The validity is stored along with the text and judged by the field's present type and
  // language; it is what MakeStoredFieldValue later hands to the copy.
  row.valid = ParseValue(after.text, Type(), Locale()).errors.empty();
  // An empty value is kept as no row at all, the same state that MakePlain and ValuesStored read
  // as empty.
  if (after.text.isEmpty())
    change.deleteValues.emplace_back(row.fieldId, row.instanceId);
  else
    change.putValues.push_back(std::move(row));
  tree->Store().ApplyTreeChange(tree->Document()->GetId(), change);
  tree->Document()->StampModifiedBy();
  tree->Changed();
  RulesInputChanged(tree->Document());
}

Qel::CPtr<IUndoStack> CNodeValue::HostStack() {
  return m_node ? Qel::CPtr<IUndoStack>(m_node->Tree()->Context()->UndoStackOf(BatchIdOf(m_node->Tree()->Document())))
                : nullptr;
}

void CNodeValue::Record(IUndoEvent* event) {
  // A text held outside after its node was removed has no batch to record in, so the step is
  // dropped.
  if (m_node) RecordUndo(*m_node->Tree()->Context(), BatchIdOf(m_node->Tree()->Document()), event);
}

bool CTreeNode::HasRuleErrors() const {
  // The document's own marks are asked first, so the search by node and instance is spared when
  // the document has no rule errors or warnings.
  if (!m_tree || !m_template || (!m_tree->Document()->HasRuleErrors() && !m_tree->Document()->HasRuleWarnings()))
    return false;
  return NodeHasRuleErrors(m_tree->Document(), m_template->GetId(), EnclosingInstance());
}

}  // namespace

// Finds the node of a definition node in the given instance. If that instance has none, the first
// match in tree order is returned, so a caller that needs the exact instance has to check it. A
// root of another implementation, or no match at all, gives null.
Qel::CPtr<IDocumentNode> FindTreeNode(IDocumentNode* root, int64_t templateNodeId, int64_t instanceId) {
  auto* start = dynamic_cast<CTreeNode*>(root);
  if (!start) return nullptr;
  CTreeNode* first = nullptr;
  std::vector<CTreeNode*> stack{start};
  while (!stack.empty()) {
    CTreeNode* node = stack.back();
    stack.pop_back();
    // A holder shares its definition node with its instances and is passed over, so the search
    // gives an instance.
    if (node->m_template && node->m_template->GetId() == templateNodeId && node->m_role != TNodeRole::Holder) {
      if (node->EnclosingInstance() == instanceId) return Qel::CPtr<IDocumentNode>(node);
      if (!first) first = node;
    }
    if (node->m_children)
      for (auto it = node->m_children->m_nodes.rbegin(); it != node->m_children->m_nodes.rend(); ++it)
        stack.push_back(it->Get());
  }
  return Qel::CPtr<IDocumentNode>(first);
}

// ---- outside

bool IsRepeatingNode(ITemplateNode* node) {
  if (!node) return false;
  if (node->GetNodeType() == TNT_Table) return true;
  auto* section = dynamic_cast<ISectionTemplate*>(node);
  // A section that may be left out but occurs at most once does not repeat: it has no rows, and
  // its values belong to the instance above.
  return section && section->GetMaxCount() > 1;
}

Qel::CPtr<ITemplateNode> RepeatingOwnerOf(ITemplateNode* node) {
  // The node itself counts, so a caller that wants the owner of a field starts from its parent.
  // For a field in a table inside a repeating section the answer is the table, the nearest one.
  for (Qel::CPtr<ITemplateNode> n(node); n; n = n->GetParent())
    if (IsRepeatingNode(n.Get())) return n;
  return nullptr;
}

int64_t FlatInstanceOf(CDocument* document, int64_t fieldId) {
  return FlatInstanceOf(document, document->GetTemplate().Get(), fieldId);
}

int64_t FlatInstanceOf(CDocument* document, IDocumentTemplate* definition, int64_t fieldId) {
  // Without a definition, for an unknown field and for a field outside repeating nodes the answer
  // is 0, the key under which values without a place are kept. For the others the store names the
  // owner's first instance.
  if (!definition) return 0;
  const Qel::CPtr<ITemplateNode> field = definition->GetTemplateNodes()->FindById(fieldId);
  const Qel::CPtr<ITemplateNode> owner = field ? RepeatingOwnerOf(field->GetParent().Get()) : nullptr;
  return owner ? document->Context()->Store().FirstInstance(document->GetId(), owner->GetId()) : 0;
}

Qel::CPtr<IDocumentTreeHolder> LoadDocumentTree(CDocument* document, IDocumentTemplate* definition) {
  Qel::CPtr<CDocumentTree> tree(new CDocumentTree(document));
  tree->Load(definition);
  return Qel::CPtr<IDocumentTreeHolder>(tree.Get());
}

Qel::CPtr<IFieldValue> MakeStoredFieldValue(CDocument* document, const CFieldValueRow& row) {
  const Qel::CPtr<IDocumentTemplate> definition = document->GetTemplate();
  // The field may be gone from the definition, or the document may have none. The value then reads
  // by its stored type and the C locale.
  const Qel::CPtr<ITemplateNode> field = definition ? definition->GetTemplateNodes()->FindById(row.fieldId) : nullptr;
  return Qel::CPtr<IFieldValue>(new CStoredValue(field.Get(), row.fieldId,
                                                 DataOfRow(document->Context(), row, Threshold(document->Context())),
                                                 row.valueType, row.valid));
}

// ---- a run's walk over the fields of many documents

namespace {

// Asks for the memory at p without waiting for it. A walk over many documents' trees waits on memory at nearly every
// node, value and text it reads; asking for the nodes of a list together (then their values, then the texts) lets
// those waits overlap instead of following one another.
inline void PrefetchLine(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(p);
#else
  (void)p;
#endif
}

// Adds a reference for each entry of each matching node, parents before children. The entries must
// be sorted: the search starts at the lowest pair with the node's id. With entries (5, 0), (5, 3)
// and (8, 1), a node of field 5 is added twice, with 0 and 3.
void CollectFieldNodesUnder(CTreeNode* node, const std::vector<std::pair<int64_t, int>>& entries,
                            std::vector<CFieldNodeRef>& found) {
  // As the interface walks it: a node that repeats (a holder) is taken by its instances, which are its children.
  if (node->m_role != TNodeRole::Holder && node->m_template) {
    const int64_t id = node->m_template->GetId();
    for (auto it =
             std::lower_bound(entries.begin(), entries.end(), std::make_pair(id, std::numeric_limits<int>::min()));
         it != entries.end() && it->first == id; ++it)
      found.push_back({node, node->m_template.Get(), nullptr, it->second});
  }
  if (!node->m_children) return;
  const std::vector<Qel::CPtr<CTreeNode>>& children = node->m_children->m_nodes;
  for (const Qel::CPtr<CTreeNode>& child : children) {
    PrefetchLine(child.Get());
    PrefetchLine(&child->m_value);
  }
  for (const Qel::CPtr<CTreeNode>& child : children) {
    // Reading these pointers needs the child itself, which the first loop asked for; in one loop
    // the read would wait for each child in turn.
    PrefetchLine(child->m_children.Get());
    PrefetchLine(child->m_value.Get());
  }
  for (const Qel::CPtr<CTreeNode>& child : children) CollectFieldNodesUnder(child.Get(), entries, found);
}

}  // namespace

// Warms the memory of several trees at once, level by level, so that waits of different documents
// overlap. It finds nothing and returns nothing; leaving it out would change the speed of a later
// walk and not its result. Roots of another implementation are passed over.
void PrefetchDocumentTrees(const std::vector<IDocumentNode*>& roots) {
  std::vector<CTreeNode*> level, next;
  level.reserve(roots.size());
  for (IDocumentNode* root : roots)
    if (auto* node = dynamic_cast<CTreeNode*>(root)) level.push_back(node);
  // Each level in four steps, each asking for what the step before brought for every node of the level: the nodes;
  // their child lists and values; the lists' entries and the values' texts; the texts' characters and the next
  // level's nodes.
  while (!level.empty()) {
    for (CTreeNode* node : level) {
      PrefetchLine(node);
      PrefetchLine(&node->m_value);
    }
    for (CTreeNode* node : level) {
      PrefetchLine(node->m_children.Get());
      PrefetchLine(node->m_value.Get());
    }
    for (CTreeNode* node : level) {
      if (node->m_children) PrefetchLine(node->m_children->m_nodes.data());
      if (node->m_value) node->m_value->Text()->PrefetchData();
    }
    next.clear();
    for (CTreeNode* node : level) {
      if (node->m_value) PrefetchLine(const_cast<QString&>(node->m_value->Text()->Data().text).data_ptr().d_ptr());
      if (node->m_children)
        for (const Qel::CPtr<CTreeNode>& child : node->m_children->m_nodes) next.push_back(child.Get());
    }
    // The two lists change places, so their memory is used again for the next level.
    level.swap(next);
  }
}

// Appends the nodes below the root that the sorted entries name, each with a pointer to its text
// if it has a value. False means that the root is not one of these trees and nothing was added;
// the caller then has to walk it through the interface. References already in the list are left as
// they were.
bool CollectFieldNodes(IDocumentNode* root, const std::vector<std::pair<int64_t, int>>& entries,
                       std::vector<CFieldNodeRef>& found) {
  auto* start = dynamic_cast<CTreeNode*>(root);
  if (!start) return false;
  const size_t first = found.size();
  CollectFieldNodesUnder(start, entries, found);
  const auto valueAt = [&](size_t i) { return static_cast<CTreeNode*>(found[i].node)->m_value.Get(); };
  for (size_t i = first; i < found.size(); ++i)
    if (const CNodeValue* value = valueAt(i)) value->Text()->PrefetchData();
  for (size_t i = first; i < found.size(); ++i)
    if (const CNodeValue* value = valueAt(i)) {
      const QString& text = value->Text()->Data().text;
      // Points at the text inside the live value and not at a copy, so it holds only as long as
      // that value does and shows later changes.
      found[i].text = &text;
      // The text's shared block (its count and first characters): the caller's copy touches it.
      PrefetchLine(const_cast<QString&>(text).data_ptr().d_ptr());
    }
  return true;
}

// ---- typed readings for a run

struct CTypedValueReader::CData {
  // What reading a value needs to know about its field, worked out once. The date pictures are
  // derived from type and language, so the three belong together and are made in one go.
  struct CField {
    Qel::CPtr<ITemplateNode> field;  // held, so that no other field takes its address while the reader lives
    CFieldDataType type;
    QLocale locale;
    CDatePictures datePictures;
  };
  // Maps keep their entries in place when others are added, so the reference FieldOf returns stays
  // good while more fields are read.
  std::map<ITemplateNode*, CField> fields;
  std::map<int, CField> storedTypes;
  // Only relative date bounds read it, and a typed reading does not look at bounds' errors of dates.
  QDate today = QDate::currentDate();

  // The value's own Type() and Locale(), read once per field.
  const CField& FieldOf(const CValueBase& value) {
    // Values with a live field go by that field; the rest share one entry per stored type, with
    // that type's defaults and the C locale, as in CValueBase. The entry is kept for the reader's
    // life, so a change of the definition is seen only by a new reader.
    if (ITemplateNode* field = value.TypingField()) {
      auto it = fields.find(field);
      if (it == fields.end()) {
        CField entry{Qel::CPtr<ITemplateNode>(field), DataTypeOf(field), LocaleOf(field), {}};
        entry.datePictures = DatePicturesOf(entry.type, entry.locale);
        it = fields.emplace(field, std::move(entry)).first;
      }
      return it->second;
    }
    auto it = storedTypes.find(value.StoredType());
    if (it == storedTypes.end()) {
      CField entry{nullptr, CFieldDataType::Defaults(value.StoredType()), QLocale::c(), {}};
      entry.datePictures = DatePicturesOf(entry.type, entry.locale);
      it = storedTypes.emplace(value.StoredType(), std::move(entry)).first;
    }
    return it->second;
  }
  CParsedValue Parse(const CValueBase& value, const CField& field) const {
    // Gives the cached date pictures and the one date taken for today to each parse, so values
    // read by one reader are judged alike even over midnight.
    return ParseValue(value.StoredText(), field.type, field.locale, today, &field.datePictures);
  }
  static bool HasError(const CParsedValue& parsed) {
    return std::any_of(parsed.errors.begin(), parsed.errors.end(), [](const CFormatError& e) { return e.isError; });
  }
};

CTypedValueReader::CTypedValueReader() : m_data(std::make_unique<CData>()) {}
CTypedValueReader::~CTypedValueReader() = default;

std::optional<QDateTime> CTypedValueReader::DateOf(const IFieldValue& value) {
  const auto* own = dynamic_cast<const CValueBase*>(&value);
  // A value of another implementation has no inner state to read here, so it is asked through the
  // interface. The results are meant in the same way, without the cache.
  if (!own) {
    const Qel::CPtr<IDateValue> date = value.GetDateValue();
    return date ? std::optional<QDateTime>(date->GetTime()) : std::nullopt;
  }
  const CData::CField& field = m_data->FieldOf(*own);
  if (field.type.kind != FVT_Date) return std::nullopt;
  const CParsedValue parsed = m_data->Parse(*own, field);
  // Follows CValueBase::GetDateValue: a valid date is enough, and neither format errors nor a
  // missed reading are looked at.
  if (!parsed.date.isValid()) return std::nullopt;
  return parsed.date;
}

std::optional<double> CTypedValueReader::NumberOf(const IFieldValue& value) {
  const auto* own = dynamic_cast<const CValueBase*>(&value);
  if (!own) {
    const Qel::CPtr<INumberValue> number = value.GetNumberValue();
    return number ? std::optional<double>(number->GetDouble()) : std::nullopt;
  }
  // The same conditions as in CValueBase::GetNumberValue, with the cheap ones first: an empty or
  // missed reading ends here without a look at the field.
  if (own->StoredText().isEmpty() || !own->IsReadingValid()) return std::nullopt;
  const CData::CField& field = m_data->FieldOf(*own);
  if (field.type.kind != FVT_Number) return std::nullopt;
  const CParsedValue parsed = m_data->Parse(*own, field);
  if (CData::HasError(parsed)) return std::nullopt;
  return parsed.number;
}

std::optional<int64_t> CTypedValueReader::CurrencyOf(const IFieldValue& value) {
  const auto* own = dynamic_cast<const CValueBase*>(&value);
  if (!own) {
    const Qel::CPtr<ICurrencyValue> currency = value.GetCurrencyValue();
    return currency ? std::optional<int64_t>(currency->GetCurrency()) : std::nullopt;
  }
  // Nothing to read gives no amount, as opposed to an amount of 0, so that a caller can tell an
  // empty field from a zero.
  if (own->StoredText().isEmpty() || !own->IsReadingValid()) return std::nullopt;
  const CData::CField& field = m_data->FieldOf(*own);
  if (field.type.kind != FVT_Currency) return std::nullopt;
  const CParsedValue parsed = m_data->Parse(*own, field);
  if (CData::HasError(parsed)) return std::nullopt;
  return parsed.currency;
}

// Lets texts and character parameters be created by class name, under the names their GetClassName
// answers. A text made this way has no host, so it is a free one, edited in place and not written
// to a project.
void RegisterDocumentTreeClasses() {
  Qel::RegisterCreateObjectFunction("Pellomar7Controller.Text", [] { return static_cast<Qel::IObject*>(new CText); });
  Qel::RegisterCreateObjectFunction("Pellomar7Controller.CharParams",
                                    [] { return static_cast<Qel::IObject*>(new CCharParams); });
}

}  // namespace FormsController
