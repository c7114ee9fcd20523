/*
 * Finds which registered template a scanned page matches and where the template's points fall on
 * it. Templates and pages go through the same Prepare step, which shrinks, straightens and reads
 * the image into words and a coarse ink grid. MakeFingerprint keeps words that occur once as
 * anchors; AnalyzePage picks candidates cheaply by their ink grids, then registers anchors against
 * page words to get the transform. Fingerprints and registrations can be stored as versioned
 * bytes, a registration being tied to its fingerprint by a digest. The one piece of shared state
 * is a counter of analysed pages.
 */
#include "PageAnalysis.h"

#include "CheckmarkReader.h"
#include "QelError.h"
#include "TextRecognizer.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QHash>
#include <QIODevice>
#include <algorithm>
#include <atomic>
#include <cmath>

namespace Recognition {

namespace {

constexpr quint32 kFingerprintMagic = 0x51564650;  // "QVFP"
constexpr quint16 kFingerprintVersion = 1;
constexpr int kMaxFingerprintBytes = 4 << 20;
constexpr int kMaxAnchors = 20000;
constexpr int kMaxAnchorLength = 256;
// Below this a word is as likely noise as text, and must not anchor anything.
constexpr float kAnchorConfidence = 50;
constexpr float kPageWordConfidence = 30;
// A block of a registered page lies within this of where the transform puts it.
constexpr double kAnchorToleranceMm = 3.0;
// Measured between the template and the page as scanned, since toSquare undoes the straightening;
// the page's own skew therefore counts towards it.
constexpr double kMaxRotationDegrees = 5.0;
constexpr double kScaleTolerance = 0.15;
constexpr int kMaxOccurrences = 4;
constexpr int kMinAnchorsInPlace = 3;

// Template and page words both pass through here so that their texts compare: "Date:" becomes
// "date", while "No." shrinks to two letters and gives an empty string, which the callers skip.
QString Normalised(const QString& word) {
  QString result;
  for (QChar c : word)
    if (c.isLetterOrNumber()) result += c.toCaseFolded();
  return result.size() >= 3 ? result : QString();
}

// The page at the word pass's resolution, straightened, with what was read from it.
struct CPreparedPage {
  double skew = 0;
  // Prepared pixels to the page's pixels as if they were as tall as they are wide (a fax page's are not): words
  // are compared there, where a similarity transform can register them.
  QTransform toSquare;
  std::vector<CWord> words;
  std::vector<uint8_t> layout;
  int dpi = 300, dpiY = 300;
};

// Deskewing by rotation about the centre; pixels from outside the page are paper.
QImage Rotated(const QImage& grey, const QTransform& sourceToTarget) {
  QImage out(grey.size(), QImage::Format_Grayscale8);
  out.setDotsPerMeterX(grey.dotsPerMeterX());
  out.setDotsPerMeterY(grey.dotsPerMeterY());
  // Each target pixel is looked up in the source, so the rotation leaves no holes. The size stays
  // the same, so corners turned outside it are cut off.
  const QTransform back = sourceToTarget.inverted();
  const int w = grey.width(), h = grey.height();
  for (int y = 0; y < h; ++y) {
    uchar* line = out.scanLine(y);
    double sx = back.m21() * y + back.dx(), sy = back.m22() * y + back.dy();
    for (int x = 0; x < w; ++x, sx += back.m11(), sy += back.m12()) {
      const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
      if (x0 < 0 || y0 < 0 || x0 + 1 >= w || y0 + 1 >= h) {
        line[x] = 255;
        continue;
      }
      const double fx = sx - x0, fy = sy - y0;
      const uchar* a = grey.constScanLine(y0) + x0;
      const uchar* b = grey.constScanLine(y0 + 1) + x0;
      const double top = a[0] + (a[1] - a[0]) * fx, bottom = b[0] + (b[1] - b[0]) * fx;
      line[x] = uchar(std::lround(top + (bottom - top) * fy));
    }
  }
  return out;
}

// The grey page at `fx` × `fy` (each at most 1) of its size, each pixel the average of the area it covers. Qt's
// smooth scaling goes through 32-bit colour and costs several times as much.
QImage Reduced(const QImage& grey, double fx, double fy) {
  const int w = std::max(1, int(std::lround(grey.width() * fx))), h = std::max(1, int(std::lround(grey.height() * fy)));
  QImage out(w, h, QImage::Format_Grayscale8);
  std::vector<int> columnStart(w + 1), rowStart(h + 1);
  // Neighbouring cells share their border, so source pixels are neither skipped nor counted twice:
  // 10 columns reduced to 4 start at 0, 2, 5 and 7 and end at 10.
  for (int x = 0; x <= w; ++x) columnStart[x] = std::min(grey.width(), int(int64_t(x) * grey.width() / w));
  for (int y = 0; y <= h; ++y) rowStart[y] = std::min(grey.height(), int(int64_t(y) * grey.height() / h));
  std::vector<uint32_t> sums(w);
  for (int y = 0; y < h; ++y) {
    std::fill(sums.begin(), sums.end(), 0);
    for (int sy = rowStart[y]; sy < rowStart[y + 1]; ++sy) {
      const uchar* line = grey.constScanLine(sy);
      for (int x = 0; x < w; ++x)
        for (int sx = columnStart[x]; sx < columnStart[x + 1]; ++sx) sums[x] += line[sx];
    }
    uchar* target = out.scanLine(y);
    const int rows = std::max(1, rowStart[y + 1] - rowStart[y]);
    for (int x = 0; x < w; ++x)
      target[x] = uchar(sums[x] / uint32_t(rows * std::max(1, columnStart[x + 1] - columnStart[x])));
  }
  return out;
}

// The share of ink in the cells of a fixed grid, so that pages of different sizes and resolutions
// compare cell by cell. A cell of 400 pixels with 40 inked gives 40 * 255 * 4 / 400 = 102; from
// 100 inked pixels on it stays at 255.
std::vector<uint8_t> LayoutSignature(const QImage& grey) {
  constexpr int cols = CPageFingerprint::kGridColumns, rows = CPageFingerprint::kGridRows;
  const int threshold = std::min(OtsuThreshold(grey), 200);
  std::vector<int64_t> ink(cols * rows), area(cols * rows);
  std::vector<int> columnOf(grey.width());
  for (int x = 0; x < grey.width(); ++x) columnOf[x] = x * cols / grey.width();
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* line = grey.constScanLine(y);
    const int row = y * rows / grey.height();
    int64_t* rowInk = &ink[row * cols];
    for (int x = 0; x < grey.width(); ++x)
      if (line[x] <= threshold) ++rowInk[columnOf[x]];
  }
  for (int y = 0; y < grey.height(); ++y) {
    const int row = y * rows / grey.height();
    for (int x = 0; x < grey.width(); ++x) ++area[row * cols + columnOf[x]];
  }
  std::vector<uint8_t> signature(cols * rows);
  // Forms are mostly paper: a quarter inked is already a full cell.
  for (int i = 0; i < cols * rows; ++i)
    signature[i] = uint8_t(area[i] ? std::min<int64_t>(255, ink[i] * 255 * 4 / area[i]) : 0);
  return signature;
}

// Correlation of two layouts, each blurred over its neighbours so that a shift by part of a cell still agrees.
double LayoutSimilarity(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  constexpr int cols = CPageFingerprint::kGridColumns, rows = CPageFingerprint::kGridRows;
  // -1, the lowest correlation, also stands for signatures of the wrong size, so such a template
  // drops out at a layoutThreshold above -1.
  if (a.size() != size_t(cols * rows) || b.size() != a.size()) return -1;
  auto blurred = [&](const std::vector<uint8_t>& s) {
    std::vector<double> out(s.size());
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        double sum = 0;
        int n = 0;
        for (int dr = -1; dr <= 1; ++dr)
          for (int dc = -1; dc <= 1; ++dc)
            if (r + dr >= 0 && r + dr < rows && c + dc >= 0 && c + dc < cols) sum += s[(r + dr) * cols + c + dc], ++n;
        out[r * cols + c] = sum / n;
      }
    return out;
  };
  const std::vector<double> x = blurred(a), y = blurred(b);
  double mx = 0, my = 0;
  for (size_t i = 0; i < x.size(); ++i) mx += x[i], my += y[i];
  mx /= double(x.size()), my /= double(y.size());
  double sxy = 0, sxx = 0, syy = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    sxy += (x[i] - mx) * (y[i] - my);
    sxx += (x[i] - mx) * (x[i] - mx);
    syy += (y[i] - my) * (y[i] - my);
  }
  // A blank page has no layout to compare.
  if (sxx < 1e-6 || syy < 1e-6) return -1;
  // Centred and divided by both spreads, so a layout inked evenly twice as heavily still scores 1
  // as long as no cell reached its cap.
  return sxy / std::sqrt(sxx * syy);
}

