// Document definitions survive closing and opening, undo and redo restore what is stored, every change is reported
// once per collection, definitions are deleted all or none, and project files of the older schema are upgraded.

#include "EngineDefinitionCheck.h"
#include "EngineFieldFlags.h"
#include "EngineTestSupport.h"
#include "QelArchive.h"
#include "ProjectStore.h"
#include "QelFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <gtest/gtest.h>
#include <thread>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace EngineTest;

namespace {

// Rectangles are written as "left,top,right,bottom" and separated by spaces, in the order the
// region holds them.
QString RegionText(const Qel::CArray<Qel::CRect>& region) {
  QStringList parts;
  for (const Qel::CRect& r : region) parts << QString("%1,%2,%3,%4").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom);
  return parts.join(' ');
}

QString FontText(const Qel::CPtr<IFontSettings>& font) {
  return QString("%1/%2/%3").arg(font->GetFaceName().Q()).arg(font->GetSize()).arg(font->GetStyle());
}

// Writes a control and, further indented, what it contains, so a control that ends up in the wrong
// sub-form changes the text.
void DumpControls(const Qel::CPtr<IFormControls>& controls, const QString& indent, QStringList& out) {
  for (int i = 0; i < controls->GetCount(); ++i) {
    Qel::CPtr<IFormControl> c = controls->GetAt(i);
    // The key is printed as unsigned hexadecimal, since caption and free-text keys carry flags in
    // their top bits and would otherwise appear as negative numbers. The last arg() fills three
    // places at once, so a percent sign in a font name is not taken for a marker.
    out << QString("%1control %2 %3 %4 %5 %6")
               .arg(indent)
               .arg(c->GetKind())
               .arg(uint32_t(c->GetKey()), 0, 16)
               .arg(RegionText({c->GetRect()}), FontText(c->GetStyle()->GetFont()),
                    FontText(c->GetStyle()->GetCaptionFont()));
    // A control that cannot hold others may have no child collection at all, so null is checked
    // before going down.
    if (c->GetChildControls()) DumpControls(c->GetChildControls(), indent + "  ", out);
  }
}

void DumpRules(const Qel::CPtr<IRuleDefs>& rules, const QString& indent, QStringList& out) {
  for (int i = 0; i < rules->GetCount(); ++i) {
    Qel::CPtr<IRuleDef> r = rules->GetAt(i);
    // A rule without an owner node shows as "owner=-", which keeps rules of the definition apart
    // from those of a field.
    out << QString("%1rule %2 %3 %4 owner=%5")
               .arg(indent, r->GetName().Q(), r->GetRuleType().Q())
               .arg(r->IsEnabled())
               .arg(r->GetOwnerNode() ? r->GetOwnerNode()->GetName().Q() : "-");
  }
}

void DumpNodes(const Qel::CPtr<ITemplateNodes>& nodes, const QString& indent, QStringList& out) {
  for (int i = 0; i < nodes->GetCount(); ++i) {
    Qel::CPtr<ITemplateNode> n = nodes->GetAt(i);
    QStringList blocks;
    for (const auto& b : n->GetBlocks())
      blocks << QString::number(b->GetPageTemplate()->GetSection()->GetPageTemplates()->GetCount());
    // Container and number of blocks are printed along with the type, so a field that lost its
    // block or changed its table differs even when its name is the same.
    out << QString("%1node %2 type=%3 data=%4 container=%5 blocks=%6")
               .arg(indent, n->GetName().Q())
               .arg(n->GetNodeType())
               .arg(n->GetDataType())
               .arg(n->GetContainerNode() ? n->GetContainerNode()->GetName().Q() : "-")
               .arg(n->GetBlocks().GetSize());
    DumpRules(n->GetRuleDefs(), indent + "  ", out);
    // Nodes that cannot have children may give null here.
    if (n->GetChildNodes()) DumpNodes(n->GetChildNodes(), indent + "  ", out);
  }
}

// Columns are child blocks of their table and come out one level deeper. The recursion ends at an
// empty child collection; the collection itself must not be null.
void DumpBlocks(const Qel::CPtr<ITemplateBlocks>& blocks, const QString& indent, QStringList& out) {
  for (int i = 0; i < blocks->GetCount(); ++i) {
    Qel::CPtr<ITemplateBlock> b = blocks->GetAt(i);
    out << QString("%1block %2 %3 %4")
               .arg(indent)
               .arg(b->GetBlockType())
               .arg(b->GetName().Q(), RegionText(b->GetRegion()));
    DumpBlocks(b->GetChildBlocks(), indent + "  ", out);
  }
}

// Everything a definition holds, as text, in collection order.
QString Dump(const Qel::CPtr<IDocumentTemplate>& d) {
  QStringList out;
  // Node, block and page ids are left out on purpose of comparing content, except for what a
  // control key carries. Flags print as 0 or 1.
  out << QString("definition %1 v%2/%3/%4 disabled=%5")
             .arg(d->GetName().Q())
             .arg(d->GetVersion())
             .arg(d->GetPublishedVersion())
             .arg(d->GetPendingVersion())
             .arg(d->IsDisabled());
  Qel::CPtr<IFormModelItem> root = d->GetFormModel()->GetRoot();
  out << QString("form model %1").arg(root->GetType());
  // Only the direct children of the root are written. An item without a section, such as an annex,
  // shows "-" in place of the name.
  for (int i = 0; i < root->GetChildren()->GetCount(); ++i) {
    Qel::CPtr<IFormModelItem> item = root->GetChildren()->GetAt(i);
    out << QString("  item %1 %2 %3-%4")
               .arg(item->GetType())
               .arg(item->GetSection() ? item->GetSection()->GetName().Q() : "-")
               .arg(item->GetMinCount())
               .arg(item->GetMaxCount());
  }
  Qel::CPtr<ITemplateNodes> sections = d->GetTemplateNodes();
  for (int i = 0; i < sections->GetCount(); ++i) {
    // The top-level nodes are taken to be sections; the cast is used without a check.
    auto* section = dynamic_cast<ISectionTemplate*>(sections->GetAt(i).Get());
    out << QString("section %1 %2-%3 a=%4 b=%5")
               .arg(section->GetName().Q())
               .arg(section->GetMinCount())
               .arg(section->GetMaxCount())
               .arg(section->GetFlagA())
               .arg(section->GetFlagB());
    DumpRules(section->GetRuleDefs(), "  ", out);
    DumpNodes(section->GetFields(), "  ", out);
    Qel::CPtr<IPageTemplates> pages = section->GetPageTemplates();
    for (int p = 0; p < pages->GetCount(); ++p) {
      Qel::CPtr<IPageTemplate> page = pages->GetAt(p);
      // The image goes in as its size, format and a hash of the stored bytes, so a replaced or
      // damaged image changes the text without filling it with data.
      out << QString("  page %1x%2 %3 %4")
                 .arg(page->GetImageSize().width())
                 .arg(page->GetImageSize().height())
                 .arg(page->GetImageFormat().Q(),
                      QString::fromLatin1(
                          QCryptographicHash::hash(page->GetImageData(), QCryptographicHash::Md5).toHex()));
      DumpBlocks(page->GetBlocks(), "    ", out);
    }
    // The section's form itself gets no line, just the controls in it.
    DumpControls(d->GetFormLayouts()->GetSectionForm(section)->GetChildControls(), "  ", out);
  }
  DumpRules(d->GetRuleDefs(), "", out);
  for (int i = 0; i < d->GetRegistrationParameterDefs()->GetCount(); ++i)
    out << "parameter " + d->GetRegistrationParameterDefs()->GetAt(i)->GetName().Q();
  return out.join('\n');
}

// Gives null when the node is not a section. The pointer is not counted, so the definition has to
// keep the node alive while the caller uses it.
ISectionTemplate* SectionAt(const Qel::CPtr<IDocumentTemplate>& d, int index) {
  return dynamic_cast<ISectionTemplate*>(d->GetTemplateNodes()->GetAt(index).Get());
}

// A region of a single rectangle, in the order left, top, right, bottom.
Qel::CArray<Qel::CRect> Box(int left, int top, int right, int bottom) { return {Qel::CRect(left, top, right, bottom)}; }

