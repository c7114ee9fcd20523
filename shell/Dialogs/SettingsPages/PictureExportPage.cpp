/*
 * Edits the export settings of one or more picture fields through a single set of controls.
 * LoadFromObjects takes the first field's settings into m_values and clears flags for values, such
 * as the format or the template, on which another field differs. DoDataExchange carries values and
 * flags to the controls and back, and Apply lays the decided values over each field's own
 * settings. The format decides which colours and qualities are offered, and within TIF the colour
 * narrows the qualities again, so the lists are always filled in that order. The file name
 * template takes another way: the naming dialog's result goes straight into m_values and waits
 * there for Apply.
 */
#include "Dialogs/SettingsPages/PictureExportPage.h"

#include "Dialogs/Export/PictureFileNamingDialog.h"
#include "Dialogs/Settings/RecognitionPageTemplates.h"
#include "EngineFieldSettings.h"
#include "EngineObjects.h"
#include "ExportOptions.h"
#include "QelError.h"
#include "QelMessage.h"
#include "WexApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

using namespace FormsController;
using namespace Wex;

namespace {

inline constexpr const char* PictureExportPageName = "Pellomar.Shell.PictureFieldExportPageName";
// An index into PictureExportFormats and also the item data of the format list, so the TIF entry
// has to stay first in that table.
constexpr int PictureTifRow = 0;
constexpr int PictureBlackWhite = 0, PictureGrey = 1;
constexpr int PictureQualityBest = 100, PictureQualityNormal = 60;
// Despite its name, code 2 is also the compression of the JPG and J2K rows. Saving relies on this:
// a quality is kept only with code 2 or with the two special TIF codes, and is otherwise stored as
// 0.
constexpr int PictureTifJpeg = 2, PictureTifLossless = 6, PictureTifBlackWhite = 7, PictureNoCompression = 5;

// A control that is absent or is no combo box raises an internal error here, so callers use the
// result without a check.
QComboBox* PictureCombo(const CDialog& page, UINT id) {
  auto* combo = qobject_cast<QComboBox*>(page.GetDlgItem(id));
  if (!combo) Qel::GenerateInternalError();
  return combo;
}

// Selects the entry that stands for differing values, adding it at the end only if it is not there
// yet, so repeated loads make no duplicates. Saving takes item data below zero as undecided, which
// relies on MultipleSelectionItemData being negative.
void AddMultipleEntry(QComboBox* combo) {
  if (combo->findData(int(MultipleSelectionItemData)) < 0)
    combo->addItem(Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION).Q(), int(MultipleSelectionItemData));
  combo->setCurrentIndex(combo->findData(int(MultipleSelectionItemData)));
}

void RemoveMultipleEntry(QComboBox* combo) {
  const int at = combo->findData(int(MultipleSelectionItemData));
  if (at >= 0) combo->removeItem(at);
}

QString ColourText(int colour) {
  switch (colour) {
  case 2:
    return Qel::GetMessageText("MSG_SH_EXPORT_IMAGE_COLOR_TYPE_COLOR").Q();
  case 1:
    return Qel::GetMessageText("MSG_SH_EXPORT_IMAGE_COLOR_TYPE_GRAY").Q();
  default:
    return Qel::GetMessageText("MSG_SH_EXPORT_IMAGE_COLOR_TYPE_BW").Q();
  }
}

// The last case covers 30 and also every value outside the list, so a new quality needs its own
// case here or it will be labelled as low.
QString QualityText(int quality) {
  switch (quality) {
  case 100:
    return Qel::GetMessageText("MSG_SH_EXPORT_IMAGE_QUALITY_BEST").Q();
  case 90:
    return Qel::GetMessageText("MSG_SH_EXPORT_IMAGE_QUALITY_HIGH").Q();
  case 60:
    return Qel::GetMessageText("MSG_SH_EXPORT_IMAGE_QUALITY_NORMAL").Q();
  default:
    return Qel::GetMessageText("MSG_SH_EXPORT_IMAGE_QUALITY_LOW").Q();
  }
}

