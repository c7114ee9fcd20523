#include "BatchExport.h"
#include "DatabaseExport.h"
#include "EngineCheckmarkValues.h"
#include "EngineDefinitions.h"
#include "EngineDocumentTree.h"
#include "EngineExport.h"
#include "EnginePageSource.h"
#include "EnginePictureExport.h"
#include "ExportFormats.h"
#include "ExportLedger.h"
#include "FileNameTemplate.h"
#include "EngineServiceFields.h"
#include "FileNaming.h"
#include "ImageTypes.h"
#include "QelError.h"
#include "QelMessage.h"
#include "Linvo.h"
#include "TextRecognizer.h"
#include "WebService.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QRandomGenerator>
#include <QHash>
#include <QMultiHash>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace Export {

uint16_t SearchableLanguageId(const QString& engineName) {
  if (engineName == QLatin1String("English")) return Linvo::Languages::GetId("EnglishUnitedStates");
  return Linvo::Languages::HasLanguageNamed(engineName) ? Linvo::Languages::GetId(engineName) : uint16_t(0);
}

QString SearchableLanguageName(uint16_t id) {
  if (id == Linvo::Languages::GetId("EnglishUnitedStates")) return QStringLiteral("English");
  return Linvo::Languages::GetName(id).Q();
}

void AppendDefinitionColumns(FormsController::ITemplateNodes* nodes, std::vector<CExportColumn>& columns) {
  if (!nodes) return;
  for (int i = 0; i < nodes->GetCount(); ++i) {
    const Qel::CPtr<FormsController::ITemplateNode> node = nodes->GetAt(i);
    switch (node->GetNodeType()) {
    case FormsController::TNT_Text:
    case FormsController::TNT_Number:
    case FormsController::TNT_Date:
    case FormsController::TNT_Checkmark:
    case FormsController::TNT_Barcode:
      if (std::none_of(columns.begin(), columns.end(),
                       [&](const CExportColumn& column) { return column.fieldId == node->GetId(); }))
        columns.push_back({node->GetName().Q(), node->GetId()});
      break;
    case FormsController::TNT_CheckmarkGroup:
      // The group's value (the export name of its checked mark), then its marks one by one.
      if (std::none_of(columns.begin(), columns.end(),
                       [&](const CExportColumn& column) { return column.fieldId == node->GetId(); }))
        columns.push_back({node->GetName().Q(), node->GetId()});
      AppendDefinitionColumns(node->GetChildNodes().Get(), columns);
      break;
    default:
      AppendDefinitionColumns(node->GetChildNodes().Get(), columns);
    }
  }
}

