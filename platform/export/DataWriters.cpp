#include "DataWriters.h"

#include "ExportImageFormats.h"
#include "ImageFileFormats.h"
#include "QelError.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSet>
#include <QStringEncoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Export {

using namespace FormsController;

namespace {

// Files from outside are read whole only below this size.
constexpr qint64 MaxExistingFileBytes = 512LL * 1024 * 1024;
constexpr int DbfMaxFieldLength = 254;

// A free name beside the path: "name (2).ext", "name (3).ext" …
QString SuffixedPath(const QString& path) {
  const QFileInfo info(path);
  const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
  QString candidate = path;
  for (int n = 2; QFileInfo::exists(candidate); ++n)
    candidate = QStringLiteral("%1/%2 (%3)%4").arg(info.path(), info.completeBaseName()).arg(n).arg(suffix);
  return candidate;
}

// The character set of an OEM or ANSI code page, by its Windows number; 0 is the usual Western one.
QByteArray CharsetOfCodePage(int type, int codePage) {
  if (codePage == 0) codePage = type == EET_Oem ? 437 : 1252;
  if (codePage == 874 || (codePage >= 1250 && codePage <= 1258)) return "windows-" + QByteArray::number(codePage);
  if (codePage == 65001) return "UTF-8";
  return "IBM" + QByteArray::number(codePage);
}

// Text in the options' encoding; a character the code page lacks is refused rather than replaced.
class CEncoder {
public:
  explicit CEncoder(const IFileExportOptions& options) : m_type(options.GetEncodingType()) {
    if (m_type == EET_Unicode) {
      m_form = options.GetUnicodeForm();
      return;
    }
    m_charset = CharsetOfCodePage(m_type, options.GetCodePage());
    m_iconv = iconv_open(m_charset.constData(), "UTF-8");
    if (m_iconv == iconv_t(-1))
      Qel::ThrowError(Qel::CError("MSG_EXP_CODE_PAGE_UNKNOWN").Param(QString::number(options.GetCodePage())));
  }
  ~CEncoder() {
    if (m_iconv != iconv_t(-1)) iconv_close(m_iconv);
  }
  CEncoder(const CEncoder&) = delete;
  CEncoder& operator=(const CEncoder&) = delete;

  // The name XML declares.
  QString XmlName() const {
    if (m_type != EET_Unicode) return QString::fromLatin1(m_charset);
    return m_form == EUF_Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("UTF-16");
  }
  QByteArray ByteOrderMark() const {
    if (m_type != EET_Unicode || m_form == EUF_Utf8) return {};
    return m_form == EUF_Utf16LittleEndian ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
  }

  QByteArray Encode(const QString& text) const {
    if (m_type == EET_Unicode) {
      if (m_form == EUF_Utf8) return text.toUtf8();
      QStringEncoder encoder(m_form == EUF_Utf16LittleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
      return encoder.encode(text);
    }
    QByteArray in = text.toUtf8();
    QByteArray out(in.size() * 4 + 16, '\0');
    char* inPtr = in.data();
    size_t inLeft = size_t(in.size());
    char* outPtr = out.data();
    size_t outLeft = size_t(out.size());
    iconv(m_iconv, nullptr, nullptr, nullptr, nullptr);
    if (iconv(m_iconv, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1)) {
      const QString rest = QString::fromUtf8(inPtr, qsizetype(inLeft));
      Qel::ThrowError(Qel::CError("MSG_EXP_CHARACTER_NOT_IN_CODE_PAGE")
                          .Param(rest.left(rest.isEmpty() || !rest.at(0).isHighSurrogate() ? 1 : 2))
                          .Param(QString::fromLatin1(m_charset)));
    }
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
  }

private:
  int m_type;
  int m_form = EUF_Utf8;
  QByteArray m_charset;
  iconv_t m_iconv = iconv_t(-1);
};

QByteArray ReadExisting(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile()) Qel::ThrowError(Qel::CError("MSG_EXP_EXISTING_FILE_UNREADABLE").Param(path));
  QFile file(path);
  if (info.size() > MaxExistingFileBytes || !file.open(QIODevice::ReadOnly))
    Qel::ThrowError(Qel::CError("MSG_EXP_EXISTING_FILE_UNREADABLE").Param(path));
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    Qel::ThrowError(Qel::CError("MSG_EXP_EXISTING_FILE_UNREADABLE").Param(path));
  return bytes;
}

// Writes the whole content under a temporary name and renames it over the path.
void CommitFile(const QString& path, const QByteArray& content) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    Qel::ThrowError(Qel::CError("MSG_EXP_WRITE_FAILED").Param(path).Param(file.errorString()));
  // A write the system cuts short (a full disk) leaves its reason only in errno.
  for (qsizetype at = 0; at < content.size();) {
    errno = 0;
    const qint64 written = file.write(content.constData() + at, std::min<qsizetype>(content.size() - at, 1 << 16));
    if (written <= 0) {
      const QString reason = errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : file.errorString();
      Qel::ThrowError(Qel::CError("MSG_EXP_WRITE_FAILED").Param(path).Param(reason));
    }
    at += written;
  }
  if (!file.commit()) Qel::ThrowError(Qel::CError("MSG_EXP_WRITE_FAILED").Param(path).Param(file.errorString()));
}

QString Separator(const IFileExportOptions& options) {
  const QString separator = options.GetCellSeparator().Q();
  return separator.isEmpty() ? QStringLiteral(",") : separator;
}

