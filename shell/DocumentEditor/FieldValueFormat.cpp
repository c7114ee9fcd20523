/*
 * Turns date, number and currency values into text in the locale of a language identifier, and
 * finds and activates the keyboard layout that fits a language. The value formatters resolve their
 * locale through GetFieldLocale and answer an empty text for a null value. The keyboard half works
 * against IKeyboardLayouts: Get answers the object installed with Set, or else one chosen by the
 * platform the session runs on. SwitchKeyboardLayoutToLanguages asks FindKeyboardLayout for a
 * match and activates it when it is not the current one.
 */
#include "DocumentEditor/FieldValueFormat.h"

#include "Linvo.h"

#include <QGuiApplication>
#include <cmath>

#if defined(QV_HAVE_X11_XKB) && QT_CONFIG(xcb)
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
// Defined when both the XKB headers and Qt's xcb support are there; it is undefined again at the
// end of the file so that it stays local to it.
#define QV_FIELD_XKB 1
#endif

QLocale GetFieldLocale(uint16_t languageId, bool englishFallback) {
  if (Linvo::Languages::IsValidId(languageId)) {
    const QLocale locale = Linvo::Languages::GetLocale(languageId);
    // A valid identifier can still map to the C locale or to no language; both count as unknown
    // and take the fallback below.
    if (locale.language() != QLocale::AnyLanguage && locale.language() != QLocale::C) return locale;
  }
  return englishFallback ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale::c();
}

Qel::CUnicodeString FormatDateTimeForField(const QDateTime& time, const QLocale& locale, bool withTime) {
  // Order and hyphens are the same for each language; only the month's short name and the digits
  // come from the locale.
  QString text = locale.toString(time.date(), QStringLiteral("dd-MMM-yyyy"));
  const QTime clock = time.time();
  if (withTime || clock.hour() || clock.minute() || clock.second())
    text += u' ' + locale.toString(clock, QStringLiteral("HH:mm:ss"));
  return text;
}

// withTime is false, so a clock appears only when the time of day is not midnight: a value at
// 14:30:05 still shows it.
Qel::CUnicodeString FormatDateForField(const FormsController::IDateValue* value, uint16_t languageId) {
  if (!value) return {};
  const QDateTime time = value->GetTime();
  if (!time.isValid()) return {};
  return FormatDateTimeForField(time, GetFieldLocale(languageId, true), false);
}

Qel::CUnicodeString FormatNumberForField(const FormsController::INumberValue* value, uint16_t languageId) {
  // Infinity and NaN have no sensible field text and give an empty one, like a null value.
  if (!value || !std::isfinite(value->GetDouble())) return {};
  QLocale locale = GetFieldLocale(languageId, true);
  // Clearing the flag turns grouping on even for a locale that leaves it out by default; 1234.5
  // with a fraction reads "1,234.50" in US English.
  locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
  return locale.toString(value->GetDouble(), 'f', value->HasFraction() ? 2 : 0);
}

Qel::CUnicodeString FormatCurrencyAmountForField(int64_t amount, const QLocale& locale) {
  // Whole units and ten-thousandths apart, so that no amount is rounded through a double.
  const bool negative = amount < 0;
  // Negated as unsigned, because the magnitude of the smallest int64_t does not fit into an
  // int64_t.
  const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(amount) : uint64_t(amount);
  const uint64_t units = magnitude / 10000;
  // The remainder is padded to four digits so that its leading zeros count, then trailing zeros go
  // down to two digits. 12345678 gives 1234 units and "5678"; 15000 gives 1 unit and "5000", cut
  // to "50".
  QString fraction = QStringLiteral("%1").arg(magnitude % 10000, 4, 10, QLatin1Char('0'));
  while (fraction.size() > 2 && fraction.endsWith(u'0')) fraction.chop(1);
  QLocale grouped = locale;
  grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
  QString digits = grouped.toString(qulonglong(units)) + grouped.decimalPoint();
  // Converted digit by digit: this keeps leading zeros, which a conversion as one number would
  // drop, and uses the locale's own digits.
  for (QChar c : fraction) digits += grouped.toString(c.digitValue());
  if (!negative) return digits;
  // The locale's way of showing a negative number, taken from how it writes -1.
  const QString minusOne = grouped.toString(-1);
  // The "1" inside the written -1 is the place for the digits, so a sign before or after it stays
  // where the locale puts it: "-1" and "1.50" give "-1.50".
  const QString one = grouped.toString(1);
  return QString(minusOne).replace(minusOne.indexOf(one), one.size(), digits);
}

