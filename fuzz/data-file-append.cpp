// DBF and CSV files an export adds its records to: the file found at the target is read (its header, fields, record
// count and encoding checked) before two records are added to it. The first byte of the input chooses the format
// and whether the cells keep their own types; the rest is the file found there.

#include "DataWriters.h"
#include "ExportOptions.h"
#include "FuzzSupport.h"
#include "QelError.h"

namespace {

class CTwoRows : public Export::IExportRowSource {
public:
  QStringList GetColumns() const override { return {"NAME", "AMOUNT", "DATE", "PAID"}; }
  int GetRowCount() const override { return 2; }
  QStringList GetRow(int index) const override {
    return index == 0 ? QStringList{"Müller", "12.5", "2024-02-29", "true"} : QStringList{"", "-3", "", "false"};
  }
  std::vector<Export::ECellKind> GetKinds(int index) const override {
    using K = Export::ECellKind;
    return index == 0 ? std::vector<K>{K::Text, K::Number, K::Date, K::Logical}
                      : std::vector<K>{K::Empty, K::Number, K::Empty, K::Logical};
  }
};

}  // namespace

QV_FUZZ_TARGET(data_file_append) {
  QvFuzz::Start();
  if (size == 0) return 0;
  static const bool registered = [] {
    FormsController::RegisterExportClasses();
    return true;
  }();
  (void)registered;
  const bool dbf = (data[0] & 1) != 0;
  const QString path = QvFuzz::WriteFile(dbf ? QStringLiteral("found.dbf") : QStringLiteral("found.csv"),
                                         QvFuzz::Bytes(data + 1, size - 1));
  auto options = FormsController::CreateFileExportOptions();
  options->SetFileFormat(dbf ? FormsController::DFF_Dbf : FormsController::DFF_Csv);
  options->SetExistingFileAction(FormsController::EFA_Append);
  // Cells in the file's own types (DBF fields D, N, L) when the first byte says so.
  if (data[0] & 2) options->SetFormatOption27(true);
  try {
    Export::WriteDataFile(*options, CTwoRows(), path);
  } catch (const Qel::CException&) {}
  return 0;
}