QString CsvCell(const QString& value, const QString& separator) {
  const bool quote = value.contains(separator) || value.contains(QLatin1Char('"')) ||
                     value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')) ||
                     value.startsWith(QLatin1Char(' ')) || value.endsWith(QLatin1Char(' '));
  if (!quote) return value;
  QString quoted = value;
  quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString TextLines(const IExportRowSource& rows, const QString& separator, bool csv, bool header) {
  QString text;
  const auto line = [&](const QStringList& cells, int row) {
    QStringList out;
    for (int c = 0; c < cells.size(); ++c) {
      const QString& value = cells[c];
      if (csv) {
        out << CsvCell(value, separator);
        continue;
      }
      // Plain text has no quoting: a value that would split its line or its cell cannot be written.
      if (value.contains(separator) || value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        Qel::ThrowError(Qel::CError("MSG_EXP_TEXT_VALUE_NOT_WRITABLE")
                            .Param(rows.GetColumns().value(c))
                            .Param(QString::number(row + 1)));
      out << value;
    }
    text += out.join(separator) + QLatin1String("\r\n");
  };
  if (header) line(rows.GetColumns(), -1);
  for (int r = 0; r < rows.GetRowCount(); ++r) {
    const QStringList row = rows.GetRow(r);
    if (row.size() != rows.GetColumns().size()) Qel::GenerateInternalError();
    line(row, r);
  }
  return text;
}

// ---- XML

bool IsXmlCharacter(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

void CheckXmlText(const QString& text) {
  for (char32_t c : text.toUcs4())
    if (!IsXmlCharacter(c))
      Qel::ThrowError(Qel::CError("MSG_EXP_XML_CHARACTER")
                          .Param(QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper()));
}

using CXmlDocument = std::vector<std::pair<QString, QString>>;

// The documents of an earlier export, read back so that new ones can be added after them.
std::vector<CXmlDocument> ReadXmlDocuments(const QString& path, const QByteArray& bytes) {
  std::vector<CXmlDocument> documents;
  QXmlStreamReader reader(bytes);
  if (!reader.readNextStartElement() || reader.name() != QLatin1String("Export"))
    Qel::ThrowError(Qel::CError("MSG_EXP_EXISTING_FILE_UNREADABLE").Param(path));
  while (reader.readNextStartElement()) {
    if (reader.name() != QLatin1String("Document")) {
      reader.skipCurrentElement();
      continue;
    }
    CXmlDocument document;
    while (reader.readNextStartElement()) {
      const QString name = reader.attributes().value(QLatin1String("name")).toString();
      document.emplace_back(name, reader.readElementText());
    }
    documents.push_back(std::move(document));
  }
  if (reader.hasError()) Qel::ThrowError(Qel::CError("MSG_EXP_EXISTING_FILE_UNREADABLE").Param(path));
  return documents;
}

// IFileExportOptions::GetXmlFlags: what the XML file leaves out or adds.
enum : int { XmlNoEmptyFields = 1, XmlNoIndentation = 2, XmlNoDeclaration = 4, XmlUtf8ByteOrderMark = 8 };

QByteArray XmlContent(const std::vector<CXmlDocument>& documents, const CEncoder& encoder, int flags) {
  QString text;
  QXmlStreamWriter writer(&text);
  writer.setAutoFormatting(!(flags & XmlNoIndentation));
  writer.writeStartElement(QStringLiteral("Export"));
  for (const CXmlDocument& document : documents) {
    writer.writeStartElement(QStringLiteral("Document"));
    for (const auto& [name, value] : document) {
      if ((flags & XmlNoEmptyFields) && value.isEmpty()) continue;
      CheckXmlText(name);
      CheckXmlText(value);
      writer.writeStartElement(QStringLiteral("Field"));
      writer.writeAttribute(QStringLiteral("name"), name);
      // A carriage return would be read back as a plain line break: it goes as a character reference.
      const QStringList parts = value.split(QLatin1Char('\r'));
      for (int i = 0; i < parts.size(); ++i) {
        if (i > 0) writer.writeEntityReference(QStringLiteral("#13"));
        if (!parts[i].isEmpty()) writer.writeCharacters(parts[i]);
      }
      writer.writeEndElement();
    }
    writer.writeEndElement();
  }
  writer.writeEndElement();
  const QString declaration = flags & XmlNoDeclaration
                                  ? QString()
                                  : QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n").arg(encoder.XmlName());
  QByteArray mark = encoder.ByteOrderMark();
  if ((flags & XmlUtf8ByteOrderMark) && encoder.XmlName() == QLatin1String("UTF-8"))
    mark = QByteArray("\xEF\xBB\xBF", 3);
  return mark + encoder.Encode(declaration + text + QLatin1Char('\n'));
}

// ---- DBF (dBASE III)

struct CDbfField {
  QByteArray name;
  int length;
  // C text, D date (YYYYMMDD), N number (right-aligned, `decimals` after the point), L logical (T, F, ?).
  char type = 'C';
  int decimals = 0;
};

// dBASE's limits of a number field.
constexpr int DbfMaxNumberLength = 19;
constexpr int DbfMaxDecimals = 15;

// A number's text in plain decimal ("-12.5") as its sign and whole digits, and its fraction digits.
struct CDbfNumber {
  QByteArray whole;
  QByteArray fraction;
};

std::optional<CDbfNumber> SplitDbfNumber(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  const qsizetype point = bytes.indexOf('.');
  CDbfNumber number{point < 0 ? bytes : bytes.left(point), point < 0 ? QByteArray() : bytes.mid(point + 1)};
  const QByteArray digits = number.whole.startsWith('-') ? number.whole.mid(1) : number.whole;
  const auto allDigits = [](const QByteArray& part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (digits.isEmpty() || !allDigits(digits) || !allDigits(number.fraction) ||
      (point >= 0 && number.fraction.isEmpty()))
    return std::nullopt;
  return number;
}

// The cell's bytes in a D, N or L field; none when the value does not fit the field.
std::optional<QByteArray> DbfTypedCell(const CDbfField& field, const QString& text, ECellKind kind) {
  if (kind == ECellKind::Empty || (kind != ECellKind::Text && text.isEmpty()))
    return field.type == 'L' ? QByteArray("?") : QByteArray(field.length, ' ');
  switch (field.type) {
  case 'D': {
    if (kind != ECellKind::Date) return std::nullopt;
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid() || date.year() < 1 || date.year() > 9999) return std::nullopt;
    return date.toString(QStringLiteral("yyyyMMdd")).toLatin1();
  }
  case 'L':
    if (kind != ECellKind::Logical) return std::nullopt;
    return QByteArray(text == QLatin1String("true") ? "T" : "F");
  case 'N': {
    if (kind != ECellKind::Number) return std::nullopt;
    const std::optional<CDbfNumber> number = SplitDbfNumber(text);
    if (!number || number->fraction.size() > field.decimals) return std::nullopt;
    QByteArray cell = number->whole;
    if (field.decimals > 0) cell += '.' + number->fraction + QByteArray(field.decimals - number->fraction.size(), '0');
    if (cell.size() > field.length) return std::nullopt;
    return QByteArray(field.length - cell.size(), ' ') + cell;
  }
  default:
    Qel::GenerateInternalError();
  }
}

// The field type a new file gives a column of typed values: D, N or L when every value that is not empty is a
// valid one of that kind, else C.
CDbfField DbfTypedField(QByteArray name, const std::vector<std::vector<ECellKind>>& kinds, const QStringList& texts,
                        size_t column) {
  CDbfField field{std::move(name), 1};
  ECellKind kind = ECellKind::Empty;
  for (size_t r = 0; r < kinds.size(); ++r) {
    const ECellKind k = kinds[r][column];
    if (k == ECellKind::Empty) continue;
    if (k == ECellKind::Text || (kind != ECellKind::Empty && k != kind)) return field;
    kind = k;
  }
  switch (kind) {
  case ECellKind::Date:
    return {field.name, 8, 'D', 0};
  case ECellKind::Logical:
    return {field.name, 1, 'L', 0};
  case ECellKind::Number: {
    int whole = 1, decimals = 0;
    for (size_t r = 0; r < kinds.size(); ++r) {
      if (kinds[r][column] != ECellKind::Number) continue;
      const std::optional<CDbfNumber> number = SplitDbfNumber(texts[qsizetype(r * kinds[r].size() + column)]);
      if (!number) return field;
      whole = std::max(whole, int(number->whole.size()));
      decimals = std::max(decimals, int(number->fraction.size()));
    }
    const int length = whole + (decimals > 0 ? decimals + 1 : 0);
    if (decimals > DbfMaxDecimals || length > DbfMaxNumberLength) return field;
    return {field.name, length, 'N', decimals};
  }
  default:
    return field;
  }
}

QByteArray DbfName(const QString& column, std::vector<CDbfField>& taken) {
  QByteArray name;
  for (QChar ch : column.toUpper()) {
    const char c = ch.toLatin1();
    name += (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ? c : '_';
  }
  if (name.isEmpty() || !(name[0] >= 'A' && name[0] <= 'Z')) name.prepend('F');
  name.truncate(10);
  const auto used = [&](const QByteArray& n) {
    return std::any_of(taken.begin(), taken.end(), [&](const CDbfField& f) { return f.name == n; });
  };
  for (int n = 2; used(name); ++n) {
    const QByteArray number = QByteArray::number(n);
    name = name.left(10 - number.size()) + number;
  }
  return name;
}

struct CDbfFile {
  std::vector<CDbfField> fields;
  QByteArray records;  // every record, deletion flag included
  int count = 0;
};

uint16_t Le16(const QByteArray& b, int at) { return uint16_t(uchar(b[at]) | (uchar(b[at + 1]) << 8)); }
uint32_t Le32(const QByteArray& b, int at) { return uint32_t(Le16(b, at)) | (uint32_t(Le16(b, at + 2)) << 16); }

CDbfFile ReadDbf(const QString& path, const QByteArray& b) {
  const auto bad = [&] { Qel::ThrowError(Qel::CError("MSG_EXP_EXISTING_FILE_UNREADABLE").Param(path)); };
  if (b.size() < 33 || b[0] != 0x03) bad();
  CDbfFile file;
  file.count = int(Le32(b, 4));
  const int headerSize = Le16(b, 8), recordSize = Le16(b, 10);
  // A count past int's range would read as negative and pass the size check below.
  if (file.count < 0 || headerSize < 33 || headerSize > b.size() || recordSize < 1) bad();
  int sum = 1;
  for (int at = 32; at + 32 <= headerSize && b[at] != 0x0D; at += 32) {
    const QByteArray name = b.mid(at, 11);
    const char type = b[at + 11];
    const int length = uchar(b[at + 16]), decimals = uchar(b[at + 17]);
    file.fields.push_back(
        {name.left(name.indexOf('\0') < 0 ? 11 : name.indexOf('\0')), length, type, type == 'N' ? decimals : 0});
    // Only the field types this writer can add values to; each within the bounds dBASE gives it.
    const bool known = (type == 'C' && length >= 1) || (type == 'D' && length == 8) || (type == 'L' && length == 1) ||
                       (type == 'N' && length >= 1 && length <= 20 && decimals <= DbfMaxDecimals &&
                        (decimals == 0 || decimals + 2 <= length));
    if (!known) bad();
    sum += file.fields.back().length;
  }
  if (sum != recordSize || qint64(headerSize) + qint64(file.count) * recordSize > b.size()) bad();
  // After the counted records only the end-of-file mark may follow: records the header does not count would be
  // lost when the file is written again with new ones after the counted.
  const qint64 rest = b.size() - (qint64(headerSize) + qint64(file.count) * recordSize);
  if (rest > 1 || (rest == 1 && b.back() != 0x1A))
    Qel::ThrowError(Qel::CError("MSG_EXP_APPEND_RECORD_COUNT_DIFFERS").Param(path));
  file.records = b.mid(headerSize, qsizetype(file.count) * recordSize);
  return file;
}

QByteArray DbfContent(const CDbfFile& file) {
  QByteArray out(32, '\0');
  const QDate today = QDate::currentDate();
  const int headerSize = 32 + 32 * int(file.fields.size()) + 1;
  int recordSize = 1;
  for (const CDbfField& f : file.fields) recordSize += f.length;
  out[0] = 0x03;
  out[1] = char(today.year() - 1900);
  out[2] = char(today.month());
  out[3] = char(today.day());
  for (int i = 0; i < 4; ++i) out[4 + i] = char((uint32_t(file.count) >> (8 * i)) & 0xFF);
  out[8] = char(headerSize & 0xFF);
  out[9] = char(headerSize >> 8);
  out[10] = char(recordSize & 0xFF);
  out[11] = char(recordSize >> 8);
  for (const CDbfField& f : file.fields) {
    QByteArray d(32, '\0');
    d.replace(0, f.name.size(), f.name);
    d[11] = f.type;
    d[16] = char(f.length);
    d[17] = char(f.decimals);
    out += d;
  }
  out += char(0x0D);
  out += file.records;
  out += char(0x1A);
  return out;
}

QByteArray DbfFileContent(const IFileExportOptions& options, const IExportRowSource& rows, const QString& path,
                          bool append) {
  const CEncoder encoder(options);
  if (encoder.XmlName().startsWith(QLatin1String("UTF-16"))) Qel::ThrowError(Qel::CError("MSG_EXP_DBF_ENCODING"));
  const QStringList columns = rows.GetColumns();
  // Every value with its kind; a source that gives none has text only.
  QStringList texts;
  std::vector<std::vector<ECellKind>> kinds;
  for (int r = 0; r < rows.GetRowCount(); ++r) {
    const QStringList row = rows.GetRow(r);
    std::vector<ECellKind> rowKinds = rows.GetKinds(r);
    if (row.size() != columns.size() || (!rowKinds.empty() && rowKinds.size() != size_t(columns.size())))
      Qel::GenerateInternalError();
    if (rowKinds.empty())
      for (const QString& value : row) rowKinds.push_back(value.isEmpty() ? ECellKind::Empty : ECellKind::Text);
    texts += row;
    kinds.push_back(std::move(rowKinds));
  }
  const auto text = [&](size_t r, size_t c) -> const QString& { return texts[qsizetype(r * columns.size() + c)]; };

  CDbfFile file;
  if (append) {
    file = ReadDbf(path, ReadExisting(path));
    std::vector<CDbfField> names;
    for (const QString& column : columns) names.push_back({DbfName(column, names), 0});
    bool same = names.size() == file.fields.size();
    for (size_t i = 0; same && i < names.size(); ++i) same = names[i].name == file.fields[i].name;
    if (!same) Qel::ThrowError(Qel::CError("MSG_EXP_APPEND_COLUMNS_DIFFER").Param(path));
  } else {
    // Typed fields only where the options ask for values in the file's own types.
    const bool typed = options.GetFormatOption27();
    for (int c = 0; c < columns.size(); ++c) {
      const QByteArray name = DbfName(columns[c], file.fields);
      file.fields.push_back(typed ? DbfTypedField(name, kinds, texts, size_t(c)) : CDbfField{name, 1});
    }
  }
  // Every record is made before anything is written: a value that does not fit leaves the file as it was.
  std::vector<std::vector<QByteArray>> values;
  for (size_t r = 0; r < kinds.size(); ++r) {
    std::vector<QByteArray> cells;
    for (size_t c = 0; c < file.fields.size(); ++c) {
      const CDbfField& field = file.fields[c];
      if (field.type != 'C') {
        const std::optional<QByteArray> cell = DbfTypedCell(field, text(r, c), kinds[r][c]);
        if (!cell)
          Qel::ThrowError(Qel::CError("MSG_EXP_DBF_VALUE_NOT_OF_FIELD_TYPE")
                              .Param(columns[int(c)])
                              .Param(QString::number(int(r) + 1))
                              .Param(QString(QLatin1Char(field.type))));
        cells.push_back(*cell);
        continue;
      }
      cells.push_back(encoder.Encode(text(r, c)));
      const int limit = append ? field.length : DbfMaxFieldLength;
      if (cells.back().size() > limit)
        Qel::ThrowError(Qel::CError("MSG_EXP_DBF_VALUE_TOO_LONG")
                            .Param(columns[int(c)])
                            .Param(QString::number(int(r) + 1))
                            .Param(QString::number(limit)));
    }
    values.push_back(std::move(cells));
  }
  if (!append)
    for (const auto& row : values)
      for (size_t c = 0; c < row.size(); ++c)
        if (file.fields[c].type == 'C') file.fields[c].length = std::max(file.fields[c].length, int(row[c].size()));
  for (const auto& row : values) {
    file.records += ' ';
    for (size_t c = 0; c < row.size(); ++c)
      file.records += row[c] + QByteArray(file.fields[c].length - row[c].size(), ' ');
    ++file.count;
  }
  return DbfContent(file);
}

// ---- page images

Image::TImageFileFormatType ImageFormatType(int format) {
  switch (format) {
  case EIF_Bmp:
    return Image::IFF_Bmp;
  case EIF_Jpg:
    return Image::IFF_Jpeg;
  case EIF_J2k:
    return Image::IFF_Jpeg2k;
  case EIF_Pcx:
    return Image::IFF_Pcx;
  case EIF_Pdf:
    return Image::IFF_Pdf;
  case EIF_Png:
    return Image::IFF_Png;
  case EIF_Tif:
    return Image::IFF_Tiff;
  }
  Qel::GenerateInternalError();
}

// Saving codes by colour kind (black-and-white, grey, colour), the first one this machine can write is used.
std::vector<int> SavingCodes(Image::TImageFileFormatType type, Image::TColorKind kind) {
  switch (type) {
  case Image::IFF_Tiff:
    return kind == Image::CK_BlackWhite ? std::vector<int>{4, 5, 1}
           : kind == Image::CK_Gray     ? std::vector<int>{9, 8}
                                        : std::vector<int>{15, 14};
  case Image::IFF_Png:
    return {kind == Image::CK_BlackWhite ? 5 : kind == Image::CK_Gray ? 8 : 12};
  case Image::IFF_Jpeg:
    return {kind == Image::CK_Color ? 2 : 1};
  case Image::IFF_Bmp:
    return {kind == Image::CK_BlackWhite ? 1 : kind == Image::CK_Gray ? 3 : 6};
  default:
    return {};
  }
}

// The page in the options' colour mode (0 black-and-white, 1 grey, 2 colour): reduced to it, never given colour
// it lacks. Options whose compression the format dialog never set (0) keep every page as it is.
Qel::CPtr<Image::IImage> InColourMode(const Qel::CPtr<Image::IImage>& page, const IImageSavingOptions& options) {
  if (options.GetCompression() == 0) return page;
  const int mode = options.GetCompression() == ExportTiffBlackWhite && options.GetFormat() == EIF_Tif
                       ? int(Image::CK_BlackWhite)
                       : options.GetColourMode();
  const Image::TColorKind kind = page->GetColorKind();
  const auto info = page->GetInfo();
  const int xRes = info->GetHorizontalResolution(), yRes = info->GetVerticalResolution();
  if (mode == Image::CK_BlackWhite && kind != Image::CK_BlackWhite)
    return Image::CreateImage(page->GetPixels()
                                  .convertToFormat(QImage::Format_Grayscale8)
                                  .convertToFormat(QImage::Format_Mono, Qt::ThresholdDither),
                              xRes, yRes);
  if (mode == Image::CK_Gray && kind == Image::CK_Color)
    return Image::CreateImage(page->GetPixels().convertToFormat(QImage::Format_Grayscale8), xRes, yRes);
  return page;
}

// The TIFF saving codes the options' compression asks for: 2 JPEG at the options' quality for grey and colour,
// 6 lossless, 7 black-and-white; black-and-white pages always Group 4 first. Other formats have one
// compression each.
std::vector<int> SavingCodes(const IImageSavingOptions& options, Image::TImageFileFormatType type,
                             Image::TColorKind kind) {
  if (type == Image::IFF_Tiff && options.GetCompression() == ExportTiffJpeg && kind != Image::CK_BlackWhite)
    return kind == Image::CK_Gray ? std::vector<int>{10, 9, 8} : std::vector<int>{16, 15, 14};
  return SavingCodes(type, kind);
}

Qel::CPtr<Image::IImage> AtResolution(const Qel::CPtr<Image::IImage>& page, int dpi) {
  const auto info = page->GetInfo();
  if (dpi <= 0 || (info->GetHorizontalResolution() == dpi && info->GetVerticalResolution() == dpi)) return page;
  const int xRes = info->GetHorizontalResolution() > 0 ? info->GetHorizontalResolution() : 300;
  const int yRes = info->GetVerticalResolution() > 0 ? info->GetVerticalResolution() : 300;
  const QImage& pixels = page->GetPixels();
  const QSize size(std::max(1, int(qint64(pixels.width()) * dpi / xRes)),
                   std::max(1, int(qint64(pixels.height()) * dpi / yRes)));
  const bool mono = page->GetColorKind() == Image::CK_BlackWhite;
  const QImage scaled = (mono ? pixels.convertToFormat(QImage::Format_Grayscale8) : pixels)
                            .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return Image::CreateImage(mono ? scaled.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither) : scaled, dpi, dpi);
}

}  // namespace

// A file being written beside its target; removed when it goes, unless it was put in place. Not file-local: the
// image file set, a class of the library's, holds them.
class CPendingFile {
public:
  CPendingFile(const QString& target, CScratchNames names) : m_target(target), m_kept(std::move(names.kept)) {
    const QFileInfo info(target);
    m_temporary = !names.temporary.isEmpty() ? names.temporary
                                             : QStringLiteral("%1/.%2.%3.part")
                                                   .arg(info.path(), info.fileName())
                                                   .arg(QRandomGenerator::global()->generate64(), 0, 16);
  }
  ~CPendingFile() {
    if (!m_temporary.isEmpty()) QFile::remove(m_temporary);
  }
  void Placed() { m_temporary.clear(); }
  CPendingFile(const CPendingFile&) = delete;
  CPendingFile& operator=(const CPendingFile&) = delete;
  const QString& Temporary() const { return m_temporary; }
  const QString& Target() const { return m_target; }
  const QString& Kept() const { return m_kept; }

private:
  QString m_target;
  QString m_temporary;
  QString m_kept;
};

namespace {

[[noreturn]] void RaiseWriteFailed(const QString& path, int error) {
  Qel::ThrowError(Qel::CError("MSG_EXP_WRITE_FAILED").Param(path).Param(QString::fromLocal8Bit(std::strerror(error))));
}

void SyncFile(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  const bool synced = fd >= 0 && ::fsync(fd) == 0;
  const int error = errno;
  if (fd >= 0) ::close(fd);
  if (!synced) RaiseWriteFailed(path, error);
}

// The folders whose entries a rename in the file's folder changes on disk: the file's own, and those the export
// may have made between it and the root (each one an entry of its parent).
QStringList FoldersToSync(const QString& file, const QString& root) {
  QString folder = QFileInfo(file).absolutePath();
  QStringList folders{folder};
  if (root.isEmpty()) return folders;
  const QString top = QDir(QFileInfo(root).absoluteFilePath()).absolutePath();
  while (folder != top && folder.startsWith(top + QLatin1Char('/'))) {
    folder = QFileInfo(folder).absolutePath();
    folders << folder;
  }
  return folders;
}

// The columns of rows without a row: the header line a new file begins with.
class CHeaderOnly : public IExportRowSource {
public:
  explicit CHeaderOnly(const IExportRowSource& rows) : m_columns(rows.GetColumns()) {}
  QStringList GetColumns() const override { return m_columns; }
  int GetRowCount() const override { return 0; }
  QStringList GetRow(int) const override { return {}; }

private:
  QStringList m_columns;
};

bool IsValidUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  static_cast<void>(QString(decoder.decode(bytes)));
  return !decoder.hasError();
}

// Lines are added to a text file only when it is what this export would have begun: in its encoding (byte order
// mark, valid UTF-8, no UTF-8 text under a code page) and under the same header line. Another file is refused by
// name and left as it is: lines in another encoding or under other columns would make it unreadable.
void CheckAppendedText(const QString& path, const QByteArray& content, const CEncoder& encoder, const QString& header) {
  const QByteArray mark = encoder.ByteOrderMark();
  static const QByteArray utf8Mark("\xEF\xBB\xBF"), utf16Le("\xFF\xFE", 2), utf16Be("\xFE\xFF", 2);
  const bool unicode16 = !mark.isEmpty();
  const bool utf8 = encoder.XmlName() == QLatin1String("UTF-8");
  bool encoded = true;
  QByteArray body = content;
  if (unicode16) {
    encoded = content.startsWith(mark) && content.size() % 2 == 0;
    body = content.mid(mark.size());
  } else if (content.startsWith(utf16Le) || content.startsWith(utf16Be)) {
    encoded = false;
  } else if (utf8) {
    if (body.startsWith(utf8Mark)) body = body.mid(utf8Mark.size());
    encoded = IsValidUtf8(body);
  } else {
    // A code page's file: UTF-8 text (a mark, or bytes above 127 that read as UTF-8) is another encoding.
    const bool high = std::any_of(body.begin(), body.end(), [](char c) { return uchar(c) > 127; });
    encoded = !body.startsWith(utf8Mark) && !(high && IsValidUtf8(body));
  }
  if (!encoded) Qel::ThrowError(Qel::CError("MSG_EXP_APPEND_ENCODING_DIFFERS").Param(path).Param(encoder.XmlName()));
  QString line = header;
  while (line.endsWith(u'\n') || line.endsWith(u'\r')) line.chop(1);
  const QByteArray crlf = encoder.Encode(line + QStringLiteral("\r\n")), lf = encoder.Encode(line + u'\n');
  if (!body.startsWith(crlf) && !body.startsWith(lf) && body != encoder.Encode(line))
    Qel::ThrowError(Qel::CError("MSG_EXP_APPEND_COLUMNS_DIFFER").Param(path));
}

QString TargetPath(const QString& path, int existingFileAction) {
  if (QFileInfo(path).isSymLink()) Qel::ThrowError(Qel::CError("MSG_EXP_TARGET_IS_LINK").Param(path));
  if (!QFileInfo::exists(path)) return path;
  // A caller whose options ask has asked before it came here; keeping the file there loses nothing.
  if (existingFileAction == EFA_AddSuffix || existingFileAction == EFA_Ask) return SuffixedPath(path);
  if (!QFileInfo(path).isFile()) Qel::ThrowError(Qel::CError("MSG_EXP_TARGET_NOT_A_FILE").Param(path));
  return path;
}

}  // namespace

namespace {

void CheckDataFileFormat(const IFileExportOptions& options) {
  const int format = options.GetFileFormat();
  if (format == DFF_Xls) Qel::ThrowError(Qel::CError("MSG_EXP_XLS_NOT_SUPPORTED"));
  if (format != DFF_Txt && format != DFF_Csv && format != DFF_Dbf && format != DFF_Xml)
    Qel::ThrowError(Qel::CError("MSG_EXP_FORMAT_NOT_SUPPORTED").Param(QString::number(format)));
}

}  // namespace

QByteArray DataFileContent(const IFileExportOptions& options, const IExportRowSource& rows, const QString& existing,
                           bool append) {
  CheckDataFileFormat(options);
  append = append && !existing.isEmpty() && QFileInfo::exists(existing);
  switch (options.GetFileFormat()) {
  case DFF_Txt:
  case DFF_Csv: {
    const bool csv = options.GetFileFormat() == DFF_Csv;
    const CEncoder encoder(options);
    const QString separator = Separator(options);
    QByteArray content;
    if (append) content = ReadExisting(existing);
    // An empty file there is begun as a new one.
    const bool adding = append && !content.isEmpty();
    if (adding) {
      CheckAppendedText(existing, content, encoder, TextLines(CHeaderOnly(rows), separator, csv, true));
      if (!content.endsWith(encoder.Encode(QStringLiteral("\n")))) content += encoder.Encode(QStringLiteral("\r\n"));
    } else {
      content = encoder.ByteOrderMark();
    }
    content += encoder.Encode(TextLines(rows, separator, csv, !adding));
    return content;
  }
  case DFF_Xml: {
    const CEncoder encoder(options);
    std::vector<CXmlDocument> documents;
    if (append) documents = ReadXmlDocuments(existing, ReadExisting(existing));
    const QStringList columns = rows.GetColumns();
    for (int r = 0; r < rows.GetRowCount(); ++r) {
      const QStringList row = rows.GetRow(r);
      if (row.size() != columns.size()) Qel::GenerateInternalError();
      CXmlDocument document;
      for (int c = 0; c < columns.size(); ++c) document.emplace_back(columns[c], row[c]);
      documents.push_back(std::move(document));
    }
    return XmlContent(documents, encoder, options.GetXmlFlags());
  }
  default:
    return DbfFileContent(options, rows, existing, append);
  }
}

void WriteNewFile(const QString& path, const QByteArray& content) {
  const int fd =
      ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) RaiseWriteFailed(path, errno);
  for (qsizetype at = 0; at < content.size();) {
    const ssize_t written =
        ::write(fd, content.constData() + at, size_t(std::min<qsizetype>(content.size() - at, 1 << 20)));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const int error = written < 0 ? errno : ENOSPC;
      ::close(fd);
      RaiseWriteFailed(path, error);
    }
    at += written;
  }
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    RaiseWriteFailed(path, error);
  }
  if (::close(fd) != 0) RaiseWriteFailed(path, errno);
}

