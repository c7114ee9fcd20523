// Makes the sample project the program ships: an invoice of a made-up stationer as a document definition (its page,
// fields, data types and an export to a CSV file), a batch of three filled invoices ready to be recognized, and the
// same invoices as image files to bring in. Everything is drawn here; nothing is taken from elsewhere.
//
//   quorvant-make-samples FOLDER    writes FOLDER/Invoices (FOLDER must not hold one)
//
// scripts/make-samples runs it over samples/Quorvant/English, whose files are kept in the tree as they are installed.

#include "EngineDataTypes.h"
#include "EngineDefinitions.h"
#include "EngineExportProfiles.h"
#include "EngineObjects.h"
#include "ExportOptions.h"
#include "QelError.h"
#include "QelFile.h"
#include "QelMessage.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>
#include <cmath>
#include <vector>

using namespace FormsController;

namespace {

constexpr int kDpi = 200;
constexpr double kPageWidthMm = 210, kPageHeightMm = 297;
constexpr double kCheckMm = 5;

double Px(double mm) { return mm * kDpi / 25.4; }
QRectF Px(const QRectF& mm) { return {Px(mm.x()), Px(mm.y()), Px(mm.width()), Px(mm.height())}; }

enum TKind { Text, Date, Money, Check };

struct CInvoiceField {
  const char* name;
  QRectF box;  // millimetres
  TKind kind;
};

const std::vector<CInvoiceField>& InvoiceFields() {
  static const std::vector<CInvoiceField> fields{{"Invoice number", QRectF(72, 78, 60, 10), Text},
                                                 {"Invoice date", QRectF(72, 94, 60, 10), Date},
                                                 {"Customer", QRectF(72, 110, 115, 10), Text},
                                                 {"Net amount", QRectF(72, 138, 50, 10), Money},
                                                 {"Tax", QRectF(72, 154, 50, 10), Money},
                                                 {"Total", QRectF(72, 170, 50, 10), Money},
                                                 {"Paid", QRectF(72, 190, kCheckMm, kCheckMm), Check}};
  return fields;
}

struct CInvoice {
  std::vector<QString> values;  // one per field; "1" ticks a check box
  QPointF shiftMm;
  double degrees;
};

const std::vector<CInvoice>& Invoices() {
  static const std::vector<CInvoice> invoices{
      {{"FW-20417", "2026-03-14", "Larkspur Dental Practice", "1,240.00", "248.00", "1,488.00", "1"},
       QPointF(1.5, 2.0),
       0.4},
      {{"FW-20433", "2026-03-21", "Brookside Primary School", "386.50", "77.30", "463.80", ""},
       QPointF(-2.0, 1.0),
       -0.6},
      {{"FW-20458", "2026-04-02", "Mill Street Bakery", "92.00", "18.40", "110.40", "1"}, QPointF(0.5, -1.5), 0.2}};
  return invoices;
}

QImage BlankPage() {
  QImage page(int(std::lround(Px(kPageWidthMm))), int(std::lround(Px(kPageHeightMm))), QImage::Format_RGB32);
  page.fill(Qt::white);
  // Fonts are given in points: the page's resolution makes them the size they are on paper.
  page.setDotsPerMeterX(int(std::lround(kDpi / 0.0254)));
  page.setDotsPerMeterY(int(std::lround(kDpi / 0.0254)));
  return page;
}

QFont Font(double points, bool bold = false) {
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

// The invoice form, and its values when given, lying on the page as a scanner left it.
QImage DrawInvoice(const CInvoice* invoice) {
  QImage page = BlankPage();
  QPainter p(&page);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  if (invoice) {
    p.translate(Px(invoice->shiftMm.x()), Px(invoice->shiftMm.y()));
    p.translate(Px(kPageWidthMm / 2), Px(kPageHeightMm / 2));
    p.rotate(invoice->degrees);
    p.translate(-Px(kPageWidthMm / 2), -Px(kPageHeightMm / 2));
  }
  p.setPen(QPen(Qt::black, Px(0.3)));
  p.setFont(Font(22, true));
  p.drawText(Px(QRectF(20, 20, 90, 14)), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("INVOICE"));
  p.setFont(Font(12, true));
  p.drawText(Px(QRectF(115, 20, 75, 7)), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Fernwood Stationers"));
  p.setFont(Font(10));
  p.drawText(Px(QRectF(115, 27, 75, 6)), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("14 Quarry Road"));
  p.drawText(Px(QRectF(115, 33, 75, 6)), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Millbrook"));
  p.drawLine(QPointF(Px(20), Px(45)), QPointF(Px(190), Px(45)));
  p.setFont(Font(11));
  p.drawText(Px(QRectF(20, 55, 170, 8)), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Please quote the invoice number with your payment."));
  for (const CInvoiceField& field : InvoiceFields()) {
    p.drawRect(Px(field.box));
    const QRectF label = field.kind == Check ? QRectF(field.box.right() + 3, field.box.top() - 1, 50, kCheckMm + 2)
                                             : QRectF(20, field.box.top(), 50, field.box.height());
    p.drawText(Px(label), Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(field.name));
  }
  p.drawLine(QPointF(Px(20), Px(130)), QPointF(Px(190), Px(130)));
  p.setFont(Font(9));
  p.drawText(Px(QRectF(20, 270, 170, 6)), Qt::AlignHCenter | Qt::AlignVCenter,
             QStringLiteral("Fernwood Stationers - payable within 30 days - thank you for your order"));
  if (!invoice) return page;
  p.setFont(Font(12));
  for (size_t i = 0; i < InvoiceFields().size() && i < invoice->values.size(); ++i) {
    const CInvoiceField& field = InvoiceFields()[i];
    const QString& value = invoice->values[i];
    if (field.kind == Check) {
      if (!value.isEmpty()) p.fillRect(Px(field.box.adjusted(0.7, 0.7, -0.7, -0.7)), Qt::black);
      continue;
    }
    const Qt::Alignment align = field.kind == Money ? Qt::AlignRight : Qt::AlignLeft;
    p.drawText(Px(field.box.adjusted(3, 1.5, -3, -1.5)), align | Qt::AlignVCenter, value);
  }
  return page;
}

// Gray, as a scanner set to gray leaves a printed page: a third of the bytes of a color one.
void Save(const QImage& image, const QString& path) {
  if (!image.convertToFormat(QImage::Format_Grayscale8).save(path, "png"))
    throw Qel::CFileException(path, "the image could not be written");
}

// Date fields read and write year-month-day; amounts are decimal numbers in US English.
void SetDataType(ITemplateNode& node, TKind kind) {
  constexpr uint16_t kEnglish = 0x0409;
  switch (kind) {
  case Date: {
    node.SetDataType(FVT_Date);
    TDateTimeFormat ymd;
    ymd.flags = DTF_Year | DTF_Month | DTF_Day | DTF_FourDigitYear;
    ymd.order = 2;
    ymd.dateSeparator = u'-';
    node.GetDataTypeParams()->GetDateTimeValueDef()->SetFormats({ymd});
    node.GetDataTypeParams()->SetLanguageId(kEnglish);
    break;
  }
  case Money:
    node.SetDataType(FVT_Number);
    node.GetDataTypeParams()->GetNumericValueDef()->SetIsInteger(false);
    node.GetDataTypeParams()->GetNumericValueDef()->SetMin(0);
    node.GetDataTypeParams()->SetLanguageId(kEnglish);
    break;
  default:
    break;
  }
}

void MakeInvoices(const QString& folder) {
  const QString projectFolder = QDir(folder).filePath(QStringLiteral("Invoices"));
  if (QFileInfo::exists(projectFolder)) throw Qel::CError("ERR_EN_CANT_CREATE_PROJECT", {projectFolder});
  const QString images = QDir(projectFolder).filePath(QStringLiteral("Images"));
  if (!QDir().mkpath(images)) throw Qel::CError("ERR_EN_CANT_CREATE_PROJECT", {images});
  QStringList pages;
  for (size_t i = 0; i < Invoices().size(); ++i) {
    pages << QDir(images).filePath(QStringLiteral("invoice-%1.png").arg(i + 1));
    Save(DrawInvoice(&Invoices()[i]), pages.back());
  }
  // The form's page is made in a folder of its own: the project keeps the image, not the file.
  const QString scratch = QDir(folder).filePath(QStringLiteral(".invoice-form.png"));
  Save(DrawInvoice(nullptr), scratch);

  Qel::CPtr<IProject> project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  project->CreateProject(folder, "Invoices", 0);
  Qel::CPtr<IDocumentTemplate> definition = project->GetDocumentDefinitions()->AddNew("Invoice");
  Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
  Qel::CPtr<ITemplateNode> node =
      sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section, "Invoice");
  auto* section = dynamic_cast<ISectionTemplate*>(node.Get());
  if (!section) Qel::GenerateInternalError();
  Qel::CPtr<IPageTemplate> form = section->GetPageTemplates()->AddNew(scratch);
  QFile::remove(scratch);
  const Qel::CPtr<IFileExportOptions> csv = CreateFileExportOptions();
  csv->SetName("Invoices to CSV");
  csv->SetFileFormat(DFF_Csv);
  csv->SetFolder("Export");
  csv->SetSubfolderPerBatch(0);
  csv->SetAllowedDocuments(2);
  csv->GetFileNaming()->SetTemplate(Qel::GetMessageText("MSG_EN_DEFAULT_BATCH_TITLE"));
  for (const CInvoiceField& field : InvoiceFields()) {
    const QRectF inside = field.kind == Check ? field.box : field.box.adjusted(0.8, 0.8, -0.8, -0.8);
    const Qel::CPtr<ITemplateBlock> block =
        form->GetBlocks()->CreateField(field.kind == Check ? TNT_Checkmark : TNT_Text,
                                       {Qel::CRect(Px(inside).toAlignedRect())}, QString::fromLatin1(field.name));
    SetDataType(*block->GetTemplateNode(), field.kind);
  }
  definition->GetExportProfiles()->Insert(-1, csv.Get());
  definition->GetUndoStack()->Clear();

  Qel::CPtr<IBatch> batch = project->GetBatches()->AddNew("March invoices");
  // Normal, as the program gives a new batch.
  batch->SetPriority(2);
  Qel::CArray<Qel::CUnicodeString> files;
  for (const QString& page : pages) files.Add(page);
  batch->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
  project->CloseProject();
}

}  // namespace

int main(int argc, char** argv) {
  // Text is drawn with the fonts of this computer and no window is shown.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QTextStream err(stderr);
  if (argc != 2) {
    err << "usage: quorvant-make-samples FOLDER\n";
    return 2;
  }
  // The texts the engine uses (the export's file name), from the resource library beside this program.
  try {
    Qel::AddResourcePrefix("Shell", QCoreApplication::applicationDirPath());
    RegisterEngineClasses();
    RegisterExportClasses();
    MakeInvoices(QDir(QString::fromLocal8Bit(argv[1])).absolutePath());
  } catch (const Qel::CException& e) {
    err << "quorvant-make-samples: " << e.GetMessageText().Q() << '\n';
    return 1;
  }
  return 0;
}
