#pragma once
// Writing exported field values and page images to files. Every file is written beside its target under a
// temporary name and renamed over the target only when it is complete: an export that fails leaves neither a
// partial file nor a changed older one.

#include "ExportOptions.h"
#include "ImageFileFormats.h"
#include "ImageTypes.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace Export {

// What a cell holds when the file writes values in its own types (format option 27): the cell's text is then a
// date as "yyyy-MM-dd", a number in plain decimal with a point ("-1234.5"), a check mark as "true" or "false" (empty:
// no value); a value that makes no valid date or number is Text, as it stands.
enum class ECellKind { Empty, Text, Date, Number, Logical };

// The rows an export writes: one per document (or one per table row, format option 11), one value per column.
class IExportRowSource {
public:
  virtual ~IExportRowSource() = default;
  virtual QStringList GetColumns() const = 0;
  virtual int GetRowCount() const = 0;
  // As many values as there are columns.
  virtual QStringList GetRow(int index) const = 0;
  // The kinds of the row's values, as many as there are columns; none: every value is text.
  virtual std::vector<ECellKind> GetKinds(int) const { return {}; }
};

// Writes the rows in the options' data-file format and encoding to the path (its extension as given),
// following the options' existing-file action. With format option 27 a DBF file gives each column whose values
// are all dates, numbers or check marks (or empty) the field type D, N or L; any other column stays C. Adding to
// a DBF file there keeps its fields' types (C, D, N, L): a value that does not fit its field is refused by column
// and record, and nothing is written. Answers the path actually written (another one with the suffix
// action when the path is taken). Formats this platform cannot write are refused before anything is written.
QString WriteDataFile(const FormsController::IFileExportOptions& options, const IExportRowSource& rows,
                      const QString& path);
// The whole content the rows make in the options' format: with `append` the rows follow those of the file
// `existing` (read, and checked as WriteDataFile checks it; none there: a new file), else a new file's content.
QByteArray DataFileContent(const FormsController::IFileExportOptions& options, const IExportRowSource& rows,
                           const QString& existing, bool append);
// Writes the content to a new file at the path (never over one there, never through a link) and syncs it.
void WriteNewFile(const QString& path, const QByteArray& content);

// What an export whose options say to ask does with an output file that is there already: the answer of the
// innermost question scope open on the calling thread (a foreground run's, which asks the user), by number:
// 0 writes over it, 1 leaves it and its documents unwritten, 2 keeps it and writes the new file under a
// numbered name, 3 cancels the run (nothing written, nothing marked). With no scope open no one can answer (a run in
// the background): the file is kept and the new one numbered, so nothing is lost.
enum TExistingFileAnswer { EFX_Replace = 0, EFX_Skip = 1, EFX_KeepBoth = 2, EFX_Cancel = 3 };
class CExistingFileQuestionScope {
public:
  explicit CExistingFileQuestionScope(std::function<int(const QString& path)> ask);
  ~CExistingFileQuestionScope();
  CExistingFileQuestionScope(const CExistingFileQuestionScope&) = delete;
  CExistingFileQuestionScope& operator=(const CExistingFileQuestionScope&) = delete;

private:
  std::function<int(const QString&)> m_ask;
  CExistingFileQuestionScope* m_outer;
  friend int AskExistingFile(const QString& path);
};
// The answer for the file at path (TExistingFileAnswer); cancelling raises the run's cancel error instead.
int AskExistingFile(const QString& path);

// Files of one export written whole beside their targets under temporary names, put in place together. Each
// temporary is synced to disk, every target it replaces is kept under a link of its own, then every temporary is
// renamed over its target and the folders from each target's up to the root are synced: after
// that every target holds its new content durably. When any step fails, every target is put back as it was (a
// replaced one from its link, a new one removed, and their folders synced again) and the error is raised; the
// temporaries not renamed are left to their owner. The root may be empty: then only the targets' folders are synced.
struct CStagedFile {
  QString temporary;
  QString target;
  // The name the older file keeps until every rename went through; empty: one of its own.
  QString kept = {};
};
void PutInPlace(const std::vector<CStagedFile>& files, const QString& root);

// Syncs the folder's entries to disk, so that a file renamed or made in it is still there after a crash. A file
// system that cannot sync folders is let be; any other failure is raised.
void SyncFolder(const QString& folder);

// Writes pages in the image options' format: one file of all pages (named path) when the page grouping is one
// file per document, else one file per page ("name_0001.ext", …). Follows the existing-file action for each
// file (adding to the end: a TIFF or PDF file there gets the pages after its own, checked and copied first as
// Image::CreateAppendingWriter does; another format there is refused); answers the files written.
// Page images of one export: every file is written whole under a temporary name beside its target, and all of
// them are put in place together by Commit; whatever is not committed is removed when the set goes. Formats
// this platform cannot write are refused when the set is made.
// How a run names what it writes beside a target: the temporary, and the name the older file keeps while the files
// are put in place. Empty names: names of their own.
struct CScratchNames {
  QString temporary;
  QString kept;
};
using TScratchNamer = std::function<CScratchNames(const QString& target)>;

class CImageFileSet {
public:
  CImageFileSet(FormsController::IImageSavingOptions& options, int existingFileAction, TScratchNamer namer = {});
  ~CImageFileSet();
  CImageFileSet(const CImageFileSet&) = delete;
  CImageFileSet& operator=(const CImageFileSet&) = delete;
  // Writes the pages for the path as WritePageImages does. A name this set already gives is given a suffix.
  // With searchable PDF options, each page carries its texts (one list per page, in the page's pixels; none
  // given: no text).
  void Add(const std::vector<Qel::CPtr<Image::IImage>>& pages, const QString& path,
           const std::vector<std::vector<Image::CPageText>>& texts = {});
  // Names this set must not give (files another set of the same export writes).
  void Avoid(const QSet<QString>& targets);
  // Puts every file in place as PutInPlace does (the root as there); answers the targets.
  QStringList Commit(const QString& root = {});
  // The files written so far, for a caller that puts them in place with files of its own (PutInPlace); once it did,
  // Placed lets them go.
  std::vector<CStagedFile> Staged() const;
  void Placed();

private:
  QString Reserve(const QString& path);
  struct CData;
  std::unique_ptr<CData> m_data;
};

QStringList WritePageImages(FormsController::IImageSavingOptions& options, int existingFileAction,
                            const std::vector<Qel::CPtr<Image::IImage>>& pages, const QString& path);

}  // namespace Export
