#pragma once
// The image page and the Autodetect page shared by the definition, page and section wizards.

#include <QFutureWatcher>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QWizardPage>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTemporaryDir;

// Where the page images come from: a scanner (once the search beside the wizard has found one) or image files.
// The files stay a list: a name holding "; " is one file.
class CTemplateImageSource : public QWidget {
  Q_OBJECT
public:
  // Scanned images go into a fresh temporary folder named from scanFolderPrefix.
  explicit CTemplateImageSource(QWidget* parent, const QString& scanFolderPrefix = QStringLiteral("quorvant-pages"));
  ~CTemplateImageSource() override;

  QRadioButton* ScanButton() const { return m_scan; }
  QRadioButton* FilesButton() const { return m_files; }
  QPushButton* BrowseButton() const { return m_browse; }
  bool IsScanChosen() const;
  // The chosen files, sorted; only regular files are taken.
  void SetImageFiles(const QStringList& files);
  const QStringList& GetImageFiles() const { return m_imageFiles; }
  const QStringList& GetScanSources() const { return m_scanSources; }
  bool IsScanSourceSearchDone() const { return m_scanSearchDone; }
  // Scans with a source the user chooses into a fresh folder (earlier scans go); false when no image came.
  bool ScanImages();
  // Deletes the scanned images and their folder; the file choice stays.
  void DropScannedImages();
  // The folder scanned images are kept in; empty when there is none.
  QString GetScanFolder() const;
  // The message key that keeps the page (no image chosen), or empty.
  QString CheckImages() const;

signals:
  void scanSourcesKnown();

private:
  using TScanSources = QList<std::pair<QString, int>>;
  void StartScanSourceSearch();
  void Browse();
  void Update();

  QRadioButton* m_scan = nullptr;
  QRadioButton* m_files = nullptr;
  QLabel* m_fileList = nullptr;
  QPushButton* m_browse = nullptr;
  QLabel* m_scanState = nullptr;
  QStringList m_imageFiles;
  QStringList m_scanSources;
  std::vector<int> m_scanSourceTypes;
  std::unique_ptr<QTemporaryDir> m_scanFolder;
  QString m_scanFolderPrefix;
  QFutureWatcher<TScanSources>* m_scanSearch = nullptr;
  bool m_scanSearchDone = false;
};

// Which kinds of fields to look for on the new pages: text fields and check boxes, check boxes only at first.
class CFieldKindsPage : public QWizardPage {
public:
  explicit CFieldKindsPage(QWidget* parent);
  // The box of a block type (TBT_Text, TBT_Checkmark), or null.
  QCheckBox* Box(int kind) const;
  // The block types chosen, text before check boxes.
  std::vector<int> Kinds() const;

private:
  QCheckBox* m_text = nullptr;
  QCheckBox* m_checkmarks = nullptr;
};