// The image is reduced before its skew is estimated, which keeps that search cheap. Words and ink
// grid are taken after straightening, so that text lines are level and the cells of two scans line
// up.
CPreparedPage Prepare(const QImage& page, CTextRecognizer& recognizer, const CAnalysisOptions& options) {
  CPreparedPage prepared;
  prepared.dpi = ImageDpi(page);
  prepared.dpiY = ImageDpiY(page);
  const QImage grey = GreyImage(page);
  // Square pixels at the word pass's resolution, or at the page's lower one.
  const double target = std::min({double(options.wordPassDpi), double(prepared.dpi), double(prepared.dpiY)});
  // A 204 by 98 dpi page with a wordPassDpi of 150 gets target 98: fx is 0.48, fy is 1, and the
  // pixels come out square.
  const double fx = target / prepared.dpi, fy = target / prepared.dpiY;
  QImage small = fx < 1.0 || fy < 1.0 ? Reduced(grey, fx, fy) : grey;
  const int smallDpm = int(std::lround(target / 0.0254));
  small.setDotsPerMeterX(smallDpm);
  small.setDotsPerMeterY(smallDpm);
  prepared.skew = EstimateSkew(small);
  QTransform straighten;
  // EstimateSkew works in tenths of a degree, so this passes over zero alone and spares a level
  // page the blur of interpolation.
  if (std::abs(prepared.skew) > 0.05) {
    const QPointF c(small.width() / 2.0, small.height() / 2.0);
    // Qt applies the last call first: the centre goes to the origin, the page is turned against
    // its skew and then moved back.
    straighten.translate(c.x(), c.y()).rotate(-prepared.skew).translate(-c.x(), -c.y());
    small = Rotated(small, straighten);
  }
  // Both axes divide by fx because the small image already has square pixels. On a level 204 by 98
  // dpi page, small (100, 100) becomes (208, 208), which is row 100 of the page once scaled by 98
  // / 204.
  prepared.toSquare = straighten.inverted() * QTransform::fromScale(1.0 / fx, 1.0 / fx);
  prepared.words = recognizer.ReadWords(small, options.languages);
  prepared.layout = LayoutSignature(small);
  return prepared;
}

