/*
 * Edits fonts on two property pages: the two form fonts of document definitions, and the text and
 * font of label controls. Both pages follow the same path: LoadFromObjects merges the values of
 * the selected objects and marks those that differ as undefined, DoDataExchange moves them to and
 * from the controls, and Apply writes back only what the user changed. To tell a change from a
 * value that was merely displayed, each page remembers what it showed after loading and renews
 * that record after a successful Apply. The helpers at the top fill the face and size boxes for
 * both pages.
 */
#include "Dialogs/DefinitionPages/FormPages.h"

#include "Dialogs/Settings/MultipleSelectionExchange.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "EngineDefinitionSettings.h"

#include "QelError.h"
#include "QelMessage.h"
#include "ResourceLibrary.h"
#include "WexApp.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>

using namespace FormsController;
using namespace Wex;

namespace {

const Qel::CUnicodeString kPoints = "pt";

// Completes a bare number with the unit when its edit loses the focus.
class CUnitCompleter : public QObject {
public:
  // The edit is also the parent of the filter, so the filter is deleted together with it.
  explicit CUnitCompleter(QLineEdit* edit) : QObject(edit), m_edit(edit) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_edit && event->type() == QEvent::FocusOut) {
      const QString text = m_edit->text().trimmed();
      bool number = !text.isEmpty();
      // Only text made of digits is completed: "10" becomes "10pt", while "10pt", "10.5" and an
      // empty box stay as they are.
      for (QChar c : text) number = number && c.isDigit();
      if (number) m_edit->setText(text + kPoints.Q());
    }
    // False lets the edit still handle the event itself.
    return false;
  }

private:
  QLineEdit* m_edit;
};

// The caller passes an empty face when the selected objects disagree; then only the installed
// faces and the default one are offered. Sorting comes after the additions so that they land in
// their alphabetical places.
void FillFaces(QComboBox* combo, const QString& alsoFace) {
  if (!combo) Qel::GenerateInternalError();
  combo->clear();
  QStringList faces = InstalledFontFaces();
  // A face the definition names that this display lacks is offered too, so that it is shown and kept; so is the
  // face an unset font is shown with.
  for (const QString& face : {alsoFace, DefaultFormFontFace()})
    if (!face.isEmpty() && !faces.contains(face)) faces << face;
  faces.sort(Qt::CaseInsensitive);
  combo->addItems(faces);
}

// The face is in the list before it is shown: one the display lacks goes in at its sorted place.
void EnsureFace(QComboBox* combo, const QString& face) {
  if (!combo || face.isEmpty() || combo->findText(face, Qt::MatchExactly) >= 0) return;
  // Relies on the list being sorted without regard to case, as FillFaces leaves it. With items A,
  // C and E, the face D stops at index 2 and is inserted before E.
  int at = 0;
  while (at < combo->count() && QString::compare(combo->itemText(at), face, Qt::CaseInsensitive) < 0) ++at;
  combo->insertItem(at, face);
}

void FillSizes(QComboBox* combo) {
  if (!combo) Qel::GenerateInternalError();
  combo->clear();
  // An editable box accepts sizes outside the standard list, and it is also what gives the box the
  // line edit that the unit completer is attached to.
  combo->setEditable(true);
  for (int size : StandardFontSizes()) combo->addItem(QString::number(size) + kPoints.Q());
}

}  // namespace

QStringList InstalledFontFaces() {
  QStringList faces = QFontDatabase::families();
  faces.sort(Qt::CaseInsensitive);
  faces.removeDuplicates();
  return faces;
}