QString WriteDataFile(const IFileExportOptions& options, const IExportRowSource& rows, const QString& path) {
  CheckDataFileFormat(options);
  if (!QFileInfo(QFileInfo(path).path()).isDir())
    Qel::ThrowError(Qel::CError("MSG_EXP_FOLDER_MISSING").Param(QFileInfo(path).path()));
  const int action = options.GetExistingFileAction();
  const QString target = TargetPath(path, action);
  CommitFile(target, DataFileContent(options, rows, target, action == EFA_Append));
  return target;
}

struct CImageFileSet::CData {
  IImageSavingOptions& options;
  int existingFileAction;
  TScratchNamer namer;
  Image::TImageFileFormatType type;
  Qel::CPtr<Image::ISavingImageFileFormat> format;
  std::vector<std::unique_ptr<CPendingFile>> files;
  QSet<QString> targets;
  // The files added to, as they were when their pages were read.
  std::vector<std::pair<QString, struct stat>> appended;
};

CImageFileSet::CImageFileSet(IImageSavingOptions& options, int existingFileAction, TScratchNamer namer) {
  if (options.GetPageGrouping() == EPG_Database) Qel::ThrowError(Qel::CError("MSG_EXP_IMAGES_TO_DATABASE"));
  const Image::TImageFileFormatType type = ImageFormatType(options.GetFormat());
  // PCX and JPEG 2000 are the export's own writers (ExportImageFormats.h).
  if (type == Image::IFF_Pcx || type == Image::IFF_Jpeg2k) {
    m_data.reset(new CData{options, existingFileAction, std::move(namer), type, {}, {}, {}, {}});
    return;
  }
  const auto format =
      Qel::QueryInterface<Image::ISavingImageFileFormat>(Image::GetInstalledFileFormats()->FindFormat(type));
  if (!format || !format->IsAvailable())
    Qel::ThrowError(Qel::CError("MSG_EXP_IMAGE_FORMAT_NOT_AVAILABLE")
                        .Param(options.GetFileExtension(options.GetFormat()).Q().toUpper()));
  m_data.reset(new CData{options, existingFileAction, std::move(namer), type, format, {}, {}, {}});
}