// Turns a stored format code into its row. An unknown code raises an internal error instead of
// being shown as some other format.
int FormatRowOf(int code) {
  const auto& formats = PictureExportFormats();
  for (size_t i = 0; i < formats.size(); ++i)
    if (formats[i].code == code) return int(i);
  Qel::GenerateInternalError();
}

// Splitting and joining both take the last character of this text as the closing one and all
// before it as the opening, so the two must keep using the same text.
QString PictureIndexTagText() { return Qel::GetMessageText("MSG_EN_DEFAULT_INDEX_VALUE").Q(); }

// The first field of the definition, section by section and depth first, that names exported files and bears the
// name; none when there is none.
Qel::CPtr<ITemplateNode> FindNamingFieldByName(ITemplateNodes* nodes, const QString& name) {
  // The test of nodes ends the recursion at a node without a child collection.
  for (int i = 0; nodes && i < nodes->GetCount(); ++i) {
    const Qel::CPtr<ITemplateNode> node = nodes->GetAt(i);
    // A section is never a match itself, but its children are searched. A node that has the name
    // without the file naming option does not end the search either: its children and the nodes
    // after it are still tried.
    if (node->GetType() != TNT_Section && node->GetName().Q() == name)
      if (const Qel::CPtr<ITemplateNodeSettings> settings = GetTemplateNodeSettings(node.Get()))
        if (settings->GetSingleValueTextOption()) return node;
    if (Qel::CPtr<ITemplateNode> below = FindNamingFieldByName(node->GetChildNodes().Get(), name)) return below;
  }
  return {};
}

}  // namespace

// The position in this table is the row number used as item data in the format list, so
// SelectedData(IDC_FORMAT) can index it directly. An empty quality list means there is nothing to
// choose: the combo box stays empty and disabled, and saving stores quality 0. Each colour list
// holds grey and each filled quality list holds 60, because FillForFormat selects these two as
// defaults.
const std::vector<CPictureExportFormat>& PictureExportFormats() {
  static const std::vector<CPictureExportFormat> formats = {
      {EIF_Tif, "MSG_SH_EXPORT_IMAGE_FORMAT_TIF", 2, {2, 1, 0}, {100, 90, 60, 30}},
      {EIF_Jpg, "MSG_SH_EXPORT_IMAGE_FORMAT_JPG", 2, {2, 1}, {90, 60, 30}},
      {EIF_Bmp, "MSG_SH_EXPORT_IMAGE_FORMAT_BMP", 5, {2, 1, 0}, {}},
      {EIF_J2k, "MSG_SH_EXPORT_IMAGE_FORMAT_J2K", 2, {2, 1}, {90, 60, 30}},
      {EIF_Pcx, "MSG_SH_EXPORT_IMAGE_FORMAT_PCX", 3, {1, 0}, {}},
      {EIF_Png, "MSG_SH_EXPORT_IMAGE_FORMAT_PNG", 4, {2, 1, 0}, {}},
  };
  return formats;
}

// Each early return hands back the stored text unchanged with tagFound false. If the tag text were
// <Index>, the stored "A<Index:X;Y>" would give the parameters ":X;Y", the bare template
// "A<Index>" and the names X and Y. A tag already bare is found too, with no names.
CPictureIndexTag SplitPictureIndexTag(const QString& stored) {
  CPictureIndexTag result{false, stored, {}};
  const QString tag = PictureIndexTagText();
  // The tag needs at least one opening and one closing character; with a single character the
  // opening would be empty and match at the start of any text.
  if (tag.size() < 2) return result;
  const QString opening = tag.left(tag.size() - 1);
  const QChar closing = tag.back();
  const int at = stored.indexOf(opening);
  if (at < 0) return result;
  const int from = at + int(opening.size());
  const int close = stored.indexOf(closing, from);
  if (close < 0) return result;
  const QString parameters = stored.mid(from, close - from);
  QStringList names;
  if (!parameters.isEmpty()) {
    // Anything but a colon right after the opening means that the match was only the beginning of
    // some other text.
    if (!parameters.startsWith(u':')) return result;
    for (const QString& name : parameters.mid(1).split(u';'))
      if (!name.isEmpty()) names << name;
    if (names.isEmpty()) return result;
  }
  result.tagFound = true;
  result.bareTemplate = stored.left(at) + tag + stored.mid(close + 1);
  result.names = names;
  return result;
}

