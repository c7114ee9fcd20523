#pragma once
// What the field verification view keeps per field of its group (a node: the object, its text, its state with
// undo), the panes of the fields before and after the current one, the pane of the current field's rule errors,
// and the undo event of a state change.

#include "EngineRules.h"
#include "EngineUndo.h"
#include "EngineVerification.h"
#include "WexFrame.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

class CFieldVerificationView;
class CVerificationFrame;
class QPainter;

class CContextVerificationObjectNode : private FormsController::ITextNotification {
public:
  CContextVerificationObjectNode(FormsController::IContextVerificationObject* object, CFieldVerificationView* view);
  ~CContextVerificationObjectNode() override;
  CContextVerificationObjectNode(const CContextVerificationObjectNode&) = delete;
  CContextVerificationObjectNode& operator=(const CContextVerificationObjectNode&) = delete;

  FormsController::IContextVerificationObject* GetObject() const { return m_object.Get(); }
  // The text shown: the field's own, or the field window's working copy while the node is current (null: own).
  void SetText(FormsController::IText* text);
  FormsController::IText* GetShownText() const { return m_text.Get(); }
  int GetDisplayState() const;
  bool HasUncertainChars() const;
  // Within one undo step of the session: an event that brings the state before back, then the new state.
  void SetStateWithUndo(int state);
  int GetRowHeight() const;
  void Draw(QPainter& painter, int width) const;

private:
  void OnChanged(FormsController::IText* source, int position, int count) override;
  void OnInserted(FormsController::IText* source, int start, int end) override;
  void OnRangeChanged(FormsController::IText* source, int start, int end) override;
  void OwnTextChanged();
  Qel::CPtr<FormsController::IText> OwnText() const;

  Qel::CPtr<FormsController::IContextVerificationObject> m_object;
  CFieldVerificationView* m_view;
  Qel::CPtr<FormsController::IText> m_ownText;
  QString m_ownChars;
  Qel::CPtr<FormsController::IText> m_text;
};

// Brings back the state an object had; recorded right before the state changes. It restores the state of its own
// object: the frame first makes the object's group and field current, and when the view that made it is gone the
// state is restored on the object itself.
class CChangeVerifyStateUndoEvent : public FormsController::IUndoEvent {
public:
  // stack: where the event of the way back goes when no view shows the object any more.
  CChangeVerifyStateUndoEvent(CVerificationFrame* frame, FormsController::IContextVerificationObject* object,
                              FormsController::IUndoStack* stack = nullptr);
  void Execute() override;
  bool Merge(FormsController::IUndoEvent*, bool, Qel::CPtr<FormsController::IUndoEvent>&) override { return false; }
  int GetStateBefore() const { return m_stateBefore; }

private:
  QPointer<QWidget> m_frameWidget;
  CVerificationFrame* m_frame;
  Qel::CPtr<FormsController::IContextVerificationObject> m_object;
  Qel::CPtr<FormsController::IUndoStack> m_stack;
  int m_stateBefore;
};

// Brings back the text a field had before an edit of field verification was written into it. The field's own
// history belongs to the project; this step puts the value back in the verification run's own order.
class CFieldTextUndoEvent : public FormsController::IUndoEvent {
public:
  CFieldTextUndoEvent(FormsController::IUndoStack* stack, FormsController::IContextVerificationObject* object,
                      Qel::CPtr<FormsController::IText> before);
  void Execute() override;
  bool Merge(FormsController::IUndoEvent*, bool, Qel::CPtr<FormsController::IUndoEvent>&) override { return false; }

private:
  Qel::CPtr<FormsController::IUndoStack> m_stack;
  Qel::CPtr<FormsController::IContextVerificationObject> m_object;
  Qel::CPtr<FormsController::IText> m_before;
};

// The rule errors of the current field, each with its flag and message, following the document's checks.
class CFieldErrorsView : public Wex::CFrameWindow,
                         private FormsController::ICollectionNotifySink<FormsController::IRuleError> {
  WEX_DECLARE_MESSAGE_MAP()
public:
  struct CItem {
    QString message;
    int kind = 1;
    bool messageOnly = false;
  };
  explicit CFieldErrorsView(CFieldVerificationView* view);
  ~CFieldErrorsView() override;
  bool Create(Wex::HWND parent);
  void SetObject(FormsController::IContextVerificationObject* object);
  void Refresh();
  int GetLineHeight() const;
  const std::vector<CItem>& GetItems() const { return m_items; }
  int GetRepaintCount() const { return m_repaints; }

protected:
  Wex::LRESULT OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);

private:
  void OnCollectionChanged(Qel::IObject* source, const CElements* added, const CElements* removed,
                           const CElements* changed) override;
  void OnCollectionReset(Qel::IObject* source) override;
  void Listen(bool on);

  CFieldVerificationView* m_view;
  Qel::CPtr<FormsController::IContextVerificationObject> m_object;
  Qel::CPtr<FormsController::IRuleErrors> m_source;
  std::vector<CItem> m_items;
  int m_repaints = 0;
};

// The lines of the fields after (next) or before the current one; a click on a line makes its field current.
class CNeighbourFieldVerificationView : public Wex::CFrameWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  explicit CNeighbourFieldVerificationView(bool next);
  bool Create(CVerificationFrame* frame);
  // The node of the line at y in client coordinates; null between lines.
  CContextVerificationObjectNode* NodeAt(int y);

protected:
  Wex::LRESULT OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnLButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);

private:
  CFieldVerificationView* View() const;
  // Each line's node and its top, in the pane's direction.
  std::vector<std::pair<CContextVerificationObjectNode*, int>> Lines();

  bool m_next;
  CVerificationFrame* m_frame = nullptr;
};