// The list is built on the first call and lives until the program ends, so the reference stays
// valid. Its sizes all lie within the range of 1 to 72 that the pages pass to the data exchange.
const std::vector<int>& StandardFontSizes() {
  static const std::vector<int> sizes = {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
  return sizes;
}

// Stands in for an unset face on display. It follows the application's font, so the same unset
// definition can show another face on another system.
QString DefaultFormFontFace() { return QApplication::font().family(); }

// ---------------------------------------------------------------------------------------------- data form

CDocumentTemplateFormPage::CDocumentTemplateFormPage()
    : CSettingsItemPage<IDocumentTemplate>("IDD_SH_PROP_DOCUMENT_TEMPLATE_FORM") {}

Qel::CPtr<Qel::IObject> CDocumentTemplateFormPage::GetEditedObject(Qel::IObject* selected) {
  auto* definition = dynamic_cast<IDocumentTemplate*>(selected);
  // Only a definition whose lock the caller already holds is edited; this page takes no lock of
  // its own before it writes.
  if (!definition || !definition->IsLockedByCaller()) return {};
  return Qel::CPtr<Qel::IObject>(selected);
}

void CDocumentTemplateFormPage::LoadFromObjects() {
  const auto& definitions = GetEditedObjects();
  if (definitions.IsEmpty()) Qel::GenerateInternalError();
  for (int f = 0; f < 2; ++f) {
    bool first = true;
    for (const auto& definition : definitions) {
      // The first definition supplies the value and each later one is compared with it: sizes 10,
      // 10 and 12 leave the size undefined. The comparison uses the stored values, before defaults
      // are filled in, so an unset face and one that names the default family count as different.
      const CFormFont font = GetDefinitionSettings(definition.Get()).formFonts[size_t(f)];
      if (first) {
        m_fonts[f] = {font.face, true, font.size, true};
        first = false;
        continue;
      }
      if (font.face != m_fonts[f].face) m_fonts[f].faceDefined = false;
      if (font.size != m_fonts[f].size) m_fonts[f].sizeDefined = false;
    }
    // An unset font is shown as the default family at 10 points; it is written only when changed.
    if (m_fonts[f].faceDefined && m_fonts[f].face.isEmpty()) m_fonts[f].face = DefaultFormFontFace();
    if (m_fonts[f].sizeDefined && m_fonts[f].size == FontSizeNotSet) m_fonts[f].size = DefaultFormFontSize;
    // Recorded after the defaults are filled in, so that an untouched default does not look like a
    // user's choice in Apply.
    m_shown[f] = m_fonts[f];
  }
}

bool CDocumentTemplateFormPage::OnInitDialog() {
  if (GetEditedObjects().IsEmpty()) Qel::GenerateInternalError();
  // The lists take in the loaded faces, so LoadFromObjects has to run before this. A face that
  // differs between the definitions is passed as empty.
  FillFaces(qobject_cast<QComboBox*>(GetDlgItem(IDC_FACE_1)), m_fonts[0].faceDefined ? m_fonts[0].face : QString());
  FillFaces(qobject_cast<QComboBox*>(GetDlgItem(IDC_FACE_2)), m_fonts[1].faceDefined ? m_fonts[1].face : QString());
  FillSizes(qobject_cast<QComboBox*>(GetDlgItem(IDC_SIZE_1)));
  FillSizes(qobject_cast<QComboBox*>(GetDlgItem(IDC_SIZE_2)));
  // The first size box completes a bare number with its unit when it is left.
  if (auto* size = qobject_cast<QComboBox*>(GetDlgItem(IDC_SIZE_1)); size && size->lineEdit())
    size->lineEdit()->installEventFilter(new CUnitCompleter(size->lineEdit()));
  return CSettingsItemPage<IDocumentTemplate>::OnInitDialog();
}

void CDocumentTemplateFormPage::DoDataExchange(CDataExchange& dx) {
  const UINT faces[] = {IDC_FACE_1, IDC_FACE_2}, sizes[] = {IDC_SIZE_1, IDC_SIZE_2};
  for (int f = 0; f < 2; ++f) {
    // The exchange works on the engine's string type, so the face passes through a local copy and
    // is stored back afterwards.
    Qel::CUnicodeString face = m_fonts[f].face;
    // The box was filled when the page came up; a face loaded later may be absent from it and is
    // added before it is shown.
    if (dx.IsLoading() && m_fonts[f].faceDefined)
      EnsureFace(qobject_cast<QComboBox*>(GetDlgItem(faces[f])), m_fonts[f].face);
    ExchangeMultiListText(dx, faces[f], face, m_fonts[f].faceDefined);
    m_fonts[f].face = face.Q();
    DDX_MultipleSelectionIntWithUnit(dx, sizes[f], m_fonts[f].size, m_fonts[f].sizeDefined, 1, 72, kPoints);
  }
}

bool CDocumentTemplateFormPage::Apply() {
  const CWaitCursor wait(Qel::GetMessageText("MSG_SH_FORM_LAYOUT_SAVE"));
  if (!ValidateData() || !SaveData()) return false;
  try {
    for (const auto& definition : GetEditedObjects()) {
      // The whole settings record is read, changed and written back, which preserves the settings
      // this page does not show.
      CDefinitionSettings settings = GetDefinitionSettings(definition.Get());
      for (int f = 0; f < 2; ++f) {
        const CFontValue& value = m_fonts[f];
        // What the page showed and the user left as it was is not written (an unset font stays unset).
        if (value.faceDefined && !(m_shown[f].faceDefined && value.face == m_shown[f].face))
          settings.formFonts[size_t(f)].face = value.face;
        // If the definitions had sizes 10 and 12 and the user enters 14, the shown size was
        // undefined and 14 goes to all of them. If the box is left alone the size stays undefined
        // and each definition keeps its own.
        if (value.sizeDefined && !(m_shown[f].sizeDefined && value.size == m_shown[f].size))
          settings.formFonts[size_t(f)].size = value.size;
      }
      SetDefinitionSettings(definition.Get(), settings);
    }
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
  // Reached only when all definitions were written. After a failure the old record remains, so the
  // next Apply offers the same changes again.
  for (int f = 0; f < 2; ++f) m_shown[f] = m_fonts[f];
  return true;
}

// ---------------------------------------------------------------------------------------------- label format

CLabelBoxControlFormatPage::CLabelBoxControlFormatPage()
    : CSettingsItemPage<IFormControl>("IDD_SH_PROP_LABEL_BOX_CONTROL_FORMAT") {}

Qel::CPtr<Qel::IObject> CLabelBoxControlFormatPage::GetEditedObject(Qel::IObject* selected) {
  // The object must be both a static text and a form control, because the page reads the text
  // through one interface and the font through the other.
  if (!dynamic_cast<IStaticTextControl*>(selected) || !dynamic_cast<IFormControl*>(selected)) return {};
  return Qel::CPtr<Qel::IObject>(selected);
}

// Changes are watched on the collection that holds the control, not on the control itself. A
// control without a parent collection is an internal error.
Qel::CPtr<Qel::IObject> CLabelBoxControlFormatPage::GetNotifySource(IFormControl* control) {
  const Qel::CPtr<IFormControls> parent = control ? control->GetParentCollection() : nullptr;
  if (!parent) Qel::GenerateInternalError();
  return Qel::CPtr<Qel::IObject>(parent.Get());
}

void CLabelBoxControlFormatPage::LoadFromObjects() {
  const auto& controls = GetEditedObjects();
  if (controls.IsEmpty()) Qel::GenerateInternalError();
  if (auto* sheet = GetSettingsDialog()) sheet->SetTitle(Qel::GetMessageText("MSG_SH_LABEL_BOX_BLOCK"));
  // Loading can happen before the page has a window, in which case OnInitDialog sets the icon.
  if (IsWindow())
    if (auto* icon = qobject_cast<QLabel*>(GetDlgItem(IDC_ICON)))
      icon->setPixmap(Res::GetResourceLibrary().LoadIcon("IDI_PM_PROPERTY_LABEL_BOX").pixmap(32, 32));
  // Several labels show the text of several in a disabled box: their texts are never edited together.
  m_text = dynamic_cast<IStaticTextControl*>(controls[0].Get())->GetText();
  m_textDefined = controls.GetSize() == 1;
  bool first = true;
  for (const auto& control : controls) {
    // As for the form fonts, the first label gives the value and any other that differs makes it
    // undefined.
    const Qel::CPtr<IFontSettings> font = control->GetStyle()->GetFont();
    const QString face = font->GetFaceName().Q();
    const int size = font->GetSize();
    if (first) {
      m_face = face;
      m_size = size;
      m_faceDefined = m_sizeDefined = true;
      first = false;
      continue;
    }
    if (face != m_face) m_faceDefined = false;
    if (size != m_size) m_sizeDefined = false;
  }
  if (m_faceDefined && m_face.isEmpty()) m_face = DefaultFormFontFace();
  if (m_sizeDefined && m_size == FontSizeNotSet) m_size = DefaultFormFontSize;
  // For labels that disagree the record holds an empty face and size 0. Since 0 is outside the
  // accepted range of 1 to 72, a size the user then enters always counts as a change.
  m_shownFace = m_faceDefined ? m_face : QString();
  m_shownSize = m_sizeDefined ? m_size : 0;
}

bool CLabelBoxControlFormatPage::OnInitDialog() {
  FillFaces(qobject_cast<QComboBox*>(GetDlgItem(IDC_FACE)), m_faceDefined ? m_face : QString());
  FillSizes(qobject_cast<QComboBox*>(GetDlgItem(IDC_SIZE)));
  if (auto* icon = qobject_cast<QLabel*>(GetDlgItem(IDC_ICON)))
    icon->setPixmap(Res::GetResourceLibrary().LoadIcon("IDI_PM_PROPERTY_LABEL_BOX").pixmap(32, 32));
  return CSettingsItemPage<IFormControl>::OnInitDialog();
}

void CLabelBoxControlFormatPage::DoDataExchange(CDataExchange& dx) {
  ExchangeMultiText(dx, IDC_TEXT, m_text, m_textDefined);
  Qel::CUnicodeString face = m_face;
  if (dx.IsLoading() && m_faceDefined) EnsureFace(qobject_cast<QComboBox*>(GetDlgItem(IDC_FACE)), m_face);
  ExchangeMultiListText(dx, IDC_FACE, face, m_faceDefined);
  m_face = face.Q();
  DDX_MultipleSelectionIntWithUnit(dx, IDC_SIZE, m_size, m_sizeDefined, 1, 72, kPoints);
}

void CLabelBoxControlFormatPage::DoUpdateUI() {
  // The text can be typed only for a single label, matching the condition under which Apply writes
  // it.
  if (HWND text = GetDlgItem(IDC_TEXT)) text->setEnabled(!IsReadOnly() && GetEditedObjects().GetSize() == 1);
}

bool CLabelBoxControlFormatPage::Apply() {
  const CWaitCursor wait(Qel::GetMessageText("MSG_SH_TEMPLATE_BLOCK_SAVE"));
  if (!ValidateData() || !SaveData()) return false;
  try {
    for (const auto& control : GetEditedObjects()) {
      auto* label = dynamic_cast<IStaticTextControl*>(control.Get());
      if (m_textDefined && GetEditedObjects().GetSize() == 1 && label->GetText() != m_text) label->SetText(m_text);
      const Qel::CPtr<IFontSettings> font = control->GetStyle()->GetFont();
      // A value is written when it differs both from what the page showed and from what this label
      // has. With labels at 10 and 12 and a choice of 12, only the first is changed. A label with
      // an unset size that the page showed as the default is left unset if the user does not touch
      // the box.
      if (m_faceDefined && m_face != m_shownFace && font->GetFaceName().Q() != m_face) font->SetFaceName(m_face);
      if (m_sizeDefined && m_size != m_shownSize && font->GetSize() != m_size) font->SetSize(m_size);
    }
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
  // The applied values become the new record, so a further Apply writes only later changes.
  m_shownFace = m_faceDefined ? m_face : QString();
  m_shownSize = m_sizeDefined ? m_size : 0;
  return true;
}
