#pragma once
// Definitions made of the test forms in a real project.

#include "EngineObjects.h"
#include "RecognitionTestForms.h"

#include <QString>
#include <vector>

namespace QvTest {

// Writes the image as a PNG file in the folder and gives its path.
QString SavePng(const QString& folder, const QString& name, const QImage& image);
// The definition's first section, made when it has none.
FormsController::ISectionTemplate* FirstSection(FormsController::IDocumentTemplate* definition);
// Adds the form drawn at 300 dpi as a page template of the section, with one field per block of the form (named
// `name` and a number); the fields' ids go to `fields` in the order of FormBlocks.
Qel::CPtr<FormsController::IPageTemplate> AddFormPage(FormsController::ISectionTemplate* section, const QString& folder,
                                                      const QString& name, const CForm& form,
                                                      std::vector<int64_t>* fields);

}  // namespace QvTest
