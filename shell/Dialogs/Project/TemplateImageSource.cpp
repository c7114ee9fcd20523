/*
 * Gathers page images for the wizards, from a scanner or from files, and asks which kinds of
 * fields to detect on them. The constructor starts a scanner search on a pool thread; its finished
 * handler fills the source lists on the widget's own thread, and Update then brings the controls
 * in line with them. ScanImages and SetImageFiles both put their result in m_imageFiles, which
 * CheckImages and the wizards read. Scanned images lie in a temporary folder owned by the widget
 * and go with it.
 */
#include "Dialogs/Project/TemplateImageSource.h"

#include "EngineDefinitions.h"
#include "QelError.h"
#include "QelMessage.h"
#include "ScanManager.h"
#include "Scanning/ScanningDialogCallback.h"
#include "WexApp.h"
#include "WexCommonDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QVBoxLayout>
#include <algorithm>

CTemplateImageSource::CTemplateImageSource(QWidget* parent, const QString& scanFolderPrefix)
    : QWidget(parent), m_scanFolderPrefix(scanFolderPrefix) {
  m_scan = new QRadioButton(Qel::CMessage("MSG_SH_WIZ_SCAN_IMAGES").Q(), this);
  m_scan->setObjectName("1789");
  m_files = new QRadioButton(Qel::CMessage("MSG_SH_WIZ_IMAGE_FILES").Q(), this);
  m_files->setObjectName("1790");
  // The group is exclusive, so checking one button unchecks the other. That is why listening to
  // m_files alone is enough to notice either change.
  auto* group = new QButtonGroup(this);
  group->addButton(m_scan);
  group->addButton(m_files);
  m_fileList = new QLabel(this);
  m_fileList->setObjectName("1791");
  m_fileList->setWordWrap(true);
  // Plain text keeps a file name that looks like markup from being rendered as such.
  m_fileList->setTextFormat(Qt::PlainText);
  m_browse = new QPushButton(QStringLiteral("..."), this);
  m_browse->setObjectName("1792");
  m_scanState = new QLabel(this);
  m_scanState->setObjectName("scanState");
  m_scanState->setIndent(24);
  m_scanState->setWordWrap(true);
  auto* filesRow = new QHBoxLayout;
  filesRow->addWidget(m_fileList, 1);
  filesRow->addWidget(m_browse);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_scan);
  layout->addWidget(m_scanState);
  layout->addWidget(m_files);
  layout->addLayout(filesRow);
  connect(m_files, &QRadioButton::toggled, this, &CTemplateImageSource::Update);
  connect(m_browse, &QPushButton::clicked, this, &CTemplateImageSource::Browse);
  // Files are the starting choice, since no scanner is known until the search has ended.
  m_files->setChecked(true);
  StartScanSourceSearch();
  Update();
}

// Defined here because deleting the folder held by the unique_ptr needs the complete
// QTemporaryDir, which the header only declares.
CTemplateImageSource::~CTemplateImageSource() { DropScannedImages(); }