namespace {

void CheckDocuments(FormsController::IBatch& batch,
                    const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents) {
  CheckDocumentsOfBatch(batch, documents);
  // Service fields take their sources' values as they are at export.
  FormsController::FillServiceFields(documents);
}

QString BatchTypeName(FormsController::IBatch& batch) {
  const auto project = batch.GetProject();
  if (!project) return {};
  const auto types = project->GetBatchTypes();
  for (int i = 0; i < types->GetCount(); ++i)
    if (types->GetAt(i)->GetId() == batch.GetBatchType()) return types->GetAt(i)->GetName().Q();
  return {};
}

Qel::CPtr<Image::IImage> PageImage(const FormsController::IPage& page) {
  const QImage pixels = page.GetImage();
  const auto dpi = [](int dotsPerMeter) { return std::max(1, qRound(dotsPerMeter * 0.0254)); };
  return Image::CreateImage(pixels, dpi(pixels.dotsPerMeterX()), dpi(pixels.dotsPerMeterY()));
}

// The template with the batch's folder in front when the options put each batch in a subfolder of its own.
QString WithBatchFolder(QString naming, const FormsController::IFileExportOptions& options) {
  if (naming.trimmed().isEmpty()) naming = Qel::GetMessageText("MSG_EN_DEFAULT_TEMPLATE_TITLE").Q();
  naming = StoredFileNameTemplate(naming);
  const QString batchFolder = Qel::GetMessageText("MSG_EN_DEFAULT_BATCH_TITLE").Q() + QLatin1Char('\\');
  if (options.GetSubfolderPerBatch() == 1 && !naming.startsWith(batchFolder)) naming.prepend(batchFolder);
  return naming;
}

// A name the template already ends with the format's extension (the one-file layout names its file so) keeps it
// once: "data.csv" is not written as "data.csv.csv".
QString WithExtension(const QString& name, const QString& extension) {
  return name.endsWith(extension, Qt::CaseInsensitive) && name.size() > extension.size() ? name : name + extension;
}

CFileNameValues BatchValues(FormsController::IBatch& batch) {
  CFileNameValues values;
  const auto project = batch.GetProject();
  values.project = project ? project->GetName().Q() : QString();
  values.batch = batch.GetName().Q();
  values.batchType = BatchTypeName(batch);
  // One moment for the whole export, so that its files sort together.
  values.time = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  return values;
}

// The first field of the definition with exactly that name, its sections first, then what lies in them, level
// by level; null without a definition or such a field.
Qel::CPtr<FormsController::ITemplateNode> FindField(FormsController::IDocumentTemplate* definition,
                                                    const QString& name) {
  if (!definition) return nullptr;
  std::vector<Qel::CPtr<FormsController::ITemplateNodes>> level{definition->GetTemplateNodes()};
  while (!level.empty()) {
    std::vector<Qel::CPtr<FormsController::ITemplateNodes>> next;
    for (const auto& nodes : level)
      for (int i = 0; nodes && i < nodes->GetCount(); ++i) {
        const Qel::CPtr<FormsController::ITemplateNode> node = nodes->GetAt(i);
        if (node->GetNodeType() != FormsController::TNT_Section && node->GetName().Q() == name) return node;
        if (const auto children = node->GetChildNodes()) next.push_back(children);
      }
    level = std::move(next);
  }
  return nullptr;
}

// The value in the export format: dates by a date format, numbers and currency by a number format; anything
// else (an invalid or empty value, a format of the other kind) as it stands.
// The reader is the run's: each field's data type and language are read once for all its values.
QString FormattedValue(const FormsController::IFieldValue& value, const QString& format,
                       FormsController::CTypedValueReader& reader) {
  if (format.isEmpty()) return value.GetText().Q();
  if (format.contains(QLatin1Char('%'))) {
    if (const auto date = reader.DateOf(value))
      if (const auto text = FormatDateValue(format, *date)) return *text;
    return value.GetText().Q();
  }
  if (const auto number = reader.NumberOf(value))
    if (const auto text = FormatNumberValue(format, *number)) return *text;
  if (const auto currency = reader.CurrencyOf(value))
    if (const auto text = FormatNumberValue(format, double(*currency) / 10000.0)) return *text;
  return value.GetText().Q();
}

// A checkmark group's value from its marks, taken in the definition's order of the marks.
QString GroupText(FormsController::IDocumentNode* node, FormsController::ITemplateNode* group) {
  const Qel::CPtr<FormsController::ITemplateNodes> marks = group->GetChildNodes();
  const Qel::CPtr<FormsController::IDocumentNodes> children = node->GetChildren();
  std::vector<bool> checked(size_t(marks ? marks->GetCount() : 0), false);
  for (int i = 0; children && i < children->GetCount(); ++i) {
    const Qel::CPtr<FormsController::IDocumentNode> child = children->GetAt(i);
    const Qel::CPtr<FormsController::ITemplateNode> mark = child->GetTemplateNode();
    const Qel::CPtr<FormsController::IFieldValue> value = child->GetValue();
    if (!mark || !value || !value->IsChecked()) continue;
    for (int m = 0; m < int(checked.size()); ++m)
      if (marks->GetAt(m)->GetId() == mark->GetId()) checked[size_t(m)] = true;
  }
  return FormsController::CheckmarkGroupValueText(group, checked);
}

// The text of one node of a field (not one that repeats: each of its instances is a node of its own).
QString FieldNodeText(FormsController::IDocumentNode* node, FormsController::ITemplateNode* field,
                      const QString& format, FormsController::CTypedValueReader& reader) {
  const int type = field->GetNodeType();
  if (type == FormsController::TNT_CheckmarkGroup) return GroupText(node, field);
  const Qel::CPtr<FormsController::IFieldValue> value = node->GetValue();
  QString text = value ? FormattedValue(*value, format, reader) : QString();
  // A check mark reads as its definition's texts; one kept as digits is exported as stored.
  if (type == FormsController::TNT_Checkmark) {
    const Qel::CPtr<FormsController::ICheckmarkDataType> form = FormsController::GetCheckmarkDataType(field);
    if (form && form->GetValueForm() != FormsController::CVF_Digits)
      text = FormsController::CheckmarkValueText(field, text == QLatin1String("1"));
  }
  return text;
}

// A value in the file's own type (ECellKind): a date, a number or an amount that does not read as one is text.
std::pair<QString, ECellKind> TypedValue(const FormsController::IFieldValue* value,
                                         FormsController::CTypedValueReader& reader) {
  const QString text = value ? value->GetText().Q() : QString();
  if (text.isEmpty()) return {QString(), ECellKind::Empty};
  switch (value->GetValueType()) {
  case FormsController::FVT_Date:
    if (const auto date = reader.DateOf(*value); date && date->date().isValid())
      return {date->date().toString(QStringLiteral("yyyy-MM-dd")), ECellKind::Date};
    break;
  case FormsController::FVT_Number:
    if (const auto number = reader.NumberOf(*value); number && std::isfinite(*number))
      return {QString::number(*number, 'f', QLocale::FloatingPointShortest), ECellKind::Number};
    break;
  case FormsController::FVT_Currency:
    if (const auto amount = reader.CurrencyOf(*value)) {
      // Exactly, in 1/10,000 units: no rounding through a double.
      const uint64_t units = *amount < 0 ? uint64_t(0) - uint64_t(*amount) : uint64_t(*amount);
      QString fraction = QStringLiteral("%1").arg(units % 10000, 4, 10, QLatin1Char('0'));
      while (fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
      return {(*amount < 0 ? QStringLiteral("-") : QString()) + QString::number(units / 10000) +
                  (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction),
              ECellKind::Number};
    }
    break;
  default:
    break;
  }
  return {text, ECellKind::Text};
}

struct CFieldCell {
  QString text;
  ECellKind kind;
};

// One node's cell: typed (a check mark "true", "false" or, without a value, empty) or as FieldNodeText gives it.
CFieldCell FieldNodeCell(FormsController::IDocumentNode* node, FormsController::ITemplateNode* field,
                         const QString& format, bool typed, FormsController::CTypedValueReader& reader) {
  const int type = field->GetNodeType();
  if (typed && type == FormsController::TNT_Checkmark) {
    const Qel::CPtr<FormsController::IFieldValue> value = node->GetValue();
    const QString text = value ? value->GetText().Q() : QString();
    if (text.isEmpty()) return {QString(), ECellKind::Logical};
    return {text == QLatin1String("1") ? QStringLiteral("true") : QStringLiteral("false"), ECellKind::Logical};
  }
  if (typed && type != FormsController::TNT_CheckmarkGroup) {
    auto [text, kind] = TypedValue(node->GetValue().Get(), reader);
    return {std::move(text), kind};
  }
  QString text = FieldNodeText(node, field, format, reader);
  const ECellKind kind = text.isEmpty() ? ECellKind::Empty : ECellKind::Text;
  return {std::move(text), kind};
}

// Collects the cells of a field's nodes in tree order (every instance of what repeats above it), noting whether any
// of them lies in something that repeats.
void CollectFieldCells(FormsController::IDocumentNode* node, int64_t fieldId, const QString& format, bool typed,
                       FormsController::CTypedValueReader& reader, bool repeated, std::vector<CFieldCell>& cells,
                       bool& found, bool& inTable) {
  const Qel::CPtr<FormsController::ITemplateNode> field = node->GetTemplateNode();
  const Qel::CPtr<FormsController::IDocumentNodes> instances = node->GetInstances();
  if (field && field->GetId() == fieldId && !instances) {
    found = true;
    inTable = inTable || repeated;
    cells.push_back(FieldNodeCell(node, field.Get(), format, typed, reader));
    return;
  }
  const Qel::CPtr<FormsController::IDocumentNodes> list = instances ? instances : node->GetChildren();
  for (int i = 0; list && i < list->GetCount(); ++i)
    CollectFieldCells(list->GetAt(i).Get(), fieldId, format, typed, reader, repeated || instances, cells, found,
                      inTable);
}

}  // namespace

QString ExportedFieldText(FormsController::IDocument& document, int64_t fieldId) {
  return ExportedFieldText(document, fieldId, QString());
}

QString ExportedFieldText(FormsController::IDocument& document, int64_t fieldId, const QString& format) {
  FormsController::CTypedValueReader reader;
  return ExportedFieldText(document, fieldId, format, reader);
}

QString ExportedFieldText(FormsController::IDocument& document, int64_t fieldId, const QString& format,
                          FormsController::CTypedValueReader& reader) {
  // A field of the document's tree gives the values of all its instances, one line each (a table's column: a line
  // per row); a value of a field the definition no longer has is exported as it is stored.
  std::vector<CFieldCell> cells;
  bool found = false, inTable = false;
  CollectFieldCells(document.GetRootNode().Get(), fieldId, format, false, reader, false, cells, found, inTable);
  if (!found) {
    const Qel::CPtr<FormsController::IFieldValue> value = document.GetFieldValue(fieldId);
    return value ? FormattedValue(*value, format, reader) : QString();
  }
  while (!cells.empty() && cells.back().text.isEmpty()) cells.pop_back();
  QStringList texts;
  for (CFieldCell& cell : cells) texts << std::move(cell.text);
  return texts.join(QLatin1Char('\n'));
}

namespace {

// The values of one document's tags over those of its batch.
void SetDocumentValues(CFileNameValues& values, FormsController::IBatch& batch, FormsController::IDocument& document,
                       const Qel::CArray<Qel::CPtr<FormsController::IPersistentReference>>& indexFields) {
  const auto definition = document.GetTemplate();
  values.definition = definition ? definition->GetName().Q() : QString();
  // Imported documents are named after the file their pages came from.
  values.sourceFile = document.GetName().Q();
  values.fallback = document.GetName().Q();
  values.barcode = document.GetBarcodeValue().Q();
  // A document is where its first page came from.
  const auto pages = document.GetPages();
  values.importSubfolder =
      pages && pages->GetCount() > 0 ? FormsController::GetPageImportSubfolder(*pages->GetAt(0)).Q() : QString();
  values.fieldValue = [&document, definition](const QString& name) {
    const Qel::CPtr<FormsController::ITemplateNode> field = FindField(definition.Get(), name);
    return field ? ExportedFieldText(document, field->GetId()) : QString();
  };
  // A reference to a field of another definition, or to one deleted since, gives no value.
  values.indexValues = [&document, definition, indexFields] {
    QStringList texts;
    for (const auto& reference : indexFields) {
      const auto field = Qel::QueryInterface<FormsController::ITemplateNode>(reference->ResolveIn(definition.Get()));
      texts << (field ? ExportedFieldText(document, field->GetId()) : QString());
    }
    return texts;
  };
  const auto ownParameters = document.GetRegistrationParameters();
  const auto batchParameters = batch.GetRegistrationParameters();
  values.registrationValue = [ownParameters, batchParameters](const QString& name) {
    QString value = ownParameters ? ownParameters->GetValue(name).Q() : QString();
    if (value.isEmpty() && batchParameters) value = batchParameters->GetValue(name).Q();
    return value;
  };
}

// The ids of the fields whose regions a document's exported images hide: the redacted fields of its definition
// with everything inside them (a group or table hides its fields). A reference to a field of another definition,
// or to one deleted since, hides nothing.
QSet<int64_t> RedactedFieldIds(const FormsController::IDocument& document,
                               const Qel::CArray<Qel::CPtr<FormsController::IPersistentReference>>& redacted) {
  QSet<int64_t> ids;
  const auto definition = document.GetTemplate();
  if (redacted.IsEmpty() || !definition) return ids;
  std::vector<Qel::CPtr<FormsController::ITemplateNode>> pending;
  for (const auto& reference : redacted)
    if (const auto field = Qel::QueryInterface<FormsController::ITemplateNode>(reference->ResolveIn(definition.Get())))
      pending.push_back(field);
  while (!pending.empty()) {
    const Qel::CPtr<FormsController::ITemplateNode> node = pending.back();
    pending.pop_back();
    if (ids.contains(node->GetId())) continue;
    ids.insert(node->GetId());
    if (const auto children = node->GetChildNodes())
      for (int i = 0; i < children->GetCount(); ++i) pending.push_back(children->GetAt(i));
  }
  return ids;
}

void CollectRedactedRegions(FormsController::IBlocks* blocks, const QSet<int64_t>& redacted, QVector<QRect>& regions) {
  for (int i = 0; blocks && i < blocks->GetCount(); ++i) {
    const Qel::CPtr<FormsController::IBlock> block = blocks->GetAt(i);
    const auto field = block->GetTemplateNode();
    const bool hidden = field && redacted.contains(field->GetId());
    if (hidden && block->HasRegion())
      for (const Qel::CRect& part : block->GetRegion()) regions << part.Q();
    if (const auto children = block->GetChildBlocks()) CollectRedactedRegions(children.Get(), redacted, regions);
  }
}

// The page with the regions of its redacted fields blacked out; the page itself when it has none. A black-and-white
// page stays one (its bits are set), so that it is written as before.
Qel::CPtr<Image::IImage> RedactedPage(const Qel::CPtr<Image::IImage>& page, FormsController::IPage& source,
                                      const QSet<int64_t>& redacted) {
  if (redacted.isEmpty()) return page;
  QVector<QRect> regions;
  CollectRedactedRegions(source.GetBlocks().Get(), redacted, regions);
  if (regions.isEmpty()) return page;
  QImage pixels = page->GetPixels();
  const auto info = page->GetInfo();
  if (pixels.format() == QImage::Format_Mono || pixels.format() == QImage::Format_MonoLSB) {
    const uint black = pixels.colorCount() >= 2 && qGray(pixels.color(1)) < qGray(pixels.color(0)) ? 1 : 0;
    const bool msb = pixels.format() == QImage::Format_Mono;
    for (const QRect& region : regions) {
      const QRect area = region.intersected(pixels.rect());
      for (int y = area.top(); y <= area.bottom(); ++y) {
        uchar* line = pixels.scanLine(y);
        for (int x = area.left(); x <= area.right(); ++x) {
          const uchar bit = msb ? uchar(0x80 >> (x & 7)) : uchar(1 << (x & 7));
          if (black)
            line[x >> 3] |= bit;
          else
            line[x >> 3] &= uchar(~bit);
        }
      }
    }
  } else {
    if (pixels.format() == QImage::Format_Indexed8)
      pixels = pixels.convertToFormat(pixels.isGrayscale() ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    QPainter painter(&pixels);
    for (const QRect& region : regions) painter.fillRect(region, Qt::black);
  }
  return Image::CreateImage(pixels, info->GetHorizontalResolution(), info->GetVerticalResolution());
}

// What recognition read on a page: the value of each field whose text block lies on it, in the block's place. A
// block inside a group or table counts as well; check marks and pictures carry no text, nor do redacted fields.
void CollectPageTexts(const FormsController::IDocument& document, FormsController::IBlocks* blocks,
                      const QSet<int64_t>& redacted, std::vector<Image::CPageText>& texts) {
  for (int i = 0; blocks && i < blocks->GetCount(); ++i) {
    const Qel::CPtr<FormsController::IBlock> block = blocks->GetAt(i);
    if (const auto children = block->GetChildBlocks()) CollectPageTexts(document, children.Get(), redacted, texts);
    const auto field = block->GetTemplateNode();
    if (block->GetBlockType() != FormsController::TBT_Text || !field || !block->HasRegion()) continue;
    if (redacted.contains(field->GetId())) continue;
    const Qel::CPtr<FormsController::IFieldValue> value = document.GetFieldValue(field->GetId());
    if (!value || value->GetText().Q().trimmed().isEmpty()) continue;
    QRect box;
    for (const Qel::CRect& part : block->GetRegion()) box |= part.Q();
    texts.push_back({value->GetText().Q(), box});
  }
}

std::vector<Image::CPageText> PageTexts(const FormsController::IDocument& document, FormsController::IPage& page,
                                        const QSet<int64_t>& redacted) {
  std::vector<Image::CPageText> texts;
  CollectPageTexts(document, page.GetBlocks().Get(), redacted, texts);
  return texts;
}

// The text of a page no form describes (an annex, or a page of no definition): every word the recogniser finds on
// the page as it is written, redacted regions already black, in the languages asked for.
std::vector<Image::CPageText> ReadPageWords(Recognition::CTextRecognizer& recognizer, const Image::IImage& page,
                                            const std::vector<uint16_t>& languages) {
  std::vector<Image::CPageText> texts;
  for (const Recognition::CWord& word : recognizer.ReadWords(Recognition::GreyImage(page.GetPixels()), languages))
    if (!word.text.trimmed().isEmpty()) texts.push_back({word.text.trimmed(), word.rect.toAlignedRect()});
  return texts;
}

// The languages a searchable PDF's annex text is read in: the options' own, else the document definition's, else
// English. A name the language library does not know is refused naming it, before anything is written.
std::vector<uint16_t> SearchLanguages(const FormsController::IImageSavingOptions& images,
                                      const FormsController::IDocument& document) {
  std::vector<uint16_t> ids;
  for (const Qel::CUnicodeString& name : images.GetRecognitionLanguages()) {
    const uint16_t id = SearchableLanguageId(name.Q());
    if (!id) Qel::ThrowError(Qel::CError("MSG_EXP_UNKNOWN_LANGUAGE").Param(name.Q()));
    ids.push_back(id);
  }
  if (ids.empty())
    if (const auto definition = document.GetTemplate())
      for (const uint16_t id : definition->GetRecognitionLanguages()) ids.push_back(id);
  if (ids.empty()) ids.push_back(Linvo::Languages::GetId("EnglishUnitedStates"));
  return ids;
}

// Folders an export makes for its files; those it made go again when the export fails.
class CExportFolders {
public:
  explicit CExportFolders(const QString& root) : m_root(root) {}
  ~CExportFolders() {
    if (m_keep) return;
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it) QDir().rmdir(*it);
  }
  // The folder of the relative path, made where it is missing.
  void Make(const QString& relativePath) {
    QString at = m_root;
    const QStringList levels = relativePath.split(QLatin1Char('/'));
    for (qsizetype i = 0; i + 1 < levels.size(); ++i) {
      at += QLatin1Char('/') + levels[i];
      const QFileInfo info(at);
      // A link below the export folder could lead anywhere: the export writes through none.
      if (info.isSymLink()) Qel::ThrowError(Qel::CError("MSG_EXP_FOLDER_IS_LINK").Param(at));
      if (info.isDir()) continue;
      if (info.exists() || !QDir().mkdir(at)) Qel::ThrowError(Qel::CError("MSG_EXP_FOLDER_MISSING").Param(at));
      m_made.push_back(at);
    }
  }
  void Keep() { m_keep = true; }

private:
  QString m_root;
  std::vector<QString> m_made;
  bool m_keep = false;
};

// The rows of some documents of a row source.
class CRowSubset : public IExportRowSource {
public:
  CRowSubset(const IExportRowSource& all, std::vector<int> rows) : m_all(all), m_rows(std::move(rows)) {}
  QStringList GetColumns() const override { return m_all.GetColumns(); }
  int GetRowCount() const override { return int(m_rows.size()); }
  QStringList GetRow(int index) const override { return m_all.GetRow(m_rows.at(size_t(index))); }
  std::vector<ECellKind> GetKinds(int index) const override { return m_all.GetKinds(m_rows.at(size_t(index))); }

private:
  const IExportRowSource& m_all;
  std::vector<int> m_rows;
};

}  // namespace

CDocumentRowSource::CDocumentRowSource(const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents,
                                       std::vector<CExportColumn> columns,
                                       const FormsController::IFileExportOptions& options) {
  const int format = options.GetFileFormat();
  const bool perRow =
      options.GetFormatOption11() &&
      (format == FormsController::DFF_Txt || format == FormsController::DFF_Csv || format == FormsController::DFF_Dbf);
  const bool typed =
      options.GetFormatOption27() && (format == FormsController::DFF_Xml || format == FormsController::DFF_Dbf);
  for (const CExportColumn& column : columns) m_columns << column.name;
  FormsController::CTypedValueReader reader;
  if (!perRow && !typed) {
    // Each document its row, each field's instances one per line.
    m_rows.reserve(size_t(documents.GetSize()));
    for (const auto& document : documents) {
      QStringList row;
      for (const CExportColumn& column : columns)
        row << ExportedFieldText(*document, column.fieldId, column.format, reader);
      m_rows.push_back(std::move(row));
    }
    return;
  }
  for (const auto& document : documents) {
    m_firstRows.push_back(int(m_rows.size()));
    // Each column's cells, and whether they are a table's (one per row) or the document's one value.
    std::vector<std::vector<CFieldCell>> cells(columns.size());
    std::vector<bool> inTable(columns.size(), false);
    size_t records = 1;
    for (size_t c = 0; c < columns.size(); ++c) {
      bool found = false, table = false;
      const QString format = typed ? QString() : columns[c].format;
      CollectFieldCells(document->GetRootNode().Get(), columns[c].fieldId, format, typed, reader, false, cells[c],
                        found, table);
      if (!found) {
        // A value of a field the definition no longer has, as it is stored.
        const Qel::CPtr<FormsController::IFieldValue> value = document->GetFieldValue(columns[c].fieldId);
        if (typed) {
          auto [text, kind] = TypedValue(value.Get(), reader);
          cells[c] = {{std::move(text), kind}};
        } else {
          const QString text = value ? FormattedValue(*value, format, reader) : QString();
          cells[c] = {{text, text.isEmpty() ? ECellKind::Empty : ECellKind::Text}};
        }
      }
      if (perRow && table) {
        inTable[c] = true;
        records = std::max(records, cells[c].size());
        continue;
      }
      // One cell for the document: the instances one per line (trailing empty ones left out), as text.
      std::vector<CFieldCell>& own = cells[c];
      while (!own.empty() && own.back().text.isEmpty() && own.back().kind != ECellKind::Logical) own.pop_back();
      if (own.size() > 1) {
        QStringList lines;
        for (const CFieldCell& cell : own) lines << cell.text;
        own = {{lines.join(QLatin1Char('\n')), ECellKind::Text}};
      }
      if (own.empty()) own = {{QString(), ECellKind::Empty}};
    }
    for (size_t k = 0; k < records; ++k) {
      QStringList row;
      std::vector<ECellKind> kinds;
      for (size_t c = 0; c < columns.size(); ++c) {
        const bool has = inTable[c] ? k < cells[c].size() : true;
        const CFieldCell& cell = has ? cells[c][inTable[c] ? k : 0] : CFieldCell{QString(), ECellKind::Empty};
        row << cell.text;
        kinds.push_back(cell.kind);
      }
      m_rows.push_back(std::move(row));
      m_kinds.push_back(std::move(kinds));
    }
  }
  m_firstRows.push_back(int(m_rows.size()));
}

std::vector<int> CDocumentRowSource::RowsOfDocument(int document) const {
  // Without option 11 each document is its row.
  if (m_firstRows.empty()) return {document};
  std::vector<int> rows;
  for (int r = m_firstRows.at(size_t(document)); r < m_firstRows.at(size_t(document) + 1); ++r) rows.push_back(r);
  return rows;
}

namespace {

void CollectPictureFields(FormsController::ITemplateNodes* nodes,
                          std::vector<Qel::CPtr<FormsController::ITemplateNode>>& pictures) {
  for (int i = 0; nodes && i < nodes->GetCount(); ++i) {
    const Qel::CPtr<FormsController::ITemplateNode> node = nodes->GetAt(i);
    if (node->GetType() == FormsController::TNT_Picture) pictures.push_back(node);
    CollectPictureFields(node->GetChildNodes().Get(), pictures);
  }
}

void CollectPictureRegions(FormsController::IBlocks* blocks, int64_t fieldId, QVector<QRect>& regions) {
  for (int i = 0; blocks && i < blocks->GetCount(); ++i) {
    const Qel::CPtr<FormsController::IBlock> block = blocks->GetAt(i);
    const auto field = block->GetTemplateNode();
    if (field && field->GetId() == fieldId && block->HasRegion()) {
      QRect bounds;
      for (const Qel::CRect& part : block->GetRegion()) bounds |= part.Q();
      if (!bounds.isEmpty()) regions << bounds;
    }
    if (const auto children = block->GetChildBlocks()) CollectPictureRegions(children.Get(), fieldId, regions);
  }
}

// The images of one picture field of one document: the field names its files.
struct CPictureFieldFile {
  Qel::CPtr<FormsController::IDocument> document;
  Qel::CPtr<FormsController::ITemplateNode> picture;
  FormsController::CPictureExportSettings settings;
  // Relative to the export folder, without extension.
  QString name;
};

// Each picture field that names its files is written as images of its own: the field's place on each page of each
// document, cut from the page and saved in the field's format, colour and resolution, beside the data files. Their
// names are known before anything is written.
std::vector<CPictureFieldFile> PlanPictureFieldImages(
    FormsController::IBatch& batch, const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents) {
  std::vector<CPictureFieldFile> files;
  CFileNameValues values = BatchValues(batch);
  for (const auto& document : documents) {
    const Qel::CPtr<FormsController::IDocumentTemplate> definition = document->GetTemplate();
    if (!definition) continue;
    std::vector<Qel::CPtr<FormsController::ITemplateNode>> pictures;
    CollectPictureFields(definition->GetTemplateNodes().Get(), pictures);
    for (const auto& picture : pictures) {
      const FormsController::CPictureExportSettings settings = FormsController::GetPictureExportSettings(picture.Get());
      if (settings.fileNameTemplate.trimmed().isEmpty()) continue;
      SetDocumentValues(values, batch, *document, {});
      files.push_back({document, picture, settings, ExpandFileNameTemplate(settings.fileNameTemplate, values, true)});
    }
  }
  return files;
}

// Writes the planned picture images under the run's names, each set avoiding the names the export gives already
// (`taken`, which grows by theirs); putting them in place is the caller's.
void WritePictureFieldImages(const std::vector<CPictureFieldFile>& files, const QString& root, int existingFileAction,
                             CExportFolders& folders, const TScratchNamer& namer, QSet<QString>& taken,
                             std::vector<std::unique_ptr<CImageFileSet>>& sets) {
  for (const CPictureFieldFile& file : files) {
    const FormsController::CPictureExportSettings& settings = file.settings;
    auto images = Qel::CreateObject<FormsController::IImageSavingOptions>("Pellomar7Controller.ImageSavingOptions");
    if (!images) Qel::GenerateInternalError();
    images->SetFormat(settings.format);
    images->SetColourMode(settings.colourType);
    images->SetCompression(settings.compression);
    images->SetQuality(settings.format == FormsController::EIF_Jpg ||
                               (settings.format == FormsController::EIF_Tif && settings.compression == 2) ||
                               settings.format == FormsController::EIF_J2k
                           ? std::max(1, settings.quality)
                           : 0);
    images->SetResolution(settings.resolution);
    images->SetPageGrouping(FormsController::EPG_FilePerPage);
    const QString extension = images->GetFileExtension(settings.format).Q();
    // The data file is what a one-file export adds to; a field's images are written afresh.
    auto set = std::make_unique<CImageFileSet>(
        *images, existingFileAction == FormsController::EFA_Append ? FormsController::EFA_Rewrite : existingFileAction,
        namer);
    set->Avoid(taken);
    const auto pages = file.document->GetPages();
    for (int i = 0; i < pages->GetCount(); ++i) {
      const Qel::CPtr<FormsController::IPage> page = pages->GetAt(i);
      QVector<QRect> regions;
      CollectPictureRegions(page->GetBlocks().Get(), file.picture->GetId(), regions);
      if (regions.isEmpty()) continue;
      const Qel::CPtr<Image::IImage> whole = PageImage(*page);
      const QImage pixels = whole->GetPixels();
      const auto info = whole->GetInfo();
      for (const QRect& region : regions) {
        const QRect area = region.intersected(pixels.rect());
        if (area.isEmpty()) continue;
        folders.Make(file.name);
        set->Add(
            {Image::CreateImage(pixels.copy(area), info->GetHorizontalResolution(), info->GetVerticalResolution())},
            root + QLatin1Char('/') + file.name + QLatin1Char('.') + extension);
      }
    }
    for (const CStagedFile& staged : set->Staged()) taken.insert(staged.target);
    sets.push_back(std::move(set));
  }
}

// A data file of an export: its name relative to the export folder and the documents whose rows it holds (their
// places among the documents written), in their order.
struct CDataFileEntry {
  QString name;
  std::vector<int> documents;
};

// One data file as the run will write it.
struct CPlannedDataFile {
  QString target;
  QString relative;
  bool append = false;
  std::vector<int> documents;
  QString temporary;
  QString kept;
};

QString ProjectIdentifierOf(FormsController::IBatch& batch) {
  const Qel::CPtr<FormsController::IProject> project = batch.GetProject();
  return project ? project->GetIdentifier().Q() : QString();
}

// The folder of a path relative to the export folder ("" for the export folder itself).
QString RelativeFolder(const QString& relative) {
  const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? QString(QLatin1String("")) : relative.left(slash);
}

// The one way data files reach an export folder. Under the folder's hold, with its ledger: the documents a run that
// stopped before it marked them left in the folder's files are marked, not written again; the files are planned
// (names, the questions about files there, suffixes); the run's record is written; every file is written whole
// under the run's temporary name and synced; their identities are recorded; all are put in place together (with the
// images of picture fields); the documents go into the ledger, are marked exported and are forgotten by the ledger
// again. Whenever this stops, the next run into the folder finds every document in its files once or not at all.
QStringList WriteDataFiles(
    const FormsController::IFileExportOptions& options, FormsController::IBatch& batch,
    const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& given, std::vector<CExportColumn> columns,
    const QString& root,
    const std::function<std::vector<CDataFileEntry>(const Qel::CArray<Qel::CPtr<FormsController::IDocument>>&)>&
        entriesOf,
    bool pictures, Qel::CArray<Qel::CPtr<FormsController::IDocument>>* skipped) {
  CheckDocuments(batch, given);
  if (root.isEmpty() || !QFileInfo(root).isDir()) Qel::ThrowError(Qel::CError("MSG_EXP_FOLDER_MISSING").Param(root));
  const int format = options.GetFileFormat();
  if (format == FormsController::DFF_Xls) Qel::ThrowError(Qel::CError("MSG_EXP_XLS_NOT_SUPPORTED"));
  const int action = options.GetExistingFileAction();
  // Which documents the user asked for again is what their marks said when they were chosen; what to write is
  // decided under the folder's hold, from what the project holds then.
  const std::vector<bool> chosen = MarksWhenChosen(batch, given);
  const CExportFolderLock hold(root);
  CExportLedger ledger(root, hold.IsHeld());
  const Qel::CArray<Qel::CPtr<FormsController::IDocument>> current = LeaveOutTakenElsewhere(batch, given, chosen);
  // What a run of this project stopped between its marks and forgetting them left held goes now.
  ledger.ForgetDone(ProjectIdentifierOf(batch), [&batch](const std::vector<int64_t>& identities) {
    std::vector<int64_t> done;
    for (const FormsController::CIdentifiedDocument& found : FormsController::FindExportIdentities(&batch, identities))
      if (found.exported) done.push_back(found.identity);
    return done;
  });
  const QStringList currentKeys = ExportDocumentKeys(batch, current);
  QHash<const FormsController::IDocument*, QString> keyOf;
  for (int i = 0; i < current.GetSize(); ++i) keyOf.insert(current[i].Get(), currentKeys[i]);
  Qel::CArray<Qel::CPtr<FormsController::IDocument>> there, documents;
  SplitDocumentsAlreadyThere(ledger, action, batch, current, currentKeys, there, documents);
  const auto keysOf = [&keyOf](const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& list) {
    QStringList keys;
    for (const auto& document : list) keys << keyOf.value(document.Get());
    return keys;
  };
  if (documents.IsEmpty()) {
    MarkExported(batch, there);
    ledger.Forget(keysOf(there));
    return {};
  }
  const CDocumentRowSource rows(documents, std::move(columns), options);

  CExportFolders folders(root);
  const QString runId = NewExportRunId();
  int scratch = 0;
  const TScratchNamer namer = [&runId, &scratch](const QString& target) {
    ++scratch;
    return CScratchNames{RunTemporaryName(target, runId, scratch), RunKeptName(target, runId, scratch)};
  };
  std::vector<CPlannedDataFile> planned;
  QSet<QString> targets;
  // Documents whose file the user left as it was: neither written nor marked.
  QSet<int> left;
  for (const CDataFileEntry& entry : entriesOf(documents)) {
    folders.Make(entry.name);
    QString target = root + QLatin1Char('/') + entry.name;
    int fileAction = action;
    if (action == FormsController::EFA_Ask && !targets.contains(target) && QFileInfo::exists(target)) {
      const int answer = AskExistingFile(target);
      if (answer == EFX_Skip) {
        for (int document : entry.documents) left.insert(document);
        continue;
      }
      fileAction = answer == EFX_KeepBoth ? FormsController::EFA_AddSuffix : FormsController::EFA_Rewrite;
    }
    // A name this export gives twice, or (with the suffix action) a file already there, takes a suffix.
    const QFileInfo info(target);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2;
         targets.contains(target) || (fileAction == FormsController::EFA_AddSuffix && QFileInfo::exists(target)); ++n)
      target = QStringLiteral("%1/%2 (%3)%4").arg(info.path(), info.completeBaseName()).arg(n).arg(suffix);
    // A link would be replaced by the new file, and what it led to left as it was: the export writes through none.
    if (QFileInfo(target).isSymLink()) Qel::ThrowError(Qel::CError("MSG_EXP_TARGET_IS_LINK").Param(target));
    if (QFileInfo::exists(target) && !QFileInfo(target).isFile())
      Qel::ThrowError(Qel::CError("MSG_EXP_TARGET_NOT_A_FILE").Param(target));
    targets.insert(target);
    CPlannedDataFile file;
    file.target = target;
    file.relative = QDir(root).relativeFilePath(target);
    // Appending starts from the file there; the file itself is untouched until the end.
    file.append = fileAction == FormsController::EFA_Append && QFileInfo::exists(target);
    file.documents = entry.documents;
    const CScratchNames names = namer(target);
    file.temporary = names.temporary;
    file.kept = names.kept;
    planned.push_back(std::move(file));
  }
  Qel::CArray<Qel::CPtr<FormsController::IDocument>> done;
  for (int i = 0; i < documents.GetSize(); ++i)
    if (!left.contains(i))
      done.Add(documents[i]);
    else if (skipped)
      skipped->Add(documents[i]);
  const std::vector<CPictureFieldFile> pictureFiles =
      pictures ? PlanPictureFieldImages(batch, done) : std::vector<CPictureFieldFile>();