// The similarity (scale, rotation, translation) that best maps `from` onto `to`, by least squares.
QTransform FitSimilarity(const std::vector<QPointF>& from, const std::vector<QPointF>& to) {
  // Needs at least one point, and as many in `to` as in `from`. Two distinct points are fitted
  // exactly, which Register relies on for its proposals.
  QPointF pc, qc;
  for (size_t i = 0; i < from.size(); ++i) pc += from[i], qc += to[i];
  pc /= double(from.size()), qc /= double(to.size());
  double sxx = 0, sxy = 0, norm = 0;
  for (size_t i = 0; i < from.size(); ++i) {
    const QPointF p = from[i] - pc, q = to[i] - qc;
    // The sums lead to a, scale times cosine, and b, scale times sine. Mapping (0, 0) and (10, 0)
    // to (5, 5) and (5, 25) gives sxx 0, sxy 100 and norm 50, hence a 0 and b 2: doubled, turned
    // by 90 degrees and shifted by (5, 5).
    sxx += p.x() * q.x() + p.y() * q.y();
    sxy += p.x() * q.y() - p.y() * q.x();
    norm += p.x() * p.x() + p.y() * p.y();
  }
  // Coinciding points tell nothing of scale or turn, so just the shift is taken.
  if (norm <= 0) return QTransform::fromTranslate(qc.x() - pc.x(), qc.y() - pc.y());
  const double a = sxx / norm, b = sxy / norm;
  return QTransform(a, b, -b, a, qc.x() - (a * pc.x() - b * pc.y()), qc.y() - (b * pc.x() + a * pc.y()));
}

