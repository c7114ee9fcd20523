#pragma once
// Choosing image files to add to a batch, with how they are to come in: into the current document or as new
// documents, separated into documents how, and turned how. The options chosen for a batch type are offered again
// the next time images are added to a batch of that type in this run; the document choice is kept across runs.

#include "EngineImportOptions.h"
#include "WexDefs.h"

#include <QStringList>

namespace FormsController {
class IProject;
}

// 0: the images go into the current document; 1: they make new documents.
enum TAddImagesDocumentChoice { AIC_CurrentDocument = 0, AIC_NewDocuments = 1 };

// The document choice from "Shell\Options\Import" "AddToCurrentDocument"; the batch type's options (of the
// project's own batch type for id 0; without a project, fresh ones: a document per file, no turn), or, when they
// were last saved for this batch type in this run, the saved ones.
void LoadImageImportOptions(int& choice, Qel::CPtr<FormsController::IImageGroupingOptions>& grouping,
                            Qel::CPtr<FormsController::IImageLoadingOptions>& loading, int64_t batchType,
                            FormsController::IProject* project = nullptr);
// Keeps the choice and both options, remembering the batch type they were made for. A failure to write them is
// dropped: the next dialog offers what it finds.
void SaveImageImportOptions(int choice, const FormsController::IImageGroupingOptions& grouping,
                            const FormsController::IImageLoadingOptions& loading, int64_t batchType);
// The batch type's options changed: what was saved for it is no longer offered.
void ResetSavedImportOptionsOwner(int64_t batchType);

// The preprocessing of one import: the separation into documents (off while the images go into the current
// document) and the turn of the pages. Works on copies; OK copies them back.
class CImagePreprocessingDialog {
public:
  CImagePreprocessingDialog(FormsController::IImageLoadingOptions& loading,
                            FormsController::IImageGroupingOptions& grouping, bool separationEnabled);
  // IDOK when the options were taken, IDCANCEL otherwise.
  int DoModal(QWidget* parent);

private:
  FormsController::IImageLoadingOptions& m_loading;
  FormsController::IImageGroupingOptions& m_grouping;
  bool m_separationEnabled;
};

// The image file dialog of Add Images with its pane: the document choice (only when there is a current document)
// and the preprocessing button. The dialog holds copies of the options it was given.
class COpenImageForAddingToBatchDialog {
public:
  COpenImageForAddingToBatchDialog(int choice, const FormsController::IImageGroupingOptions* grouping,
                                   const FormsController::IImageLoadingOptions* loading, bool canAddToCurrentDocument,
                                   Wex::HWND parent);
  // IDOK with files chosen; the folder they came from is the start folder of the next dialog.
  int DoModal();
  QStringList GetSelectedFiles() const { return m_files; }
  int GetDocumentChoice() const { return m_choice; }
  Qel::CPtr<FormsController::IImageGroupingOptions> GetGroupingOptions() const { return m_grouping; }
  Qel::CPtr<FormsController::IImageLoadingOptions> GetLoadingOptions() const { return m_loading; }

  // Object names of the pane's controls, for whoever drives the dialog from outside.
  static constexpr const char* CurrentDocumentRadio = "addToCurrentDocument";
  static constexpr const char* NewDocumentsRadio = "addAsNewDocuments";
  static constexpr const char* PreprocessingButton = "imagePreprocessing";

private:
  QWidget* MakePane(QWidget* dialog);

  int m_choice;
  Qel::CPtr<FormsController::IImageGroupingOptions> m_grouping;
  Qel::CPtr<FormsController::IImageLoadingOptions> m_loading;
  bool m_canAddToCurrentDocument;
  Wex::HWND m_parent;
  QStringList m_files;
};