  // What the run is about to write, before it writes.
  std::vector<CLedgerFile> recorded;
  QStringList recordedFolders{QString(QLatin1String(""))};
  const auto addFolder = [&](const QString& relative) {
    const QString folder = RelativeFolder(relative);
    if (!recordedFolders.contains(folder)) recordedFolders << folder;
  };
  for (const CPlannedDataFile& file : planned) {
    CLedgerFile entry;
    entry.file = file.relative;
    // A file written afresh holds only this run's documents.
    entry.rewrite = !file.append;
    for (int document : file.documents) entry.keys << keyOf.value(documents[document].Get());
    recorded.push_back(std::move(entry));
    addFolder(file.relative);
  }
  for (const CPictureFieldFile& file : pictureFiles) addFolder(file.name);
  if (!planned.empty() || !pictureFiles.empty()) ledger.BeginRun(runId, recorded, recordedFolders);

  QStringList written;
  try {
    std::vector<CStagedFile> staged;
    for (size_t f = 0; f < planned.size(); ++f) {
      const CPlannedDataFile& file = planned[f];
      // A document's rows (more than one with a record per table row) stay together, in the documents' order.
      std::vector<int> rowsOfFile;
      for (int document : file.documents)
        for (int row : rows.RowsOfDocument(document)) rowsOfFile.push_back(row);
      const QByteArray content =
          DataFileContent(options, CRowSubset(rows, std::move(rowsOfFile)), file.target, file.append);
      WriteNewFile(file.temporary, content);
      // What the file holds once in place, by which the next run knows it there should this one stop.
      recorded[f].size = content.size();
      recorded[f].digest = QCryptographicHash::hash(content, QCryptographicHash::Sha256);
      staged.push_back({file.temporary, file.target, file.kept});
      written << file.target;
    }
    std::vector<std::unique_ptr<CImageFileSet>> sets;
    WritePictureFieldImages(pictureFiles, root, action, folders, namer, targets, sets);
    for (const auto& set : sets)
      for (const CStagedFile& file : set->Staged()) {
        staged.push_back(file);
        written << file.target;
      }
    if (!staged.empty()) {
      ledger.StageRun(runId, recorded);
      // The project knows the run is about to write them: only then does the folder's record of the run, should it
      // stop before its marks, speak for them.
      FormsController::RecordExportRun(&batch, done, runId);
      PutInPlace(staged, root);
      for (const auto& set : sets) set->Placed();
      ledger.EndRun(runId);
    }
  } catch (...) {
    // On failure alone: the run's files never took their names.
    for (const CPlannedDataFile& file : planned) QFile::remove(file.temporary);
    // What the run recorded goes; what it could not remove now, the next run settles.
    try {
      ledger.DropRun(runId);
    } catch (const Qel::CException&) {}
    throw;
  }
  folders.Keep();
  done.insert(done.end(), there.begin(), there.end());
  MarkExported(batch, done);
  ledger.Forget(keysOf(done));
  return written;
}

}  // namespace