// The transform maps square template pixels to square page pixels. The inliers are counted under
// the winning proposal and not again after the refit.
struct CRegistration {
  int inliers = 0;
  QTransform transform;
};

// Registers the page to a template by its anchor words: every two matched anchors propose a transform, the one
// that puts most anchors in place wins and is refitted on them.
CRegistration Register(const CPageFingerprint& fingerprint, const std::vector<std::pair<QString, QPointF>>& pageWords,
                       int pageDpi) {
  struct CPair {
    int anchor;
    QPointF onTemplate, onPage;
  };
  // Relies on distinct anchor texts, as MakeFingerprint leaves them; among equal texts the last
  // one would take all the hits.
  QHash<QString, int> anchorOf;
  for (int i = 0; i < int(fingerprint.anchors.size()); ++i) anchorOf.insert(fingerprint.anchors[i].text, i);
  std::vector<CPair> pairs;
  std::vector<int> occurrences(fingerprint.anchors.size());
  for (const auto& [text, centre] : pageWords) {
    const auto it = anchorOf.constFind(text);
    if (it == anchorOf.constEnd()) continue;
    pairs.push_back({it.value(), fingerprint.anchors[it.value()].centre, centre});
    ++occurrences[it.value()];
  }
  // A word the page repeats many times says little about where the template lies, and every pair of
  // occurrences would be tried: a page of running text must not cost the square of its words.
  std::erase_if(pairs, [&](const CPair& p) { return occurrences[p.anchor] > kMaxOccurrences; });
  CRegistration best;
  // A 300 dpi page against a 200 dpi template should scale by 1.5, and 1.275 to 1.725 is accepted.
  // The tolerance of 3 mm is then about 35 pixels.
  const double expectedScale = double(pageDpi) / std::max(1, fingerprint.dpi);
  const double tolerance = kAnchorToleranceMm / 25.4 * pageDpi;
  // Half an inch on the template: for anchors closer together, a small error in a word's centre
  // would swing angle and scale too far.
  const double minSpan = fingerprint.dpi * 0.5;
  // An anchor counts once however many of its occurrences lie in reach, so repeated words cannot
  // raise the score above 1.
  auto inliersOf = [&](const QTransform& t, std::vector<int>* chosen) {
    std::vector<char> seen(fingerprint.anchors.size());
    int count = 0;
    for (int i = 0; i < int(pairs.size()); ++i) {
      if (seen[pairs[i].anchor] || QLineF(t.map(pairs[i].onTemplate), pairs[i].onPage).length() > tolerance) continue;
      seen[pairs[i].anchor] = 1;
      ++count;
      if (chosen) chosen->push_back(i);
    }
    return count;
  };
  // Each proposal is checked against all pairs, so the work can grow with the cube of their
  // number; the cheap tests on span, scale and angle come first.
  for (size_t i = 0; i < pairs.size(); ++i)
    for (size_t j = i + 1; j < pairs.size(); ++j) {
      if (pairs[i].anchor == pairs[j].anchor || QLineF(pairs[i].onTemplate, pairs[j].onTemplate).length() < minSpan)
        continue;
      const QTransform t =
          FitSimilarity({pairs[i].onTemplate, pairs[j].onTemplate}, {pairs[i].onPage, pairs[j].onPage});
      const double scale = std::hypot(t.m11(), t.m12());
      const double angle = std::atan2(t.m12(), t.m11()) * 180.0 / M_PI;
      if (std::abs(scale / expectedScale - 1.0) > kScaleTolerance || std::abs(angle) > kMaxRotationDegrees) continue;
      const int count = inliersOf(t, nullptr);
      if (count > best.inliers) best.inliers = count, best.transform = t;
    }
  // Two words carry their own reading errors into the transform; fitting over the anchors in place
  // evens these out.
  if (best.inliers >= 2) {
    std::vector<int> chosen;
    inliersOf(best.transform, &chosen);
    std::vector<QPointF> from, to;
    for (int i : chosen) from.push_back(pairs[i].onTemplate), to.push_back(pairs[i].onPage);
    best.transform = FitSimilarity(from, to);
  }
  return best;
}

}  // namespace