Qel::CUnicodeString FormatCurrencyForField(const FormsController::ICurrencyValue* value, uint16_t languageId) {
  if (!value) return {};
  return FormatCurrencyAmountForField(value->GetCurrency(), GetFieldLocale(languageId, true));
}

// ---- keyboard layouts

namespace {

#ifdef QV_FIELD_XKB
// The XKB groups of the X server, each named by its layout code, which the locale data turns into a language.
class CXkbKeyboardLayouts : public IKeyboardLayouts {
public:
  std::vector<TKeyboardLayout> GetInstalledLayouts() override {
    std::vector<TKeyboardLayout> layouts;
    Display* display = XkbDisplay();
    if (!display) return layouts;
    const QStringList codes = LayoutCodes(display);
    // The index counts each code, also those without a known language, so that it stays the
    // server's group number. With "us,de" the German layout carries group 1 in its high 16 bits.
    for (int group = 0; group < codes.size() && group < XkbNumKbdGroups; ++group)
      if (const uint16_t language = LanguageOfLayoutCode(codes[group]))
        layouts.push_back(TKeyboardLayout(language) | (TKeyboardLayout(group) << 16));
    return layouts;
  }
  std::optional<TKeyboardLayout> GetCurrentLayout() override {
    Display* display = XkbDisplay();
    XkbStateRec state;
    if (!display || XkbGetState(display, XkbUseCoreKbd, &state) != Success) return std::nullopt;
    // Matched by group number; a group whose code gave no language is not in the list, and the
    // current layout is then unknown.
    for (TKeyboardLayout layout : GetInstalledLayouts())
      if (int(layout >> 16) == state.group) return layout;
    return std::nullopt;
  }
  void ActivateLayout(TKeyboardLayout layout) override {
    if (Display* display = XkbDisplay()) {
      // The group number travels in the high 16 bits. Xlib only queues the request, so the flush
      // below sends it without waiting for later traffic.
      XkbLockGroup(display, XkbUseCoreKbd, layout >> 16);
      XFlush(display);
    }
  }

private:
  static Display* XkbDisplay() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
  }
  // The layouts of the rules the server was started with ("us,de").
  static QStringList LayoutCodes(Display* display) {
    // With True the atom is looked up but not created; None means that the server never had such a
    // property.
    const Atom rules = XInternAtom(display, "_XKB_RULES_NAMES", True);
    if (rules == None) return {};
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), rules, 0, 1024, False, XA_STRING, &type, &format,
                           &count, &after, &data) != Success ||
        !data)
      return {};
    // Five texts one after the other, each ended by a zero: rules, model, layouts, variants, options.
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char*>(data), int(count)).split('\0');
    // The parts are copies, so Xlib's buffer can be released before they are read.
    XFree(data);
    if (parts.size() < 3) return {};
    return QString::fromLatin1(parts[2]).split(u',');
  }
  // A layout code names a country ("us", "ch") or, less often, a language ("de" is both).
  static uint16_t LanguageOfLayoutCode(const QString& code) {
    // The territory is tried before the language, and the language also serves when the territory
    // leads to no known identifier.
    const QLocale::Territory territory = QLocale::codeToTerritory(code);
    if (territory != QLocale::AnyTerritory)
      if (uint16_t id = Linvo::Languages::FindLanguageOfLocale(QLocale(QLocale::AnyLanguage, territory))) return id;
    const QLocale::Language language = QLocale::codeToLanguage(code);
    if (language != QLocale::AnyLanguage) return Linvo::Languages::FindLanguageOfLocale(QLocale(language));
    return 0;
  }
};
#endif

