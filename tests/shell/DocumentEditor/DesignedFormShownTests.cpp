// A form designed in the form layout designer, saved, and the project file opened again: the operator's form view
// shows a document of that definition with every control where the designer put it (at the view's zoom) and with
// the texts the designer gave its labels.

#include "Services/DocumentEditorSettings.h"
#include "DocumentEditor/FieldControl.h"
#include "DocumentEditor/FormView.h"
#include "DocumentEditor/MainFormControl.h"
#include "Services/MarkColorSettings.h"
#include "DocumentEditor/StaticControls.h"
#include "DocumentEditor/SubFormControl.h"
#include "FormLayoutTestSupport.h"
#include "TemplateEditor/Items/DefinitionTreeItems.h"
#include "DocumentEditor/VantoDataFormManager.h"
#include "Explorer/Items/ExplorerView.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <map>

namespace QV_FILE_NS {

using namespace FormsController;
using FormLayoutTest::CDesignerTest;

namespace {

// What the designer shows of one control of the form, by its engine key.
struct CDesignedControl {
  Qel::CRect rect;
  QString text;
  bool isText = false;
};

class DesignedFormShown : public CDesignerTest {
protected:
  int Pixels(int units) const {
    Qel::CSize s(units, 0);
    view->LayoutToDevice(s);
    return s.cx;
  }
  std::map<int32_t, CDesignedControl> DesignerControls() const {
    std::map<int32_t, CDesignedControl> controls;
    for (int i = 0; i < Root()->GetChildCount(); ++i) {
      CLayoutControl* child = Root()->GetChild(i);
      EXPECT_TRUE(child->GetFormControl()) << "a designed form has an engine control for each of its controls";
      if (!child->GetFormControl()) continue;
      CDesignedControl& c = controls[child->GetFormControl()->GetKey()];
      c.rect = child->GetRect();
      if (auto* text = dynamic_cast<CStaticTextLayoutControl*>(child)) {
        c.text = text->GetText().Q();
        c.isText = true;
      }
    }
    return controls;
  }
};

}  // namespace

TEST_F(DesignedFormShown, TheFormViewShowsTheDesignedControlsAndTextsWhereTheDesignerPutThem) {
  // Moved: City far to the right of its line, with the real mouse (the first change makes the form designer-made).
  CLayoutControl* city = ControlOf(p->city.Get());
  ASSERT_TRUE(city);
  const QPoint cityCentre = ClientCentre(city);
  Click(cityCentre);
  Drag(cityCentre, cityCentre + QPoint(Pixels(300), 0));
  ASSERT_TRUE(Root()->WritesChildRectsToEngine());

  // Resized: Name 80 units wider by its right grip.
  CLayoutControl* name = ControlOf(p->name.Get());
  Click(ClientCentre(name));
  ASSERT_TRUE(view->IsSelected(name));
  const Qel::CRect nameBefore = name->GetRect();
  Qel::CRect nameOnScreen = name->GetScaledRect();
  view->ContentRectToClient(nameOnScreen);
  const QPoint grip(nameOnScreen.right + 1, (nameOnScreen.top + nameOnScreen.bottom) / 2);
  Drag(grip, grip + QPoint(Pixels(80), 0));
  ASSERT_GT(name->GetRect().Width(), nameBefore.Width() + 60);

  // Name's caption relabelled in place: a click on the caption of the selected field.
  CLayoutControl* nameCaption = name->GetCaptionControl();
  ASSERT_TRUE(nameCaption);
  Click(ClientCentre(nameCaption));
  ASSERT_TRUE(view->GetLabelEdit());
  view->GetLabelEdit()->setText("Full name");
  QTest::keyClick(view->GetLabelEdit(), Qt::Key_Return);

  // A free text with a text of its own, edited in place.
  view->SendMessage(Wex::WM_COMMAND, CFormLayoutView::ID_NEW_LABEL, 0);
  auto* freeText = dynamic_cast<CStaticTextLayoutControl*>(view->GetActiveControl());
  ASSERT_TRUE(freeText);
  const int freeTextKey = freeText->GetKey();
  ASSERT_TRUE(freeText->GetFormControl());
  Click(ClientCentre(freeText));
  ASSERT_TRUE(view->GetLabelEdit());
  view->GetLabelEdit()->setText("Customer data");
  QTest::keyClick(view->GetLabelEdit(), Qt::Key_Return);
  ASSERT_EQ(dynamic_cast<CStaticTextLayoutControl*>(Root()->FindChild(freeTextKey))->GetText(), "Customer data");

  const std::map<int32_t, CDesignedControl> designed = DesignerControls();
  ASSERT_EQ(designed.size(), 9u) << "four fields with their captions and the free text";
  ASSERT_EQ(designed.at(nameCaption->GetFormControl()->GetKey()).text, "Full name");
  const int32_t freeTextEngineKey = freeText->GetFormControl()->GetKey();

  // Saved; fields without blocks fail the check, and the definition is stored disabled when the user agrees.
  boxes.PushAnswer(Qel::IDYES);
  editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_SAVE, 0);
  EXPECT_TRUE(p->definition->GetUndoStack()->CanUndo());
  CDocumentTemplateEditors::Instance().CloseDocumentTemplateEditor(true);
  QCoreApplication::processEvents();
  editor = nullptr;
  view = nullptr;

