/*
 * Parses a small line-based text format holding a name, a text and a list of classes, and exposes
 * the result through a creatable wrapper object. The parser is strict: one bad line rejects the
 * whole input. The wrapper's Load takes either the tree text itself or a file path, while
 * ReadClassificationFile takes a path, checks that the content parses and hands back the raw text.
 * File input goes through the same size and UTF-8 checks on both routes.
 * RegisterClassificationClasses must run before the wrapper can be created by its class name.
 */
#include "EngineClassification.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace FormsController {

namespace {

struct CClassificationTree {
  QString name;
  QString text;
  // Kept in source order; the parser admits no blank or repeated entry.
  QStringList classes;
};

constexpr QLatin1StringView ClassificationHead("QVCFL 1");

// Nothing when the text is not a classification tree.
std::optional<CClassificationTree> ParseClassification(const QString& source) {
  const QStringList lines = source.split(QLatin1Char('\n'));
  // Trimming lets the head line end in a carriage return. Empty input splits into one empty line
  // and fails here.
  if (lines.isEmpty() || lines.front().trimmed() != ClassificationHead) return std::nullopt;
  CClassificationTree tree;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    QString line = lines[i];
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (line.trimmed().isEmpty()) continue;
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0) return std::nullopt;
    const QString key = line.left(equals);
    // Only the first equals sign separates, so "class=a=b" gives key "class" and value "a=b".
    const QString value = line.mid(equals + 1);
    if (key == QLatin1String("name"))
      tree.name = value;
    else if (key == QLatin1String("text"))
      tree.text = value;
    else if (key == QLatin1String("class")) {
      // The comparison is exact, so "A" and "A " count as two classes. A repeated name or text is
      // accepted instead, and the last one wins.
      if (value.trimmed().isEmpty() || tree.classes.contains(value)) return std::nullopt;
      tree.classes << value;
    } else
      return std::nullopt;
  }
  return tree;
}

// The file's text when it is a regular file small enough to be a classification tree and valid UTF-8.
std::optional<QString> ReadSmallTextFile(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists() || !info.isFile() || info.size() > MaxClassificationFileSize) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // Asking for one byte over the limit exposes a file that grew after the size check.
  const QByteArray data = file.read(MaxClassificationFileSize + 1);
  if (data.size() > MaxClassificationFileSize) return std::nullopt;
  QStringDecoder decoder(QStringDecoder::Utf8);
  const QString text = decoder.decode(data);
  // Decoding happens on conversion to QString, so the error state is meaningful only after the
  // line above.
  if (decoder.hasError()) return std::nullopt;
  return text;
}

class CClassificationTreeWrapper : public IClassificationTreeWrapper {
public:
  Qel::CUnicodeString GetClassName() const override { return "Pellomar9Controller.ClassificationTreeWrapper"; }
  bool Load(const Qel::CUnicodeString& source) override {
    // Cleared first, so a failed load leaves an empty tree rather than the previous one.
    m_tree = {};
    const QString text = source.Q();
    // A kept tree starts with its head; anything else names a file.
    std::optional<QString> content =
        text.startsWith(ClassificationHead) ? std::optional<QString>(text) : ReadSmallTextFile(text);
    if (!content) return false;
    std::optional<CClassificationTree> tree = ParseClassification(*content);
    if (!tree) return false;
    m_tree = std::move(*tree);
    return true;
  }
  Qel::CUnicodeString GetName() const override { return m_tree.name; }
  Qel::CUnicodeString GetSecondText() const override { return m_tree.text; }
  int GetClassCount() const override { return int(m_tree.classes.size()); }
  Qel::CArray<Qel::CUnicodeString> GetClassNames() const override {
    Qel::CArray<Qel::CUnicodeString> names;
    for (const QString& name : m_tree.classes) names.push_back(name);
    return names;
  }

private:
  CClassificationTree m_tree;
};

}  // namespace

Qel::CUnicodeString ReadClassificationFile(const Qel::CUnicodeString& path) {
  std::optional<QString> text = ReadSmallTextFile(path.Q());
  if (!text || !ParseClassification(*text)) throw Qel::CError("ERR_EN_BAD_CLASSIFICATION_FILE").Param(path);
  return *text;
}

void RegisterClassificationClasses() {
  // The check makes repeated calls harmless.
  if (!Qel::IsRegisteredClassName("Pellomar9Controller.ClassificationTreeWrapper"))
    Qel::RegisterCreateObjectFunction("Pellomar9Controller.ClassificationTreeWrapper",
                                      [] { return static_cast<Qel::IObject*>(new CClassificationTreeWrapper); });
}

}  // namespace FormsController
