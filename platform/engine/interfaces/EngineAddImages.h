#pragma once
// Adding image files to a batch with the options of one import: how the files' pages are grouped into documents
// and how each page is loaded.

#include "EngineObjects.h"

namespace FormsController {

// IBatch::AddImageFiles with the options: one page per image of a file, appended to the batch as documents (or, with
// a target document, pages appended to it). The grouping options say which documents: one per file (also when none
// are given), one per page, or separated at separator pages (refused with ERR_EN_SEPARATION_NOT_AVAILABLE before any
// file is read when nothing to tell separator pages by is registered); the loading options turn every page. The
// options are read once, before the first file. Unreadable files are reported and skipped. UI thread.
void AddImageFiles(IBatch& batch, const Qel::CArray<Qel::CUnicodeString>& files,
                   Qel::CArray<Qel::CPtr<IPage>>* addedPages, IBatchProcessCallback* progress,
                   IDocument* targetDocument, const IImageGroupingOptions* grouping,
                   const IImageLoadingOptions* loading);
// The same on a worker thread (IBatch::StartAddImageFiles).
Qel::CPtr<IBackgroundTask> StartAddImageFiles(IBatch& batch, const Qel::CArray<Qel::CUnicodeString>& files,
                                              IDocument* targetDocument, const IImageGroupingOptions* grouping,
                                              const IImageLoadingOptions* loading);

}  // namespace FormsController