// A definition "Invoice" with three sections and their pages (section i has i + 1 pages when i < 2), fields and
// blocks on every page, a table with columns, rules, a registration parameter, an annex item and a data form.
struct CDefinitionFixture : CProjectFixture {
  CDefinitionFixture() : images(QvTest::NewTempDir()) {
    // Image i is 60 + i pixels wide, so the width tells the pages apart: reports name them page:60
    // to page:65.
    for (int i = 0; i < 6; ++i)
      imageFiles << WriteImage(images, QString("page%1.png").arg(i), MakeImage(60 + i, 80, 10 + i));
    definition = workspace->GetDocumentDefinitions()->AddNew("Invoice");
    Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
    // Five pages use images 0 to 4: Part1 has widths 60 and 61, Part2 62 and 63, Part3 64. The
    // sixth image, 65 wide, is left for tests that add a page or replace an image.
    const int pagesPerSection[] = {2, 2, 1};
    // Both counters run on across the sections. Fields 0 to 3 lie on Part1's first page, 4 to 7 on
    // its second, 8 to 15 in Part2 and 16 to 19 in Part3.
    int image = 0, field = 0;
    for (int s = 0; s < 3; ++s) {
      auto* section =
          dynamic_cast<ISectionTemplate*>(nodes->CreateNode(TNT_Section, QString("Part%1").arg(s + 1)).Get());
      for (int p = 0; p < pagesPerSection[s]; ++p) {
        Qel::CPtr<IPageTemplate> page = section->GetPageTemplates()->AddNew(imageFiles[image++]);
        // Every page gets four small blocks in a row. A field whose number leaves 4 when divided
        // by 5 is a checkmark, which makes Field4, Field9, Field14 and Field19 checkmarks and the
        // others text.
        for (int b = 0; b < 4; ++b, ++field)
          page->GetBlocks()->CreateField(field % 5 == 4 ? TNT_Checkmark : TNT_Text, Box(10 * b, 5, 10 * b + 8, 15),
                                         QString("Field%1").arg(field));
      }
    }
    // A table on the first page with two columns.
    Qel::CPtr<IPageTemplate> first = SectionAt(definition, 0)->GetPageTemplates()->GetAt(0);
    // The table is the fifth block of the first page, so tests reach it as GetAt(4). It lies below
    // the row of fields, which ends at 15.
    Qel::CPtr<ITemplateBlock> table = first->GetBlocks()->CreateField(TNT_Table, Box(0, 40, 50, 70), "Items");
    // The columns are created as child blocks and divide the table's width at 20. They belong to
    // the table and do not count among the page's own blocks.
    table->GetChildBlocks()->CreateField(TNT_Text, Box(0, 40, 20, 70), "Article");
    table->GetChildBlocks()->CreateField(TNT_Number, Box(20, 40, 50, 70), "Amount");
    definition->GetTemplateNodes()->FindByName("Amount")->SetDataType(3);
    // The sections get different counts and flags, so a value stored with the wrong section shows
    // up in the dump.
    SectionAt(definition, 1)->SetMinCount(0);
    SectionAt(definition, 1)->SetMaxCount(4);
    SectionAt(definition, 2)->SetFlagA(true);
    // The three sections already have their items, so the annex becomes the fourth, at index 3.
    // Cases that move or remove it rely on that.
    Qel::CPtr<IFormModelItem> annex = definition->GetFormModel()->GetRoot()->GetChildren()->Add(FMI_Annex);
    annex->SetMinCount(0);
    annex->SetMaxCount(9);
    definition->GetRuleDefs()->Add("Total", "Script");
    // One rule belongs to the definition and one to a field, which covers both places a rule can
    // hang from.
    definition->GetTemplateNodes()->FindByName("Field1")->GetRuleDefs()->Add("NotEmpty", "Required");
    definition->GetRegistrationParameterDefs()->Add("Customer");
    Qel::CPtr<IFormControl> form = definition->GetFormLayouts()->GetSectionForm(SectionAt(definition, 0));
    Qel::CPtr<IFormControl> text = form->GetChildControls()->AddControl(FCK_Text, Qel::CRect(0, 0, 100, 20), 5);
    // The control's own font and its caption font are changed in different ways, so the dump shows
    // if one is stored in place of the other.
    text->GetStyle()->GetFont()->SetFaceName("Serif");
    text->GetStyle()->GetFont()->SetSize(12);
    text->GetStyle()->GetCaptionFont()->SetStyle(FS_Bold);
    form->GetChildControls()->AddControl(FCK_StaticText, Qel::CRect(0, 30, 100, 40), int32_t(FormKeyFreeTextBits | 1));
    Qel::CPtr<IFormControl> sub = form->GetChildControls()->AddControl(FCK_SubForm, Qel::CRect(0, 50, 200, 150), 7);
    // A control inside a sub-form, so that storing and restoring is tried on a nested level as
    // well.
    sub->GetChildControls()->AddControl(FCK_Checkmark, Qel::CRect(5, 55, 15, 65), 8);
    // Tests expect their own change to be the first step on the stack.
    definition->GetUndoStack()->Clear();
  }

  // Closes and opens the project and fetches the first definition anew. Sections, fields and other
  // objects taken before the call belong to the closed session and have to be fetched again.
  Qel::CPtr<IDocumentTemplate> Reopen() {
    const QString path = workspace->GetPath();
    workspace->CloseProject();
    workspace->OpenProject(path);
    definition = workspace->GetDocumentDefinitions()->GetAt(0);
    return definition;
  }

  QString images;
  QStringList imageFiles;
  Qel::CPtr<IDocumentTemplate> definition;
};

TEST(EngineDefinitions, DefinitionWithSectionsPagesBlocksFieldsAnnexAndFormSurvivesCloseAndReopen) {
  CDefinitionFixture f;
  // The second definition shows that loading keeps the contents apart: its dump at the end must
  // hold nothing of Invoice.
  f.workspace->GetDocumentDefinitions()->AddNew("Empty");
  const QString before = Dump(f.definition);
  EXPECT_EQ(f.definition->GetTemplateNodes()->GetCount(), 3);
  // Five pages with four blocks each plus the table make 21. The two columns are children of the
  // table and are not counted.
  int pages = 0, blocks = 0;
  for (int s = 0; s < 3; ++s) {
    pages += SectionAt(f.definition, s)->GetPageTemplates()->GetCount();
    for (int p = 0; p < SectionAt(f.definition, s)->GetPageTemplates()->GetCount(); ++p)
      blocks += SectionAt(f.definition, s)->GetPageTemplates()->GetAt(p)->GetBlocks()->GetCount();
  }
  EXPECT_EQ(pages, 5);
  EXPECT_EQ(blocks, 21);
  // The page keeps the bytes of the image file as they are, so they are compared before any
  // decoding.
  const QByteArray firstImage = SectionAt(f.definition, 0)->GetPageTemplates()->GetAt(0)->GetImageData();
  EXPECT_EQ(firstImage, ReadBytes(f.imageFiles[0]));

  f.Reopen();
  ASSERT_EQ(f.workspace->GetDocumentDefinitions()->GetCount(), 2);
  EXPECT_EQ(Dump(f.definition), before);
  Qel::CPtr<IPageTemplate> page = SectionAt(f.definition, 0)->GetPageTemplates()->GetAt(0);
  // Both sides are brought to one pixel format, as decoding the file may give another format with
  // the same picture.
  EXPECT_EQ(page->GetImageHolder(IHK_Primary).convertToFormat(QImage::Format_RGB32), MakeImage(60, 80, 10));
  // The preview is limited to 256 pixels in width; the fallback image has the full size of the
  // page.
  EXPECT_LE(page->GetImageHolder(IHK_Preview).width(), 256);
  EXPECT_EQ(page->GetImageHolder(IHK_Fallback).size(), QSize(60, 80));
  // The field is called "Amount": the lookup ignores case.
  Qel::CPtr<ITemplateNode> amount = f.definition->GetTemplateNodes()->FindByName("amount");
  ASSERT_TRUE(amount);
  EXPECT_EQ(amount->GetContainerNode()->GetName().Q(), "Items");
  // The lookup by id has to give the same object as the lookup by name, not a second one for the
  // same row.
  EXPECT_EQ(f.definition->GetTemplateNodes()->FindById(amount->GetId()).Get(), amount.Get());
  EXPECT_EQ(Dump(f.workspace->GetDocumentDefinitions()->GetAt(1)), "definition Empty v1/0/0 disabled=0\nform model 2");
}

// Names the elements of a report, whatever the collection.
QString ElementName(Qel::IObject* o) {
  // Sections are template nodes as well and are named here, without a prefix, like fields.
  if (auto* n = dynamic_cast<ITemplateNode*>(o)) return n->GetName().Q();
  if (auto* b = dynamic_cast<ITemplateBlock*>(o)) return "block:" + b->GetName().Q();
  // A page is named by the width of its image at the time of the report, so after an image is
  // replaced the page has a new name.
  if (auto* p = dynamic_cast<IPageTemplate*>(o)) return QString("page:%1").arg(p->GetImageSize().width());
  if (auto* i = dynamic_cast<IFormModelItem*>(o))
    return QString("item:%1").arg(i->GetSection() ? i->GetSection()->GetName().Q() : "annex");
  if (auto* r = dynamic_cast<IRuleDef*>(o)) return "rule:" + r->GetName().Q();
  if (auto* c = dynamic_cast<IFormControl*>(o)) return QString("control:%1").arg(c->GetKey());
  if (auto* d = dynamic_cast<IDocumentTemplate*>(o)) return "definition:" + d->GetName().Q();
  if (auto* p = dynamic_cast<IRegistrationParameterDef*>(o)) return p->GetName().Q();
  // An element of an unexpected type becomes "?" and makes the comparison with the expected text
  // fail.
  return "?";
}

// Records the reports of one collection as "<label> added:a,removed:b,changed:c".
template <class I>
class CLabelledSink : public ICollectionNotifySink<I> {
public:
  using CElements = typename ICollectionNotifySink<I>::CElements;
  // The log belongs to the caller and must outlive the sink. Several sinks write to one log, which
  // keeps the order of reports across collections.
  CLabelledSink(QString label, QStringList* log) : m_label(std::move(label)), m_log(log) {}
  void OnCollectionChanged(Qel::IObject*, const CElements* added, const CElements* removed,
                           const CElements* changed) override {
    QStringList parts;
    // A null list is left out, whereas an empty one would still appear as a bare "added:". The
    // fixed order removed, added, changed is the one the expected texts are written in.
    auto list = [&](const char* what, const CElements* elements) {
      if (!elements) return;
      QStringList names;
      for (const auto& e : *elements) names << ElementName(e.Get());
      parts << QString("%1:%2").arg(QLatin1String(what), names.join(','));
    };
    list("removed", removed);
    list("added", added);
    list("changed", changed);
    *m_log << m_label + " " + parts.join(' ');
  }
  void OnCollectionReset(Qel::IObject*) override { *m_log << m_label + " reset"; }

private:
  QString m_label;
  QStringList* m_log;
};