  // The project file opened again; a document of the definition in the form view.
  const Qel::CUnicodeString path = p->project->GetPath();
  p->name = p->city = p->agree = p->address = p->street = p->zip = p->note = p->main = p->back = nullptr;
  p->definition = nullptr;
  p->project->CloseProject();
  p->project->OpenProject(path);
  p->definition = p->project->GetDocumentDefinitions()->GetAt(0);
  Qel::CPtr<IDocument> document = p->project->GetBatches()->AddNew("B")->GetDocuments()->AddNew("D");
  document->SetTemplate(p->definition.Get(), 0, 0);

  std::unique_ptr<CDocumentEditorSettings> editorSettings;
  std::unique_ptr<CMarkColorSettings> markColors;
  if (!CDocumentEditorSettings::Instance())
    editorSettings = LoadDocumentEditorSettings("Shell\\DesignedFormShown\\DocumentFrame");
  if (!CMarkColorSettings::Instance()) markColors = LoadMarkColorSettings("Shell\\DesignedFormShown\\Colors");
  UsePredefinedFormSetting().Set(true);
  QWidget host;
  host.resize(1200, 900);
  host.show();
  auto* formView = new CFormView;
  formView->SetDeleteOnDestroy(true);
  ASSERT_TRUE(formView->Create(&host, document.Get()));
  formView->GetSafeHwnd()->setGeometry(0, 0, 1200, 900);
  formView->RecalcLayout(nullptr);
  QCoreApplication::processEvents();

  auto* section = dynamic_cast<CSubFormControl*>(formView->GetRootControl()->GetChild(1));
  ASSERT_TRUE(section);
  EXPECT_TRUE(section->UsesPredefinedForm());
  // Where the operator's font needs more room than designed, a field grows and what lies below it moves down by no
  // more than that; nothing moves sideways, and nothing moves at all while nothing above it grew.
  const Qel::rational s = formView->GetDeviceScale();
  struct CShown {
    Qel::CRect rect, design;
    int growth = 0;
  };
  std::map<int32_t, CShown> shownByKey;
  for (int i = 0; i < section->GetChildCount(); ++i) {
    CControl* shown = section->GetChild(i);
    auto* text = dynamic_cast<CStaticTextControl*>(shown);
    auto* field = dynamic_cast<CFieldControl*>(shown);
    IFormControl* layout = text ? text->GetLayoutControl() : field ? field->GetLayoutControl() : nullptr;
    ASSERT_TRUE(layout) << "every control of the section comes from the design: " << i;
    const auto it = designed.find(layout->GetKey());
    ASSERT_NE(it, designed.end()) << "a control the designer did not show: " << layout->GetKey();
    SCOPED_TRACE(it->second.text.toStdString() + " key " + std::to_string(layout->GetKey()));
    const Qel::CRect design = ScaleRectByRational(it->second.rect, s.Numerator(), s.Denominator());
    const Qel::CRect r = shown->GetRect();
    EXPECT_EQ(text != nullptr, it->second.isText);
    Qel::CSize size = design.Size();
    if (text) {
      EXPECT_EQ(text->GetText().Q(), it->second.text);
    } else {
      const Qel::CSize needed = field->CalcContentSize();
      size = {std::max(size.cx, needed.cx), std::max(size.cy, needed.cy)};
    }
    EXPECT_EQ(r.left, design.left);
    // A free text takes its room less the scaled spacing, each rounded on its own: a pixel either way.
    const int slack = text && !text->GetNode() ? 1 : 0;
    EXPECT_NEAR(r.Width(), size.cx, slack);
    EXPECT_NEAR(r.Height(), size.cy, slack);
    shownByKey[layout->GetKey()] = {r, design, std::max(0, int(r.Height()) - int(design.Height()))};
  }
  ASSERT_EQ(shownByKey.size(), designed.size()) << "every designed control is shown";
  EXPECT_EQ(shownByKey.count(freeTextEngineKey), 1u) << "the free text";
  for (const auto& [key, c] : shownByKey) {
    int grownAbove = 0;
    for (const auto& [otherKey, other] : shownByKey)
      if (other.design.bottom <= c.design.top) grownAbove += other.growth;
    EXPECT_GE(c.rect.top, c.design.top) << key;
    EXPECT_LE(c.rect.top, c.design.top + grownAbove) << key;
    for (const auto& [otherKey, other] : shownByKey)
      if (other.design.top == c.design.top) {
        EXPECT_EQ(other.rect.top, c.rect.top) << key << " beside " << otherKey;
      }
  }
  formView->DestroyWindow();
  UsePredefinedFormSetting().Set(true);
}

}  // namespace QV_FILE_NS

