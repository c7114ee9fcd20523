#pragma once
// The program's own options (Tools ▸ Options): the process window's log and leave options, the colours of boxes
// and marks, document processing, and which questions the program asks. What the station does not do has no page
// or box. Nothing is written before OK.

#include "QelString.h"
#include "Services/SettingsBase.h"

#include <QDialog>
#include <cstdint>
#include <vector>

class QCheckBox;
class QListWidget;
class CColourButton;
class QTabWidget;

class CProjectOptionsWizard : public QDialog {
  Q_OBJECT
public:
  enum : int {
    IDC_LOG_ERRORS = 1822,
    IDC_LOG_WARNINGS = 1835,
    IDC_LOG_INFO = 1836,
    IDC_LEAVE_ON_ERRORS = 1823,
    IDC_LEAVE_ON_WARNINGS = 1837,
    IDC_LEAVE_ON_INFO = 1838,
    IDC_COLOR_LIST = 2837,
    IDC_COLOR_BUTTON = 2838,
    IDC_RECOGNIZE_AFTER_ADDING = 1902,
    IDC_RECOGNIZE_IN_BACKGROUND = 1903,
    IDC_SKIP_ERRONEOUS_EXPORT = 1955,
    IDC_DISABLE_SCRIPT_DEBUGGING = 1953,
    IDC_SHOW_STARTUP = 1906,
    IDC_SHOW_UNPUBLISH = 1907,
    IDC_SHOW_ERRONEOUS_EXPORT = 1908,
    IDC_PROMPT_SAVE_CHANGES = 2126,
    IDC_AUTO_TASK_CONFIRMATION = 2284,
  };
  enum TPage { PageProcessWindow, PageFormat, PageDocumentProcessing, PageDialogs };

  CProjectOptionsWizard(QWidget* parent, int stationType);

  QTabWidget* Tabs() const { return m_tabs; }
  // The kinds of the pages in sheet order.
  const std::vector<TPage>& Pages() const { return m_pages; }
  // The box with the control id; null when the station's sheet has none.
  QCheckBox* Box(int controlId) const;
  QListWidget* ColorList() const { return m_colorList; }
  // Opens the colour dialog on a click or Space; shows the current entry's colour.
  CColourButton* ColorButton() const { return m_colorButton; }

  void accept() override;
  void done(int result) override;

private:
  struct CColorEntry {
    const char* nameKey;
    // The setting the entry edits (0x00BBGGRR, as every view reads it); written on OK.
    CShellSettingValue<uint32_t>* setting;
    uint32_t color;
  };
  struct CBoundBox {
    QCheckBox* box;
    bool* viewSetting;    // a field of the shell settings, written on OK
    const char* section;  // else a setting of its own, written on OK
    const char* name;
    bool defaultValue;
  };

  QWidget* MakeProcessWindowPage();
  QWidget* MakeFormatPage();
  QWidget* MakeDocumentProcessingPage();
  QWidget* MakeDialogsPage();
  QCheckBox* AddBox(QWidget* page, int id, const char* textKey, bool* viewSetting, const char* section = nullptr,
                    const char* name = nullptr, bool defaultValue = true);
  void SelectColorEntry(int index, bool selectRow);
  void OnColorSelectionChanged();

  int m_stationType;
  QTabWidget* m_tabs = nullptr;
  std::vector<TPage> m_pages;
  std::vector<CBoundBox> m_boxes;
  std::vector<CColorEntry> m_colors;
  int m_currentColor = 0;
  QListWidget* m_colorList = nullptr;
  CColourButton* m_colorButton = nullptr;
};

// Opens the sheet for the station this program serves, over the parent; the main frame's options command.
void ShowApplicationOptions(QWidget* parent);