QString ExportDocumentData(const FormsController::IFileExportOptions& options, FormsController::IBatch& batch,
                           const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& given,
                           std::vector<CExportColumn> columns, const QString& path) {
  const QFileInfo info(path);
  Qel::CArray<Qel::CPtr<FormsController::IDocument>> skipped;
  const QStringList written = WriteDataFiles(
      options, batch, given, std::move(columns), QDir::cleanPath(info.absolutePath()),
      [&](const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents) {
        CDataFileEntry entry{info.fileName(), {}};
        for (int i = 0; i < documents.GetSize(); ++i) entry.documents.push_back(i);
        return std::vector<CDataFileEntry>{entry};
      },
      false, &skipped);
  // Nothing written: the user left the file as it was (none), or every document was there already (the path).
  if (!written.isEmpty()) return written.first();
  return skipped.IsEmpty() ? path : QString();
}

QStringList ExportBatchData(const FormsController::IFileExportOptions& options, FormsController::IBatch& batch,
                            const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& given,
                            std::vector<CExportColumn> columns, const QString& folder,
                            Qel::CArray<Qel::CPtr<FormsController::IDocument>>* skipped) {
  const QString root = QDir::cleanPath(folder.isEmpty() ? options.GetFolder().Q() : folder);
  // A copy of its own: the naming options are read through it.
  const auto own = Qel::CheckedCast<FormsController::IFileExportOptions>(Qel::DuplicateObject(options));
  const QString naming = WithBatchFolder(own->GetFileNaming()->GetTemplate().Q(), options);
  const QString extension = QLatin1Char('.') + options.GetFileExtension(options.GetFileFormat()).Q();
  const auto indexFields = own->GetFileNaming()->GetIndexFields();
  const bool filePerDocument = options.GetFileGrouping() == 1;
  return WriteDataFiles(
      options, batch, given, std::move(columns), root,
      [&](const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents) {
        // The files by name, each with its documents' rows in their order.
        CFileNameValues values = BatchValues(batch);
        std::vector<CDataFileEntry> files;
        for (int i = 0; i < documents.GetSize(); ++i) {
          SetDocumentValues(values, batch, *documents[i], indexFields);
          const QString name = WithExtension(ExpandFileNameTemplate(naming, values, true), extension);
          auto same = std::find_if(files.begin(), files.end(), [&](const auto& file) { return file.name == name; });
          if (filePerDocument || same == files.end())
            files.push_back({name, {i}});
          else
            same->documents.push_back(i);
        }
        return files;
      },
      true, skipped);
}