void CTemplateImageSource::StartScanSourceSearch() {
  // Looking for scanners can take seconds: it runs beside the wizard, which offers scanning when the answer comes.
  // The scan manager keeps every call into the scan library under one lock.
  Qel::CPtr<ScanManager::IScanSupport> manager;
  // A scan manager that cannot be created is no error for the user: the null manager leads to a
  // search that ends without sources.
  try {
    ScanManager::RegisterScanClasses();
    manager = Qel::CreateObject<ScanManager::IScanSupport>("Pellomar7Controller.ScanManager");
  } catch (const Qel::CException&) {
    manager = nullptr;
  }
  m_scanSearch = new QFutureWatcher<TScanSources>(this);
  // Connected before setFuture so that the end of a quick search is not missed. The handler runs
  // on the watcher's thread, so the members it fills need no lock.
  connect(m_scanSearch, &QFutureWatcher<TScanSources>::finished, this, [this] {
    const QFuture<TScanSources> future = m_scanSearch->future();
    // A search without a manager finishes with no result at all, and result() may not be asked for
    // one then.
    if (future.resultCount() > 0)
      for (const auto& [name, type] : future.result()) {
        m_scanSources << name;
        // Names and types are parallel lists; ScanImages pairs them by index, so both must grow
        // together.
        m_scanSourceTypes.push_back(type);
      }
    m_scanSearchDone = true;
    // A scanner comes first, unless the user has taken files meanwhile.
    if (!m_scanSources.isEmpty() && m_imageFiles.isEmpty()) m_scan->setChecked(true);
    Update();
    // Sent last, so that listeners find the lists and buttons settled. It is also sent when no
    // scanner was found.
    emit scanSourcesKnown();
  });
  // A QPromise can be moved but not copied; the shared pointer lets this function and the pool
  // task use the same one.
  auto promise = std::make_shared<QPromise<TScanSources>>();
  m_scanSearch->setFuture(promise->future());
  promise->start();
  if (!manager) {
    // Finishing without a result still triggers the handler, which ends the "looking for scanners"
    // state.
    promise->finish();
    return;
  }
  // The task captures the promise and the manager but not the widget, so the wizard may be closed
  // while the search is still running.
  QThreadPool::globalInstance()->start([promise, manager = std::move(manager)]() mutable {
    TScanSources found;
    try {
      for (const auto& source : manager->GetScanSources()) found.push_back({source.name.Q(), source.type});
    } catch (...) {
      found.clear();  // without sources, images come from files
    }
    // The task gives up its reference before the result is published, so the handler does not run
    // while the task still holds the manager.
    manager = nullptr;
    promise->addResult(found);
    promise->finish();
  });
}

// The check mark alone is not enough, as Update disables the button while no source is known.
bool CTemplateImageSource::IsScanChosen() const { return m_scan->isChecked() && m_scan->isEnabled(); }

// Replaces the earlier list. Folders and missing paths are dropped without a message, so the list
// can end up empty even when files were passed.
void CTemplateImageSource::SetImageFiles(const QStringList& files) {
  QStringList taken;
  for (const QString& file : files)
    if (QFileInfo(file).isFile()) taken << file;
  // Plain string order, not number order: "page10.png" comes before "page2.png".
  std::sort(taken.begin(), taken.end());
  m_imageFiles = taken;
  m_fileList->setText(taken.join("; "));
}

// Can run nested: checking m_files emits toggled, which calls this again. The inner call finds the
// button already checked, so it goes no deeper.
void CTemplateImageSource::Update() {
  if (m_scanSources.isEmpty()) {
    m_files->setChecked(true);
    m_scan->setEnabled(false);
  } else {
    m_scan->setEnabled(true);
  }
  // Three states: still searching, finished with no scanner, and finished with one. The last gives
  // an empty text, which hides the label and clears the tooltip.
  m_scanState->setText(m_scanSearchDone
                           ? (m_scanSources.isEmpty() ? Qel::GetMessageText("MSG_SH_WIZ_NO_SCANNER").Q() : QString())
                           : Qel::GetMessageText("MSG_SH_WIZ_LOOKING_FOR_SCANNERS").Q());
  m_scanState->setVisible(!m_scanState->text().isEmpty());
  m_scan->setToolTip(m_scanState->text());
  m_fileList->setEnabled(m_files->isChecked());
  m_browse->setEnabled(m_files->isChecked());
}

void CTemplateImageSource::Browse() {
  // Builds one filter with all the readable formats, for example "label|*.bmp;*.png;||".
  QString filter = Qel::CMessage("MSG_SH_WIZ_IMAGE_FILES_FILTER").Q() + "|";
  for (const QByteArray& format : QImageReader::supportedImageFormats())
    filter += "*." + QString::fromLatin1(format) + ";";
  filter += "||";
  Wex::CFileDialog dialog(true, {}, {}, Wex::OFN_HIDEREADONLY | Wex::OFN_FILEMUSTEXIST | Wex::OFN_ALLOWMULTISELECT,
                          Qel::CUnicodeString(filter), this);
  // A cancel keeps the files chosen before.
  if (dialog.DoModal() != Qel::IDOK) return;
  QStringList files;
  for (const auto& path : dialog.GetPathNames()) files << path.Q();
  SetImageFiles(files);
}

