// What a data form keeps beyond rectangles and fonts: a label's own text, the marks of a form the designer made (on a
// section's form and on a sub-form inside it) and a field's link to its caption. Kept through reopening, one undo step
// each, and added to a file of the step before without losing its controls.

#include "EngineDefinitions.h"
#include "EngineForms.h"
#include "EngineTestSupport.h"
#include "ProjectStore.h"
#include "QelError.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using EngineTest::CProjectFixture;

namespace {

// Checks label texts, designer marks and caption links of a section's form against undo, reopening
// and an upgrade of the project file. The fixture builds a form with a free label and a sub-form
// holding one text control, and the tests change these through the same interfaces they read back.
// Form(), FreeText() and SubForm() look their object up on each call, so they also work after
// Reopen() or ExecSql() has replaced the definition and section pointers. Controls a test has
// fetched itself must be fetched again after that.
const char* const FormTextCreator = "Created with VantoDataFormCreator 3.0";
// The free-text bits mark this key as that of a label that belongs to no field; 2 is its number
// among such labels.
constexpr int32_t FormTextFreeKey = int32_t(FormKeyFreeTextBits | 2);

struct CFormTextFixture : CProjectFixture {
  CFormTextFixture() {
    definition = workspace->GetDocumentDefinitions()->AddNew("Claim");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    // A new definition may come with a section; the first one is used, and one is created only
    // when there is none.
    section = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    // The fields the controls show: a control names its field by the field's key.
    const Qel::CPtr<ITemplateNode> group = section->GetChildNodes()->CreateNode(TNT_Group, "Group");
    kGroup = int32_t(group->GetId());
    kInner = int32_t(group->GetChildNodes()->CreateNode(TNT_Text, "Inner")->GetId());
    kField = int32_t(section->GetChildNodes()->CreateNode(TNT_Text, "Field")->GetId());
    Qel::CPtr<IFormControls> controls = Form()->GetChildControls();
    controls->AddControl(FCK_StaticText, Qel::CRect(0, 0, 80, 12), FormTextFreeKey);
    // The inner control goes into the sub-form's own collection, so it is found through the group
    // and not from the form's top level. No control is made for kField here; the caption test adds
    // it.
    controls->AddControl(FCK_SubForm, Qel::CRect(0, 20, 200, 120), kGroup)
        ->GetChildControls()
        ->AddControl(FCK_Text, Qel::CRect(5, 25, 50, 35), kInner);
    // Without this the fixture's own steps would stay on the stack beneath those a test makes.
    definition->GetUndoStack()->Clear();
  }
  Qel::CPtr<IFormControl> Form() {
    return definition->GetFormLayouts()->GetSectionForm(dynamic_cast<ISectionTemplate*>(section.Get()));
  }
  // Null both when no control has the key and when the control found is not a label, so one check
  // against nullptr covers the two.
  IStaticTextControl* FreeText() {
    return dynamic_cast<IStaticTextControl*>(Form()->GetChildControls()->FindByKey(FormTextFreeKey).Get());
  }
  Qel::CPtr<ISubFormProperties> SubForm() {
    return Form()->GetChildControls()->FindByKey(kGroup)->GetSubFormProperties();
  }
  // The path is read while the project is still open, and the fixture lets go of its section and
  // definition before closing. Both are then taken again from the reopened project.
  void Reopen() {
    const QString path = workspace->GetPath();
    section.Release();
    definition.Release();
    workspace->CloseProject();
    workspace->OpenProject(path);
    definition = workspace->GetDocumentDefinitions()->GetAt(0);
    section = definition->GetTemplateNodes()->GetAt(0);
  }
  // Runs SQL on the closed file and opens it again.
  void ExecSql(const QStringList& statements) {
    const QString path = workspace->GetPath();
    section.Release();
    definition.Release();
    workspace->CloseProject();
    {
      // The connection and the query live in an inner block because Qt requires both to be gone
      // before removeDatabase() is called for that name.
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "form-text-poke");
      db.setDatabaseName(path);
      ASSERT_TRUE(db.open());
      QSqlQuery q(db);
      for (const QString& sql : statements) ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    QSqlDatabase::removeDatabase("form-text-poke");
    workspace->OpenProject(path);
    definition = workspace->GetDocumentDefinitions()->GetAt(0);
    section = definition->GetTemplateNodes()->GetAt(0);
  }
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<ITemplateNode> section;
  int32_t kGroup = 0, kInner = 0, kField = 0;
};

}  // namespace

