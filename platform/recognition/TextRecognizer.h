#pragma once
// One Tesseract recogniser. It is not thread-safe: each worker thread owns one (see CRecognitionPool).

#include "RecognitionTypes.h"

#include <QImage>
#include <QStringList>
#include <memory>

class QTemporaryDir;

namespace tesseract {
class TessBaseAPI;
}

namespace Recognition {

// Where Tesseract's data is, whether its own (OpenMP) threads may run.
struct CTextRecognizerOptions {
  // Empty: the installed data (TESSDATA_PREFIX first).
  QString tessdataFolder;
  // Tesseract spreads each line over OpenMP threads; with one recogniser per core that oversubscribes every
  // core many times over, so it stays off unless this asks otherwise (to measure what it costs).
  bool tesseractThreads = false;
};

class CTextRecognizer {
public:
  explicit CTextRecognizer(CTextRecognizerOptions options = {});
  ~CTextRecognizer();
  CTextRecognizer(const CTextRecognizer&) = delete;
  CTextRecognizer& operator=(const CTextRecognizer&) = delete;

  // Reads the text of `box` (page pixels) on `page`. `languages` are Windows language identifiers; a language
  // whose recognition data is not installed is a user error naming it. Characters whose confidence is below
  // `confidenceThreshold` (0 to 100) are uncertain.
  CTextResult Recognize(const QImage& page, const QRect& box, ETextLayout layout,
                        const std::vector<uint16_t>& languages, int confidenceThreshold);
  // The same for a whole image, a block already cut out (character rectangles are in its pixels).
  CTextResult Recognize(const QImage& block, ETextLayout layout, const std::vector<uint16_t>& languages,
                        int confidenceThreshold);

  // Every word found anywhere on `image` (already at the resolution wanted), with its place in that image.
  std::vector<CWord> ReadWords(const QImage& image, const std::vector<uint16_t>& languages);

  // Words that the next readings prefer (a field's user dictionary); empty for none. Changing them loads the
  // languages again, so readers keep fields with the same words together where they can.
  void SetUserWords(const QStringList& words);
  // The only characters the next readings may give (empty: any); kept until changed.
  void SetCharacterSet(const QString& allowed) { m_allowed = allowed; }

  // The word list Tesseract was loaded with, as Tesseract itself reports it (empty for none).
  QString LoadedUserWordsFile() const;

  // The Tesseract language string ("eng+deu") for those of the identifiers whose data is installed; `missing` (when
  // given) gets the others. None installed is a user error naming the first.
  static QString LanguageCodes(const std::vector<uint16_t>& languages, const QString& tessdataFolder,
                               std::vector<uint16_t>* missing = nullptr);

private:
  void Prepare(const std::vector<uint16_t>& languages);

  CTextRecognizerOptions m_options;
  std::unique_ptr<tesseract::TessBaseAPI> m_api;
  QString m_loadedLanguages;
  // Languages of the last Prepare whose data is not installed: what is read without them is in doubt.
  std::vector<uint16_t> m_missingLanguages;
  QStringList m_userWords;
  QStringList m_loadedUserWords;
  QString m_allowed;
  std::unique_ptr<QTemporaryDir> m_wordsFolder;
};

// Marks uncertain (below `confidenceThreshold`) every character the content does not allow.
void MarkAgainstContent(CTextResult& result, ETextContent content, int confidenceThreshold);

// Gives the letters of the text, its characters and their alternatives in the case asked for. Only letters whose
// other case is one character change, so every character keeps its place in the text.
void ApplyLetterCase(CTextResult& result, ELetterCase letterCase);

// The page as 8-bit grey, the form every reader here works on.
QImage GreyImage(const QImage& image);
// The horizontal resolution of an image in dots per inch; 300 when it does not say.
int ImageDpi(const QImage& image);
// The vertical one; the horizontal one when it does not say.
int ImageDpiY(const QImage& image);

}  // namespace Recognition
