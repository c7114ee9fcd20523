/*
 * Loads, edits and keeps the options for adding image files to a batch. Loading starts from fresh
 * options, replaces them with those of the batch type and then with the stored ones, if these were
 * last saved for the same batch type in this run. The file dialog works on duplicates of what it
 * is given; its pane changes the document choice and opens the preprocessing sheet, which again
 * edits copies. The caller reads the results through the getters and hands them back to the saving
 * function, which writes the settings and notes the batch type as their owner.
 */
#include "Dialogs/Import/AddImagesDialog.h"
#include "Dialogs/Import/ImportOptionControls.h"

#include "EngineObjects.h"

#include "Services/ShellSettings.h"
#include "QelArchive.h"
#include "QelError.h"
#include "QelFile.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "WexFileDialogPane.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace FormsController;

namespace {

// The document choice and both serialized option objects lie under this one section.
const char* const ImportOptionsSection = "Shell\\Options\\Import";
// Stored options are a few dozen bytes; anything longer in the settings file is not ours to read.
constexpr qsizetype MaxStoredImportOptionsText = 16 * 1024;

// The batch type the stored grouping and loading options were last saved for in this run; -1: none.
int64_t& SavedImportOptionsOwner() {
  // Lives as long as the process, so a new run starts at -1 and ignores option texts left in the
  // settings by an earlier one. 0 cannot serve as the empty mark, because it is a valid id here:
  // the project's own batch type.
  static int64_t owner = -1;
  return owner;
}

Qel::CSetup<bool> AddToCurrentDocumentSetting() { return {ImportOptionsSection, "AddToCurrentDocument", false}; }
Qel::CSetup<Qel::CUnicodeString> StoredImportOptionsSetting(const char* name) {
  return {ImportOptionsSection, name, Qel::CUnicodeString()};
}

// Serializes the object into memory and stores the bytes as base64, since the setting holds text.
// The cast is needed because the same non-const Serialize serves both storing and loading; here
// the archive only stores.
void WriteImportOptionsText(const Qel::IObject& options, const char* name) {
  Qel::CMemoryFile memory;
  {
    Qel::CArchive archive(&memory, Qel::CArchive::store);
    const_cast<Qel::IObject&>(options).Serialize(archive);
    // Closed before the buffer is read below, so that everything written has reached the memory
    // file.
    archive.Close();
  }
  StoredImportOptionsSetting(name).Set(Qel::CUnicodeString(QString::fromLatin1(memory.GetData().toBase64())));
}

// Reads the stored options into the object; false (the object then as it was or half read, for the caller to drop)
// when nothing sound is stored.
bool ReadImportOptionsText(Qel::IObject& options, const char* name) {
  const QString text = StoredImportOptionsSetting(name).Get().Q();
  // The limit counts base64 characters: 16384 of them decode to at most 12288 bytes. An empty text
  // means that nothing was stored.
  if (text.isEmpty() || text.size() > MaxStoredImportOptionsText) return false;
  // Decoding stops at the first invalid character instead of skipping it, so a damaged text is
  // refused as a whole.
  const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return false;
  try {
    Qel::CMemoryFile memory(*decoded);
    Qel::CArchive archive(&memory, Qel::CArchive::load);
    options.Serialize(archive);
    // Bytes left over after a complete read also count as a failure: the text then does not match
    // the object's format.
    return archive.IsAtEnd();
  } catch (const Qel::CException&) {
    return false;
  }
}

}  // namespace