// The reverse of SplitPictureIndexTag: with <Index> as the tag text, "A<Index>" and the names X
// and Y give "A<Index:X;Y>". When the template holds no bare tag, the names have no place in it
// and are dropped.
QString JoinPictureIndexTag(const QString& bareTemplate, const QStringList& names) {
  const QString tag = PictureIndexTagText();
  if (tag.size() < 2 || !bareTemplate.contains(tag)) return bareTemplate;
  QString result = bareTemplate;
  return result.replace(tag, tag.left(tag.size() - 1) + u':' + names.join(u';') + tag.back());
}

// Can be called repeatedly, since a name that is already registered is left alone.
void RegisterPictureFieldExportPage() {
  if (!Qel::IsRegisteredClassName(PictureExportPageName))
    Qel::RegisterCreateObjectFunction(PictureExportPageName,
                                      [] { return static_cast<Qel::IObject*>(new CPictureFieldExportPage); });
}

// Format and colour have handlers because choosing either one refills other lists.
WEX_MESSAGE_MAP(
    CPictureFieldExportPage, CSettingsItemPage<ITemplateNode>,
    {MapControl(CBN_SELCHANGE, CPictureFieldExportPage::IDC_FORMAT, &CPictureFieldExportPage::OnFormatChosen),
     MapControl(CBN_SELCHANGE, CPictureFieldExportPage::IDC_COLOUR, &CPictureFieldExportPage::OnColourChosen),
     MapControl(BN_CLICKED, CPictureFieldExportPage::IDC_FILE_NAMING, &CPictureFieldExportPage::OnFileNaming)})

CPictureFieldExportPage::CPictureFieldExportPage() : CSettingsItemPage<ITemplateNode>("IDD_SH_PROP_PICTURE_EXPORT") {
  // What the page shows until it loads.
  m_values.format = EIF_Tif;
  m_values.colourType = PictureBlackWhite;
  m_values.compression = PictureNoCompression;
  m_values.quality = PictureQualityBest;
  m_values.resolution = 300;
}

// An empty result means that the selected object does not lead to a picture field.
Qel::CPtr<Qel::IObject> CPictureFieldExportPage::GetEditedObject(Qel::IObject* selected) {
  const Qel::CPtr<ITemplateNode> field = FieldOfSelectedObject(selected);
  if (!field || field->GetType() != TNT_Picture) return {};
  return Qel::CPtr<Qel::IObject>(field.Get());
}

Qel::CPtr<Qel::IObject> CPictureFieldExportPage::GetNotifySource(ITemplateNode* field) {
  return FieldNotifySource(field);
}

// Loading finds the format by its item data, so the list must be filled before the first load; the
// base class is called last. The data is the row and not the format code, which is why FormatRowOf
// is needed when loading.
bool CPictureFieldExportPage::OnInitDialog() {
  QComboBox* formats = PictureCombo(*this, IDC_FORMAT);
  for (size_t row = 0; row < PictureExportFormats().size(); ++row)
    formats->addItem(Qel::GetMessageText(PictureExportFormats()[row].textKey).Q(), int(row));
  QComboBox* resolutions = PictureCombo(*this, IDC_RESOLUTION);
  resolutions->addItems({"72", "96", "120", "300", "600"});
  if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(IDC_CHANGE_RESOLUTION))) box->setTristate(false);
  return CSettingsItemPage<ITemplateNode>::OnInitDialog();
}

