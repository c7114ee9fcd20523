// Data-form controls, their styles and font settings.

#include "EngineTestSupport.h"
#include "EngineForms.h"

#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Checks how a collection of form controls adds, finds, reports and removes its members, which
// keys it refuses, and how font settings guard their values. The sink turns each notification into
// one string, so a test can compare the number and order of reports as a list. NewRoot supplies a
// fresh sub-form whose child collection the tests work on, and the two key helpers build the keys
// of captions and free labels.
class CControlSink : public ICollectionNotifySink<IFormControl> {
public:
  void OnCollectionChanged(Qel::IObject*, const CElements* added, const CElements* removed,
                           const CElements* changed) override {
    // One notification gives one entry, with removed, added and changed keys joined by commas in
    // that order. A report split in two would therefore not equal a combined one.
    QStringList call;
    if (removed)
      for (const auto& c : *removed) call << QString("removed:%1").arg(c->GetKey());
    if (added)
      for (const auto& c : *added) call << QString("added:%1").arg(c->GetKey());
    if (changed)
      for (const auto& c : *changed) call << QString("changed:%1").arg(c->GetKey());
    calls << call.join(',');
  }
  void OnCollectionReset(Qel::IObject*) override { calls << "reset"; }
  QStringList calls;
};

Qel::CPtr<IFormControl> NewRoot() {
  // The classes must be registered before one can be created by name. Tests call this more than
  // once, so registering again has to be harmless.
  RegisterEngineClasses();
  return Qel::CreateObject<IFormControl>("Quorvant9Controller.FormControl");
}

// The bit is set on the unsigned value, and the result is cast back to the signed type that keys
// have.
constexpr int32_t CaptionKey(int32_t field) { return int32_t(uint32_t(field) | FormKeyCaptionBit); }
constexpr int32_t FreeTextKey(int32_t n) { return int32_t(uint32_t(n) | FormKeyFreeTextBits); }

}  // namespace

TEST(FormControls, ControlsAreAddedFoundChangedAndRemovedWithReports) {
  Qel::CPtr<IFormControl> root = NewRoot();
  EXPECT_EQ(root->GetKind(), FCK_SubForm);
  EXPECT_TRUE(root->GetParentCollection().IsNull());
  Qel::CPtr<IFormControls> controls = root->GetChildControls();
  ASSERT_FALSE(controls.IsNull());
  Qel::CPtr<CControlSink> sink(new CControlSink);
  controls->Advise(sink.Get(), 0);

  Qel::CPtr<IFormControl> field = controls->AddControl(FCK_Text, {10, 10, 110, 30}, 7);
  Qel::CPtr<IFormControl> caption = controls->AddControl(FCK_StaticText, {10, 0, 60, 9}, CaptionKey(7));
  Qel::CPtr<IFormControl> group = controls->AddControl(FCK_SubForm, {0, 40, 200, 140}, 8);
  EXPECT_EQ(controls->GetCount(), 3);
  EXPECT_EQ(controls->GetAt(1), caption);
  EXPECT_EQ(controls->FindByKey(CaptionKey(7)), caption);
  EXPECT_TRUE(controls->FindByKey(9).IsNull());
  EXPECT_EQ(field->GetParentCollection(), controls);
  EXPECT_TRUE(field->GetChildControls().IsNull());  // only sub-forms hold controls
  ASSERT_FALSE(group->GetChildControls().IsNull());
  // Keys are per collection: a control inside the group may reuse a key of the root's.
  group->GetChildControls()->AddControl(FCK_Text, {0, 0, 10, 10}, 7);

  field->SetRect({10, 10, 120, 30});
  field->SetRect({10, 10, 120, 30});  // no change, no report
  EXPECT_EQ(field->GetRect(), Qel::CRect(10, 10, 120, 30));
  controls->RemoveControl(caption.Get());
  EXPECT_TRUE(caption->GetParentCollection().IsNull());
  EXPECT_EQ(controls->GetCount(), 2);
  // Five entries: the second SetRect with the same rectangle adds none, and neither does the
  // control added inside the group, because the sink listens to the root's collection only.
  EXPECT_EQ(sink->calls, QStringList({"added:7", QString("added:%1").arg(CaptionKey(7)), "added:8", "changed:7",
                                      QString("removed:%1").arg(CaptionKey(7))}));
  controls->Unadvise(sink.Get());
}

