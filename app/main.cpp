// Program body: a Qt application around the application object, which runs start-up, the message loop and
// shut-down. The commands that need no window (version, usage, the user's own registration) and the refusal of a
// command line the window would not start from run under a core application, so that they work where there is no
// display.

#include "Frame/LumoApp.h"
#include "Frame/WindowlessCommands.h"
#include "ProgramVersion.h"
#include "QelSystem.h"

#include <QApplication>
#include <QTextStream>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

void NameApplication() {
  QCoreApplication::setOrganizationName(QStringLiteral("Orvyn"));
  // The window class (X) is the program's name, which the desktop entry names as StartupWMClass; the entry's own name
  // ties the windows to it where the desktop asks for that instead (Wayland's application id).
  QCoreApplication::setApplicationName(QStringLiteral("Quorvant"));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(QvProgramVersion()));
}

// While the application connects to the window system: the window library ends the process with a fatal message
// when it cannot (no display, or one that cannot be opened), after warnings of its own. That becomes one line of
// the program's and the exit code 2; the warnings of a start that goes on are said as they would have been.
struct CHeldMessage {
  QtMsgType type;
  QByteArray category;
  QString text;
};
std::vector<CHeldMessage>& HeldMessages() {
  static std::vector<CHeldMessage> held;
  return held;
}
QtMessageHandler& PreviousHandler() {
  static QtMessageHandler previous = nullptr;
  return previous;
}

void WhileConnecting(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    const QByteArray line = (NoDisplayLine() + QLatin1Char('\n')).toLocal8Bit();
    if (::write(STDERR_FILENO, line.constData(), size_t(line.size())) < 0) {
      // Nothing is left to tell it on.
    }
    ::_exit(2);
  }
  HeldMessages().push_back({type, context.category ? QByteArray(context.category) : QByteArray(), text});
}

// Constructs the application with the handler above in place, and gives the held warnings to the handler that was.
class CConnectingMessages {
public:
  CConnectingMessages() { PreviousHandler() = qInstallMessageHandler(WhileConnecting); }
  ~CConnectingMessages() {
    qInstallMessageHandler(PreviousHandler());
    for (const CHeldMessage& message : HeldMessages()) {
      const QMessageLogContext context(nullptr, 0, nullptr,
                                       message.category.isEmpty() ? nullptr : message.category.constData());
      qt_message_output(message.type, context, message.text);
    }
    HeldMessages().clear();
  }
  CConnectingMessages(const CConnectingMessages&) = delete;
  CConnectingMessages& operator=(const CConnectingMessages&) = delete;
};

}  // namespace

int main(int argc, char** argv) {
  Qel::SetProcessMemoryPolicy();
  QStringList words;
  for (int i = 1; i < argc; ++i) words << QString::fromLocal8Bit(argv[i]);
  QString refused;
  if (const TWindowlessCommand command = FindWindowlessCommand(words, &refused); command != WC_None) {
    QCoreApplication app(argc, argv);
    NameApplication();
    QTextStream out(stdout), err(stderr);
    return RunWindowlessCommand(command, out, err, refused);
  }
  NameApplication();
  std::optional<QApplication> app;
  {
    CConnectingMessages connecting;
    app.emplace(argc, argv);
  }
  QGuiApplication::setDesktopFileName(QStringLiteral("org.quorvant.Workstation"));
  return RunApplication();
}
