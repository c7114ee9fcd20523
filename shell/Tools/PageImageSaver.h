#pragma once
// Writes the images of several engine pages into one multi-page file through the engine's batch wrapper.

#include "EngineObjects.h"
#include "LumoEngineWrapper.h"

class CPageImageSaver {
public:
  CPageImageSaver();
  ~CPageImageSaver();
  CPageImageSaver(const CPageImageSaver&) = delete;
  CPageImageSaver& operator=(const CPageImageSaver&) = delete;

  void AddPage(const Qel::CPtr<FormsController::IPage>& page);
  // An image as its stored bytes and their format ("png", "tiff", ...), as a page template keeps it.
  void AddImage(const QByteArray& data, const Qel::CUnicodeString& format);
  // pdfA (PDF only): the file is written as PDF/A-1b.
  void SaveToFile(const Qel::CUnicodeString& path, int imageFormat, bool pdfA = false);

private:
  Qel::CPtr<LumoEngineWrapper::ILumoBatchWrapper> m_wrapper;
};
