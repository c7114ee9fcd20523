#pragma once
// Message texts by key, and the chain of message handlers that shows them.

#include "QelError.h"

#include <functional>

class QWidget;

namespace Qel {

// ---- texts of the resource library

// Makes the resource library "quorvant-resources.rcc" of the given folder available under ":/<prefix>" and
// loads its texts for the current interface language. Raises ERR_CANT_LOAD_RESOURCES when it is missing.
void AddResourcePrefix(const CUnicodeString& prefix, const CUnicodeString& folder);
// The same for a resource file given by path (a later one wins for keys both have).
void AddResourceModule(const CUnicodeString& prefix, const CUnicodeString& rccPath);
// The folder inside the resource library of a registered prefix (":/Shell").
CUnicodeString GetResourceRoot(const CUnicodeString& prefix = "Shell");
// Forgets all resource libraries (tests start from a clean state).
void RemoveAllResources();

// Interface language: a two-letter code ("en"); texts of other languages fall back to English.
CUnicodeString GetCurrentLanguageCode();
void SetCurrentLanguageCode(const CUnicodeString& code);
// The number of an interface language among those the library knows (English is 0), or -1 for a code it
// does not know. Files made per interface language are named by it in decimal (a help file "…0.chm").
int FindLanguageIndex(const CUnicodeString& code);

bool MessageExists(const CUnicodeString& key);
// The text of a key. A missing key is reported to the missing-key handler and gives a visible "[KEY]".
CUnicodeString GetMessageText(const CUnicodeString& key);
using TMissingKeyHandler = std::function<void(const CUnicodeString& key)>;
// Returns the previous handler. The default one writes a warning to the log.
TMissingKeyHandler SetMissingKeyHandler(TMissingKeyHandler handler);

// A message by key; its text is filled in at construction, parameters with SubstParam.
class CMessage : public CUnicodeString {
public:
  explicit CMessage(const CUnicodeString& key) : CUnicodeString(GetMessageText(key)), m_key(key) {}
  template <class... Params>
  CMessage(const CUnicodeString& key, const Params&... params) : CMessage(key) {
    (SubstParam(CUnicodeString(params)), ...);
  }
  const CUnicodeString& Key() const { return m_key; }

private:
  CUnicodeString m_key;
};

// ---- message boxes: flags and answers carry the Windows numbers the program was written with
enum : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_CANCELTRYCONTINUE = 0x6,
  MB_ICONHAND = 0x10,
  MB_ICONERROR = 0x10,
  MB_ICONSTOP = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONEXCLAMATION = 0x30,
  MB_ICONWARNING = 0x30,
  MB_ICONASTERISK = 0x40,
  MB_ICONINFORMATION = 0x40,
  MB_USERICON = 0x80,
  MB_DEFBUTTON1 = 0x0,
  MB_DEFBUTTON2 = 0x100,
  MB_DEFBUTTON3 = 0x200,
  MB_DEFBUTTON4 = 0x300,
  MB_APPLMODAL = 0x0,
  MB_SYSTEMMODAL = 0x1000,
  MB_TASKMODAL = 0x2000,
  MB_TYPEMASK = 0xF,
  MB_ICONMASK = 0xF0,
  MB_DEFMASK = 0xF00,
};
enum : int {
  IDOK = 1,
  IDCANCEL = 2,
  IDABORT = 3,
  IDRETRY = 4,
  IDIGNORE = 5,
  IDYES = 6,
  IDNO = 7,
  IDCLOSE = 8,
  IDHELP = 9,
  IDTRYAGAIN = 10,
  IDCONTINUE = 11,
};

// Something that answers message boxes: a real box, a batch run's log, a test script.
class CMessageHandler {
public:
  virtual ~CMessageHandler() = default;
  virtual int ShowMessage(QWidget* owner, const CUnicodeString& text, const CUnicodeString& caption, unsigned type) = 0;
  // icon: a resource key of an icon, or empty for the standard one of the type.
  virtual int ShowMessageWithIcon(QWidget* owner, const CUnicodeString& text, const CUnicodeString& caption,
                                  unsigned type, const CUnicodeString& icon);
  virtual void ShowWarning(QWidget* owner, const CException& e);

  // The answer a box of this type gives when nobody can be asked: the default button's.
  static int GetDefaultReturnValue(unsigned type);
};

// Answers boxes from a script and records what was asked; tests install it so nothing waits for a screen.
class CScriptedMessageHandler : public CMessageHandler {
public:
  struct CRecord {
    CUnicodeString text;
    CUnicodeString caption;
    unsigned type = 0;
  };
  // Answers are used in order; when they run out, the default answer of the type is given.
  void PushAnswer(int answer) { m_answers.push_back(answer); }
  const std::vector<CRecord>& Records() const { return m_records; }
  void Clear() {
    m_records.clear();
    m_answers.clear();
  }
  int ShowMessage(QWidget* owner, const CUnicodeString& text, const CUnicodeString& caption, unsigned type) override;

private:
  std::vector<CRecord> m_records;
  std::vector<int> m_answers;
};

CMessageHandler* GetCurrentMessageHandler();
// The handler below every switch. Without one set, messages go to the log and get their default answer: the
// object library runs where there is no display. The window library sets its box handler at start-up.
void SetDefaultMessageHandler(CMessageHandler* handler);
// The window that owns message boxes without an owner of their own. Only passed on, never used here: whoever
// sets it (the window library) clears it before the window goes.
void SetMainWindow(QWidget* window);
QWidget* GetMainWindow();
// Shows a message through the current handler.
int MessageBoxW(const CUnicodeString& text, unsigned type = MB_OK | MB_ICONEXCLAMATION,
                const CUnicodeString& caption = CUnicodeString(), QWidget* owner = nullptr);
// Sets the program's title, the default caption of boxes.
void SetApplicationTitle(const CUnicodeString& title);
CUnicodeString GetApplicationTitle();

// Makes a handler current from Begin until Finish (or destruction); switches nest.
class CMessageHandlerSwitcher {
public:
  CMessageHandlerSwitcher(CMessageHandler* handler, bool begin = true, bool deleteHandler = false);
  ~CMessageHandlerSwitcher();
  CMessageHandlerSwitcher(const CMessageHandlerSwitcher&) = delete;
  CMessageHandlerSwitcher& operator=(const CMessageHandlerSwitcher&) = delete;
  void Begin();
  void Finish();
  bool IsActive() const { return m_active; }
  CMessageHandler* Handler() const { return m_handler; }
  // The handler that was current before this switch began (the current one while it is not active).
  CMessageHandler* GetPreviousHandler() const;
  // Passes a message to that handler.
  int DoMessage(QWidget* owner, const CUnicodeString& text, const CUnicodeString& caption, unsigned type);

private:
  CMessageHandler* m_handler;
  CMessageHandler* m_previous = nullptr;
  bool m_active = false;
  bool m_deleteHandler;
};

}  // namespace Qel