// Where the session cannot say which layouts it has.
class CNoKeyboardLayouts : public IKeyboardLayouts {
public:
  std::vector<TKeyboardLayout> GetInstalledLayouts() override { return {}; }
  std::optional<TKeyboardLayout> GetCurrentLayout() override { return std::nullopt; }
  void ActivateLayout(TKeyboardLayout) override {}
};

IKeyboardLayouts& SessionKeyboardLayouts() {
#ifdef QV_FIELD_XKB
  static CXkbKeyboardLayouts xkb;
  // Asked at run time, since a program built with XKB support can run on another platform plugin.
  if (QGuiApplication::platformName() == QLatin1String("xcb")) return xkb;
#endif
  static CNoKeyboardLayouts none;
  return none;
}

// Answers the pointer by reference so that Set can exchange it in place; null stands for the
// session's layouts.
IKeyboardLayouts*& CurrentKeyboardLayouts() {
  static IKeyboardLayouts* current = nullptr;
  return current;
}

uint16_t KeyboardPrimaryLanguage(uint16_t languageId) {
  // An identifier outside the language table is cut to its low ten bits, the primary language of a
  // Windows identifier: 0x0C09 gives 0x09.
  return Linvo::Languages::IsValidId(languageId) ? Linvo::Languages::GetPrimaryLanguage(languageId)
                                                 : uint16_t(languageId & 0x3FF);
}

}  // namespace

IKeyboardLayouts& IKeyboardLayouts::Get() {
  IKeyboardLayouts* current = CurrentKeyboardLayouts();
  return current ? *current : SessionKeyboardLayouts();
}

// The pointer is stored without taking ownership: the object must live until another Set replaces
// it.
IKeyboardLayouts* IKeyboardLayouts::Set(IKeyboardLayouts* layouts) {
  return std::exchange(CurrentKeyboardLayouts(), layouts);
}

// The current layout goes in front and is tried first in both passes. The exact pass covers all
// candidates before the primary one starts: with 0x0807 current and 0x0407 installed, a search for
// 0x0407 finds the installed one.
std::optional<TKeyboardLayout> FindKeyboardLayout(IKeyboardLayouts& layouts, uint16_t languageId) {
  std::vector<TKeyboardLayout> candidates;
  if (const std::optional<TKeyboardLayout> current = layouts.GetCurrentLayout()) candidates.push_back(*current);
  for (TKeyboardLayout layout : layouts.GetInstalledLayouts()) candidates.push_back(layout);
  for (TKeyboardLayout layout : candidates)
    if ((layout & 0xFFFF) == languageId) return layout;
  const uint16_t primary = KeyboardPrimaryLanguage(languageId);
  for (TKeyboardLayout layout : candidates)
    if (KeyboardPrimaryLanguage(uint16_t(layout & 0xFFFF)) == primary) return layout;
  return std::nullopt;
}

void SwitchKeyboardLayoutToLanguages(IKeyboardLayouts& layouts, const Qel::CArray<uint16_t>& languages) {
  if (languages.size() != 1) return;
  const std::optional<TKeyboardLayout> layout = FindKeyboardLayout(layouts, languages[0]);
  // An unknown current layout compares unequal to a found one, so the switch is then made.
  if (layout && layout != layouts.GetCurrentLayout()) layouts.ActivateLayout(*layout);
}

bool PairArrayHasSecond(std::span<const std::pair<uint32_t, uint32_t>> pairs, uint32_t value) {
  for (const auto& pair : pairs)
    if (pair.second == value) return true;
  return false;
}

#ifdef QV_FIELD_XKB
// The sources compiled after this one in its batch must not see Xlib's macros.
#undef None
#undef Bool
#undef Status
#undef True
#undef False
#undef Success
#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut
#undef Expose
#undef Always
#undef CursorShape
#undef Unsorted
#undef GrayScale
#undef FontChange
#undef DestroyAll
#undef Above
#undef Below
#undef MapNotify
#undef QV_FIELD_XKB
#endif