namespace QV_FILE_NS {

using namespace FormsController;
using FormLayoutTest::CDesignerTest;

namespace {

// The definition in the editor has documents in a batch; what the designer does to its form is done with the real
// keys of the editor, and afterwards the project is opened again and every document is shown in the form view.
class DesignedFormEdits : public CDesignerTest {
protected:
  void SetUp() override {
    CDesignerTest::SetUp();
    if (HasFatalFailure()) return;
    Qel::CPtr<IBatch> batch = p->project->GetBatches()->AddNew("Filled");
    for (int i = 0; i < 3; ++i)
      batch->GetDocuments()->AddNew(QStringLiteral("D%1").arg(i))->SetTemplate(p->definition.Get(), 0, 0);
    if (!CDocumentEditorSettings::Instance())
      editorSettings = LoadDocumentEditorSettings("Shell\\DesignedFormEdits\\DocumentFrame");
    if (!CMarkColorSettings::Instance()) markColors = LoadMarkColorSettings("Shell\\DesignedFormEdits\\Colors");
    UsePredefinedFormSetting().Set(true);
    // The designer's first move makes the form designer-made: from then on it is stored control by control.
    CLayoutControl* city = ControlOf(p->city.Get());
    ASSERT_TRUE(city);
    const QPoint centre = ClientCentre(city);
    Click(centre);
    Drag(centre, centre + QPoint(120, 0));
    ASSERT_TRUE(Root()->WritesChildRectsToEngine());
    // Keys reach the editor as a person's do: through its window's shortcuts, the focus in the form layout.
    editor->GetSafeHwnd()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor->GetSafeHwnd()));
  }
  void TearDown() override {
    editorSettings.reset();
    markColors.reset();
    CDesignerTest::TearDown();
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  }
  void ExpectNoMessages(const char* when) {
    for (const auto& box : boxes.Records()) ADD_FAILURE() << when << ": " << box.text.Q().toStdString();
    boxes.Clear();
  }
  // The section form's engine controls by key, with the rectangle each holds.
  std::map<int32_t, Qel::CRect> EngineControls() {
    std::map<int32_t, Qel::CRect> controls;
    const Qel::CPtr<IFormControl> form =
        p->definition->GetFormLayouts()->GetSectionForm(dynamic_cast<ISectionTemplate*>(p->main.Get()));
    const Qel::CPtr<IFormControls> children = form->GetChildControls();
    for (int i = 0; i < children->GetCount(); ++i)
      controls[children->GetAt(i)->GetKey()] = children->GetAt(i)->GetRect();
    return controls;
  }
  // Saves, closes the editor and the project, lets the file be changed by hand, and opens the project again.
  void SaveAndReopen(const std::function<void(const QString&)>& byHand = {}) {
    ExpectNoMessages("before saving");
    boxes.PushAnswer(Qel::IDYES);  // fields without blocks: stored disabled
    editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_SAVE, 0);
    EXPECT_EQ(boxes.Records().size(), 1u) << "the question about saving it disabled, and nothing else";
    boxes.Clear();
    CDocumentTemplateEditors::Instance().CloseDocumentTemplateEditor(true);
    QCoreApplication::processEvents();
    editor = nullptr;
    view = nullptr;
    const Qel::CUnicodeString path = p->project->GetPath();
    p->name = p->city = p->agree = p->address = p->street = p->zip = p->note = p->main = p->back = nullptr;
    p->definition = nullptr;
    p->project->CloseProject();
    if (byHand) byHand(path.Q());
    p->project->OpenProject(path);
    p->definition = p->project->GetDocumentDefinitions()->GetAt(0);
  }
  // Every document of the project's batch in the operator's form view: the names of the fields each shows.
  std::vector<QStringList> OpenEveryDocument() {
    std::vector<QStringList> shown;
    const Qel::CPtr<IBatch> batch = p->project->GetBatches()->GetAt(0);
    QWidget host;
    host.resize(1200, 900);
    host.show();
    for (int i = 0; i < batch->GetDocuments()->GetCount(); ++i) {
      auto* formView = new CFormView;
      formView->SetDeleteOnDestroy(true);
      EXPECT_TRUE(formView->Create(&host, batch->GetDocuments()->GetAt(i).Get())) << i;
      formView->GetSafeHwnd()->setGeometry(0, 0, 1200, 900);
      formView->RecalcLayout(nullptr);
      QStringList names;
      auto* section = dynamic_cast<CSubFormControl*>(formView->GetRootControl()->GetChild(1));
      EXPECT_TRUE(section && section->UsesPredefinedForm()) << i;
      for (int c = 0; section && c < section->GetChildCount(); ++c)
        if (auto* field = dynamic_cast<CFieldControl*>(section->GetChild(c)))
          names << field->GetNode()->GetTemplateNode()->GetName().Q();
      names.sort();
      shown.push_back(names);
      formView->DestroyWindow();
    }
    return shown;
  }

  std::unique_ptr<CDocumentEditorSettings> editorSettings;
  std::unique_ptr<CMarkColorSettings> markColors;
};

}  // namespace