CImageFileSet::~CImageFileSet() = default;

QString CImageFileSet::Reserve(const QString& path) {
  // A name this export has already given is never written over, whatever the existing-file action says.
  const QFileInfo info(path);
  const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
  // Page images beside an asked-about data file are numbered rather than written over: nothing is lost.
  const bool keepOthers = m_data->existingFileAction == EFA_AddSuffix || m_data->existingFileAction == EFA_Ask;
  QString target = path;
  for (int n = 2; m_data->targets.contains(target) || (keepOthers && QFileInfo::exists(target)); ++n)
    target = QStringLiteral("%1/%2 (%3)%4").arg(info.path(), info.completeBaseName()).arg(n).arg(suffix);
  if (QFileInfo(target).isSymLink()) Qel::ThrowError(Qel::CError("MSG_EXP_TARGET_IS_LINK").Param(target));
  if (QFileInfo::exists(target) && !QFileInfo(target).isFile())
    Qel::ThrowError(Qel::CError("MSG_EXP_TARGET_NOT_A_FILE").Param(target));
  m_data->targets.insert(target);
  return target;
}

void CImageFileSet::Add(const std::vector<Qel::CPtr<Image::IImage>>& pages, const QString& path,
                        const std::vector<std::vector<Image::CPageText>>& texts) {
  if (pages.empty()) return;
  if (!texts.empty() && texts.size() != pages.size()) Qel::GenerateInternalError();
  IImageSavingOptions& options = m_data->options;
  const Image::TImageFileFormatType type = m_data->type;
  const auto& format = m_data->format;
  const bool searchable = type == Image::IFF_Pdf && options.IsSearchablePdf() && !texts.empty();
  if (!QFileInfo(QFileInfo(path).path()).isDir())
    Qel::ThrowError(Qel::CError("MSG_EXP_FOLDER_MISSING").Param(QFileInfo(path).path()));
  const bool onePerPage = options.GetPageGrouping() == EPG_FilePerPage;
  if (!onePerPage && pages.size() > 1 && (!format || !format->SupportsMode(Image::FM_MultiPageFile)))
    Qel::ThrowError(Qel::CError("MSG_IMG_FORMAT_HOLDS_ONE_IMAGE").Param(path));

  const QFileInfo info(path);
  const auto settingsFor = [&](const Qel::CPtr<Image::IImage>& page) {
    Qel::CPtr<Image::ISavingSettings> settings = format->GetSavingSettings();
    for (int code : SavingCodes(options, type, page->GetColorKind()))
      if (format->IsSavingCodeSupported(code)) {
        settings->SetSavingCode(code);
        break;
      }
    if (type == Image::IFF_Jpeg || type == Image::IFF_Tiff) settings->SetJpegQuality(std::max(1, options.GetQuality()));
    if (type == Image::IFF_Pdf) settings->SetPdfA(options.IsPdfA());
    return settings;
  };
  const auto writeFile = [&](const QString& target, size_t first, size_t last) {
    const QString reservedTarget = Reserve(target);
    m_data->files.push_back(std::make_unique<CPendingFile>(
        reservedTarget, m_data->namer ? m_data->namer(reservedTarget) : CScratchNames{}));
    const QString& reserved = m_data->files.back()->Target();
    // Adding to the end of a file there: the new file starts as its pages (read, never written), and replaces it
    // whole when the set is committed. A link or anything else that is no regular file is refused by the writer.
    struct stat there {};
    const bool append =
        m_data->existingFileAction == EFA_Append && ::lstat(QFile::encodeName(reserved).constData(), &there) == 0;
    if (append && (!format || !format->SupportsMode(Image::FM_MultiPageFile)))
      Qel::ThrowError(Qel::CError("MSG_EXP_APPEND_ONE_IMAGE_FORMAT").Param(reserved));
    if (append) m_data->appended.push_back({reserved, there});
    if (!format) {
      // One page per file (checked above).
      const Qel::CPtr<Image::IImage> page = InColourMode(AtResolution(pages[first], options.GetResolution()), options);
      const QString temporary = m_data->files.back()->Temporary();
      if (type == Image::IFF_Jpeg2k) {
        WriteJpeg2000(page->GetPixels(), options.GetQuality(), temporary);
        return;
      }
      const auto info = page->GetInfo();
      const QByteArray content =
          EncodePcx(page->GetPixels(), info->GetHorizontalResolution(), info->GetVerticalResolution());
      QFile file(temporary);
      if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size() ||
          !file.flush())
        RaiseWriteFailed(target, errno ? errno : EIO);
      return;
    }
    Qel::CPtr<Image::IImageFileWriter> writer =
        append ? Image::CreateAppendingWriter(type, reserved, m_data->files.back()->Temporary())
               : format->CreateWriter(m_data->files.back()->Temporary());
    const auto textWriter = Qel::QueryInterface<Image::IPdfTextWriter>(writer);
    if (searchable && !textWriter) Qel::GenerateInternalError();
    for (size_t i = first; i < last; ++i) {
      const Qel::CPtr<Image::IImage> page = InColourMode(AtResolution(pages[i], options.GetResolution()), options);
      if (!searchable) {
        writer->AddImage(page, *settingsFor(page));
        continue;
      }
      // The texts follow the page to its new resolution.
      const QSize before = pages[i]->GetPixels().size(), after = page->GetPixels().size();
      std::vector<Image::CPageText> placed = texts[i];
      if (before != after && !before.isEmpty())
        for (Image::CPageText& text : placed) {
          const QRectF box = text.box.toRectF();
          const double x = double(after.width()) / before.width(), y = double(after.height()) / before.height();
          text.box = QRectF(box.x() * x, box.y() * y, box.width() * x, box.height() * y).toRect();
        }
      textWriter->AddImageWithText(page, *settingsFor(page), placed);
    }
    writer->Close();
  };
  if (onePerPage) {
    for (size_t i = 0; i < pages.size(); ++i)
      writeFile(QStringLiteral("%1/%2_%3.%4")
                    .arg(info.path(), info.completeBaseName())
                    .arg(int(i) + 1, 4, 10, QLatin1Char('0'))
                    .arg(info.suffix()),
                i, i + 1);
  } else {
    writeFile(path, 0, pages.size());
  }
}

