// The property pages of definitions, sections and page templates over a real project file: what each page shows
// for one or several objects, what it refuses (naming the item) and what one Apply writes (one undo step), the
// sequence list as the keyboard and the buttons move through it, flexible descriptions loaded from ".txt" and ".mld"
// files and unloaded, the settings kept in the file (and a damaged stored value refused), and a definition that
// another holder locked, which is neither written nor committed.

#include "AppTestSupport.h"
#include "Dialogs/SettingsPages/AdvancedRecognitionOptions.h"
#include "Dialogs/DefinitionPages/DefinitionPages.h"
#include "Dialogs/DefinitionPages/FormPages.h"
#include "Dialogs/DefinitionPages/SequencePage.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "ImageServices.h"
#include "Services/ShellSettings.h"
#include "TemplateEditor/Frame/DocTemplateExplorerFrame.h"
#include "TemplateEditor/Frame/DocumentTemplateFrame.h"
#include "TemplateEditor/Thumbnail/TemplateThumbnailView.h"
#include "EngineDefinitionSettings.h"
#include "EngineDefinitions.h"
#include "EngineForms.h"
#include "EngineFlexibleDescription.h"
#include "EngineObjects.h"
#include "EngineTemplateImages.h"
#include "EngineSync.h"
#include "Linvo.h"
#include "ModalAnswer.h"
#include "QelSetup.h"
#include "QelError.h"
#include "QelMessage.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTest>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QWidget>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

class DefinitionPages : public ::testing::Test {
protected:
  void SetUp() override {
    AppTest::UseFreshSettings();
    RegisterEngineClasses();
    RegisterSettingsPages();
    for (int i = 0; i < SettingsPageCatalogueSize; ++i)
      Qel::CSetup<bool>("Shell\\SettingsPages", GetSettingsPageClassName(i), false).Set(false);
    folder = QvTest::NewTempDir();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(folder, "Pages", 0);
    invoice = project->GetDocumentDefinitions()->AddNew("Invoice");
    letter = project->GetDocumentDefinitions()->AddNew("Letter");
    sections = invoice->GetTemplateNodes();
    head = sections->GetCount() ? Section(0) : AddSection("Head");
    head->SetName("Head");
    host.resize(700, 500);
  }
  void TearDown() override {
    sheet.reset();
    head = nullptr;
    sections = nullptr;
    invoice = letter = nullptr;
    if (project->IsOpen()) project->CloseProject();
    Qel::SetUserSettingsFile({});
  }
  Qel::CPtr<ISectionTemplate> Section(int index) {
    return Qel::CPtr<ISectionTemplate>(dynamic_cast<ISectionTemplate*>(sections->GetAt(index).Get()));
  }
  Qel::CPtr<ISectionTemplate> AddSection(const char* name) {
    Qel::CPtr<ITemplateNode> node = sections->CreateNode(TNT_Section, name);
    return Qel::CPtr<ISectionTemplate>(dynamic_cast<ISectionTemplate*>(node.Get()));
  }
  // A page image of the size and resolution, as a file, and a page template of the section with it.
  Qel::CPtr<IPageTemplate> AddPage(ISectionTemplate* section, QSize size, int dpi = 300, bool grey = false) {
    QImage image(size, grey ? QImage::Format_Grayscale8 : QImage::Format_Mono);
    image.fill(grey ? 200 : 1);
    if (dpi > 0) {
      image.setDotsPerMeterX(qRound(dpi / 0.0254));
      image.setDotsPerMeterY(qRound(dpi / 0.0254));
    } else {
      image.setDotsPerMeterX(0);
      image.setDotsPerMeterY(0);
    }
    const QString path = folder + QStringLiteral("/page%1.png").arg(++images);
    EXPECT_TRUE(image.save(path));
    return section->GetPageTemplates()->AddNew(path);
  }
  // Opens the sheet over the objects (the editor's stack when given) and shows the page of the template.
  template <class TPage>
  TPage* Show(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects, const char* dialog, bool readOnly = false) {
    sheet = std::make_unique<CSettingsDialog>(objects, readOnly, invoice->GetUndoStack().Get());
    EXPECT_TRUE(sheet->Create(&host));
    for (int i = 0; i < sheet->GetPageCount(); ++i)
      if (sheet->GetSettingsPage(i)->GetName() == dialog) {
        sheet->SetActivePage(i);
        return dynamic_cast<TPage*>(sheet->GetSettingsPage(i));
      }
    ADD_FAILURE() << "no page " << dialog;
    return nullptr;
  }
  static QString LastBox(const Qel::CScriptedMessageHandler& handler) {
    return handler.Records().empty() ? QString() : handler.Records().back().text.Q();
  }
  QString WriteFile(const QString& name, const QByteArray& bytes) {
    const QString path = folder + "/" + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  QString folder;
  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> invoice, letter;
  Qel::CPtr<ITemplateNodes> sections;
  Qel::CPtr<ISectionTemplate> head;
  std::unique_ptr<CSettingsDialog> sheet;
  QWidget host;
  int images = 0;
  Qel::CScriptedMessageHandler boxes;
  Qel::CMessageHandlerSwitcher use{&boxes};
};

// Holds a definition's potential-writer lock from another thread, as another station's editor holds it.
class CLockElsewhere {
public:
  explicit CLockElsewhere(IDocumentTemplate* definition)
      : m_thread([this, definition] {
          definition->LockPotentialWrite(1);
          {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_held = true;
          }
          m_changed.notify_all();
          std::unique_lock<std::mutex> wait(m_mutex);
          m_changed.wait(wait, [this] { return m_release; });
          definition->UnlockPotentialWrite();
        }) {
    std::unique_lock<std::mutex> wait(m_mutex);
    m_changed.wait(wait, [this] { return m_held; });
  }
  ~CLockElsewhere() {
    {
      std::lock_guard<std::mutex> guard(m_mutex);
      m_release = true;
    }
    m_changed.notify_all();
    m_thread.join();
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_held = false;
  bool m_release = false;
  std::thread m_thread;
};

Qel::CArray<Qel::CPtr<Qel::IObject>> Objects(std::initializer_list<Qel::IObject*> objects) {
  Qel::CArray<Qel::CPtr<Qel::IObject>> list;
  for (Qel::IObject* object : objects) list.Add(Qel::CPtr<Qel::IObject>(object));
  return list;
}

}  // namespace

// ---------------------------------------------------------------------------------------------- definition general

TEST_F(DefinitionPages, RenamingKeepsTheOwnNameRefusesADuplicateAnd51CharactersAndSeveralAreNeverRenamed) {
  auto* page = Show<CDocumentTemplateGeneralPage>(Objects({invoice.Get()}), "IDD_SH_PROP_DOCUMENT_TEMPLATE");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->GetDlgItemText(CDocumentTemplateGeneralPage::IDC_NUMBER), "1");
  invoice->GetUndoStack()->Clear();
  struct CCase {
    QString typed;
    const char* refusal;  // null: taken
  } cases[] = {
      {"  Invoice  ", nullptr},
      {"Letter", "MSG_SH_DOCUMENTTEMPLATE_ALREADY_EXIST"},
      {"Bad:name", "MSG_SH_INVALID_DOCUMENT_TEMPLATE_NAME"},
      // The length is checked before the name is looked up: 51 characters of another definition's name still
      // read as too long.
      {QString(51, 'x'), "MSG_SH_INCORRECT_LENGTH_TEXT"},
      {QString(50, 'y'), nullptr},
  };
  for (const CCase& c : cases) {
    boxes.Clear();
    page->SetDlgItemText(CDocumentTemplateGeneralPage::IDC_NAME, c.typed);
    const bool applied = sheet->ApplyChanges();
    EXPECT_EQ(applied, c.refusal == nullptr) << c.typed.toStdString();
    if (c.refusal) {
      ASSERT_FALSE(boxes.Records().empty()) << c.typed.toStdString();
      const QString expected = QString(c.refusal) == "MSG_SH_INCORRECT_LENGTH_TEXT"
                                   ? Qel::CMessage(c.refusal, Qel::CUnicodeString("1"), Qel::CUnicodeString("50")).Q()
                                   : Qel::GetMessageText(c.refusal).Q();
      EXPECT_EQ(LastBox(boxes), expected);
    }
  }
  EXPECT_EQ(invoice->GetName().Q(), QString(50, 'y'));
  EXPECT_EQ(letter->GetName(), "Letter");
  // Retyping its own name wrote nothing: the one rename is the one step.
  invoice->GetUndoStack()->Undo();
  EXPECT_EQ(invoice->GetName(), "Invoice");

