/*
 * Finds resources by key below one root folder and turns them into plain values or Qt objects:
 * dialog templates, menus, accelerators, tool bars, bitmaps, icons and cursors. A key has to match
 * one pattern before a file named after it is opened. Menu, accelerators and tool bar of a key
 * share one XML file, which CMenuFileReader first checks in outline and then reads from the wanted
 * section. Loading raises one error for a resource that is absent and another for one that is
 * there but damaged. Nothing loaded is kept, so each call goes to the disk again. The last
 * functions split a command's message text into prompt and tool tip.
 */
#include "ResourceLibrary.h"

#include "QelMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QXmlStreamReader>

namespace Res {

namespace {

using Qel::CError;
using Qel::CUnicodeString;

// Folders below the root. Accelerators and tool bars have none of their own: they are sections of
// the files in "menus".
const char* const kDialogs = "dialogs";
const char* const kMenus = "menus";
const char* const kBitmaps = "bitmaps";
const char* const kIcons = "icons";
const char* const kCursors = "cursors";

// For a resource that exists but cannot be used; an absent one gets its own ERR_NO_... error.
// Being noreturn, it lets functions that return a value, such as CMenu::GetSubMenu, end with this
// call.
[[noreturn]] void throwBadResource(const QString& key, const QString& detail) {
  throw CError("ERR_BAD_RESOURCE", {key, detail});
}

// These names must agree with the elements that CMenuFileReader::Sections accepts; a new section
// has to be added in both places.
QString sectionName(TResourceKind kind) {
  switch (kind) {
  case TResourceKind::Menu:
    return QStringLiteral("menu");
  case TResourceKind::Accelerators:
    return QStringLiteral("accelerators");
  case TResourceKind::ToolBar:
    return QStringLiteral("toolbar");
  default:
    return QString();
  }
}

// Reads one menus/<key>.xml: a <resources> element holding at most one <menu>, <accelerators> and <toolbar>.
class CMenuFileReader {
public:
  // Does not touch the file, so a reader may be built from a key not yet checked; openSection
  // checks the key before the first Open.
  CMenuFileReader(const QString& path, const QString& key) : m_file(path), m_key(key) {}

  // Positions the reader on the start of the wanted section; false when the file or the section is absent.
  bool Find(const QString& section) {
    // Sections has moved the parser past all the sections, so the file is opened a second time to
    // get back to the wanted one. On true the parser stands on the section's start tag, with its
    // attributes readable and its children next, which is where the Read... methods must begin.
    if (!Sections().contains(section)) return false;
    Open();
    while (m_xml.readNextStartElement() && m_xml.name() != section) m_xml.skipCurrentElement();
    CheckError();
    return true;
  }

  // The names of the sections the file holds; the file's outline is checked on the way.
  QStringList Sections() {
    // Empty when the file cannot be opened; a malformed file or an unexpected outline throws
    // instead. What is inside a section is skipped here, so a wrong attribute in it shows only
    // when the section is loaded.
    QStringList names;
    if (!Open()) return names;
    while (m_xml.readNextStartElement()) {
      // Copied, because the view that name() returns does not outlast the parser's next step.
      const QString name = m_xml.name().toString();
      if (name != QLatin1String("menu") && name != QLatin1String("accelerators") && name != QLatin1String("toolbar"))
        Fail(QStringLiteral("unknown element <%1>").arg(name));
      if (names.contains(name)) Fail(QStringLiteral("more than one <%1>").arg(name));
      names << name;
      m_xml.skipCurrentElement();
    }
    // readNextStartElement returns false both at the closing tag and on a syntax error. Without
    // this check a file that breaks off would pass as a shorter one.
    CheckError();
    return names;
  }