TEST(FormControls, KeysThatContradictTheKindAreRefused) {
  // The two controls added next are valid and are the only ones the count at the end may find; a
  // refused call must leave nothing behind.
  Qel::CPtr<IFormControls> controls = NewRoot()->GetChildControls();
  controls->AddControl(FCK_Text, {}, 1);
  controls->AddControl(FCK_StaticText, {}, FreeTextKey(0));
  EXPECT_THROW(controls->AddControl(FCK_Checkmark, {}, 1), Qel::CInternalError);         // key taken
  EXPECT_THROW(controls->AddControl(FCK_Text, {}, CaptionKey(1)), Qel::CInternalError);  // caption key on a field
  EXPECT_THROW(controls->AddControl(FCK_Table, {}, FreeTextKey(3)), Qel::CInternalError);
  EXPECT_THROW(controls->AddControl(9, {}, 2), Qel::CInternalError);  // no such kind
  // This control belongs to the collection of another root, so removing it here must fail instead
  // of being ignored.
  Qel::CPtr<IFormControl> stranger = NewRoot()->GetChildControls()->AddControl(FCK_Text, {}, 5);
  EXPECT_THROW(controls->RemoveControl(stranger.Get()), Qel::CInternalError);
  EXPECT_EQ(controls->GetCount(), 2);
}

TEST(FormControls, FontSettingsStartUnsetAndRefuseImpossibleSizes) {
  RegisterEngineClasses();
  Qel::CPtr<IFontSettings> font = Qel::CreateObject<IFontSettings>("Quorvant9Controller.FontSettings");
  EXPECT_EQ(font->GetSize(), FontSizeNotSet);
  EXPECT_TRUE(font->GetFaceName().IsEmpty());
  EXPECT_EQ(font->GetStyle(), 0);
  font->SetFaceName("Liberation Serif");
  font->SetSize(1638);
  font->SetStyle(FS_Bold | FS_Underline);
  EXPECT_EQ(font->GetSize(), 1638);
  // 1638 was taken above and 1639 is refused, so 1638 is the largest size. Zero and -2 are refused
  // too; going back to unset takes the FontSizeNotSet constant.
  for (int size : {0, -2, 1639}) {
    try {
      font->SetSize(size);
      ADD_FAILURE() << size << " was taken";
    } catch (const Qel::CError& error) {
      EXPECT_EQ(error.Key(), "ERR_EN_BAD_FONT_SIZE");
    }
  }
  EXPECT_EQ(font->GetSize(), 1638);
  font->SetSize(FontSizeNotSet);
  // 8 is not an accepted style value, and the refusal keeps the flags set earlier.
  EXPECT_THROW(font->SetStyle(8), Qel::CInternalError);
  EXPECT_EQ(font->GetStyle(), FS_Bold | FS_Underline);

  // Each control has its own style, with a text font and a caption font.
  Qel::CPtr<IFormControls> controls = NewRoot()->GetChildControls();
  Qel::CPtr<IFormControl> a = controls->AddControl(FCK_Text, {}, 1), b = controls->AddControl(FCK_Text, {}, 2);
  a->GetStyle()->GetFont()->SetSize(14);
  EXPECT_EQ(b->GetStyle()->GetFont()->GetSize(), FontSizeNotSet);
  EXPECT_EQ(a->GetStyle()->GetCaptionFont()->GetSize(), FontSizeNotSet);
  // Reading the size through the control again shows that GetFont() gave access to the control's
  // own font and not to a copy.
  EXPECT_EQ(a->GetStyle()->GetFont()->GetSize(), 14);
}

}  // namespace QV_FILE_NS
