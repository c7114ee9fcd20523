#pragma once
// Which types of text (printed, dot matrix, typewriter, handprinted, OCR and MICR fonts) the reader expects in a
// block, and a pattern file that trains it, for all the blocks a page edits at once: what the blocks disagree on
// stays undecided until the user decides it.

#include "QelString.h"

#include <QDialog>
#include <cstdint>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;

struct CTextTypeSetting {
  Qel::CUnicodeString userPatternFile;
  bool userPatternFileDefined = true;
  bool useUserPattern = false;
  bool useUserPatternDefined = true;
  // One bit per text type (CSelectTextTypesDlg::TextTypes).
  uint32_t textTypes = 1;
  // A set bit: that type is the same for all the blocks.
  uint32_t definedMask = 0xFFFFFFFF;

  // The summary a page shows: "Text types: …; Pattern file: …".
  Qel::CUnicodeString FormatTextTypesDescription() const;
};

class CSelectTextTypesDlg : public QDialog {
  Q_OBJECT
public:
  struct CTextType {
    uint32_t bit;
    const char* nameKey;
    int controlId;
  };
  // In the order the summary lists them.
  static const std::vector<CTextType>& TextTypes();

  // The setting is the caller's; OK writes into it, Cancel leaves it.
  CSelectTextTypesDlg(QWidget* parent, CTextTypeSetting* setting);

  QCheckBox* TypeBox(uint32_t bit) const;
  QCheckBox* UsePatternBox() const { return m_usePattern; }
  QLineEdit* PatternEdit() const { return m_path; }
  QPushButton* BrowseButton() const { return m_browse; }
  // Checks and stores what the dialog shows; false (with a message) when it is refused.
  bool SaveData();
  void accept() override;

private:
  void UpdateUI();
  void Browse();

  CTextTypeSetting* m_setting;
  std::vector<std::pair<uint32_t, QCheckBox*>> m_types;
  QCheckBox* m_usePattern = nullptr;
  QLineEdit* m_path = nullptr;
  QPushButton* m_browse = nullptr;
};
