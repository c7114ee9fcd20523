// The Data Type page on a server project: the kind a station applies to two fields, with the recognition language
// built for them, is what another station reads, and an unchanged Apply there writes nothing.

#include "Dialogs/Settings/SettingsDialog.h"
#include "Dialogs/DataTypePage/TextFieldDataTypePage.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "EngineDefinitions.h"
#include "EngineFieldLanguages.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "TestSupport.h"
#include "server/PgConnection.h"

#include <QDir>
#include <QImage>
#include <QCheckBox>
#include <QListWidget>
#include <gtest/gtest.h>

#include <array>

#include "ServerStation.h"
#include "ServerInsideSupport.h"

namespace QvServerTest {
FormsController::Server::CPgConnection& Admin();
}

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

Qel::CPtr<IServerConnection> DataTypeStation(const QString& address) {
  return QvServerTest::StationAs(address, "dora", "dora-pass");
}

class ServerInsideDataTypePage : public testing::Test {
protected:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QV_SERVER_INSIDE"))
      GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    RegisterEngineClasses();
    RegisterSettingsPages();
    QvServerTest::Admin();
    QvServerTest::MakeLogins({{"dora", "qv_setup"}});
  }
  // "data type, content type of the language, its language ids" of the field as another station reads it now.
  static QString ReadBack(const QString& address, const char* field) {
    Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    reader->OpenServerProject(DataTypeStation(address).Get());
    const Qel::CPtr<ITemplateNode> node =
        reader->GetDocumentDefinitions()->GetAt(0)->GetTemplateNodes()->FindByName(field);
    const std::optional<CFieldLanguage> language = GetFieldLanguage(node.Get());
    QString line = QString::number(node->GetDataTypeParams()->GetDataType());
    if (language) {
      line += QStringLiteral(" %1").arg(language->contentType);
      for (uint16_t id : language->LanguageIds()) line += QStringLiteral(" %1").arg(id);
    }
    reader->CloseProject();
    return line;
  }
  // A project on the server whose definition has two fields of the kind and language on one page, the first above
  // the second; answers its address, or an empty text when the page image could not be written.
  static QString UploadTwoFields(const char* project, const char* definition, TTemplateNodeType kind,
                                 const std::array<const char*, 2>& names, int language) {
    const QString folder = QvTest::NewTempDir();
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QString file = QDir(folder).filePath("page.png");
    if (!image.save(file)) return QString();
    Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    local->CreateProject(folder, project, 0);
    {
      Qel::CPtr<IDocumentTemplate> form = local->GetDocumentDefinitions()->AddNew(definition);
      Qel::CPtr<ITemplateNodes> sections = form->GetTemplateNodes();
      if (sections->GetCount() == 0) sections->CreateNode(TNT_Section, "S0");
      auto* section = dynamic_cast<ISectionTemplate*>(sections->GetAt(0).Get());
      const Qel::CPtr<ITemplateBlocks> blocks = section->GetPageTemplates()->AddNew(file)->GetBlocks();
      for (size_t i = 0; i < names.size(); ++i) {
        const int top = i == 0 ? 20 : 60;
        blocks->CreateField(kind, {Qel::CRect(10, top, 150, top + 20)}, names[i])
            ->GetField()
            ->GetDataTypeParams()
            ->SetLanguageId(language);
      }
    }
    const QString address = local->UploadToServer(DataTypeStation(QvServerTest::ServerAddress()).Get(), project).Q();
    local->CloseProject();
    return address;
  }
  // The sheet's Data Type page made active, or null.
  static CTextFieldDataTypePage* ShowDataTypePage(CSettingsDialog& sheet, QWidget& host) {
    if (!sheet.Create(&host)) return nullptr;
    CTextFieldDataTypePage* page = nullptr;
    for (int i = 0; i < sheet.GetPageCount() && !page; ++i)
      if ((page = dynamic_cast<CTextFieldDataTypePage*>(sheet.GetSettingsPage(i)))) sheet.SetActivePage(i);
    return page;
  }
  // Applies the page over both fields, choosing the kind first unless it is -1.
  static bool ApplyPage(IDocumentTemplate* form, int kind) {
    QWidget host;
    CSettingsDialog sheet({Qel::CPtr<Qel::IObject>(form->GetTemplateNodes()->FindByName("Total").Get()),
                           Qel::CPtr<Qel::IObject>(form->GetTemplateNodes()->FindByName("Tax").Get())},
                          false, form->GetUndoStack().Get());
    CTextFieldDataTypePage* page = ShowDataTypePage(sheet, host);
    if (!page) return false;
    if (kind >= 0) {
      auto* list = qobject_cast<QListWidget*>(page->GetDlgItem(CTextFieldDataTypePage::IDC_CONTENT_KIND));
      for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toLongLong() == kind) list->setCurrentRow(i);
    }
    return sheet.ApplyChanges();
  }
  // Ticks "Process as text" on the page of one field and applies it.
  static bool ApplyAsText(IDocumentTemplate* form, const char* field) {
    QWidget host;
    CSettingsDialog sheet({Qel::CPtr<Qel::IObject>(form->GetTemplateNodes()->FindByName(field).Get())}, false,
                          form->GetUndoStack().Get());
    CTextFieldDataTypePage* page = ShowDataTypePage(sheet, host);
    if (!page) return false;
    auto* box = qobject_cast<QCheckBox*>(page->GetDlgItem(CTextFieldDataTypePage::IDC_PROCESS_AS_TEXT));
    if (!box || !box->isEnabled() || box->isChecked()) return false;
    box->click();
    return sheet.ApplyChanges();
  }
};

}  // namespace