  // Several: the name box shows several, is disabled, and nothing is renamed; the note goes to both.
  page = Show<CDocumentTemplateGeneralPage>(Objects({invoice.Get(), letter.Get()}), "IDD_SH_PROP_DOCUMENT_TEMPLATE");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->GetDlgItemText(CDocumentTemplateGeneralPage::IDC_NAME),
            Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION));
  page->DoUpdateUI();
  EXPECT_FALSE(page->GetDlgItem(CDocumentTemplateGeneralPage::IDC_NAME)->isEnabled());
  page->SetDlgItemText(CDocumentTemplateGeneralPage::IDC_NOTE, "both");
  EXPECT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(invoice->GetName(), "Invoice");
  EXPECT_EQ(letter->GetName(), "Letter");
  EXPECT_EQ(GetDefinitionSettings(invoice.Get()).note, "both");
  EXPECT_EQ(GetDefinitionSettings(letter.Get()).note, "both");
}

TEST_F(DefinitionPages, ADefinitionLockedByAnotherHolderIsNeitherWrittenNorCommitted) {
  CLockElsewhere other(letter.Get());
  auto* page =
      Show<CDocumentTemplateGeneralPage>(Objects({invoice.Get(), letter.Get()}), "IDD_SH_PROP_DOCUMENT_TEMPLATE");
  ASSERT_TRUE(page);
  // Only the free definition is held and would be committed.
  ASSERT_EQ(page->GetCommitSet().Definitions().GetSize(), 1);
  EXPECT_EQ(page->GetCommitSet().Definitions()[0].Get(), invoice.Get());
  EXPECT_TRUE(invoice->IsLockedByCaller()) << "the page holds its potential-writer lock";
  page->SetDlgItemText(CDocumentTemplateGeneralPage::IDC_NOTE, "changed");
  EXPECT_FALSE(sheet->ApplyChanges());
  EXPECT_EQ(LastBox(boxes), Qel::CMessage("ERR_EN_OBJECT_LOCKED", Qel::CUnicodeString("Letter")).Q());
  EXPECT_EQ(GetDefinitionSettings(invoice.Get()).note, "") << "nothing is written when one is refused";
  sheet.reset();
  EXPECT_FALSE(invoice->IsLockedByCaller()) << "the page's lock goes with it";
}

// ---------------------------------------------------------------------------------------------- recognition

TEST_F(DefinitionPages, HandprintIsRefusedNamingTheLanguageAndPrintedTypesAndSwitchesAreStored) {
  // Estonian: the installed recognition has no handprint reader for it (no data of it at all).
  const uint16_t estonian = 0x0425;
  Qel::CArray<uint16_t> languages;
  languages.Add(estonian);
  invoice->SetRecognitionLanguages(languages);
  auto* page =
      Show<CDocumentTemplateRecognitionPage>(Objects({invoice.Get()}), "IDD_SH_PROP_DOCUMENT_TEMPLATE_RECOGNITION");
  ASSERT_TRUE(page);
  qobject_cast<QRadioButton*>(page->GetDlgItem(CDocumentTemplateRecognitionPage::IDC_HANDPRINTED_YES))
      ->setChecked(true);
  EXPECT_FALSE(sheet->ApplyChanges());
  EXPECT_EQ(LastBox(boxes), Qel::CMessage("MSG_SH_HANDPRINTED_IS_NOT_SUPPORTED",
                                          Qel::CUnicodeString(Linvo::Languages::GetDisplayName(estonian)))
                                .Q());
  EXPECT_EQ(GetDefinitionSettings(invoice.Get()).textType, 0);

  // Printed, OCR-B, with the second switch: stored, and the language the page could not show stays.
  qobject_cast<QRadioButton*>(page->GetDlgItem(CDocumentTemplateRecognitionPage::IDC_HANDPRINTED_NO))->setChecked(true);
  auto* types = qobject_cast<QComboBox*>(page->GetDlgItem(CDocumentTemplateRecognitionPage::IDC_TEXT_TYPE));
  types->setCurrentIndex(types->findData(6));
  qobject_cast<QCheckBox*>(page->GetDlgItem(CDocumentTemplateRecognitionPage::IDC_SWITCH_B))->setChecked(true);
  invoice->GetUndoStack()->Clear();
  ASSERT_TRUE(sheet->ApplyChanges());
  const CDefinitionSettings settings = GetDefinitionSettings(invoice.Get());
  EXPECT_EQ(settings.textType, 6);
  EXPECT_TRUE(settings.switchB);
  EXPECT_FALSE(settings.switchA);
  ASSERT_EQ(invoice->GetRecognitionLanguages().GetSize(), 1);
  EXPECT_EQ(invoice->GetRecognitionLanguages()[0], estonian);
  invoice->GetUndoStack()->Undo();
  EXPECT_EQ(GetDefinitionSettings(invoice.Get()).textType, 0) << "one Apply, one step";
}