QStringList ExportDocumentImages(FormsController::IFileExportOptions& options, FormsController::IBatch& batch,
                                 const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& given,
                                 const QString& folder) {
  CheckDocuments(batch, given);
  const Qel::CPtr<FormsController::IImageSavingOptions> images = options.GetImageOptions();
  const QString target = QDir::cleanPath(folder.isEmpty() ? images->GetFolder().Q() : folder);
  if (target.isEmpty() || !QFileInfo(target).isDir())
    Qel::ThrowError(Qel::CError("MSG_EXP_FOLDER_MISSING").Param(target));
  // The run's temporaries carry its name and their folders are recorded before the first is written: whatever
  // stops the run, the next export into the folder removes them. What to write is decided under the folder's hold.
  const std::vector<bool> chosen = MarksWhenChosen(batch, given);
  const CExportFolderLock hold(target);
  CExportLedger ledger(target, hold.IsHeld());
  const Qel::CArray<Qel::CPtr<FormsController::IDocument>> documents = LeaveOutTakenElsewhere(batch, given, chosen);
  if (documents.IsEmpty()) return {};
  const QString naming = WithBatchFolder(images->GetFileNaming()->GetTemplate().Q(), options);
  const QString extension = images->GetFileExtension(images->GetFormat()).Q();

  // The files by name, each with its documents' pages (and, for a searchable PDF, their texts) in their order.
  const bool searchable = images->GetFormat() == FormsController::EIF_Pdf && images->IsSearchablePdf();
  const int area = images->GetSearchArea();
  std::unique_ptr<Recognition::CTextRecognizer> recognizer;
  struct CImageFile {
    QString name;
    std::vector<Qel::CPtr<Image::IImage>> pages;
    std::vector<std::vector<Image::CPageText>> texts;
  };
  CFileNameValues values = BatchValues(batch);
  std::vector<CImageFile> files;
  const auto indexFields = images->GetFileNaming()->GetIndexFields();
  const auto redactedFields = options.GetRedactedFields();
  for (const auto& document : documents) {
    SetDocumentValues(values, batch, *document, indexFields);
    CImageFile file{ExpandFileNameTemplate(naming, values, true), {}, {}};
    const QSet<int64_t> redacted = RedactedFieldIds(*document, redactedFields);
    const auto documentPages = document->GetPages();
    for (int i = 0; i < documentPages->GetCount(); ++i) {
      const Qel::CPtr<FormsController::IPage> page = documentPages->GetAt(i);
      file.pages.push_back(RedactedPage(PageImage(*page), *page, redacted));
      if (!searchable) continue;
      // A form page carries what recognition read in its fields; a page no form describes is read here. The
      // area leaves one kind or the other without text.
      const bool form = page->GetPageTemplate() != 0;
      if (form ? area == FormsController::ESA_AnnexesOnly : area == FormsController::ESA_FormsOnly) {
        file.texts.emplace_back();
      } else if (form) {
        file.texts.push_back(PageTexts(*document, *page, redacted));
      } else {
        if (!recognizer) recognizer = std::make_unique<Recognition::CTextRecognizer>();
        file.texts.push_back(ReadPageWords(*recognizer, *file.pages.back(), SearchLanguages(*images, *document)));
      }
    }
    auto same = std::find_if(files.begin(), files.end(), [&](const auto& other) { return other.name == file.name; });
    if (images->GetFileGrouping() && same != files.end()) {
      same->pages.insert(same->pages.end(), file.pages.begin(), file.pages.end());
      same->texts.insert(same->texts.end(), file.texts.begin(), file.texts.end());
    } else {
      files.push_back(std::move(file));
    }
  }
  CExportFolders folders(target);
  // Pages are added to the end of an image file only by an export of images alone: the page images that go with
  // a data file of a one-file export are written afresh, as the data file is the one added to.
  int action = options.GetExistingFileAction();
  if (options.ExportsData() && action == FormsController::EFA_Append) action = FormsController::EFA_Rewrite;
  const QString runId = NewExportRunId();
  int scratch = 0;
  CImageFileSet set(*images, action, [&runId, &scratch](const QString& path) {
    ++scratch;
    return CScratchNames{RunTemporaryName(path, runId, scratch), RunKeptName(path, runId, scratch)};
  });
  QStringList recordedFolders{QString(QLatin1String(""))};
  for (const CImageFile& file : files) {
    const QString folder = RelativeFolder(file.name);
    if (!recordedFolders.contains(folder)) recordedFolders << folder;
  }
  ledger.BeginRun(runId, {}, recordedFolders);
  QStringList written;
  {
    // Left by an error, the run's record goes quietly: that error is the one reported, and what the record could not
    // drop now the next run settles. A finished run drops it below, where its failure is reported.
    auto dropRun = qScopeGuard([&] {
      try {
        ledger.DropRun(runId);
      } catch (const Qel::CException&) {}
    });
    for (const CImageFile& file : files) {
      folders.Make(file.name);
      set.Add(file.pages, target + QLatin1Char('/') + WithExtension(file.name, QLatin1Char('.') + extension),
              file.texts);
    }
    written = set.Commit(target);
    dropRun.dismiss();
  }
  ledger.DropRun(runId);
  folders.Keep();
  MarkExported(batch, documents);
  return written;
}