void CPictureFieldExportPage::LoadFromObjects() {
  const auto& fields = GetEditedObjects();
  if (fields.IsEmpty()) Qel::GenerateInternalError();
  m_values = GetPictureExportSettings(fields[0].Get());
  m_formatDefined = m_colourDefined = m_compressionDefined = m_qualityDefined = true;
  // A resolution of 0 stands for "do not change it", so the check box has no stored value of its
  // own and is derived from the number.
  m_changeResolution = m_values.resolution > 0;
  m_changeDefined = m_resolutionDefined = m_templateDefined = true;
  for (int i = 1; i < fields.GetSize(); ++i) {
    const CPictureExportSettings other = GetPictureExportSettings(fields[i].Get());
    if (other.format != m_values.format) m_formatDefined = false;
    if (other.colourType != m_values.colourType) m_colourDefined = false;
    if (other.compression != m_values.compression) m_compressionDefined = false;
    if (other.quality != m_values.quality) m_qualityDefined = false;
    if (m_resolutionDefined && other.resolution != m_values.resolution) {
      m_resolutionDefined = false;
      if ((other.resolution > 0) != (m_values.resolution > 0)) m_changeDefined = false;
    }
    if (other.fileNameTemplate != m_values.fileNameTemplate) m_templateDefined = false;
  }
}

// An empty list or one without a selection reads the same as the multiple selection entry. Callers
// that must tell an empty list apart have to ask for its count first.
int CPictureFieldExportPage::SelectedData(UINT id) const {
  const QComboBox* combo = PictureCombo(*this, id);
  return combo->currentIndex() < 0 ? int(MultipleSelectionItemData) : combo->currentData().toInt();
}

// A negative row, used while the format is undecided, leaves both lists empty, and DoUpdateUI then
// disables them.
void CPictureFieldExportPage::FillForFormat(int row) {
  QComboBox* qualities = PictureCombo(*this, IDC_QUALITY);
  QComboBox* colours = PictureCombo(*this, IDC_COLOUR);
  qualities->clear();
  colours->clear();
  if (row < 0) return;
  const CPictureExportFormat& format = PictureExportFormats().at(size_t(row));
  for (int quality : format.qualities) qualities->addItem(QualityText(quality), quality);
  // For a format without qualities findData returns -1, which simply leaves nothing selected.
  qualities->setCurrentIndex(qualities->findData(PictureQualityNormal));
  for (int colour : format.colours) colours->addItem(ColourText(colour), colour);
  colours->setCurrentIndex(colours->findData(PictureGrey));
}

// Refills the quality list to suit the selected colour and keeps the previous quality if it is
// still offered. Going from grey with 60 to black-and-white leaves only 100, so 100 is selected;
// going back to grey finds 100 in the full list and stays there. Other formats are left untouched.
void CPictureFieldExportPage::ApplyTifColourRule() {
  if (SelectedData(IDC_FORMAT) != PictureTifRow) return;
  QComboBox* qualities = PictureCombo(*this, IDC_QUALITY);
  // With nothing selected, -2 serves as a value that no offered quality has, so the lookup below
  // fails and the first entry is taken.
  const int before = qualities->currentIndex() >= 0 ? qualities->currentData().toInt() : -2;
  const int colour = SelectedData(IDC_COLOUR);
  qualities->clear();
  if (colour == int(MultipleSelectionItemData)) return;
  // Black-and-white TIF pages are written losslessly: the best quality is all there is.
  const std::vector<int> offered = colour == PictureBlackWhite ? std::vector<int>{PictureQualityBest}
                                                               : PictureExportFormats()[PictureTifRow].qualities;
  for (int quality : offered) qualities->addItem(QualityText(quality), quality);
  const int again = qualities->findData(before);
  qualities->setCurrentIndex(again >= 0 ? again : 0);
}

void CPictureFieldExportPage::OnFormatChosen() {
  const int row = SelectedData(IDC_FORMAT);
  // Once a real format is picked the fields are going to share it, so the entry for differing
  // values goes away and cannot be chosen again.
  if (row != int(MultipleSelectionItemData)) RemoveMultipleEntry(PictureCombo(*this, IDC_FORMAT));
  FillForFormat(SelectedData(IDC_FORMAT));
  // Has to follow FillForFormat, because it reads the colour that was just selected there.
  ApplyTifColourRule();
  SetModified(true);
  UpdateControls();
}

void CPictureFieldExportPage::OnColourChosen() {
  ApplyTifColourRule();
  SetModified(true);
  UpdateControls();
}

