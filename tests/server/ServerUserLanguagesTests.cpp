// Recognition languages users make on a server project: what one station makes, changes and deletes is what
// another station reads, each change one transaction of the definition, and a field given one reads it again.

#include "EngineDefinitions.h"
#include "EngineFieldLanguages.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "EngineUserLanguages.h"
#include "Languages/LanguageCreationWizard.h"
#include "Languages/LanguagePropertiesDialog.h"
#include "TestSupport.h"
#include "server/PgConnection.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "ModalAnswer.h"
#include "ServerStation.h"
#include "ServerInsideSupport.h"

namespace QvServerTest {
// Each test builds a file project, uploads it, and opens the uploaded project at the address the
// upload returned. The languages are then changed through that one workspace, by direct calls, by
// the creation wizard or by the property dialogs. The result is read through a second workspace
// with a connection request of its own, so that objects the changing station still holds cannot
// stand in for what the server stored. The tests need the throw-away cluster and the login that
// SetUp makes.
FormsController::Server::CPgConnection& Admin();
}

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Stations that change and stations that read sign in as the same user, the one SetUp makes. The
// address is the server's for an upload and the uploaded project's own for an opening.
Qel::CPtr<IServerConnection> LanguageStation(const QString& address) {
  return QvServerTest::StationAs(address, "ulla", "ulla-pass");
}

// The fixture keeps no state between tests: each one makes and uploads its own project, under a
// name no other test here uses ("Stock", "Words", "Sets").
class ServerInsideUserLanguages : public testing::Test {
protected:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QV_SERVER_INSIDE"))
      GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    RegisterEngineClasses();
    QvServerTest::Admin();
    QvServerTest::MakeLogins({{"ulla", "qv_setup"}});
  }
  // The names and words of the definition's user languages as another station reads them now, and the words of
  // field "Part"'s language.
  static QString ReadBack(const QString& address) {
    // A new workspace for each reading: it shows what the server holds at this moment, even while
    // the changing station has the project open.
    Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    reader->OpenServerProject(LanguageStation(address).Get());
    Qel::CPtr<IDocumentTemplate> form = reader->GetDocumentDefinitions()->GetAt(0);
    QStringList lines;
    // One entry per language, as "Parts:gearbox,sprocket"; the entries are joined by spaces below.
    for (const CFieldLanguage& l : GetDefinitionUserLanguages(form.Get()))
      lines << l.name + QLatin1Char(':') + QStringList(l.words.begin(), l.words.end()).join(QLatin1Char(','));
    // Adds an entry only when the field has a language of its own. The first definition is
    // expected to have a field "Part", which only the first test makes.
    if (const std::optional<CFieldLanguage> own = GetFieldLanguage(form->GetTemplateNodes()->FindByName("Part").Get()))
      lines << QStringLiteral("Part reads ") + own->name;
    reader->CloseProject();
    return lines.join(QLatin1Char(' '));
  }
};

// Returns a new value at each call, so a test may rename or extend its own without touching
// another's. The 26 small letters of the alphabet are what the test of further sets counts on.
CFieldLanguage Parts() {
  CFieldLanguage l;
  l.name = QStringLiteral("Parts");
  l.fieldLanguage = false;
  l.languageId = 0x0409;
  l.alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
  l.userDictionary = true;
  l.words = {QStringLiteral("gearbox")};
  return l;
}

}  // namespace

