/*
 * Lets the user choose how page images are written and which fields are blacked out in them. In
 * the format dialog the chosen row drives the rest: OnFormatChanged refills the quality and colour
 * lists, OnColourChanged narrows the quality list again, and DoDataExchange loads in that same
 * order. Lists filled through AddComboItem carry values as item data, so a selection is read and
 * set by value, with -1 for none. In the field dialog the tree and the list both hold indexes into
 * m_nodes, which OnOK turns back into references for the caller's array.
 */
#include "Dialogs/Export/ImageFormatOptions.h"

#include "Dialogs/Common/SelectRegionDialog.h"
#include "BatchExport.h"

#include "QelError.h"
#include "QelMessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

using namespace FormsController;

namespace ExportSettings {

namespace {

// Rows must stand in the order of TImageFormatRowIndex, because GetImageFormatRow indexes the
// table directly and row numbers are compared with the IFR_ names. The third value is the
// compression saved for the format, and a 2 there is also what lets DoDataExchange store a
// quality.
const CImageFormatRow imageFormatRows[IFR_Count] = {
    {"MSG_SH_EXPORT_IMAGE_FORMAT_TIF", EIF_Tif, 2, true},  {"MSG_SH_EXPORT_IMAGE_FORMAT_JPG", EIF_Jpg, 2, false},
    {"MSG_SH_EXPORT_IMAGE_FORMAT_PDF", EIF_Pdf, 2, true},  {"MSG_SH_EXPORT_IMAGE_FORMAT_PDFA", EIF_Pdf, 2, true},
    {"MSG_SH_EXPORT_IMAGE_FORMAT_BMP", EIF_Bmp, 5, false}, {"MSG_SH_EXPORT_IMAGE_FORMAT_J2K", EIF_J2k, 2, false},
    {"MSG_SH_EXPORT_IMAGE_FORMAT_PCX", EIF_Pcx, 3, false}, {"MSG_SH_EXPORT_IMAGE_FORMAT_PNG", EIF_Png, 4, false},
};

}  // namespace

// Raises an internal error for a row outside 0 to IFR_Count - 1, so the -1 that ComboValue gives
// for an empty selection must be handled before calling this.
const CImageFormatRow& GetImageFormatRow(int row) {
  if (row < 0 || row >= IFR_Count) Qel::GenerateInternalError();
  return imageFormatRows[row];
}

int FindImageFormatRow(int format, bool pdfA) {
  // PDF is settled before the search because two rows share its code: the loop would stop at
  // IFR_Pdf and never reach IFR_PdfA. For other formats the pdfA flag is ignored.
  if (format == EIF_Pdf) return pdfA ? IFR_PdfA : IFR_Pdf;
  for (int row = 0; row < IFR_Count; ++row)
    if (imageFormatRows[row].format == format) return row;
  // Stored settings from elsewhere may name any code: they show as TIFF.
  return IFR_Tif;
}

// Passing false is enough, since both PDF rows are multi-page. A code without a row is answered as
// TIFF, that is true.
bool IsMultiPageImageFormat(int format) { return imageFormatRows[FindImageFormatRow(format, false)].multiPage; }

Qel::CUnicodeString GetImageFormatCaption(int format, bool pdfA) {
  return Qel::GetMessageText(imageFormatRows[FindImageFormatRow(format, pdfA)].caption);
}

}  // namespace ExportSettings

using namespace ExportSettings;

namespace {

QComboBox* FormatCombo(const Wex::CDialog& dialog, Wex::UINT id) {
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(id));
  if (!combo) Qel::GenerateInternalError();
  return combo;
}

// Gives -1 when nothing is selected. It suits lists filled through AddComboItem; the resolution
// list has items without data and is read by its text instead.
int ComboValue(const Wex::CDialog& dialog, Wex::UINT id) {
  QComboBox* combo = FormatCombo(dialog, id);
  return combo->currentIndex() >= 0 ? combo->currentData().toInt() : -1;
}

