#pragma once
// Telling what a page is: a page template's fingerprint, matching a page against fingerprints, and the
// transform that registers the page to the template it matched.

#include "RecognitionTypes.h"

#include <QByteArray>
#include <QImage>
#include <QTransform>

namespace Recognition {

class CTextRecognizer;

// What a page template looks like, made once from its image and stored with the definition.
class CPageFingerprint {
public:
  struct CAnchor {
    QString text;  // normalised: letters and digits, lower case
    QPointF centre;
  };
  static constexpr int kGridColumns = 16, kGridRows = 22;

  int dpi = 300, dpiY = 300;  // the template's horizontal and vertical resolution
  QSize size;                 // template pixels
  // Words that occur once on the template; their centres in template pixels made square (vertical distances
  // scaled by dpi / dpiY).
  std::vector<CAnchor> anchors;
  std::vector<uint8_t> layout;  // ink per cell of a kGridColumns × kGridRows grid, 0 to 255

  QByteArray Serialize() const;
  // Refuses anything that is not a fingerprint written by Serialize (ERR_RCG_BAD_FINGERPRINT).
  static CPageFingerprint Deserialize(const QByteArray& bytes);
};

struct CAnalysisOptions {
  std::vector<uint16_t> languages{0x0409};
  // Resolution of the word pass.
  int wordPassDpi = 150;
  // Share of a template's anchor words that must be found in place for the page to match it (and at least three).
  double matchThreshold = 0.5;
  // Layout similarity (−1 to 1) a template needs to be compared word by word at all.
  double layoutThreshold = 0.2;
  int maxCandidates = 4;
};

struct CPageMatch {
  int templateIndex = -1;     // into the fingerprints given; -1: the page matched none
  double score = 0;           // share of the template's anchors found in place
  QTransform templateToPage;  // template pixels to page pixels
  double skewDegrees = 0;     // the page's skew found before reading its words

  bool IsMatched() const { return templateIndex >= 0; }
  // A block's rectangle on the template, where it lies on the page.
  QRect MapRect(const QRectF& templateRect) const;

  // Where a matched page lies on its template, kept with the page's analysis so that reading the page needs no second
  // word pass. The bytes name the template's fingerprint: another fingerprint (a new image of the template, another
  // way of making it) finds nothing in them.
  QByteArray SerializeRegistration(const CPageFingerprint& print) const;
  // The match kept by SerializeRegistration for this fingerprint (templateIndex 0); unmatched when the bytes are not
  // such a registration, were made for another fingerprint or hold no usable transform.
  static CPageMatch DeserializeRegistration(const QByteArray& bytes, const CPageFingerprint& print);
};

// The fingerprint of a page template. A template with fewer than three words that can anchor it is a user
// error (ERR_RCG_TEMPLATE_WITHOUT_WORDS): no page could ever be matched to it.
CPageFingerprint MakeFingerprint(const QImage& templatePage, CTextRecognizer& recognizer,
                                 const CAnalysisOptions& options = {});

// Matches a page against the fingerprints: layout first to pick candidates, then words; the best candidate
// at or above the threshold wins.
CPageMatch AnalyzePage(const QImage& page, const std::vector<const CPageFingerprint*>& templates,
                       CTextRecognizer& recognizer, const CAnalysisOptions& options = {});

// How many pages the process has read the words of to match or place them (AnalyzePage), for telling what a run cost.
int64_t PageWordPassCount();

// The skew of a page in degrees (positive: turned clockwise), within ±maxDegrees.
double EstimateSkew(const QImage& grey, double maxDegrees = 3.0);

}  // namespace Recognition
