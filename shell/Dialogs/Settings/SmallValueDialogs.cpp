/*
 * Runs two modal prompts for page images. The resolution prompt fills a list, shows the starting
 * value or the entry for disagreeing pages, and moves a checked number back into its members. The
 * save prompt turns a cached list of formats into a file-dialog filter and later maps the chosen
 * 1-based filter index back to an entry of that list. Filter and list must therefore keep the same
 * order and use the same option flag.
 */
#include "Dialogs/Settings/SmallValueDialogs.h"

#include "Dialogs/Settings/SettingsPage.h"
#include "Tools/ImageFormatTools.h"

#include "QelMessage.h"

#include <QComboBox>

using namespace Wex;

// ---------------------------------------------------------------------------------------------- resolution

WEX_MESSAGE_MAP(CSetResolutionDialog, CDialog, {})

CSetResolutionDialog::CSetResolutionDialog(int resolution, bool defined)
    : CDialog("IDD_SH_CHANGE_RESOLUTION"),
      m_resolution(resolution),
      m_defined(defined),
      m_initial(resolution),
      m_initialDefined(defined) {}

bool CSetResolutionDialog::OnInitDialog() {
  auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_RESOLUTION));
  if (!combo) Qel::GenerateInternalError();
  // These are suggestions; other whole numbers from 72 to 1200 can be typed. They are added before
  // the base call, so that loading finds them.
  for (int value : {72, 96, 120, 300, 600}) combo->addItem(QString::number(value));
  return CDialog::OnInitDialog();
}

void CSetResolutionDialog::DoDataExchange(CDataExchange& dx) {
  if (dx.IsLoading()) {
    // A resolution that is not in the list is typed into the box.
    auto* combo = qobject_cast<QComboBox*>(dx.PrepareCtrl(IDC_RESOLUTION));
    const QString text = QString::number(m_resolution);
    // With 150, findText() returns -1 and an entry is added so that the value can be shown; 300 is
    // already listed and gets no duplicate.
    if (m_defined && combo->findText(text) < 0) combo->addItem(text);
    Qel::CUnicodeString shown = text;
    ExchangeMultiListText(dx, IDC_RESOLUTION, shown, m_defined);
    return;
  }
  Qel::CUnicodeString text = GetDlgItemText(IDC_RESOLUTION);
  text.Trim();
  // The entry of several leaves the value undecided.
  if (text == Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION)) {
    if (dx.IsSaving()) m_defined = false;
    return;
  }
  bool ok = false;
  const int value = text.Q().toInt(&ok);
  // Both ends are allowed: 72 and 1200 pass, while 71, 1201 and text that is no whole number are
  // refused.
  if (!ok || value < MinResolution || value > MaxResolution)
    dx.Fail(IDC_RESOLUTION, Qel::CMessage("ERR_EN_RESOLUTION_OUT_OF_THE_RANGE", Qel::CUnicodeString("72"),
                                          Qel::CUnicodeString("1200")));
  if (!dx.IsSaving()) return;
  m_resolution = value;
  m_defined = true;
}

// ---------------------------------------------------------------------------------------------- save image

const std::vector<CSaveImageFormatEntry>& GetSaveImageFormats(bool optionSupport) {
  // Built once per variant and kept: the formats of the machine do not change while the program runs.
  static std::vector<CSaveImageFormatEntry> lists[2];
  static bool built[2] = {false, false};
  std::vector<CSaveImageFormatEntry>& entries = lists[optionSupport ? 1 : 0];
  if (built[optionSupport ? 1 : 0]) return entries;
  CImageFormatSupport support;
  BuildImageFormatSupport(support);
  bool hasPdf = false;
  Qel::CUnicodeString pdfExtension;
  for (int i = 0; i < support.savingKeys.GetSize(); ++i) {
    Qel::CUnicodeString description, extension, name;
    int key = 0;
    GetImageFileFormatNames(support, i, description, extension, name, key);
    if (key == CSaveImageDialog::PdfKey) {
      // Noted before the option filter below, so the PDF/A entry depends on PDF being among the
      // saving keys, not on PDF passing that filter.
      hasPdf = true;
      pdfExtension = extension;
    }
    if (optionSupport && !ImageFileFormatSupportsOption(key)) continue;
    const Qel::CUnicodeString pattern = "*." + extension;
    entries.push_back({key, QString("%1 (%2)").arg(description.Q(), pattern.Q()), pattern, extension});
  }
  if (hasPdf) {
    const Qel::CUnicodeString pattern = "*." + pdfExtension;
    const Qel::CUnicodeString name = Qel::GetMessageText("MSG_SH_EXPORT_IMAGE_FORMAT_PDFA");
    entries.push_back(
        {CSaveImageDialog::PdfAEntryId, QString("%1 (%2)").arg(name.Q(), pattern.Q()), pattern, pdfExtension});
  }
  built[optionSupport ? 1 : 0] = true;
  return entries;
}

namespace {

// Description and pattern alternate, each ended by a bar, and one more bar closes the list: a lone
// entry gives "PNG (*.png)|*.png||".
Qel::CUnicodeString SaveImageFilter(bool optionSupport) {
  QString filter;
  for (const CSaveImageFormatEntry& entry : GetSaveImageFormats(optionSupport))
    filter += entry.description.Q() + "|" + entry.pattern.Q() + "|";
  return filter + "|";
}

}  // namespace

CSaveImageDialog::CSaveImageDialog(HWND parent, bool optionSupport)
    : m_optionSupport(optionSupport),
      m_dialog(false, {}, {}, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST,
               SaveImageFilter(optionSupport), parent) {
  m_dialog.SetTitle(Qel::GetMessageText("MSG_SH_SAVE_IMAGE_CAPTION"));
}

const CSaveImageFormatEntry& CSaveImageDialog::SelectedEntry() const {
  const std::vector<CSaveImageFormatEntry>& entries = GetSaveImageFormats(m_optionSupport);
  // Index 1 maps to entries[0]; an index outside the list is an internal error.
  const int index = m_dialog.GetFilterIndex() - 1;
  if (index < 0 || index >= int(entries.size())) Qel::GenerateInternalError();
  return entries[size_t(index)];
}

bool CSaveImageDialog::IsPdfASelected() const { return SelectedEntry().id == PdfAEntryId; }

// PDF and PDF/A both yield PdfKey, so a caller that must tell them apart also asks
// IsPdfASelected().
int CSaveImageDialog::GetSelectedFormat() const {
  const int id = SelectedEntry().id;
  return id == PdfAEntryId ? int(PdfKey) : id;
}
