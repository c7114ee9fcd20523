#pragma once
// Dialogs from templates (Qt Designer files by key), data exchange, property pages and a plain property
// sheet.

#include "WexApp.h"
#include "WexControls.h"
#include "WexFrame.h"

#include "QelMessage.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <initializer_list>
#include <utility>
#include <vector>

#include <QTabWidget>

namespace Wex {

// Texts of the window library itself.
inline constexpr const char* MSG_WEX_ENTER_INTEGER = "MSG_WEX_ENTER_INTEGER";
inline constexpr const char* MSG_WEX_INT_RANGE = "MSG_WEX_INT_RANGE";
inline constexpr const char* MSG_WEX_NEED_NOT_EMPTY_TEXT = "MSG_WEX_NEED_NOT_EMPTY_TEXT";

class CDialog;

// Templates cannot create every control (our report list, a size grip): they hold a plain stand-in widget
// with the control's ctrlId, and window styles in its "wexStyle" property. These put the real control in the
// stand-in's place: geometry, layout slot, size policy, minimum size, tab order and id; the stand-in goes.
void ReplaceTemplateStandIn(QWidget* standIn, QWidget* widget);
// Creates a window's widget with the stand-in's id and styles (plus the given ones) and puts it in its place.
HWND CreateInPlaceOfStandIn(CWindow& window, QWidget* standIn, DWORD style);

// One pass over a dialog's controls: Load fills them from the values, Validate checks what they hold
// without storing it, Save stores it. A refused value shows a message, focuses its control and stops the
// pass (Fail).
class CDataExchange {
public:
  enum TMode { Load, Validate, Save };
  CDataExchange(CDialog* dialog, TMode mode) : m_dialog(dialog), m_mode(mode) {}
  TMode GetMode() const { return m_mode; }
  bool IsLoading() const { return m_mode == Load; }
  bool IsValidating() const { return m_mode == Validate; }
  bool IsSaving() const { return m_mode == Save; }
  CDialog* GetDialog() const { return m_dialog; }

  // The control with the id; a missing one is an internal error.
  HWND PrepareCtrl(UINT id);
  void Text(UINT id, Qel::CUnicodeString& value);
  // Refuses an empty (or blank) text with the library's message.
  void NotEmptyText(UINT id, Qel::CUnicodeString& value);
  void Int(UINT id, int& value);
  // Refuses anything but a whole number within min..max with the library's range message.
  void Int(UINT id, int& value, int min, int max);
  // 0 unchecked, 1 checked, 2 indeterminate: the Windows order, whatever the toolkit's order is.
  void Check(UINT id, int& value);
  void Check(UINT id, bool& value);
  // A group of radio buttons: value is the value of the checked button. With none checked it stays.
  void Radio(const std::vector<std::pair<UINT, int>>& table, int& value);
  // The item data of the selected item of a combo or list box; -1 when nothing is selected.
  void ListData(UINT id, std::intptr_t& value);
  // Shows text, focuses the control (selecting its text unless the caller placed the caret itself) and
  // ends the pass; the dialog stays open.
  [[noreturn]] void Fail(UINT id, const Qel::CUnicodeString& text, bool selectText = true);

private:
  CDialog* m_dialog;
  TMode m_mode;
};

// The exception that ends a refused exchange; it is silent if it reaches a boundary.
class CDataExchangeFailure : public Qel::CUserException {
public:
  explicit CDataExchangeFailure(UINT control) : m_control(control) {}
  UINT Control() const { return m_control; }
  std::unique_ptr<Qel::CException> Clone() const override { return std::make_unique<CDataExchangeFailure>(*this); }

private:
  UINT m_control;
};

class CDialog : public CFrameWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  explicit CDialog(const Qel::CUnicodeString& templateKey = {});
  ~CDialog() override;

  const Qel::CUnicodeString& GetTemplateKey() const { return m_templateKey; }
  // A template read from a file instead of the resource library.
  void SetTemplateFile(const QString& path) { m_templateFile = path; }

  // Modeless: creates and shows the dialog; CloseDialog destroys it.
  HWND Create(HWND parent);
  // Runs the dialog in its own modal loop with the owner disabled; answers the id given to CloseDialog.
  int DoModal(HWND parent = nullptr);
  void CloseDialog(int result);
  bool IsModal() const { return m_modal; }
  int GetResult() const { return m_result; }

  virtual bool OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  virtual void DoDataExchange(CDataExchange& dx) {}
  // Each runs one exchange pass; false when a value was refused.
  virtual bool LoadData() { return Exchange(CDataExchange::Load); }
  virtual bool ValidateData() { return Exchange(CDataExchange::Validate); }
  virtual bool SaveData() { return Exchange(CDataExchange::Save); }
  // Enables and fills controls from the dialog's state; runs after loading and on idle.
  virtual void DoUpdateUI() {}
  void UpdateControls() { DoUpdateUI(); }
  void OnIdleUpdate() override;

  // ---- controls by id
  void SetDlgItemText(UINT id, const Qel::CUnicodeString& text);
  Qel::CUnicodeString GetDlgItemText(UINT id) const;
  void SetDlgItemInt(UINT id, int value);
  int GetDlgItemInt(UINT id, bool* ok = nullptr) const;
  void CheckDlgButton(UINT id, int state);
  int IsDlgButtonChecked(UINT id) const;
  void CheckRadioButton(UINT first, UINT last, UINT checked);
  void GotoDlgCtrl(HWND control);
  void SetDefID(UINT id);
  UINT GetDefID() const;

