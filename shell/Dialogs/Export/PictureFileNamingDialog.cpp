/*
 * Edits the template of exported file names as free text, with seven check boxes that stand for
 * tags inside it. The text and the boxes mirror each other: a click runs RebuildText, typing runs
 * UpdateBoxesFromText, and m_loading keeps text set by code from being handled as typing. The
 * index tag also has a list of fields, taken from the definition and kept in m_indexFields.
 * DoDataExchange loads text and fields from the dialog's own copy of the options and writes them
 * back to that copy on saving.
 */
#include "Dialogs/Export/PictureFileNamingDialog.h"

#include "Dialogs/Common/ValuePickers.h"
#include "EngineObjects.h"
#include "FileNameTemplate.h"
#include "QelError.h"
#include "QelMessage.h"
#include "QelObject.h"

#include <QFileInfo>
#include <QLineEdit>

using namespace FormsController;

namespace {

// The tag boxes in the order their tags are processed.
constexpr Wex::UINT PictureNamingTagBoxes[] = {CFileNamingDialog::IDC_PROJECT,     CFileNamingDialog::IDC_BATCH,
                                               CFileNamingDialog::IDC_SOURCE_FILE, CFileNamingDialog::IDC_DEFINITION,
                                               CFileNamingDialog::IDC_BARCODE,     CFileNamingDialog::IDC_TIME,
                                               CFileNamingDialog::IDC_INDEX};

QString JoinedFieldNames(const std::vector<Qel::CPtr<ITemplateNode>>& fields) {
  QStringList names;
  for (const auto& field : fields) names << field->GetName().Q();
  return names.join(u';');
}

}  // namespace

// Text that is blank or starts with a dot has no name before the extension and counts as empty:
// ".tif" is accepted when emptyAllowed is true and fails otherwise.
void CheckFileNamePrefix(Wex::CDataExchange& dx, const Qel::CUnicodeString& text, Wex::UINT id, bool emptyAllowed) {
  const QString trimmed = text.Q().trimmed();
  if (trimmed.isEmpty() || trimmed.startsWith(u'.')) {
    if (emptyAllowed) return;
    dx.Fail(id, Qel::GetMessageText("MSG_SH_FILE_PREFIX_EMPTY"));
  }
  // A temporary options object is created so that IsTemplateValid can judge the text; the caller's
  // own options are not involved.
  Qel::CPtr<IFileNamingOptions> naming = Qel::CreateObject<IFileNamingOptions>("Pellomar7Controller.FileNamingOptions");
  if (!naming) Qel::GenerateInternalError();
  naming->SetTemplate(trimmed);
  if (!naming->IsTemplateValid())
    dx.Fail(id, Qel::CMessage("MSG_SH_FILE_PREFIX_INVALID", QStringLiteral("\\ / * ? \" < > | :")));
}

WEX_MESSAGE_MAP(CFileNamingDialog, Wex::CDialog,
                {MapControl(Wex::BN_CLICKED, CFileNamingDialog::IDC_PROJECT, &CFileNamingDialog::OnTagClicked),
                 MapControl(Wex::BN_CLICKED, CFileNamingDialog::IDC_BATCH, &CFileNamingDialog::OnTagClicked),
                 MapControl(Wex::BN_CLICKED, CFileNamingDialog::IDC_SOURCE_FILE, &CFileNamingDialog::OnTagClicked),
                 MapControl(Wex::BN_CLICKED, CFileNamingDialog::IDC_DEFINITION, &CFileNamingDialog::OnTagClicked),
                 MapControl(Wex::BN_CLICKED, CFileNamingDialog::IDC_BARCODE, &CFileNamingDialog::OnTagClicked),
                 MapControl(Wex::BN_CLICKED, CFileNamingDialog::IDC_TIME, &CFileNamingDialog::OnTagClicked),
                 MapControl(Wex::BN_CLICKED, CFileNamingDialog::IDC_INDEX, &CFileNamingDialog::OnTagClicked),
                 MapControl(Wex::BN_CLICKED, CFileNamingDialog::IDC_CHOOSE_INDEX,
                            &CFileNamingDialog::OnChooseIndexFields),
                 MapControl(Wex::EN_CHANGE, CFileNamingDialog::IDC_TEXT, &CFileNamingDialog::OnTextChanged)})