// A value that is not in the list clears the selection, since findData gives -1 and
// setCurrentIndex(-1) selects nothing. Callers that need a selection must test the result and
// choose a fallback.
bool SelectComboValue(const Wex::CDialog& dialog, Wex::UINT id, int value) {
  QComboBox* combo = FormatCombo(dialog, id);
  const int index = combo->findData(value);
  combo->setCurrentIndex(index);
  return index >= 0;
}

void AddComboItem(const Wex::CDialog& dialog, Wex::UINT id, const char* key, int value) {
  FormatCombo(dialog, id)->addItem(Qel::GetMessageText(key).Q(), value);
}

void EnableControl(const Wex::CDialog& dialog, Wex::UINT id, bool enabled) {
  if (Wex::HWND control = dialog.GetDlgItem(id)) control->setEnabled(enabled);
}

// The options keep languages by their engine names; English (United States) is "English" there.
Linvo::TLanguageId LanguageIdOfEngineName(const QString& name) { return Export::SearchableLanguageId(name); }

QString EngineNameOfLanguage(Linvo::TLanguageId id) { return Export::SearchableLanguageName(id); }

// Both limits are themselves allowed. The error message in DoDataExchange spells them out as text,
// so a change here needs the same change there.
constexpr int minResolution = 72;
constexpr int maxResolution = 1200;

}  // namespace

// ---- CExportImageFormatOptionsDialog

WEX_MESSAGE_MAP(CExportImageFormatOptionsDialog, Wex::CDialog,
                {Wex::MapControl(Wex::CBN_SELCHANGE, CExportImageFormatOptionsDialog::IDC_FORMAT,
                                 &CExportImageFormatOptionsDialog::OnFormatChanged),
                 Wex::MapControl(Wex::CBN_SELCHANGE, CExportImageFormatOptionsDialog::IDC_COLOUR,
                                 &CExportImageFormatOptionsDialog::OnColourChanged),
                 Wex::MapControl(Wex::BN_CLICKED, CExportImageFormatOptionsDialog::IDC_LANGUAGES,
                                 &CExportImageFormatOptionsDialog::OnLanguages)})

CExportImageFormatOptionsDialog::CExportImageFormatOptionsDialog(Wex::HWND parent, IImageSavingOptions* options,
                                                                 int mode, bool multiPageOnly)
    : Wex::CDialog("IDD_SH_EXPORT_IMAGE_FORMAT_OPTIONS"),
      m_parent(parent),
      m_options(options),
      m_mode(mode),
      m_multiPageOnly(multiPageOnly) {
  if (!options) Qel::GenerateInternalError();
}

CExportImageFormatOptionsDialog::~CExportImageFormatOptionsDialog() = default;

// Fills the lists that do not depend on the format; quality and colour wait for OnFormatChanged.
// This has to happen before DoDataExchange loads, because it selects items by value and would find
// nothing in an empty list.
bool CExportImageFormatOptionsDialog::OnInitDialog() {
  // Options grouped as EPG_Database limit the list to multi-page formats even when the caller did
  // not ask for it. That leaves TIF, PDF and PDF/A.
  const bool multiPageOnly = m_multiPageOnly || m_options->GetPageGrouping() == EPG_Database;
  for (int row = 0; row < IFR_Count; ++row) {
    const CImageFormatRow& format = GetImageFormatRow(row);
    if (multiPageOnly && !format.multiPage) continue;
    AddComboItem(*this, IDC_FORMAT, format.caption, row);
  }
  QComboBox* resolution = FormatCombo(*this, IDC_RESOLUTION);
  for (const char* dpi : {"72", "96", "120", "300", "600"}) resolution->addItem(QString::fromLatin1(dpi));
  AddComboItem(*this, IDC_AREA, "MSG_SH_SEARCH_PDF_EVERYWHERE", 2);
  if (m_mode != 3) {
    AddComboItem(*this, IDC_AREA, "MSG_SH_SEARCH_PDF_FORMS_ONLY", 1);
    AddComboItem(*this, IDC_AREA, "MSG_SH_SEARCH_PDF_ANNEXES_ONLY", 0);
  }
  return Wex::CDialog::OnInitDialog();
}