// Listens to the collections of the fixture's definition that the changes below touch.
struct CListeners {
  // The collections are those of the fixture's objects at this moment, so the listeners must be
  // made after the fixture and be gone before it is reopened.
  explicit CListeners(CDefinitionFixture& f) : definition(f.definition) {
    ISectionTemplate* part1 = SectionAt(definition, 0);
    ISectionTemplate* part2 = SectionAt(definition, 1);
    Listen<ITemplateNode>(definition->GetTemplateNodes(), "sections");
    Listen<ITemplateNode>(part1->GetFields(), "part1.fields");
    Listen<ITemplateNode>(part2->GetFields(), "part2.fields");
    Listen<IPageTemplate>(part1->GetPageTemplates(), "part1.pages");
    Listen<IPageTemplate>(part2->GetPageTemplates(), "part2.pages");
    Listen<ITemplateBlock>(part1->GetPageTemplates()->GetAt(0)->GetBlocks(), "page1.blocks");
    Listen<IFormModelItem>(definition->GetFormModel()->GetRoot()->GetChildren(), "items");
    Listen<IRuleDef>(definition->GetRuleDefs(), "rules");
    Listen<IRegistrationParameterDef>(definition->GetRegistrationParameterDefs(), "parameters");
    // The definition itself reports pages too, those of its sections together. Hence a page change
    // appears under its section and again under "all.pages".
    Listen<IPageTemplate>(definition, "all.pages");
    Listen<IDocumentTemplate>(f.workspace->GetDocumentDefinitions(), "definitions");
    Listen<IFormControl>(definition->GetFormLayouts()->GetSectionForm(part1)->GetChildControls(), "part1.form");
  }
  // The destructor takes every sink off its collection, so no report can arrive once the log is
  // gone.
  ~CListeners() {
    for (auto& stop : stops) stop();
  }
  template <class I, class TSource>
  void Listen(const Qel::CPtr<TSource>& source, const QString& label) {
    // The collection is asked for the interface that takes sinks of this element type. It is used
    // at once, so a source without it cannot be passed.
    Qel::CPtr<INotifySource<ICollectionNotifySink<I>>> notifier(source.Get());
    auto sink = Qel::MakeObject<CLabelledSink<I>>(label, &log);
    notifier->Advise(sink.Get(), 0);
    // The function keeps both the source and the sink alive until it has run.
    stops.push_back([notifier, sink] { notifier->Unadvise(sink.Get()); });
  }

  // Held so that the collections listened to exist as long as the listeners do.
  Qel::CPtr<IDocumentTemplate> definition;
  QStringList log;
  std::vector<std::function<void()>> stops;
};

struct CMutationCase {
  // Shown by SCOPED_TRACE on failure and not used as a test name, so blanks are allowed.
  const char* name;
  // Must leave one undo step and change something that Dump() prints.
  std::function<void(CDefinitionFixture&)> change;
  // The complete expected log, one line per report, in the order the reports arrive.
  QStringList reports;
};

// Test parameters are indexes into this list, which is built again for every call.
std::vector<CMutationCase> MutationCases() {
  // The lambdas that use this helper capture it by value, because they are called after
  // MutationCases() has returned.
  auto field = [](CDefinitionFixture& f, const char* name) {
    return f.definition->GetTemplateNodes()->FindByName(name);
  };
  return {
      {"rename a field",
       [=](CDefinitionFixture& f) { field(f, "Field1")->SetName("Date"); },
       {"part1.fields changed:Date"}},
      {"data type",
       [=](CDefinitionFixture& f) { field(f, "Field9")->SetDataType(2); },
       {"part2.fields changed:Field9"}},
      {"new section",
       [](CDefinitionFixture& f) { f.definition->GetTemplateNodes()->CreateNode(TNT_Section); },
       {"sections added:Section1", "items added:item:Section1"}},
      {"section counts",
       [](CDefinitionFixture& f) { SectionAt(f.definition, 1)->SetMaxCount(7); },
       {"sections changed:Part2", "items changed:item:Part2"}},
      {"delete fields",
       [=](CDefinitionFixture& f) {
         // The two blocks go with their fields in the same step, and both fields arrive in one
         // report instead of two.
         f.definition->GetTemplateNodes()->DeleteNodes({field(f, "Field0"), field(f, "Field2")});
       },
       {"part1.fields removed:Field0,Field2", "page1.blocks removed:block:Field0,block:Field2"}},
      {"delete a section",
       [](CDefinitionFixture& f) {
         // Deleting a section takes its fields, pages and form model item along, each reported
         // once by its own collection.
         f.definition->GetTemplateNodes()->DeleteNodes({Qel::CPtr<ITemplateNode>(SectionAt(f.definition, 1))});
       },
       {"sections removed:Part2", "part2.fields removed:Field8,Field9,Field10,Field11,Field12,Field13,Field14,Field15",
        "part2.pages removed:page:62,page:63", "all.pages removed:page:62,page:63", "items removed:item:Part2"}},
      {"new page",
       [](CDefinitionFixture& f) { SectionAt(f.definition, 1)->GetPageTemplates()->AddNew(f.imageFiles[5]); },
       {"part2.pages added:page:65", "all.pages added:page:65"}},
      {"page to another section",
       [](CDefinitionFixture& f) {
         // The page 63 wide goes from the end of Part2 to the front of Part1. Pages 60 and 61 move
         // down one place and count as changed. For the definition as a whole nothing is added or
         // removed, so "all.pages" reports changes only.
         SectionAt(f.definition, 0)
             ->GetPageTemplates()
             ->InsertAt(SectionAt(f.definition, 1)->GetPageTemplates()->GetAt(1).Get(), 0);
       },
       {"part1.pages added:page:63 changed:page:60,page:61", "part2.pages removed:page:63",
        "all.pages changed:page:63,page:60,page:61"}},
      {"page moved in its section",
       [](CDefinitionFixture& f) {
         // InsertAt() with a page the section already has moves it: 60,61 becomes 61,60, and both
         // are reported because both positions are new.
         SectionAt(f.definition, 0)
             ->GetPageTemplates()
             ->InsertAt(SectionAt(f.definition, 0)->GetPageTemplates()->GetAt(0).Get(), 1);
       },
       {"part1.pages changed:page:61,page:60", "all.pages changed:page:61,page:60"}},
      {"page removed",
       [](CDefinitionFixture& f) {
         // Fields 8 to 11 lose their blocks with this page but stay in the section, which is why
         // no report of part2.fields is expected.
         SectionAt(f.definition, 1)
             ->GetPageTemplates()
             ->RemovePage(SectionAt(f.definition, 1)->GetPageTemplates()->GetAt(0).Get());
       },
       {"part2.pages removed:page:62", "all.pages removed:page:62"}},
      {"image replaced",
       [](CDefinitionFixture& f) {
         SectionAt(f.definition, 0)->GetPageTemplates()->GetAt(0)->ReplaceImage(f.imageFiles[5]);
       },
       {"part1.pages changed:page:65", "all.pages changed:page:65"}},
      {"new field with a block",
       [](CDefinitionFixture& f) {
         // With an empty name the field is named after its type and the next free number, here
         // Picture1.
         SectionAt(f.definition, 0)
             ->GetPageTemplates()
             ->GetAt(0)
             ->GetBlocks()
             ->CreateField(TNT_Picture, Box(1, 1, 9, 9), "");
       },
       {"part1.fields added:Picture1", "page1.blocks added:block:Picture1"}},
      {"block region",
       [](CDefinitionFixture& f) {
         SectionAt(f.definition, 0)->GetPageTemplates()->GetAt(0)->GetBlocks()->GetAt(1)->SetRegion(Box(2, 2, 30, 30));
       },
       {"page1.blocks changed:block:Field1"}},
      {"block moved with its columns",
       [](CDefinitionFixture& f) {
         // Block 4 is the table. Its columns move as well, but they are in the table's own
         // collection, so the page's collection reports just Items.
         SectionAt(f.definition, 0)->GetPageTemplates()->GetAt(0)->GetBlocks()->GetAt(4)->MoveBy(3, -2);
       },
       {"page1.blocks changed:block:Items"}},
      {"field moved to another section",
       [=](CDefinitionFixture& f) { field(f, "Field2")->SetParent(SectionAt(f.definition, 1)); },
       {"part1.fields removed:Field2 changed:Field3,Field4,Field5,Field6,Field7,Items", "part2.fields added:Field2"}},
      {"field moved in its section",
       [=](CDefinitionFixture& f) { SectionAt(f.definition, 1)->GetFields()->MoveNode(field(f, "Field10").Get(), 0); },
       {"part2.fields changed:Field10,Field8,Field9"}},
      {"section flag",
       [](CDefinitionFixture& f) { SectionAt(f.definition, 0)->SetFlagB(true); },
       {"sections changed:Part1", "items changed:item:Part1"}},
      {"block for an existing field",
       [=](CDefinitionFixture& f) {
         // Field5 already has a block on the second page and gets another one on the first. The
         // field itself is not new, so part1.fields stays silent.
         SectionAt(f.definition, 0)
             ->GetPageTemplates()
             ->GetAt(0)
             ->GetBlocks()
             ->CreateForField(field(f, "Field5").Get(), Box(70, 70, 90, 80));
       },
       {"page1.blocks added:block:Field5"}},
      {"annex added",
       [](CDefinitionFixture& f) { f.definition->GetFormModel()->GetRoot()->GetChildren()->Add(FMI_Annex); },
       {"items added:item:annex"}},
      {"rule added",
       [](CDefinitionFixture& f) { f.definition->GetRuleDefs()->Add("Limit", "Script"); },
       {"rules added:rule:Limit"}},
      {"rule removed",
       [](CDefinitionFixture& f) { f.definition->GetRuleDefs()->Remove(f.definition->GetRuleDefs()->GetAt(0).Get()); },
       {"rules removed:rule:Total"}},
      {"parameter removed",
       [](CDefinitionFixture& f) {
         f.definition->GetRegistrationParameterDefs()->Remove(
             f.definition->GetRegistrationParameterDefs()->GetAt(0).Get());
       },
       {"parameters removed:Customer"}},
      {"form control moved",
       [](CDefinitionFixture& f) {
         f.definition->GetFormLayouts()
             ->GetSectionForm(SectionAt(f.definition, 0))
             ->GetChildControls()
             ->GetAt(0)
             ->SetRect(Qel::CRect(5, 5, 50, 25));
       },
       {"part1.form changed:control:5"}},
      {"block removed",
       [](CDefinitionFixture& f) {
         // Removing the table's block leaves the field Items in its section, as the lack of a
         // report from part1.fields shows.
         Qel::CPtr<ITemplateBlocks> blocks = SectionAt(f.definition, 0)->GetPageTemplates()->GetAt(0)->GetBlocks();
         blocks->RemoveBlock(blocks->GetAt(4).Get());
       },
       {"page1.blocks removed:block:Items"}},
      {"annex moved first",
       [](CDefinitionFixture& f) {
         // The annex goes from index 3 to 0, which shifts the other three items. All four are
         // reported, in their new order.
         Qel::CPtr<IFormModelItems> items = f.definition->GetFormModel()->GetRoot()->GetChildren();
         items->MoveItem(items->GetAt(3).Get(), 0);
       },
       {"items changed:item:annex,item:Part1,item:Part2,item:Part3"}},
      {"annex removed",
       [](CDefinitionFixture& f) {
         Qel::CPtr<IFormModelItems> items = f.definition->GetFormModel()->GetRoot()->GetChildren();
         items->Remove(items->GetAt(3).Get());
       },
       {"items removed:item:annex"}},
      {"rule disabled",
       [](CDefinitionFixture& f) { f.definition->GetRuleDefs()->GetAt(0)->SetEnabled(false); },
       {"rules changed:rule:Total"}},
      {"parameter added",
       [](CDefinitionFixture& f) { f.definition->GetRegistrationParameterDefs()->Add("Region"); },
       {"parameters added:Region"}},
      {"definition disabled",
       [](CDefinitionFixture& f) { f.definition->SetDisabled(true); },
       {"definitions changed:definition:Invoice"}},
      {"definition renamed",
       [](CDefinitionFixture& f) { f.definition->SetName("Bill"); },
       {"definitions changed:definition:Bill"}},
      {"form control added",
       [](CDefinitionFixture& f) {
         // A control added to a section's form is reported by that form's collection and by none
         // of the others listened to.
         f.definition->GetFormLayouts()
             ->GetSectionForm(SectionAt(f.definition, 0))
             ->GetChildControls()
             ->AddControl(FCK_Picture, Qel::CRect(1, 2, 3, 4), 11);
       },
       {"part1.form added:control:11"}},
  };
}

