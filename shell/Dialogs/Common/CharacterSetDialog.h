#pragma once
// The character set of a recognition language, a field's character list or an expression's class of characters:
// every character of the known scripts in a grid, the chosen ones highlighted and also held as text beside it; a
// list of the scripts to jump to; the current character shown large with its code. The set comes back sorted,
// each character once.

#include "Dialogs/Common/CharacterGrid.h"
#include "WexDialog.h"

#include <QPointer>
#include <vector>

class CSymbolsDlg;

// The scripts the dialog offers, in order: a name and the range of characters.
struct CCharacterScript {
  const char* name;
  char16_t first;
  char16_t last;
};
const std::vector<CCharacterScript>& GetCharacterScripts();

// The grid of the dialog: it tells the dialog of the current character, the selection and scrolling.
class CSymbolsDlgMainWnd : public CSymbolsWnd {
  Q_OBJECT
public:
  CSymbolsDlgMainWnd(CSymbolsDlg* dialog, const QString* pool);
  void OnCurrentCharChanged(QChar ch) override;
  void OnSelectionChanged() override;
  void OnScrolled() override;
  QString GetCharDescription(QChar) const override { return {}; }

private:
  CSymbolsDlg* m_dialog;
};

// The current character, large, in a frame.
class CCurCharWnd : public QWidget {
  Q_OBJECT
public:
  explicit CCurCharWnd(CSymbolsDlg* dialog);
  void SetFont(const QString& face, int points);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  CSymbolsDlg* m_dialog;
  QFont m_font;
  int m_points = 36;
};

class CSymbolsDlg : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_RESET = 1001,
    IDC_GRID = 1002,
    IDC_PREVIEW = 1003,
    IDC_SCRIPTS = 1004,
    IDC_COUNT = 1005,
    IDC_LETTERS = 1041,
    IDC_CODE = 1380
  };
  static constexpr int kColumns = 32;
  static constexpr int kVisibleRows = 7;

  explicit CSymbolsDlg(bool readOnly = false);
  ~CSymbolsDlg() override;

  void SetCaption(const Qel::CUnicodeString& caption) { m_caption = caption; }
  // Sorted, each character once.
  void SetLetters(const Qel::CUnicodeString& letters);
  Qel::CUnicodeString GetLetters() const { return m_letters; }
  void SetFontFace(const QString& face, int points) {
    m_fontFace = face;
    m_fontSize = points;
  }
  void Create(Wex::HWND parent) { m_parent = parent; }
  int DoModal() { return CDialog::DoModal(m_parent); }
  // The grid cell of a character, or -1 when no script offers it.
  int PoolIndex(char16_t ch) const { return int(m_pool.indexOf(QChar(ch))); }
  CSymbolsDlgMainWnd* GetGrid() const { return m_grid; }
  QChar GetCurrentChar() const { return m_current; }

  bool OnInitDialog() override;
  void DoUpdateUI() override;
  void OnOK() override;

  // From the grid.
  void OnCurrentCharChanged(QChar ch);
  void OnGridSelectionChanged();
  void OnGridScrolled();

private:
  void OnReset();
  void OnScriptChosen();
  void OnLettersChanged();
  void OnLettersEdited();
  void RefreshFromLetters(bool setEditText);
  void SelectInGrid(const QString& text);
  void ScrollToCharacter(QChar ch);
  void ShowCount();
  void SelectScriptOf(QChar ch);

  Wex::HWND m_parent = nullptr;
  // Deleted with the dialog's window once placed in it; by the dialog when it never was.
  QPointer<CSymbolsDlgMainWnd> m_grid;
  QPointer<CCurCharWnd> m_preview;
  QString m_pool;
  Qel::CUnicodeString m_letters;
  QChar m_current = QChar(u' ');
  bool m_sync = true;
  Qel::CUnicodeString m_caption;
  bool m_readOnly;
  QString m_fontFace;
  int m_fontSize = 0;
};