TEST_F(ServerInsideUserLanguages, WhatOneStationMakesAndChangesIsWhatAnotherStationReads) {
  const QString folder = QvTest::NewTempDir();
  // A blank page is enough for the page template: the field's rectangle, ending at 150 and 40,
  // lies within its 300 by 200 pixels.
  QImage image(300, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QString file = QDir(folder).filePath("page.png");
  ASSERT_TRUE(image.save(file));
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(folder, "Stock", 0);
  {
    Qel::CPtr<IDocumentTemplate> form = local->GetDocumentDefinitions()->AddNew("Delivery");
    Qel::CPtr<ITemplateNodes> sections = form->GetTemplateNodes();
    if (sections->GetCount() == 0) sections->CreateNode(TNT_Section, "S0");
    auto* section = dynamic_cast<ISectionTemplate*>(sections->GetAt(0).Get());
    section->GetPageTemplates()->AddNew(file)->GetBlocks()->CreateField(TNT_Text, {Qel::CRect(10, 20, 150, 40)},
                                                                        "Part");
    // Made in the file project: it goes to the server with the definition.
    OpenUserLanguages(form.Get())->AddLanguage(Parts());
  }
  const QString address = local->UploadToServer(LanguageStation(QvServerTest::ServerAddress()).Get(), "Stock").Q();
  local->CloseProject();
  // Read before any station changes something, so this is what the upload alone carried; "Part"
  // has no language yet and adds no entry.
  EXPECT_EQ(ReadBack(address), "Parts:gearbox");

  Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  station->OpenServerProject(LanguageStation(address).Get());
  Qel::CPtr<IDocumentTemplate> form = station->GetDocumentDefinitions()->GetAt(0);
  Qel::CPtr<IDefinitionUserLanguages> languages = OpenUserLanguages(form.Get());
  ASSERT_EQ(languages->GetCount(), 1);
  // The copy is a value: the added word reaches the definition only with CommitCopy.
  CFieldLanguage copy = languages->GetEditableCopy(languages->GetAt(0).Get());
  copy.words.push_back(QStringLiteral("sprocket"));
  languages->CommitCopy(languages->GetAt(0).Get(), copy);
  // Made afresh, not from the changed copy, so "Spare" has "gearbox" alone and no "sprocket".
  CFieldLanguage second = Parts();
  second.name = QStringLiteral("Spare");
  languages->AddLanguage(second);
  // A field given the user language reads it, words and all.
  SetFieldLanguage(form->GetTemplateNodes()->FindByName("Part").Get(), LanguageValueOf(languages->GetAt(0).Get()));
  EXPECT_EQ(ReadBack(address), "Parts:gearbox,sprocket Spare:gearbox Part reads Parts");
  // Index 1 is "Spare"; the field's language, at index 0, must stay with both its words.
  languages->DeleteLanguage(languages->GetAt(1).Get());
  EXPECT_EQ(ReadBack(address), "Parts:gearbox,sprocket Part reads Parts");
  station->CloseProject();
}

TEST_F(ServerInsideUserLanguages, TheCreationWizardMakesTheLanguageInTheServersDefinitionAndCancelLeavesNone) {
  const QString folder = QvTest::NewTempDir();
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(folder, "Words", 0);
  local->GetDocumentDefinitions()->AddNew("Letter");
  const QString address = local->UploadToServer(LanguageStation(QvServerTest::ServerAddress()).Get(), "Words").Q();
  local->CloseProject();
  Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  station->OpenServerProject(LanguageStation(address).Get());
  Qel::CPtr<IDocumentTemplate> form = station->GetDocumentDefinitions()->GetAt(0);
  Qel::CPtr<IDefinitionUserLanguages> languages = OpenUserLanguages(form.Get());
  // Names alone, joined by commas, and an empty string when there is no language. ReadBack would
  // look for a field "Part", which this definition is not given.
  const auto readBack = [&] {
    Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    reader->OpenServerProject(LanguageStation(address).Get());
    QStringList names;
    for (const CFieldLanguage& l : GetDefinitionUserLanguages(reader->GetDocumentDefinitions()->GetAt(0).Get()))
      names << l.name;
    reader->CloseProject();
    return names.join(',');
  };
  // Cancel comes first: it must leave nothing, so the second wizard starts from an empty list and
  // its language gets the same name. The other way round, the cancelled pass would find the
  // finished language still there.
  for (const bool finish : {false, true}) {
    CLanguageCreationWizard wizard(nullptr, GetPredefinedLanguages().Get(), languages.Get(), LC_Natural);
    ASSERT_TRUE(wizard.Create());
    wizard.Button(ID_WIZNEXT)->click();  // made on leaving Locales
    EXPECT_EQ(readBack(), "User language 1") << "each step is the definition's change, seen by others";
    wizard.Button(ID_WIZNEXT)->click();
    if (finish) {
      ASSERT_TRUE(wizard.Finish());
    } else {
      // The language is already on the server here, so cancelling has to take it away again, not
      // merely close the window.
      wizard.PressButton(Wex::PSBTN_CANCEL);
      EXPECT_EQ(readBack(), "");
    }
  }
  EXPECT_EQ(readBack(), "User language 1");
  station->CloseProject();
}

TEST_F(ServerInsideUserLanguages, FurtherSetsWrittenInTheWindowsChangeTheCharactersAnotherStationReads) {
  const QString folder = QvTest::NewTempDir();
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(folder, "Sets", 0);
  OpenUserLanguages(local->GetDocumentDefinitions()->AddNew("Memo").Get())->AddLanguage(Parts());
  const QString address = local->UploadToServer(LanguageStation(QvServerTest::ServerAddress()).Get(), "Sets").Q();
  local->CloseProject();
  Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  station->OpenServerProject(LanguageStation(address).Get());
  Qel::CPtr<IDefinitionUserLanguages> languages = OpenUserLanguages(station->GetDocumentDefinitions()->GetAt(0).Get());
  QString shown;
  {
    CLanguagePropertiesDialog sheet(nullptr, GetPredefinedLanguages().Get(), languages.Get(), languages->GetAt(0).Get(),
                                    false);
    ASSERT_TRUE(sheet.Create());
    // This dialog works on the sheet's copy, so its OnOK has to come before the sheet's, which
    // ends the editing.
    CSimpleLanguageAdvancedPropDlg further(sheet.GetSafeHwnd(), sheet.Copy(), false);
    ASSERT_TRUE(further.Create());
    further.Edit(0).SetUnicodeText("aeiou");  // prohibited
    further.Edit(2).SetUnicodeText("/");      // separators
    // Setting the text by code is not a user leaving the edit, so the message is sent by hand;
    // SendMessage returns once it is handled, before the characters are shown.
    further.Edit(2).SendMessage(Wex::WM_KILLFOCUS, 0, 0);
    // Set up before the call that opens the dialog, which would otherwise wait for an answer. It
    // notes the text shown and presses Cancel.
    QvTest::CModalAnswer characters("IDD_SH_LANGUAGE_SET", [&](QWidget* dialog) {
      for (auto* edit : dialog->findChildren<QTextEdit*>()) shown = edit->toPlainText();
      for (auto* button : dialog->findChildren<QPushButton*>())
        if (button->property("ctrlId").toInt() == Qel::IDCANCEL) button->click();
    });
    further.ShowParticipatingCharacters();
    ASSERT_EQ(characters.Answered(), 1);
    further.OnOK();
    sheet.OnOK();
    ASSERT_FALSE(sheet.IsWindow());
  }
  // The alphabet's 26 letters less the five prohibited vowels, plus the separator: 22 characters.
  EXPECT_EQ(shown, "/bcdfghjklmnpqrstvwxyz");
  // Closed before the reading here, so the reader depends on nothing the station holds open.
  station->CloseProject();
  Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  reader->OpenServerProject(LanguageStation(address).Get());
  const std::vector<CFieldLanguage> read = GetDefinitionUserLanguages(reader->GetDocumentDefinitions()->GetAt(0).Get());
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(GetCharSet(read[0], 7), "aeiou");
  // Worked out again from the language as read, it must agree with what the window showed before
  // anything was confirmed.
  EXPECT_EQ(GetParticipatingCharacters(read[0]), shown);
  reader->CloseProject();
}

}  // namespace QV_FILE_NS
