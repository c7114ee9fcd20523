#pragma once
// The list of one document's errors beside its form: the rule errors, one line for the assembling errors and one
// for the key-field errors. Each entry is text from a message template whose field names are links; a click on an
// entry moves the form to the field it is about and highlights the fields it names, a click on a link moves to
// that field. The list follows the engine's rule-error collection and is rebuilt lazily, at the next idle moment
// or before a navigation call.

#include "EngineObjects.h"
#include "EngineRules.h"
#include "Shared/CollectionNotifyImpl.h"
#include "WexScrollFrame.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <memory>
#include <vector>

class CErrorView;

// One entry of the list.
class CErrorItem {
public:
  enum TKind { Assembling = 0, KeyField = 1, RuleError = 2 };
  struct CSegment {
    QString text;
    Qel::CPtr<Qel::IObject> link;
  };
  // A piece of one segment placed on a line, in item coordinates.
  struct CRun {
    int segment = 0;
    QString text;
    QRect rect;
  };

  FormsController::IRuleError* error = nullptr;  // kept alive by the collection
  int kind = RuleError;
  bool flag = false;
  QRect rect;
  std::vector<CSegment> segments;
  std::vector<CRun> runs;
  int documentOrder = -1;

  QString Text() const;
  // Where a click on the item leads: the error's node, else the first link; the assembling item leads nowhere.
  Qel::CPtr<Qel::IObject> Target() const;
  Qel::CPtr<Qel::IObject> FirstLink() const;
  // The link under a point given in item coordinates, or null.
  Qel::IObject* LinkAt(const QPoint& point) const;
  // The nodes the item links to (links to the document left out).
  Qel::CArray<Qel::CPtr<FormsController::IDocumentNode>> LinkedNodes() const;
  // Flows the segments into lines of the width; answers the height of the text.
  int Layout(const QFont& font, int width);
};

class CErrorView : public Wex::CScrollFrameWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  static constexpr int kImageWidth = 16;
  static constexpr int kImageGap = 4;

  CErrorView();
  ~CErrorView() override;

  bool Create(Wex::HWND parent);
  // Binds the document (none: empty list); the same document with the same definition changes nothing.
  void SetDocument(FormsController::IDocument* document);
  FormsController::IDocument* GetDocument() const { return m_document.Get(); }
  // Recounts for the error frame and marks the list for rebuilding; the list itself is built later.
  void RebuildList();
  bool IsRebuildPending() const { return m_rebuildPending; }
  bool HasItems();
  // Moves to the next or previous navigable entry from the current one; no wrap-around.
  bool GoToError(bool forward, bool includeKeyField);
  bool GoToNextError(bool includeKeyField);
  bool GoToPreviousError(bool includeKeyField);

  int GetItemCount() const { return int(m_items.size()); }
  const CErrorItem& GetItem(int index) const { return *m_items[size_t(index)]; }
  int GetCurrentItem() const { return m_current; }
  int GetHotItem() const { return m_hot; }
  Qel::IObject* GetHotLink() const { return m_hotLink; }
  // Selects the entry (-1: none); navigating moves the form to the entry's target.
  void SelectItem(int index, bool navigate);
  // Builds an item from a message template: %0 the parameter text, %1 a link to the document, %2 the references.
  std::unique_ptr<CErrorItem> BuildItem(const QString& messageTemplate, const QString& parameter,
                                        const Qel::CArray<Qel::CPtr<FormsController::IDocumentNode>>& references);
  // The scrolling-free index of the item at a point in view coordinates, or -1.
  int ItemAt(const QPoint& point) const;

  void OnIdleUpdate() override;

  // The mark of an error (assembling errors, rule errors, format errors) or of a warning, from the strip
  // "IDB_PM_DOC_ERRROS_FLAGS" that the processing messages use too: its first image an error, its second a warning.
  static QImage FlagImage(bool error);

protected:
  Wex::LRESULT OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnMouseMove(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&);
  Wex::LRESULT OnMouseLeave(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnLButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&);
  Wex::LRESULT OnRButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&);
  Wex::LRESULT OnKeyDown(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM, bool&);
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);

private:
  void Rebuild();
  void AddAssemblingItems();
  void AddRuleErrorItems();
  void SortItems();
  void LayoutItems();
  void Recount();
  void SetHot(int item, Qel::IObject* link);
  void InvalidateItem(int index);
  void ScrollItemIntoView(int index);
  void WriteReferences(std::vector<CErrorItem::CSegment>& segments,
                       const Qel::CArray<Qel::CPtr<FormsController::IDocumentNode>>& references) const;
  void NavigateToLink(Qel::IObject* link);
  class CFormView* FormView() const;

  Qel::CPtr<FormsController::IDocument> m_document;
  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;
  Qel::CPtr<FormsController::IRuleErrors> m_ruleErrors;
  Qel::CPtr<CCollectionNotifyFunctions<FormsController::IRuleError>> m_sink;
  std::vector<std::unique_ptr<CErrorItem>> m_items;
  int m_current = -1;
  int m_hot = -1;
  Qel::IObject* m_hotLink = nullptr;
  QFont m_font;
  bool m_rebuildPending = false;
  // The entry that was current when the rebuild was asked for: found again afterwards.
  FormsController::IRuleError* m_keptError = nullptr;
  int m_keptKind = -1;
  Qel::CPtr<Qel::IObject> m_keptLink;
};