TEST_F(DefinitionPages, AdvancedIsItsOwnButtonAndItsDefaultsThenCancelChangeNothing) {
  auto* page =
      Show<CDocumentTemplateRecognitionPage>(Objects({invoice.Get()}), "IDD_SH_PROP_DOCUMENT_TEMPLATE_RECOGNITION");
  ASSERT_TRUE(page);
  ASSERT_TRUE(page->GetDlgItem(1845));
  EXPECT_TRUE(qobject_cast<QCheckBox*>(page->GetDlgItem(1900))) << "1900 shows all languages";
  const CAdvancedRecognitionOptions before = page->GetOptions();
  QvTest::CModalAnswer answer("IDD_SH_OPTIONS_RECOGNITION_ADVANCED", [&](QWidget* window) {
    for (QPushButton* button : window->findChildren<QPushButton*>())
      if (button->property("ctrlId").toInt() == 1304) button->click();
    for (QPushButton* button : window->findChildren<QPushButton*>())
      if (button->property("ctrlId").toInt() == 2) button->click();
  });
  page->OnAdvanced();
  EXPECT_EQ(answer.Answered(), 1);
  EXPECT_TRUE(page->GetOptions() == before);
}

// ---------------------------------------------------------------------------------------------- section general

TEST_F(DefinitionPages, SectionsRefuseATakenNameAndAMinimumAboveTheMaximumNamingTheSection) {
  Qel::CPtr<ISectionTemplate> body = AddSection("Body");
  head->SetMinCount(1);
  head->SetMaxCount(1);
  body->SetMinCount(2);
  body->SetMaxCount(5);
  auto* page = Show<CLayoutTemplatePage>(Objects({head.Get()}), "IDD_SH_PROP_LAYOUT_TEMPLATE");
  ASSERT_TRUE(page);
  page->SetDlgItemText(CLayoutTemplatePage::IDC_NAME, "body");
  EXPECT_FALSE(sheet->ApplyChanges());
  EXPECT_EQ(LastBox(boxes), Qel::GetMessageText("MSG_SH_LAYOUT_TEMPLATE_ALREADY_EXIST").Q());
  page->SetDlgItemText(CLayoutTemplatePage::IDC_NAME, "Top");
  page->SetDlgItemText(CLayoutTemplatePage::IDC_NOTE, "first page");
  qobject_cast<QCheckBox*>(page->GetDlgItem(CLayoutTemplatePage::IDC_INDEPENDENT))->setChecked(false);
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(head->GetName(), "Top");
  EXPECT_EQ(GetSectionSettings(head.Get()).note, "first page");
  EXPECT_TRUE(GetSectionSettings(head.Get()).attached);

  // Two sections, minimums 1 and 2 (shown as several), a new maximum of 1: Body's own minimum fails and is named.
  page = Show<CLayoutTemplatePage>(Objects({head.Get(), body.Get()}), "IDD_SH_PROP_LAYOUT_TEMPLATE");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->GetDlgItemText(CLayoutTemplatePage::IDC_MINIMUM), Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION));
  page->DoUpdateUI();
  EXPECT_FALSE(page->GetDlgItem(CLayoutTemplatePage::IDC_NAME)->isEnabled());
  page->SetDlgItemText(CLayoutTemplatePage::IDC_MAXIMUM, "1");
  EXPECT_FALSE(sheet->ApplyChanges());
  EXPECT_EQ(LastBox(boxes),
            Qel::CMessage("MSG_SH_MINIUM_VALUE_IS_MORE_THAN_MAXIMUM_IN_PAGE", Qel::CUnicodeString("Body")).Q());
  EXPECT_EQ(body->GetMaxCount(), 5);
  // The largest count is refused as a minimum on its cell.
  page->SetDlgItemText(CLayoutTemplatePage::IDC_MAXIMUM, "2147483647");
  page->SetDlgItemText(CLayoutTemplatePage::IDC_MINIMUM, "2147483647");
  EXPECT_FALSE(sheet->ApplyChanges());
  page->SetDlgItemText(CLayoutTemplatePage::IDC_MINIMUM, "3");
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(body->GetMinCount(), 3);
  EXPECT_EQ(head->GetMaxCount(), 2147483647);
  EXPECT_EQ(head->GetName(), "Top") << "several are never renamed";
}

// ---------------------------------------------------------------------------------------------- flexible description

