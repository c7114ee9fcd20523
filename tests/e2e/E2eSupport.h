#pragma once
// What the end-to-end runs share: the files the Add Images dialog "chooses", and the rows of the data file the run
// exports.

#include "EngineExportProfiles.h"
#include "EngineObjects.h"
#include "EngineSync.h"
#include "ExportOptions.h"
#include "QelMessage.h"
#include "Explorer/Frames/ProjectExplorerFrame.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <vector>

namespace E2eTest {

class CChosenFiles : public IProjectExplorerDialogs {
public:
  QStringList ChooseImageFiles(Wex::HWND, Qel::CPtr<FormsController::IImageGroupingOptions>&,
                               Qel::CPtr<FormsController::IImageLoadingOptions>&) override {
    return files;
  }
  int ChooseScanner(Wex::HWND, const QStringList&) override { return -1; }
  bool ChooseBatchType(Wex::HWND, FormsController::IBatchTypes*, int64_t&) override { return false; }
  QStringList files;
};

// Rows of a CSV file: quoted cells may hold separators, quotes (doubled) and line breaks.
inline std::vector<QStringList> ReadCsv(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QString text = QString::fromUtf8(file.readAll());
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  std::vector<QStringList> rows;
  QStringList row;
  QString cell;
  bool quoted = false;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row << cell;
      cell.clear();
    } else if (c == '\r') {
    } else if (c == '\n') {
      row << cell;
      rows.push_back(row);
      row.clear();
      cell.clear();
    } else {
      cell += c;
    }
  }
  if (!cell.isEmpty() || !row.isEmpty()) rows.push_back(row << cell);
  return rows;
}

// Export Batch runs the batch's own settings: the project's own batch type writes each batch to a CSV file named
// after it in the project's Export folder, as a new project's user sets it up.
inline void ExportBatchesToCsv(FormsController::IProject& project) {
  FormsController::RegisterExportClasses();
  const Qel::CPtr<FormsController::IFileExportOptions> options = FormsController::CreateFileExportOptions();
  options->SetFileFormat(FormsController::DFF_Csv);
  options->SetFolder("Export");
  options->SetSubfolderPerBatch(0);
  options->SetAllowedDocuments(2);
  options->GetFileNaming()->SetTemplate(Qel::GetMessageText("MSG_EN_DEFAULT_BATCH_TITLE"));
  const Qel::CPtr<FormsController::IBatchType> own = project.GetProjectProperties()->GetDefaultBatchType();
  FormsController::CSyncWriter writer(own.Get());
  own->SetExportOptions(options.Get());
  writer.CommitWrite();
}

}  // namespace E2eTest
