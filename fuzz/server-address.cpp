// A processing server's address as a station, the worker or a command line gives it (ReadServerAddress): whatever it
// holds, a password in its user part is refused without a word of the text, what a refusal shows is what it says
// may be shown, and an address taken reads again from what the program shows of it as the same address.

#include "EngineServer.h"
#include "FuzzSupport.h"

#include <QRegularExpression>

QV_FUZZ_TARGET(server_address) {
  QvFuzz::Start();
  const QString text = QString::fromUtf8(QvFuzz::Bytes(data, size));
  const FormsController::CServerAddressReading reading = FormsController::ReadServerAddress(text);
  if (reading.Address.has_value() == reading.Refusal.has_value()) __builtin_trap();
  // A user part with a password ("user:password@", before the first "/") is refused as such, and the message shows
  // nothing of the text.
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
  if (const QRegularExpressionMatch uri = scheme.match(text); uri.hasMatch()) {
    const QString rest = text.mid(uri.capturedLength());
    const QString authority = rest.left(rest.indexOf(u'/') < 0 ? rest.size() : rest.indexOf(u'/'));
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0 && authority.left(at).contains(u':') &&
        (!reading.Refusal || reading.Refusal->Key() != Qel::CUnicodeString("ERR_EN_SERVER_ADDRESS_PASSWORD") ||
         !reading.Refusal->Params().empty()))
      __builtin_trap();
  }
  if (reading.Refusal) {
    for (const Qel::CUnicodeString& param : reading.Refusal->Params())
      if (param.Q() != reading.Shown) __builtin_trap();
    return 0;
  }
  const QString shown = reading.Address->Text();
  const FormsController::CServerAddressReading again = FormsController::ReadServerAddress(shown);
  if (!again.Address || again.Address->Text() != shown ||
      again.Address->ServerName() != reading.Address->ServerName() ||
      again.Address->Project != reading.Address->Project)
    __builtin_trap();
  return 0;
}