int CExportImageFormatOptionsDialog::SelectedRow() const { return ComboValue(*this, IDC_FORMAT); }

// Rebuilds the quality and colour lists for the chosen row and puts them on 60 and gray, so
// earlier choices are lost. DoDataExchange therefore calls it before selecting the stored quality
// and colour.
void CExportImageFormatOptionsDialog::OnFormatChanged() {
  const int row = SelectedRow();
  if (row < 0) return;
  const int format = GetImageFormatRow(row).format;
  QComboBox* quality = FormatCombo(*this, IDC_QUALITY);
  quality->clear();
  if (format == EIF_Tif) AddComboItem(*this, IDC_QUALITY, "MSG_SH_EXPORT_IMAGE_QUALITY_BEST", 100);
  // BMP, PCX and PNG get no quality items. Their list stays empty, the selection of 60 below finds
  // nothing, and DoUpdateUI disables the box by its count.
  if (format == EIF_Tif || format == EIF_Jpg || format == EIF_J2k || format == EIF_Pdf) {
    AddComboItem(*this, IDC_QUALITY, "MSG_SH_EXPORT_IMAGE_QUALITY_HIGH", 90);
    AddComboItem(*this, IDC_QUALITY, "MSG_SH_EXPORT_IMAGE_QUALITY_NORMAL", 60);
    AddComboItem(*this, IDC_QUALITY, "MSG_SH_EXPORT_IMAGE_QUALITY_LOW", 30);
  }
  SelectComboValue(*this, IDC_QUALITY, 60);
  FormatCombo(*this, IDC_COLOUR)->clear();
  // Gray is the one mode offered for each format, so selecting it below succeeds: PCX lacks
  // colour, JPG and J2K lack black and white.
  if (format != EIF_Pcx) AddComboItem(*this, IDC_COLOUR, "MSG_SH_EXPORT_IMAGE_COLOR_TYPE_COLOR", ECM_Color);
  AddComboItem(*this, IDC_COLOUR, "MSG_SH_EXPORT_IMAGE_COLOR_TYPE_GRAY", ECM_Gray);
  if (format != EIF_Jpg && format != EIF_J2k)
    AddComboItem(*this, IDC_COLOUR, "MSG_SH_EXPORT_IMAGE_COLOR_TYPE_BW", ECM_BlackWhite);
  SelectComboValue(*this, IDC_COLOUR, ECM_Gray);
}

// Narrows the quality list for TIF and PDF, where it depends on the colour mode. Black and white
// leaves 100 alone; otherwise there are 90, 60 and 30, with 100 in front for TIF.
void CExportImageFormatOptionsDialog::OnColourChanged() {
  const int row = SelectedRow();
  if (row < 0) return;
  const int format = GetImageFormatRow(row).format;
  if (format != EIF_Tif && format != EIF_Pdf) return;
  const int kept = ComboValue(*this, IDC_QUALITY);
  const bool blackWhite = ComboValue(*this, IDC_COLOUR) == ECM_BlackWhite;
  FormatCombo(*this, IDC_QUALITY)->clear();
  if (format == EIF_Tif || blackWhite) AddComboItem(*this, IDC_QUALITY, "MSG_SH_EXPORT_IMAGE_QUALITY_BEST", 100);
  if (!blackWhite) {
    AddComboItem(*this, IDC_QUALITY, "MSG_SH_EXPORT_IMAGE_QUALITY_HIGH", 90);
    AddComboItem(*this, IDC_QUALITY, "MSG_SH_EXPORT_IMAGE_QUALITY_NORMAL", 60);
    AddComboItem(*this, IDC_QUALITY, "MSG_SH_EXPORT_IMAGE_QUALITY_LOW", 30);
  }
  // Going from gray at 60 to black and white finds no 60 and takes the first item, 100. Going back
  // on a PDF finds no 100 and takes 90; on a TIF 100 is still offered and stays.
  if (!SelectComboValue(*this, IDC_QUALITY, kept)) FormatCombo(*this, IDC_QUALITY)->setCurrentIndex(0);
}