// Loading fills the controls and returns early. The other passes share the range check of the
// resolution, and only a saving pass goes on to change m_values and the flags.
void CPictureFieldExportPage::DoDataExchange(CDataExchange& dx) {
  QComboBox* formats = PictureCombo(*this, IDC_FORMAT);
  QComboBox* qualities = PictureCombo(*this, IDC_QUALITY);
  QComboBox* colours = PictureCombo(*this, IDC_COLOUR);
  QComboBox* resolution = PictureCombo(*this, IDC_RESOLUTION);
  auto* change = qobject_cast<QCheckBox*>(GetDlgItem(IDC_CHANGE_RESOLUTION));
  if (!change) Qel::GenerateInternalError();
  const bool tif = m_values.format == EIF_Tif;
  if (dx.IsLoading()) {
    if (m_formatDefined) {
      RemoveMultipleEntry(formats);
      formats->setCurrentIndex(formats->findData(FormatRowOf(m_values.format)));
    } else {
      AddMultipleEntry(formats);
    }
    FillForFormat(m_formatDefined ? FormatRowOf(m_values.format) : -1);
    if (m_formatDefined) {
      // Must come after FillForFormat, which resets the colour to grey. A stored colour that the
      // format does not offer keeps that default: a JPG field with colour 0 finds only 2 and 1 in
      // the list, shows grey, and is saved as grey.
      const int at = colours->findData(m_values.colourType);
      if (!m_colourDefined)
        AddMultipleEntry(colours);
      else if (at >= 0)
        colours->setCurrentIndex(at);
      // The rule reads the colour from its combo box, so it runs only after the colour has been
      // selected.
      ApplyTifColourRule();
    }
    if (qualities->count() > 0) {
      // The quality shown depends on the quality and the compression together, so a difference in
      // either one makes it undecided.
      if (!m_qualityDefined || !m_compressionDefined) {
        AddMultipleEntry(qualities);
      } else {
        int shown = m_values.quality;
        // Lossless and uncompressed settings are shown as best, whatever quality is stored: TIF
        // with compression 6 and quality 30 shows 100. With compression 2 a value outside the
        // list, such as 75, shows as 60. If the result is not offered, as 100 is not for JPG, the
        // selection made earlier stays.
        if (m_values.compression == PictureNoCompression ||
            (tif && (m_values.compression == PictureTifLossless || m_values.compression == PictureTifBlackWhite)))
          shown = PictureQualityBest;
        else if (shown != 30 && shown != 60 && shown != 90 && shown != 100)
          shown = PictureQualityNormal;
        const int at = qualities->findData(shown);
        if (at >= 0) qualities->setCurrentIndex(at);
      }
    }
    SetDlgItemText(IDC_FILE_NAME, m_templateDefined ? Qel::CUnicodeString(m_values.fileNameTemplate)
                                                    : Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION));
    // The third state is available only while the box is undecided, so a user cannot click a
    // decided box back into it.
    change->setTristate(!m_changeDefined);
    change->setCheckState(!m_changeDefined ? Qt::PartiallyChecked : m_changeResolution ? Qt::Checked : Qt::Unchecked);
    // The box off shows 300 as a suggestion in the disabled control. The box on shows the common
    // resolution, or nothing when the fields have different ones; an undecided box shows nothing.
    resolution->setEditText(m_changeDefined && m_changeResolution
                                ? (m_resolutionDefined ? QString::number(m_values.resolution) : QString())
                            : m_changeDefined ? QStringLiteral("300")
                                              : QString());
    return;
  }
  const QString typed = resolution->currentText().trimmed();
  // An undecided box counts as changing, because a number typed beside it is applied to some of
  // the fields and must be in range.
  const bool changing = change->checkState() != Qt::Unchecked;
  int typedResolution = 0;
  // Empty text is accepted, since it means that each field keeps the resolution it has.
  if (changing && !typed.isEmpty()) {
    bool ok = false;
    typedResolution = typed.toInt(&ok);
    if (!ok || typedResolution < MinPictureExportResolution || typedResolution > MaxPictureExportResolution)
      dx.Fail(IDC_RESOLUTION,
              Qel::CMessage("ERR_EN_RESOLUTION_OUT_OF_THE_RANGE", QString::number(MinPictureExportResolution),
                            QString::number(MaxPictureExportResolution)));
  }
  if (!dx.IsSaving()) return;
  const int row = SelectedData(IDC_FORMAT);
  // While the format is undecided this whole block is skipped, and colour, compression and quality
  // keep the values and flags they had.
  if (row >= 0) {
    const CPictureExportFormat& format = PictureExportFormats().at(size_t(row));
    m_formatDefined = true;
    m_values.format = format.code;
    const int colour = SelectedData(IDC_COLOUR);
    m_colourDefined = colour >= 0;
    if (m_colourDefined) m_values.colourType = colour;
    m_compressionDefined = true;
    m_values.compression = format.compression;
    // BMP, PCX and PNG have an empty quality list, for which SelectedData would report an
    // undecided value; 0 is taken instead.
    const int quality = qualities->count() > 0 ? SelectedData(IDC_QUALITY) : 0;
    m_qualityDefined = quality >= 0;
    if (m_qualityDefined) m_values.quality = quality;
    // Black-and-white is tested first because its only quality is 100 and would otherwise match
    // the lossless case. TIF in black-and-white gets code 7, TIF in grey with 100 gets 6, TIF in
    // grey with 60 keeps 2 and the 60, and PNG keeps 4 with quality 0.
    if (format.code == EIF_Tif && m_colourDefined && m_values.colourType == PictureBlackWhite)
      m_values.compression = PictureTifBlackWhite;
    else if (format.code == EIF_Tif && m_qualityDefined && m_values.quality == PictureQualityBest)
      m_values.compression = PictureTifLossless;
    else if (m_qualityDefined && m_values.compression != PictureTifJpeg)
      m_values.quality = 0;
  }
  m_changeDefined = change->checkState() != Qt::PartiallyChecked;
  if (m_changeDefined && !changing) {
    m_changeResolution = false;
    m_values.resolution = 0;
    m_resolutionDefined = true;
  } else {
    // An undecided box leaves m_changeResolution alone; Apply looks at m_changeDefined before
    // using it.
    if (m_changeDefined) m_changeResolution = true;
    m_resolutionDefined = !typed.isEmpty();
    if (m_resolutionDefined) m_values.resolution = typedResolution;
  }
}