TEST_F(DefinitionPages, DescriptionsLoadFromTxtAndMldUnloadAfterAskingAndEachIsOneUndoStep) {
  AddPage(head.Get(), QSize(400, 300));
  const QString text =
      "flexible-layout 1\nname Claim front\nnumber 7\ncomment first line\n"
      "field text Amount page 1 at 10 20 100 30\n";
  const QString txt = WriteFile("claim.txt", text.toUtf8());
  const QString mld = WriteFile("other.mld", QString(text).replace("Claim front", "Other").toUtf8());
  const QString bad = WriteFile("bad.mld", "flexible-layout 1\nfield wrong Amount\n");
  auto* page = Show<CMorlaneTemplatePage>(Objects({head.Get()}), "IDD_SH_PROP_MORLANE_TEMPLATE");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->GetDlgItemText(CMorlaneTemplatePage::IDC_NAME),
            Qel::GetMessageText("MSG_SH_NO_FLEXIBLE_DESCRIPTION"));
  EXPECT_FALSE(page->GetDlgItem(CMorlaneTemplatePage::IDC_COMMENT)->isEnabled());
  invoice->GetUndoStack()->Clear();

  // A refused file names itself and its line, and changes nothing.
  EXPECT_FALSE(page->LoadDescriptionFrom(bad));
  EXPECT_TRUE(LastBox(boxes).contains("bad.mld")) << LastBox(boxes).toStdString();
  EXPECT_TRUE(LastBox(boxes).contains("2")) << LastBox(boxes).toStdString();
  EXPECT_FALSE(head->HasFlexibleDescription());
  EXPECT_FALSE(invoice->GetUndoStack()->CanUndo());

  ASSERT_TRUE(page->LoadDescriptionFrom(txt));
  EXPECT_TRUE(head->HasFlexibleDescription());
  EXPECT_EQ(page->GetDlgItemText(CMorlaneTemplatePage::IDC_NAME), "Claim front");
  EXPECT_EQ(page->GetDlgItemText(CMorlaneTemplatePage::IDC_NUMBER), "7");
  EXPECT_EQ(page->GetDlgItemText(CMorlaneTemplatePage::IDC_COMMENT), "first line");
  EXPECT_EQ(qobject_cast<QPushButton*>(sheet->GetDlgItem(Qel::IDCANCEL))->text(), QDialog::tr("Close"))
      << "Cancel can no longer take it back";
  EXPECT_TRUE(head->GetFields()->FindByName("Amount"));
  ASSERT_TRUE(page->LoadDescriptionFrom(mld));
  EXPECT_EQ(GetSectionSettings(head.Get()).descriptionName, "Other");

  // Unloading asks; No keeps it, Yes unloads at once, and Undo brings it back.
  page->DoUpdateUI();
  EXPECT_TRUE(page->GetDlgItem(CMorlaneTemplatePage::IDC_UNLOAD)->isEnabled());
  boxes.PushAnswer(Qel::IDNO);
  page->OnUnload();
  EXPECT_TRUE(head->HasFlexibleDescription());
  boxes.PushAnswer(Qel::IDYES);
  page->OnUnload();
  EXPECT_FALSE(head->HasFlexibleDescription());
  EXPECT_EQ(GetSectionSettings(head.Get()).descriptionName, "");
  EXPECT_TRUE(head->GetFields()->FindByName("Amount")) << "the fields stay";
  invoice->GetUndoStack()->Undo();
  EXPECT_TRUE(head->HasFlexibleDescription());
  EXPECT_EQ(GetSectionSettings(head.Get()).descriptionName, "Other");
  invoice->GetUndoStack()->Undo();
  EXPECT_EQ(GetSectionSettings(head.Get()).descriptionName, "Claim front");

  // Two sections: the load button is off; unloading needs both to have one.
  Qel::CPtr<ISectionTemplate> body = AddSection("Body");
  page = Show<CMorlaneTemplatePage>(Objects({head.Get(), body.Get()}), "IDD_SH_PROP_MORLANE_TEMPLATE");
  ASSERT_TRUE(page);
  page->DoUpdateUI();
  EXPECT_FALSE(page->GetDlgItem(CMorlaneTemplatePage::IDC_LOAD)->isEnabled());
  EXPECT_FALSE(page->GetDlgItem(CMorlaneTemplatePage::IDC_UNLOAD)->isEnabled());
}

// ---------------------------------------------------------------------------------------------- images and layouts

TEST_F(DefinitionPages, ImageFactsShowBothResolutionsAndTheRepeatFlagKeepsALimitItDidNotChange) {
  const Qel::CPtr<IPageTemplate> first = AddPage(head.Get(), QSize(2480, 3508), 300);
  const Qel::CPtr<IPageTemplate> second = AddPage(head.Get(), QSize(1728, 1100), 0, true);
  PageTemplateImage(second.Get())->SetResolution(200);
  auto* images = Show<CLayoutTemplateImagesPage>(Objects({head.Get()}), "IDD_SH_PROP_LAYOUT_TEMPLATE_IMAGES");
  ASSERT_TRUE(images);
  auto* list = qobject_cast<QTableWidget*>(images->GetDlgItem(CLayoutTemplateImagesPage::IDC_LIST));
  ASSERT_EQ(list->rowCount(), 11);
  EXPECT_EQ(list->item(3, 1)->text(),
            Qel::CMessage("MSG_SH_VALUE_PRINTED_SIZE", Qel::CUnicodeString("8.27"), Qel::CUnicodeString("11.69")).Q());
  EXPECT_EQ(list->item(10, 1)->text(), Qel::GetMessageText("MSG_SH_VALUE_GRAYSCALE").Q());
  EXPECT_EQ(list->item(4, 1)->text(), Qel::GetMessageText("MSG_SH_VALUE_BLACK_WHITE").Q());

  // A fax page of 204 by 98 dots per inch shows both, and its printed size per axis.
  CTemplateImageFacts fax;
  fax.hasImage = true;
  fax.width = 1728;
  fax.height = 1100;
  fax.horizontalResolution = 204;
  fax.verticalResolution = 98;
  EXPECT_EQ(FormatTemplateResolution(fax).Q(),
            Qel::CMessage("MSG_SH_VALUE_RESOLUTION", Qel::CUnicodeString("204"), Qel::CUnicodeString("98")).Q());
  EXPECT_EQ(FormatTemplatePrintedSize(fax).Q(),
            Qel::CMessage("MSG_SH_VALUE_PRINTED_SIZE", Qel::CUnicodeString("8.47"), Qel::CUnicodeString("11.22")).Q());

  // A change of one of the section's pages reloads the list; a page of another section does not.
  const int loads = images->GetLoadCount();
  SetRepeatLimit(second.Get(), 3);
  EXPECT_GT(images->GetLoadCount(), loads);
  const Qel::CPtr<ISectionTemplate> body = AddSection("Body");
  const Qel::CPtr<IPageTemplate> other = AddPage(body.Get(), QSize(100, 100));
  const int afterOwn = images->GetLoadCount();
  SetRepeatLimit(other.Get(), 3);
  EXPECT_EQ(images->GetLoadCount(), afterOwn);

  // Page template general: limit 5 shows checked and stays 5 after an unchanged Apply; clearing writes 1.
  SetRepeatLimit(first.Get(), 5);
  auto* general = Show<CPageLayoutGeneralPage>(Objects({first.Get()}), "IDD_SH_PROP_PAGE_LAYOUT");
  ASSERT_TRUE(general);
  auto* repeat = qobject_cast<QCheckBox*>(general->GetDlgItem(CPageLayoutGeneralPage::IDC_REPEAT));
  EXPECT_EQ(repeat->checkState(), Qt::Checked);
  EXPECT_EQ(general->GetDlgItemText(CPageLayoutGeneralPage::IDC_NUMBER), "1");
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(GetRepeatLimit(first.Get()), 5);
  repeat->setChecked(false);
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(GetRepeatLimit(first.Get()), 1);
  repeat->setChecked(true);
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(GetRepeatLimit(first.Get()), MaxRepeatLimit);

  // Two layouts of different sizes: the section shows, the dimension is several, the resolution shows when equal.
  general = Show<CPageLayoutGeneralPage>(Objects({first.Get(), second.Get()}), "IDD_SH_PROP_PAGE_LAYOUT");
  ASSERT_TRUE(general);
  EXPECT_EQ(general->GetDlgItemText(CPageLayoutGeneralPage::IDC_SECTION), "Head");
  EXPECT_EQ(general->GetDlgItemText(CPageLayoutGeneralPage::IDC_DIMENSION),
            Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION));
}