  // Reads the children of the element the parser stands on, up to and including its end tag: the
  // menu itself or, by recursion, a popup.
  std::vector<CMenuItem> ReadMenuItems() {
    std::vector<CMenuItem> items;
    while (m_xml.readNextStartElement()) {
      CMenuItem item;
      const QString name = m_xml.name().toString();
      if (name == QLatin1String("item")) {
        item.kind = CMenuItem::Command;
        item.command = CommandAttribute(QStringLiteral("command"));
        ReadText(item);
        // Moves to the item's end tag. Otherwise the next readNextStartElement would stop at that
        // tag, return false and end the list after this item.
        m_xml.skipCurrentElement();
      } else if (name == QLatin1String("separator")) {
        item.kind = CMenuItem::Separator;
        m_xml.skipCurrentElement();
      } else if (name == QLatin1String("popup")) {
        item.kind = CMenuItem::Popup;
        ReadText(item);
        // The recursive call uses up the popup's own end tag, so no skipCurrentElement follows as
        // in the other branches; one here would skip the rest of the enclosing menu. The text is
        // read before it, while the popup's attributes are still the current ones.
        item.items = ReadMenuItems();
      } else {
        Fail(QStringLiteral("unknown menu element <%1>").arg(name));
      }
      items.push_back(std::move(item));
    }
    CheckError();
    return items;
  }

  std::vector<CAccelerator> ReadAccelerators() {
    std::vector<CAccelerator> accelerators;
    while (m_xml.readNextStartElement()) {
      if (m_xml.name() != QLatin1String("accel"))
        Fail(QStringLiteral("unknown accelerator element <%1>").arg(m_xml.name()));
      CAccelerator a;
      a.command = CommandAttribute(QStringLiteral("command"));
      a.key = KeyAttribute();
      a.modifiers = ModifiersAttribute();
      // Key and modifiers count together: F5 and Ctrl+F5 may stand side by side, a second F5 may
      // not. FindCommand returns the first match, so a duplicate's command could never be reached.
      for (const CAccelerator& other : accelerators)
        if (other.key == a.key && other.modifiers == a.modifiers)
          Fail(QStringLiteral("the key %1 is given twice").arg(a.Sequence().toString(QKeySequence::PortableText)));
      accelerators.push_back(a);
      m_xml.skipCurrentElement();
    }
    CheckError();
    return accelerators;
  }

  CToolBar ReadToolBar() {
    CToolBar bar;
    // The bar's own attributes have to be read before the loop moves the parser on to its
    // children.
    bar.bitmapKey = RequiredAttribute(QStringLiteral("bitmap"));
    bar.cellSize = QSize(PositiveAttribute(QStringLiteral("width")), PositiveAttribute(QStringLiteral("height")));
    int nextImage = 0;
    while (m_xml.readNextStartElement()) {
      CToolBarItem item;
      if (m_xml.name() == QLatin1String("separator")) {
        item.separator = true;
      } else if (m_xml.name() == QLatin1String("button")) {
        item.command = CommandAttribute(QStringLiteral("command"));
        const QStringView image = m_xml.attributes().value(QLatin1String("image"));
        // A button without an image number takes the one after the previous button's. Three
        // buttons with no number, 5 and no number get 0, 5 and 6. Separators use up no image.
        item.image = image.isNull() ? nextImage : NumberAttribute(QStringLiteral("image"), 0, 0xFFFF);
        nextImage = item.image + 1;
        item.dropDown = FlagAttribute(QStringLiteral("dropdown"));
        item.hidden = FlagAttribute(QStringLiteral("hidden"));
      } else {
        Fail(QStringLiteral("unknown tool bar element <%1>").arg(m_xml.name()));
      }
      bar.items.push_back(item);
      m_xml.skipCurrentElement();
    }
    CheckError();
    return bar;
  }

private:
  // Starts reading the file again, inside its <resources> element.
  bool Open() {
    // QFile does not open a file that is already open, and Find comes here twice, so it is closed
    // first. setDevice then discards the parser's state from the earlier pass.
    m_file.close();
    if (!m_file.open(QIODevice::ReadOnly)) return false;
    m_xml.setDevice(&m_file);
    if (!m_xml.readNextStartElement()) {
      // The parser's own message comes first, as it says more than the general one below.
      CheckError();
      Fail(QStringLiteral("no root element"));
    }
    if (m_xml.name() != QLatin1String("resources")) Fail(QStringLiteral("the root element must be <resources>"));
    return true;
  }