// Deserialize reads the same fields in the same order and refuses other versions, so a change of
// format needs a new kFingerprintVersion. FingerprintDigest hashes these bytes too: changing them
// makes stored registrations be turned down.
QByteArray CPageFingerprint::Serialize() const {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out.setVersion(QDataStream::Qt_6_0);
  out << kFingerprintMagic << kFingerprintVersion << qint32(dpi) << qint32(dpiY) << qint32(size.width())
      << qint32(size.height()) << quint32(anchors.size());
  for (const CAnchor& a : anchors) out << a.text << a.centre.x() << a.centre.y();
  out << quint32(layout.size());
  out.writeRawData(reinterpret_cast<const char*>(layout.data()), int(layout.size()));
  return bytes;
}

// Throws on whatever does not fit instead of returning a partial fingerprint. Counts are checked
// before they drive a loop or size a buffer, and bytes left over at the end are refused as well.
CPageFingerprint CPageFingerprint::Deserialize(const QByteArray& bytes) {
  const Qel::CError bad("ERR_RCG_BAD_FINGERPRINT");
  if (bytes.size() > kMaxFingerprintBytes) throw bad;
  QDataStream in(bytes);
  in.setVersion(QDataStream::Qt_6_0);
  quint32 magic = 0, anchorCount = 0, layoutSize = 0;
  quint16 version = 0;
  qint32 dpi = 0, dpiY = 0, width = 0, height = 0;
  in >> magic >> version >> dpi >> dpiY >> width >> height >> anchorCount;
  if (in.status() != QDataStream::Ok || magic != kFingerprintMagic || version != kFingerprintVersion || dpi <= 0 ||
      dpi > 10000 || dpiY <= 0 || dpiY > 10000 || width <= 0 || height <= 0 || width > 1000000 || height > 1000000 ||
      anchorCount > kMaxAnchors)
    throw bad;
  CPageFingerprint result;
  result.dpi = dpi;
  result.dpiY = dpiY;
  result.size = QSize(width, height);
  for (quint32 i = 0; i < anchorCount; ++i) {
    CAnchor a;
    double x = 0, y = 0;
    in >> a.text >> x >> y;
    // Checked in each round, so that truncated bytes stop at the first missing anchor and not
    // after anchorCount rounds.
    if (in.status() != QDataStream::Ok || a.text.isEmpty() || a.text.size() > kMaxAnchorLength || !std::isfinite(x) ||
        !std::isfinite(y))
      throw bad;
    a.centre = QPointF(x, y);
    result.anchors.push_back(std::move(a));
  }
  in >> layoutSize;
  if (in.status() != QDataStream::Ok || layoutSize != quint32(kGridColumns * kGridRows)) throw bad;
  result.layout.resize(layoutSize);
  if (in.readRawData(reinterpret_cast<char*>(result.layout.data()), int(layoutSize)) != int(layoutSize) || !in.atEnd())
    throw bad;
  return result;
}

namespace {
// Relaxed order is enough, as the count guards no other data.
std::atomic<int64_t> g_pageWordPasses{0};

constexpr quint32 kRegistrationMagic = 0x51565247;  // "QVRG"
constexpr quint16 kRegistrationVersion = 1;

// Covers size, resolution, anchors and layout, so a template that differs in one of them no longer
// accepts registrations made before.
QByteArray FingerprintDigest(const CPageFingerprint& print) {
  return QCryptographicHash::hash(print.Serialize(), QCryptographicHash::Sha256);
}
}  // namespace

// Empty without a match. The templateIndex is not stored; the digest ties the bytes to their
// template instead.
QByteArray CPageMatch::SerializeRegistration(const CPageFingerprint& print) const {
  if (!IsMatched()) return {};
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out.setVersion(QDataStream::Qt_6_0);
  out << kRegistrationMagic << kRegistrationVersion << FingerprintDigest(print) << score << skewDegrees
      << templateToPage.m11() << templateToPage.m12() << templateToPage.m21() << templateToPage.m22()
      << templateToPage.dx() << templateToPage.dy();
  return bytes;
}