void CExportImageFormatOptionsDialog::ShowLanguages() {
  QStringList names;
  for (const QString& name : m_languages) {
    // A name without an id is shown as it is stored, so an unknown language stays visible.
    const Linvo::TLanguageId id = LanguageIdOfEngineName(name);
    names << (name == QLatin1String("English") ? Qel::GetMessageText("MSG_SH_LANUAGE_ENGLISH").Q()
              : id                             ? Linvo::Languages::GetDisplayName(id).Q()
                                               : name);
  }
  SetDlgItemText(IDC_LANGUAGES_TEXT, names.isEmpty() ? Qel::GetMessageText("MSG_SH_TEMPLATE_DEFAULT_LANGUAGE").Q()
                                                     : names.join(QStringLiteral(", ")));
}

// Loading sets the format first, then the quality, then the colour, since the handlers rebuild
// lists that later steps select from. Validating stops after the resolution check; saving runs the
// same check before it writes.
void CExportImageFormatOptionsDialog::DoDataExchange(Wex::CDataExchange& dx) {
  if (dx.IsLoading()) {
    CheckDlgButton(IDC_SEARCHABLE, m_options->IsSearchablePdf() ? 1 : 0);
    int row = FindImageFormatRow(m_options->GetFormat(), m_options->IsPdfA());
    // TIF is multi-page and so is in the list either way, which means this fallback finds its row.
    // A stored JPG, for instance, shows as TIF when just the multi-page formats are offered.
    if (!SelectComboValue(*this, IDC_FORMAT, row)) SelectComboValue(*this, IDC_FORMAT, IFR_Tif);
    row = SelectedRow();
    OnFormatChanged();
    if (FormatCombo(*this, IDC_QUALITY)->count() > 0) {
      const int compression = m_options->GetCompression();
      // Maps the stored settings to the qualities on offer. A TIF with lossless or black-and-white
      // compression shows as 100, since saving records that choice in the compression and not in
      // the quality. A stored quality outside 30, 60, 90 and 100 becomes 60, so 75 shows as 60.
      int quality = compression == 5 ? 100 : m_options->GetQuality();
      if (GetImageFormatRow(row).format == EIF_Tif &&
          (compression == ExportTiffLossless || compression == ExportTiffBlackWhite))
        quality = 100;
      else if (quality != 30 && quality != 60 && quality != 90 && quality != 100)
        quality = 60;
      // A PDF has no 100 in its list yet, so a stored 100 falls to 60 here. If the stored colour
      // is black and white, OnColourChanged then leaves 100 as the sole item and selects it.
      if (!SelectComboValue(*this, IDC_QUALITY, quality)) SelectComboValue(*this, IDC_QUALITY, 60);
    }
    SelectComboValue(*this, IDC_COLOUR, m_options->GetColourMode());
    OnColourChanged();
    const int resolution = m_options->GetResolution();
    // A resolution of 0 means that none is fixed: the box is unchecked and 300 is shown as a
    // starting value, which is not saved unless the box gets checked.
    CheckDlgButton(IDC_FIXED_RESOLUTION, resolution != 0 ? 1 : 0);
    FormatCombo(*this, IDC_RESOLUTION)->setCurrentText(QString::number(resolution != 0 ? resolution : 300));
    m_languages.clear();
    for (const auto& name : m_options->GetRecognitionLanguages()) m_languages << name.Q();
    ShowLanguages();
    SelectComboValue(*this, IDC_AREA, m_options->GetSearchArea());
    return;
  }
  int resolution = 0;
  if (IsDlgButtonChecked(IDC_FIXED_RESOLUTION)) {
    bool ok = false;
    // Surrounding blanks are accepted, and text that is not a decimal number fails like a number
    // out of range: 72 and 1200 pass, 71 and 1201 fail.
    resolution = FormatCombo(*this, IDC_RESOLUTION)->currentText().trimmed().toInt(&ok, 10);
    if (!ok || resolution < minResolution || resolution > maxResolution)
      dx.Fail(IDC_RESOLUTION, Qel::CMessage("ERR_EN_RESOLUTION_OUT_OF_THE_RANGE", Qel::CUnicodeString("72"),
                                            Qel::CUnicodeString("1200")));
  }
  if (!dx.IsSaving()) return;
  const int row = SelectedRow();
  if (row < 0) Qel::GenerateInternalError();
  const CImageFormatRow& format = GetImageFormatRow(row);
  m_options->SetFormat(format.format);
  m_options->SetCompression(format.compression);
  const bool pdfA = row == IFR_PdfA;
  // An archival PDF always carries its text.
  m_options->SetSearchablePdf(pdfA || IsDlgButtonChecked(IDC_SEARCHABLE));
  // The PDF/A flag and the text area are written for the PDF rows alone. Other formats leave the
  // stored values in place, and FindImageFormatRow ignores the flag for them.
  if (format.format == EIF_Pdf) {
    m_options->SetPdfA(pdfA);
    // Offered EVERYWHERE only (unrecognised documents), a stored other area is saved as the one offered.
    const int area = ComboValue(*this, IDC_AREA);
    m_options->SetSearchArea(area >= 0 ? area : 2);
  }
  // A stored mode the format does not offer, such as colour on PCX, leaves nothing selected, and
  // gray is saved.
  const int colour = ComboValue(*this, IDC_COLOUR);
  m_options->SetColourMode(colour >= 0 ? colour : ECM_Gray);
  m_options->SetResolution(resolution);
  const int quality = ComboValue(*this, IDC_QUALITY);
  // TIF records black and white or quality 100 as a compression of its own and leaves the stored
  // quality untouched. Otherwise rows with compression 2 save the quality and the rest save 0: a
  // JPG at 60 saves 60, a PNG saves 0.
  if (format.format == EIF_Tif && colour == ECM_BlackWhite)
    m_options->SetCompression(ExportTiffBlackWhite);
  else if (format.format == EIF_Tif && quality == 100)
    m_options->SetCompression(ExportTiffLossless);
  else
    m_options->SetQuality(format.compression == 2 && quality > 0 ? quality : 0);
  Qel::CArray<Qel::CUnicodeString> languages;
  for (const QString& name : m_languages) languages.Add(name);
  m_options->SetRecognitionLanguages(languages);
  // The grouping follows the format and replaces whatever was stored: one file per document for
  // multi-page formats, one file per page for the others.
  m_options->SetPageGrouping(format.multiPage ? EPG_FilePerDocument : EPG_FilePerPage);
}

