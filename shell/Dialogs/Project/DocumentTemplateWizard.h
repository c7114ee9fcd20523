#pragma once
// A new document definition from page images (scanned now or taken from image files) or from a flexible layout
// description, and new pages for a section of a definition being edited. Both wizards let the engine look for
// anchors and fields on the new pages only. Scanned images live in a folder of the wizard's own that goes on every
// path: after the pages were made, after a failure, on Cancel.

#include "Dialogs/Project/TemplateImageSource.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "Languages.h"

#include <QStringList>
#include <QWizard>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// What detection on new pages found: whether every page asked for anchors had enough of them.
struct CTemplateDetectionResult {
  bool anchorsFound = true;
  int pagesAskedForAnchors = 0;
  // The fields the detection added, by kind.
  int textFields = 0;
  int checkmarks = 0;
};

// Looks for anchors and for fields of the kinds given on the pages, in order: once a page has too few anchors no
// later page is asked for anchors, but fields are looked for on every page. Writes under the definition's writer
// lock unless the caller holds it.
CTemplateDetectionResult DetectOnNewPages(const std::vector<Qel::CPtr<FormsController::IPageTemplate>>& pages,
                                          const std::vector<int>& fieldKinds);
// Finds anchors on the page; true when it then has as many as matching a page to it needs.
bool DetectPageAnchors(FormsController::IPageTemplate* page);

// The pages made from a list of images: those that could be read, and the files that could not.
struct CAddedPages {
  std::vector<Qel::CPtr<FormsController::IPageTemplate>> pages;
  QStringList failed;
  QStringList reasons;
};
// Adds a page per image to the section, in order; an image that cannot be read is skipped and named. Writes under
// the definition's writer lock unless the caller holds it.
CAddedPages AddPagesFromImages(FormsController::ISectionTemplate* section, const QStringList& images);

class CDocumentTemplateWizard : public QWizard {
  Q_OBJECT
public:
  enum TPage { PAGE_GENERAL = 0, PAGE_LAYOUT = 1, PAGE_AUTODETECT = 2 };

  CDocumentTemplateWizard(QWidget* parent, FormsController::IProject* project);
  ~CDocumentTemplateWizard() override;

  // The first "Document Definition n" the project does not have.
  static QString DefaultDefinitionName(FormsController::IDocumentTemplatesDB* definitions);
  // The message key that refuses the name (trimmed first), or empty when it may be used.
  static QString CheckDefinitionName(FormsController::IDocumentTemplatesDB* definitions, const QString& name);

  // ---- what the pages hold
  QLineEdit* NameEdit() const { return m_name; }
  QLineEdit* DescriptionEdit() const { return m_description; }
  QComboBox* LanguageBox() const { return m_language; }
  QCheckBox* AllLanguagesBox() const { return m_allLanguages; }
  QRadioButton* HandprintedButton() const { return m_handprinted; }
  QRadioButton* PrintedButton() const { return m_printed; }
  QComboBox* WritingStyleBox() const { return m_writingStyle; }
  QComboBox* TextTypeBox() const { return m_textType; }
  CTemplateImageSource* Images() const { return m_images; }
  QCheckBox* UseDescriptionBox() const { return m_useDescription; }
  QLineEdit* DescriptionPathEdit() const { return m_descriptionPath; }
  QCheckBox* FieldKindBox(int kind) const { return m_fieldKinds->Box(kind); }
  std::vector<int> GetFieldKinds() const { return m_fieldKinds->Kinds(); }
  // Selects a language in the list (showing every language when it is not among the listed ones).
  bool SelectLanguage(uint16_t id);
  uint16_t GetSelectedLanguage() const;

  // Finish: the definition, its export profile and settings, its first section from the images, and then the
  // description or detection. The definition stays whatever fails after it was made; every failure is said.
  Qel::CPtr<FormsController::IDocumentTemplate> CreateDocumentTemplate();
  Qel::CPtr<FormsController::IDocumentTemplate> GetResult() const { return m_result; }

  bool validateCurrentPage() override;
  int nextId() const override;
  void accept() override;
  void reject() override;

private:
  void FillLanguages();
  void UpdateGeneralPage();
  void UpdateLayoutPage();
  void BrowseDescription();
  void AddFirstExportProfile(FormsController::IDocumentTemplate* definition);

  Qel::CPtr<FormsController::IProject> m_project;
  Qel::CPtr<FormsController::IDocumentTemplatesDB> m_definitions;
  Qel::CPtr<FormsController::IRecognitionLanguages> m_languages;
  Qel::CPtr<FormsController::IDocumentTemplate> m_result;
  QLineEdit* m_name = nullptr;
  QLineEdit* m_description = nullptr;
  QComboBox* m_language = nullptr;
  QCheckBox* m_allLanguages = nullptr;
  QRadioButton* m_handprinted = nullptr;
  QRadioButton* m_printed = nullptr;
  QComboBox* m_writingStyle = nullptr;
  QComboBox* m_textType = nullptr;
  CTemplateImageSource* m_images = nullptr;
  QCheckBox* m_useDescription = nullptr;
  QLineEdit* m_descriptionPath = nullptr;
  QPushButton* m_browseDescription = nullptr;
  CFieldKindsPage* m_fieldKinds = nullptr;
};

class CPageTemplateWizard : public QWizard {
  Q_OBJECT
public:
  enum TPage { PAGE_IMAGE = 0, PAGE_AUTODETECT = 1 };

  // The section's definition must be locked for writing by the caller (the editor).
  CPageTemplateWizard(QWidget* parent, FormsController::ISectionTemplate* section);
  ~CPageTemplateWizard() override;

  CTemplateImageSource* Images() const { return m_images; }
  QCheckBox* FieldKindBox(int kind) const { return m_fieldKinds->Box(kind); }
  std::vector<int> GetFieldKinds() const { return m_fieldKinds->Kinds(); }

  // Finish: a page per image at the end of the section, then detection on the new pages (not for a section laid
  // out by a flexible description). Answers the last page added, null when none could be.
  Qel::CPtr<FormsController::IPageTemplate> AddPageTemplates();
  Qel::CPtr<FormsController::IPageTemplate> GetResult() const { return m_result; }

  bool validateCurrentPage() override;
  int nextId() const override;
  void accept() override;
  void reject() override;

private:
  Qel::CPtr<FormsController::ISectionTemplate> m_section;
  Qel::CPtr<FormsController::IPageTemplate> m_result;
  CTemplateImageSource* m_images = nullptr;
  CFieldKindsPage* m_fieldKinds = nullptr;
};

// Runs the definition wizard over the project; answers the new definition, or null.
Qel::CPtr<FormsController::IDocumentTemplate> RunDocumentTemplateWizard(QWidget* parent,
                                                                        FormsController::IProject* project);
// Runs the page wizard over the section; answers the last page added, or null.
Qel::CPtr<FormsController::IPageTemplate> RunPageTemplateWizard(QWidget* parent,
                                                                FormsController::ISectionTemplate* section);