QString WriteDocumentFile(FormsController::IImageSavingOptions& images, FormsController::IFileNamingOptions& naming,
                          const Qel::CArray<Qel::CPtr<FormsController::IPersistentReference>>& redactedFields,
                          FormsController::IBatch& batch, FormsController::IDocument& document, const QString& path) {
  CFileNameValues values = BatchValues(batch);
  SetDocumentValues(values, batch, document, naming.GetIndexFields());
  QString text = naming.GetTemplate().Q();
  if (text.trimmed().isEmpty()) text = Qel::GetMessageText("MSG_EN_DEFAULT_TEMPLATE_TITLE").Q();
  // A file of its own, never a folder: the service's folder is chosen in the settings.
  const QString name = ExpandFileNameTemplate(text, values, false);
  const QSet<int64_t> redacted = RedactedFieldIds(document, redactedFields);
  std::vector<Qel::CPtr<Image::IImage>> pages;
  const auto documentPages = document.GetPages();
  for (int i = 0; i < documentPages->GetCount(); ++i) {
    const Qel::CPtr<FormsController::IPage> page = documentPages->GetAt(i);
    pages.push_back(RedactedPage(PageImage(*page), *page, redacted));
  }
  if (pages.empty()) Qel::ThrowError(Qel::CError("MSG_EXP_WEB_NO_PAGES").Param(document.GetName()));
  // One file per document whatever the stored grouping says: the service takes one file per item.
  const auto single = Qel::CheckedCast<FormsController::IImageSavingOptions>(Qel::DuplicateObject(images));
  single->SetPageGrouping(FormsController::EPG_FilePerDocument);
  WritePageImages(*single, FormsController::EFA_Rewrite, pages, path);
  return name;
}

