#pragma once
// Standard controls on Qt widgets. Each wrapper works on a control created with Create or attached with
// SubclassDlgItem; notifications reach the parent as WM_COMMAND / WM_NOTIFY with the Windows codes.

#include "WexGdi.h"
#include "WexWindow.h"

#include <QDateTime>
#include <functional>

class QTreeWidgetItem;

namespace Wex {

class CImageList;

class CEdit : public CWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  // Packed selection: start in the low word, end in the high word.
  DWORD GetSel() const;
  void GetSel(int& start, int& end) const;
  void SetSel(int start, int end, bool noScroll = false);
  void ReplaceSel(const Qel::CUnicodeString& text, bool canUndo = true);
  // The length of a line; with -1 of the lines that hold the selection, all of their characters (selected
  // or not), so that "select all" from 0 to it always covers the whole text of a single-line edit.
  int LineLength(int line = -1) const;
  int GetLineCount() const;
  bool Undo();
  bool CanUndo() const;
  void Cut();
  void Copy();
  void Paste();
  // Deletes the selection.
  void Clear();
  bool SetReadOnly(bool readOnly = true);
  void SetLimitText(int max);
  void SetMargins(int left, int right);
  void ScrollCaret();

protected:
  QWidget* CreateHandleWidget(QWidget* parent) override;
};

class CRichEditCtrl : public CWindow {
public:
  void SetUnicodeText(const Qel::CUnicodeString& text);
  Qel::CUnicodeString GetUnicodeText() const;
  bool SetReadOnly(bool readOnly = true);

protected:
  QWidget* CreateHandleWidget(QWidget* parent) override;
};

// BCM_SETIMAGELIST's record.
struct BUTTON_IMAGELIST {
  CImageList* himl = nullptr;
  Qel::CRect margin;
  UINT uAlign = BUTTON_IMAGELIST_ALIGN_CENTER;
};

class CButton : public CWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  int GetCheck() const { return int(const_cast<CButton*>(this)->SendMessage(BM_GETCHECK)); }
  void SetCheck(int state) { SendMessage(BM_SETCHECK, WPARAM(state)); }
  // The icon shown on the button; the caller keeps it alive.
  HICON SetIcon(HICON icon);
  HICON GetIcon() const { return m_icon; }
  // An owner-drawn button paints here (WM_DRAWITEM reflected back to it).
  virtual void DrawItem(DRAWITEMSTRUCT* item) {}

protected:
  QWidget* CreateHandleWidget(QWidget* parent) override;
  LRESULT OnPaint(UINT, WPARAM, LPARAM, bool& handled);
  LRESULT OnReflectedDrawItem(UINT, WPARAM, LPARAM lParam, bool&);
  LRESULT OnSetImageList(UINT, WPARAM, LPARAM lParam, bool&);

private:
  HICON m_icon = nullptr;
};

class CComboBox : public CWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  int AddString(const Qel::CUnicodeString& text);
  int InsertString(int index, const Qel::CUnicodeString& text);
  int DeleteString(int index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  std::intptr_t GetItemData(int index) const;
  int SetItemData(int index, std::intptr_t data);
  Qel::CUnicodeString GetLBText(int index) const;
  int FindStringExact(int start, const Qel::CUnicodeString& text) const;
  int FindItemData(std::intptr_t data) const;
  int SetDroppedWidth(int width);
  // Owner-drawn combo boxes (CBS_OWNERDRAWFIXED / CBS_OWNERDRAWVARIABLE) draw and measure their items here.
  virtual void DrawItem(DRAWITEMSTRUCT* item) {}
  virtual void MeasureItem(MEASUREITEMSTRUCT* item) {}

protected:
  QWidget* CreateHandleWidget(QWidget* parent) override;
  void OnAttach() override;
};