  // The line is where the parser stands now, so checks should fail before moving on. The detail is
  // filled in last, so a percent sign and digit from the file in it is not taken for a
  // placeholder.
  [[noreturn]] void Fail(const QString& detail) const {
    throwBadResource(m_key, QStringLiteral("line %1: %2").arg(m_xml.lineNumber()).arg(detail));
  }
  void CheckError() const {
    if (m_xml.hasError()) Fail(m_xml.errorString());
  }

  // An attribute that is present but empty counts as missing.
  QString RequiredAttribute(const QString& name) const {
    const QStringView value = m_xml.attributes().value(name);
    if (value.isEmpty()) Fail(QStringLiteral("<%1> lacks the attribute \"%2\"").arg(m_xml.name(), name));
    return value.toString();
  }
  // Both bounds are allowed. Base 10 is fixed, so "0x10" is refused, as is a number too large for
  // an int, for which toInt clears ok.
  int NumberAttribute(const QString& name, int low, int high) const {
    bool ok = false;
    const int n = RequiredAttribute(name).toInt(&ok, 10);
    if (!ok || n < low || n > high)
      Fail(QStringLiteral("\"%1\" must be a number from %2 to %3").arg(name).arg(low).arg(high));
    return n;
  }
  // Command ids are 16-bit numbers; 0 is no command.
  int CommandAttribute(const QString& name) const { return NumberAttribute(name, 1, 0xFFFF); }
  int PositiveAttribute(const QString& name) const { return NumberAttribute(name, 1, 4096); }
  // Absent means false. The spelling is exact: "True" or "1" is an error, not a guess.
  bool FlagAttribute(const QString& name) const {
    const QStringView value = m_xml.attributes().value(name);
    if (value.isNull() || value == QLatin1String("false")) return false;
    if (value == QLatin1String("true")) return true;
    Fail(QStringLiteral("\"%1\" must be true or false").arg(name));
  }
  // The text is looked up while the menu is being read, so a loaded menu keeps the wording of that
  // moment; the key is kept beside it.
  void ReadText(CMenuItem& item) const {
    item.textKey = RequiredAttribute(QStringLiteral("text"));
    item.text = Qel::GetMessageText(item.textKey);
  }
  Qt::Key KeyAttribute() const {
    const QString text = RequiredAttribute(QStringLiteral("key"));
    const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
    // "S" or "F5" passes. "Ctrl+S" fails for its modifier, "K, C" because it is a sequence of two
    // keys, and a name Qt does not recognise comes back as Key_unknown.
    if (sequence.count() != 1 || sequence[0].keyboardModifiers() != Qt::NoModifier ||
        sequence[0].key() == Qt::Key_unknown)
      Fail(QStringLiteral("\"%1\" is not a single key (modifiers go into \"modifiers\")").arg(text));
    return sequence[0].key();
  }
  Qt::KeyboardModifiers ModifiersAttribute() const {
    Qt::KeyboardModifiers modifiers;
    const QString text = m_xml.attributes().value(QLatin1String("modifiers")).toString();
    if (text.isEmpty()) return modifiers;
    // The names are case-sensitive and their order is free: "Shift+Ctrl" equals "Ctrl+Shift". A
    // trailing plus, as in "Ctrl+", leaves an empty part and fails.
    for (const QString& part : text.split(QLatin1Char('+'))) {
      if (part == QLatin1String("Ctrl"))
        modifiers |= Qt::ControlModifier;
      else if (part == QLatin1String("Shift"))
        modifiers |= Qt::ShiftModifier;
      else if (part == QLatin1String("Alt"))
        modifiers |= Qt::AltModifier;
      else
        Fail(QStringLiteral("unknown modifier \"%1\" (Ctrl, Shift, Alt)").arg(part));
    }
    return modifiers;
  }

