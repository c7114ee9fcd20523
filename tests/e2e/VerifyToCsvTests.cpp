// The program as an operator uses it: a smudged delivery note is recognised, its uncertain characters are verified
// by keyboard in the verification window opened from the batch explorer (two corrected, the rest confirmed page by
// page), and the exported data file holds the corrected values.

#include "AppTestSupport.h"
#include "EngineFieldSettings.h"
#include "E2eSupport.h"
#include "EngineObjects.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Items/BatchSuperGridView.h"
#include "Views/ObjectItem.h"
#include "Explorer/Frames/ProjectExplorerFrame.h"
#include "Frame/MainFrame.h"
#include "RecognitionTestForms.h"
#include "RecognitionTestProject.h"
#include "TestSupport.h"
#include "Verification/GroupVerificationView.h"
#include "Verification/VerificationDialog.h"
#include "Verification/VerificationFrame.h"

#include "Dialogs/Common/BackgroundProcessDialog.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPainter>
#include <QPointer>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Grey blots over the written values: Tesseract reads them, but not surely.
QImage VerifySmudgedNote() {
  const QvTest::CForm& form = QvTest::DeliveryNote();
  QImage page = QvTest::DrawPage(form, &QvTest::DeliveryNoteFillings()[0], {300, QPointF(1.0, 1.0), 0.0});
  QPainter painter(&page);
  QRandomGenerator random(46);
  const double scale = 300 / 25.4;
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(128, 128, 128, 90));
  for (const QvTest::CFormField& field : form.fields) {
    const QRectF box(field.box.topLeft() * scale, field.box.size() * scale);
    for (int i = 0; i < 6; ++i)
      painter.drawEllipse(QPointF(box.left() + random.bounded(box.width()), box.top() + random.bounded(box.height())),
                          9.0, 6.0);
  }
  painter.end();
  return page.convertToFormat(QImage::Format_Grayscale8);
}

struct CVerifyCorrection {
  QString field;
  QChar typed;
};

}  // namespace

