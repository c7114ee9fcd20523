#pragma once
// The controls that edit an import's two option objects wherever they are set: how the pages are separated into
// documents (with the separator's settings) and how each image is preprocessed as it is loaded. The group edits
// the objects it is given (hosts give it copies and write them back themselves) and writes only in Save.

#include "EngineImportOptions.h"

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CImportOptionControls : public QWidget {
  Q_OBJECT
public:
  // Both objects are required; the separator settings dialogs edit the grouping object in place.
  CImportOptionControls(FormsController::IImageGroupingOptions* grouping,
                        FormsController::IImageLoadingOptions* loading, QWidget* parent = nullptr);

  // Shows the objects' values: mode 0 and 1 as "a document per file", 3 and 4 as separator pages of their kind.
  void Load();
  // Writes the controls' values: "a document per file" as mode 1 with the mode-one flag; the flags shown
  // inverted are written inverted; no turn unless the turn box is ticked.
  void Save();
  // Off: every separation control is disabled (images that go into the current document are not separated).
  void SetSeparationEnabled(bool enabled);
  // The settings dialog of the chosen separator kind, over the grouping object.
  void EditSeparatorSettings();

  // Object names of the controls, for whoever drives them from outside.
  static constexpr const char* DocumentPerPageRadio = "documentPerPage";  // mode 2
  static constexpr const char* DocumentPerFileRadio = "documentPerFile";  // modes 0, 1
  static constexpr const char* SeparatorPagesRadio = "separatorPages";    // modes 3, 4
  static constexpr const char* SeparatorKindCombo = "separatorKind";
  static constexpr const char* SeparatorSettingsButton = "separatorSettings";
  static constexpr const char* KeepSeparatorCheck = "keepSeparatorPages";
  static constexpr const char* RotateCheck = "rotatePages";
  static constexpr const char* RotationCombo = "rotation";
  // The five loading flags A to E.
  static const char* FlagCheckName(int index);

public slots:
  void UpdateControls();

private:
  FormsController::IImageGroupingOptions* m_grouping;
  FormsController::IImageLoadingOptions* m_loading;
  bool m_separationEnabled = true;
  QRadioButton* m_perPage = nullptr;
  QRadioButton* m_perFile = nullptr;
  QRadioButton* m_bySeparator = nullptr;
  QComboBox* m_kind = nullptr;
  QPushButton* m_settings = nullptr;
  QCheckBox* m_keep = nullptr;
  QCheckBox* m_flags[5] = {};
  QCheckBox* m_rotate = nullptr;
  QComboBox* m_rotation = nullptr;
};

// The separator barcode of grouping options: an optional barcode kind and an optional text. OK writes both
// (0 and an empty text for what is not ticked); an empty text while its box is ticked is refused.
class CBarcodePageSettingsDialog : public QDialog {
  Q_OBJECT
public:
  CBarcodePageSettingsDialog(QWidget* parent, FormsController::IImageGroupingOptions* options);
  void accept() override;
  QCheckBox* TypeCheck() const { return m_typeCheck; }
  QComboBox* TypeCombo() const { return m_type; }
  QCheckBox* TextCheck() const { return m_textCheck; }
  QLineEdit* TextEdit() const { return m_text; }

private:
  Qel::CPtr<FormsController::IImageGroupingOptions> m_options;
  QCheckBox* m_typeCheck = nullptr;
  QComboBox* m_type = nullptr;
  QCheckBox* m_textCheck = nullptr;
  QLineEdit* m_text = nullptr;
};

// The barcode kinds of the separator, in the list's order: text key and the engine's value.
struct CBarcodeKind {
  const char* key;
  int value;
};
const std::vector<CBarcodeKind>& SeparatorBarcodeKinds();