  bool PreTranslateMessage(MSG* msg) override;

protected:
  // The widget of the dialog; the base loads the template.
  virtual QWidget* CreateDialogWidget(QWidget* parent);
  bool Exchange(CDataExchange::TMode mode);
  LRESULT OnInitDialogMessage(UINT, WPARAM, LPARAM, bool& handled);
  LRESULT OnCloseMessage(UINT, WPARAM, LPARAM, bool& handled);
  void OnOKCommand() { OnOK(); }
  void OnCancelCommand() { OnCancel(); }
  bool SetUpWidget(QWidget* widget);

private:
  Qel::CUnicodeString m_templateKey;
  QString m_templateFile;
  CMessageLoop m_loop;
  bool m_modal = false;
  bool m_closeRequested = false;
  int m_result = 0;
};

// Creates a dialog's widgets from a template; the controls send their notifications to the dialog.
QWidget* LoadDialogTemplate(const QByteArray& data, QWidget* parent);
// The template with each text that names a key (<string id="KEY">) replaced by that key's text; a key the
// program's texts do not hold keeps the text written in the template.
QByteArray ResolveTemplateTexts(const QByteArray& data);

class CPropertySheet;

class CPropertyPage : public CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  explicit CPropertyPage(const Qel::CUnicodeString& templateKey, const Qel::CUnicodeString& caption = {});

  // PSN_SETACTIVE: false keeps the page from being shown. The first activation loads the data.
  virtual bool OnSetActive();
  // PSN_KILLACTIVE: false keeps the page active (its data was refused).
  virtual bool OnKillActive();
  // PSN_APPLY: false keeps the sheet open.
  virtual bool OnApply();
  virtual void OnReset() {}
  void SetModified(bool modified = true);
  bool IsModified() const { return m_modified; }
  CPropertySheet* GetParentSheet() const { return m_sheet; }
  bool IsWizard() const;
  Qel::CUnicodeString GetCaption() const { return m_caption; }

  bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  bool PreTranslateMessage(MSG*) override { return false; }

protected:
  // Pages are parts of the sheet: OK and Cancel belong to it.
  void OnOK() override {}
  void OnCancel() override;

private:
  friend class CPropertySheet;
  // The page's widget is made when the page enters the sheet (its caption is the template's title); the window
  // is the widget attached and initialised, which happens when the page is first activated.
  QWidget* PrepareWidget(CPropertySheet* sheet, QWidget* parent);
  HWND CreatePage();
  CPropertySheet* m_sheet = nullptr;
  QPointer<QWidget> m_preparedWidget;
  Qel::CUnicodeString m_caption;
  bool m_modified = false;
  bool m_loaded = false;
};

// The results of PSN_ notifications.
enum : int { PSNRET_NOERROR = 0, PSNRET_INVALID = 1, PSNRET_INVALID_NOCHANGEPAGE = 2 };
enum : UINT { ID_APPLY_NOW = 0x3021 };
// Buttons of PressButton.
enum : int { PSBTN_OK = 1, PSBTN_CANCEL = 2, PSBTN_APPLYNOW = 4 };

class CPropertySheet : public CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  explicit CPropertySheet(const Qel::CUnicodeString& caption, bool wizard = false);
  ~CPropertySheet() override;

  // A page added to a sheet whose window exists gets its tab at once. The page's window is created when the
  // page is first activated, so pages the user never opened have none.
  void AddPage(CPropertyPage* page);
  // Takes the page out of the sheet and destroys its window; the active page is left without the usual
  // leave notification, and afterwards no page is active until one is activated.
  void RemovePage(int index);
  int GetPageCount() const { return int(m_pages.size()); }
  CPropertyPage* GetPage(int index) const { return m_pages.at(size_t(index)); }
  int GetActiveIndex() const { return m_active; }
  CPropertyPage* GetActivePage() const { return m_active >= 0 ? GetPage(m_active) : nullptr; }
  // Leaves the active page (which may refuse) and activates another (which may refuse).
  bool SetActivePage(int index);
  bool IsWizard() const { return m_wizard; }
  // Applies every page; false when one refused.
  bool Apply();
  void OnPageModified();
  // Acts as if the button had been clicked (PSBTN_*).
  void PressButton(int button);
  // After a change that cannot be cancelled: the Cancel button says Close.
  void CancelToClose();
  void SetTitle(const Qel::CUnicodeString& caption);
  // Turns drawing of the sheet off while its pages are replaced, and on again.
  void SetRedraw(bool redraw);

  void OnOK() override;
  void OnCancel() override;

protected:
  QWidget* CreateDialogWidget(QWidget* parent) override;
  bool OnInitDialog() override;
  void DoUpdateUI() override;
  void OnApplyNow();

private:
  static LRESULT Notify(CPropertyPage* page, UINT code);
  void AddTab(CPropertyPage* page);
  Qel::CUnicodeString m_caption;
  bool m_wizard;
  std::vector<CPropertyPage*> m_pages;
  int m_active = -1;
  QPointer<QTabWidget> m_tabs;
  bool m_switching = false;
};

}  // namespace Wex