// ---------------------------------------------------------------------------------------------- sequence

class DefinitionSequence : public DefinitionPages {
protected:
  void SetUp() override {
    DefinitionPages::SetUp();
    body = AddSection("Body");
    annexNote = AddSection("Note");
    tail = AddSection("Tail");
    // Note is attached: it has no row and goes with Body, the section before it.
    SetAttached(annexNote.Get());
    AddPage(head.Get(), QSize(200, 200));
    AddPage(head.Get(), QSize(200, 200));
    number = head->GetFields()->CreateNode(TNT_Number, "InvoiceNo");
    const Qel::CPtr<IPageTemplates> pages = head->GetPageTemplates();
    for (int i = 0; i < pages->GetCount(); ++i)
      pages->GetAt(i)->GetBlocks()->CreateForField(number.Get(), {Qel::CRect(10, 10, 60, 30)});
    // The editor's lock: the sequence is edited only while the definition is held.
    editorLock = std::make_unique<CSyncPotentialWriter>(invoice.Get(), 1);
    page = Show<CDocumentTemplatePageSequencePage>(Objects({invoice.Get()}),
                                                   "IDD_SH_PROP_DOCUMENT_TEMPLATE_PAGE_SEQUENCE");
    ASSERT_TRUE(page);
    list = page->GetList();
  }
  void TearDown() override {
    sheet.reset();
    editorLock.reset();
    number = nullptr;
    body = annexNote = tail = nullptr;
    DefinitionPages::TearDown();
  }
  static void SetAttached(ISectionTemplate* section) {
    CSectionSettings settings = GetSectionSettings(section);
    settings.attached = true;
    SetSectionSettings(section, settings);
  }
  QStringList StoredOrder() {
    QStringList names;
    const Qel::CPtr<IFormModelItems> items = invoice->GetFormModel()->GetRoot()->GetChildren();
    for (int i = 0; i < items->GetCount(); ++i) {
      const Qel::CPtr<IFormModelItem> item = items->GetAt(i);
      names << (item->GetType() == FMI_Annex ? QString("annex") : item->GetSection()->GetName().Q()) +
                   QStringLiteral(" %1-%2").arg(item->GetMinCount()).arg(item->GetMaxCount());
    }
    return names;
  }
  QStringList Rows() const {
    QStringList names;
    for (int row = 0; row < list->rowCount(); ++row) names << list->CellText(row, 0);
    return names;
  }
  // A key as a person types it: the shortcut check first (the sheet's own keys), then the key itself.
  void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(widget, Qt::Key(key), modifiers);
  }
  QWidget* Editor() const {
    return list->CountEdit() ? static_cast<QWidget*>(list->CountEdit()) : static_cast<QWidget*>(list->KeyList());
  }

  Qel::CPtr<ISectionTemplate> body, annexNote, tail;
  Qel::CPtr<ITemplateNode> number;
  std::unique_ptr<CSyncPotentialWriter> editorLock;
  CDocumentTemplatePageSequencePage* page = nullptr;
  CTemplateSequenceList* list = nullptr;
};

TEST_F(DefinitionSequence, AnAttachedSectionTravelsWithItsRowAndAnUnchangedApplyLeavesTheElements) {
  EXPECT_EQ(Rows(), (QStringList{"Head", "Body", "Tail"}));
  // Unchanged: nothing of the sequence is written (one step for nothing at all).
  invoice->GetUndoStack()->Clear();
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_FALSE(invoice->GetUndoStack()->CanUndo());
  // Body moves to the end; Note comes right after it with no occurrences of its own.
  list->SelectSingleRow(1);
  page->OnDown();
  EXPECT_EQ(Rows(), (QStringList{"Head", "Tail", "Body"}));
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(StoredOrder(), (QStringList{"Head 1-1", "Tail 1-1", "Body 1-1", "Note 0-0"}));
  invoice->GetUndoStack()->Undo();
  EXPECT_EQ(StoredOrder(), (QStringList{"Head 1-1", "Body 1-1", "Note 1-1", "Tail 1-1"})) << "one Apply, one step";
  // A reload replaces the rows.
  page->LoadData();
  EXPECT_EQ(Rows(), (QStringList{"Head", "Body", "Tail"}));
}

TEST_F(DefinitionSequence, TheAnnexRowClosesTheListNeverMovesAndKeepsTheAnnexFlag) {
  page->CheckDlgButton(CDocumentTemplatePageSequencePage::IDC_ANNEX_ROW, 1);
  page->OnAnnexRow();
  ASSERT_EQ(list->rowCount(), 4);
  EXPECT_EQ(list->CellText(3, 1), "1");
  EXPECT_TRUE(list->IsAnnexRow(3));
  // The annex row cannot move up, nor can the row above it move down past it.
  list->SelectSingleRow(3);
  page->DoUpdateUI();
  EXPECT_FALSE(page->GetDlgItem(CDocumentTemplatePageSequencePage::IDC_UP)->isEnabled());
  list->SelectSingleRow(2);
  page->DoUpdateUI();
  EXPECT_FALSE(page->GetDlgItem(CDocumentTemplatePageSequencePage::IDC_DOWN)->isEnabled());
  // Nor can it be dragged or dropped on.
  EXPECT_FALSE(list->CanDrop(3, 0));
  EXPECT_FALSE(list->CanDrop(0, 3));
  EXPECT_TRUE(list->CanDrop(0, 2));
  // The flag is kept while any order clears its box, and written.
  page->CheckDlgButton(CDocumentTemplatePageSequencePage::IDC_ANNEX_FLAG, 1);
  page->OnAnnexFlag();
  page->CheckDlgButton(CDocumentTemplatePageSequencePage::IDC_ANY_ORDER, 1);
  page->OnAnyOrder();
  EXPECT_FALSE(page->IsDlgButtonChecked(CDocumentTemplatePageSequencePage::IDC_ANNEX_FLAG));
  page->DoUpdateUI();
  EXPECT_FALSE(page->GetDlgItem(CDocumentTemplatePageSequencePage::IDC_ANNEX_FLAG)->isEnabled());
  page->CheckDlgButton(CDocumentTemplatePageSequencePage::IDC_ANY_ORDER, 0);
  page->OnAnyOrder();
  EXPECT_TRUE(page->IsDlgButtonChecked(CDocumentTemplatePageSequencePage::IDC_ANNEX_FLAG));
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(StoredOrder().back(), "annex 1-1");
  EXPECT_TRUE(GetDefinitionSettings(invoice.Get()).annexFlag);
  // Turning the row off takes it away.
  page->CheckDlgButton(CDocumentTemplatePageSequencePage::IDC_ANNEX_ROW, 0);
  page->OnAnnexRow();
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_FALSE(StoredOrder().back().startsWith("annex"));
}