TEST_F(DesignedFormEdits, DeletingAndUndoingEachKindOfObjectKeepsTheDefinitionAndOpensEveryDocumentAfterwards) {
  const std::map<int32_t, Qel::CRect> designed = EngineControls();
  IUndoStack* undo = Undo();
  undo->Clear();

  // Delete on a field selected in the form layout takes it off the form; the field stays in the definition.
  Click(ClientCentre(ControlOf(p->name.Get())));
  ASSERT_EQ(QApplication::focusWidget(), view->GetSafeHwnd());
  Key(Qt::Key_Delete);
  EXPECT_FALSE(p->name->IsDeleted()) << "the field stays in the definition";
  EXPECT_FALSE(p->name->IsShownOnForm());
  EXPECT_FALSE(ControlOf(p->name.Get()));
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(p->name->IsShownOnForm());
  ASSERT_TRUE(ControlOf(p->name.Get()));
  EXPECT_EQ(EngineControls(), designed) << "one undo brings every control back where it was";
  EXPECT_FALSE(undo->CanUndo());
  ExpectNoMessages("a field off the form");

  // A free text (a control of the form alone) deleted and brought back.
  view->SendMessage(Wex::WM_COMMAND, CFormLayoutView::ID_NEW_LABEL, 0);
  const std::map<int32_t, Qel::CRect> withText = EngineControls();
  ASSERT_EQ(withText.size(), designed.size() + 1);
  view->GetSafeHwnd()->setFocus();
  Key(Qt::Key_Delete);
  EXPECT_EQ(EngineControls(), designed);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(EngineControls(), withText);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(EngineControls(), designed);
  ExpectNoMessages("a free text");

  // A field deleted in the definition tree goes with its controls; one undo brings the field and its controls.
  CExplorerView* tree = explorer->GetFieldsTreeView();
  ASSERT_TRUE(tree);
  auto* city = dynamic_cast<CTemplateFieldItem*>(
      CObjectItem::FindItemByObject(dynamic_cast<CObjectItem*>(tree->GetRootItem()), p->city.Get(), true));
  ASSERT_TRUE(city);
  tree->GetSafeHwnd()->setFocus();
  tree->SelectItems({city});
  Key(Qt::Key_Delete);
  ASSERT_TRUE(p->city->IsDeleted());
  EXPECT_FALSE(ControlOf(p->city.Get()));
  for (const auto& [key, rect] : EngineControls())
    EXPECT_NE(int64_t(uint32_t(key) & FormKeyNumberMask), p->city->GetId()) << "no control of the deleted field";
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_FALSE(p->city->IsDeleted());
  ASSERT_TRUE(ControlOf(p->city.Get()));
  EXPECT_TRUE(ControlOf(p->city.Get())->GetFormControl()) << "bound to its engine control again";
  EXPECT_EQ(EngineControls(), designed);
  ExpectNoMessages("a field deleted in the tree");

  // A section deleted in the tree and brought back.
  auto* back = CObjectItem::FindItemByObject(dynamic_cast<CObjectItem*>(tree->GetRootItem()), p->back.Get(), true);
  ASSERT_TRUE(back);
  tree->GetSafeHwnd()->setFocus();
  tree->SelectItems({back});
  Key(Qt::Key_Delete);
  EXPECT_TRUE(p->back->IsDeleted());
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_FALSE(p->back->IsDeleted());
  EXPECT_TRUE(p->definition->GetTemplateNodes()->FindByName("Note"));
  EXPECT_EQ(EngineControls(), designed);
  ExpectNoMessages("a section");

  SaveAndReopen();
  ExpectNoMessages("saved");
  for (const QStringList& names : OpenEveryDocument())
    EXPECT_EQ(names, QStringList({"Address", "Agree", "City", "Name"}));
  ExpectNoMessages("the documents");
}