class CListBox : public CWindow {
public:
  int AddString(const Qel::CUnicodeString& text);
  int InsertString(int index, const Qel::CUnicodeString& text);
  int DeleteString(int index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  std::intptr_t GetItemData(int index) const;
  int SetItemData(int index, std::intptr_t data);
  Qel::CUnicodeString GetText(int index) const;

protected:
  QWidget* CreateHandleWidget(QWidget* parent) override;
};

using HTREEITEM = QTreeWidgetItem*;
HTREEITEM TviRoot();
HTREEITEM TviFirst();
HTREEITEM TviLast();

struct TVITEM {
  UINT mask = 0;
  HTREEITEM hItem = nullptr;
  UINT state = 0;
  UINT stateMask = 0;
  std::intptr_t lParam = 0;
};

struct NMTREEVIEW {
  NMHDR hdr;
  UINT action = 0;
  TVITEM itemOld;
  TVITEM itemNew;
  Qel::CPoint ptDrag;
};

// The system tree control: items with text, images, data, bold state and child buttons.
class CTreeCtrl : public CWindow {
public:
  HTREEITEM InsertItem(const Qel::CUnicodeString& text, int image, int selectedImage, HTREEITEM parent = TviRoot(),
                       HTREEITEM after = TviLast());
  bool DeleteItem(HTREEITEM item);
  bool DeleteAllItems();
  Qel::CUnicodeString GetItemText(HTREEITEM item) const;
  bool SetItemText(HTREEITEM item, const Qel::CUnicodeString& text);
  std::intptr_t GetItemData(HTREEITEM item) const;
  bool SetItemData(HTREEITEM item, std::intptr_t data);
  bool SetItemImage(HTREEITEM item, int image, int selectedImage);
  UINT GetItemState(HTREEITEM item, UINT mask) const;
  bool SetItemState(HTREEITEM item, UINT state, UINT mask);
  // Shows or removes the expand button of an item without children yet.
  bool SetItemChildren(HTREEITEM item, bool hasChildren);
  HTREEITEM GetRootItem() const;
  HTREEITEM GetChildItem(HTREEITEM item) const;
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
  HTREEITEM GetParentItem(HTREEITEM item) const;
  HTREEITEM GetSelectedItem() const;
  bool SelectItem(HTREEITEM item);
  bool Expand(HTREEITEM item, UINT code);
  int GetCount() const;
  // TVHT_ flags of what lies under the point (client coordinates).
  HTREEITEM HitTest(Qel::CPoint point, UINT* flags = nullptr) const;
  bool GetItemRect(HTREEITEM item, Qel::CRect* rect, bool textOnly) const;
  // Sorts the children of an item with compare(data1, data2, sortData).
  bool SortChildrenCB(HTREEITEM parent, std::function<int(std::intptr_t, std::intptr_t, std::intptr_t)> compare,
                      std::intptr_t sortData);
  void SetImageList(const CImageList* list);

protected:
  QWidget* CreateHandleWidget(QWidget* parent) override;
  void OnAttach() override;

private:
  const CImageList* m_images = nullptr;
  bool m_selecting = false;
};

class CProgressCtrl : public CWindow {
public:
  void SetRange32(int lower, int upper);
  int SetPos(int pos);
  int GetPos() const;
  int SetStep(int step);
  int StepIt();
  int OffsetPos(int delta);

protected:
  QWidget* CreateHandleWidget(QWidget* parent) override;

private:
  int m_step = 10;
};

// NM_CUSTOMDRAW: a control lets its parent draw before and after its own painting. The stages asked for and the
// answers that tell the control what to do next.
enum : DWORD { CDDS_PREPAINT = 0x1, CDDS_POSTPAINT = 0x2 };
constexpr LRESULT CDRF_DODEFAULT = 0x0, CDRF_SKIPDEFAULT = 0x4, CDRF_NOTIFYPOSTPAINT = 0x10;
struct NMCUSTOMDRAW {
  NMHDR hdr;
  DWORD dwDrawStage = 0;
  HDC hdc = nullptr;
  Qel::CRect rc;
  UINT_PTR dwItemSpec = 0;
  UINT uItemState = 0;
  LPARAM lItemlParam = 0;
};

// A tip window for one or more tool windows. When the pointer rests on a tool whose text is not empty, the tip
// shows the text below the pointer; it goes when the pointer leaves the tool, a button, key or wheel is used,
// the tool's text becomes empty, the tip is deactivated or a while has passed. A text changed while the tip shows
// is shown at once. The owner may draw over the tip (NM_CUSTOMDRAW with the pre- and post-paint stages).
class CToolTipCtrl : public CWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CToolTipCtrl();
  ~CToolTipCtrl() override;
  bool Create(HWND owner);
  bool AddTool(HWND tool, const Qel::CUnicodeString& text);
  void UpdateTipText(const Qel::CUnicodeString& text, HWND tool);
  Qel::CUnicodeString GetText(HWND tool) const;
  void DelTool(HWND tool);
  void Activate(bool active);
  // The room between the tip's border and its text: left, top, right and bottom.
  void SetMargin(const Qel::CRect& margin);
  Qel::CRect GetMargin() const { return m_margin; }
  // The tool whose text the tip shows now, or null while the tip is hidden.
  HWND GetShownTool() const;
  // Hides the tip.
  void Pop();
  // How long a shown tip stays while nothing happens, in milliseconds.
  static constexpr UINT kAutoPopTime = 10000;

private:
  class CToolFilter;
  friend class CToolFilter;
  // The pointer rests on a tool at a screen point.
  void OnToolRests(QWidget* tool, const QPoint& screenPoint);
  void ShowTip(QWidget* tool, const QPoint& screenPoint);
  void FitToText();
  LRESULT OnPaint(UINT, WPARAM, LPARAM, bool& handled);
  LRESULT OnTimer(UINT, WPARAM, LPARAM, bool& handled);

  std::vector<std::pair<QPointer<QWidget>, Qel::CUnicodeString>> m_tools;
  std::unique_ptr<CToolFilter> m_filter;
  QPointer<QWidget> m_shownTool;
  Qel::CRect m_margin;
  bool m_active = true;
};

class CDateTimeCtrl : public CWindow {
public:
  QDateTime GetTime() const;
  bool SetTime(const QDateTime& time);

protected:
  QWidget* CreateHandleWidget(QWidget* parent) override;
};

struct NMUPDOWN {
  NMHDR hdr;
  int iPos = 0;
  int iDelta = 0;
};

// A spin control with its number (the up-down control and its buddy edit in one widget).
class CSpinButtonCtrl : public CWindow {
public:
  void SetRange32(int lower, int upper);
  int GetPos() const;
  int SetPos(int pos);

protected:
  QWidget* CreateHandleWidget(QWidget* parent) override;
  void OnAttach() override;
};

// Connects the notifications of root (when connectRoot) and of every control below it that has a control id.
void ConnectControlNotifications(QWidget* root, bool connectRoot = false);

// Whether the clipboard offers a format (CF_UNICODETEXT, CF_TEXT, CF_BITMAP).
bool IsClipboardFormatAvailable(UINT format);
// The version of the common controls the library behaves like.
WORD GetCommonControlsVersion();

}  // namespace Wex