void CExportImageFormatOptionsDialog::DoUpdateUI() {
  const bool quality = FormatCombo(*this, IDC_QUALITY)->count() > 0;
  EnableControl(*this, IDC_QUALITY, quality);
  EnableControl(*this, IDC_QUALITY_LABEL, quality);
  EnableControl(*this, IDC_RESOLUTION, IsDlgButtonChecked(IDC_FIXED_RESOLUTION));
  const int row = SelectedRow();
  // The box is forced on for PDF/A and can be changed for plain PDF alone. Switching from PDF/A to
  // PDF leaves it checked.
  if (row == IFR_PdfA) CheckDlgButton(IDC_SEARCHABLE, 1);
  EnableControl(*this, IDC_SEARCHABLE, row == IFR_Pdf);
  const bool text = (row == IFR_Pdf || row == IFR_PdfA) && IsDlgButtonChecked(IDC_SEARCHABLE);
  for (Wex::UINT id : {IDC_LANGUAGES, IDC_LANGUAGES_TEXT, IDC_LANGUAGES_LABEL, IDC_AREA_LABEL, IDC_AREA})
    EnableControl(*this, id, text);
}

void CExportImageFormatOptionsDialog::OnOK() {
  if (!ValidateData() || !SaveData()) return;
  CloseDialog(1);
}