void CPictureFieldExportPage::DoUpdateUI() {
  CSettingsItemPage<ITemplateNode>::DoUpdateUI();
  const bool editable = !IsReadOnly();
  PictureCombo(*this, IDC_QUALITY)->setEnabled(editable && PictureCombo(*this, IDC_QUALITY)->count() > 0);
  PictureCombo(*this, IDC_COLOUR)->setEnabled(editable && PictureCombo(*this, IDC_COLOUR)->count() > 0);
  const auto* change = qobject_cast<QCheckBox*>(GetDlgItem(IDC_CHANGE_RESOLUTION));
  // The resolution stays editable beside an undecided box, so that the fields which already change
  // theirs can be given a new one.
  PictureCombo(*this, IDC_RESOLUTION)->setEnabled(editable && change && change->checkState() != Qt::Unchecked);
  if (HWND naming = GetDlgItem(IDC_FILE_NAMING)) naming->setEnabled(editable);
}

// Turns the names in the stored tag into references to fields, which is the form the naming
// options hold. With differing templates the dialog opens on the options as they were created.
Qel::CPtr<IFileNamingOptions> CPictureFieldExportPage::MakeFileNaming() const {
  Qel::CPtr<IFileNamingOptions> naming = Qel::CreateObject<IFileNamingOptions>("Pellomar7Controller.FileNamingOptions");
  if (!naming) Qel::GenerateInternalError();
  if (!m_templateDefined) return naming;
  // Emptied first, because a template without a tag returns below without setting any index
  // fields.
  naming->SetIndexFields({});
  const CPictureIndexTag tag = SplitPictureIndexTag(m_values.fileNameTemplate);
  naming->SetTemplate(tag.bareTemplate);
  if (!tag.tagFound) return naming;
  const Qel::CPtr<IDocumentTemplate> definition = GetEditedObjects()[0]->GetDocumentTemplate();
  Qel::CArray<Qel::CPtr<IPersistentReference>> references;
  // A name that no longer leads to a suitable field is skipped. It disappears from the stored
  // template only if the user confirms the dialog, as TakeFileNaming rebuilds the tag from the
  // references.
  for (const QString& name : tag.names)
    if (const Qel::CPtr<ITemplateNode> field = FindNamingFieldByName(definition->GetTemplateNodes().Get(), name)) {
      auto* persistent = dynamic_cast<IPersistentObject*>(field.Get());
      if (!persistent) Qel::GenerateInternalError();
      references.Add(persistent->GetReference());
    }
  naming->SetIndexFields(references);
  return naming;
}

