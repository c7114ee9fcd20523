#pragma once
// Definitions made of the test forms in a real project.

#include "EngineObjects.h"
#include "RecognitionTestForms.h"

#include <QString>
#include <functional>
#include <vector>

namespace QvTest {

// Writes the image as a PNG file in the folder and gives its path.
QString SavePng(const QString& folder, const QString& name, const QImage& image);
// Writes what draw() draws as a PNG file in the folder and gives its path, drawing it only the first time the key is
// asked for in the process and copying that file from then on. Drawing an A4 page at 300 dpi and writing it took most
// of a recognition fixture's time, and a fixture draws the same pages for each of its tests.
QString SaveDrawn(const QString& folder, const QString& name, const QByteArray& key,
                  const std::function<QImage()>& draw);
// Writes the page drawn so (a blank page when form is null), in the given format, as a PNG file in the folder and
// gives its path: what SavePng(folder, name, DrawPage(...).convertToFormat(format)) writes, through SaveDrawn.
QString SavePage(const QString& folder, const QString& name, const CForm* form, const CFilling* filling,
                 const CPlacement& placement, QImage::Format format = QImage::Format_RGB32);
// The definition's first section, made when it has none.
FormsController::ISectionTemplate* FirstSection(FormsController::IDocumentTemplate* definition);
// Adds the form drawn at 300 dpi as a page template of the section, with one field per block of the form (named
// `name` and a number); the fields' ids go to `fields` in the order of FormBlocks.
Qel::CPtr<FormsController::IPageTemplate> AddFormPage(FormsController::ISectionTemplate* section, const QString& folder,
                                                      const QString& name, const CForm& form,
                                                      std::vector<int64_t>* fields);

}  // namespace QvTest