// The parameter is the index of a case in MutationCases().
class EngineDefinitionChanges : public testing::TestWithParam<int> {};

// Runs one case twice on fresh projects. The first round ends after undo, the second after redo,
// so that reopening checks what the file holds in either state.
TEST_P(EngineDefinitionChanges, ReportOnceAndUndoAndRedoRestoreWhatIsStored) {
  const CMutationCase c = MutationCases()[size_t(GetParam())];
  SCOPED_TRACE(c.name);
  for (bool redo : {false, true}) {
    CDefinitionFixture f;
    const QString original = Dump(f.definition);
    QString changed;
    {
      // The inner block ends the listeners before the project is closed by Reopen().
      CListeners listeners(f);
      c.change(f);
      // The whole log is compared, so a missing report, a second report for one collection and a
      // different order each fail the test.
      EXPECT_EQ(listeners.log.join('\n').toStdString(), c.reports.join('\n').toStdString());
      changed = Dump(f.definition);
      // Guards the test itself: a change that Dump() does not show would make the checks of undo
      // and redo pass without meaning.
      EXPECT_NE(changed, original);
      ASSERT_TRUE(f.definition->GetUndoStack()->CanUndo());
      // The log is emptied so that it holds the reports of the undo alone. Their number is
      // compared, not their text, since undoing an addition reports a removal.
      listeners.log.clear();
      f.definition->GetUndoStack()->Undo();
      EXPECT_EQ(Dump(f.definition), original);
      // Undoing reports to the same collections.
      EXPECT_EQ(listeners.log.size(), c.reports.size()) << listeners.log.join('\n').toStdString();
      if (redo) {
        f.definition->GetUndoStack()->Redo();
        EXPECT_EQ(Dump(f.definition), changed);
      }
    }
    f.Reopen();
    EXPECT_EQ(Dump(f.definition), redo ? changed : original);
  }
}

// The range follows the length of the list, so a case added to MutationCases() is run without a
// change here.
INSTANTIATE_TEST_SUITE_P(EveryKind, EngineDefinitionChanges, testing::Range(0, int(MutationCases().size())));

// A sink that renames what was added, inside the report, and reads the collection it is told about.
class CRenamingSink : public ICollectionNotifySink<ITemplateNode> {
public:
  explicit CRenamingSink(Qel::CPtr<ITemplateNodes> nodes) : m_nodes(std::move(nodes)) {}
  void OnCollectionChanged(Qel::IObject* source, const CElements* added, const CElements*,
                           const CElements* changed) override {
    // Both sides are compared as IObject pointers, because pointers to different interfaces of one
    // object need not be equal.
    EXPECT_EQ(source, static_cast<Qel::IObject*>(m_nodes.Get()));
    // The collection already holds what was added, at the end, and reads consistently.
    if (added) {
      for (const auto& node : *added) {
        bool found = false;
        for (int i = 0; i < m_nodes->GetCount(); ++i) found |= m_nodes->GetAt(i).Get() == node.Get();
        EXPECT_TRUE(found);
        // Renaming here causes a second report while the first is still being handled. That one
        // carries a changed list and no added list, so the renaming does not repeat itself without
        // end.
        node->SetName(node->GetName().Q() + "X");
      }
    }
    // Filled by the nested report: "Note" is added, renamed to "NoteX", and arrives here under its
    // new name.
    if (changed)
      for (const auto& node : *changed) seen << node->GetName().Q();
  }
  void OnCollectionReset(Qel::IObject*) override {}
  QStringList seen;

private:
  // The sink holds the collection, and the collection's notifier holds the sink. Unadvise() at the
  // end of the test breaks that circle.
  Qel::CPtr<ITemplateNodes> m_nodes;
};

TEST(EngineDefinitions, SinkThatChangesTheDefinitionWhileNotifiedSeesAConsistentCollection) {
  CDefinitionFixture f;
  Qel::CPtr<ITemplateNodes> fields = SectionAt(f.definition, 2)->GetFields();
  auto sink = Qel::MakeObject<CRenamingSink>(fields);
  fields->Advise(sink.Get(), 0);
  // The group is opened before the node is created, so that the renaming done inside the report
  // falls into it as well.
  f.definition->GetUndoStack()->BeginGroup();
  fields->CreateNode(TNT_Text, "Note");
  f.definition->GetUndoStack()->EndGroup();
  EXPECT_EQ(sink->seen, QStringList{"NoteX"});
  EXPECT_EQ(fields->GetAt(fields->GetCount() - 1)->GetName().Q(), "NoteX");
  // The program's group makes both changes one step.
  f.definition->GetUndoStack()->Undo();
  // Both names are looked up: finding "Note" would mean that only the renaming was undone, finding
  // "NoteX" that nothing was.
  EXPECT_FALSE(f.definition->GetTemplateNodes()->FindByName("Note"));
  EXPECT_FALSE(f.definition->GetTemplateNodes()->FindByName("NoteX"));
  fields->Unadvise(sink.Get());
}

TEST(EngineDefinitions, DeletingASectionKeepsItsFieldsWhoseBlocksLieInAnotherSection) {
  CDefinitionFixture f;
  ISectionTemplate* part1 = SectionAt(f.definition, 0);
  ISectionTemplate* part3 = SectionAt(f.definition, 2);
  // Part1's second page (Field4 … Field7) goes to Part3; its fields stay children of Part1.
  Qel::CPtr<IPageTemplate> moved = part1->GetPageTemplates()->GetAt(1);
  // InsertAt() takes the page out of Part1 and places it behind Part3's own page.
  part3->GetPageTemplates()->InsertAt(moved.Get(), 1);
  Qel::CPtr<ITemplateNode> kept = f.definition->GetTemplateNodes()->FindByName("Field5");
  Qel::CPtr<ITemplateNode> gone = f.definition->GetTemplateNodes()->FindByName("Field1");
  EXPECT_EQ(kept->GetParent().Get(), static_cast<ITemplateNode*>(part1));
  const QString before = Dump(f.definition);
  // The move of the page is part of the setup and should not be a step of its own in what follows.
  f.definition->GetUndoStack()->Clear();

  f.definition->GetTemplateNodes()->DeleteNodes({Qel::CPtr<ITemplateNode>(part1)});
  EXPECT_TRUE(part1->IsDeleted());
  EXPECT_TRUE(gone->IsDeleted());
  EXPECT_FALSE(kept->IsDeleted());
  // Field5 gets the section its block lies in as its new parent. Field1 and the table Items had
  // their blocks on Part1's remaining page and went with it.
  EXPECT_EQ(kept->GetParent().Get(), static_cast<ITemplateNode*>(part3));
  EXPECT_EQ(kept->GetBlocks().GetSize(), 1);
  EXPECT_FALSE(f.definition->GetTemplateNodes()->FindByName("Items"));
  EXPECT_EQ(part3->GetPageTemplates()->GetCount(), 2);
  const QString after = Dump(f.definition);
  // What was rescued has to be in the file too: the fields must come back as children of Part3
  // after reopening.
  f.Reopen();
  EXPECT_EQ(Dump(f.definition), after);
  ASSERT_TRUE(f.definition->GetTemplateNodes()->FindByName("Field4"));
  EXPECT_EQ(f.definition->GetTemplateNodes()->FindByName("Field4")->GetParent()->GetName().Q(), "Part3");

  // Undo in the same session brings back the section, its fields, pages and form where they were.
  CDefinitionFixture g;
  // The first fixture has been reopened by now, so undo is tried on a second one with the same
  // page moved.
  SectionAt(g.definition, 2)
      ->GetPageTemplates()
      ->InsertAt(SectionAt(g.definition, 0)->GetPageTemplates()->GetAt(1).Get(), 1);
  const QString original = Dump(g.definition);
  // The section is held across deletion and undo, to check that undo revives this very object at
  // its old index instead of making a new one.
  Qel::CPtr<ITemplateNode> section(SectionAt(g.definition, 0));
  g.definition->GetTemplateNodes()->DeleteNodes({section});
  g.definition->GetUndoStack()->Undo();
  EXPECT_FALSE(section->IsDeleted());
  EXPECT_EQ(g.definition->GetTemplateNodes()->GetAt(0).Get(), section.Get());
  EXPECT_EQ(Dump(g.definition), original);
  g.Reopen();
  EXPECT_EQ(Dump(g.definition), original);
}