CFileNamingDialog::CFileNamingDialog(IFileNamingOptions* naming, IDocumentTemplate* definition, Wex::HWND parent)
    : Wex::CDialog("IDD_SH_EXPORT_FILE_NAMING"), m_parent(parent), m_definition(definition) {
  if (!naming) Qel::GenerateInternalError();
  // The dialog works on a copy: the caller's options change only through what it takes after OK.
  m_naming = Qel::CheckedCast<IFileNamingOptions>(Qel::DuplicateObject(*naming));
}

CFileNamingDialog::~CFileNamingDialog() = default;

// The tags are message texts and not fixed strings, so the name is searched for whatever the
// messages give. An id without a tag is an internal error.
QString CFileNamingDialog::TagOf(Wex::UINT id) {
  switch (id) {
  case IDC_PROJECT:
    return Qel::GetMessageText("MSG_EN_DEFAULT_PROJECT_TITLE").Q();
  case IDC_BATCH:
    return Qel::GetMessageText("MSG_EN_DEFAULT_BATCH_TITLE").Q();
  case IDC_SOURCE_FILE:
    return Qel::GetMessageText("MSG_EN_DEFAULT_SOURCEFILE_VALUE").Q();
  case IDC_DEFINITION:
    return Qel::GetMessageText("MSG_EN_DEFAULT_TEMPLATE_TITLE").Q();
  case IDC_BARCODE:
    return Qel::GetMessageText("MSG_EN_DEFAULT_BARCODE_VALUE").Q();
  case IDC_TIME:
    return Qel::GetMessageText("MSG_EN_DEFAULT_TIME_VALUE").Q();
  case IDC_INDEX:
    return Qel::GetMessageText("MSG_EN_DEFAULT_INDEX_VALUE").Q();
  default:
    Qel::GenerateInternalError();
  }
}

bool CFileNamingDialog::OnInitDialog() {
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_TEXT))) edit->setMaxLength(200);
  // The index fields are chosen from the definition, so without one their controls have nothing to
  // offer.
  if (!m_definition)
    for (Wex::UINT id : {IDC_INDEX_LABEL, IDC_INDEX_TEXT, IDC_CHOOSE_INDEX, IDC_INDEX})
      if (Wex::HWND control = GetDlgItem(id)) control->hide();
  return Wex::CDialog::OnInitDialog();
}

void CFileNamingDialog::SetIndexFields(const std::vector<Qel::CPtr<ITemplateNode>>& fields) {
  m_indexFields = fields;
  ShowIndexFields();
}

void CFileNamingDialog::ShowIndexFields() {
  // The window test lets SetIndexFields be called before the dialog is created.
  if (IsWindow()) SetDlgItemText(IDC_INDEX_TEXT, JoinedFieldNames(m_indexFields));
}

// Makes the text agree with the boxes: a checked box adds its tag when it is missing, an unchecked
// one removes every occurrence. Boxes are handled in the order of PictureNamingTagBoxes, so newly
// added tags follow that order.
void CFileNamingDialog::RebuildText() {
  QString text = GetDlgItemText(IDC_TEXT).Q();
  for (Wex::UINT id : PictureNamingTagBoxes) {
    const QString tag = TagOf(id);
    if (IsDlgButtonChecked(id) == Wex::BST_CHECKED) {
      if (text.contains(tag)) continue;
      // The tag goes before the extension.
      const int dot = text.lastIndexOf(u'.');
      // The last dot starts an extension unless it is the first character or a closing angle
      // bracket or backslash follows it, as in a tag or a folder name. With a tag T, "scan.tif"
      // becomes "scanT.tif", while "a.b\scan" has its dot in the folder and becomes "a.b\scanT".
      const bool extension = dot > 0 && !text.mid(dot).contains(u'>') && !text.mid(dot).contains(u'\\');
      text = extension ? text.left(dot) + tag + text.mid(dot) : text + tag;
    } else {
      text.remove(tag);
    }
  }
  if (text != GetDlgItemText(IDC_TEXT).Q()) {
    // The flag makes OnTextChanged ignore a change event raised by setting the text. The old value
    // is put back instead of false, so a call made while the flag is already set does not clear
    // it.
    const bool loading = m_loading;
    m_loading = true;
    SetDlgItemText(IDC_TEXT, text);
    m_loading = loading;
  }
}