QStringList CImageFileSet::Commit(const QString& root) {
  // A file added to that another writer changed meanwhile would lose that writer's pages when it is replaced.
  for (const auto& [target, before] : m_data->appended) {
    struct stat now {};
    if (::lstat(QFile::encodeName(target).constData(), &now) != 0 || now.st_dev != before.st_dev ||
        now.st_ino != before.st_ino || now.st_size != before.st_size || now.st_mtim.tv_sec != before.st_mtim.tv_sec ||
        now.st_mtim.tv_nsec != before.st_mtim.tv_nsec)
      Qel::ThrowError(Qel::CError("MSG_EXP_APPEND_FILE_CHANGED").Param(target));
  }
  std::vector<CStagedFile> staged;
  QStringList written;
  for (const auto& file : m_data->files) {
    staged.push_back({file->Temporary(), file->Target(), file->Kept()});
    written << file->Target();
  }
  PutInPlace(staged, root);
  m_data->files.clear();
  m_data->targets.clear();
  m_data->appended.clear();
  return written;
}

void CImageFileSet::Avoid(const QSet<QString>& targets) { m_data->targets.unite(targets); }

std::vector<CStagedFile> CImageFileSet::Staged() const {
  if (!m_data->appended.empty()) Qel::GenerateInternalError();
  std::vector<CStagedFile> staged;
  for (const auto& file : m_data->files) staged.push_back({file->Temporary(), file->Target(), file->Kept()});
  return staged;
}