TEST(FormControlText, OnlyLabelsCarryATextAndOnlySubFormsCarryMarks) {
  CFormTextFixture f;
  Qel::CPtr<IFormControls> controls = f.Form()->GetChildControls();
  ASSERT_NE(f.FreeText(), nullptr);
  EXPECT_TRUE(f.FreeText()->GetText().IsEmpty());
  Qel::CPtr<IFormControl> field = controls->FindByKey(f.kGroup)->GetChildControls()->FindByKey(f.kInner);
  EXPECT_EQ(dynamic_cast<IStaticTextControl*>(field.Get()), nullptr);
  EXPECT_TRUE(field->GetSubFormProperties().IsNull());
  EXPECT_TRUE(controls->FindByKey(FormTextFreeKey)->GetSubFormProperties().IsNull());
  ASSERT_FALSE(f.SubForm().IsNull());
  EXPECT_FALSE(f.SubForm()->GetCustomForm());
  EXPECT_TRUE(f.SubForm()->GetCreator().IsEmpty());
  ASSERT_FALSE(f.Form()->GetSubFormProperties().IsNull()) << "a section's form is a sub-form too";
}

TEST(FormControlText, ALabelsTextAndTheDesignerMarksAreKeptThroughReopeningAndUndone) {
  CFormTextFixture f;
  // The ampersand and the line break must come back from the file exactly as set.
  f.FreeText()->SetText("Sign & date\nbelow");
  f.SubForm()->SetCustomForm(true);
  f.SubForm()->SetCreator(FormTextCreator);
  f.Form()->GetSubFormProperties()->SetCustomForm(true);
  f.Form()->GetSubFormProperties()->SetCreator(FormTextCreator);

  f.Reopen();
  ASSERT_NE(f.FreeText(), nullptr);
  EXPECT_EQ(f.FreeText()->GetText().Q(), "Sign & date\nbelow");
  EXPECT_TRUE(f.SubForm()->GetCustomForm());
  EXPECT_EQ(f.SubForm()->GetCreator().Q(), FormTextCreator);
  EXPECT_TRUE(f.Form()->GetSubFormProperties()->GetCustomForm());
  EXPECT_EQ(f.Form()->GetSubFormProperties()->GetCreator().Q(), FormTextCreator);
  // The label and the sub-form make two. The form's own marks are stored with the controls but
  // must not turn up as a third.
  EXPECT_EQ(f.Form()->GetChildControls()->GetCount(), 2) << "the form's marks are no control of it";

  f.FreeText()->SetText("Signature");
  f.Form()->GetSubFormProperties()->SetCreator("Created with VantoDataFormCreator 3.1");
  // The newest step goes first: the creator returns to 3.0 while the label still reads Signature.
  // The second undo then restores the label.
  f.definition->GetUndoStack()->Undo();
  EXPECT_EQ(f.Form()->GetSubFormProperties()->GetCreator().Q(), FormTextCreator);
  EXPECT_EQ(f.FreeText()->GetText().Q(), "Signature");
  f.definition->GetUndoStack()->Undo();
  EXPECT_EQ(f.FreeText()->GetText().Q(), "Sign & date\nbelow");
  // Only the label's step is redone, so the file must hold the new text together with the old
  // creator.
  f.definition->GetUndoStack()->Redo();
  f.Reopen();
  EXPECT_EQ(f.FreeText()->GetText().Q(), "Signature");
  EXPECT_EQ(f.Form()->GetSubFormProperties()->GetCreator().Q(), FormTextCreator);
}