// Each later source replaces the earlier one. With options saved for batch type 5, a call for type
// 7 gives type 7's own options, and a call for type 5 gives the saved ones. The document choice
// does not depend on the batch type. An id not found in the project leaves the fresh options in
// place.
void LoadImageImportOptions(int& choice, Qel::CPtr<IImageGroupingOptions>& grouping,
                            Qel::CPtr<IImageLoadingOptions>& loading, int64_t batchType, IProject* project) {
  RegisterImportOptionClasses();
  choice = AddToCurrentDocumentSetting().Get() ? AIC_CurrentDocument : AIC_NewDocuments;
  grouping = CreateImageGroupingOptions();
  loading = CreateImageLoadingOptions();
  Qel::CPtr<IBatchType> type;
  if (project && batchType == 0) {
    type = project->GetProjectProperties()->GetDefaultBatchType();
  } else if (project) {
    const Qel::CPtr<IBatchTypes> types = project->GetBatchTypes();
    // A project without a list of batch types is allowed for: the loop then does not run and no
    // type is found.
    for (int i = 0; types && i < types->GetCount(); ++i)
      if (types->GetAt(i)->GetId() == batchType) type = types->GetAt(i);
  }
  if (type) {
    grouping = type->GetImageGroupingOptions();
    loading = type->GetImageLoadingOptions();
  }
  if (SavedImportOptionsOwner() != batchType) return;
  // Each text is read into a new object that is taken only on success, so a failed read leaves the
  // batch type's options in use. The two are independent: one may come from the settings and the
  // other from the batch type.
  const Qel::CPtr<IImageGroupingOptions> storedGrouping = CreateImageGroupingOptions();
  if (ReadImportOptionsText(*storedGrouping, "GroupingOptions")) grouping = storedGrouping;
  const Qel::CPtr<IImageLoadingOptions> storedLoading = CreateImageLoadingOptions();
  if (ReadImportOptionsText(*storedLoading, "ImageLoadingOptions")) loading = storedLoading;
}

void SaveImageImportOptions(int choice, const IImageGroupingOptions& grouping, const IImageLoadingOptions& loading,
                            int64_t batchType) {
  try {
    AddToCurrentDocumentSetting().Set(choice == AIC_CurrentDocument);
    WriteImportOptionsText(grouping, "GroupingOptions");
    WriteImportOptionsText(loading, "ImageLoadingOptions");
    // Set last, so that a batch type becomes the owner only once both texts have been written.
    SavedImportOptionsOwner() = batchType;
  } catch (const Qel::CException&) {
    // Options that could not be kept are not offered: the next dialog starts from the defaults.
  }
}

void ResetSavedImportOptionsOwner(int64_t batchType) {
  // Options saved for another batch type stay on offer.
  if (SavedImportOptionsOwner() == batchType) SavedImportOptionsOwner() = -1;
}

// ---------------------------------------------------------------------------------------------- preprocessing

CImagePreprocessingDialog::CImagePreprocessingDialog(IImageLoadingOptions& loading, IImageGroupingOptions& grouping,
                                                     bool separationEnabled)
    : m_loading(loading), m_grouping(grouping), m_separationEnabled(separationEnabled) {}

int CImagePreprocessingDialog::DoModal(QWidget* parent) {
  QDialog dialog(parent);
  dialog.setObjectName("PROP_IMPORT_PROFILE_HF_PROCESSING_PAGE");
  dialog.setWindowTitle(Qel::CMessage("MSG_SH_IMAGE_PREPROCESSING_CAPTION").Q());
  auto* layout = new QVBoxLayout(&dialog);
  // The sheet edits copies; OK copies them over the pane's options.
  const Qel::CPtr<IImageLoadingOptions> loading =
      Qel::CheckedCast<IImageLoadingOptions>(Qel::DuplicateObject(m_loading));
  const Qel::CPtr<IImageGroupingOptions> grouping =
      Qel::CheckedCast<IImageGroupingOptions>(Qel::DuplicateObject(m_grouping));
  auto* controls = new CImportOptionControls(grouping.Get(), loading.Get(), &dialog);
  controls->SetSeparationEnabled(m_separationEnabled);
  layout->addWidget(controls);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  dialog.adjustSize();
  if (dialog.exec() != QDialog::Accepted) return Qel::IDCANCEL;
  // The widgets hold most of the edits until Save writes them into the copies, so it has to run
  // before the copying. Separator settings go into the grouping copy as soon as their own dialog
  // is accepted; a cancelled sheet drops them with the copy.
  controls->Save();
  Qel::CopyObject(m_loading, *loading);
  Qel::CopyObject(m_grouping, *grouping);
  return Qel::IDOK;
}

// ---------------------------------------------------------------------------------------------- file dialog

COpenImageForAddingToBatchDialog::COpenImageForAddingToBatchDialog(int choice, const IImageGroupingOptions* grouping,
                                                                   const IImageLoadingOptions* loading,
                                                                   bool canAddToCurrentDocument, Wex::HWND parent)
    : m_choice(choice), m_canAddToCurrentDocument(canAddToCurrentDocument), m_parent(parent) {
  RegisterImportOptionClasses();
  // Null options are allowed and give fresh defaults.
  m_grouping = grouping ? Qel::CheckedCast<IImageGroupingOptions>(Qel::DuplicateObject(*grouping))
                        : CreateImageGroupingOptions();
  m_loading =
      loading ? Qel::CheckedCast<IImageLoadingOptions>(Qel::DuplicateObject(*loading)) : CreateImageLoadingOptions();
}