QStringList DefinitionNames(IProject* workspace) {
  QStringList names;
  Qel::CPtr<IDocumentTemplatesDB> db = workspace->GetDocumentDefinitions();
  for (int i = 0; i < db->GetCount(); ++i) names << db->GetAt(i)->GetName().Q();
  return names;
}

// Runs statements on a connection of its own. The text is split at a semicolon followed by a line
// break, so several statements must be written that way; the last one needs no ending.
void Execute(const QString& path, const QString& sql) {
  {
    // The block ends the database and query objects before the connection is removed, as Qt
    // requires.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "direct");
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    for (const QString& statement : sql.split(";\n", Qt::SkipEmptyParts))
      ASSERT_TRUE(q.exec(statement)) << statement.toStdString() << ": " << q.lastError().text().toStdString();
    db.close();
  }
  QSqlDatabase::removeDatabase("direct");
}

TEST(EngineDefinitions, DeletingSeveralDefinitionsThatFailsHalfWayDeletesNone) {
  CProjectFixture f;
  Qel::CPtr<IDocumentTemplatesDB> db = f.workspace->GetDocumentDefinitions();
  // The two are created in this order, so A comes before B in the list, and A is already deleted
  // when B's deletion fails.
  Qel::CPtr<IDocumentTemplate> a = db->AddNew("A"), b = db->AddNew("B");
  db->AddNew("C");
  a->GetTemplateNodes()->CreateNode(TNT_Section);
  b->GetTemplateNodes()->CreateNode(TNT_Section);
  const QString path = f.workspace->GetPath();
  // The file refuses to lose the second definition: the first one's deletion must be taken back with it.
  ExecOnEngineConnection(path, QString("CREATE TEMP TRIGGER keep_b BEFORE DELETE ON main.qv_named WHEN OLD.id = %1 "
                                       "BEGIN SELECT RAISE(ABORT, 'kept'); END")
                                   .arg(b->GetId()));
  // The sink is attached after the setup, so that anything in the log comes from the failing
  // deletion.
  QStringList log;
  auto sink = Qel::MakeObject<CLabelledSink<IDocumentTemplate>>("definitions", &log);
  db->Advise(sink.Get(), 0);
  EXPECT_THROW(db->DeleteTemplates({a, b}), Qel::CError);
  // No report may go out for a deletion that is taken back, otherwise listeners would drop a
  // definition that still exists.
  EXPECT_TRUE(log.isEmpty());
  EXPECT_FALSE(a->IsDeleted());
  // The section of A shows that its contents, and not just its name, are back in the open project.
  // The same is checked in the file after reopening.
  EXPECT_EQ(a->GetTemplateNodes()->GetCount(), 1);
  db->Unadvise(sink.Get());
  f.workspace->CloseProject();
  f.workspace->OpenProject(path);
  EXPECT_EQ(DefinitionNames(f.workspace.Get()), (QStringList{"A", "B", "C"}));
  EXPECT_EQ(f.workspace->GetDocumentDefinitions()->GetAt(0)->GetTemplateNodes()->GetCount(), 1);

  // The list is fetched again, as the former one belongs to the session that was closed.
  db = f.workspace->GetDocumentDefinitions();
  db->Advise(sink.Get(), 0);
  db->DeleteTemplates({db->GetAt(0), db->GetAt(2)});
  // Two definitions deleted by one call make one report with both names.
  EXPECT_EQ(log, QStringList{"definitions removed:definition:A,definition:C"});
  db->Unadvise(sink.Get());
  EXPECT_EQ(DefinitionNames(f.workspace.Get()), QStringList{"B"});
}

TEST(EngineDefinitions, ADefinitionLockedByAnotherThreadRefusesChangesAndDeletion) {
  CDefinitionFixture f;
  const QString before = Dump(f.definition);
  // The mutex and the two flags make the threads take turns: locked says that the definition is
  // held, release that the holder may let go. Waiting on a flag instead of on the bare signal
  // keeps an early or spurious wake-up harmless.
  std::mutex mutex;
  std::condition_variable cv;
  bool locked = false, release = false;
  std::thread holder([&] {
    // The lock is taken and given back by the same thread, which is why the holder waits here
    // until the checks are done.
    f.definition->LockWrite(1);
    {
      std::unique_lock lock(mutex);
      locked = true;
      cv.notify_all();
      cv.wait(lock, [&] { return release; });
    }
    f.definition->UnlockWrite();
  });
  {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return locked; });
  }
  // Turns a call into the key of the error it throws, or "none" when it succeeds, so the
  // expectations below read as plain comparisons.
  auto key = [](const std::function<void()>& call) -> QString {
    try {
      call();
    } catch (const Qel::CError& e) {
      return e.Key().Q();
    }
    return "none";
  };
  // The holder lets go only after these three calls, so each has to come back with an error while
  // the lock is held; waiting for the lock would stop the test here.
  EXPECT_EQ(key([&] { SectionAt(f.definition, 0)->SetName("Other"); }), "ERR_EN_OBJECT_LOCKED");
  EXPECT_EQ(key([&] { f.definition->GetTemplateNodes()->CreateNode(TNT_Section); }), "ERR_EN_OBJECT_LOCKED");
  EXPECT_EQ(key([&] { f.workspace->GetDocumentDefinitions()->DeleteTemplates({f.definition}); }),
            "ERR_EN_OBJECT_LOCKED");
  {
    std::lock_guard lock(mutex);
    release = true;
    cv.notify_all();
  }
  // The holder is finished before the dump is compared, so nothing else works with the definition
  // at that point.
  holder.join();
  EXPECT_EQ(Dump(f.definition), before);
  // A refused change must not leave an empty step behind.
  EXPECT_FALSE(f.definition->GetUndoStack()->CanUndo());
}

// Run in a child process: deletes the definitions of the project named by the environment, saying so first.
TEST(EngineDefinitionsChild, DeleteAllDefinitions) {
  const QString path = qEnvironmentVariable("QV_DEFINITIONS_CHILD_PROJECT");
  // In a normal run the variable is not set and the test steps aside.
  if (path.isEmpty()) GTEST_SKIP() << "run by KillingTheProcessWhileDeletingDefinitionsLeavesAllOrNone";
  // The child has no project fixture, so the classes have to be registered before an object can be
  // created by name.
  RegisterEngineClasses();
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  // The project must be open first, because the temporary table and trigger below exist only on
  // the engine's own connection. The trigger counts 350 x 350 x 350 = 42,875,000 combinations when
  // the chosen definition is deleted.
  workspace->OpenProject(path);
  // Deleting the first definition takes a while inside the transaction, so that the kill falls between the
  // deletions of the first and the later ones.
  ExecOnEngineConnection(
      path, QString("CREATE TEMP TABLE slow (x INTEGER);\n"
                    "INSERT INTO temp.slow WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < "
                    "350) SELECT x FROM c;\n"
                    "CREATE TEMP TRIGGER slow_delete AFTER DELETE ON main.qv_named WHEN OLD.id = %1 BEGIN "
                    "SELECT COUNT(*) FROM temp.slow a, temp.slow b, temp.slow c; END")
                .arg(qEnvironmentVariable("QV_DEFINITIONS_CHILD_SLOW")));
  Qel::CPtr<IDocumentTemplatesDB> db = workspace->GetDocumentDefinitions();
  // The definitions are collected first and deleted by a single call, which is what makes it one
  // transaction.
  Qel::CArray<Qel::CPtr<IDocumentTemplate>> all;
  for (int i = 0; i < db->GetCount(); ++i) all.Add(db->GetAt(i));
  // Output to a pipe is buffered. Without the flush the parent would not see the word until much
  // later and could not stop the child in time.
  fputs("deleting\n", stdout);
  fflush(stdout);
  db->DeleteTemplates(all);
  fputs("deleted\n", stdout);
  fflush(stdout);
}

