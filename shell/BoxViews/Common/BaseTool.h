#pragma once
// The mouse tools of the views that edit things with the mouse: the current tool turns each press into a click
// operation (press and release without moving) or a drag operation (press, move, release), and guards against
// re-entry while an operation does its work. Nothing here knows of boxes or pages.

#include "QelGeometry.h"
#include "QelString.h"
#include "WexGdi.h"

#include <memory>

class CClickOperation {
public:
  virtual ~CClickOperation() = default;
  virtual void OnBegin() {}
  virtual void Execute() {}
  virtual void OnCancel() {}
  virtual Qel::CUnicodeString GetCursorName() { return {}; }
  virtual Qel::CUnicodeString GetPrompt() { return {}; }
  // Toggles the feedback; null draws on the host window.
  virtual void ShowFeedback(Wex::HDC) {}
  virtual bool UsesAltKey() { return false; }
};

class CDragOperation {
public:
  explicit CDragOperation(const Qel::CPoint& start) : m_start(start), m_current(start) {}
  virtual ~CDragOperation() = default;
  // Toggles the feedback; null draws on the host window.
  virtual void DrawFeedback(Wex::HDC dc) = 0;
  virtual bool CanBegin();
  virtual void OnBeginDrag() {}
  virtual void MoveTo(const Qel::CPoint& point);
  virtual void Commit() {}
  virtual void Cancel() {}
  virtual Qel::CUnicodeString GetCursorName() { return {}; }
  virtual Qel::CUnicodeString GetPrompt() { return {}; }
  virtual Qel::CUnicodeString GetAdvancedPrompt() { return {}; }
  virtual bool UsesAltKey() { return false; }
  virtual void AdjustPoint(Qel::CPoint& point) = 0;
  virtual void GetActiveRect(Qel::CRect& rect) = 0;

  const Qel::CPoint& GetStartPoint() const { return m_start; }
  const Qel::CPoint& GetCurrentPoint() const { return m_current; }

protected:
  Qel::CPoint m_start;
  Qel::CPoint m_current;
};

class CBaseTool {
public:
  enum TState { TS_Idle = 0, TS_Clicking = 1, TS_Dragging = 2 };

  explicit CBaseTool(int commandId) : m_commandId(commandId) {}
  virtual ~CBaseTool();
  CBaseTool(const CBaseTool&) = delete;
  CBaseTool& operator=(const CBaseTool&) = delete;

  virtual bool IsAvailable() { return true; }
  virtual void EndDrag();
  virtual void CancelDrag();
  virtual bool UsesAltKey();
  virtual void CreateOperations(const Qel::CPoint&, unsigned) {}
  virtual Qel::CUnicodeString GetToolCursor() { return {}; }
  virtual Qel::CUnicodeString GetToolPrompt() { return {}; }

  int GetCommandId() const { return m_commandId; }
  TState GetState() const { return m_state; }
  bool IsBusy() const { return m_busy; }
  const Qel::CPoint& GetPressPoint() const { return m_pressPoint; }
  CClickOperation* GetClickOperation() const { return m_click.get(); }
  CDragOperation* GetDragOperation() const { return m_drag.get(); }

  void UpdateOperations(const Qel::CPoint& point, unsigned flags);
  bool BeginClick();
  void EndClick();
  void CancelClick();
  bool BeginDrag();
  void DragTo(const Qel::CPoint& point);
  void DrawDragFeedback(Wex::HDC dc);
  void ShowClickFeedback(Wex::HDC dc);
  void Cancel();
  Qel::CUnicodeString GetCursorName();
  Qel::CUnicodeString GetPrompt();
  Qel::CUnicodeString GetAdvancedPrompt();
  void SetClickOperation(std::unique_ptr<CClickOperation> operation);
  void SetDragOperation(std::unique_ptr<CDragOperation> operation);
  void Reset();

private:
  void RequireState(TState state) const;
  CClickOperation& Click() const;
  CDragOperation& Drag() const;

  int m_commandId;
  std::unique_ptr<CClickOperation> m_click;
  std::unique_ptr<CDragOperation> m_drag;
  Qel::CPoint m_pressPoint;
  TState m_state = TS_Idle;
  bool m_busy = false;
  Qel::CUnicodeString m_idleCursor;
};
