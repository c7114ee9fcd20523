/*
 * Dialogs for the settings by which imported images are grouped into batches, and for an FTP
 * login. Each one fills its controls from the profile or the caller's variables in its constructor
 * and writes back only in accept, after its checks, so a cancelled dialog changes nothing. An
 * accept that refuses the input returns without calling QDialog::accept, which keeps the dialog
 * open. The range helpers translate between the two stored bounds and the single text field.
 */
#include "ImportProfiles/BatchCreationDialogs.h"

#include "QelError.h"
#include "QelMessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <climits>

using namespace FormsController;

namespace ImportProfiles {

namespace {

// Stands for a missing upper bound in the profile as well as in the text, so "10-2147483647" is
// later shown as "10-".
constexpr int NoUpperBound = INT_MAX;

// A trimmed text as a whole number; empty gives the default. A failure leaves the value alone.
bool ParseRangeBound(const QString& text, int& value, int defaultValue) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) {
    value = defaultValue;
    return true;
  }
  bool ok = false;
  // toInt also fails when the number does not fit an int, so 3000000000 is refused, not cut off.
  const int number = trimmed.toInt(&ok, 10);
  if (ok) value = number;
  return ok;
}

QDialogButtonBox* AddButtons(QDialog* dialog, QLayout* layout) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  // The slot is virtual, so naming QDialog::accept still runs the accept of the derived dialog
  // with its checks.
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  layout->addWidget(buttons);
  return buttons;
}

// Returns nothing, so that an accept can leave with "return Refuse(...)"; the focus goes back to
// the field once the message is closed.
void Refuse(QWidget* control, const char* key) {
  Qel::MessageBoxW(Qel::GetMessageText(key), Qel::MB_OK | Qel::MB_ICONEXCLAMATION);
  control->setFocus();
}

// The row is the format number, 0 to 3, as stored in the profile. The first column is the message
// key of the format's name, the second that of its default extension.
const char* const DescriptionFormats[4][2] = {
    {"MSG_SH_BATCH_CREATION_DESCRIPTION_FILE_FORMAT_EMPTY",
     "MSG_SH_BATCH_CREATION_DESCRIPTION_FILE_FORMAT_EMPTY_EXTENSION"},
    {"MSG_SH_BATCH_CREATION_DESCRIPTION_FILE_FORMAT_XML",
     "MSG_SH_BATCH_CREATION_DESCRIPTION_FILE_FORMAT_XML_EXTENSION"},
    {"MSG_SH_BATCH_CREATION_DESCRIPTION_FILE_FORMAT_CAPTIVA",
     "MSG_SH_BATCH_CREATION_DESCRIPTION_FILE_FORMAT_CAPTIVA_EXTENSION"},
    {"MSG_SH_BATCH_CREATION_DESCRIPTION_FILE_FORMAT_KODAK",
     "MSG_SH_BATCH_CREATION_DESCRIPTION_FILE_FORMAT_KODAK_EXTENSION"},
};

}  // namespace

// Gives an empty text for 0 and no bound, "-50" for 0 and 50, "10-" for 10 and no bound, "5" for 5
// and 5, and "5-20" for 5 and 20. ParseImagesPerBatchRange reads each of these back to the same
// pair, so the two must change together.
QString FormatImagesPerBatchRange(int a, int b) {
  if (a == 0 && b == NoUpperBound) return {};
  if (a == 0) return QStringLiteral("-%1").arg(b);
  if (b == NoUpperBound) return QStringLiteral("%1-").arg(a);
  if (a == b) return QString::number(b);
  return QStringLiteral("%1-%2").arg(a).arg(b);
}

// The first dash separates the bounds and is never a sign of the lower one: "-50" means 0 to 50,
// "10-" means 10 or more, and a lone "-" means no limits, like an empty text. A number without a
// dash sets both bounds. The order of the bounds is not checked, so "50-10" succeeds here and the
// caller must compare them. After a failure one bound may already hold a new value: "x-50" leaves
// 0 and 50.
bool ParseImagesPerBatchRange(const QString& text, int& lower, int& upper) {
  const QString trimmed = text.trimmed();
  lower = 0;
  upper = NoUpperBound;
  const qsizetype dash = trimmed.indexOf(u'-');
  if (dash < 0) {
    if (trimmed.isEmpty()) return true;
    int value = 0;
    if (!ParseRangeBound(trimmed, value, 0)) return false;
    lower = upper = value;
    return true;
  }
  bool ok = true;
  // The parse call stands before "&& ok", so the upper bound is read even when the lower one has
  // failed.
  if (dash > 0) ok = ParseRangeBound(trimmed.left(dash), lower, 0) && ok;
  if (dash < trimmed.size() - 1) ok = ParseRangeBound(trimmed.mid(dash + 1), upper, NoUpperBound) && ok;
  return ok;
}