// The region chooser over the working set; names no language of the program has are dropped once it is used.
void CExportImageFormatOptionsDialog::OnLanguages() {
  CRegionSet set;
  for (const QString& name : m_languages)
    if (const Linvo::TLanguageId id = LanguageIdOfEngineName(name)) set.insert(id);
  if (!ChooseLocales(GetSafeHwnd(), set, true)) return;
  QList<Linvo::TLanguageId> ids(set.begin(), set.end());
  // Sorting by id gives the list one fixed order, independent of how the set is walked.
  std::sort(ids.begin(), ids.end());
  m_languages.clear();
  for (const Linvo::TLanguageId id : ids) m_languages << EngineNameOfLanguage(id);
  ShowLanguages();
}

// ---- CSelectFieldToRedactionDialog

WEX_MESSAGE_MAP(CSelectFieldToRedactionDialog, Wex::CDialog,
                {Wex::MapControl(Wex::BN_CLICKED, CSelectFieldToRedactionDialog::IDC_ADD,
                                 &CSelectFieldToRedactionDialog::OnAdd),
                 Wex::MapControl(Wex::BN_CLICKED, CSelectFieldToRedactionDialog::IDC_ADD_ALL,
                                 &CSelectFieldToRedactionDialog::OnAddAll),
                 Wex::MapControl(Wex::BN_CLICKED, CSelectFieldToRedactionDialog::IDC_REMOVE,
                                 &CSelectFieldToRedactionDialog::OnRemove),
                 Wex::MapControl(Wex::BN_CLICKED, CSelectFieldToRedactionDialog::IDC_REMOVE_ALL,
                                 &CSelectFieldToRedactionDialog::OnRemoveAll)})

namespace {

QTreeWidget* RedactionTree(const Wex::CDialog& dialog) {
  auto* tree = qobject_cast<QTreeWidget*>(dialog.GetDlgItem(CSelectFieldToRedactionDialog::IDC_TREE));
  if (!tree) Qel::GenerateInternalError();
  return tree;
}

QListWidget* RedactionList(const Wex::CDialog& dialog) {
  auto* list = qobject_cast<QListWidget*>(dialog.GetDlgItem(CSelectFieldToRedactionDialog::IDC_LIST));
  if (!list) Qel::GenerateInternalError();
  return list;
}

// A field's name with the groups and tables it lies in: "Payer.Name".
QString RedactionFullName(ITemplateNode& node) {
  QStringList names{node.GetName().Q()};
  // Climbs from the node and stops at the section, so the section's name is left out. A parent
  // chain without a section is followed to its end.
  for (auto parent = node.GetParent(); parent && parent->GetNodeType() != TNT_Section; parent = parent->GetParent())
    names.prepend(parent->GetName().Q());
  return names.join(QLatin1Char('.'));
}

}  // namespace

CSelectFieldToRedactionDialog::CSelectFieldToRedactionDialog(Wex::HWND parent, IDocumentTemplate* definition,
                                                             Qel::CArray<Qel::CPtr<IPersistentReference>>& fields)
    : Wex::CDialog("IDD_SH_SELECT_FIELDS_TO_REDACTION"), m_parent(parent), m_definition(definition), m_fields(fields) {
  if (!definition) Qel::GenerateInternalError();
}

CSelectFieldToRedactionDialog::~CSelectFieldToRedactionDialog() = default;

bool CSelectFieldToRedactionDialog::OnInitDialog() {
  // The stored references become ids before FillTree runs, because it looks each node up among
  // them to fill the list. The list therefore starts in the order of the tree, not of the stored
  // array.
  for (const auto& reference : m_fields)
    if (const auto node = Qel::QueryInterface<ITemplateNode>(reference->ResolveIn(m_definition.Get())))
      m_chosenIds.push_back(node->GetId());
  FillTree(m_definition->GetTemplateNodes().Get(), nullptr);
  QTreeWidget* tree = RedactionTree(*this);
  tree->expandAll();
  QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, [this] {
    DoUpdateUI();
    OnAdd();
  });
  QListWidget* list = RedactionList(*this);
  QObject::connect(list, &QListWidget::itemDoubleClicked, list, [this] { OnRemove(); });
  // Names too long for the list show whole in their tip.
  for (int i = 0; i < list->count(); ++i) list->item(i)->setToolTip(list->item(i)->text());
  return Wex::CDialog::OnInitDialog();
}

