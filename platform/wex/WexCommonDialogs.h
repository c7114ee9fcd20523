#pragma once
// Message boxes of the window library (owned by the active window, with a "do not show again" check box),
// and the common dialogs: open and save a file, find a text.

#include "WexDialog.h"

#include "QelMessage.h"

#include <vector>

class QDialog;
class QLineEdit;
class QCheckBox;
class QRadioButton;

class QFileDialog;

namespace Wex {

inline constexpr const char* MSG_WEX_DONT_SHOW_AGAIN = "MSG_WEX_DONT_SHOW_AGAIN";

// Shows real boxes (QMessageBox) with the program's title as default caption; a box without an owner belongs to
// the main window.
class CMessageBoxHandler : public Qel::CMessageHandler {
public:
  int ShowMessage(QWidget* owner, const Qel::CUnicodeString& text, const Qel::CUnicodeString& caption,
                  unsigned type) override;
  // icon: the resource key of an icon that replaces the type's standard one.
  int ShowMessageWithIcon(QWidget* owner, const Qel::CUnicodeString& text, const Qel::CUnicodeString& caption,
                          unsigned type, const Qel::CUnicodeString& icon) override;
};

// Shows real boxes owned by the active window; adds the box with a check box. The application object makes it
// the object library's default handler while it exists.
class CWexMessageHandler : public CMessageBoxHandler {
public:
  int ShowMessageWithIcon(QWidget* owner, const Qel::CUnicodeString& text, const Qel::CUnicodeString& caption,
                          unsigned type, const Qel::CUnicodeString& icon) override;
  // checked: in, the check box's state at the start; out, its state when the box closed.
  virtual int ShowMessageWithCheck(QWidget* owner, const Qel::CUnicodeString& text, const Qel::CUnicodeString& caption,
                                   unsigned type, bool* checked);
};

// A box with the check box "do not show this message again" through the current handler. A handler that
// shows no check box (a batch log, a test script) answers the box and leaves the check as it was.
int MessageBoxWithCheck(HWND owner, const Qel::CUnicodeString& text, const Qel::CUnicodeString& caption, unsigned type,
                        bool* checked);

enum : DWORD {
  OFN_READONLY = 0x1,
  OFN_OVERWRITEPROMPT = 0x2,
  OFN_HIDEREADONLY = 0x4,
  OFN_NOCHANGEDIR = 0x8,
  OFN_ALLOWMULTISELECT = 0x200,
  OFN_PATHMUSTEXIST = 0x800,
  OFN_FILEMUSTEXIST = 0x1000,
  OFN_CREATEPROMPT = 0x2000,
};

// Open or save a file. The filter is written "Description|*.ext;*.ext2|Description|*.*||".
class CFileDialog {
public:
  CFileDialog(bool open, const Qel::CUnicodeString& defaultExtension = {}, const Qel::CUnicodeString& fileName = {},
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const Qel::CUnicodeString& filter = {},
              HWND parent = nullptr);
  // IDOK with a chosen file, IDCANCEL otherwise.
  int DoModal();
  void SetTitle(const Qel::CUnicodeString& title) { m_title = title; }
  void SetInitialFolder(const Qel::CUnicodeString& folder) { m_folder = folder; }
  Qel::CUnicodeString GetPathName() const { return m_paths.empty() ? Qel::CUnicodeString() : m_paths.front(); }
  const std::vector<Qel::CUnicodeString>& GetPathNames() const { return m_paths; }
  // 1-based, as the filter's pairs are counted.
  int GetFilterIndex() const { return m_filterIndex; }
  void SetFilterIndex(int index) { m_filterIndex = index; }

private:
  bool m_open;
  Qel::CUnicodeString m_defaultExtension;
  Qel::CUnicodeString m_fileName;
  DWORD m_flags;
  QStringList m_filters;
  HWND m_parent;
  Qel::CUnicodeString m_title;
  Qel::CUnicodeString m_folder;
  std::vector<Qel::CUnicodeString> m_paths;
  int m_filterIndex = 1;
};

// One file to open (it must exist) or to save (an existing one is confirmed), as QFileDialog's own functions
// take them (a Qt name filter, "Projects (*.qvproj)"); empty when the user cancels. Like every file dialog of
// the library, the listing never opens the files it shows.
QString GetOpenFileName(HWND parent, const QString& caption = {}, const QString& folder = {},
                        const QString& filter = {});
QString GetSaveFileName(HWND parent, const QString& caption = {}, const QString& folder = {},
                        const QString& filter = {});
// Qt's own file dialog opens at a size where the detail view cuts its name, size, type and date columns: this
// makes it wide enough for them, within the screen, with the name column taking what the others leave.
void SizeFileDialog(QFileDialog& dialog);
// Dialogs' OK, Cancel and other standard buttons carry their words only: without a desktop theme Qt would put its
// own old images on them. Installs an application style once; later calls do nothing.
void UseWordsOnDialogButtons();
// Existing files to open, one or several; empty when the user cancels.
QStringList GetOpenFileNames(HWND parent, const QString& caption, const QString& folder = {},
                             const QString& filter = {});

enum : DWORD {
  FR_DOWN = 0x1,
  FR_WHOLEWORD = 0x2,
  FR_MATCHCASE = 0x4,
  FR_FINDNEXT = 0x8,
  FR_DIALOGTERM = 0x40,
  FR_HIDEUPDOWN = 0x4000,
  FR_HIDEMATCHCASE = 0x8000,
  FR_HIDEWHOLEWORD = 0x10000,
};
// The registered message the find dialog sends to its owner; lParam is the dialog.
inline constexpr const char* FINDMSGSTRING = "commdlg_FindReplace";

// The modeless find dialog (find only): each "Find Next" and the closing send FINDMSGSTRING to the owner.
class CFindReplaceDialog : public CDialog {
public:
  CFindReplaceDialog();
  bool Create(const Qel::CUnicodeString& findWhat, DWORD flags, HWND owner);
  Qel::CUnicodeString GetFindString() const;
  bool SearchDown() const;
  bool MatchCase() const;
  bool MatchWholeWord() const;
  bool FindNext() const { return m_notifying & FR_FINDNEXT; }
  bool IsTerminating() const { return m_notifying & FR_DIALOGTERM; }
  DWORD GetFlags() const { return m_flags; }

protected:
  QWidget* CreateDialogWidget(QWidget* parent) override;
  void OnOK() override;
  void OnCancel() override;

private:
  void NotifyOwner(DWORD what);
  HWND m_owner = nullptr;
  DWORD m_flags = FR_DOWN;
  DWORD m_notifying = 0;
  Qel::CUnicodeString m_initial;
  QLineEdit* m_edit = nullptr;
  QCheckBox* m_case = nullptr;
  QCheckBox* m_word = nullptr;
  QRadioButton* m_down = nullptr;
};

}  // namespace Wex