QString GetDescriptionFormatDefaultExtension(int format) {
  // Keeps the table index in range; callers test a stored format before passing it on.
  if (format < 0 || format > 3) Qel::GenerateInternalError();
  return Qel::CMessage(DescriptionFormats[format][1]).Q();
}

// ---------------------------------------------------------------------------------------------- several files

CBatchCreationSettingsSeveralFilesDialog::CBatchCreationSettingsSeveralFilesDialog(QWidget* parent,
                                                                                   IHotFolderProfile* profile)
    : QDialog(parent), m_profile(profile) {
  if (!m_profile) Qel::GenerateInternalError();
  setObjectName("BATCH_CREATION_SETTINGS_SEVERAL");
  setWindowTitle(Qel::CMessage("MSG_SH_BATCH_CREATION_SEVERAL_CAPTION").Q());
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  m_range = new QLineEdit(
      FormatImagesPerBatchRange(m_profile->GetMinImagesPerBatch(), m_profile->GetMaxImagesPerBatch()), this);
  m_range->setObjectName("imagesPerBatch");
  form->addRow(Qel::CMessage("MSG_SH_BATCH_CREATION_IMAGES_PER_BATCH").Q(), m_range);
  layout->addLayout(form);
  AddButtons(this, layout);
}

void CBatchCreationSettingsSeveralFilesDialog::accept() {
  int lower = 0, upper = 0;
  if (!ParseImagesPerBatchRange(m_range->text(), lower, upper))
    return Refuse(m_range, "MSG_SH_INVALID_IMAGES_PER_BATCH_RANGE");
  // Both bounds are checked before either is stored. "50-10" stops here, while "0" gives 0 and 0,
  // passes this line and stops at the next. An empty field passes all checks and stores 0 and no
  // upper bound.
  if (lower > upper) return Refuse(m_range, "MSG_SH_MINIMUM_PAGES_IS_MORE_THAN_MAXIMUM");
  if (upper <= 0) return Refuse(m_range, "MSG_SH_MAXIMUM_PAGES_COUNT_MUST_BE_GREATER_THAN_ZERO");
  m_profile->SetMinImagesPerBatch(lower);
  m_profile->SetMaxImagesPerBatch(upper);
  QDialog::accept();
}

// ---------------------------------------------------------------------------------------------- description files

CBatchCreationByDescriptionDialog::CBatchCreationByDescriptionDialog(QWidget* parent, IHotFolderProfile* profile,
                                                                     bool subfolders)
    : QDialog(parent), m_profile(profile), m_subfolders(subfolders) {
  if (!m_profile) Qel::GenerateInternalError();
  setObjectName(subfolders ? "BATCH_CREATION_SETTINGS_FROM_SUBFOLDER" : "BATCH_CREATION_SETTINGS_ACCORDING_FILE");
  setWindowTitle(Qel::CMessage(subfolders ? "MSG_SH_BATCH_CREATION_SUBFOLDER_CAPTION"
                                          : "MSG_SH_BATCH_CREATION_DESCRIPTION_CAPTION")
                     .Q());
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  m_extension = new QLineEdit(this);
  m_extension->setObjectName("descriptionExtension");
  // The stored format and extension count only if the profile already creates batches by
  // description; otherwise the dialog starts with its defaults.
  const bool byDescription = m_profile->GetBatchesByDescription();
  const int format = m_profile->GetDescriptionFormat();
  if (!subfolders) {
    m_format = new QComboBox(this);
    m_format->setObjectName("descriptionFormat");
    for (int i = 0; i < 4; ++i) m_format->addItem(Qel::CMessage(DescriptionFormats[i][0]).Q(), i);
    m_format->setCurrentIndex(0);
    m_extension->setText(GetDescriptionFormatDefaultExtension(0));
    form->addRow(Qel::CMessage("MSG_SH_BATCH_CREATION_DESCRIPTION_FORMAT").Q(), m_format);
    form->addRow(Qel::CMessage("MSG_SH_BATCH_CREATION_DESCRIPTION_EXTENSION").Q(), m_extension);
    if (byDescription && format >= 0 && format <= 3) {
      // Setting the index in code does not emit activated, which Qt sends only for a choice by the
      // user, so a stored extension is not replaced by the format's default.
      m_format->setCurrentIndex(format);
      const QString extension = m_profile->GetDescriptionExtension().Q().trimmed();
      m_extension->setText(extension.isEmpty() ? GetDescriptionFormatDefaultExtension(format) : extension);
    }
    // Choosing a format puts its own extension in place of whatever was typed.
    connect(m_format, &QComboBox::activated, this,
            [this](int index) { m_extension->setText(GetDescriptionFormatDefaultExtension(index)); });
  } else {
    m_extension->setText(QStringLiteral("*"));
    // A blank stored mask replaces the "*" and leaves the field empty, which disables OK until
    // something is typed.
    if (byDescription && format == HDF_Subfolders)
      m_extension->setText(m_profile->GetDescriptionExtension().Q().trimmed());
    form->addRow(Qel::CMessage("MSG_SH_BATCH_CREATION_SUBFOLDER_MASK").Q(), m_extension);
  }
  layout->addLayout(form);
  m_ok = AddButtons(this, layout)->button(QDialogButtonBox::Ok);
  // The text was set before the signal was connected, so one direct call below gives the button
  // its first state.
  const auto update = [this] { m_ok->setEnabled(!m_extension->text().trimmed().isEmpty()); };
  connect(m_extension, &QLineEdit::textChanged, this, update);
  update();
}