std::function<QString(FormsController::IDocument&)> DocumentFileNamer(FormsController::IFileNamingOptions& naming,
                                                                      FormsController::IBatch& batch) {
  const QString text = naming.GetTemplate().Q();
  const auto indexFields = naming.GetIndexFields();
  const Qel::CPtr<FormsController::IBatch> owner(&batch);
  return [text, indexFields, owner, values = BatchValues(batch)](FormsController::IDocument& document) mutable {
    if (text.trimmed().isEmpty()) return QString();
    SetDocumentValues(values, *owner, document, indexFields);
    return ExpandFileNameTemplate(text, values, false);
  };
}

namespace {

// The texts of several (field, format) at once, in one walk of the tree: each text with its entry's place
// (entries: (field id, place), sorted), in tree order.
void CollectFieldsTexts(FormsController::IDocumentNode* node, const std::vector<std::pair<int64_t, int>>& entries,
                        const std::vector<std::pair<int64_t, QString>>& fields,
                        FormsController::CTypedValueReader& reader, std::vector<std::pair<int, QString>>& texts) {
  const Qel::CPtr<FormsController::IDocumentNodes> instances = node->GetInstances();
  if (!instances)
    if (const Qel::CPtr<FormsController::ITemplateNode> field = node->GetTemplateNode()) {
      const int64_t id = field->GetId();
      for (auto it = std::lower_bound(entries.begin(), entries.end(), std::make_pair(id, 0));
           it != entries.end() && it->first == id; ++it)
        texts.emplace_back(it->second, FieldNodeText(node, field.Get(), fields[size_t(it->second)].second, reader));
    }
  const Qel::CPtr<FormsController::IDocumentNodes> list = instances ? instances : node->GetChildren();
  for (int i = 0; list && i < list->GetCount(); ++i)
    CollectFieldsTexts(list->GetAt(i).Get(), entries, fields, reader, texts);
}

}  // namespace