TEST(EngineDefinitions, KillingTheProcessWhileDeletingDefinitionsLeavesAllOrNone) {
  CProjectFixture f;
  Qel::CPtr<IDocumentTemplatesDB> db = f.workspace->GetDocumentDefinitions();
  for (const char* name : {"A", "B", "C"}) db->AddNew(name)->GetTemplateNodes()->CreateNode(TNT_Section);
  const QString path = f.workspace->GetPath();
  const qlonglong first = db->GetAt(0)->GetId();
  // Closed here so that the child is the only one working with the file.
  f.workspace->CloseProject();
  QProcess child;
  // The child needs the normal environment to start, so the two variables are added to a copy of
  // it.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QV_DEFINITIONS_CHILD_PROJECT", path);
  env.insert("QV_DEFINITIONS_CHILD_SLOW", QString::number(first));
  child.setProcessEnvironment(env);
  // The child is this same test program, limited by the filter to the one test that deletes.
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=EngineDefinitionsChild.*"});
  QByteArray out;
  while (!out.contains("deleting\n") && child.waitForReadyRead(60000)) out += child.readAllStandardOutput();
  ASSERT_TRUE(out.contains("deleting\n")) << out.toStdString();
  // kill() ends the process without letting it clean up, so the file is left in the middle of the
  // transaction.
  child.kill();
  child.waitForFinished(60000);
  out += child.readAllStandardOutput();
  // If the child got through, the kill proved nothing, and the test fails instead of passing by
  // luck.
  EXPECT_FALSE(out.contains("deleted\n")) << "the child finished before it was killed";
  f.workspace->OpenProject(path);
  const QStringList names = DefinitionNames(f.workspace.Get());
  // Opening the file drops what was not committed. Either result is allowed; a list such as B,C
  // would mean that the deletions were stored one by one. The sections are counted as well, in
  // case a name survived without its contents.
  EXPECT_TRUE(names == (QStringList{"A", "B", "C"}) || names.isEmpty()) << names.join(',').toStdString();
  for (int i = 0; i < f.workspace->GetDocumentDefinitions()->GetCount(); ++i)
    EXPECT_EQ(f.workspace->GetDocumentDefinitions()->GetAt(i)->GetTemplateNodes()->GetCount(), 1);
}

// The statements that made a project file of the first schema.
const char* const FirstSchema =
    "CREATE TABLE qv_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);\n"
    "CREATE TABLE qv_batches (id INTEGER PRIMARY KEY, name TEXT NOT NULL, is_test INTEGER NOT NULL, "
    "position INTEGER NOT NULL);\n"
    "CREATE TABLE qv_documents (id INTEGER PRIMARY KEY, batch_id INTEGER NOT NULL REFERENCES qv_batches(id), "
    "position INTEGER NOT NULL, name TEXT NOT NULL);\n"
    "CREATE INDEX qv_documents_batch ON qv_documents (batch_id, position);\n"
    "CREATE TABLE qv_images (id INTEGER PRIMARY KEY, format TEXT NOT NULL, source_name TEXT NOT NULL, "
    "data BLOB NOT NULL);\n"
    "CREATE TABLE qv_pages (id INTEGER PRIMARY KEY, document_id INTEGER NOT NULL REFERENCES qv_documents(id), "
    "position INTEGER NOT NULL, name TEXT NOT NULL, image_id INTEGER NOT NULL REFERENCES qv_images(id), "
    "frame INTEGER NOT NULL, width INTEGER NOT NULL, height INTEGER NOT NULL);\n"
    "CREATE INDEX qv_pages_document ON qv_pages (document_id, position);\n"
    "CREATE INDEX qv_pages_image ON qv_pages (image_id);\n"
    "CREATE TABLE qv_named (id INTEGER PRIMARY KEY, list INTEGER NOT NULL, name TEXT NOT NULL, "
    "identity TEXT NOT NULL, position INTEGER NOT NULL);\n"
    "INSERT INTO qv_meta VALUES ('format', 'Quorvant project');\n"
    "INSERT INTO qv_meta VALUES ('schema_version', '1');\n"
    "INSERT INTO qv_meta VALUES ('file_version', '589827');\n"
    "INSERT INTO qv_meta VALUES ('project_id', '6c1e4a52-0d7e-4f7b-9a53-2f1f8c3d9e10');\n"
    "INSERT INTO qv_meta VALUES ('name', 'Old');\n"
    "PRAGMA journal_mode=WAL";

// A project of the first schema with a batch of one document and one page, and a definition.
QString MakeFirstSchemaProject(const QString& extra = QString()) {
  const QString folder = QvTest::NewTempDir();
  const QString path = QDir(folder).filePath("Old.qvproj");
  // The QFile serves to hold the name; QImage writes the file itself.
  QFile image(QDir(folder).filePath("page.png"));
  MakeImage(30, 20, 7).save(image.fileName());
  const QByteArray png = ReadBytes(image.fileName());
  Execute(path, FirstSchema);
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "old");
    db.setDatabaseName(path);
    // EXPECT is used because GoogleTest's ASSERT returns without a value and does not compile in a
    // function that returns one.
    EXPECT_TRUE(db.open());
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec("INSERT INTO qv_batches VALUES (1, 'Monday', 0, 1)"));
    EXPECT_TRUE(q.exec("INSERT INTO qv_documents VALUES (1, 1, 1, 'Letter')"));
    // The image goes in through a bound value, since its bytes cannot be written into the text of
    // the statement.
    q.prepare("INSERT INTO qv_images VALUES (1, 'png', 'page.png', ?)");
    q.addBindValue(png);
    EXPECT_TRUE(q.exec());
    // Width and height repeat the 30 by 20 of the image made above, so that the page row and the
    // picture agree.
    EXPECT_TRUE(q.exec("INSERT INTO qv_pages VALUES (1, 1, 1, 'page', 1, 0, 30, 20)"));
    // This list had no definition contents yet, just a name and an identity. The upgrade has to
    // keep the identity.
    EXPECT_TRUE(q.exec("INSERT INTO qv_named VALUES (1, 0, 'Order', 'b6f0c1de-1111-2222-3333-444455556666', 1)"));
    db.close();
  }
  QSqlDatabase::removeDatabase("old");
  // Runs last, so a caller can add to or alter the finished file, for example to put something in
  // the upgrade's way.
  if (!extra.isEmpty()) Execute(path, extra);
  return path;
}

// Reads the version beside the engine. If the row cannot be read the result is empty and matches
// no expected version.
QString StoredSchemaVersion(const QString& path) {
  QString version;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "peek");
    db.setDatabaseName(path);
    // Opened for reading, so that looking at the file cannot change it. The option has to be set
    // before open().
    db.setConnectOptions("QSQLITE_OPEN_READONLY");
    EXPECT_TRUE(db.open());
    QSqlQuery q(db);
    if (q.exec("SELECT value FROM qv_meta WHERE key = 'schema_version'") && q.next()) version = q.value(0).toString();
    db.close();
  }
  QSqlDatabase::removeDatabase("peek");
  return version;
}

TEST(EngineDefinitions, AProjectOfTheFirstSchemaIsUpgradedWithItsBatchesPagesAndDefinitionsIntact) {
  const QString path = MakeFirstSchemaProject();
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->OpenProject(path);
  ASSERT_EQ(workspace->GetBatches()->GetCount(), 1);
  Qel::CPtr<IDocument> document = workspace->GetBatches()->GetAt(0)->GetDocuments()->GetAt(0);
  EXPECT_EQ(document->GetName().Q(), "Letter");
  EXPECT_EQ(document->GetPages()->GetAt(0)->GetImage().convertToFormat(QImage::Format_RGB32), MakeImage(30, 20, 7));
  ASSERT_EQ(workspace->GetDocumentDefinitions()->GetCount(), 1);
  Qel::CPtr<IDocumentTemplate> order = workspace->GetDocumentDefinitions()->GetAt(0);
  EXPECT_EQ(order->GetIdentity().Q(), "b6f0c1de-1111-2222-3333-444455556666");
  // A definition from the old file gets the same starting values as one newly added: no sections,
  // version 1 and an empty form model.
  EXPECT_EQ(Dump(order), "definition Order v1/0/0 disabled=0\nform model 2");
  // Writes to the tables made by the upgrade, to show that they are usable and not merely present.
  order->GetTemplateNodes()->CreateNode(TNT_Section, "Front");
  workspace->CloseProject();
  // Looked up after closing, so it is the version kept in the file, not one held by the open
  // project.
  EXPECT_EQ(StoredSchemaVersion(path), QString::number(CSqliteProjectStore::SchemaVersion));
  workspace->OpenProject(path);
  EXPECT_EQ(workspace->GetDocumentDefinitions()->GetAt(0)->GetTemplateNodes()->GetAt(0)->GetName().Q(), "Front");
  EXPECT_EQ(workspace->GetBatches()->GetAt(0)->GetPageCount(), 1);
}

// Gives the key of the error thrown by the call, or "none" when it returns normally. Exceptions of
// other types pass through to the test.
QString ErrorKeyOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Qel::CError& e) {
    return e.Key().Q();
  }
  return "none";
}

TEST(EngineDefinitions, AnUpgradeThatFailsLeavesTheFileAsItWasAndSaysWhy) {
  // A table in the way of the upgrade's own.
  const QString path = MakeFirstSchemaProject("CREATE TABLE qv_rule_defs (x INTEGER)");
  // Taken after the obstructing table was added and before the first attempt to open, so the
  // comparison covers the failed upgrade alone.
  const QByteArray before = ReadBytes(path);
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  // Stays empty if nothing is thrown, so the check of the message below also fails when opening
  // unexpectedly succeeds.
  QString text;
  try {
    workspace->OpenProject(path);
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key().Q(), "ERR_EN_PROJECT_UPGRADE_FAILED");
    text = e.GetMessageText().Q();
  }
  EXPECT_TRUE(text.contains("qv_rule_defs")) << text.toStdString();
  EXPECT_FALSE(workspace->IsOpen());
  // Compared before StoredSchemaVersion() opens the file again.
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_EQ(StoredSchemaVersion(path), "1");
}

