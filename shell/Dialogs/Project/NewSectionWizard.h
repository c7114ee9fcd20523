#pragma once
// Adds a section to a document definition: its name, the images of its pages (scanned now or taken from image
// files), and either a flexible layout description that places its fields or the kinds of fields to look for. Scanned
// images live in a folder of the wizard's own that goes with the creation, whatever it gave; a creation that fails
// leaves the definition without the section.

#include "Dialogs/Project/TemplateImageSource.h"
#include "EngineDefinitions.h"

#include <QStringList>
#include <QWizard>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CSectionTemplateWizard : public QWizard {
  Q_OBJECT
public:
  enum TPage { PAGE_GENERAL = 0, PAGE_LAYOUT = 1, PAGE_AUTODETECT = 2 };

  CSectionTemplateWizard(QWidget* parent, FormsController::IDocumentTemplate* definition);
  ~CSectionTemplateWizard() override;

  // The first "Section n" no section of the definition is called.
  static Qel::CUnicodeString DefaultSectionName(FormsController::IDocumentTemplate* definition);
  // The message key that refuses the name (trimmed first), or empty when it may be used.
  static QString CheckSectionName(FormsController::IDocumentTemplate* definition, const QString& name);
  // A section with one page per image, under the definition's writer lock; when any step fails, the section made
  // so far is deleted again and the failure goes on to the caller.
  static Qel::CPtr<FormsController::ISectionTemplate> CreateSectionWithImages(
      FormsController::IDocumentTemplate* definition, const QString& name, const QStringList& images);

  // ---- what the pages hold
  QLineEdit* NameEdit() const { return m_name; }
  CTemplateImageSource* Images() const { return m_images; }
  QRadioButton* ScanButton() const { return m_images->ScanButton(); }
  QRadioButton* FilesButton() const { return m_images->FilesButton(); }
  QCheckBox* FieldKindBox(int kind) const { return m_fieldKinds->Box(kind); }
  QCheckBox* DescriptionBox() const { return m_useDescription; }
  QLineEdit* DescriptionEdit() const { return m_descriptionPath; }
  const QStringList& GetImageFiles() const { return m_images->GetImageFiles(); }
  // The image files chosen (sorted); only regular files are taken.
  void SetImageFiles(const QStringList& files) { m_images->SetImageFiles(files); }
  // The scanners found; empty until the search that starts with the wizard has answered (scanSourcesKnown).
  const QStringList& GetScanSources() const { return m_images->GetScanSources(); }
  bool IsScanSourceSearchDone() const { return m_images->IsScanSourceSearchDone(); }
  std::vector<int> GetFieldKinds() const { return m_fieldKinds->Kinds(); }

  // Scans with a source the user chooses into the wizard's folder; false when no image came.
  bool ScanImages() { return m_images->ScanImages(); }
  // Creates the section from what the pages hold, reports a failure, and deletes scanned images in any case.
  // Answers the new section (null when nothing was made).
  Qel::CPtr<FormsController::ISectionTemplate> CreateSection();
  Qel::CPtr<FormsController::ISectionTemplate> GetNewSection() const { return m_newSection; }
  // The folder scanned images are kept in until the section is made; empty when there is none.
  QString GetScanFolder() const { return m_images->GetScanFolder(); }

  bool validateCurrentPage() override;
signals:
  // The scanner search has answered; GetScanSources holds what it found.
  void scanSourcesKnown();

public:
  // With a flexible layout description the layout page is the last: the description places the fields.
  int nextId() const override;
  void accept() override;

private:
  void BrowseDescription();
  // Loads and applies the description to the new section and remembers its file; a failure is reported and the
  // section stays.
  void ApplyDescription();
  void UpdateLayoutPage();

  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;
  Qel::CPtr<FormsController::ISectionTemplate> m_newSection;
  QLineEdit* m_name = nullptr;
  CTemplateImageSource* m_images = nullptr;
  CFieldKindsPage* m_fieldKinds = nullptr;
  QCheckBox* m_useDescription = nullptr;
  QLineEdit* m_descriptionPath = nullptr;
  QPushButton* m_browseDescription = nullptr;
};

// Runs the wizard over the definition; answers the new section, or null.
Qel::CPtr<FormsController::ISectionTemplate> RunNewSectionWizard(QWidget* parent,
                                                                 FormsController::IDocumentTemplate* definition);