void CImageFileSet::Placed() {
  // Renamed into place: nothing of theirs is left to remove.
  for (auto& file : m_data->files) file->Placed();
  m_data->files.clear();
  m_data->targets.clear();
}

void SyncFolder(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) RaiseWriteFailed(folder, errno);
  const bool synced = ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  if (!synced && error != EINVAL && error != ENOTSUP) RaiseWriteFailed(folder, error);
}

void PutInPlace(const std::vector<CStagedFile>& files, const QString& root) {
  // Every file durable before a name points at it: the documents are marked exported right after.
  for (const CStagedFile& file : files) SyncFile(file.temporary);
  QStringList folders;
  for (const CStagedFile& file : files)
    for (const QString& folder : FoldersToSync(file.target, root))
      if (!folders.contains(folder)) folders << folder;

  // The older file of each target stays reachable under a name of its own until every rename went through.
  std::vector<QString> kept(files.size());
  const auto dropKept = [&] {
    for (const QString& path : kept)
      if (!path.isEmpty()) QFile::remove(path);
  };
  size_t renamed = 0;
  // Placed or not, the older files' hidden copies go (after the way back below, which may need them).
  const auto dropKeptCopies = qScopeGuard([&] { dropKept(); });
  try {
    for (size_t i = 0; i < files.size(); ++i) {
      const QByteArray target = QFile::encodeName(files[i].target);
      struct stat info {};
      if (::lstat(target.constData(), &info) != 0) {
        if (errno != ENOENT) RaiseWriteFailed(files[i].target, errno);
        continue;
      }
      // A link put there since the names were chosen: renaming over it would leave what it led to stale.
      if (S_ISLNK(info.st_mode)) Qel::ThrowError(Qel::CError("MSG_EXP_TARGET_IS_LINK").Param(files[i].target));
      const QFileInfo name(files[i].target);
      const QString keep = !files[i].kept.isEmpty() ? files[i].kept
                                                    : QStringLiteral("%1/.%2.%3.old")
                                                          .arg(name.path(), name.fileName())
                                                          .arg(QRandomGenerator::global()->generate64(), 0, 16);
      // A file system without hard links gets a copy.
      if (::link(target.constData(), QFile::encodeName(keep).constData()) != 0 && !QFile::copy(files[i].target, keep))
        Qel::ThrowError(Qel::CError("MSG_EXP_EXISTING_FILE_UNREADABLE").Param(files[i].target));
      kept[i] = keep;
    }
    for (; renamed < files.size(); ++renamed)
      if (::rename(QFile::encodeName(files[renamed].temporary).constData(),
                   QFile::encodeName(files[renamed].target).constData()) != 0)
        RaiseWriteFailed(files[renamed].target, errno);
    for (const QString& folder : folders) SyncFolder(folder);
  } catch (...) {
    // On failure alone, back to the folder as it was: older files return under their names, new ones go.
    while (renamed > 0) {
      --renamed;
      const QByteArray target = QFile::encodeName(files[renamed].target);
      if (kept[renamed].isEmpty()) {
        ::unlink(target.constData());
        continue;
      }
      // An older file that cannot go back stays under its hidden name rather than being lost.
      ::rename(QFile::encodeName(kept[renamed]).constData(), target.constData());
      kept[renamed].clear();
    }
    for (const QString& folder : folders) {
      try {
        SyncFolder(folder);
      } catch (const Qel::CException&) {
        // The first failure is the one to report.
      }
    }
    throw;
  }
}

