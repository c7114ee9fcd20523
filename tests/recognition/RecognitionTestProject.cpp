/*
 * Turns the test forms into PNG pages on disk and into page templates with a field per block.
 * AddFormPage gets its page image from SavePage, which describes the drawing as a byte key and
 * hands the key and a drawing function to SaveDrawn. SaveDrawn remembers a kept file for each key
 * and copies it to the folder asked for, so a drawing runs again only when its kept file has gone.
 * The key therefore has to cover whatever the drawing reads, or two different pages would share
 * one file.
 */
#include "RecognitionTestProject.h"

#include "TestSupport.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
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

namespace {

// Everything a drawing depends on.
QByteArray PageKey(const CForm* form, const CFilling* filling, const CPlacement& placement, QImage::Format format) {
  QByteArray key;
  QDataStream out(&key, QIODevice::WriteOnly);
  out << int(format) << placement.dpi << placement.shiftMm << placement.rotationDegrees << placement.valueLetterSpacing;
  // Written even when there is no form, so that a blank page and a form without content get
  // different keys.
  out << (form != nullptr);
  if (form) {
    // Each list goes in behind its length, so an entry at the end of one list cannot be read as
    // the start of the next. A member of the form that begins to affect the drawing has to be
    // added here too.
    out << form->title << qsizetype(form->fields.size());
    for (const CFormField& field : form->fields) out << field.label << field.box << int(field.layout);
    out << qsizetype(form->checkboxes.size());
    for (const CFormCheckbox& box : form->checkboxes) out << box.label << box.corner;
    out << qsizetype(form->barcodes.size());
    for (const CFormBarcode& barcode : form->barcodes) out << barcode.type << barcode.box;
  }
  out << (filling != nullptr);
  if (filling) {
    out << qsizetype(filling->values.size());
    for (const QString& value : filling->values) out << value;
    out << qsizetype(filling->checks.size());
    for (ECheckDrawing check : filling->checks) out << int(check);
    out << qsizetype(filling->barcodes.size());
    for (const QString& barcode : filling->barcodes) out << barcode;
  }
  return key;
}

}  // namespace

QString SaveDrawn(const QString& folder, const QString& name, const QByteArray& key,
                  const std::function<QImage()>& draw) {
  static QHash<QByteArray, QString> drawn;
  static const QString kept = NewTempDir();
  // For a new key this inserts an empty path, so drawn.size() below already counts it and the
  // first file is 1.png. The reference is held while draw() runs, so draw() must not call
  // SaveDrawn: an insertion may move the table's entries.
  QString& file = drawn[key];
  if (file.isEmpty() || !QFileInfo::exists(file))
    file = SavePng(kept, QStringLiteral("%1.png").arg(drawn.size()), draw());
  const QString path = QDir(folder).filePath(name);
  // As SavePng, which writes over a file of the name.
  QFile::remove(path);
  EXPECT_TRUE(QFile::copy(file, path)) << path.toStdString();
  return path;
}

QString SavePage(const QString& folder, const QString& name, const CForm* form, const CFilling* filling,
                 const CPlacement& placement, QImage::Format format) {
  // The prefix keeps page keys apart from those of other callers. Capturing by reference is enough
  // because SaveDrawn calls the function before it returns, if at all.
  return SaveDrawn(folder, name, "page" + PageKey(form, filling, placement, format), [&] {
    QImage page = form ? DrawPage(*form, filling, placement) : BlankPage(placement.dpi);
    return page.format() == format ? page : page.convertToFormat(format);
  });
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
      section->GetPageTemplates()->AddNew(SavePage(folder, name + ".png", &form, nullptr, {300, {}, 0}));
  int n = 0;
  // Asked for at 300 dpi like the page above, so that the rectangles are in the pixels of that
  // image.
  for (const CBlockRequest& block : FormBlocks(form, 300)) {
    const int type = block.kind == EBlockKind::Checkmark ? TNT_Checkmark
                     : block.kind == EBlockKind::Barcode ? TNT_Barcode
                                                         : TNT_Text;
    // toAlignedRect rounds outwards, so no part of the block is cut off. The number runs on across
    // the kinds: "note" gives note1, note2 and so on.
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
