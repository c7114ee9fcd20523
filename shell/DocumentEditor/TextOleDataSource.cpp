/*
 * Carries plain text to and from the clipboard. On the way out the characters are captured at once
 * and encoded when a reader asks for them. On the way in the best text format is picked, decoded,
 * cut at a zero, checked for length and given the engine's line separators.
 */
#include "TextOleDataSource.h"

#include "FieldText.h"

#include <QMimeData>
#include <QStringDecoder>

using namespace FormsController;

namespace {

constexpr char16_t kTextOleLineSeparator = 0x2028;

// The 8-bit text a data object offers as "text/plain;charset=…" with a charset other than UTF-8, and that
// charset's name.
bool TextOleFindLegacyText(const QMimeData* mime, QByteArray& bytes, QByteArray& charset) {
  for (const QString& format : mime->formats()) {
    // Case and blanks are ignored for the comparison, so "Text/Plain; charset=ISO-8859-1" matches;
    // the data is still fetched under the original spelling.
    const QString lower = format.toLower().remove(u' ');
    if (!lower.startsWith(QStringLiteral("text/plain;charset="))) continue;
    const QString name = lower.mid(int(qstrlen("text/plain;charset=")));
    if (name == QStringLiteral("utf-8") || name == QStringLiteral("utf8")) continue;
    bytes = mime->data(format);
    charset = name.toLatin1();
    return true;
  }
  return false;
}

}  // namespace

CTextOleDataSource::CTextOleDataSource(IText* text) {
  if (!text) Qel::GenerateInternalError();
  QString chars = text->GetChars().Q();
  // "a", separator, "b" leaves as "a", CR, LF, "b". The copy is made now, so later edits of the
  // engine text do not reach the clipboard.
  chars.replace(QChar(kTextOleLineSeparator), QStringLiteral("\r\n"));
  m_text = chars;
  DelayRenderData(Wex::CF_UNICODETEXT);
}

// The string is taken as it is, without converting separators.
CTextOleDataSource::CTextOleDataSource(const Qel::CUnicodeString& text) : m_text(text) {
  DelayRenderData(Wex::CF_UNICODETEXT);
}

CTextOleDataSource::~CTextOleDataSource() = default;

bool CTextOleDataSource::OnRenderData(Wex::CLIPFORMAT format, QByteArray& data) {
  if (format != Wex::CF_UNICODETEXT) return false;
  // Plain text on this platform's clipboard is UTF-8.
  data = m_text.Q().toUtf8();
  return true;
}

Qel::CPtr<IText> CreateEngineTextFromDataObject(const Wex::COleDataObject* data) {
  QString text;
  const QMimeData* mime = data ? data->GetMimeData() : nullptr;
  if (mime) {
    QByteArray bytes, charset;
    bool found = false;
    for (const QString& format : {QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/plain")})
      if (!found && mime->hasFormat(format)) {
        bytes = mime->data(format);
        found = true;
      }
    if (found) {
      text = QString::fromUtf8(bytes);
    } else if (TextOleFindLegacyText(mime, bytes, charset)) {
      QStringDecoder decoder(charset.constData());
      // A charset the decoder does not know falls back to the system's 8-bit encoding.
      text = decoder.isValid() ? QString(decoder(bytes)) : QString::fromLocal8Bit(bytes);
    }
  }
  // The text ends at its terminating zero, as a clipboard block does; more than a stored value may hold is refused
  // whole rather than cut somewhere.
  const qsizetype zero = text.indexOf(QChar(0));
  if (zero >= 0) text.truncate(zero);
  // Exactly the maximum still passes. CR LF counts as two here, since the pairs are joined
  // afterwards.
  if (text.size() > MaxStoredTextLength) text.clear();

  QString chars;
  chars.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == u'\r' || c == u'\n') {
      chars += QChar(kTextOleLineSeparator);
      // Skips the LF of a pair: CR LF CR gives two separators, not three.
      if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
    } else {
      chars += c;
    }
  }
  Qel::CPtr<IText> result = Qel::CreateObject<IText>("Pellomar7Controller.Text");
  if (!chars.isEmpty()) result->SetText(chars, CF_Typed, 0);
  return result;
}