// Unlike the fingerprint's reader this does not throw: bytes that are damaged or belong to another
// fingerprint give a default CPageMatch.
CPageMatch CPageMatch::DeserializeRegistration(const QByteArray& bytes, const CPageFingerprint& print) {
  // What SerializeRegistration writes takes 106 bytes: 6 of header, 36 for the digest with its
  // length, and 64 for eight doubles.
  if (bytes.isEmpty() || bytes.size() > 256) return {};
  QDataStream in(bytes);
  in.setVersion(QDataStream::Qt_6_0);
  quint32 magic = 0;
  quint16 version = 0;
  QByteArray digest;
  double score = 0, skew = 0, m[6] = {};
  in >> magic >> version;
  if (in.status() != QDataStream::Ok || magic != kRegistrationMagic || version != kRegistrationVersion) return {};
  in >> digest >> score >> skew;
  for (double& v : m) in >> v;
  if (in.status() != QDataStream::Ok || !in.atEnd() || digest != FingerprintDigest(print)) return {};
  if (!std::all_of(std::begin(m), std::end(m), [](double v) { return std::isfinite(v); }) || !std::isfinite(score) ||
      !std::isfinite(skew))
    return {};
  CPageMatch match;
  match.templateToPage = QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
  // Registrations are similarities of modest scale: anything else was not written here.
  const double scale = std::sqrt(std::abs(match.templateToPage.determinant()));
  if (!match.templateToPage.isInvertible() || scale < 0.05 || scale > 20) return {};
  // Stands for `print` as a list of one, not for a place in the list AnalyzePage was given.
  match.templateIndex = 0;
  match.score = score;
  match.skewDegrees = skew;
  return match;
}

int64_t PageWordPassCount() { return g_pageWordPasses.load(std::memory_order_relaxed); }

// A turned rectangle gives its bounding box, rounded outwards to whole pixels. The result is not
// clipped and may reach past the page.
QRect CPageMatch::MapRect(const QRectF& templateRect) const {
  return templateToPage.mapRect(templateRect).toAlignedRect();
}

// Projects the ink onto rows tilted by each trial angle and keeps the angle with the sharpest
// profile. A positive result means that lines run down to the right, which is why Prepare rotates
// by its negative.
double EstimateSkew(const QImage& grey, double maxDegrees) {
  const int threshold = std::min(OtsuThreshold(grey), 200);
  std::vector<QPoint> ink;
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* line = grey.constScanLine(y);
    for (int x = 0; x < grey.width(); ++x)
      if (line[x] <= threshold) ink.emplace_back(x, y);
  }
  if (ink.size() < 100) return 0;
  // Enough points for the profile and no more: the cost grows with every angle tried.
  const size_t step = std::max<size_t>(1, ink.size() / 30000);
  // Projected rows lie between minus and plus one diagonal, so a profile twice that long, offset
  // by the diagonal, holds them.
  const int diagonal = int(std::hypot(grey.width(), grey.height())) + 2;
  std::vector<int> profile(size_t(diagonal) * 2);
  // Straight text lines make the sharpest row profile.
  auto sharpness = [&](double angle) {
    const double r = angle * M_PI / 180.0, s = std::sin(r), c = std::cos(r);
    std::fill(profile.begin(), profile.end(), 0);
    for (size_t i = 0; i < ink.size(); i += step) {
      const int row = int(std::lround(-ink[i].x() * s + ink[i].y() * c)) + diagonal;
      if (row >= 0 && row < int(profile.size())) ++profile[row];
    }
    double score = 0;
    // Squares reward concentration: ten points in one row score 100, in two rows of five 50.
    for (int v : profile) score += double(v) * v;
    return score;
  };
  // Coarse steps first, then fine ones around the best; 0 goes first so that a flat profile keeps the page as is.
  double bestAngle = 0, bestScore = sharpness(0);
  auto tryAngle = [&](double angle) {
    if (std::abs(angle) > maxDegrees + 1e-9 || std::abs(angle) < 1e-9) return;
    const double score = sharpness(angle);
    if (score > bestScore * (1 + 1e-9)) bestScore = score, bestAngle = angle;
  };
  for (double a = 0.5; a <= maxDegrees + 1e-9; a += 0.5) tryAngle(a), tryAngle(-a);
  const double coarse = bestAngle;
  // Reaches 0.4 to either side, as 0.5 belongs to the next coarse step; the limit of 0.45 allows
  // for rounding in the repeated 0.1.
  for (double d = 0.1; d < 0.45; d += 0.1) tryAngle(coarse + d), tryAngle(coarse - d);
  return bestAngle;
}

