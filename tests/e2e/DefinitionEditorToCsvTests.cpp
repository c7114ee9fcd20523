// A definition made as its designer makes it, only through the program's own windows: Tools ▸ Document Definitions
// ▸ New runs the definition wizard, which names it, takes a printed delivery note from an image file and finds its
// boxes, and opens the editor; the fields are renamed in the definition tree, the definition is checked, saved and
// tried on a test batch of one filled note, and the editor is closed. A work batch of filled notes is then recognised
// and exported, and the data file holds what was written on them.

#include "AppTestSupport.h"
#include "E2eSupport.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Items/BatchSuperGridView.h"
#include "Explorer/Items/ExplorerView.h"
#include "Views/ObjectItem.h"
#include "Explorer/Frames/ProjectExplorerFrame.h"
#include "Frame/MainFrame.h"
#include "RecognitionTestForms.h"
#include "RecognitionTestProject.h"
#include "TestSupport.h"

#include "Dialogs/Common/BackgroundProcessDialog.h"
#include "Dialogs/Common/ChooseTestBatchDialog.h"
#include "Dialogs/Project/DocumentDefinitionList.h"
#include "Dialogs/Project/DocumentTemplateWizard.h"
#include "TemplateEditor/Check/DefinitionCheck.h"
#include "TemplateEditor/Frame/DocTemplateExplorerFrame.h"
#include "TemplateEditor/Frame/DocumentTemplateFrame.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <map>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// The modal windows a person meets on the way, each answered once and in the order given. An answer that opens
// another modal window posts its click, so that the next answer is given from inside that window's own loop.
class CDefEdAnswers {
public:
  struct CAnswer {
    std::function<bool(QWidget*)> is;
    std::function<void(QWidget*)> act;
  };
  explicit CDefEdAnswers(std::vector<CAnswer> answers) : m_answers(std::move(answers)) {
    m_poll.setInterval(5);
    QObject::connect(&m_poll, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (m_next >= m_answers.size() || !modal || !modal->isVisible() || !m_answers[m_next].is(modal)) return;
      m_answers[m_next++].act(modal);
    });
    m_poll.start();
  }
  size_t Answered() const { return m_next; }
  size_t Count() const { return m_answers.size(); }

private:
  std::vector<CAnswer> m_answers;
  size_t m_next = 0;
  QTimer m_poll;
};

template <class W>
bool DefEdIs(QWidget* modal) {
  return qobject_cast<W*>(modal) != nullptr;
}

void DefEdPostClick(QAbstractButton* button) {
  ASSERT_NE(button, nullptr);
  QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
}

// A file picked as a person types its path into the open dialog.
CDefEdAnswers::CAnswer DefEdPickFile(const QString& path) {
  return {DefEdIs<QFileDialog>, [path](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            dialog->selectFile(path);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
          }};
}

constexpr int kDefEdDpi = 300;

QRect DefEdPx(const QRectF& mm) {
  const double s = kDefEdDpi / 25.4;
  return QRectF(mm.left() * s, mm.top() * s, mm.width() * s, mm.height() * s).toRect();
}

// The label of the form's box that the block lies in (text fields in the field frames, checkmarks on the check
// boxes), or empty when the block is none of them.
QString DefEdLabelOfBlock(ITemplateBlock* block) {
  QRect bounds;
  for (const Qel::CRect& r : block->GetRegion()) bounds |= r.Q();
  const QPoint centre = bounds.center();
  const QvTest::CForm& form = QvTest::DeliveryNote();
  if (block->GetType() == TBT_Text)
    for (const QvTest::CFormField& field : form.fields)
      if (DefEdPx(field.box).contains(centre)) return field.label;
  if (block->GetType() == TBT_Checkmark)
    for (const QvTest::CFormCheckbox& box : form.checkboxes)
      if (DefEdPx(QRectF(box.corner, QSizeF(QvTest::kCheckboxMm, QvTest::kCheckboxMm))).contains(centre))
        return box.label;
  return {};
}