void CFileNamingDialog::UpdateBoxesFromText() {
  const QString text = GetDlgItemText(IDC_TEXT).Q();
  for (Wex::UINT id : PictureNamingTagBoxes) CheckDlgButton(id, text.contains(TagOf(id)) ? 1 : 0);
}

void CFileNamingDialog::OnTagClicked() {
  if (m_loading) return;
  RebuildText();
  UpdateControls();
}

void CFileNamingDialog::OnTextChanged() {
  if (m_loading) return;
  UpdateBoxesFromText();
  UpdateControls();
}

void CFileNamingDialog::OnChooseIndexFields() {
  if (!m_definition) return;
  CSelectFieldDialog::TDefinitions offered;
  offered.Add(m_definition);
  CSelectFieldDialog::TFields selection;
  for (const auto& field : m_indexFields) selection.Add(field);
  CSelectFieldDialog picker(GetSafeHwnd(), offered, selection);
  // Cancelling the picker keeps the fields as they were. A new choice stays in m_indexFields and
  // reaches m_naming on saving.
  if (picker.DoModal() != Qel::IDOK) return;
  m_indexFields.clear();
  for (const auto& field : picker.GetSelectedFields()) m_indexFields.push_back(field);
  ShowIndexFields();
}

void CFileNamingDialog::DoUpdateUI() {
  const bool index = IsDlgButtonChecked(IDC_INDEX) == Wex::BST_CHECKED;
  for (Wex::UINT id : {IDC_INDEX_TEXT, IDC_INDEX_LABEL, IDC_CHOOSE_INDEX})
    if (Wex::HWND control = GetDlgItem(id)) control->setEnabled(index);
}

void CFileNamingDialog::DoDataExchange(Wex::CDataExchange& dx) {
  if (dx.IsLoading()) {
    m_loading = true;
    SetDlgItemText(IDC_TEXT, m_naming->GetTemplate());
    if (m_definition) {
      m_indexFields.clear();
      for (const auto& reference : m_naming->GetIndexFields()) {
        if (!reference) continue;
        Qel::CPtr<Qel::IObject> found;
        try {
          found = reference->ResolveIn(m_definition.Get());
        } catch (const Qel::CInternalError&) {
          // Internal errors go on to the caller; without this handler the broader one below could
          // drop the field silently.
          throw;
        } catch (const Qel::CException&) {
          // A field that is gone is dropped.
        }
        if (!found) continue;
        auto* field = dynamic_cast<ITemplateNode*>(found.Get());
        if (!field) Qel::GenerateInternalError();
        m_indexFields.push_back(Qel::CPtr<ITemplateNode>(field));
      }
      ShowIndexFields();
    }
    // The boxes have no stored state of their own, so they are derived from the template once it
    // is in the text box.
    UpdateBoxesFromText();
    m_loading = false;
    return;
  }
  // Validating and saving both start from text that agrees with the boxes.
  RebuildText();
  if (dx.IsValidating()) {
    // A checked index box needs at least one field, provided there is a definition to choose from.
    // An empty name is accepted by the check that follows.
    if (m_definition && IsDlgButtonChecked(IDC_INDEX) == Wex::BST_CHECKED && m_indexFields.empty())
      dx.Fail(IDC_CHOOSE_INDEX, Qel::GetMessageText("MSG_SH_INDEX_FIELD_EMPTY"));
    CheckFileNamePrefix(dx, GetDlgItemText(IDC_TEXT), IDC_TEXT, true);
    return;
  }
  if (!dx.IsSaving()) return;
  m_naming->SetTemplate(GetDlgItemText(IDC_TEXT).Q().trimmed());
  Qel::CArray<Qel::CPtr<IPersistentReference>> references;
  // With the index box unchecked or no definition the array stays empty, so saving clears the
  // index fields of the copy.
  if (m_definition && IsDlgButtonChecked(IDC_INDEX) == Wex::BST_CHECKED)
    for (const auto& field : m_indexFields) {
      auto* persistent = dynamic_cast<IPersistentObject*>(field.Get());
      if (!persistent) Qel::GenerateInternalError();
      references.Add(persistent->GetReference());
    }
  m_naming->SetIndexFields(references);
}