TEST(EndToEnd, ASmudgedNoteIsVerifiedByKeyboardAndTheDataFileHoldsTheCorrections) {
  AppTest::UseFreshSettings();
  const QString root = QvTest::NewTempDir("e2e-verify");
  E2eTest::CChosenFiles chosen;
  chosen.files << QvTest::SavePng(root, "smudged.png", VerifySmudgedNote());
  IProjectExplorerDialogs* previous = SetProjectExplorerDialogs(&chosen);
  CBackgroundProcessDialog::SetPollInterval(50);
  QvTest::CScriptedMessages messages;

  std::vector<CVerifyCorrection> corrections;
  QString batchName;
  int pressed = 0;
  bool dialogClosed = false, reachedExport = false, fieldsLeft = false;
  AppTest::CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(AppTest::RunApp(start, [&](CLumoApp& app) {
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_TRUE(QvTest::WaitUntil([&] { return !app.IsSplashShown(); }, 10000));
    frame->CreateNewProject(root, "Deliveries");
    ASSERT_TRUE(frame->GetProject());
    IProject* workspace = frame->GetProject()->GetWorkspace();
    // Every character Tesseract was not wholly sure of goes to verification.
    workspace->GetProjectProperties()->SetConfidenceThreshold(100);
    Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Delivery note");
    std::vector<int64_t> fields;
    QvTest::AddFormPage(QvTest::FirstSection(definition.Get()), root, "Note", QvTest::DeliveryNote(), &fields);
    // Group verification takes the note's letters and signs too, not only its digits.
    QString everyCharacter;
    for (char16_t c = 0x21; c < 0x7F; ++c) everyCharacter.append(QChar(c));
    for (int64_t field : fields)
      if (Qel::CPtr<ITemplateNodeSettings> settings =
              GetTemplateNodeSettings(definition->GetTemplateNodes()->FindById(field).Get()))
        settings->SetGroupVerificationCharset(everyCharacter);

    auto run = [&](Wex::UINT id) {
      Wex::CCmdUI ui(id);
      ui.DoUpdate(frame, true);
      EXPECT_TRUE(ui.IsEnabled()) << id;
      if (ui.IsEnabled()) {
        EXPECT_TRUE(frame->OnCmdMsg(id, Wex::CN_COMMAND, nullptr)) << id;
      }
    };
    ASSERT_NE(dynamic_cast<CProjectExplorerFrame*>(frame->GetWorkAreaWindow()), nullptr);
    run(CProjectExplorerFrame::ID_NEW_BATCH);
    Qel::CPtr<IBatch> batch = workspace->GetBatches()->GetAt(0);
    batchName = batch->GetName().Q();
    run(CProjectExplorerFrame::ID_ADD_IMAGES);
    ASSERT_EQ(batch->GetDocumentCount(), 1);
    run(CProjectExplorerFrame::ID_RECOGNIZE);
    ASSERT_EQ(batch->GetRecognizedCount(), 1);
    Qel::CPtr<IDocument> note = batch->GetDocuments()->GetAt(0);
    ASSERT_GT(note->GetCharsForVerificationCount(), 2);

    // The batch opened, its note selected in the grid as a click selects it.
    frame->OpenBatch(batch.Get());
    auto* explorer = dynamic_cast<CBatchExplorerFrame*>(frame->GetWorkAreaWindow());
    ASSERT_NE(explorer, nullptr);
    CBatchSuperGridView* grid = explorer->GetGridView();
    ASSERT_NE(grid, nullptr);
    CObjectItem* item = CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(grid->GetRootItem()), note.Get(), true);
    ASSERT_NE(item, nullptr);
    grid->SelectItems({item});
    explorer->SetActiveView(grid->GetSafeHwnd());

    // In the verification window: a character typed over the first cell of the first group and of the second,
    // then Ctrl+Enter page after page until the window has nothing left.
    QTimer::singleShot(0, [&] {
      auto* dialog = dynamic_cast<CVerificationDialog*>(
          Wex::CWindow::FromHandlePermanent(Wex::CModalState::GetCurrentModalWindow()));
      ASSERT_NE(dialog, nullptr) << "the verification window is the modal window";
      QPointer<QWidget> window = dialog->GetSafeHwnd();
      QApplication::setActiveWindow(window);
      auto view = [&]() -> CGroupVerificationView* { return window ? dialog->GetFrame()->GetGroupView() : nullptr; };
      for (QChar typed : {QChar(u'Z'), QChar(u'K')}) {
        ASSERT_NE(view(), nullptr);
        IGroupVerificationObject* object = view()->GetCell(0).GetObject();
        corrections.push_back({object->GetFieldName().Q(), typed});
        QTest::keyClick(view()->GetSafeHwnd(), typed.toLatin1());
        EXPECT_EQ(object->GetCharacter(), typed.unicode());
        // Confirm the rest of this group's pages, up to the next group.
        IVerificationGroup* group = dialog->GetSession()->GetCurrentGroup();
        while (window && dialog->GetSession()->GetCurrentGroup() == group && pressed < 1000) {
          QTest::keyClick(view()->GetSafeHwnd(), Qt::Key_Return, Qt::ControlModifier);
          ++pressed;
          QCoreApplication::processEvents();
        }
        ASSERT_TRUE(window) << "two groups at least";
      }
      while (window && pressed < 1000 && dialog->GetMode() == 1) {
        QTest::keyClick(view()->GetSafeHwnd(), Qt::Key_Return, Qt::ControlModifier);
        ++pressed;
        QCoreApplication::processEvents();
      }
      // What the characters leave uncertain (the spaces between words) waits for field verification: its fields
      // are confirmed and passed through the session (the field view's own run has its own end-to-end case).
      while (window && dialog->GetSession()->GetCurrentGroup() && pressed < 1000) {
        fieldsLeft = true;
        IVerificationGroup* group = dialog->GetSession()->GetCurrentGroup();
        ASSERT_EQ(GetVerificationGroupKind(group), VGK_Field);
        for (int i = 0; i < group->GetObjectCount(); ++i)
          group->GetObject(i)->SetVerifyState(FormsController::VS_Confirmed);
        dialog->GetSession()->GoToNeighbourGroup(true);
        ++pressed;
        QCoreApplication::processEvents();
      }
      dialogClosed = !window || !dialog->IsWindow();
    });
    run(CBatchExplorerFrame::ID_VERIFY);
    EXPECT_TRUE(dialogClosed);
    EXPECT_TRUE(note->IsVerified());
    bool completeShown = false, saveAsked = false;
    for (const auto& record : messages.Records()) {
      completeShown |= record.text == Qel::GetMessageText("MSG_SH_VERIFICATION_COMPLETE");
      saveAsked |= record.text == Qel::GetMessageText("MSG_SH_SAVE_VERIFICATION_RESULT");
    }
    EXPECT_TRUE(completeShown);
    EXPECT_FALSE(saveAsked) << "a run verified to its end has nothing to ask";
    run(CBatchExplorerFrame::ID_EXPORT);
    reachedExport = true;
  }));
  SetProjectExplorerDialogs(previous);
  ASSERT_TRUE(reachedExport);
  ASSERT_EQ(corrections.size(), 2u);

  QString csv;
  for (QDirIterator it(root, {"*.csv"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) csv = it.next();
  ASSERT_FALSE(csv.isEmpty()) << "a data file was written";
  const std::vector<QStringList> rows = E2eTest::ReadCsv(csv);
  ASSERT_EQ(rows.size(), 2u) << "a header and the note";
  for (const CVerifyCorrection& correction : corrections) {
    const int column = rows[0].indexOf(correction.field);
    ASSERT_GE(column, 0) << correction.field.toStdString();
    EXPECT_TRUE(rows[1][column].contains(correction.typed))
        << rows[1][column].toStdString() << " holds " << QString(correction.typed).toStdString();
  }
  EXPECT_EQ(rows[1].join(QString()).count(u'Z'), 1) << "nothing on the note has a Z";
  EXPECT_EQ(rows[1].join(QString()).count(u'K'), 1) << "nor an upper-case K";
}

}  // namespace QV_FILE_NS
