#pragma once
// The format errors and warnings of a field's value, shown in the active field's tip: a balloon under the field's
// window with an icon, a title that counts them and the messages one a line. Without any, the field's own tip text
// is shown as a plain tip. The same summary decides whether a field needs attention.

#include "EngineDocumentTree.h"
#include "QelContainers.h"
#include "QelGeometry.h"
#include "WexDefs.h"

#include <QPointer>
#include <memory>

class QWidget;
class QLabel;
class CFieldControl;

enum TFieldTipState : int { FTS_None = 0, FTS_Warnings = 2, FTS_Errors = 3 };

struct CFieldTipInfo {
  int state = FTS_None;
  Qel::CUnicodeString title;
  Qel::CUnicodeString text;
  // The operator closed the balloon; it stays closed while set.
  bool dismissed = false;
};

// Fills state, title and text from the entries of a value's format errors; the dismissed flag stays.
void GetFieldTipInfo(const Qel::CArray<FormsController::CFormatError>& entries, CFieldTipInfo& info);
// The same for a node's value; a node without value has no tip. A null node is an internal error.
void GetFieldTipInfo(FormsController::IDocumentNode* node, CFieldTipInfo& info);

// The widest a tip may be on a screen of the width: nine tenths of it, at most 270 pixels.
int CalcFieldTipMaxWidth(int screenWidth);
// Where the balloon points: the bottom-left corner of the visible part of the field window, moved right when it lies
// too near the left edge of its monitor to be seen pointing.
Qel::CPoint CalcFieldTipPosition(const Qel::CRect& visibleWindowRect, Qel::CPoint monitorTopLeft);

// The tip of a field window: a plain tip that shows when the pointer rests on the window (state 0), or a balloon
// tracked at the window's lower left corner. A click on the balloon dismisses it.
class CFieldToolTipCtrl {
public:
  CFieldToolTipCtrl();
  ~CFieldToolTipCtrl();
  CFieldToolTipCtrl(const CFieldToolTipCtrl&) = delete;
  CFieldToolTipCtrl& operator=(const CFieldToolTipCtrl&) = delete;

  void SetTipInfo(CFieldTipInfo* info) { m_info = info; }
  bool Exists() const;
  bool IsBalloon() const { return m_balloon != nullptr; }
  void Create(QWidget* tool, bool balloon, int maxWidth);
  void Destroy();
  void SetTitle(int icon, const Qel::CUnicodeString& title);
  void SetText(const Qel::CUnicodeString& text);
  // Balloons only.
  void TrackPosition(Qel::CPoint screenPoint);
  void TrackActivate(bool active);
  // What a person sees: the popup of a balloon (null for a plain tip), and the texts.
  QWidget* GetBalloon() const { return m_balloon; }
  Qel::CUnicodeString GetTitle() const { return m_title; }
  Qel::CUnicodeString GetText() const { return m_text; }
  int GetIcon() const { return m_icon; }
  void OnLButtonDown();

private:
  class CBalloon;
  CFieldTipInfo* m_info = nullptr;
  QPointer<QWidget> m_tool;
  QPointer<QWidget> m_balloon;
  QLabel* m_iconLabel = nullptr;
  QLabel* m_titleLabel = nullptr;
  QLabel* m_textLabel = nullptr;
  Qel::CUnicodeString m_title;
  Qel::CUnicodeString m_text;
  int m_icon = 0;
  bool m_exists = false;
};

// Keeps a field window's tip in step with its field: created, changed, placed or removed.
void UpdateFieldTip(QWidget* fieldWindow, CFieldControl* control, CFieldTipInfo& info, CFieldToolTipCtrl& tip);