// A project file whose form names a field the definition does not have (changed by hand): the definition opens in
// the editor with that control left out and the check pane naming it, and every document opens with the rest.
TEST_F(DesignedFormEdits, AFormControlOfAFieldThatIsGoneIsLeftOutNamedAndTheDocumentsOpen) {
  const int64_t city = p->city->GetId();
  SaveAndReopen([&](const QString& path) {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "designed-form-poke");
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(QStringLiteral("UPDATE qv_form_controls SET control_key = "
                                      "(control_key & -1073741824) | 999999 WHERE (control_key & 1073741823) = %1")
                           .arg(city)));
    EXPECT_EQ(q.numRowsAffected(), 2) << "City and its caption";
    q.finish();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("designed-form-poke");
  });
  ExpectNoMessages("reopened");

  CDocumentTemplateEditors::Instance().OpenDocumentTemplateEditor(p->definition.Get());
  editor = CDocumentTemplateEditors::Instance().GetEditor();
  ASSERT_TRUE(editor);
  QCoreApplication::processEvents();
  explorer = editor->GetExplorerFrame();
  ASSERT_TRUE(explorer);
  const Qel::CArray<Qel::CUnicodeString>& warnings = explorer->GetDefinitionCheck().GetWarnings();
  ASSERT_EQ(warnings.size(), 2u) << "the control and its caption";
  for (const Qel::CUnicodeString& warning : warnings) {
    EXPECT_TRUE(warning.Q().contains("999999")) << warning.Q().toStdString();
    EXPECT_TRUE(warning.Q().contains("\"Main\"")) << warning.Q().toStdString();
  }
  EXPECT_TRUE(explorer->GetCheckErrorView()) << "shown in the check pane";
  ExpectNoMessages("the editor");
  CDocumentTemplateEditors::Instance().CloseDocumentTemplateEditor(true);
  QCoreApplication::processEvents();
  editor = nullptr;

  for (const QStringList& names : OpenEveryDocument())
    EXPECT_EQ(names, QStringList({"Address", "Agree", "Name"})) << "City has no control on the designed form";
  ExpectNoMessages("the documents");
}

}  // namespace QV_FILE_NS
