// Integer edits over several selected objects, through a real dialog from a template: what loads, what the
// placeholder of several values keeps, each range message by its bounds, empty and non-numeric text, and the unit
// shown after the number and taken with or without it.

#include "Dialogs/Settings/MultipleSelectionExchange.h"
#include "Dialogs/Settings/SettingsPage.h"
#include "TestSupport.h"

#include "QelMessage.h"
#include "WexDialog.h"

#include <QFile>
#include <climits>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

namespace {

// One row's starting state. An undefined value means that the selected objects disagree. Both
// bounds belong to the range, INT_MIN or INT_MAX leaves that side open, and a null unit selects
// the plain integer exchange.
struct CIntValue {
  int value = 0;
  bool defined = true;
  int min = 0, max = 99;
  const char* unit = nullptr;
};

// A dialog with one edit, control 20, tied to the caller's CIntValue by reference. The value must
// outlive the dialog and receives what is saved.
class CIntDialog : public Wex::CDialog {
public:
  explicit CIntDialog(CIntValue& v) : m_v(v) {}
  void DoDataExchange(Wex::CDataExchange& dx) override {
    if (m_v.unit)
      DDX_MultipleSelectionIntWithUnit(dx, 20, m_v.value, m_v.defined, m_v.min, m_v.max, m_v.unit);
    else
      DDX_MultipleSelectionInt(dx, 20, m_v.value, m_v.defined, m_v.min, m_v.max);
  }
  CIntValue& m_v;
};

// Writes a template with a single line edit whose ctrlId is 20, the id used by the exchange. It
// returns an empty path if the file cannot be opened. The file object is destroyed on return,
// which flushes and closes it before a dialog reads it.
QString IntDialogTemplate() {
  const QString path = QvTest::NewTempDir() + "/IDD_TEST_INT.ui";
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(R"(<?xml version="1.0" encoding="UTF-8"?><ui version="4.0"><class>T</class>
<widget class="QWidget" name="T"><layout class="QVBoxLayout" name="l">
<item><widget class="QLineEdit" name="e"><property name="ctrlId" stdset="0"><number>20</number></property></widget></item>
</layout></widget></ui>)");
  return path;
}

}  // namespace

TEST(MultipleSelectionInt, LoadsValidatesAndSavesByTheTable) {
  const QString several = Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION).Q();
  const QString templ = IntDialogTemplate();
  ASSERT_FALSE(templ.isEmpty());
  const Qel::CUnicodeString invalid = Qel::GetMessageText("MSG_WEX_INVALID_VALUE");
  // In the typed column a null string and "" differ: {} leaves the loaded text alone, while ""
  // empties the edit and must be refused.
  struct {
    const char* what;
    CIntValue start;
    QString shown;                // after loading
    QString typed;                // null: left as loaded
    Qel::CUnicodeString message;  // empty: accepted
    int saved;
    bool savedDefined;
  } const cases[] = {
      {"several values left standing", {5, false}, several, {}, {}, 5, false},
      {"several values typed over", {5, false}, several, "6", {}, 6, true},
      {"an agreed value", {7, true}, "7", {}, {}, 7, true},
      {"the placeholder typed over an agreed value", {7, true}, "7", several, invalid, 7, true},
      {"above the range", {5, true, 0, 99}, "5", "100", Qel::CMessage(Wex::MSG_WEX_INT_RANGE, "0", "99"), 5, true},
      {"below a range open above",
       {5, true, 1, INT_MAX},
       "5",
       "0",
       Qel::CMessage("MSG_WEX_VALUE_OUT_OF_RANGE_MIN", "1"),
       5,
       true},
      {"above a range open below",
       {5, true, INT_MIN, 10},
       "5",
       "11",
       Qel::CMessage("MSG_WEX_VALUE_OUT_OF_RANGE_MAX", "10"),
       5,
       true},
      {"empty", {5, true}, "5", "", Qel::GetMessageText(Wex::MSG_WEX_NEED_NOT_EMPTY_TEXT), 5, true},
      {"letters", {5, true}, "5", "abc", invalid, 5, true},
      {"a unit shown and taken", {10, true, 1, 72, "pt"}, "10pt", "12pt", {}, 12, true},
      {"a unit left out", {10, true, 1, 72, "pt"}, "10pt", "12", {}, 12, true},
      {"a unit past the range",
       {10, true, 1, 72, "pt"},
       "10pt",
       "73pt",
       Qel::CMessage(Wex::MSG_WEX_INT_RANGE, "1", "72"),
       10,
       true},
      {"a unit of several values", {10, false, 1, 72, "pt"}, several, {}, {}, 10, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QvTest::CScriptedMessages messages;
    // A copy declared before the dialog: the table stays unchanged and the value outlives the
    // dialog that refers to it.
    CIntValue v = c.start;
    CIntDialog dialog(v);
    dialog.SetTemplateFile(templ);
    ASSERT_TRUE(dialog.Create(nullptr));
    EXPECT_EQ(dialog.GetDlgItemText(20).Q(), c.shown);
    if (!c.typed.isNull()) dialog.SetDlgItemText(20, c.typed);
    // Saving follows only a successful validation. For "100" against 0 to 99 the one message
    // appears, SaveData is not called and the value stays 5.
    const bool valid = dialog.ValidateData();
    EXPECT_EQ(valid, c.message.IsEmpty());
    if (valid) {
      ASSERT_TRUE(dialog.SaveData());
      EXPECT_TRUE(messages.Records().empty());
    } else {
      ASSERT_EQ(messages.Records().size(), 1u);
      EXPECT_EQ(messages.Records()[0].text, c.message);
    }
    // For several values left standing, saving succeeds and still leaves 5 and undefined, so the
    // objects would keep what they have.
    EXPECT_EQ(v.value, c.saved);
    EXPECT_EQ(v.defined, c.savedDefined);
    dialog.DestroyWindow();
  }
}

}  // namespace QV_FILE_NS
