// The definition picker over a real project: enabled definitions by name, the initial one selected or else the
// first, a caller's own list in place of the project's, only published ones when asked, OK with no row does nothing.

#include "Dialogs/Common/SelectDocumentTemplateDlg.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "TestSupport.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

QStringList PickerRows(CSelectDocumentTemplateDlg& dialog) {
  QStringList rows;
  for (int row = 0; row < dialog.GetList().GetItemCount(); ++row) {
    const bool selected = dialog.GetList().GetItemState(row, Wex::LVIS_SELECTED) != 0;
    rows << (selected ? "*" : "") + dialog.GetList().GetItemText(row, 0).Q();
  }
  return rows;
}

}  // namespace

TEST(SelectDocumentTemplate, EnabledDefinitionsByNameWithTheInitialOneOrTheFirstSelected) {
  RegisterEngineClasses();
  Qel::CPtr<IProject> project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  project->CreateProject(QvTest::NewTempDir(), "Picker", 0);
  Qel::CPtr<IDocumentTemplatesDB> database = project->GetDocumentDefinitions();
  Qel::CPtr<IDocumentTemplate> zeta = database->AddNew("Zeta");
  Qel::CPtr<IDocumentTemplate> alpha = database->AddNew("Alpha");
  Qel::CPtr<IDocumentTemplate> mid = database->AddNew("Mid");
  mid->SetDisabled(true);
  QWidget host;
  {
    CSelectDocumentTemplateDlg dialog(database.Get(), zeta->GetId(), &host, false);
    EXPECT_EQ(PickerRows(dialog), QStringList({"Alpha", "*Zeta"}));
    dialog.OnOK();
    EXPECT_EQ(dialog.GetTemplateKey(), zeta->GetId());
  }
  {
    // A disabled initial definition is not offered: the first by name is.
    CSelectDocumentTemplateDlg dialog(database.Get(), mid->GetId(), &host, false);
    EXPECT_EQ(PickerRows(dialog), QStringList({"*Alpha", "Zeta"}));
    dialog.OnOK();
    EXPECT_EQ(dialog.GetTemplateKey(), alpha->GetId());
  }
  {
    CSelectDocumentTemplateDlg dialog(database.Get(), -1, &host, false,
                                      Qel::CArray<Qel::CPtr<IDocumentTemplate>>{zeta, mid});
    EXPECT_EQ(PickerRows(dialog), QStringList({"*Zeta"}));
  }
  {
    // Only definitions published for processing.
    CSelectDocumentTemplateDlg dialog(database.Get(), -1, &host, true);
    QStringList expected;
    for (const auto& d : {alpha, zeta})
      if (d->GetPublishedVersion() != 0) expected << d->GetName().Q();
    if (!expected.isEmpty()) expected[0] = "*" + expected[0];
    EXPECT_EQ(PickerRows(dialog), expected);
  }
  {
    // Nothing to choose: OK keeps the dialog and the initial key.
    CSelectDocumentTemplateDlg dialog(database.Get(), 77, &host, false, Qel::CArray<Qel::CPtr<IDocumentTemplate>>{});
    EXPECT_TRUE(PickerRows(dialog).isEmpty());
    dialog.OnOK();
    EXPECT_TRUE(dialog.IsWindow());
    EXPECT_EQ(dialog.GetTemplateKey(), 77);
  }
  zeta = alpha = mid = nullptr;
  database = nullptr;
  project->CloseProject();
}

// As the export settings use it: made, a prompt of the caller's written into it, then run modally; the modal
// window shows that prompt, and what is chosen in it is the answer.
TEST(SelectDocumentTemplate, RunsModallyWithThePromptTheCallerWroteAfterMakingIt) {
  RegisterEngineClasses();
  Qel::CPtr<IProject> project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  project->CreateProject(QvTest::NewTempDir(), "Prompted", 0);
  Qel::CPtr<IDocumentTemplatesDB> database = project->GetDocumentDefinitions();
  Qel::CPtr<IDocumentTemplate> order = database->AddNew("Order");
  Qel::CPtr<IDocumentTemplate> claim = database->AddNew("Claim");
  QvTest::CScriptedMessages messages;
  QWidget host;
  {
    CSelectDocumentTemplateDlg dialog(database.Get(), order->GetId(), &host, false);
    EXPECT_FALSE(dialog.GetSafeHwnd()->isVisible()) << "made, not shown, until it is run";
    dialog.SetDlgItemText(CSelectDocumentTemplateDlg::IDC_PROMPT, "Which form are these?");
    QString prompt;
    QStringList rows;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      if (!dialog.IsWindow() || !dialog.IsModal() || !dialog.GetSafeHwnd()->isVisible()) return;
      answer.stop();
      prompt = dialog.GetDlgItemText(CSelectDocumentTemplateDlg::IDC_PROMPT).Q();
      rows = PickerRows(dialog);
      dialog.GetList().SetItemState(-1, 0, Wex::LVIS_SELECTED);
      dialog.GetList().SetItemState(0, Wex::LVIS_SELECTED, Wex::LVIS_SELECTED);
      dialog.SendMessage(Wex::WM_COMMAND, Qel::IDOK, 0);
    });
    answer.start(5);
    EXPECT_EQ(dialog.DoModal(&host), Qel::IDOK);
    answer.stop();
    EXPECT_EQ(prompt, "Which form are these?");
    EXPECT_EQ(rows, QStringList({"Claim", "*Order"}));
    EXPECT_EQ(dialog.GetTemplateKey(), claim->GetId());
  }
  EXPECT_TRUE(messages.Records().empty());
  order = claim = nullptr;
  database = nullptr;
  project->CloseProject();
}

}  // namespace QV_FILE_NS