bool DefEdOnBarcodeFrame(ITemplateBlock* block) {
  QRect bounds;
  for (const Qel::CRect& r : block->GetRegion()) bounds |= r.Q();
  for (const QvTest::CFormBarcode& barcode : QvTest::DeliveryNote().barcodes)
    if (DefEdPx(barcode.box).contains(bounds.center())) return true;
  return false;
}

bool DefEdEnabled(Wex::CWindow* target, Wex::UINT id) {
  Wex::CCmdUI ui(id);
  ui.DoUpdate(target, true);
  return ui.IsEnabled();
}

}  // namespace

TEST(EndToEnd, ADefinitionMadeInTheEditorFromAFormImageIsTestedAndReadsAWorkBatchIntoTheDataFile) {
  AppTest::UseFreshSettings();
  const QString root = QvTest::NewTempDir("e2e-definition");
  const QvTest::CForm& form = QvTest::DeliveryNote();
  const std::vector<QvTest::CFilling> fillings = QvTest::DeliveryNoteFillings();
  const QString templateImage =
      QvTest::SavePng(root, "printed-note.png", QvTest::DrawPage(form, nullptr, {kDefEdDpi, {}, 0}));
  const QString testForm =
      QvTest::SavePng(root, "test-note.png", QvTest::DrawPage(form, &fillings[1], {300, QPointF(1.5, -1.0), 0.5}));
  const int used[] = {0, 1};
  const QvTest::CPlacement placements[] = {{300, QPointF(3.0, 2.5), 0.0}, {300, QPointF(-2.5, 3.5), 1.0}};
  QStringList workForms;
  for (int i = 0; i < 2; ++i)
    workForms << QvTest::SavePng(root, QStringLiteral("note%1.png").arg(i + 1),
                                 QvTest::DrawPage(form, &fillings[used[i]], placements[i]));

  E2eTest::CChosenFiles chosen;
  IProjectExplorerDialogs* previous = SetProjectExplorerDialogs(&chosen);
  CBackgroundProcessDialog::SetPollInterval(50);
  QvTest::CScriptedMessages messages;

  QString exportFolder, batchName;
  std::map<QString, int64_t> fieldIds;
  bool reachedExport = false;
  AppTest::CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(AppTest::RunApp(start, [&](CLumoApp& app) {
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_TRUE(QvTest::WaitUntil([&] { return !app.IsSplashShown(); }, 10000));
    frame->CreateNewProject(root, "Deliveries");
    ASSERT_TRUE(frame->GetProject());
    IProject* workspace = frame->GetProject()->GetWorkspace();
    // The batch lists are work areas of their own: each View command makes a new one.
    auto explorer = [&] { return dynamic_cast<CProjectExplorerFrame*>(frame->GetWorkAreaWindow()); };
    ASSERT_NE(explorer(), nullptr);
    // Commands go through a window's routing, as its menus send them.
    auto run = [&](Wex::CWindow* target, Wex::UINT id) {
      const bool enabled = DefEdEnabled(target, id);
      EXPECT_TRUE(enabled) << id;
      if (enabled) target->SendMessage(Wex::WM_COMMAND, id, 0);
    };

    // View ▸ Test Batches, Batch ▸ New Batch and Add Images: the filled note the definition is tried on.
    run(frame, 40850);
    ASSERT_TRUE(explorer() && explorer()->ShowsTestBatches());
    run(frame, CProjectExplorerFrame::ID_NEW_BATCH);
    ASSERT_EQ(workspace->GetTestBatches()->GetCount(), 1);
    const Qel::CPtr<IBatch> testBatch = workspace->GetTestBatches()->GetAt(0);
    chosen.files = QStringList{testForm};
    run(frame, CProjectExplorerFrame::ID_ADD_IMAGES);
    ASSERT_EQ(testBatch->GetDocumentCount(), 1);

    // Tools ▸ Document Definitions ▸ New: the definition wizard names it, takes the printed note from its file and
    // looks for text fields and check boxes on it; the new definition opens in the editor.
    {
      CDefEdAnswers answers({{DefEdIs<CTemplateListDlg>,
                              [](QWidget* modal) {
                                DefEdPostClick(
                                    qobject_cast<CTemplateListDlg*>(modal)->CommandButton(CTemplateListDlg::ID_NEW));
                              }},
                             {DefEdIs<CDocumentTemplateWizard>,
                              [](QWidget* modal) {
                                auto* wizard = qobject_cast<CDocumentTemplateWizard*>(modal);
                                wizard->NameEdit()->setText("Delivery note");
                                wizard->next();
                                wizard->Images()->FilesButton()->click();
                                DefEdPostClick(wizard->Images()->BrowseButton());
                              }},
                             DefEdPickFile(templateImage),
                             {[](QWidget* modal) {
                                auto* wizard = qobject_cast<CDocumentTemplateWizard*>(modal);
                                return wizard && !wizard->Images()->GetImageFiles().isEmpty();
                              },
                              [](QWidget* modal) {
                                auto* wizard = qobject_cast<CDocumentTemplateWizard*>(modal);
                                wizard->next();
                                wizard->FieldKindBox(3)->setChecked(true);
                                wizard->FieldKindBox(5)->setChecked(true);
                                DefEdPostClick(wizard->button(QWizard::FinishButton));
                              }}});
      run(frame, 40734);
      EXPECT_EQ(answers.Answered(), answers.Count());
    }
    CDocumentTemplateFrame* editor = CDocumentTemplateEditors::Instance().GetEditor();
    ASSERT_NE(editor, nullptr) << "the new definition opens in the editor";
    const Qel::CPtr<IDocumentTemplate> definition(editor->GetDocumentTemplate());
    ASSERT_TRUE(definition);
    EXPECT_EQ(definition->GetName().Q(), "Delivery note");
    editor->OnIdleUpdate();
    ASSERT_EQ(definition->GetTemplateNodes()->GetCount(), 1);
    auto* section = dynamic_cast<ISectionTemplate*>(definition->GetTemplateNodes()->GetAt(0).Get());
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->GetName().Q(),
              Qel::CMessage("MSG_SH_SECTION_TEMPLATE_NAME_BASE", Qel::CUnicodeString(QString::number(1))).Q());
    ASSERT_EQ(section->GetPageTemplates()->GetCount(), 1);
    const Qel::CPtr<IPageTemplate> page = section->GetPageTemplates()->GetAt(0);

    // The boxes found, each named after its printed caption in the definition tree (Rename, a name typed, Enter).
    CDocTemplateExplorerFrame* definitionFrame = editor->GetExplorerFrame();
    ASSERT_NE(definitionFrame, nullptr);
    CExplorerView* tree = definitionFrame->GetFieldsTreeView();
    ASSERT_NE(tree, nullptr);
    // Detection also takes the frames printed for the barcodes as text fields: this definition does without them,
    // and the designer deletes them from the tree (select, Delete).
    std::vector<std::pair<Qel::CPtr<ITemplateNode>, QString>> found;
    std::vector<Qel::CPtr<ITemplateNode>> barcodeFrames;
    QStringList unmatched;
    const Qel::CPtr<ITemplateBlocks> blocks = page->GetBlocks();
    for (int i = 0; i < blocks->GetCount(); ++i) {
      const Qel::CPtr<ITemplateBlock> block = blocks->GetAt(i);
      const Qel::CPtr<ITemplateNode> field = block->GetField();
      if (!field) continue;
      const QString label = DefEdLabelOfBlock(block.Get());
      if (!label.isEmpty())
        found.emplace_back(field, label);
      else if (DefEdOnBarcodeFrame(block.Get()))
        barcodeFrames.push_back(field);
      else
        unmatched << field->GetName().Q();
    }
    EXPECT_EQ(found.size(), form.fields.size() + form.checkboxes.size()) << "every printed box became a field";
    EXPECT_TRUE(unmatched.isEmpty()) << unmatched.join(", ").toStdString();
    auto selectInTree = [&](const std::vector<Qel::CPtr<ITemplateNode>>& nodes) {
      definitionFrame->SetActiveView(tree->GetSafeHwnd());
      Qel::CArray<CTreeItem*> items;
      for (const Qel::CPtr<ITemplateNode>& node : nodes) {
        CObjectItem* item =
            CObjectItem::FindItemByObject(dynamic_cast<CObjectItem*>(tree->GetRootItem()), node.Get(), true);
        EXPECT_NE(item, nullptr) << node->GetName().Q().toStdString();
        if (item) items.Add(item);
      }
      tree->SelectItems(items);
    };
    if (!barcodeFrames.empty()) {
      selectInTree(barcodeFrames);
      run(editor, 57632);
      for (const Qel::CPtr<ITemplateNode>& gone : barcodeFrames) EXPECT_TRUE(gone->IsDeleted());
    }
    for (const auto& [field, label] : found) {
      SCOPED_TRACE(label.toStdString());
      EXPECT_FALSE(fieldIds.count(label)) << "one field per box";
      selectInTree({field});
      run(editor, 40402);
      auto* edit = qobject_cast<QLineEdit*>(tree->GetEditControl());
      ASSERT_NE(edit, nullptr);
      edit->selectAll();
      QTest::keyClicks(edit, label);
      QTest::keyClick(edit, Qt::Key_Return);
      EXPECT_EQ(field->GetName().Q(), label);
      fieldIds[label] = field->GetId();
    }

    // Definition ▸ Check Definition, then Save: the definition passes and stays enabled; the caption's mark for
    // unsaved changes comes and goes with the program's idle pass.
    const auto marked = [&] { return editor->GetWindowText().Q().endsWith('*'); };
    EXPECT_TRUE(QvTest::WaitUntil(marked, 10000)) << "unsaved changes are marked in the caption";
    run(editor, CDocTemplateExplorerFrame::ID_CHECK_TEMPLATE);
    EXPECT_TRUE(definitionFrame->GetDefinitionCheck().GetErrors().IsEmpty());
    run(editor, CDocumentTemplateFrame::ID_SAVE);
    EXPECT_FALSE(editor->IsTemplateModified());
    EXPECT_FALSE(definition->IsDisabled());
    EXPECT_TRUE(QvTest::WaitUntil([&] { return !marked(); }, 10000));

    // Test ▸ Test Batch: the test batch chosen, its note recognised in the editor, then Test ▸ Leave Test.
    {
      CDefEdAnswers answers({{DefEdIs<CChooseTestBatchDialog>, [](QWidget* modal) {
                                auto* chooser = qobject_cast<CChooseTestBatchDialog*>(modal);
                                chooser->SetCurrentRow(0);
                                QMetaObject::invokeMethod(chooser, "accept", Qt::QueuedConnection);
                              }}});
      run(editor, CDocumentTemplateFrame::ID_TEST_BATCH);
      EXPECT_EQ(answers.Answered(), answers.Count());
    }
    CBatchExplorerFrame* testFrame = editor->GetTestBatchFrame();
    ASSERT_NE(testFrame, nullptr);
    EXPECT_EQ(testFrame->GetBatch(), testBatch.Get());
    const Qel::CPtr<IDocument> tried = testBatch->GetDocuments()->GetAt(0);
    CBatchSuperGridView* grid = testFrame->GetGridView();
    ASSERT_NE(grid, nullptr);
    CObjectItem* row = CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(grid->GetRootItem()), tried.Get(), true);
    ASSERT_NE(row, nullptr);
    grid->SelectItems({row});
    testFrame->SetActiveView(grid->GetSafeHwnd());
    run(editor, CBatchExplorerFrame::ID_RECOGNIZE);
    ASSERT_TRUE(QvTest::WaitUntil([&] { return testBatch->GetRecognizedCount() == 1; }, 120000));
    ASSERT_TRUE(tried->GetTemplate());
    EXPECT_EQ(tried->GetTemplate()->GetId(), definition->GetId());
    for (size_t f = 0; f < form.fields.size(); ++f) {
      const QString& label = form.fields[f].label;
      const Qel::CPtr<IFieldValue> value = tried->GetFieldValue(fieldIds[label]);
      ASSERT_TRUE(value) << label.toStdString();
      EXPECT_LE(QvTest::EditDistance(value->GetText().Q(), fillings[1].values[f]), 2)
          << label.toStdString() << ": " << value->GetText().Q().toStdString();
    }
    run(editor, CDocumentTemplateFrame::ID_LEAVE_TEST);
    EXPECT_FALSE(editor->GetTestBatchFrame());

    // Definition ▸ Close: the editor goes and the definition list comes back, closed in its turn.
    {
      CDefEdAnswers answers({{DefEdIs<CTemplateListDlg>, [](QWidget* modal) {
                                QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
                              }}});
      run(editor, CDocumentTemplateFrame::ID_CLOSE);
      ASSERT_TRUE(QvTest::WaitUntil([&] { return answers.Answered() == answers.Count(); }, 10000));
    }
    ASSERT_TRUE(QvTest::WaitUntil([] { return !CDocumentTemplateEditors::Instance().GetEditor(); }, 10000));

    // View ▸ Batches, then the work batch: new, images added, recognised and exported.
    run(frame, 40764);
    ASSERT_TRUE(explorer() && !explorer()->ShowsTestBatches());
    run(frame, CProjectExplorerFrame::ID_NEW_BATCH);
    ASSERT_EQ(workspace->GetBatches()->GetCount(), 1);
    const Qel::CPtr<IBatch> batch = workspace->GetBatches()->GetAt(0);
    batchName = batch->GetName().Q();
    chosen.files = workForms;
    run(frame, CProjectExplorerFrame::ID_ADD_IMAGES);
    ASSERT_EQ(batch->GetDocumentCount(), 2);
    run(frame, CProjectExplorerFrame::ID_RECOGNIZE);
    EXPECT_EQ(batch->GetRecognizedCount(), 2);
    E2eTest::ExportBatchesToCsv(*workspace);
    run(frame, CProjectExplorerFrame::ID_EXPORT);
    reachedExport = true;
    exportFolder = QFileInfo(workspace->GetPath().Q()).absoluteDir().filePath("Export");
  }));
  SetProjectExplorerDialogs(previous);
  // Nothing on the way was refused or went wrong ("no new fields", a section not made, a failed save or run); the
  // wizard's word of what it found is the one message.
  const QString found = Qel::GetMessageText("MSG_SH_WIZ_FIELDS_FOUND").Q().section(u'%', 2).mid(1);
  for (const auto& record : messages.Records()) {
    if (!record.text.Q().contains(found)) ADD_FAILURE() << record.text.Q().toStdString();
  }
  ASSERT_TRUE(reachedExport);

  const std::vector<QStringList> rows = E2eTest::ReadCsv(QDir(exportFolder).filePath(batchName + ".csv"));
  ASSERT_EQ(rows.size(), 3u) << "a header and one row per form";
  EXPECT_EQ(size_t(rows[0].size()), form.fields.size() + form.checkboxes.size()) << rows[0].join(", ").toStdString();
  std::map<QString, int> column;
  for (int c = 0; c < rows[0].size(); ++c) column[rows[0][c]] = c;
  int characters = 0, wrong = 0;
  for (int d = 0; d < 2; ++d) {
    SCOPED_TRACE(d);
    const QvTest::CFilling& filling = fillings[used[d]];
    const QStringList& row = rows[size_t(d) + 1];
    ASSERT_EQ(row.size(), rows[0].size());
    for (size_t f = 0; f < form.fields.size(); ++f) {
      ASSERT_TRUE(column.count(form.fields[f].label)) << form.fields[f].label.toStdString();
      characters += int(filling.values[f].size());
      wrong += QvTest::EditDistance(row[column[form.fields[f].label]], filling.values[f]);
    }
    for (size_t k = 0; k < form.checkboxes.size(); ++k) {
      ASSERT_TRUE(column.count(form.checkboxes[k].label)) << form.checkboxes[k].label.toStdString();
      if (filling.checks[k] != QvTest::ECheckDrawing::LightTick) {
        EXPECT_EQ(row[column[form.checkboxes[k].label]], filling.checks[k] == QvTest::ECheckDrawing::Empty ? "0" : "1")
            << form.checkboxes[k].label.toStdString();
      }
    }
  }
  EXPECT_GE(1.0 - double(wrong) / characters, 0.98) << wrong << " of " << characters << " characters wrong";
}

}  // namespace QV_FILE_NS