TEST_F(ServerInsideDataTypePage, TheKindAStationAppliesWithItsLanguageIsWhatAnotherStationReads) {
  const QString address = UploadTwoFields("Amounts", "Invoice", TNT_Text, {"Total", "Tax"}, 0x0407);
  ASSERT_FALSE(address.isEmpty());
  EXPECT_EQ(ReadBack(address, "Tax"), "0");

  Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  station->OpenServerProject(DataTypeStation(address).Get());
  Qel::CPtr<IDocumentTemplate> form = station->GetDocumentDefinitions()->GetAt(0);
  Qel::CPtr<IUndoStack> undo = form->GetUndoStack();
  undo->Clear();
  ASSERT_TRUE(ApplyPage(form.Get(), CTextFieldDataTypePage::TCK_Currency));
  EXPECT_EQ(ReadBack(address, "Total"), "6 3 1031") << "an amount in German, with the German currency language";
  EXPECT_EQ(ReadBack(address, "Tax"), "6 3 1031");
  ASSERT_TRUE(ApplyPage(form.Get(), -1));
  // An unchanged Apply leaves no step of its own: one Undo takes back the first Apply.
  ASSERT_TRUE(undo->CanUndo());
  undo->Undo();
  EXPECT_EQ(ReadBack(address, "Total"), "0") << "an unchanged Apply wrote nothing";
  station->CloseProject();
}

// A number field a station has read as text is text for every other station, and one stored before without a type
// of its own stays a number.
TEST_F(ServerInsideDataTypePage, ANumberFieldAStationProcessesAsTextIsTextForAnotherStation) {
  const QString address = UploadTwoFields("Counts", "Order", TNT_Number, {"Count", "Plain"}, 0x0409);
  ASSERT_FALSE(address.isEmpty());
  EXPECT_EQ(ReadBack(address, "Count").section(' ', 0, 0), QString::number(FVT_Number));

  Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  station->OpenServerProject(DataTypeStation(address).Get());
  ASSERT_TRUE(ApplyAsText(station->GetDocumentDefinitions()->GetAt(0).Get(), "Count"));
  station->CloseProject();
  EXPECT_EQ(ReadBack(address, "Count").section(' ', 0, 0), QString::number(FVT_Text));
  EXPECT_EQ(ReadBack(address, "Plain").section(' ', 0, 0), QString::number(FVT_Number));
}

}  // namespace QV_FILE_NS