QString CTemplateImageSource::GetScanFolder() const { return m_scanFolder ? m_scanFolder->path() : QString(); }

void CTemplateImageSource::DropScannedImages() {
  // QTemporaryDir removes the folder with every image in it.
  if (m_scanFolder) m_imageFiles.clear();
  m_scanFolder.reset();
}

bool CTemplateImageSource::ScanImages() {
  DropScannedImages();
  // Files picked earlier are cleared too, so a scan that brings nothing leaves no images at all.
  m_imageFiles.clear();
  if (m_scanSources.isEmpty()) return false;
  // QTemporaryDir replaces the XXXXXX with random characters, so each scan gets a folder of its
  // own.
  m_scanFolder = std::make_unique<QTemporaryDir>(QDir::temp().filePath(m_scanFolderPrefix + "-XXXXXX"));
  if (!m_scanFolder->isValid()) {
    m_scanFolder.reset();
    return false;
  }
  QStringList scanned;
  try {
    Qel::CArray<ScanSourceRecord> sources;
    for (int i = 0; i < m_scanSources.size(); ++i)
      sources.Add({Qel::CUnicodeString(m_scanSources[i]), m_scanSourceTypes[size_t(i)], false});
    scanned = ScanImagesForTemplate(window(), sources, m_scanFolder->path());
  } catch (const Qel::CInternalError&) {
    // An internal error goes on to the caller, but the folder is removed first. Other scan errors
    // are shown as a warning, leave scanned empty and so end as a scan without images.
    DropScannedImages();
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
  if (scanned.isEmpty()) {
    DropScannedImages();
    return false;
  }
  m_imageFiles = scanned;
  return true;
}

QString CTemplateImageSource::CheckImages() const {
  // A chosen scan passes even with no images yet; only the file choice needs them here. The answer
  // is a message key, not the text to show.
  if (!IsScanChosen() && m_imageFiles.isEmpty()) return QStringLiteral("MSG_SH_EMPTY_IMAGE_PATH");
  return {};
}

namespace {

QCheckBox* FieldKindCheckBox(int id, const char* key, bool checked, QWidget* parent) {
  auto* box = new QCheckBox(Qel::CMessage(key).Q(), parent);
  box->setObjectName(QString::number(id));
  box->setChecked(checked);
  return box;
}

}  // namespace

CFieldKindsPage::CFieldKindsPage(QWidget* parent) : QWizardPage(parent) {
  setTitle(Qel::CMessage("MSG_SH_WIZ_TEMPLATE_AUTODETECT_FIELDS_PAGE_TITLE").Q());
  // Makes Finish available on this page even if the wizard has more pages after it.
  setFinalPage(true);
  // A printed form is mostly text fields: those are looked for unless the user says otherwise.
  m_text = FieldKindCheckBox(1795, "MSG_SH_WIZ_DETECT_TEXT_FIELDS", true, this);
  m_checkmarks = FieldKindCheckBox(1796, "MSG_SH_WIZ_DETECT_CHECKMARK_FIELDS", false, this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_text);
  layout->addWidget(m_checkmarks);
  layout->addStretch(1);
}

// Gives null for any other block type, so callers must check before using the box.
QCheckBox* CFieldKindsPage::Box(int kind) const {
  using namespace FormsController;
  return kind == TBT_Text ? m_text : kind == TBT_Checkmark ? m_checkmarks : nullptr;
}

// With the boxes as first set this gives TBT_Text alone; with both cleared the list is empty, and
// the page does not prevent that.
std::vector<int> CFieldKindsPage::Kinds() const {
  using namespace FormsController;
  std::vector<int> kinds;
  if (m_text->isChecked()) kinds.push_back(TBT_Text);
  if (m_checkmarks->isChecked()) kinds.push_back(TBT_Checkmark);
  return kinds;
}