TEST(EngineDefinitions, AFileOfANewerSchemaIsRefusedAndLeftByteIdentical) {
  CProjectFixture f;
  const QString path = f.workspace->GetPath();
  f.workspace->CloseProject();
  // The checkpoint moves the change from the write-ahead log into the main file and empties the
  // log. Otherwise the bytes read next might not contain the new version.
  Execute(path, "UPDATE qv_meta SET value = '99' WHERE key = 'schema_version';\nPRAGMA wal_checkpoint(TRUNCATE)");
  const QByteArray before = ReadBytes(path);
  EXPECT_EQ(ErrorKeyOf([&] { f.workspace->OpenProject(path); }), "ERR_EN_PROJECT_SCHEMA_TOO_NEW");
  EXPECT_FALSE(f.workspace->IsOpen());
  EXPECT_EQ(ReadBytes(path), before);
  // A log file may exist, but nothing may have been written to it; looking at the main file alone
  // would miss that.
  EXPECT_FALSE(QFile::exists(path + "-wal") && QFileInfo(path + "-wal").size() > 0);
}

}  // namespace

namespace {

TEST(EngineDefinitions, AFileOfTheCurrentSchemaThatLostADefinitionTableIsDamaged) {
  CProjectFixture f;
  const QString path = f.workspace->GetPath();
  f.workspace->CloseProject();
  // The version still says the file is current, so the missing table is no reason to upgrade. It
  // has to be reported as damage, and the file stays as it was.
  Execute(path, "DROP TABLE qv_registration_parameters");
  const QByteArray before = ReadBytes(path);
  EXPECT_EQ(ErrorKeyOf([&] { f.workspace->OpenProject(path); }), "ERR_EN_PROJECT_FILE_DAMAGED");
  EXPECT_EQ(ReadBytes(path), before);
}

}  // namespace

namespace {

// Writes an object's reference to memory and reads a new one back. What the tests resolve is
// therefore built from the archived data, not the reference first handed out.
Qel::CPtr<IPersistentReference> ThroughArchive(Qel::IObject* object) {
  Qel::CPtr<IPersistentReference> reference = dynamic_cast<IPersistentObject*>(object)->GetReference();
  Qel::CMemoryFile memory;
  {
    // The writing archive is closed before the memory is rewound and read, so that buffered data
    // has arrived.
    Qel::CArchive out(&memory, Qel::CArchive::store);
    out.WriteObject(reference.Get());
    out.Close();
  }
  memory.SeekToBegin();
  Qel::CArchive in(&memory, Qel::CArchive::load);
  return Qel::CheckedCast<IPersistentReference>(in.ReadObject());
}

TEST(EngineDefinitions, ReferencesToFieldsBlocksAndPagesSurviveAnArchiveAndResolveInTheirDefinitionOnly) {
  CDefinitionFixture f;
  // A second definition in the same project, to show that a reference does not resolve in the
  // wrong one.
  Qel::CPtr<IDocumentTemplate> other = f.workspace->GetDocumentDefinitions()->AddNew("Other");
  Qel::CPtr<ITemplateNode> field = f.definition->GetTemplateNodes()->FindByName("Field6");
  Qel::CPtr<IPageTemplate> page = SectionAt(f.definition, 1)->GetPageTemplates()->GetAt(1);
  Qel::CPtr<ITemplateBlock> block = page->GetBlocks()->GetAt(2);
  Qel::CPtr<IPersistentReference> toField = ThroughArchive(field.Get());
  Qel::CPtr<IPersistentReference> toPage = ThroughArchive(page.Get());
  Qel::CPtr<IPersistentReference> toBlock = ThroughArchive(block.Get());
  Qel::CPtr<IPersistentReference> toSection = ThroughArchive(SectionAt(f.definition, 2));
  EXPECT_EQ(toField->GetKind(), PK_TemplateNode);
  EXPECT_EQ(toBlock->GetKind(), PK_TemplateBlock);
  EXPECT_EQ(toPage->GetKind(), PK_PageTemplate);
  // Resolving gives the object already in use, not a copy. Both sides are cast to IObject so that
  // the pointers can be compared.
  EXPECT_EQ(toField->ResolveIn(f.definition.Get()).Get(), static_cast<Qel::IObject*>(field.Get()));
  EXPECT_EQ(toPage->ResolveIn(f.definition.Get()).Get(), static_cast<Qel::IObject*>(page.Get()));
  // Here the workspace is passed in place of a definition, so the reference has to find its
  // definition as well.
  EXPECT_EQ(toBlock->Resolve(f.workspace.Get()).Get(), static_cast<Qel::IObject*>(block.Get()));
  EXPECT_TRUE(toField->ResolveIn(other.Get()).IsNull());

  // After reopening, the references find the new objects of the same rows; deleted parts are not found.
  f.Reopen();
  // The reference was made before closing and contains no pointer into the old session, so it
  // still leads to the section Part3.
  Qel::CPtr<Qel::IObject> section = toSection->ResolveIn(f.definition.Get());
  ASSERT_TRUE(dynamic_cast<ISectionTemplate*>(section.Get()));
  EXPECT_EQ(dynamic_cast<ISectionTemplate*>(section.Get())->GetName().Q(), "Part3");
  EXPECT_EQ(dynamic_cast<ITemplateNode*>(toField->Resolve(f.workspace.Get()).Get())->GetName().Q(), "Field6");
  // A reference to a deleted field gives null instead of the deleted object, and works again once
  // undo has brought the field back.
  f.definition->GetTemplateNodes()->DeleteNodes({f.definition->GetTemplateNodes()->FindByName("Field6")});
  EXPECT_TRUE(toField->ResolveIn(f.definition.Get()).IsNull());
  f.definition->GetUndoStack()->Undo();
  EXPECT_EQ(toField->ResolveIn(f.definition.Get()).Get(),
            static_cast<Qel::IObject*>(f.definition->GetTemplateNodes()->FindByName("Field6").Get()));
}

}  // namespace

namespace {

TEST(EngineDefinitions, AFontChangeOfAFormControlIsStoredAndUndone) {
  CDefinitionFixture f;
  const QString original = Dump(f.definition);
  Qel::CPtr<IFormControl> form = f.definition->GetFormLayouts()->GetSectionForm(SectionAt(f.definition, 0));
  // The font is reached through the control's style, two objects below the control, and the change
  // must still become an undo step of the definition.
  form->GetChildControls()->GetAt(0)->GetStyle()->GetCaptionFont()->SetFaceName("Mono");
  const QString changed = Dump(f.definition);
  EXPECT_NE(changed, original);
  f.definition->GetUndoStack()->Undo();
  EXPECT_EQ(Dump(f.definition), original);
  // Reopened after redo, so the comparison shows that redo has written the font to the file.
  f.definition->GetUndoStack()->Redo();
  f.Reopen();
  EXPECT_EQ(Dump(f.definition), changed);
}

}  // namespace

TEST(EngineDefinitions, AColumnFieldExcludedFromMatchingStaysSoAfterReopeningAndUndoes) {
  CDefinitionFixture f;
  Qel::CPtr<ITemplateNode> amount = f.definition->GetTemplateNodes()->FindByName("Amount");
  // A field starts out not excluded, so the later checks really show the effect of the setting.
  EXPECT_FALSE(IsTemplateNodeExcluded(amount.Get()));
  SetTemplateNodeExcluded(amount.Get(), true);
  EXPECT_TRUE(IsTemplateNodeExcluded(amount.Get()));
  ASSERT_TRUE(f.definition->GetUndoStack()->CanUndo());
  f.definition->GetUndoStack()->Undo();
  EXPECT_FALSE(IsTemplateNodeExcluded(amount.Get()));
  // Set again because the undo before took it back, and it is the set state that has to survive
  // reopening.
  SetTemplateNodeExcluded(amount.Get(), true);
  f.Reopen();
  EXPECT_TRUE(IsTemplateNodeExcluded(f.definition->GetTemplateNodes()->FindByName("Amount").Get()));
  // The neighbouring column shows that the setting belongs to one field and not to the whole
  // table.
  EXPECT_FALSE(IsTemplateNodeExcluded(f.definition->GetTemplateNodes()->FindByName("Article").Get()));
}

}  // namespace QV_FILE_NS

namespace QV_FILE_NS {
namespace {

// How many stored controls of the project file name the field (its own or its caption's), read beside the open
// project as another reader would.
int StoredControlsOf(const QString& path, int64_t field) {
  // Stays -1 when the query fails, which no expectation takes for "no controls".
  int count = -1;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "form-controls-read");
    db.setDatabaseName(path);
    EXPECT_TRUE(db.open());
    QSqlQuery q(db);
    // The low 30 bits of a key hold the field's id, the top two bits say what kind of key it is.
    // For a field with id 12 both the key 12 and its caption key reduce to 12, giving a count of
    // 2. Keys with both top bits set are skipped, since they name no field.
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM qv_form_controls WHERE (control_key & 1073741823) = %1 "
                                      "AND (control_key & -1073741824) <> -1073741824")
                           .arg(field)));
    if (q.next()) count = q.value(0).toInt();
    // The query is ended and the connection closed so that this reader does not hold the file
    // while the open project goes on writing.
    q.finish();
    db.close();
  }
  QSqlDatabase::removeDatabase("form-controls-read");
  return count;
}

// Takes one statement and runs it as it stands, unlike Execute(), which splits its text. The
// project should be closed, since the engine does not learn of rows changed this way.
void ExecSql(const QString& path, const QString& sql) {
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "form-controls-poke");
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    db.close();
  }
  QSqlDatabase::removeDatabase("form-controls-poke");
}

