/*
 * Takes a user through a wizard to make a new document definition from page images, or to add
 * pages to a section that is already there. The wizard pages gather and check the input; the
 * project is first changed in accept(), which creates the objects before the dialog closes. Both
 * wizards then share AddPagesFromImages, which turns images into pages and collects the failures,
 * and DetectOnNewPages, which searches those pages for anchors and fields. Ordinary engine errors
 * are shown and the work goes on with what was made, while internal errors are passed on. Scanned
 * images are dropped once pages were made from them, and on cancel.
 */
#include "Dialogs/Project/DocumentTemplateWizard.h"
#include "Dialogs/Common/PrintedTextTypes.h"

#include "Dialogs/Project/UpdateFlexibleDescriptionsDlg.h"
#include "EngineDefinitionEdits.h"
#include "EngineDefinitionSettings.h"
#include "EngineDetection.h"
#include "EngineExportProfiles.h"
#include "EngineSync.h"
#include "EngineTextRecognition.h"
#include "ExportOptions.h"
#include "Languages.h"
#include "Linvo.h"
#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "Shared/ObjectNames.h"
#include "Tools/LocalesComboBox.h"
#include "WexApp.h"
#include "WexCommonDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace FormsController;

namespace {

// Shared by the name box and CheckDefinitionName, so text that fits the box is not refused for its
// length.
constexpr int kDefinitionNameMaxLength = 50;
// Matching a page to its template needs this many anchors in place (the page matcher's own minimum).
constexpr int kEnoughAnchors = 3;

// The page starts without a layout; the caller fills it and registers it with setPage() under its
// page id.
QWizardPage* WizardPage(const char* titleKey, QWidget* parent) {
  auto* page = new QWizardPage(parent);
  page->setTitle(Qel::CMessage(titleKey).Q());
  return page;
}

// Tells the user why the page cannot be left, then puts the focus on the control to correct. It
// stops nothing by itself: the caller still has to return false.
void Refuse(QWidget* parent, const Qel::CUnicodeString& text, QWidget* control) {
  Qel::MessageBoxW(text, Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, parent);
  if (control) control->setFocus();
}

// Case does not count, so "Invoice" clashes with "INVOICE". Blanks do count, so typed text has to
// be trimmed before it comes here.
bool DefinitionNameTaken(IDocumentTemplatesDB* definitions, const QString& name) {
  for (int i = 0; i < definitions->GetCount(); i++)
    if (definitions->GetAt(i)->GetName().Q().compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// Every language the language library knows, as the definition's recognition page lists them.
Qel::CPtr<IRecognitionLanguages> AllRecognitionLanguages() {
  // The wizard keeps the result as its lookup for what the recognition can read, both when filling
  // the language list and when checking handprint.
  Qel::CArray<Qel::CPtr<ILanguage>> all;
  for (Linvo::TLanguageId id : Linvo::Languages::GetValidIds())
    all.Add(Qel::CPtr<ILanguage>(CreateSimpleLanguage(Linvo::Languages::GetDisplayName(id), id).Get()));
  return CreateRecognitionLanguages(all);
}

// The title a new definition's first export profile is named by.
const char* ExportProfileTitleKey(IExportOptions& options) {
  // A file export is titled as an image export only when it says that it exports no data; if the
  // cast fails, the general file title is used.
  switch (options.GetKind()) {
  case EK_File: {
    auto* file = dynamic_cast<IFileExportOptions*>(&options);
    return file && !file->ExportsData() ? "MSG_SH_EXPORT_TO_IMAGE_FILE" : "MSG_SH_EXPORT_TO_FILE";
  }
  case EK_Database:
    return "MSG_SH_EXPORT_TO_DB";
  case EK_Script:
    return "MSG_SH_EXPORT_TO_SCRIPT";
  case EK_WebService:
    return "MSG_SH_EXPORT_TO_SHAREPOINT";
  }
  // An export kind without a case above ends in an internal error, so a new kind needs its title
  // added here.
  Qel::GenerateInternalError();
}

// Says which images could not become pages; the pages made from the others stay.
void ReportFailedPages(QWidget* parent, const CAddedPages& added) {
  if (added.failed.isEmpty()) return;
  QStringList lines;
  // The two lists run in parallel: entry i of both belongs to the same image, as
  // AddPagesFromImages appends to them together.
  for (int i = 0; i < added.failed.size(); ++i) lines << added.failed[i] + ": " + added.reasons[i];
  Qel::MessageBoxW(Qel::CMessage("MSG_SH_WIZ_PAGES_NOT_MADE", Qel::CUnicodeString(lines.join('\n'))),
                   Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, parent);
}

// Says what the detection found: the fields of the kinds asked for (none found is said too, with what to do), and
// too few anchors to match documents by.
void ReportDetection(QWidget* parent, const std::vector<Qel::CPtr<IPageTemplate>>& pages,
                     const std::vector<int>& kinds) {
  CTemplateDetectionResult found;
  try {
    // The wait cursor lives in this block only, so it is gone before a message box opens, in the
    // handlers too.
    Wex::CWaitCursor wait(Qel::CMessage("MSG_SH_AUTODETECT_FIELD"));
    found = DetectOnNewPages(pages, kinds);
  } catch (const Qel::CInternalError&) {
    // This handler stands before the general one so that an internal error reaches the caller
    // instead of being shown as a warning.
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return;
  }
  QStringList said;
  // Without kinds asked for, zero fields is the expected outcome and is not mentioned; the anchors
  // are still reported on.
  if (!kinds.empty() && !pages.empty()) {
    if (found.textFields + found.checkmarks == 0)
      said << Qel::CMessage("MSG_SH_WIZ_NO_FIELDS_FOUND").Q();
    else
      said << Qel::CMessage("MSG_SH_WIZ_FIELDS_FOUND", Qel::CUnicodeString(QString::number(found.textFields)),
                            Qel::CUnicodeString(QString::number(found.checkmarks)))
                  .Q();
  }
  if (!found.anchorsFound) said << Qel::CMessage("MSG_SH_WIZ_TOO_FEW_ANCHORS").Q();
  if (said.isEmpty()) return;
  // With 5 text fields, 2 checkmarks and enough anchors the message is plain information. The same
  // fields with too few anchors give two paragraphs and the warning icon. If no kinds were asked
  // for, this point is reached only for missing anchors, so that is a warning as well.
  const bool warning = !found.anchorsFound || found.textFields + found.checkmarks == 0;
  Qel::MessageBoxW(Qel::CUnicodeString(said.join(QStringLiteral("\n\n"))),
                   Qel::MB_OK | (warning ? Qel::MB_ICONEXCLAMATION : Qel::MB_ICONINFORMATION), {}, parent);
}

}  // namespace

// ---------------------------------------------------------------------------------------------- detection

bool DetectPageAnchors(IPageTemplate* page) {
  if (!page) Qel::GenerateInternalError();
  // The search area is the whole image, from the corner at 0,0 to its full width and height.
  const QSize size = page->GetImageSize();
  PageTemplateAnalysis(page)->DetectBlocks({TBT_Anchor}, {Qel::CRect(0, 0, size.width(), size.height())});
  // The blocks are read after the detection and counted whole, so anchors that were on the page
  // before count too: the answer is about the page, not about what this call added. Two anchors
  // give false, three give true, and a page without a block list gives false.
  const Qel::CPtr<ITemplateBlocks> blocks = page->GetBlocks();
  int anchors = 0;
  for (int i = 0; blocks && i < blocks->GetCount(); ++i)
    if (blocks->GetAt(i)->GetBlockType() == TBT_Anchor) ++anchors;
  return anchors >= kEnoughAnchors;
}

// Works through the pages in order, asking for anchors first and then for the field kinds, and
// adds up what was found. No pages gives the untouched default result.
CTemplateDetectionResult DetectOnNewPages(const std::vector<Qel::CPtr<IPageTemplate>>& pages,
                                          const std::vector<int>& fieldKinds) {
  CTemplateDetectionResult result;
  if (pages.empty()) return result;
  Qel::CArray<int> types;
  for (int kind : fieldKinds) types.Add(kind);
  // The write is opened on the first page's definition alone, so the pages handed in must all
  // belong to that one.
  const Qel::CPtr<IDocumentTemplate> definition = pages.front()->GetSection()->GetDocumentTemplate();
  WriteUnlessHeld(definition.Get(), [&] {
    for (const Qel::CPtr<IPageTemplate>& page : pages) {
      // After the first page with too few anchors no later page is asked: its anchors would not help.
      if (result.anchorsFound) {
        // The flag has to start out true, or no page would be asked. Pages that end up with 5, 1
        // and 4 anchors give two pages asked and a false flag: the third is skipped here but still
        // searched for fields below.
        ++result.pagesAskedForAnchors;
        result.anchorsFound = DetectPageAnchors(page.Get());
      }
      // An empty kind list means anchors only; the field search is then left out for the page.
      if (!types.IsEmpty()) {
        const auto count = [&](int type) {
          const Qel::CPtr<ITemplateBlocks> blocks = page->GetBlocks();
          int n = 0;
          for (int i = 0; blocks && i < blocks->GetCount(); ++i)
            if (blocks->GetAt(i)->GetBlockType() == type) ++n;
          return n;
        };
        // Counting before and after keeps blocks that were already there out of the result: 2 text
        // blocks before and 7 after add 5. Only text and checkmark blocks are counted, whatever
        // other kinds were asked for.
        const int text = count(TBT_Text), marks = count(TBT_Checkmark);
        const QSize size = page->GetImageSize();
        PageTemplateAnalysis(page.Get())->DetectBlocks(types, {Qel::CRect(0, 0, size.width(), size.height())});
        result.textFields += count(TBT_Text) - text;
        result.checkmarks += count(TBT_Checkmark) - marks;
      }
    }
    return 0;
  });
  return result;
}

// Makes the pages in the order of the images, inside one write on the section's definition, and
// returns the pages together with the failures.
CAddedPages AddPagesFromImages(ISectionTemplate* section, const QStringList& images) {
  if (!section) Qel::GenerateInternalError();
  CAddedPages added;
  WriteUnlessHeld(section->GetDocumentTemplate().Get(), [&] {
    const Qel::CPtr<IPageTemplates> pages = section->GetPageTemplates();
    for (const QString& image : images) {
      // The try sits inside the loop so that a bad image costs only its own page: of three images
      // with an unreadable second one, two become pages and one is listed as failed.
      try {
        // Only regular files are read as images (a pipe or a device would block or never end).
        if (!QFileInfo(image).isFile())
          throw Qel::CError("ERR_SH_SECTION_IMAGE_NOT_A_FILE", {Qel::CUnicodeString(image)});
        added.pages.push_back(pages->AddNew(Qel::CUnicodeString(image)));
      } catch (const Qel::CInternalError&) {
        throw;
      } catch (const Qel::CException& e) {
        // The message shows the bare file name; the folder is left out. Name and reason must be
        // added as a pair, since the report reads them by the same index.
        added.failed << QFileInfo(image).fileName();
        added.reasons << e.GetMessageText().Q();
      }
    }
    return 0;
  });
  return added;
}

// ---------------------------------------------------------------------------------------------- definition wizard

CDocumentTemplateWizard::CDocumentTemplateWizard(QWidget* parent, IProject* project)
    : QWizard(parent), m_project(project) {
  if (!project) Qel::GenerateInternalError();
  m_definitions = project->GetDocumentDefinitions();
  if (!m_definitions) Qel::GenerateInternalError();
  // This has to be set before FillLanguages runs further down, which asks it which languages are
  // supported.
  m_languages = AllRecognitionLanguages();
  setObjectName("CDocumentTemplateWizard");
  setWindowTitle(Qel::CMessage("MSG_SH_WIZ_DOCUMENT_TEMPLATE_WIZARD_TITLE").Q());
  setWizardStyle(QWizard::ModernStyle);
  setOption(QWizard::NoBackButtonOnStartPage, true);

  // General: name, description and how the text is written.
  auto* general = WizardPage("MSG_SH_WIZ_DOCUMENT_TEMPLATE_GENERAL_PAGE_TITLE", this);
  // The suggested name is free when the wizard opens; leaving the page checks again whatever
  // stands in the box then.
  m_name = new QLineEdit(DefaultDefinitionName(m_definitions.Get()), general);
  m_name->setObjectName("1587");
  m_name->setMaxLength(kDefinitionNameMaxLength);
  m_description = new QLineEdit(general);
  m_description->setObjectName("1801");
  m_language = new QComboBox(general);
  m_language->setObjectName("1788");
  m_allLanguages = new QCheckBox(Qel::CMessage("MSG_SH_WIZ_SHOW_ALL_LANGUAGES").Q(), general);
  m_allLanguages->setObjectName("1900");
  // Restored before the toggled signal is connected, so reading the setting neither writes it back
  // nor fills the language list early.
  m_allLanguages->setChecked(Qel::CCacheSetup<bool>("Shell\\Languages", "FullLocaleList", false).Get());
  m_handprinted = new QRadioButton(Qel::CMessage("MSG_SH_WIZ_HANDPRINTED_TEXT").Q(), general);
  m_handprinted->setObjectName("1289");
  m_printed = new QRadioButton(Qel::CMessage("MSG_SH_WIZ_PRINTED_TEXT").Q(), general);
  m_printed->setObjectName("1290");
  auto* kind = new QButtonGroup(general);
  kind->addButton(m_handprinted);
  kind->addButton(m_printed);
  m_writingStyle = new QComboBox(general);
  m_writingStyle->setObjectName("1787");
  // The entries show translated text and carry the setting's value as item data.
  // CreateDocumentTemplate reads that data back, so the order of the entries can change freely;
  // the text types below work the same way.
  const std::vector<CHandprintStyle>& styles = GetHandprintStyles();
  for (const CHandprintStyle& style : styles)
    m_writingStyle->addItem(Qel::GetMessageText(style.nameKey).Q(), style.value);
  m_textType = new QComboBox(general);
  m_textType->setObjectName("1025");
  for (const auto& [value, key] : kPrintedTextTypes) m_textType->addItem(Qel::GetMessageText(key).Q(), value);
  auto* generalLayout = new QFormLayout(general);
  generalLayout->addRow(Qel::CMessage("MSG_SH_WIZ_DEFINITION_NAME_LABEL").Q(), m_name);
  generalLayout->addRow(Qel::CMessage("MSG_SH_WIZ_DEFINITION_DESCRIPTION_LABEL").Q(), m_description);
  generalLayout->addRow(Qel::CMessage("MSG_SH_WIZ_LANGUAGE_LABEL").Q(), m_language);
  generalLayout->addRow(QString(), m_allLanguages);
  generalLayout->addRow(m_handprinted, m_writingStyle);
  generalLayout->addRow(m_printed, m_textType);
  setPage(PAGE_GENERAL, general);
  // One connection is enough: the two buttons exclude each other, so a switch between them toggles
  // this one as well.
  connect(m_handprinted, &QRadioButton::toggled, this, &CDocumentTemplateWizard::UpdateGeneralPage);
  connect(m_allLanguages, &QCheckBox::toggled, this, [this](bool all) {
    Qel::CCacheSetup<bool>("Shell\\Languages", "FullLocaleList", false).Set(all);
    // Filling the list clears it, so the chosen language is noted first and selected again
    // afterwards. If the short list lacks it, SelectLanguage goes back to the full list to keep
    // the choice.
    const uint16_t chosen = GetSelectedLanguage();
    FillLanguages();
    if (chosen) SelectLanguage(chosen);
  });

  // Layout: the page images of the first section, and perhaps a flexible description that places the fields.
  auto* layout = WizardPage("MSG_SH_WIZ_TEMPLATE_LAYOUT_PAGE_TITLE", this);
  m_images = new CTemplateImageSource(layout);
  m_useDescription = new QCheckBox(Qel::CMessage("MSG_SH_WIZ_USE_FLEXIBLE_DESCRIPTION").Q(), layout);
  m_useDescription->setObjectName("1808");
  m_descriptionPath = new QLineEdit(layout);
  m_descriptionPath->setObjectName("1793");
  // The path comes from the file dialog only.
  m_descriptionPath->setReadOnly(true);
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
  connect(m_useDescription, &QCheckBox::toggled, this, [this, layout](bool on) {
    // This puts Finish on the page while the box is ticked, and nextId() takes Next away. Both
    // have to go by the same box.
    layout->setFinalPage(on);
    UpdateLayoutPage();
  });
  connect(m_browseDescription, &QPushButton::clicked, this, &CDocumentTemplateWizard::BrowseDescription);

  m_fieldKinds = new CFieldKindsPage(this);
  setPage(PAGE_AUTODETECT, m_fieldKinds);

  // The user's own language when the list knows it, else English (United States).
  FillLanguages();
  const uint16_t user = Linvo::Languages::GetUserDefaultLanguage();
  const uint16_t english = Linvo::Languages::GetId("EnglishUnitedStates");
  // English is tried only when the user's language cannot be shown even with the full list, which
  // SelectLanguage turns to by itself.
  if (!SelectLanguage(user)) SelectLanguage(english);
  // Printed text: most forms a definition is made from are printed, and a handprint reader on them finds little.
  m_printed->setChecked(true);
  // Called by hand because checking the printed button does not toggle the handprinted one, which
  // was unchecked already, so the connected slot has not run.
  UpdateGeneralPage();
  UpdateLayoutPage();
}

CDocumentTemplateWizard::~CDocumentTemplateWizard() = default;

// Tries the numbers from 1 and takes the first free name, so gaps are filled: with 1 and 3 taken
// the answer is the name with 2.
QString CDocumentTemplateWizard::DefaultDefinitionName(IDocumentTemplatesDB* definitions) {
  if (!definitions) Qel::GenerateInternalError();
  // The bound is the largest 32-bit int, so n++ cannot overflow.
  for (int n = 1; n < 2147483647; n++) {
    const Qel::CMessage name("MSG_SH_DOCUMENT_TEMPLATE_NAME_BASE", Qel::CUnicodeString(QString::number(n)));
    if (!DefinitionNameTaken(definitions, name.Q())) return name.Q();
  }
  Qel::GenerateInternalError();
}

// Answers the key of the message to show, or an empty string for a good name. The name is trimmed
// for the check only, so the caller has to trim what it stores. A name that is both taken and
// invalid is reported as taken.
QString CDocumentTemplateWizard::CheckDefinitionName(IDocumentTemplatesDB* definitions, const QString& typed) {
  const QString name = typed.trimmed();
  if (DefinitionNameTaken(definitions, name)) return QStringLiteral("MSG_SH_DOCUMENTTEMPLATE_ALREADY_EXIST");
  if (name.size() > kDefinitionNameMaxLength || !IsValidObjectName(Qel::CUnicodeString(name)))
    return QStringLiteral("MSG_SH_INVALID_DOCUMENT_TEMPLATE_NAME");
  return {};
}

// Rebuilds the list from nothing, which loses the selection; whoever calls this has to select a
// language again.
void CDocumentTemplateWizard::FillLanguages() {
  // Without all languages: those the installed recognition reads, and the East Asian and Thai ones.
  const bool all = m_allLanguages->isChecked();
  QList<std::pair<QString, uint16_t>> entries;
  const uint16_t userEntry = Linvo::Languages::GetId("User");
  for (Linvo::TLanguageId id : Linvo::Languages::GetValidIds()) {
    // The library's "User" entry is kept out of the full list too; the constructor looks up the
    // user's actual language instead.
    if (id == userEntry) continue;
    if (!all && !m_languages->IsSupported(id, 0) && !IsEastAsianOrThaiLanguage(id)) continue;
    entries.push_back({Linvo::Languages::GetDisplayName(id).Q(), id});
  }
  // Names are ordered by the rules of the current locale, and equal names keep the library's
  // order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return QString::localeAwareCompare(a.first, b.first) < 0; });
  const QSignalBlocker block(m_language);
  m_language->clear();
  for (const auto& [name, id] : entries) m_language->addItem(name, int(id));
}

// Selects a language by its id, widening the list if need be; false leaves the selection to the
// caller.
bool CDocumentTemplateWizard::SelectLanguage(uint16_t id) {
  int index = m_language->findData(int(id));
  if (index < 0 && !m_allLanguages->isChecked() && Linvo::Languages::IsValidId(id)) {
    // A language the short list lacks is shown with all of them.
    const QSignalBlocker block(m_allLanguages);
    // The signal is blocked because the box's slot would store this as the user's own setting and
    // select the former language again. The list is therefore filled here directly.
    m_allLanguages->setChecked(true);
    FillLanguages();
    index = m_language->findData(int(id));
  }
  if (index < 0) return false;
  m_language->setCurrentIndex(index);
  return true;
}

// Zero stands for no selection, which is why callers test the result before using it. The list
// holds ids as int, but they came from 16-bit values, so the cast back loses nothing.
uint16_t CDocumentTemplateWizard::GetSelectedLanguage() const {
  return m_language->currentIndex() < 0 ? 0 : uint16_t(m_language->currentData().toInt());
}

void CDocumentTemplateWizard::UpdateGeneralPage() {
  m_writingStyle->setEnabled(m_handprinted->isChecked());
  m_textType->setEnabled(m_printed->isChecked());
}

// Unticking the box only disables the path and keeps its text, so ticking it again brings the file
// back. Code that uses the path must therefore look at the box first.
void CDocumentTemplateWizard::UpdateLayoutPage() {
  m_descriptionPath->setEnabled(m_useDescription->isChecked());
  m_browseDescription->setEnabled(m_useDescription->isChecked());
}

void CDocumentTemplateWizard::BrowseDescription() {
  const Qel::CUnicodeString path = BrowseFlexibleDescriptionFile(this, Wex::OFN_HIDEREADONLY | Wex::OFN_FILEMUSTEXIST,
                                                                 Qel::CUnicodeString(m_descriptionPath->text()));
  // An empty answer means no file was picked, and the earlier path then stays.
  if (!path.IsEmpty()) m_descriptionPath->setText(path.Q());
}

int CDocumentTemplateWizard::nextId() const {
  // -1 tells QWizard that no page follows. The field kinds page would have no effect here, as a
  // description places the fields and no detection is run.
  if (currentId() == PAGE_LAYOUT && m_useDescription->isChecked()) return -1;
  return QWizard::nextId();
}

// Returning false keeps the user on the page. The checks report the first problem found and stop,
// so one message is shown at a time.
bool CDocumentTemplateWizard::validateCurrentPage() {
  switch (currentId()) {
  case PAGE_GENERAL: {
    const QString problem = CheckDefinitionName(m_definitions.Get(), m_name->text());
    if (!problem.isEmpty()) {
      Refuse(this, Qel::CMessage(problem.toLatin1().constData()), m_name);
      return false;
    }
    // The trimmed text goes back into the box, so the user sees the name that was checked.
    m_name->setText(m_name->text().trimmed());
    m_description->setText(m_description->text().trimmed());
    const uint16_t language = GetSelectedLanguage();
    if (!language) {
      Refuse(this, Qel::CMessage("MSG_SH_NO_LIST_SELECTION"), m_language);
      return false;
    }
    // Handprint depends on the language, so the focus goes to the language list, where another
    // choice can solve it.
    if (m_handprinted->isChecked() && !m_languages->SupportsHandprint(language)) {
      Refuse(this,
             Qel::CMessage("MSG_SH_HANDPRINTED_IS_NOT_SUPPORTED",
                           Qel::CUnicodeString(Linvo::Languages::GetDisplayName(language))),
             m_language);
      return false;
    }
    break;
  }
  case PAGE_LAYOUT: {
    // The order matters: images and description are checked before any scanning, so nobody scans a
    // stack of paper just to learn that the description is missing.
    const QString problem = m_images->CheckImages();
    if (!problem.isEmpty()) {
      Refuse(this, Qel::CMessage(problem.toLatin1().constData()), m_images->BrowseButton());
      return false;
    }
    if (m_useDescription->isChecked() && m_descriptionPath->text().isEmpty()) {
      Refuse(this, Qel::CMessage("MSG_SH_EMPTY_FLEXIBLE_DESCRIPTION_PATH"), m_browseDescription);
      return false;
    }
    if (m_useDescription->isChecked() && !IsDescriptionFileAccessible(Qel::CUnicodeString(m_descriptionPath->text()))) {
      Refuse(
          this,
          Qel::CMessage("MSG_SH_FLEXIBLE_DESCRIPTION_PATH_IS_INVALID", Qel::CUnicodeString(m_descriptionPath->text())),
          m_browseDescription);
      return false;
    }
    // Scanning happens on leaving the page (again after Back); without an image the page stays.
    if (m_images->IsScanChosen() && !m_images->ScanImages()) return false;
    break;
  }
  default:
    break;
  }
  // The base class still asks the page's own validatePage(), so a page can add checks of its own.
  return QWizard::validateCurrentPage();
}

void CDocumentTemplateWizard::AddFirstExportProfile(IDocumentTemplate* definition) {
  // The project's own export settings become the definition's first profile, marked critical.
  const Qel::CPtr<IProjectProperties> properties = m_project->GetProjectProperties();
  // Any link of this chain may be null; the definition then simply starts without an export
  // profile.
  const Qel::CPtr<IBatchType> type = properties ? properties->GetDefaultBatchType() : nullptr;
  const Qel::CPtr<IExportOptions> options = type ? type->GetExportOptions() : nullptr;
  if (!options) return;
  options->SetName(Qel::CMessage(ExportProfileTitleKey(*options)));
  options->SetCritical(true);
  definition->GetExportProfiles()->Insert(-1, options.Get());
}

// Works in steps: the definition, its settings, a section with the pages, then either the flexible
// description or the detection. Null comes back only when the definition itself could not be
// added. The later steps have their own handlers, so an error in the settings does not keep the
// pages from being made.
Qel::CPtr<IDocumentTemplate> CDocumentTemplateWizard::CreateDocumentTemplate() {
  m_result = nullptr;
  const bool scanned = m_images->IsScanChosen();
  const QStringList images = m_images->GetImageFiles();
  Qel::CPtr<IDocumentTemplate> definition;
  try {
    definition = m_definitions->AddNew(Qel::CUnicodeString(m_name->text().trimmed()));
    if (!definition) Qel::GenerateInternalError();
  } catch (const Qel::CInternalError&) {
    // Leaving early skips the normal clean-up after the pages are made, so the handlers up to that
    // point drop the scans themselves.
    m_images->DropScannedImages();
    throw;
  } catch (const Qel::CException& e) {
    m_images->DropScannedImages();
    Qel::Warning(e);
    return nullptr;
  }
  // From here on the definition stays, whatever fails: what could not be done is said.
  m_result = definition;
  try {
    // One write covers profile, languages and settings. An ordinary error in one of them skips
    // those after it and is then shown as a warning.
    WriteUnlessHeld(definition.Get(), [&] {
      AddFirstExportProfile(definition.Get());
      Qel::CArray<uint16_t> languages;
      languages.Add(GetSelectedLanguage());
      definition->SetRecognitionLanguages(languages);
      // The settings are read, changed and written back as a whole, so those the wizard does not
      // ask about keep their values.
      CDefinitionSettings settings = GetDefinitionSettings(definition.Get());
      settings.note = m_description->text().trimmed();
      // Handprint is a text type of its own, so it takes the place of the choice in the printed
      // types list. The writing style is stored even when printed text is chosen.
      settings.textType = m_handprinted->isChecked() ? kHandprintedTextType : m_textType->currentData().toInt();
      if (m_writingStyle->currentIndex() >= 0) settings.handprintStyle = m_writingStyle->currentData().toInt();
      SetDefinitionSettings(definition.Get(), settings);
      return 0;
    });
  } catch (const Qel::CInternalError&) {
    m_images->DropScannedImages();
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }

  Qel::CPtr<ISectionTemplate> section;
  CAddedPages added;
  try {
    Wex::CWaitCursor wait(Qel::CMessage("MSG_SH_CREATING_NEW_LAYOUT_TEMPLATE"));
    const Qel::CUnicodeString sectionName(
        Qel::CMessage("MSG_SH_SECTION_TEMPLATE_NAME_BASE", Qel::CUnicodeString(QString::number(1))));
    WriteUnlessHeld(definition.Get(), [&] {
      const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
      const Qel::CPtr<ITemplateNode> node = sections->CreateNode(TNT_Section, sectionName);
      section = Qel::CPtr<ISectionTemplate>(dynamic_cast<ISectionTemplate*>(node.Get()));
      if (!section) Qel::GenerateInternalError();
      added = AddPagesFromImages(section.Get(), images);
      // A section without a page is of no use: it goes again.
      if (added.pages.empty()) {
        sections->DeleteNodes({node});
        // The null section tells the code after the write that there is nothing to lay out or
        // search.
        section = nullptr;
      }
      return 0;
    });
  } catch (const Qel::CInternalError&) {
    m_images->DropScannedImages();
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
  // The pages keep their own copies of the images.
  if (scanned) m_images->DropScannedImages();
  ReportFailedPages(this, added);
  // The failures have been reported by now, and the definition is handed back even without a
  // section.
  if (!section) return m_result;

  if (m_useDescription->isChecked()) {
    const Qel::CUnicodeString path(m_descriptionPath->text());
    try {
      Wex::CWaitCursor wait(Qel::CMessage("MSG_SH_LOAD_FLEXIBLE_DESCRIPTION"));
      // Loading and applying share one write, so nobody else can change the definition between the
      // two.
      WriteUnlessHeld(definition.Get(), [&] {
        LoadSectionDescriptionFile(section.Get(), path);
        section->ApplyFlexibleDescription();
        return 0;
      });
      // Reached only when loading and applying went through; after an error no version is
      // remembered.
      RememberLoadedDescriptionVersion(section.Get(), path);
    } catch (const Qel::CInternalError&) {
      throw;
    } catch (const Qel::CException& e) {
      Qel::Warning(e);
    }
    return m_result;
  }
  ReportDetection(this, added.pages, GetFieldKinds());
  return m_result;
}

void CDocumentTemplateWizard::accept() {
  // The check has to come first: the creation reads the controls as they stand and adds to the
  // project at once.
  if (!validateCurrentPage()) return;
  CreateDocumentTemplate();
  QWizard::accept();
}

void CDocumentTemplateWizard::reject() {
  // The scans are all there is to undo, as nothing has been added to the project before accept().
  m_images->DropScannedImages();
  QWizard::reject();
}

// ---------------------------------------------------------------------------------------------- page wizard

CPageTemplateWizard::CPageTemplateWizard(QWidget* parent, ISectionTemplate* section)
    : QWizard(parent), m_section(section) {
  if (!section) Qel::GenerateInternalError();
  auto* shared = dynamic_cast<ISharedObject*>(section->GetDocumentTemplate().Get());
  // The caller must hold the definition's lock before the wizard opens and keep it until the
  // wizard closes. A definition that is not a shared object fails here too.
  if (!shared || !shared->IsLockedByCaller()) Qel::GenerateInternalError();
  setObjectName("CPageTemplateWizard");
  setWindowTitle(Qel::CMessage("MSG_SH_WIZ_PAGE_TEMPLATE_WIZARD_TITLE").Q());
  setWizardStyle(QWizard::ModernStyle);
  setOption(QWizard::NoBackButtonOnStartPage, true);
  auto* image = WizardPage("MSG_SH_WIZ_PAGE_TEMPLATE_IMAGE_PAGE_TITLE", this);
  m_images = new CTemplateImageSource(image);
  auto* imageLayout = new QVBoxLayout(image);
  imageLayout->addWidget(m_images);
  imageLayout->addStretch(1);
  // A section laid out by a flexible description gets its fields from it: no detection, Finish at once.
  image->setFinalPage(section->HasFlexibleDescription());
  setPage(PAGE_IMAGE, image);
  m_fieldKinds = new CFieldKindsPage(this);
  setPage(PAGE_AUTODETECT, m_fieldKinds);
}

CPageTemplateWizard::~CPageTemplateWizard() = default;

int CPageTemplateWizard::nextId() const {
  // The section is asked anew here, while the final page mark was set once in the constructor. The
  // two agree as long as the section does not gain or lose its description while the wizard is
  // open.
  if (currentId() == PAGE_IMAGE && m_section->HasFlexibleDescription()) return -1;
  return QWizard::nextId();
}

bool CPageTemplateWizard::validateCurrentPage() {
  if (currentId() == PAGE_IMAGE) {
    const QString problem = m_images->CheckImages();
    if (!problem.isEmpty()) {
      Refuse(this, Qel::CMessage(problem.toLatin1().constData()), m_images->BrowseButton());
      return false;
    }
    // A scan that brings no image keeps the user on this page, where another source can be chosen.
    if (m_images->IsScanChosen() && !m_images->ScanImages()) return false;
  }
  return QWizard::validateCurrentPage();
}

// Adds the pages to the section and answers the last one made, or null when none was.
Qel::CPtr<IPageTemplate> CPageTemplateWizard::AddPageTemplates() {
  m_result = nullptr;
  const bool scanned = m_images->IsScanChosen();
  CAddedPages added;
  try {
    Wex::CWaitCursor wait(Qel::CMessage("MSG_SH_ADD_NEW_PAGE_TEMPLATE"));
    added = AddPagesFromImages(m_section.Get(), m_images->GetImageFiles());
  } catch (const Qel::CInternalError&) {
    m_images->DropScannedImages();
    throw;
  } catch (const Qel::CException& e) {
    // The list of added pages is still empty after such an error, so the method ends with null
    // further down.
    Qel::Warning(e);
  }
  if (scanned) m_images->DropScannedImages();
  ReportFailedPages(this, added);
  if (added.pages.empty()) return nullptr;
  // If three images are given and the third fails, this is the page of the second.
  m_result = added.pages.back();
  if (!m_section->HasFlexibleDescription()) ReportDetection(this, added.pages, GetFieldKinds());
  return m_result;
}

void CPageTemplateWizard::accept() {
  if (!validateCurrentPage()) return;
  AddPageTemplates();
  QWizard::accept();
}

void CPageTemplateWizard::reject() {
  m_images->DropScannedImages();
  QWizard::reject();
}

// Null means that the user cancelled or that the definition could not be added. A definition may
// also come back without pages, if its images failed.
Qel::CPtr<IDocumentTemplate> RunDocumentTemplateWizard(QWidget* parent, IProject* project) {
  CDocumentTemplateWizard wizard(parent, project);
  if (wizard.exec() != QDialog::Accepted) return nullptr;
  return wizard.GetResult();
}

// Accepting the wizard does not promise a page: null also comes back when none of the images could
// be used. The caller must already hold the lock on the section's definition.
Qel::CPtr<IPageTemplate> RunPageTemplateWizard(QWidget* parent, ISectionTemplate* section) {
  CPageTemplateWizard wizard(parent, section);
  if (wizard.exec() != QDialog::Accepted) return nullptr;
  return wizard.GetResult();
}