QStringList WritePageImages(IImageSavingOptions& options, int existingFileAction,
                            const std::vector<Qel::CPtr<Image::IImage>>& pages, const QString& path) {
  if (pages.empty()) return {};
  // Every file is written in full first; only then are they renamed, so a failure leaves nothing behind.
  CImageFileSet files(options, existingFileAction);
  files.Add(pages, path);
  return files.Commit();
}

namespace {
thread_local CExistingFileQuestionScope* InnermostQuestionScope = nullptr;
}  // namespace

CExistingFileQuestionScope::CExistingFileQuestionScope(std::function<int(const QString&)> ask)
    : m_ask(std::move(ask)), m_outer(InnermostQuestionScope) {
  InnermostQuestionScope = this;
}

CExistingFileQuestionScope::~CExistingFileQuestionScope() { InnermostQuestionScope = m_outer; }

int AskExistingFile(const QString& path) {
  if (!InnermostQuestionScope) return EFX_KeepBoth;
  const int answer = InnermostQuestionScope->m_ask(QDir::toNativeSeparators(path));
  if (answer == EFX_Replace || answer == EFX_Skip || answer == EFX_KeepBoth) return answer;
  Qel::ThrowError(Qel::CError("MSG_EXP_CANCELLED_AT_EXISTING_FILE").Param(path));
}

}  // namespace Export