TEST_F(DefinitionSequence, TabWrapsRoundTheCellsEscapeKeepsTheCountAndABadCountIsReported) {
  // The sheet is the active window, as for a person typing: the keys go to the editor that has the focus.
  QWidget* window = sheet->GetSafeHwnd()->window();
  window->show();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  list->BeginEdit(0, 1);
  ASSERT_TRUE(list->CountEdit());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  list->CountEdit()->setFocus();
  EXPECT_EQ(QApplication::focusWidget(), list->CountEdit());
  // Backward from row 0's minimum: the last row's maximum (no key column).
  Key(Editor(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(list->EditRow(), 2);
  EXPECT_EQ(list->EditColumn(), 2);
  // Forward from the last cell wraps to row 0's minimum.
  Key(Editor(), Qt::Key_Tab);
  EXPECT_EQ(list->EditRow(), 0);
  EXPECT_EQ(list->EditColumn(), 1);
  // Escape keeps the old value.
  list->CountEdit()->setText("9");
  Key(Editor(), Qt::Key_Escape);
  EXPECT_EQ(list->CellText(0, 1), "1");
  EXPECT_EQ(list->EditRow(), -1);
  // Enter takes it.
  list->BeginEdit(0, 2);
  list->CountEdit()->setText(" 4 ");
  Key(Editor(), Qt::Key_Return);
  EXPECT_EQ(list->CellText(0, 2), "4");
  // Letters are reported; the cell keeps its value and the move that needed the edit stops.
  list->BeginEdit(0, 1);
  list->CountEdit()->setText("abc");
  list->SelectSingleRow(0);
  boxes.Clear();
  EXPECT_FALSE(list->EndEdit(false));
  EXPECT_EQ(LastBox(boxes), Qel::GetMessageText("MSG_SH_INCORRECT_COLUMN_DATA").Q());
  EXPECT_EQ(list->CellText(0, 1), "1");

  // With the key column: Tab from the last section's key goes on to the annex row's minimum, and the annex row's
  // maximum wraps to row 0.
  page->CheckDlgButton(CDocumentTemplatePageSequencePage::IDC_ANNEX_ROW, 1);
  page->OnAnnexRow();
  page->CheckDlgButton(CDocumentTemplatePageSequencePage::IDC_KEY_FIELDS, 1);
  page->OnKeyFields();
  list->BeginEdit(2, 3);
  ASSERT_TRUE(list->KeyList());
  Key(Editor(), Qt::Key_Tab);
  EXPECT_EQ(list->EditRow(), 3);
  EXPECT_EQ(list->EditColumn(), 1);
  Key(Editor(), Qt::Key_Tab);
  Key(Editor(), Qt::Key_Tab);
  EXPECT_EQ(list->EditRow(), 0);
  EXPECT_EQ(list->EditColumn(), 1);
  // Shift+Tab from row 0 lands on the annex row's maximum (it has no key cell).
  Key(Editor(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(list->EditRow(), 3);
  EXPECT_EQ(list->EditColumn(), 2);
  list->EndEdit(true);

  // A minimum above its maximum blocks Apply, names the row and opens the maximum.
  list->BeginEdit(1, 1);
  list->CountEdit()->setText("3");
  list->EndEdit(false);
  boxes.Clear();
  EXPECT_FALSE(sheet->ApplyChanges());
  EXPECT_EQ(LastBox(boxes), Qel::CMessage("MSG_SH_MINIUM_VALUE_IS_MORE_THAN_MAXIMUM", Qel::CUnicodeString("Body")).Q());
  EXPECT_EQ(list->EditRow(), 1);
  EXPECT_EQ(list->EditColumn(), 2);
  list->EndEdit(true);
}

TEST_F(DefinitionSequence, KeyFieldsReachEveryLayoutOfTheSectionAndEscapeInTheKeyListTakesTheMark) {
  page->CheckDlgButton(CDocumentTemplatePageSequencePage::IDC_KEY_FIELDS, 1);
  page->OnKeyFields();
  ASSERT_TRUE(list->HasKeyColumn());
  list->BeginEdit(0, 3);
  QListWidget* keys = list->KeyList();
  ASSERT_TRUE(keys);
  ASSERT_EQ(keys->count(), 2) << "the empty entry and InvoiceNo";
  // The popup shows every entry whole, the empty one too, without scrolling.
  for (int i = 0; i < keys->count(); ++i)
    EXPECT_TRUE(keys->viewport()->rect().contains(keys->visualItemRect(keys->item(i))))
        << "row " << i << " of a popup " << keys->height() << " high";
  keys->setCurrentRow(1);
  Key(keys, Qt::Key_Escape);
  EXPECT_EQ(list->CellText(0, 3), "InvoiceNo");
  // Hiding and showing the column keeps the choice.
  page->CheckDlgButton(CDocumentTemplatePageSequencePage::IDC_KEY_FIELDS, 0);
  page->OnKeyFields();
  page->CheckDlgButton(CDocumentTemplatePageSequencePage::IDC_KEY_FIELDS, 1);
  page->OnKeyFields();
  EXPECT_EQ(list->CellText(0, 3), "InvoiceNo");
  ASSERT_TRUE(sheet->ApplyChanges());
  const Qel::CPtr<IPageTemplates> pages = head->GetPageTemplates();
  for (int i = 0; i < pages->GetCount(); ++i) {
    const Qel::CPtr<ITemplateBlock> key = GetKeyBlock(pages->GetAt(i).Get());
    ASSERT_TRUE(key) << "page " << i;
    EXPECT_EQ(key->GetField()->GetName(), "InvoiceNo");
    EXPECT_EQ(key->GetPageTemplate().Get(), pages->GetAt(i).Get());
  }
  EXPECT_TRUE(GetDefinitionSettings(invoice.Get()).keyFieldsUsed);
  // The empty entry clears them.
  list->BeginEdit(0, 3);
  list->KeyList()->setCurrentRow(0);
  Key(list->KeyList(), Qt::Key_Return);
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_FALSE(GetKeyBlock(pages->GetAt(0).Get()));
}

TEST_F(DefinitionSequence, SeveralDefinitionsOrAnUnheldOneGetNoSequenceToEdit) {
  // Not held: the page is not offered.
  EXPECT_EQ(CSettingsDialog(Objects({letter.Get()}), false, nullptr).GetPageCount() > 0, true);
  bool offered = false;
  CSettingsDialog unheld(Objects({letter.Get()}), false, nullptr);
  for (int i = 0; i < unheld.GetPageCount(); ++i)
    offered = offered || unheld.GetSettingsPage(i)->GetName() == "IDD_SH_PROP_DOCUMENT_TEMPLATE_PAGE_SEQUENCE";
  EXPECT_FALSE(offered);
  // Several held: an empty list and every control off.
  CSyncPotentialWriter held(letter.Get(), 1);
  page = Show<CDocumentTemplatePageSequencePage>(Objects({invoice.Get(), letter.Get()}),
                                                 "IDD_SH_PROP_DOCUMENT_TEMPLATE_PAGE_SEQUENCE");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->GetList()->rowCount(), 0);
  page->DoUpdateUI();
  EXPECT_FALSE(page->GetDlgItem(CDocumentTemplatePageSequencePage::IDC_ANNEX_ROW)->isEnabled());
  EXPECT_TRUE(sheet->ApplyChanges());
}

// ---------------------------------------------------------------------------------------------- stored settings

TEST_F(DefinitionPages, SettingsAreKeptInTheFileAndADamagedStoredValueIsRefusedNamingTheDefinition) {
  CDefinitionSettings settings;
  settings.note = "kept";
  settings.textType = 7;
  settings.handprintStyle = 2;
  settings.switchC = true;
  settings.formFonts[1] = {"Liberation Serif", 14};
  SetDefinitionSettings(invoice.Get(), settings);
  const Qel::CPtr<IPageTemplate> pageTemplate = AddPage(head.Get(), QSize(100, 100));
  SetRepeatLimit(pageTemplate.Get(), 5);
  CSectionSettings section;
  section.note = "section note";
  section.attached = true;
  SetSectionSettings(head.Get(), section);
  // Out of range: refused, nothing written.
  CDefinitionSettings wrong = settings;
  wrong.textType = 9;
  EXPECT_THROW(SetDefinitionSettings(invoice.Get(), wrong), Qel::CError);
  EXPECT_THROW(SetRepeatLimit(pageTemplate.Get(), 0), Qel::CError);

  const Qel::CUnicodeString path = project->GetPath();
  sheet.reset();
  head = nullptr;
  sections = nullptr;
  invoice = letter = nullptr;
  project->CloseProject();
  project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  project->OpenProject(path);
  invoice = project->GetDocumentDefinitions()->GetAt(0);
  EXPECT_TRUE(GetDefinitionSettings(invoice.Get()) == settings);
  sections = invoice->GetTemplateNodes();
  head = Section(0);
  EXPECT_TRUE(GetSectionSettings(head.Get()) == section);
  EXPECT_EQ(GetRepeatLimit(head->GetPageTemplates()->GetAt(0).Get()), 5);
  head = nullptr;
  sections = nullptr;
  invoice = nullptr;
  project->CloseProject();

  // Stored text the engine never writes: a number where a text goes, a text type out of range.
  for (const char* damaged : {R"({"note":5})", R"({"textType":12})", "not json"}) {
    {
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "damage");
      db.setDatabaseName(path.Q());
      ASSERT_TRUE(db.open());
      QSqlQuery query(db);
      query.prepare("UPDATE qv_definitions SET settings = ?");
      query.addBindValue(QString(damaged));
      ASSERT_TRUE(query.exec());
      db.close();
    }
    QSqlDatabase::removeDatabase("damage");
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->OpenProject(path);
    invoice = project->GetDocumentDefinitions()->GetAt(0);
    try {
      GetDefinitionSettings(invoice.Get());
      ADD_FAILURE() << damaged;
    } catch (const Qel::CError& e) {
      EXPECT_EQ(e.GetMessageText().Q(), Qel::CMessage("ERR_EN_DEFINITION_DAMAGED", Qel::CUnicodeString("Invoice")).Q());
    }
    invoice = nullptr;
    project->CloseProject();
  }
}

// ---------------------------------------------------------------------------------------------- fonts and labels

TEST_F(DefinitionPages, FormFontsShowTheDefaultUnsetWriteOnlyWhatChangedAndTakeSizesWithOrWithoutPt) {
  // Only a definition held for editing has its form fonts edited.
  CSyncPotentialWriter held(invoice.Get(), 1);
  CDefinitionSettings stored;
  stored.formFonts[1] = {"No Such Face Anywhere", 12};
  SetDefinitionSettings(invoice.Get(), stored);
  auto* page = Show<CDocumentTemplateFormPage>(Objects({invoice.Get()}), "IDD_SH_PROP_DOCUMENT_TEMPLATE_FORM");
  ASSERT_TRUE(page);
  auto* face1 = qobject_cast<QComboBox*>(page->GetDlgItem(CDocumentTemplateFormPage::IDC_FACE_1));
  auto* face2 = qobject_cast<QComboBox*>(page->GetDlgItem(CDocumentTemplateFormPage::IDC_FACE_2));
  auto* size1 = qobject_cast<QComboBox*>(page->GetDlgItem(CDocumentTemplateFormPage::IDC_SIZE_1));
  auto* size2 = qobject_cast<QComboBox*>(page->GetDlgItem(CDocumentTemplateFormPage::IDC_SIZE_2));
  // The unset first font shows the default family at 10 points; the stored face the display lacks is offered.
  EXPECT_EQ(face1->currentText(), DefaultFormFontFace());
  EXPECT_EQ(size1->currentText(), "10pt");
  EXPECT_EQ(face2->currentText(), "No Such Face Anywhere");
  EXPECT_EQ(size2->currentText(), "12pt");
  EXPECT_EQ(face1->findText(DefaultFormFontFace()), face1->findText(DefaultFormFontFace(), Qt::MatchExactly));
  // Unchanged: nothing is written, the unset font stays unset.
  invoice->GetUndoStack()->Clear();
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_TRUE(GetDefinitionSettings(invoice.Get()) == stored);
  EXPECT_FALSE(invoice->GetUndoStack()->CanUndo());
  // 14 typed into the first size box gets its unit on leaving; the second keeps what was typed; both take 14.
  size1->setFocus();
  size1->lineEdit()->setText("14");
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(size1->lineEdit(), &out);
  EXPECT_EQ(size1->lineEdit()->text(), "14pt");
  size2->lineEdit()->setText("14");
  QApplication::sendEvent(size2->lineEdit(), &out);
  EXPECT_EQ(size2->lineEdit()->text(), "14");
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(GetDefinitionSettings(invoice.Get()).formFonts[0].size, 14);
  EXPECT_EQ(GetDefinitionSettings(invoice.Get()).formFonts[0].face, "") << "the face was left as shown";
  EXPECT_EQ(GetDefinitionSettings(invoice.Get()).formFonts[1].size, 14);
  EXPECT_EQ(GetDefinitionSettings(invoice.Get()).formFonts[1].face, "No Such Face Anywhere");
  // 73 points is refused on its box.
  size2->lineEdit()->setText("73pt");
  boxes.Clear();
  EXPECT_FALSE(sheet->ApplyChanges());
  EXPECT_FALSE(boxes.Records().empty());
  EXPECT_EQ(GetDefinitionSettings(invoice.Get()).formFonts[1].size, 14);
}

TEST_F(DefinitionPages, ALabelsTextIsEditedAloneAndSeveralLabelsShareOnlyTheirFont) {
  const Qel::CPtr<IFormControl> form = invoice->GetFormLayouts()->GetSectionForm(head.Get());
  ASSERT_TRUE(form);
  const Qel::CPtr<IFormControls> controls = form->GetChildControls();
  const Qel::CPtr<IFormControl> first =
      controls->AddControl(FCK_StaticText, Qel::CRect(10, 10, 100, 30), int32_t(FormKeyFreeTextBits | 1));
  const Qel::CPtr<IFormControl> second =
      controls->AddControl(FCK_StaticText, Qel::CRect(10, 40, 100, 60), int32_t(FormKeyFreeTextBits | 2));
  dynamic_cast<IStaticTextControl*>(first.Get())->SetText("Total");
  dynamic_cast<IStaticTextControl*>(second.Get())->SetText("Date");
  auto* page = Show<CLabelBoxControlFormatPage>(Objects({first.Get()}), "IDD_SH_PROP_LABEL_BOX_CONTROL_FORMAT");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->GetDlgItemText(CLabelBoxControlFormatPage::IDC_TEXT), "Total");
  auto* size = qobject_cast<QComboBox*>(page->GetDlgItem(CLabelBoxControlFormatPage::IDC_SIZE));
  EXPECT_EQ(size->currentText(), "10pt");
  page->SetDlgItemText(CLabelBoxControlFormatPage::IDC_TEXT, "Grand total");
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(dynamic_cast<IStaticTextControl*>(first.Get())->GetText(), "Grand total");
  EXPECT_EQ(first->GetStyle()->GetFont()->GetSize(), FontSizeNotSet) << "an unchanged shown default is not written";

  // Two labels: the text box is off and shows several; 0 points is refused, 9 is taken without its unit.
  page = Show<CLabelBoxControlFormatPage>(Objects({first.Get(), second.Get()}), "IDD_SH_PROP_LABEL_BOX_CONTROL_FORMAT");
  ASSERT_TRUE(page);
  page->DoUpdateUI();
  EXPECT_FALSE(page->GetDlgItem(CLabelBoxControlFormatPage::IDC_TEXT)->isEnabled());
  EXPECT_EQ(page->GetDlgItemText(CLabelBoxControlFormatPage::IDC_TEXT), Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION));
  size = qobject_cast<QComboBox*>(page->GetDlgItem(CLabelBoxControlFormatPage::IDC_SIZE));
  size->lineEdit()->setText("0");
  EXPECT_FALSE(sheet->ApplyChanges());
  size->lineEdit()->setText("9");
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(first->GetStyle()->GetFont()->GetSize(), 9);
  EXPECT_EQ(second->GetStyle()->GetFont()->GetSize(), 9);
  EXPECT_EQ(dynamic_cast<IStaticTextControl*>(second.Get())->GetText(), "Date");
}

