#pragma once
// The list of names that may follow what is typed in a script: the members of an object of the scripts' object
// model after its name and a dot, the objects a script of its kind is given, and the field names inside
// Field("..."). The names come from the engine's script environment. The list never takes the focus: the editor
// keeps it and hands the keys that move in, narrow, accept or close the list to it.

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <map>
#include <memory>
#include <vector>

class CSourceEditor;
class QListWidget;
class QWidget;

// What completion offers at a place of a line.
struct CMemberOffer {
  enum TClass { InComment = 0, InString = 1, InCode = 2 };
  TClass positionClass = InCode;
  QStringList names;  // sorted, without duplicates
  QString prefix;     // what was typed of the name
  bool stringMode = false;
};

class CMemberCompletion {
public:
  explicit CMemberCompletion(CSourceEditor* owner);
  ~CMemberCompletion();

  void SetLanguage(const QString& language);
  void SetScriptContext(int context);
  void SetFieldNames(const QStringList& names);
  // Names a custom action's script has beside Document and Field: its aliases, each standing for a field.
  void SetAliasNames(const QStringList& names);
  const QStringList& GetFieldNames() const { return m_fieldNames; }

  // What would be offered with the line up to the caret (its first `column` characters).
  CMemberOffer Resolve(QStringView line, int column) const;
  // Opens the list at a screen point when there is something to offer; answers whether it opened.
  bool Show(QStringView line, QPoint screen, int column);

  // ---- the open list
  bool IsListVisible() const;
  void Close();
  QStringList ListedNames() const;
  QString SelectedName() const;
  const QString& GetPrefix() const { return m_prefix; }
  QWidget* GetListWindow() const;
  // A key while the list is open; true when the list used it up (the editor does nothing more with it).
  bool HandleKeyDown(int virtualKey);
  // A character while the list is open, before the editor types it: a terminator accepts the selection; another
  // character narrows the list. True when the character was used up.
  bool HandleChar(QChar c);
  // After the editor removed a character with Backspace.
  void OnBackspace();
  bool Accept();

private:
  void Fill(const CMemberOffer& offer);
  // Lists the offered names that begin with the prefix and places the list for them.
  void Narrow();
  void Place();
  void SelectByPrefix();
  void MoveSelection(int delta);
  QStringList MembersOf(const QString& object) const;
  QStringList AllMembers() const;
  QStringList Globals() const;

  CSourceEditor* m_owner;
  QString m_language;
  int m_context = 0;
  QString m_commentMarker;
  QStringList m_fieldNames;
  QStringList m_aliasNames;
  std::map<QString, QString> m_objects;  // name in a script -> object of the object model
  std::map<QString, QString> m_methods;  // method -> object it returns
  QString m_prefix;
  QStringList m_names;  // all that was offered
  QPoint m_anchor;      // the screen point the list hangs from
  bool m_stringMode = false;
  std::unique_ptr<QListWidget> m_list;
};
