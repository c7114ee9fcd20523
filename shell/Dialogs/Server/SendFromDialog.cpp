#include "Dialogs/Server/SendFromDialog.h"

#include "QelError.h"
#include "server/ServerLink.h"

#include <QLabel>
#include <QLayout>

#include <algorithm>

namespace {
void ShowSendFailure(QLabel* note, const QString& text) {
  note->setText(text);
  note->show();
  // The dialog grows to the lines the reason takes, as wide as it was: a wrapped reason would have it shrink.
  QWidget* dialog = note->window();
  QLayout* layout = dialog->layout();
  if (layout && layout->hasHeightForWidth())
    dialog->resize(dialog->width(), std::max(dialog->height(), layout->totalHeightForWidth(dialog->width())));
  else
    dialog->adjustSize();
}
}  // namespace

bool SendFromDialog(const std::function<void()>& send, QLabel* note) {
  try {
    send();
    return true;
  } catch (const FormsController::Server::CServerOutageError& e) {
    // The dialog says it here: no box of the outage follows for it.
    e.ClaimNotice();
    ShowSendFailure(note, e.GetMessageText().Q());
  } catch (const Qel::CUserException&) {
    // Nothing was sent, and the dialog stays as it was.
  } catch (const Qel::CException& e) {
    ShowSendFailure(note, e.GetMessageText().Q());
  }
  return false;
}