// ---------------------------------------------------------------------------------------------- reach

TEST_F(DefinitionPages, PropertiesOfASectionAndOfAPageInTheEditorsPagesTabShowTheirPages) {
  const Qel::CPtr<IPageTemplate> pageTemplate = AddPage(head.Get(), QSize(200, 200));
  // What the program has at start: the shell's settings and the image classes the page views use.
  std::unique_ptr<CShellSettings> shellSettings;
  if (!CShellSettings::Instance()) shellSettings = std::make_unique<CShellSettings>();
  Image::RegisterImageClasses();
  CDocumentTemplateEditors::Instance().OpenDocumentTemplateEditor(invoice.Get());
  CDocumentTemplateFrame* editor = CDocumentTemplateEditors::Instance().GetEditor();
  ASSERT_TRUE(editor);
  CDocTemplateExplorerFrame* frame = editor->GetExplorerFrame();
  ASSERT_TRUE(frame);
  CTemplateThumbnailView* pagesTab = frame->GetPagesView();
  ASSERT_TRUE(pagesTab);
  const auto namesOf = [](CSettingsDialog* shown) {
    QStringList names;
    for (int i = 0; shown && i < shown->GetPageCount(); ++i) names << shown->GetSettingsPage(i)->GetName().Q();
    return names;
  };
  for (const auto& [object, dialog] : std::vector<std::pair<Qel::IObject*, QString>>{
           {head.Get(), "IDD_SH_PROP_LAYOUT_TEMPLATE"}, {pageTemplate.Get(), "IDD_SH_PROP_PAGE_LAYOUT"}}) {
    pagesTab->SelectObjects(Objects({object}));
    frame->SetActiveView(pagesTab->GetSafeHwnd());
    // The command of the tab's menus, as the frame routes it.
    frame->OnCmdMsg(CExplorerFrame::ID_PROPERTIES, Wex::CN_COMMAND, nullptr);
    EXPECT_TRUE(namesOf(frame->GetPropertiesDialog()).contains(dialog)) << dialog.toStdString();
  }
  CDocumentTemplateEditors::Instance().CloseDocumentTemplateEditor(true);
  QCoreApplication::processEvents();
}

}  // namespace QV_FILE_NS