// Walks the nodes depth first and gives each one that is not deleted the next index in m_nodes.
// Tree and list items store that index, so m_nodes may grow but must not be reordered. Deleted
// nodes are skipped with everything below them, and a reference to one is lost on OK.
void CSelectFieldToRedactionDialog::FillTree(ITemplateNodes* nodes, void* parentItem) {
  for (int i = 0; nodes && i < nodes->GetCount(); ++i) {
    const Qel::CPtr<ITemplateNode> node = nodes->GetAt(i);
    if (node->IsDeleted()) continue;
    auto* parent = static_cast<QTreeWidgetItem*>(parentItem);
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(RedactionTree(*this));
    const int index = int(m_nodes.size());
    m_nodes.push_back(node);
    item->setText(0, node->GetName().Q());
    item->setData(0, Qt::UserRole, index);
    FillTree(node->GetChildNodes().Get(), item);
    if (std::find(m_chosenIds.begin(), m_chosenIds.end(), node->GetId()) != m_chosenIds.end()) AddToList(index);
  }
}

bool CSelectFieldToRedactionDialog::IsListed(int index) const {
  QListWidget* list = RedactionList(*this);
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->data(Qt::UserRole).toInt() == index) return true;
  return false;
}

// Fields enter the list through here alone. Duplicates and sections are refused, so callers need
// not check for them.
void CSelectFieldToRedactionDialog::AddToList(int index) {
  if (IsListed(index) || m_nodes[size_t(index)]->GetNodeType() == TNT_Section) return;
  auto* item = new QListWidgetItem(RedactionFullName(*m_nodes[size_t(index)]));
  item->setData(Qt::UserRole, index);
  item->setToolTip(item->text());
  RedactionList(*this)->addItem(item);
}

void CSelectFieldToRedactionDialog::DoUpdateUI() {
  QTreeWidgetItem* current = RedactionTree(*this)->currentItem();
  const bool field = current && m_nodes[size_t(current->data(0, Qt::UserRole).toInt())]->GetNodeType() != TNT_Section;
  if (Wex::HWND add = GetDlgItem(IDC_ADD)) add->setEnabled(field);
  if (Wex::HWND remove = GetDlgItem(IDC_REMOVE)) remove->setEnabled(!RedactionList(*this)->selectedItems().isEmpty());
}

void CSelectFieldToRedactionDialog::OnAdd() {
  if (QTreeWidgetItem* current = RedactionTree(*this)->currentItem()) AddToList(current->data(0, Qt::UserRole).toInt());
}

void CSelectFieldToRedactionDialog::OnAddAll() {
  // Clearing first puts the list back into tree order, whatever order the fields were added in.
  RedactionList(*this)->clear();
  for (size_t i = 0; i < m_nodes.size(); ++i) AddToList(int(i));
}

// Deleting a QListWidgetItem takes it out of its list, and selectedItems returns a separate list
// that stays valid meanwhile.
void CSelectFieldToRedactionDialog::OnRemove() { qDeleteAll(RedactionList(*this)->selectedItems()); }

void CSelectFieldToRedactionDialog::OnRemoveAll() { RedactionList(*this)->clear(); }

void CSelectFieldToRedactionDialog::OnOK() {
  // The new references are gathered aside, and the caller's array is replaced after the last one
  // succeeded. An empty list is accepted and clears the array.
  Qel::CArray<Qel::CPtr<IPersistentReference>> chosen;
  QListWidget* list = RedactionList(*this);
  for (int i = 0; i < list->count(); ++i) {
    const auto persistent =
        Qel::QueryInterface<IPersistentObject>(m_nodes[size_t(list->item(i)->data(Qt::UserRole).toInt())]);
    if (!persistent) Qel::GenerateInternalError();
    chosen.Add(persistent->GetReference());
  }
  m_fields = chosen;
  CloseDialog(1);
}