QWidget* COpenImageForAddingToBatchDialog::MakePane(QWidget* dialog) {
  auto* pane = new QWidget(dialog);
  auto* layout = new QHBoxLayout(pane);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* current = new QRadioButton(Qel::CMessage("MSG_SH_ADD_TO_CURRENT_DOCUMENT").Q(), pane);
  auto* fresh = new QRadioButton(Qel::CMessage("MSG_SH_ADD_AS_NEW_DOCUMENTS").Q(), pane);
  current->setObjectName(CurrentDocumentRadio);
  fresh->setObjectName(NewDocumentsRadio);
  auto* group = new QButtonGroup(pane);
  // The button ids are the enum values themselves, which lets the handler below store the id as
  // the choice.
  group->addButton(current, AIC_CurrentDocument);
  group->addButton(fresh, AIC_NewDocuments);
  (m_choice == AIC_CurrentDocument ? current : fresh)->setChecked(true);
  current->setEnabled(m_canAddToCurrentDocument);
  fresh->setEnabled(m_canAddToCurrentDocument);
  // A change of choice toggles both buttons, one off and one on; only the one switched on counts.
  QObject::connect(group, &QButtonGroup::idToggled, pane, [this](int id, bool checked) {
    if (checked) m_choice = id;
  });
  auto* preprocessing = new QPushButton(Qel::CMessage("MSG_SH_IMAGE_PREPROCESSING_BUTTON").Q(), pane);
  preprocessing->setObjectName(PreprocessingButton);
  // Keeps Enter in the file dialog from pressing this button.
  preprocessing->setAutoDefault(false);
  // Separation is turned off only when both conditions hold: choice 0 with a current document
  // disables it, while choice 0 without one leaves it enabled.
  QObject::connect(preprocessing, &QPushButton::clicked, pane, [this, dialog] {
    // Pages that go into the current document are not separated into documents.
    const bool separation = !(m_canAddToCurrentDocument && m_choice == AIC_CurrentDocument);
    const Qel::CPtr<IImageLoadingOptions> loading =
        Qel::CheckedCast<IImageLoadingOptions>(Qel::DuplicateObject(*m_loading));
    const Qel::CPtr<IImageGroupingOptions> grouping =
        Qel::CheckedCast<IImageGroupingOptions>(Qel::DuplicateObject(*m_grouping));
    CImagePreprocessingDialog sheet(*loading, *grouping, separation);
    if (sheet.DoModal(dialog) != Qel::IDOK) return;
    // Copied into the existing objects, so pointers already handed out by the getters see the new
    // values. This happens when the sheet is accepted, even if the file dialog is cancelled
    // afterwards.
    Qel::CopyObject(*m_loading, *loading);
    Qel::CopyObject(*m_grouping, *grouping);
  });
  layout->addWidget(current);
  layout->addWidget(fresh);
  layout->addStretch(1);
  layout->addWidget(preprocessing);
  return pane;
}

int COpenImageForAddingToBatchDialog::DoModal() {
  QString folder = QDir::homePath();
  if (const CShellSettings* settings = CShellSettings::Instance())
    if (!settings->m_lastImagesDirectory.IsEmpty()) folder = settings->m_lastImagesDirectory.Q();
  // The pane is built by a callback because its parent, the file dialog, exists only during this
  // call.
  m_files = Wex::GetOpenFileNamesWithPane(m_parent, Qel::CMessage("MSG_SH_ADD_IMAGES_CAPTION").Q(), folder,
                                          Qel::CMessage("MSG_SH_IMAGE_FILES_FILTER").Q(),
                                          [this](QWidget* fileDialog) { return MakePane(fileDialog); });
  // An empty list is how a cancelled file dialog shows; the remembered folder then stays as it
  // was.
  if (m_files.isEmpty()) return Qel::IDCANCEL;
  if (CShellSettings* settings = CShellSettings::Instance())
    settings->m_lastImagesDirectory = QFileInfo(m_files.front()).absolutePath();
  return Qel::IDOK;
}