// The way back from MakeFileNaming: references become the current names of their fields, in the
// order of the dialog, and are written into the tag.
void CPictureFieldExportPage::TakeFileNaming(IFileNamingOptions& naming) {
  const Qel::CPtr<IDocumentTemplate> definition = GetEditedObjects()[0]->GetDocumentTemplate();
  QStringList names;
  for (const auto& reference : naming.GetIndexFields()) {
    if (!reference) continue;
    try {
      if (const Qel::CPtr<Qel::IObject> found = reference->ResolveIn(definition.Get()))
        if (auto* field = dynamic_cast<ITemplateNode*>(found.Get())) names << field->GetName().Q();
    } catch (const Qel::CInternalError&) {
      // Internal errors are passed on; only other engine exceptions are taken to mean that the
      // field is gone.
      throw;
    } catch (const Qel::CException&) {
      // A field gone since: its name leaves the tag.
    }
  }
  m_values.fileNameTemplate = JoinPictureIndexTag(naming.GetTemplate().Q(), names);
  // From here on Apply gives this template to every edited field, even if their templates differed
  // before.
  m_templateDefined = true;
  // The text is set directly because saving never reads this control; m_values holds the template.
  SetDlgItemText(IDC_FILE_NAME, m_values.fileNameTemplate);
  SetModified(true);
}

void CPictureFieldExportPage::OnFileNaming() {
  if (GetEditedObjects().IsEmpty() || IsReadOnly()) return;
  // The dialog gets an object made for this call, so cancelling it leaves the page's template as
  // it was.
  const Qel::CPtr<IFileNamingOptions> naming = MakeFileNaming();
  CFileNamingDialog dialog(naming.Get(), GetEditedObjects()[0]->GetDocumentTemplate().Get(), GetSafeHwnd());
  if (dialog.DoModal() != Qel::IDOK) return;
  TakeFileNaming(*dialog.GetNaming());
}

bool CPictureFieldExportPage::Apply() {
  const auto& fields = GetEditedObjects();
  if (fields.IsEmpty() || IsReadOnly()) return true;
  const CWaitCursor wait(Qel::GetMessageText("MSG_SH_TEMPLATE_BLOCK_SAVE"));
  // SaveData brings the controls into m_values and the flags, so it has to succeed before any
  // field is written.
  if (!ValidateData() || !SaveData()) return false;
  try {
    for (const Qel::CPtr<ITemplateNode>& field : fields) {
      // Starts from the field's present settings, so that whatever is undecided is written back
      // just as that field had it.
      CPictureExportSettings settings = GetPictureExportSettings(field.Get());
      if (m_formatDefined) settings.format = m_values.format;
      if (m_colourDefined) settings.colourType = m_values.colourType;
      if (m_compressionDefined) settings.compression = m_values.compression;
      if (m_qualityDefined) settings.quality = m_values.quality;
      // For fields at 300 and 0, an undecided box with 600 typed gives 600 and 0, while a cleared
      // box sets both to 0.
      if (m_changeDefined && !m_changeResolution)
        settings.resolution = 0;
      else if (m_resolutionDefined && (m_changeDefined || settings.resolution > 0))
        // An undecided box changes only the fields that change their resolution already.
        settings.resolution = m_values.resolution;
      if (m_templateDefined) settings.fileNameTemplate = m_values.fileNameTemplate;
      SetPictureExportSettings(field.Get(), settings);
    }
    return true;
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
}
