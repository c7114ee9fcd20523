#pragma once
// The order of a definition's sections in its documents: one row per section with how often it may occur, a
// closing row of annex pages, a key field per section; rows move by buttons or by dragging them inside the list.

#include "Dialogs/Settings/SettingsPage.h"
#include "EngineDefinitions.h"

#include <QStringList>
#include <QTableWidget>
#include <functional>
#include <vector>

class QLineEdit;
class QListWidget;

// The fields a section's key may be, and the one it is.
struct CSequenceKeyRecord {
  QStringList candidates;
  QString current;
};

// A count of a cell: a decimal integer of at least 0 with blanks around it; -1 for anything else.
int ParseSequenceCount(const QString& text);

class CTemplateSequenceList : public QTableWidget {
public:
  enum { COL_NAME = 0, COL_MIN = 1, COL_MAX = 2, COL_KEY = 3, NO_EDIT_COLUMN = 4 };
  // The row data of the annex pages row.
  static constexpr int AnnexGroup = -1;

  explicit CTemplateSequenceList(QWidget* parent);
  ~CTemplateSequenceList() override;

  // Told of every change the user makes, and of a count that cannot be taken (the text to show).
  std::function<void()> onModified;
  std::function<void(const Qel::CUnicodeString&)> onMessage;

  void AddRow(int row, const QString& name, int minimum, int maximum, const CSequenceKeyRecord& key, bool flexible,
              int group);
  void RemoveAllRows();
  int GroupOf(int row) const;
  bool IsAnnexRow(int row) const { return GroupOf(row) == AnnexGroup; }
  QString CellText(int row, int column) const;
  void ShowKeyColumn(bool show);
  bool HasKeyColumn() const { return columnCount() > COL_KEY; }
  const std::vector<CSequenceKeyRecord>& KeyRecords() const { return m_keys; }

  // Opens the editor of a cell: a count edit, or the key list.
  void BeginEdit(int row, int column);
  // Closes the editor; false when a count cannot be taken (it is reported and the cell keeps its value).
  bool EndEdit(bool cancel);
  int EditRow() const { return m_editRow; }
  int EditColumn() const { return m_editColumn; }
  QLineEdit* CountEdit() const { return m_countEdit; }
  QListWidget* KeyList() const { return m_keyList; }
  // Tab and Shift+Tab: the next or previous cell that can be edited, wrapping round.
  void MoveToCell(bool forward);
  void MoveRow(int from, int to);
  void SelectSingleRow(int row);
  int SelectedRow() const;
  // Whether a drag of row `source` may be dropped on row `target`.
  bool CanDrop(int source, int target) const;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void SetCell(int row, int column, const QString& text);
  void SetCellIfChanged(int row, int column, const QString& text);
  void Modified();
  void CloseEditors();
  void ResizeColumns();

  std::vector<CSequenceKeyRecord> m_keys;  // by group
  std::vector<bool> m_flexible;            // by group
  int m_editRow = -1;
  int m_editColumn = NO_EDIT_COLUMN;
  QLineEdit* m_countEdit = nullptr;
  QListWidget* m_keyList = nullptr;
  QPoint m_pressPos;
  int m_pressRow = -1;
  bool m_ending = false;
};

class CDocumentTemplatePageSequencePage : public CSettingsItemPage<FormsController::IDocumentTemplate> {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_LIST = 1430,
    IDC_UP = 1444,
    IDC_DOWN = 1045,
    IDC_ANNEX_ROW = 1417,
    IDC_ANY_ORDER = 2008,
    IDC_ANNEX_FLAG = 1418,
    IDC_KEY_FIELDS = 1446,
    IDC_LABEL = 1443
  };
  CDocumentTemplatePageSequencePage();
  Qel::CPtr<Qel::IObject> GetEditedObject(Qel::IObject* selected) override;
  bool OnInitDialog() override;
  void LoadFromObjects() override;
  bool ValidateData() override;
  bool Apply() override;
  bool OnKillActive() override;
  void DoUpdateUI() override;

  void OnUp();
  void OnDown();
  void OnAnnexRow();
  void OnAnyOrder();
  void OnAnnexFlag();
  void OnKeyFields();

  CTemplateSequenceList* GetList() const { return m_list; }
  // Whether the rows differ from the stored sequence (then Apply writes it).
  bool HasSequenceChanged() const;

private:
  FormsController::IDocumentTemplate* Single() const;
  void LoadSequence();
  void WriteSequence();
  static CSequenceKeyRecord KeyRecordOf(FormsController::ISectionTemplate* section);

  std::vector<Qel::CPtr<FormsController::ISectionTemplate>> m_unplaced;
  std::vector<std::vector<Qel::CPtr<FormsController::ISectionTemplate>>> m_groups;
  bool m_hasAnnexRow = false;
  bool m_annexFlag = false;
  CTemplateSequenceList* m_list = nullptr;
};