TEST(FormControlText, AFieldsCaptionLinkIsKeptAndAFormStoredWithoutLinksUsesTheCaptionKey) {
  CFormTextFixture f;
  Qel::CPtr<IFormControls> controls = f.Form()->GetChildControls();
  Qel::CPtr<IFormControl> field = controls->AddControl(FCK_Text, Qel::CRect(0, 140, 60, 152), f.kField);
  EXPECT_TRUE(field->GetCaption().IsNull());
  const int32_t captionKey = int32_t(uint32_t(f.kField) | FormKeyCaptionBit);
  Qel::CPtr<IFormControl> byKey = controls->AddControl(FCK_StaticText, Qel::CRect(0, 128, 60, 138), captionKey);
  // With no link set, the caption is looked up by the field's key with the caption bit added.
  // Before that label existed the result was null.
  EXPECT_EQ(field->GetCaption(), byKey) << "no link stored: the caption key";
  Qel::CPtr<IFormControl> label = controls->FindByKey(FormTextFreeKey);
  // A link that is set takes precedence over the caption key, although the label with that key is
  // still in the collection.
  field->SetCaption(dynamic_cast<IStaticTextControl*>(label.Get()));
  EXPECT_EQ(field->GetCaption(), label);
  // A label of another collection, or the control itself, cannot be its caption.
  Qel::CPtr<IFormControl> inner = controls->FindByKey(f.kGroup)->GetChildControls()->FindByKey(f.kInner);
  Qel::CPtr<IFormControl> innerLabel = controls->FindByKey(f.kGroup)->GetChildControls()->AddControl(
      FCK_StaticText, {}, int32_t(uint32_t(f.kInner) | FormKeyCaptionBit));
  EXPECT_THROW(field->SetCaption(dynamic_cast<IStaticTextControl*>(innerLabel.Get())), Qel::CInternalError);
  EXPECT_THROW(label->SetCaption(dynamic_cast<IStaticTextControl*>(label.Get())), Qel::CInternalError);
  // The inner field has no link of its own and finds its label by the caption key, within the
  // group's collection.
  EXPECT_EQ(inner->GetCaption(), innerLabel);

  f.Reopen();
  // The collection held so far belongs to the closed project, so it is fetched again from the
  // reopened form.
  controls = f.Form()->GetChildControls();
  EXPECT_EQ(controls->FindByKey(f.kField)->GetCaption(), controls->FindByKey(FormTextFreeKey));
  controls->RemoveControl(controls->FindByKey(FormTextFreeKey).Get());
  // The link outlives its label: the result is null and does not fall back to the caption-key
  // label, which is still there. Undoing the removal makes the same link work again.
  EXPECT_TRUE(controls->FindByKey(f.kField)->GetCaption().IsNull()) << "a removed label is no caption";
  f.definition->GetUndoStack()->Undo();
  EXPECT_EQ(controls->FindByKey(f.kField)->GetCaption(), controls->FindByKey(FormTextFreeKey));
  // Passing null clears the link, and only then does the caption key count again.
  controls->FindByKey(f.kField)->SetCaption(nullptr);
  EXPECT_EQ(controls->FindByKey(f.kField)->GetCaption(), controls->FindByKey(captionKey));
}

TEST(FormControlText, AFileOfTheStepBeforeGetsTheColumnsAndKeepsItsControls) {
  CFormTextFixture f;
  f.FreeText()->SetText("Kept");
  // Set back to the step before, once with the columns still there (an upgrade begun again) and once without.
  // The schema before the one that stores the form controls' texts.
  const int before = 22;
  // Only the version number goes back. The upgrade on opening meets columns that already exist and
  // must neither fail nor empty them, so the text survives.
  f.ExecSql({QString("UPDATE qv_meta SET value = '%1' WHERE key = 'schema_version'").arg(before)});
  EXPECT_EQ(f.FreeText()->GetText().Q(), "Kept");
  // Now the columns are really gone, and the upgrade has to add them. The text was lost with its
  // column and reads as empty, the designer mark reads as false, and the nested control is still
  // in its group.
  f.ExecSql({"ALTER TABLE qv_form_controls DROP COLUMN text", "ALTER TABLE qv_form_controls DROP COLUMN custom_form",
             "ALTER TABLE qv_form_controls DROP COLUMN creator", "ALTER TABLE qv_form_controls DROP COLUMN caption_key",
             QString("UPDATE qv_meta SET value = '%1' WHERE key = 'schema_version'").arg(before)});
  ASSERT_NE(f.FreeText(), nullptr);
  EXPECT_TRUE(f.FreeText()->GetText().IsEmpty());
  EXPECT_EQ(f.Form()->GetChildControls()->FindByKey(f.kGroup)->GetChildControls()->GetCount(), 1);
  EXPECT_FALSE(f.SubForm()->GetCustomForm());
  // Writing and reopening once more shows that the added columns store values and are not merely
  // present.
  f.FreeText()->SetText("Again");
  f.Reopen();
  EXPECT_EQ(f.FreeText()->GetText().Q(), "Again");
}

}  // namespace QV_FILE_NS