QStringList ExportedFieldTexts(FormsController::IDocument& document,
                               const std::vector<std::pair<int64_t, QString>>& fields) {
  FormsController::CTypedValueReader reader;
  return ExportedFieldTexts(document, fields, reader);
}

QStringList ExportedFieldTexts(FormsController::IDocument& document,
                               const std::vector<std::pair<int64_t, QString>>& fields,
                               FormsController::CTypedValueReader& reader) {
  return ExportedFieldTexts(document, document.GetTemplate().Get(), fields, reader);
}

namespace {

// Each field's texts found under root, joined in tree order (trailing empty instances dropped); a field found
// nowhere under it gets what missing gives for its index.
template <typename Missing>
QStringList FieldTextsUnder(FormsController::IDocumentNode* root,
                            const std::vector<std::pair<int64_t, QString>>& fields,
                            FormsController::CTypedValueReader& reader, const Missing& missing) {
  std::vector<std::pair<int64_t, int>> entries;
  entries.reserve(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) entries.emplace_back(fields[i].first, int(i));
  std::sort(entries.begin(), entries.end());
  std::vector<std::pair<int, QString>> texts;
  texts.reserve(fields.size());
  std::vector<FormsController::CFieldNodeRef> nodes;
  nodes.reserve(fields.size());
  if (root && FormsController::CollectFieldNodes(root, entries, nodes)) {
    for (const FormsController::CFieldNodeRef& found : nodes) {
      const QString& format = fields[size_t(found.place)].second;
      const int type = found.field->GetNodeType();
      // A plain value is its text as it stands (what FieldNodeText gives it), taken without a second walk.
      if (format.isEmpty() && type != FormsController::TNT_Checkmark && type != FormsController::TNT_CheckmarkGroup)
        texts.emplace_back(found.place, found.text ? *found.text : QString());
      else
        texts.emplace_back(found.place, FieldNodeText(found.node, found.field, format, reader));
    }
  } else if (root) {
    CollectFieldsTexts(root, entries, fields, reader, texts);
  }
  // Each field's texts together, in tree order.
  std::stable_sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QStringList values;
  values.reserve(qsizetype(fields.size()));
  auto next = texts.begin();
  for (int i = 0; i < int(fields.size()); ++i) {
    auto end = next;
    while (end != texts.end() && end->first == i) ++end;
    if (next == end) {
      values << missing(i);
      continue;
    }
    auto last = end;
    while (last != next && std::prev(last)->second.isEmpty()) --last;
    if (last - next == 1) {
      // A field that does not repeat has one text: taken as it is, not copied by a join.
      values << std::move(next->second);
    } else {
      QString joined;
      for (auto it = next; it != last; ++it) {
        if (it != next) joined += QLatin1Char('\n');
        joined += it->second;
      }
      values << std::move(joined);
    }
    next = end;
  }
  return values;
}

}  // namespace

QStringList ExportedFieldTexts(FormsController::IDocument& document, FormsController::IDocumentTemplate* definition,
                               const std::vector<std::pair<int64_t, QString>>& fields,
                               FormsController::CTypedValueReader& reader) {
  // The document's tree is read and walked once for all its fields.
  const auto root = FormsController::GetDocumentRootNode(document, definition);
  return ExportedFieldTexts(document, root.Get(), fields, reader);
}

QStringList ExportedFieldTexts(FormsController::IDocument& document, FormsController::IDocumentNode* root,
                               const std::vector<std::pair<int64_t, QString>>& fields,
                               FormsController::CTypedValueReader& reader) {
  return FieldTextsUnder(root, fields, reader, [&](int i) {
    // Not in the tree: a value of a field the definition no longer has is exported as it is stored.
    const Qel::CPtr<FormsController::IFieldValue> value = document.GetFieldValue(fields[size_t(i)].first);
    return value ? FormattedValue(*value, fields[size_t(i)].second, reader) : QString();
  });
}

QStringList ExportedFieldTexts(FormsController::IDocumentNode& node,
                               const std::vector<std::pair<int64_t, QString>>& fields,
                               FormsController::CTypedValueReader& reader) {
  // As for a whole document, within the node: a field it does not hold is empty.
  return FieldTextsUnder(&node, fields, reader, [](int) { return QString(); });
}

std::vector<Qel::CPtr<Image::IImage>> ExportedPageImages(
    FormsController::IDocument& document,
    const Qel::CArray<Qel::CPtr<FormsController::IPersistentReference>>& redactedFields) {
  std::vector<Qel::CPtr<Image::IImage>> images;
  const QSet<int64_t> redacted = RedactedFieldIds(document, redactedFields);
  const auto pages = document.GetPages();
  for (int i = 0; i < pages->GetCount(); ++i) {
    const Qel::CPtr<FormsController::IPage> page = pages->GetAt(i);
    images.push_back(RedactedPage(PageImage(*page), *page, redacted));
  }
  return images;
}

void PrepareDocumentsForExport(FormsController::IBatch& batch,
                               const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents) {
  CheckDocuments(batch, documents);
}

void CheckDocumentsOfBatch(FormsController::IBatch& batch,
                           const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents) {
  // Documents of another batch are the caller's mistake, found before anything is written.
  for (const auto& document : documents)
    if (!document || document->IsDeleted() || document->GetBatch().Get() != &batch) Qel::GenerateInternalError();
}

}  // namespace Export
