#include "RecognitionTestProject.h"

#include <QDir>
#include <gtest/gtest.h>

namespace QvTest {

using namespace FormsController;
using Recognition::CBlockRequest;
using Recognition::EBlockKind;

QString SavePng(const QString& folder, const QString& name, const QImage& image) {
  const QString path = QDir(folder).filePath(name);
  // Quality 80 is zlib's fastest level: every test writes its pages anew, and at the default level writing them took
  // a fifth of the tests' time.
  EXPECT_TRUE(image.save(path, "png", 80));
  return path;
}

ISectionTemplate* FirstSection(IDocumentTemplate* definition) {
  Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
  Qel::CPtr<ITemplateNode> node = nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section, "Page");
  // The definition keeps its sections: the pointer outlives the reference.
  return dynamic_cast<ISectionTemplate*>(node.Get());
}

Qel::CPtr<IPageTemplate> AddFormPage(ISectionTemplate* section, const QString& folder, const QString& name,
                                     const CForm& form, std::vector<int64_t>* fields) {
  Qel::CPtr<IPageTemplate> page =
      section->GetPageTemplates()->AddNew(SavePng(folder, name + ".png", DrawPage(form, nullptr, {300, {}, 0})));
  int n = 0;
  for (const CBlockRequest& block : FormBlocks(form, 300)) {
    const int type = block.kind == EBlockKind::Checkmark ? TNT_Checkmark
                     : block.kind == EBlockKind::Barcode ? TNT_Barcode
                                                         : TNT_Text;
    const int64_t id =
        page->GetBlocks()
            ->CreateField(type, {Qel::CRect(block.rect.toAlignedRect())}, QStringLiteral("%1%2").arg(name).arg(++n))
            ->GetTemplateNode()
            ->GetId();
    if (fields) fields->push_back(id);
  }
  return page;
}

}  // namespace QvTest
