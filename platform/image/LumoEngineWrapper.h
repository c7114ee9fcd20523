#pragma once
// The engine's batch wrapper ("LumoEngineWrapper"): collects image files in a working folder and writes
// them into one multi-page file.

#include "QelContainers.h"
#include "QelObject.h"

namespace LumoEngineWrapper {

enum TSaveImagesOption { SIO_PdfA = 1 };

class ILumoBatchWrapper : public virtual Qel::IObject {
public:
  // Starts work in an existing folder, which the wrapper owns from now on and removes on Close.
  virtual void Open(const Qel::CUnicodeString& folder) = 0;
  virtual void Close() = 0;
  // flags 0: the files are moved into the working folder; their pages follow those added before, in order.
  virtual void AddImageFiles(const Qel::CArray<Qel::CUnicodeString>& files, int flags) = 0;
  // Writes every page added so far, in order, into one file. format is the save dialog's saving key of a
  // multi-page variant (15 to 32 TIFF, 33 PDF); colorMode 2 writes each page in the colour type the variant
  // needs (PDF: the page's own); quality (1 to 100) is the JPEG quality where the variant compresses with it.
  // flags must be 0; options 0, or SIO_PdfA for a PDF written as PDF/A-1b.
  virtual void SaveImages(const Qel::CUnicodeString& path, int flags, int format, int colorMode, int options,
                          int quality) = 0;
  // Whether the installed recognition reads the language of the internal name ("English" for English
  // (United States), otherwise the language library's names such as "GermanStandard"); unknown names are not.
  // The recognition stands above the image library: the answer is the one SetLanguageAvailability was given.
  virtual bool IsLanguageAvailable(const Qel::CUnicodeString& name) const = 0;
};

// Who answers IsLanguageAvailable: the engine, which knows the installed recognition data, sets it when its classes
// are registered. A wrapper asked before that raises an internal error rather than answer "not available".
using TLanguageAvailability = bool (*)(const Qel::CUnicodeString& name);
void SetLanguageAvailability(TLanguageAvailability answer);

class CLumoBatchWrapper : public ILumoBatchWrapper {
public:
  ~CLumoBatchWrapper() override;
  Qel::CUnicodeString GetClassName() const override { return "LumoEngineWrapper"; }
  void Open(const Qel::CUnicodeString& folder) override;
  void Close() override;
  void AddImageFiles(const Qel::CArray<Qel::CUnicodeString>& files, int flags) override;
  void SaveImages(const Qel::CUnicodeString& path, int flags, int format, int colorMode, int options,
                  int quality) override;
  bool IsLanguageAvailable(const Qel::CUnicodeString& name) const override;

private:
  Qel::CUnicodeString m_folder;
  Qel::CArray<Qel::CUnicodeString> m_files;
  bool m_open = false;
};

}  // namespace LumoEngineWrapper