CPageFingerprint MakeFingerprint(const QImage& templatePage, CTextRecognizer& recognizer,
                                 const CAnalysisOptions& options) {
  const CPreparedPage prepared = Prepare(templatePage, recognizer, options);
  CPageFingerprint fingerprint;
  fingerprint.dpi = prepared.dpi;
  fingerprint.dpiY = prepared.dpiY;
  fingerprint.size = templatePage.size();
  fingerprint.layout = prepared.layout;
  // Poorly read words are counted too, so a word whose second printing was read with low
  // confidence still makes no anchor.
  QHash<QString, int> occurrences;
  std::vector<std::pair<QString, QPointF>> candidates;
  for (const CWord& w : prepared.words) {
    const QString text = Normalised(w.text);
    if (text.isEmpty()) continue;
    ++occurrences[text];
    if (w.confidence >= kAnchorConfidence) candidates.emplace_back(text, prepared.toSquare.map(w.rect.center()));
  }
  // A word printed twice on the template cannot tell where on the page it is.
  for (const auto& [text, centre] : candidates)
    if (occurrences.value(text) == 1) fingerprint.anchors.push_back({text, centre});
  // AnalyzePage asks for kMinAnchorsInPlace anchors in place, so a template with fewer could not
  // be matched.
  if (fingerprint.anchors.size() < 3) throw Qel::CError("ERR_RCG_TEMPLATE_WITHOUT_WORDS");
  return fingerprint;
}

// The template pointers must not be null, and templateIndex refers to this list. The costly
// registration by words runs on at most maxCandidates templates, those with the most similar
// layouts.
CPageMatch AnalyzePage(const QImage& page, const std::vector<const CPageFingerprint*>& templates,
                       CTextRecognizer& recognizer, const CAnalysisOptions& options) {
  CPageMatch match;
  const CPreparedPage prepared = Prepare(page, recognizer, options);
  g_pageWordPasses.fetch_add(1, std::memory_order_relaxed);
  // Set before matching, so that an unmatched page reports its skew as well.
  match.skewDegrees = prepared.skew;
  std::vector<std::pair<double, int>> candidates;
  for (int i = 0; i < int(templates.size()); ++i) {
    const double similarity = LayoutSimilarity(prepared.layout, templates[i]->layout);
    if (similarity >= options.layoutThreshold) candidates.emplace_back(similarity, i);
  }
  std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  if (int(candidates.size()) > options.maxCandidates) candidates.resize(options.maxCandidates);
  std::vector<std::pair<QString, QPointF>> pageWords;
  for (const CWord& w : prepared.words) {
    const QString text = Normalised(w.text);
    if (!text.isEmpty() && w.confidence >= kPageWordConfidence)
      pageWords.emplace_back(text, prepared.toSquare.map(w.rect.center()));
  }
  for (const auto& [similarity, index] : candidates) {
    const CPageFingerprint& fingerprint = *templates[index];
    if (fingerprint.anchors.empty()) continue;
    const CRegistration registration = Register(fingerprint, pageWords, prepared.dpi);
    // The share of the template's anchors found in place: 12 of 40 give 0.3. Other words on the
    // page, such as filled-in text, do not lower it.
    const double score = double(registration.inliers) / double(fingerprint.anchors.size());
    // Any two words fit some transform exactly; only a third one in its place confirms it.
    if (registration.inliers >= kMinAnchorsInPlace && score >= options.matchThreshold && score > match.score) {
      // Candidates come by falling layout similarity and a later one must score strictly higher,
      // so on a tie the closer layout stays. Registration worked on square pixels, so rows are
      // rescaled at both ends: on a 204 by 98 dpi page, square row 204 becomes page row 98.
      match.templateIndex = index;
      match.score = score;
      // Template pixels to square ones, registered, and square ones to the page's pixels.
      match.templateToPage = QTransform::fromScale(1.0, double(fingerprint.dpi) / fingerprint.dpiY) *
                             registration.transform * QTransform::fromScale(1.0, double(prepared.dpiY) / prepared.dpi);
    }
  }
  return match;
}

}  // namespace Recognition
