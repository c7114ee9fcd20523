#pragma once
// Child dialogs swapped at run time inside property pages and dialogs: the nested dialog reports edits of its
// controls to its container page and can be switched between editable and read-only.

#include "WexDialog.h"

class CContainerPage;

class CNestedDialog : public Wex::CDialog {
public:
  explicit CNestedDialog(const Qel::CUnicodeString& templateName);
  ~CNestedDialog() override;

  // Creates the dialog from its template as a child window of the parent.
  Wex::HWND Create(Wex::HWND parent);
  void SetEditable(bool editable);
  bool IsEditable() const { return m_editable; }
  CContainerPage* GetContainerPage() const;
  void MarkContainerModified();

  bool OnCommand(Wex::WPARAM wParam, Wex::LPARAM lParam) override;
  bool OnNotify(Wex::WPARAM wParam, Wex::LPARAM lParam, Wex::LRESULT* result) override;
  virtual bool IsChangeCommand(Wex::WPARAM wParam, Wex::HWND control);
  virtual bool IsChangeNotification(Wex::WPARAM wParam, const Wex::NMHDR* header);

private:
  bool m_editable = true;
};

// Makes the dialog a child widget of `parent` (which must be given): its template's widget without a window frame
// of its own, owned by the dialog and initialised; answers the widget.
Wex::HWND CreateChildDialog(Wex::CDialog& dialog, Wex::HWND parent);

// Whether a control's WM_COMMAND or WM_NOTIFY is an edit by the user, as every container judges it.
bool IsControlChangeCommand(Wex::WPARAM wParam, Wex::HWND control);
bool IsControlChangeNotification(const Wex::NMHDR* header);
// Edits become read-only (or writable), static texts stay as they are, everything else is disabled (or
// enabled). Containers without a control kind of their own pass it on to the controls inside them.
void SetControlEditable(Wex::HWND control, bool editable);