// On the first section's form: Field1 with its caption, and a group Address (a sub-form) holding Street with its
// caption.
struct CFormFieldsFixture : CDefinitionFixture {
  // The base fixture has already built its definition; the nodes and controls here are added to
  // it. The captions are separate controls placed directly above their fields.
  CFormFieldsFixture() {
    field1 = definition->GetTemplateNodes()->FindByName("Field1");
    address = SectionAt(definition, 0)->GetChildNodes()->CreateNode(TNT_Group, "Address");
    street = address->GetChildNodes()->CreateNode(TNT_Text, "Street");
    Qel::CPtr<IFormControls> controls = Form()->GetChildControls();
    controls->AddControl(FCK_Text, Qel::CRect(0, 200, 100, 220), Key(field1));
    controls->AddControl(FCK_StaticText, Qel::CRect(0, 190, 100, 199), Caption(field1));
    // Street's controls go into the sub-form's own collection, so that deleting Address has to
    // reach controls one level down.
    Qel::CPtr<IFormControls> group =
        controls->AddControl(FCK_SubForm, Qel::CRect(0, 230, 200, 300), Key(address))->GetChildControls();
    group->AddControl(FCK_Text, Qel::CRect(5, 240, 100, 260), Key(street));
    group->AddControl(FCK_StaticText, Qel::CRect(5, 231, 100, 239), Caption(street));
    // The base fixture cleared the stack before these additions, so it has to be done again.
    definition->GetUndoStack()->Clear();
  }
  // Goes through the definition each time, so it finds the current form after definition has been
  // replaced on reopening.
  Qel::CPtr<IFormControl> Form() { return definition->GetFormLayouts()->GetSectionForm(SectionAt(definition, 0)); }
  Qel::CPtr<IFormControl> Find(int32_t key) { return Form()->GetChildControls()->FindByKey(key); }
  // The key has room for 30 bits of id; this fits the small ids of a test project.
  static int32_t Key(const Qel::CPtr<ITemplateNode>& node) { return int32_t(node->GetId()); }
  static int32_t Caption(const Qel::CPtr<ITemplateNode>& node) {
    // The bit is set on an unsigned number and converted afterwards, as it is one of the top bits
    // of the 32.
    return int32_t(uint32_t(node->GetId()) | FormKeyCaptionBit);
  }
  // These belong to the session they were made in. Tests read the ids before closing and use those
  // afterwards.
  Qel::CPtr<ITemplateNode> field1, address, street;
};

}  // namespace

TEST(EngineDefinitionForms, DeletingAFieldTakesItsControlsAlongInOneStepThatUndoBringsBack) {
  CFormFieldsFixture f;
  const QString path = f.workspace->GetPath();
  // Taken first, because the ids are needed to look for controls after the fields themselves are
  // deleted.
  const int64_t field1 = f.field1->GetId(), address = f.address->GetId(), street = f.street->GetId();
  // The control and its caption make two rows. The starting count matters, as a 0 later would
  // otherwise prove nothing.
  ASSERT_EQ(StoredControlsOf(path, field1), 2);
  ASSERT_EQ(StoredControlsOf(path, street), 2);
  const QString before = Dump(f.definition);
  Qel::CPtr<IUndoStack> undo = f.definition->GetUndoStack();

  // A field and a group with what it holds: their controls leave the form and the file with them.
  f.definition->GetTemplateNodes()->DeleteNodes({f.field1});
  // Street is not named here. It goes as a child of the group, and its two controls go with the
  // sub-form.
  f.definition->GetTemplateNodes()->DeleteNodes({f.address});
  EXPECT_FALSE(f.Find(int32_t(field1)));
  EXPECT_FALSE(f.Find(int32_t(uint32_t(field1) | FormKeyCaptionBit)));
  EXPECT_FALSE(f.Find(int32_t(address)));
  // The file is read through a second connection, so the rows are really gone and not just hidden
  // in the open form.
  for (int64_t id : {field1, address, street}) EXPECT_EQ(StoredControlsOf(path, id), 0) << id;
  EXPECT_TRUE(f.Find(5)) << "other controls stay";

  // Each deletion is one step; undone, everything is back in the form and in the file.
  undo->Undo();
  // The last deletion comes back first: Address with Street inside it, while Field1 is still
  // missing until the second undo.
  ASSERT_TRUE(f.Find(int32_t(address)));
  EXPECT_TRUE(f.Find(int32_t(address))->GetChildControls()->FindByKey(int32_t(street)));
  EXPECT_EQ(StoredControlsOf(path, street), 2);
  EXPECT_FALSE(f.Find(int32_t(field1)));
  undo->Undo();
  // Two deletions, two steps. Anything left on the stack would mean that the controls were removed
  // in a step of their own.
  EXPECT_FALSE(undo->CanUndo());
  EXPECT_EQ(Dump(f.definition), before);
  EXPECT_EQ(StoredControlsOf(path, field1), 2);
  // No control was left without its field on the way through deletion and undo.
  EXPECT_TRUE(GetDefinitionRepairs(f.definition.Get()).IsEmpty());

  // One redo repeats the first deletion only, so after reopening Field1 is gone and Address is
  // still there.
  undo->Redo();
  EXPECT_FALSE(f.Find(int32_t(field1)));
  EXPECT_EQ(StoredControlsOf(path, field1), 0);
  f.Reopen();
  EXPECT_TRUE(GetDefinitionRepairs(f.definition.Get()).IsEmpty());
  EXPECT_FALSE(f.Find(int32_t(field1)));
  EXPECT_TRUE(f.Find(int32_t(address)));
}

TEST(EngineDefinitionForms, AStoredControlWhoseFieldIsGoneIsLeftOutNamedAndGoesWithTheNextChangeOfAForm) {
  CFormFieldsFixture f;
  const QString path = f.workspace->GetPath();
  const int64_t field1 = f.field1->GetId(), address = f.address->GetId(), street = f.street->GetId();
  // Kept to show at the end that the dropped controls really are missing from the definition.
  const QString intact = Dump(f.definition);
  f.workspace->CloseProject();
  // By hand: Field1's control and caption, and the group's sub-form, name fields no definition has.
  ExecSql(path, QStringLiteral("UPDATE qv_form_controls SET control_key = (control_key & -1073741824) | 999999 "
                               "WHERE (control_key & 1073741823) = %1 AND (control_key & -1073741824) <> -1073741824")
                    .arg(field1));
  // Address has no caption, so its key is compared as a whole. The statement before it changed the
  // low 30 bits alone, so that Field1's control became 999999 and its caption kept its caption
  // bit.
  ExecSql(path, QStringLiteral("UPDATE qv_form_controls SET control_key = 999998 WHERE control_key = %1").arg(address));
  f.workspace->OpenProject(path);
  f.definition = f.workspace->GetDocumentDefinitions()->GetAt(0);

  EXPECT_FALSE(f.Find(999999));
  EXPECT_FALSE(f.Find(int32_t(999999u | FormKeyCaptionBit)));
  EXPECT_FALSE(f.Find(999998)) << "the sub-form, with Street inside it";
  EXPECT_TRUE(f.Find(5)) << "the sound controls are there";
  const Qel::CArray<Qel::CUnicodeString> repairs = GetDefinitionRepairs(f.definition.Get());
  // One message each for the control, the caption and the sub-form. Street's controls lie inside
  // the sub-form and are not listed separately.
  ASSERT_EQ(repairs.size(), 3u);
  for (const Qel::CUnicodeString& repair : repairs) {
    // The message names the section whose form it concerns and the missing field's number, by
    // which the row can be found.
    EXPECT_TRUE(repair.Q().contains("\"Part1\"")) << repair.Q().toStdString();
    EXPECT_TRUE(repair.Q().contains("999999") || repair.Q().contains("999998")) << repair.Q().toStdString();
  }
  // The check of a definition has to pass on the same messages as warnings, word for word.
  const CDefinitionCheckResult check = CheckDocumentTemplate(f.definition.Get());
  for (const Qel::CUnicodeString& repair : repairs)
    EXPECT_NE(std::find(check.warnings.begin(), check.warnings.end(), repair), check.warnings.end())
        << "the check names it: " << repair.Q().toStdString();

  // A change that would leave another control without its field is refused whole.
  try {
    // No node has the id 999997. Adding the control must throw, and neither the form nor the undo
    // stack may keep a trace of it.
    f.Form()->GetChildControls()->AddControl(FCK_Text, Qel::CRect(0, 500, 50, 520), 999997);
    ADD_FAILURE() << "a control of a field that does not exist was stored";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key(), "ERR_EN_FORM_CONTROL_WITHOUT_FIELD");
  }
  EXPECT_FALSE(f.Find(999997));
  EXPECT_FALSE(f.definition->GetUndoStack()->CanUndo());

  // The next change of a form takes the left-out rows out of the file; its undo does not bring them back.
  f.Find(5)->SetRect(Qel::CRect(1, 1, 101, 21));
  // Street still exists as a field, but its controls were inside the sub-form that was left out,
  // so their rows go too.
  for (int64_t id : {int64_t(999999), int64_t(999998), street}) EXPECT_EQ(StoredControlsOf(path, id), 0) << id;
  // This takes back the new position of control 5. The rows cleared out along with it are not part
  // of the step.
  f.definition->GetUndoStack()->Undo();
  for (int64_t id : {int64_t(999999), int64_t(999998)}) EXPECT_EQ(StoredControlsOf(path, id), 0) << id;
  f.Reopen();
  // With the stray rows gone the next opening finds nothing to leave out, so the messages do not
  // return.
  EXPECT_TRUE(GetDefinitionRepairs(f.definition.Get()).IsEmpty());
  // The definition is sound again but not what it was: Field1's controls and the Address group are
  // no longer on the form.
  EXPECT_NE(Dump(f.definition), intact);
  EXPECT_TRUE(f.Find(5));
}

}  // namespace QV_FILE_NS