void CBatchCreationByDescriptionDialog::accept() {
  const QString text = m_extension->text().trimmed();
  if (text.isEmpty()) return;
  // The format box is created only in the description file mode, so m_subfolders has to be tested
  // before it is read.
  m_profile->SetDescriptionFormat(m_subfolders ? HDF_Subfolders : m_format->currentData().toInt());
  m_profile->SetDescriptionExtension(Qel::CUnicodeString(text));
  // Without this flag the constructor would ignore the stored format and extension the next time.
  m_profile->SetBatchesByDescription(true);
  QDialog::accept();
}

// ---------------------------------------------------------------------------------------------- FTP login

CFtpSettingDialog::CFtpSettingDialog(QWidget* parent, QString* user, QString* password, bool* plain)
    : QDialog(parent), m_user(user), m_password(password), m_plain(plain) {
  // The user and password variables are required and are both input and output; plain may be null,
  // and then its check box and warning are not created.
  if (!m_user || !m_password) Qel::GenerateInternalError();
  setObjectName("FTP_SETTINGS");
  setWindowTitle(Qel::CMessage("MSG_SH_FTP_SETTINGS_CAPTION").Q());
  auto* layout = new QVBoxLayout(this);
  m_anonymous = new QCheckBox(Qel::CMessage("MSG_SH_FTP_ANONYMOUS").Q(), this);
  m_anonymous->setObjectName("ftpAnonymous");
  layout->addWidget(m_anonymous);
  auto* form = new QFormLayout;
  m_userEdit = new QLineEdit(this);
  m_userEdit->setObjectName("ftpUser");
  m_passwordEdit = new QLineEdit(this);
  m_passwordEdit->setObjectName("ftpPassword");
  // The password is typed, never shown.
  m_passwordEdit->setEchoMode(QLineEdit::Password);
  form->addRow(Qel::CMessage("MSG_SH_FTP_USER").Q(), m_userEdit);
  form->addRow(Qel::CMessage("MSG_SH_FTP_PASSWORD").Q(), m_passwordEdit);
  layout->addLayout(form);
  if (m_plain) {
    m_plainCheck = new QCheckBox(Qel::CMessage("MSG_SH_FTP_PLAIN").Q(), this);
    m_plainCheck->setObjectName("ftpPlain");
    m_plainCheck->setChecked(*m_plain);
    layout->addWidget(m_plainCheck);
    auto* warning = new QLabel(Qel::CMessage("MSG_SH_FTP_PLAIN_WARNING").Q(), this);
    warning->setObjectName("ftpPlainWarning");
    warning->setWordWrap(true);
    layout->addWidget(warning);
    // The box was set before its signal was connected, so the label needs its first visibility set
    // here; later toggles drive it.
    warning->setVisible(*m_plain);
    connect(m_plainCheck, &QCheckBox::toggled, warning, &QLabel::setVisible);
  }
  m_ok = AddButtons(this, layout)->button(QDialogButtonBox::Ok);
  // An empty user name stands for an anonymous login, the same form in which accept stores it. A
  // password that came with an empty name is not put into the field.
  if (m_user->isEmpty()) {
    m_anonymous->setChecked(true);
  } else {
    m_userEdit->setText(*m_user);
    m_passwordEdit->setText(*m_password);
  }
  // Anonymous login locks both fields but leaves their text, so unticking the box brings it back.
  // OK needs either the tick or a user name; an empty password is allowed.
  const auto update = [this] {
    m_userEdit->setEnabled(!m_anonymous->isChecked());
    m_passwordEdit->setEnabled(!m_anonymous->isChecked());
    m_ok->setEnabled(m_anonymous->isChecked() || !m_userEdit->text().isEmpty());
  };
  connect(m_anonymous, &QCheckBox::toggled, this, update);
  connect(m_userEdit, &QLineEdit::textChanged, this, update);
  update();
}

void CFtpSettingDialog::accept() {
  if (m_anonymous->isChecked()) {
    // Text left in the locked fields is dropped, so the caller gets two empty strings.
    m_user->clear();
    m_password->clear();
  } else {
    if (m_userEdit->text().isEmpty()) return;
    *m_user = m_userEdit->text();
    *m_password = m_passwordEdit->text();
  }
  // The check box exists exactly when the caller passed a variable for it, so this one test covers
  // both pointers.
  if (m_plain) *m_plain = m_plainCheck->isChecked();
  QDialog::accept();
}

}  // namespace ImportProfiles