  QFile m_file;
  QString m_key;
  // Reads from m_file without owning it. Declared after it, it is destroyed first and never holds
  // a pointer to a dead file.
  QXmlStreamReader m_xml;
};

// Keys are joined into file paths and, in imageFiles, into a pattern without escaping, so a slash,
// dot or other special character must not pass. The hyphen is left out too, as it separates an
// icon's key from its size.
bool isKey(const QString& key) {
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_]+$"));
  return pattern.match(key).hasMatch();
}

QImage renderSvg(const QString& path, const QString& key) {
  QSvgRenderer renderer(path);
  if (!renderer.isValid() || renderer.defaultSize().isEmpty())
    throwBadResource(key, QStringLiteral("unreadable SVG image"));
  QImage image(renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised memory; without this, whatever the drawing leaves uncovered
  // would show random pixels.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  return image;
}

QImage readImage(const QString& path, const QString& key) {
  if (path.endsWith(QLatin1String(".svg"))) return renderSvg(path, key);
  QImageReader reader(path);
  QImage image = reader.read();
  if (image.isNull()) throwBadResource(key, reader.errorString());
  return image;
}

}  // namespace

// ---- plain values

const CMenuItem& CMenu::GetSubMenu(int index) const {
  // The index counts popups only, as n goes up just for them: in item, popup A, separator, popup
  // B, index 1 is B. The reference points into this menu's items and must not outlive them. An
  // index that is negative or too high throws.
  int n = 0;
  for (const CMenuItem& item : items)
    if (item.kind == CMenuItem::Popup && n++ == index) return item;
  throwBadResource(key, QStringLiteral("the menu has no submenu %1").arg(index));
}

std::vector<int> CMenu::GetCommands() const {
  std::vector<int> commands;
  // Depth first, so commands come in the order they are shown, and one used twice is listed twice.
  // A std::function because a lambda cannot call itself by name.
  std::function<void(const std::vector<CMenuItem>&)> walk = [&](const std::vector<CMenuItem>& list) {
    for (const CMenuItem& item : list) {
      if (item.kind == CMenuItem::Command)
        commands.push_back(item.command);
      else if (item.kind == CMenuItem::Popup)
        walk(item.items);
    }
  };
  walk(items);
  return commands;
}

int CAcceleratorTable::FindCommand(const QKeySequence& sequence) const {
  // Accelerators are single key presses, so a sequence of several, or an empty one, finds nothing.
  // The result 0 is unambiguous for loaded tables, whose command ids start at 1.
  if (sequence.count() != 1) return 0;
  for (const CAccelerator& a : accelerators)
    if (QKeyCombination(a.modifiers, a.key) == sequence[0]) return a.command;
  return 0;
}

std::vector<int> CToolBar::GetCommands() const {
  std::vector<int> commands;
  for (const CToolBarItem& item : items)
    if (!item.separator) commands.push_back(item.command);
  return commands;
}

// ---- the library

CResourceLibrary::CResourceLibrary(const CUnicodeString& root) : m_root(root.Q()) {}

// The pattern is tested first, so a malformed key gives false without a look at the disk. A folder
// of that name does not count.
bool CResourceLibrary::DialogTemplateExists(const CUnicodeString& key) const {
  return isKey(key.Q()) && QFileInfo(m_root + QLatin1Char('/') + QLatin1String(kDialogs) + QLatin1Char('/') + key.Q() +
                                     QStringLiteral(".ui"))
                               .isFile();
}

QString CResourceLibrary::GetDialogTemplatePath(const CUnicodeString& key) const {
  if (!DialogTemplateExists(key)) throw CError("ERR_NO_DIALOG_RESOURCE", {key});
  return m_root + QLatin1Char('/') + QLatin1String(kDialogs) + QLatin1Char('/') + key.Q() + QStringLiteral(".ui");
}

QByteArray CResourceLibrary::GetDialogTemplate(const CUnicodeString& key) const {
  QFile file(GetDialogTemplatePath(key));
  // The path call has already thrown if the template is absent; failing here means that the file
  // exists but cannot be read.
  if (!file.open(QIODevice::ReadOnly)) throwBadResource(key, file.errorString());
  return file.readAll();
}

namespace {

QString menuFile(const QString& root, const QString& key) {
  return root + QLatin1Char('/') + QLatin1String(kMenus) + QLatin1Char('/') + key + QStringLiteral(".xml");
}

// False means no file or no such section. A file with a broken outline throws even here, so the
// ...Exists methods built on this can fail with ERR_BAD_RESOURCE.
bool sectionExists(const QString& root, const CUnicodeString& key, TResourceKind kind) {
  if (!isKey(key.Q()) || !QFileInfo(menuFile(root, key.Q())).isFile()) return false;
  CMenuFileReader reader(menuFile(root, key.Q()), key.Q());
  return reader.Find(sectionName(kind));
}

// Opens the section or raises the error of a missing resource of that kind.
void openSection(CMenuFileReader& reader, const QString& root, const CUnicodeString& key, TResourceKind kind,
                 const char* missingError) {
  // The order matters: Find opens the file, so it comes last, after the key has been checked. When
  // this returns, the reader stands on the section, ready for its Read... method.
  if (!isKey(key.Q()) || !QFileInfo(menuFile(root, key.Q())).isFile() || !reader.Find(sectionName(kind)))
    throw CError(missingError, {key});
}

}  // namespace

bool CResourceLibrary::MenuExists(const CUnicodeString& key) const {
  return sectionExists(m_root, key, TResourceKind::Menu);
}

CMenu CResourceLibrary::LoadMenu(const CUnicodeString& key) const {
  CMenuFileReader reader(menuFile(m_root, key.Q()), key.Q());
  openSection(reader, m_root, key, TResourceKind::Menu, "ERR_NO_MENU_RESOURCE");
  CMenu menu;
  menu.key = key;
  menu.items = reader.ReadMenuItems();
  return menu;
}

bool CResourceLibrary::AcceleratorsExist(const CUnicodeString& key) const {
  return sectionExists(m_root, key, TResourceKind::Accelerators);
}

CAcceleratorTable CResourceLibrary::LoadAccelerators(const CUnicodeString& key) const {
  CMenuFileReader reader(menuFile(m_root, key.Q()), key.Q());
  openSection(reader, m_root, key, TResourceKind::Accelerators, "ERR_NO_ACCELERATOR_RESOURCE");
  CAcceleratorTable table;
  table.key = key;
  table.accelerators = reader.ReadAccelerators();
  return table;
}

bool CResourceLibrary::ToolBarExists(const CUnicodeString& key) const {
  return sectionExists(m_root, key, TResourceKind::ToolBar);
}

CToolBar CResourceLibrary::LoadToolBar(const CUnicodeString& key) const {
  CMenuFileReader reader(menuFile(m_root, key.Q()), key.Q());
  openSection(reader, m_root, key, TResourceKind::ToolBar, "ERR_NO_TOOLBAR_RESOURCE");
  CToolBar bar = reader.ReadToolBar();
  bar.key = key;
  return bar;
}

namespace {

// The files of an image resource: <key>.png or <key>.svg, and for icons further sizes as <key>-<size>.png.
QStringList imageFiles(const QString& root, const char* folder, const QString& key, bool sizes) {
  QStringList files;
  if (!isKey(key)) return files;
  const QDir dir(root + QLatin1Char('/') + QLatin1String(folder));
  // The plain files come first, the PNG before the SVG. Callers that need exactly one image treat
  // two entries as an error.
  for (const char* ext : {".png", ".svg"})
    if (dir.exists(key + QLatin1String(ext))) files << dir.filePath(key + QLatin1String(ext));
  if (sizes) {
    // The wildcard below also lets "open-old.png" through; this pattern keeps only numeric sizes
    // such as "open-16.png".
    const QRegularExpression sized(QStringLiteral("^%1-[0-9]+\\.png$").arg(key));
    for (const QString& name : dir.entryList({key + QStringLiteral("-*.png")}, QDir::Files, QDir::Name))
      if (sized.match(name).hasMatch()) files << dir.filePath(name);
  }
  return files;
}

// Gives each key once however many files it has: "open.png", "open.svg" and "open-16.png" together
// yield "open".
QStringList imageKeys(const QString& root, const char* folder, const QStringList& patterns) {
  const QDir dir(root + QLatin1Char('/') + QLatin1String(folder));
  static const QRegularExpression name(QStringLiteral("^([A-Za-z0-9_]+)(-[0-9]+)?\\.(png|svg)$"));
  QStringList keys;
  for (const QString& file : dir.entryList(patterns, QDir::Files)) {
    const QRegularExpressionMatch m = name.match(file);
    if (m.hasMatch() && !keys.contains(m.captured(1))) keys << m.captured(1);
  }
  keys.sort();
  return keys;
}

}  // namespace

bool CResourceLibrary::BitmapExists(const CUnicodeString& key) const {
  return !imageFiles(m_root, kBitmaps, key.Q(), false).isEmpty();
}

QImage CResourceLibrary::LoadBitmap(const CUnicodeString& key) const {
  const QStringList files = imageFiles(m_root, kBitmaps, key.Q(), false);
  if (files.isEmpty()) throw CError("ERR_NO_IMAGE_RESOURCE", {key});
  // Neither file is preferred, as a choice here would hide that one of them is ignored.
  // BitmapExists still returns true in this case.
  if (files.size() > 1) throwBadResource(key, QStringLiteral("both a PNG and an SVG file"));
  return readImage(files.first(), key.Q());
}

bool CResourceLibrary::IconExists(const CUnicodeString& key) const {
  return !imageFiles(m_root, kIcons, key.Q(), true).isEmpty();
}

QIcon CResourceLibrary::LoadIcon(const CUnicodeString& key) const {
  const QStringList files = imageFiles(m_root, kIcons, key.Q(), true);
  if (files.isEmpty()) throw CError("ERR_NO_IMAGE_RESOURCE", {key});
  QIcon icon;
  // Unlike a bitmap, an icon may have a PNG and an SVG together; each file adds one pixmap, the
  // SVG at its default size.
  for (const QString& file : files) {
    // Each size is checked here, so that a damaged file is reported now and not drawn as nothing later.
    icon.addPixmap(QPixmap::fromImage(readImage(file, key.Q())));
  }
  return icon;
}

bool CResourceLibrary::CursorExists(const CUnicodeString& key) const {
  return !imageFiles(m_root, kCursors, key.Q(), false).isEmpty();
}

QCursor CResourceLibrary::LoadCursor(const CUnicodeString& key) const {
  const QStringList files = imageFiles(m_root, kCursors, key.Q(), false);
  if (files.isEmpty()) throw CError("ERR_NO_IMAGE_RESOURCE", {key});
  if (files.size() > 1) throwBadResource(key, QStringLiteral("both a PNG and an SVG file"));
  const QImage image = readImage(files.first(), key.Q());
  // The hot spot is kept in the image's own text fields; without them it is the top-left corner.
  bool okX = true;
  bool okY = true;
  const QString hx = image.text(QStringLiteral("HotspotX"));
  const QString hy = image.text(QStringLiteral("HotspotY"));
  // toInt sets its flag only when there is text to convert, which is why both flags start as true.
  // An image drawn from an SVG carries no text fields, so its hot spot is 0, 0.
  const int x = hx.isEmpty() ? 0 : hx.toInt(&okX);
  const int y = hy.isEmpty() ? 0 : hy.toInt(&okY);
  // In a 32 by 32 image, 0 to 31 is accepted on each axis and 32 is not.
  if (!okX || !okY || x < 0 || y < 0 || x >= image.width() || y >= image.height())
    throwBadResource(key, QStringLiteral("the hot spot lies outside the cursor"));
  return QCursor(QPixmap::fromImage(image), x, y);
}

QStringList CResourceLibrary::GetKeys(TResourceKind kind) const {
  QStringList keys;
  switch (kind) {
  case TResourceKind::Dialog: {
    // completeBaseName cuts only the last suffix, so "a.b.ui" gives "a.b", which isKey turns down;
    // names that could not be loaded by key are not listed.
    for (const QFileInfo& f :
         QDir(m_root + QLatin1Char('/') + QLatin1String(kDialogs)).entryInfoList({QStringLiteral("*.ui")}, QDir::Files))
      if (isKey(f.completeBaseName())) keys << f.completeBaseName();
    break;
  }
  case TResourceKind::Menu:
  case TResourceKind::Accelerators:
  case TResourceKind::ToolBar: {
    for (const QFileInfo& f : QDir(m_root + QLatin1Char('/') + QLatin1String(kMenus))
                                  .entryInfoList({QStringLiteral("*.xml")}, QDir::Files)) {
      if (!isKey(f.completeBaseName())) continue;
      CMenuFileReader reader(f.filePath(), f.completeBaseName());
      // One file is listed under each kind it has a section for. Every file is parsed for this,
      // and one with a broken outline ends the whole listing with its error.
      if (reader.Sections().contains(sectionName(kind))) keys << f.completeBaseName();
    }
    break;
  }
  case TResourceKind::Bitmap:
    keys = imageKeys(m_root, kBitmaps, {QStringLiteral("*.png"), QStringLiteral("*.svg")});
    break;
  case TResourceKind::Icon:
    keys = imageKeys(m_root, kIcons, {QStringLiteral("*.png"), QStringLiteral("*.svg")});
    break;
  case TResourceKind::Cursor:
    keys = imageKeys(m_root, kCursors, {QStringLiteral("*.png"), QStringLiteral("*.svg")});
    break;
  }
  // Sorted here for all kinds, so the order does not depend on how the folder is listed.
  keys.sort();
  return keys;
}

CResourceLibrary GetResourceLibrary() { return CResourceLibrary(Qel::GetResourceRoot(QStringLiteral("Shell"))); }

// ---- menu prompts

CUnicodeString GetCommandPromptKey(int command) { return QStringLiteral("PROMPT_%1").arg(command); }

bool CommandPromptExists(int command) { return Qel::MessageExists(GetCommandPromptKey(command)); }

namespace {

// The message holds the prompt in its first line and the tool tip in its second. A command without
// a message is an error naming its number, so callers that can do without one ask
// CommandPromptExists first.
QString CommandText(int command) {
  const CUnicodeString key = GetCommandPromptKey(command);
  if (!Qel::MessageExists(key)) throw CError("ERR_NO_STRING_RESOURCE", {QString::number(command)});
  return Qel::GetMessageText(key).Q();
}

}  // namespace

CUnicodeString GetCommandPrompt(int command) { return CommandText(command).section(QLatin1Char('\n'), 0, 0); }

// For "Opens a document\nOpen" this is "Open"; a message of one line gives an empty tool tip, not
// an error.
CUnicodeString GetCommandToolTip(int command) { return CommandText(command).section(QLatin1Char('\n'), 1, 1); }

}  // namespace Res
