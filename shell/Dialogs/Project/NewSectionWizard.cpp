/*
 * A three-step wizard gathers a section name, page images and either a flexible description or a
 * choice of field kinds, then writes the section into the definition. Page checks run in
 * validateCurrentPage, which also does the scanning, so the image files exist before accept calls
 * CreateSection. CreateSection first makes the section with its pages in one locked write, then
 * applies the description or runs detection in a second one. A failure in the first write leaves
 * no section; one in the second is reported and the section stays. The outcome is kept in
 * m_newSection, where RunNewSectionWizard picks it up.
 */
#include "Dialogs/Project/NewSectionWizard.h"

#include "Dialogs/Project/UpdateFlexibleDescriptionsDlg.h"
#include "EngineDetection.h"
#include "EngineSync.h"
#include "Dialogs/Project/ProjectExplorerDialogs.h"
#include "QelError.h"
#include "QelMessage.h"
#include "WexApp.h"
#include "WexCommonDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace FormsController;

namespace {

// Shared by the edit field and CheckSectionName, so typing and checking agree: 50 characters pass,
// 51 do not.
constexpr int kSectionNameMaxLength = 50;

// Compares without regard to case, so "section 1" blocks "Section 1". A definition that gives no
// node list counts as having no names taken.
bool SectionNameTaken(IDocumentTemplate* definition, const QString& name) {
  const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
  for (int i = 0; sections && i < sections->GetCount(); i++)
    if (sections->GetAt(i)->GetName().Q().compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

QWizardPage* NewSectionWizardPage(const char* titleKey, QWidget* parent) {
  auto* page = new QWizardPage(parent);
  page->setTitle(Qel::CMessage(titleKey).Q());
  return page;
}

}  // namespace

CSectionTemplateWizard::CSectionTemplateWizard(QWidget* parent, IDocumentTemplate* definition)
    : QWizard(parent), m_definition(definition) {
  auto* shared = dynamic_cast<ISharedObject*>(definition);
  // A null definition makes the cast above give null too, so one test covers a missing, an
  // unsuitable and a deleted definition before any page is built.
  if (!definition || !shared || definition->IsDeleted()) Qel::GenerateInternalError();
  setObjectName("CSectionTemplateWizard");
  setWindowTitle(Qel::CMessage("MSG_SH_WIZ_SECTION_TEMPLATE_WIZARD_TITLE").Q());
  setWizardStyle(QWizard::ModernStyle);
  setOption(QWizard::NoBackButtonOnStartPage, true);

  // General: the name.
  auto* general = NewSectionWizardPage("MSG_SH_WIZ_SECTION_TEMPLATE_GENERAL_PAGE_TITLE", this);
  m_name = new QLineEdit(DefaultSectionName(definition).Q(), general);
  m_name->setObjectName("1843");
  m_name->setMaxLength(kSectionNameMaxLength);
  auto* generalLayout = new QFormLayout(general);
  generalLayout->addRow(Qel::CMessage("MSG_SH_WIZ_SECTION_NAME_LABEL").Q(), m_name);
  setPage(PAGE_GENERAL, general);

  // Layout: where the page images come from.
  auto* layout = NewSectionWizardPage("MSG_SH_WIZ_TEMPLATE_LAYOUT_PAGE_TITLE", this);
  m_images = new CTemplateImageSource(layout, QStringLiteral("quorvant-section"));
  connect(m_images, &CTemplateImageSource::scanSourcesKnown, this, &CSectionTemplateWizard::scanSourcesKnown);
  m_useDescription = new QCheckBox(Qel::CMessage("MSG_SH_WIZ_USE_FLEXIBLE_DESCRIPTION").Q(), layout);
  m_useDescription->setObjectName("1808");
  m_descriptionPath = new QLineEdit(layout);
  m_descriptionPath->setObjectName("1793");
  m_browseDescription = new QPushButton(QStringLiteral("..."), layout);
  m_browseDescription->setObjectName("1794");
  auto* descriptionRow = new QHBoxLayout;
  descriptionRow->addWidget(m_descriptionPath, 1);
  descriptionRow->addWidget(m_browseDescription);
  auto* layoutLayout = new QVBoxLayout(layout);
  layoutLayout->addWidget(m_images);
  layoutLayout->addSpacing(12);
  layoutLayout->addWidget(m_useDescription);
  layoutLayout->addLayout(descriptionRow);
  layoutLayout->addStretch(1);
  setPage(PAGE_LAYOUT, layout);
  // The answer of nextId depends on this box, and the wizard does not watch it. Setting the
  // final-page flag makes Finish appear on the layout page as soon as the box is ticked, and takes
  // it away again when it is cleared.
  connect(m_useDescription, &QCheckBox::toggled, this, [this, layout](bool on) {
    layout->setFinalPage(on);
    UpdateLayoutPage();
  });
  connect(m_browseDescription, &QPushButton::clicked, this, &CSectionTemplateWizard::BrowseDescription);

  // Kinds of fields looked for on the images.
  m_fieldKinds = new CFieldKindsPage(this);
  setPage(PAGE_AUTODETECT, m_fieldKinds);

  // The toggled signal does not fire for the state the box starts in, so the path field and its
  // button get their first enabled state here.
  UpdateLayoutPage();
}

CSectionTemplateWizard::~CSectionTemplateWizard() = default;

Qel::CUnicodeString CSectionTemplateWizard::DefaultSectionName(IDocumentTemplate* definition) {
  if (!definition) Qel::GenerateInternalError();
  // Tries numbers upwards and takes the first free one: with 1 and 3 in use the answer is 2, so
  // gaps left by deleted sections are filled. The bound stops n before it could overflow an int.
  for (int n = 1; n < 2147483647; n++) {
    const Qel::CMessage name("MSG_SH_SECTION_TEMPLATE_NAME_BASE", Qel::CUnicodeString(QString::number(n)));
    if (!SectionNameTaken(definition, name.Q())) return name;
  }
  Qel::GenerateInternalError();
}

// Trims before testing, so spaces or tabs at the ends are accepted while a tab inside the name is
// refused as a control character. The duplicate test comes first and has its own message; the
// other refusals share one. Callers that go on to use the name must trim it as well.
QString CSectionTemplateWizard::CheckSectionName(IDocumentTemplate* definition, const QString& typed) {
  const QString name = typed.trimmed();
  if (SectionNameTaken(definition, name)) return QStringLiteral("MSG_SH_LAYOUT_TEMPLATE_ALREADY_EXIST");
  static const QString forbidden = QStringLiteral("\\|/?\"[]:;*<>");
  const bool invalid = name.isEmpty() || name.size() > kSectionNameMaxLength || name == "." || name == ".." ||
                       std::any_of(name.begin(), name.end(), [](QChar c) { return forbidden.contains(c) || c < u' '; });
  return invalid ? QStringLiteral("MSG_SH_INVALID_SECTION_TEMPLATE_NAME") : QString();
}

Qel::CPtr<ISectionTemplate> CSectionTemplateWizard::CreateSectionWithImages(IDocumentTemplate* definition,
                                                                            const QString& name,
                                                                            const QStringList& images) {
  // An empty image list is treated as a programming error, not as a request for a section without
  // pages.
  if (!definition || images.isEmpty()) Qel::GenerateInternalError();
  // Creation, page adding and the clean-up after a failure share one write, and the lambda's
  // result is handed back through it. The name is only trimmed here, not checked, so
  // CheckSectionName has to come before.
  return WriteUnlessHeld(definition, [&] {
    const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    const Qel::CPtr<ITemplateNode> node = sections->CreateNode(TNT_Section, Qel::CUnicodeString(name.trimmed()));
    auto* section = dynamic_cast<ISectionTemplate*>(node.Get());
    if (!section) Qel::GenerateInternalError();
    try {
      // The name comes first: a section never exists without one, even for a moment another window can see.
      const Qel::CPtr<IPageTemplates> pages = section->GetPageTemplates();
      for (const QString& image : images) {
        // Only regular files are read as images (a pipe or a device would block or never end).
        if (!QFileInfo(image).isFile())
          throw Qel::CError("ERR_SH_SECTION_IMAGE_NOT_A_FILE", {Qel::CUnicodeString(image)});
        pages->AddNew(Qel::CUnicodeString(image));
      }
    } catch (...) {
      // On failure alone: no half-made section stays.
      sections->DeleteNodes({node});
      throw;
    }
    return Qel::CPtr<ISectionTemplate>(section);
  });
}

void CSectionTemplateWizard::UpdateLayoutPage() {
  m_descriptionPath->setEnabled(m_useDescription->isChecked());
  m_browseDescription->setEnabled(m_useDescription->isChecked());
}

// An id of -1 tells QWizard that no page follows. With the description box ticked the path is 0,
// 1; otherwise the base class takes the next higher id and the path is 0, 1, 2.
int CSectionTemplateWizard::nextId() const {
  if (currentId() == PAGE_LAYOUT && m_useDescription->isChecked()) return -1;
  return QWizard::nextId();
}

void CSectionTemplateWizard::BrowseDescription() {
  const Qel::CUnicodeString path = BrowseFlexibleDescriptionFile(this, Wex::OFN_HIDEREADONLY | Wex::OFN_FILEMUSTEXIST,
                                                                 Qel::CUnicodeString(m_descriptionPath->text()));
  // An empty answer means no file was chosen, so a path typed earlier is kept.
  if (!path.IsEmpty()) m_descriptionPath->setText(path.Q());
}

void CSectionTemplateWizard::ApplyDescription() {
  const Qel::CUnicodeString path(m_descriptionPath->text());
  try {
    Wex::CWaitCursor wait(Qel::CMessage("MSG_SH_LOAD_FLEXIBLE_DESCRIPTION"));
    // Loading and applying happen in one write, so the definition is not released between the two
    // steps. The returned 0 only gives the lambda a result and is not used.
    WriteUnlessHeld(m_definition.Get(), [&] {
      LoadSectionDescriptionFile(m_newSection.Get(), path);
      m_newSection->ApplyFlexibleDescription();
      return 0;
    });
    // Reached only when loading and applying both succeeded, since an exception skips it; a
    // description that failed is not remembered.
    RememberLoadedDescriptionVersion(m_newSection.Get(), path);
  } catch (const Qel::CException& e) {
    Qel::MessageBoxW(e.GetMessageText(), Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, this);
  }
}

bool CSectionTemplateWizard::validateCurrentPage() {
  // Returns false so that a caller can refuse and leave in one statement. The key is used only
  // during the call, which matters because callers pass a pointer into a temporary that is gone
  // once the statement ends.
  const auto refuse = [this](const char* key, QWidget* control) {
    Qel::MessageBoxW(Qel::CMessage(key), Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, this);
    if (control) control->setFocus();
    return false;
  };
  switch (currentId()) {
  case PAGE_GENERAL: {
    const QString problem = CheckSectionName(m_definition.Get(), m_name->text());
    if (!problem.isEmpty()) return refuse(problem.toLatin1().constData(), m_name);
    // Puts the trimmed name back, so the user sees the name the section will get.
    m_name->setText(m_name->text().trimmed());
    break;
  }
  case PAGE_LAYOUT: {
    const QString problem = m_images->CheckImages();
    if (!problem.isEmpty()) return refuse(problem.toLatin1().constData(), m_images->BrowseButton());
    if (m_useDescription->isChecked() && m_descriptionPath->text().isEmpty())
      return refuse("MSG_SH_EMPTY_FLEXIBLE_DESCRIPTION_PATH", m_descriptionPath);
    // Shows its own message box because the text takes the path as an argument, which refuse
    // cannot pass on.
    if (m_useDescription->isChecked() && !IsDescriptionFileAccessible(Qel::CUnicodeString(m_descriptionPath->text()))) {
      Qel::MessageBoxW(
          Qel::CMessage("MSG_SH_FLEXIBLE_DESCRIPTION_PATH_IS_INVALID", Qel::CUnicodeString(m_descriptionPath->text())),
          Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, this);
      m_descriptionPath->setFocus();
      return false;
    }
    // Scanning happens on leaving the page; without an image the page stays.
    if (m_images->IsScanChosen() && !m_images->ScanImages()) return false;
    break;
  }
  default:
    break;
  }
  return QWizard::validateCurrentPage();
}

Qel::CPtr<ISectionTemplate> CSectionTemplateWizard::CreateSection() {
  // Cleared first so that a failed creation leaves null for GetNewSection, not an earlier result.
  m_newSection = nullptr;
  const bool scanned = m_images->IsScanChosen();
  try {
    Wex::CWaitCursor wait;
    m_newSection = CreateSectionWithImages(m_definition.Get(), m_name->text(), m_images->GetImageFiles());
  } catch (const Qel::CException& e) {
    if (scanned) m_images->DropScannedImages();
    Qel::MessageBoxW(Qel::CMessage("MSG_SH_SECTION_NOT_CREATED", e.GetMessageText()),
                     Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, this);
    return nullptr;
  }
  // The pages keep their own copies of the images.
  if (scanned) m_images->DropScannedImages();
  if (m_useDescription->isChecked()) {
    ApplyDescription();
    return m_newSection;
  }
  // Looking for anchors and fields is help, not part of the section: a failure is reported and the section stays.
  try {
    Wex::CWaitCursor wait;
    // Anchors head the list whatever was ticked, so detection runs even when no field kind is
    // chosen.
    std::vector<int> kinds{TBT_Anchor};
    for (int kind : GetFieldKinds()) kinds.push_back(kind);
    Qel::CArray<int> types;
    for (int kind : kinds) types.Add(kind);
    const Qel::CPtr<IPageTemplates> pages = m_newSection->GetPageTemplates();
    WriteUnlessHeld(m_definition.Get(), [&] {
      for (int i = 0; i < pages->GetCount(); i++) {
        const Qel::CPtr<IPageTemplate> page = pages->GetAt(i);
        const QSize size = page->GetImageSize();
        // The search area is the whole page: an image of 1700 by 2200 gives the rectangle 0, 0,
        // 1700, 2200.
        PageTemplateAnalysis(page.Get())->DetectBlocks(types, {Qel::CRect(0, 0, size.width(), size.height())});
      }
      return 0;
    });
  } catch (const Qel::CException& e) {
    Qel::MessageBoxW(Qel::CMessage("MSG_SH_NOT_ENOUGH_ANCHORS_DETECTED", e.GetMessageText()),
                     Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, this);
  }
  return m_newSection;
}

void CSectionTemplateWizard::accept() {
  // Finish can be pressed on the layout page when a description is used, so its checks and the
  // scan have to run here before anything is created.
  if (!validateCurrentPage()) return;
  CreateSection();
  // Closes the wizard as accepted even when no section was made; the user has already seen the
  // message by then.
  QWizard::accept();
}

Qel::CPtr<ISectionTemplate> RunNewSectionWizard(QWidget* parent, IDocumentTemplate* definition) {
  CSectionTemplateWizard wizard(parent, definition);
  if (wizard.exec() != QDialog::Accepted) return nullptr;
  // Accepted does not by itself mean success: the result is null when creation failed. The
  // returned pointer holds the section after the wizard on the stack is gone.
  return wizard.GetNewSection();
}
