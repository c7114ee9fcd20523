// A form designed in the form layout designer, saved, and the project file opened again: the operator's form view
// shows a document of that definition with every control where the designer put it (at the view's zoom) and with
// the texts the designer gave its labels.

#include "DocumentEditor/DocumentEditorSettings.h"
#include "DocumentEditor/FieldControl.h"
#include "DocumentEditor/FormView.h"
#include "DocumentEditor/MainFormControl.h"
#include "DocumentEditor/MarkColorSettings.h"
#include "DocumentEditor/StaticControls.h"
#include "DocumentEditor/SubFormControl.h"
#include "FormLayoutTestSupport.h"
#include "TemplateEditor/FormLayout/VantoDataFormManager.h"

#include <QLineEdit>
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
