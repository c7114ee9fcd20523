/*
 * Two wizard pages edit the settings of a web-service export profile. The first hands its data
 * exchange, its UI update and its control events to a CWebServiceTarget it owns, so the connection
 * state lives there and not in the page. The second works on the profile's options directly:
 * redacted fields and file naming go into them as soon as their dialogs end with OK, while the
 * export target is held as a copy that reaches the options only in the saving pass of the data
 * exchange.
 */
#include "Dialogs/Export/WebServiceWizardPages.h"

#include "Dialogs/Export/FileNamingOptions.h"
#include "Dialogs/Export/ImageFormatOptions.h"
#include "QelError.h"
#include "QelMessage.h"

using namespace FormsController;
using ExportSettings::CWebServiceTarget;

// A new content type needs no more than a UI refresh, whereas a new library goes to the target,
// which holds the list of types.
WEX_MESSAGE_MAP(
    CSharePointPage, ExportSettings::CExportWizardPage,
    {Wex::MapControl(Wex::BN_CLICKED, CWebServiceTarget::IDC_MAPPING, &CSharePointPage::OnFieldsMapping),
     Wex::MapControl(Wex::BN_CLICKED, CWebServiceTarget::IDC_BROWSE, &CSharePointPage::BrowseFolder),
     Wex::MapControl(Wex::BN_CLICKED, CWebServiceTarget::IDC_ADVANCED, &CSharePointPage::OnAdvanced),
     Wex::MapControl(Wex::BN_CLICKED, CWebServiceTarget::IDC_CONNECT, &CSharePointPage::OnConnect),
     Wex::MapControl(Wex::CBN_SELCHANGE, CWebServiceTarget::IDC_LIBRARY, &CSharePointPage::OnLibraryChanged),
     Wex::MapControl(Wex::CBN_SELCHANGE, CWebServiceTarget::IDC_CONTENT_TYPE, &CSharePointPage::OnContentTypeChanged)})

CSharePointPage::CSharePointPage(ISharePointExportOptions* options, IDocumentTemplate* definition)
    : ExportSettings::CExportWizardPage("IDD_SH_EXPORT_SHAREPOINT", HeaderTitleKey),
      m_target(std::make_unique<CWebServiceTarget>(*this, options, definition)) {}

CSharePointPage::~CSharePointPage() = default;

// Enter in the address goes to the wizard: the page has no OK of its own, only its Connect button connects.
void CSharePointPage::DoDataExchange(Wex::CDataExchange& dx) { m_target->Exchange(dx); }

void CSharePointPage::DoUpdateUI() { m_target->UpdateUI(); }

WEX_MESSAGE_MAP(CSharePointImagesPage, ExportSettings::CExportWizardPage,
                {Wex::MapControl(Wex::BN_CLICKED, CSharePointImagesPage::IDC_NAMING,
                                 &CSharePointImagesPage::OnFileNaming),
                 Wex::MapControl(Wex::BN_CLICKED, CSharePointImagesPage::IDC_REDACT_FIELDS,
                                 &CSharePointImagesPage::OnRedactionFields)})

CSharePointImagesPage::CSharePointImagesPage(ISharePointExportOptions* options, IDocumentTemplate* definition)
    : ExportSettings::CExportWizardPage("IDD_SH_EXPORT_SHAREPOINT_IMAGES", HeaderTitleKey),
      m_options(options),
      m_definition(definition) {
  if (!options) Qel::GenerateInternalError();
}

CSharePointImagesPage::~CSharePointImagesPage() = default;

bool CSharePointImagesPage::OnInitDialog() {
  // Duplicated so that edits made in the naming dialog do not touch the target stored in the
  // options before the page saves.
  if (const Qel::CPtr<CExportTarget> stored = GetExportTargetProperty(*m_options))
    m_exportTarget = Qel::CheckedCast<CExportTarget>(Qel::DuplicateObject(*stored));
  else
    m_exportTarget = CreateExportTarget();
  return ExportSettings::CExportWizardPage::OnInitDialog();
}

void CSharePointImagesPage::DoDataExchange(Wex::CDataExchange& dx) {
  // On loading, the tick is derived from the list: no redacted fields means unticked. On saving,
  // Check replaces the value with the control's state, and an unticked box empties the list, so a
  // tick without chosen fields is not remembered.
  bool redact = !m_options->GetRedactedFields().IsEmpty();
  dx.Check(IDC_REDACT, redact);
  if (dx.IsSaving()) {
    if (!redact) m_options->SetRedactedFields({});
    if (m_exportTarget) SetExportTargetProperty(*m_options, *m_exportTarget);
  }
}

void CSharePointImagesPage::DoUpdateUI() {
  if (Wex::HWND control = GetDlgItem(IDC_REDACT_FIELDS)) control->setEnabled(IsDlgButtonChecked(IDC_REDACT));
  const Qel::CUnicodeString shown = m_options->GetFileNaming()->GetTemplate();
  // Written only when it differs, so repeated update passes leave the control alone.
  if (GetDlgItemText(IDC_TEMPLATE) != shown) SetDlgItemText(IDC_TEMPLATE, shown);
}

void CSharePointImagesPage::OnFileNaming() {
  if (!m_exportTarget) return;
  const auto naming = Qel::CheckedCast<IFileNamingOptions>(Qel::DuplicateObject(*m_options->GetFileNaming()));
  CFileNamingOptionsDialog dialog(GetSafeHwnd(), naming.Get(), true, *m_exportTarget, m_definition.Get(), true);
  if (dialog.DoModal() != Qel::IDOK) return;
  // The target stays in the page's copy until the saving pass; the naming goes into the options at
  // once.
  Qel::CopyObject(*m_exportTarget, dialog.GetTarget());
  ConnectionOptions(*m_options)
      .SetFileNaming(Qel::CheckedCast<IFileNamingOptions>(Qel::DuplicateObject(*dialog.GetNaming())));
}

void CSharePointImagesPage::OnRedactionFields() {
  if (!m_definition) Qel::GenerateInternalError();
  // The dialog gets this local list, and the options take it over only after OK.
  Qel::CArray<Qel::CPtr<IPersistentReference>> fields = m_options->GetRedactedFields();
  CSelectFieldToRedactionDialog dialog(GetSafeHwnd(), m_definition.Get(), fields);
  if (dialog.DoModal() != Qel::IDOK) return;
  m_options->SetRedactedFields(fields);
}
