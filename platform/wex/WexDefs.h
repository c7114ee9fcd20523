/*
 * Gives Qt-based code the vocabulary of Win32 messages, with window handles and device contexts as
 * plain C++ pointers. Small constexpr functions pack and unpack the words, points and colours that
 * travel in message parameters; the records carry what does not fit there. The rest is constants,
 * some of them bits to combine and others plain numbers to compare, often within one group. Values
 * repeat between groups, so a number has a meaning only next to the message, control or parameter
 * it belongs to.
 */
#pragma once
// The numbers of the message-driven programming model: messages, notification codes, styles, flags and
// colour indexes, with the values the program was written against. Only what the program uses is here.

#include "QelGeometry.h"

#include <QtGlobal>
#include <cstdint>

class QWidget;

namespace Wex {

// Declared only, as HDC needs no more than a pointer; code that draws must include the full class.
class CDC;

using UINT = unsigned;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using COLORREF = std::uint32_t;
// A window is its widget.
using HWND = QWidget*;
using HDC = CDC*;

constexpr WORD LOWORD(std::uintptr_t v) { return WORD(v & 0xFFFF); }
// The mask after the shift drops what a 64-bit value holds above bit 31: 0x12345678 gives 0x1234.
constexpr WORD HIWORD(std::uintptr_t v) { return WORD((v >> 16) & 0xFFFF); }
// Each half is cut to 16 bits so that a large low value can't spill into the high one.
// MAKEWPARAM(101, EN_CHANGE) is 0x03000065.
constexpr WPARAM MAKEWPARAM(unsigned low, unsigned high) { return WPARAM((low & 0xFFFF) | ((high & 0xFFFF) << 16)); }
// Goes through int32_t so that the sign reaches the upper half of a 64-bit LPARAM: the halves 5
// and -2 give 0xFFFE0005, stored as -131067.
constexpr LPARAM MAKELPARAM(unsigned low, unsigned high) {
  return LPARAM(std::int32_t((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}
// The signed point a mouse message carries (client or screen coordinates, by message).
constexpr int GET_X_LPARAM(LPARAM v) { return short(LOWORD(std::uintptr_t(v))); }
// The cast to short brings the sign back: a high word of 0xFFFE is -2, where HIWORD alone gives
// 65534. Negative coordinates occur on screens left of or above the main one. The range is -32768
// to 32767.
constexpr int GET_Y_LPARAM(LPARAM v) { return short(HIWORD(std::uintptr_t(v))); }
constexpr Qel::CPoint PointFromLParam(LPARAM v) { return Qel::CPoint(GET_X_LPARAM(v), GET_Y_LPARAM(v)); }
// Red sits in the lowest byte: RGB(255, 128, 0) is 0x000080FF. Qt's QRgb has red and blue the
// other way round, so the two can't be exchanged as numbers. Parts outside 0 to 255 wrap, 256
// giving 0.
constexpr COLORREF RGB(int r, int g, int b) {
  return COLORREF(r & 0xFF) | (COLORREF(g & 0xFF) << 8) | (COLORREF(b & 0xFF) << 16);
}
constexpr int GetRValue(COLORREF c) { return int(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return int((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return int((c >> 16) & 0xFF); }
// RGB leaves the top byte zero, so neither of these two can equal a real colour. Compare with them
// before splitting: GetRValue answers 255 for CLR_NONE and 0 for CLR_DEFAULT, just as for white
// and black.
constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// The common head of WM_NOTIFY records. A receiver reads code first and only then knows which
// larger record the pointer leads to.
struct NMHDR {
  HWND hwndFrom = nullptr;
  UINT_PTR idFrom = 0;
  UINT code = 0;
};

// ---- window messages
enum : UINT {
  WM_NULL = 0x0000,
  WM_CREATE = 0x0001,
  WM_DESTROY = 0x0002,
  WM_MOVE = 0x0003,
  WM_SIZE = 0x0005,
  WM_ACTIVATE = 0x0006,
  WM_SETFOCUS = 0x0007,
  WM_KILLFOCUS = 0x0008,
  WM_ENABLE = 0x000A,
  WM_SETREDRAW = 0x000B,
  WM_SETTEXT = 0x000C,
  WM_GETTEXT = 0x000D,
  WM_GETTEXTLENGTH = 0x000E,
  WM_PAINT = 0x000F,
  WM_CLOSE = 0x0010,
  WM_QUIT = 0x0012,
  WM_ERASEBKGND = 0x0014,
  WM_SHOWWINDOW = 0x0018,
  WM_ACTIVATEAPP = 0x001C,
  WM_CANCELMODE = 0x001F,
  WM_SETCURSOR = 0x0020,
  WM_GETMINMAXINFO = 0x0024,
  WM_DRAWITEM = 0x002B,
  WM_MEASUREITEM = 0x002C,
  WM_DELETEITEM = 0x002D,
  WM_CHARTOITEM = 0x002F,
  WM_SETFONT = 0x0030,
  WM_GETFONT = 0x0031,
  WM_WINDOWPOSCHANGING = 0x0046,
  WM_WINDOWPOSCHANGED = 0x0047,
  WM_NOTIFY = 0x004E,
  WM_CONTEXTMENU = 0x007B,
  // Comes after WM_DESTROY and is the last message of a window, hence the place to let go of what
  // belongs to it.
  WM_NCDESTROY = 0x0082,
  WM_NCACTIVATE = 0x0086,
  WM_KEYDOWN = 0x0100,
  WM_KEYUP = 0x0101,
  WM_CHAR = 0x0102,
  WM_SYSKEYDOWN = 0x0104,
  WM_SYSKEYUP = 0x0105,
  WM_INITDIALOG = 0x0110,
  // The low word of wParam holds the command or control id and the high word the notification
  // code; both must fit 16 bits.
  WM_COMMAND = 0x0111,
  WM_SYSCOMMAND = 0x0112,
  WM_TIMER = 0x0113,
  WM_HSCROLL = 0x0114,
  WM_VSCROLL = 0x0115,
  WM_INITMENUPOPUP = 0x0117,
  WM_MENUSELECT = 0x011F,
  WM_ENTERIDLE = 0x0121,
  WM_CTLCOLOREDIT = 0x0133,
  WM_CTLCOLORLISTBOX = 0x0134,
  WM_CTLCOLORBTN = 0x0135,
  WM_CTLCOLORDLG = 0x0136,
  WM_CTLCOLORSTATIC = 0x0138,
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
  WM_LBUTTONDBLCLK = 0x0203,
  WM_RBUTTONDOWN = 0x0204,
  WM_RBUTTONUP = 0x0205,
  WM_RBUTTONDBLCLK = 0x0206,
  WM_MBUTTONDOWN = 0x0207,
  WM_MBUTTONUP = 0x0208,
  WM_MBUTTONDBLCLK = 0x0209,
  // Unlike the button and move messages above, its point is in screen coordinates and must be
  // converted before a hit test.
  WM_MOUSEWHEEL = 0x020A,
  WM_CAPTURECHANGED = 0x0215,
  WM_MOUSELEAVE = 0x02A3,
  WM_USER = 0x0400,
  // Reflected messages fall into this range too: WM_REFLECT_BASE + WM_NOTIFY is 0xBC4E. Offsets
  // from WM_APP must therefore stay below 0x3C00.
  WM_APP = 0x8000,
  // A hovered tool button or menu item offers its prompt (lParam: the UTF-16 text, null-terminated; empty
  // when the pointer left it); it goes up the parent chain to the first window that handles it.
  WM_SETMESSAGESTRING = 0x0362,
  // A notification sent back to the control it came from, as the library reflects it.
  WM_REFLECT_BASE = 0xBC00,
};

// ---- button and edit messages the library answers itself
enum : UINT {
  // None of these values equals a window message above, so one switch can handle both groups.
  EM_GETSEL = 0x00B0,
  EM_SETSEL = 0x00B1,
  EM_SCROLLCARET = 0x00B7,
  EM_LIMITTEXT = 0x00C5,
  EM_CANUNDO = 0x00C6,
  EM_UNDO = 0x00C7,
  EM_SETREADONLY = 0x00CF,
  EM_SETMARGINS = 0x00D3,
  BM_GETCHECK = 0x00F0,
  BM_SETCHECK = 0x00F1,
  BM_CLICK = 0x00F5,
  BCM_SETIMAGELIST = 0x1602,
};
// Bits that choose which margin EM_SETMARGINS changes; 3 sets both, the left width in the low word
// of lParam and the right in the high word.
enum : UINT { EC_LEFTMARGIN = 0x1, EC_RIGHTMARGIN = 0x2 };
// States, not bits: a plain truth test takes BST_INDETERMINATE for checked, so compare with
// BST_CHECKED.
enum : int { BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2 };
enum : int {
  BUTTON_IMAGELIST_ALIGN_LEFT = 0,
  BUTTON_IMAGELIST_ALIGN_RIGHT = 1,
  BUTTON_IMAGELIST_ALIGN_TOP = 2,
  BUTTON_IMAGELIST_ALIGN_BOTTOM = 3,
  BUTTON_IMAGELIST_ALIGN_CENTER = 4,
};

// ---- notification codes (WM_COMMAND high word, or NMHDR::code)
enum : UINT {
  // Codes repeat between kinds of control: 5 is BN_DOUBLECLICKED and CBN_EDITCHANGE, 1 is
  // CBN_SELCHANGE and LBN_SELCHANGE. Look at the sender before the code.
  BN_CLICKED = 0,
  BN_DOUBLECLICKED = 5,
  EN_SETFOCUS = 0x0100,
  EN_KILLFOCUS = 0x0200,
  EN_CHANGE = 0x0300,
  EN_UPDATE = 0x0400,
  EN_MAXTEXT = 0x0501,
  CBN_SELCHANGE = 1,
  CBN_DBLCLK = 2,
  CBN_SETFOCUS = 3,
  CBN_KILLFOCUS = 4,
  CBN_EDITCHANGE = 5,
  CBN_EDITUPDATE = 6,
  CBN_DROPDOWN = 7,
  CBN_CLOSEUP = 8,
  CBN_SELENDOK = 9,
  LBN_SELCHANGE = 1,
  LBN_DBLCLK = 2,
};
// The negative numbers wrap to the top of the unsigned range, NM_CLICK being 0xFFFFFFFE, which
// keeps them apart from the small WM_COMMAND codes. They need all 32 bits of NMHDR::code and would
// be cut short in a message word.
constexpr UINT NM_CLICK = UINT(-2), NM_DBLCLK = UINT(-3), NM_RETURN = UINT(-4), NM_RCLICK = UINT(-5),
               NM_SETFOCUS = UINT(-7), NM_KILLFOCUS = UINT(-8), NM_CUSTOMDRAW = UINT(-12);
constexpr UINT PSN_SETACTIVE = UINT(-200), PSN_KILLACTIVE = UINT(-201), PSN_APPLY = UINT(-202), PSN_RESET = UINT(-203);
// The -ING codes arrive before the change, when the handler's result can still refuse it; the -ED
// codes arrive when it is done.
constexpr UINT TVN_SELCHANGING = UINT(-450), TVN_SELCHANGED = UINT(-451), TVN_ITEMEXPANDING = UINT(-454),
               TVN_ITEMEXPANDED = UINT(-455);
constexpr UINT UDN_DELTAPOS = UINT(-722);
constexpr UINT DTN_DATETIMECHANGE = UINT(-759);

// ---- command ids and codes
enum : int { CN_COMMAND = 0, CN_UPDATE_COMMAND_UI = -1 };
enum : UINT {
  // These ids are above 0x7FFF, so keep them unsigned when taking them from a message word: as a
  // short, 0xE122 would be -7902.
  ID_EDIT_CLEAR = 0xE120,
  ID_EDIT_COPY = 0xE122,
  ID_EDIT_CUT = 0xE123,
  ID_EDIT_PASTE = 0xE125,
  ID_EDIT_SELECT_ALL = 0xE12A,
  ID_EDIT_UNDO = 0xE12B,
  ID_EDIT_REDO = 0xE12C,
};

// ---- window styles
inline constexpr DWORD WS_OVERLAPPED = 0x00000000, WS_POPUP = 0x80000000, WS_CHILD = 0x40000000,
                       WS_MINIMIZE = 0x20000000, WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000,
                       WS_CLIPSIBLINGS = 0x04000000, WS_CLIPCHILDREN = 0x02000000, WS_MAXIMIZE = 0x01000000,
                       WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000, WS_DLGFRAME = 0x00400000,
                       WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000, WS_SYSMENU = 0x00080000,
                       WS_THICKFRAME = 0x00040000, WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000,
                       WS_MINIMIZEBOX = 0x00020000, WS_MAXIMIZEBOX = 0x00010000;
// A rebar or tool bar created with this style stands upright: its bands or buttons run top to bottom.
inline constexpr DWORD CCS_VERT = 0x00000080;
// Extended styles are a word of their own. WS_EX_TOOLWINDOW has the same value as CCS_VERT (0x80),
// so mixing the two words changes the meaning.
inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x1, WS_EX_TOPMOST = 0x8, WS_EX_TOOLWINDOW = 0x80,
                       WS_EX_WINDOWEDGE = 0x100, WS_EX_CLIENTEDGE = 0x200, WS_EX_CONTROLPARENT = 0x10000,
                       WS_EX_STATICEDGE = 0x20000;
// The control styles from here on use the low 16 bits and the WS_ styles the high ones, so both
// fit one DWORD. Between controls they overlap: 0x800 is ES_READONLY, BS_BOTTOM and
// LBS_EXTENDEDSEL. ES_LEFT is 0 and shows only as the absence of ES_CENTER and ES_RIGHT.
inline constexpr DWORD ES_LEFT = 0x0, ES_CENTER = 0x1, ES_RIGHT = 0x2, ES_MULTILINE = 0x4, ES_UPPERCASE = 0x8,
                       ES_LOWERCASE = 0x10, ES_PASSWORD = 0x20, ES_AUTOVSCROLL = 0x40, ES_AUTOHSCROLL = 0x80,
                       ES_NOHIDESEL = 0x100, ES_READONLY = 0x800, ES_WANTRETURN = 0x1000, ES_NUMBER = 0x2000;
// The button type is a number in the low four bits: mask with BS_TYPEMASK, then compare. Testing
// BS_AUTORADIOBUTTON (9) for the bit of BS_DEFPUSHBUTTON (1) would wrongly succeed. BS_CENTER is
// BS_LEFT and BS_RIGHT together, BS_VCENTER likewise BS_TOP and BS_BOTTOM.
inline constexpr DWORD BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_CHECKBOX = 0x2, BS_AUTOCHECKBOX = 0x3,
                       BS_RADIOBUTTON = 0x4, BS_3STATE = 0x5, BS_AUTO3STATE = 0x6, BS_GROUPBOX = 0x7,
                       BS_AUTORADIOBUTTON = 0x9, BS_OWNERDRAW = 0xB, BS_TYPEMASK = 0xF, BS_LEFTTEXT = 0x20,
                       BS_ICON = 0x40, BS_BITMAP = 0x80, BS_LEFT = 0x100, BS_RIGHT = 0x200, BS_CENTER = 0x300,
                       BS_TOP = 0x400, BS_BOTTOM = 0x800, BS_VCENTER = 0xC00, BS_PUSHLIKE = 0x1000,
                       BS_MULTILINE = 0x2000, BS_FLAT = 0x8000;
// The first three are one two-bit number: CBS_DROPDOWNLIST (3) contains the bits of both others,
// so mask with 3 and compare.
inline constexpr DWORD CBS_SIMPLE = 0x1, CBS_DROPDOWN = 0x2, CBS_DROPDOWNLIST = 0x3, CBS_OWNERDRAWFIXED = 0x10,
                       CBS_OWNERDRAWVARIABLE = 0x20, CBS_AUTOHSCROLL = 0x40, CBS_SORT = 0x100, CBS_HASSTRINGS = 0x200;
inline constexpr DWORD LBS_NOTIFY = 0x1, LBS_SORT = 0x2, LBS_MULTIPLESEL = 0x8, LBS_OWNERDRAWFIXED = 0x10,
                       LBS_HASSTRINGS = 0x40, LBS_EXTENDEDSEL = 0x800;
inline constexpr DWORD TVS_HASBUTTONS = 0x1, TVS_HASLINES = 0x2, TVS_LINESATROOT = 0x4, TVS_EDITLABELS = 0x8,
                       TVS_SHOWSELALWAYS = 0x20, TVS_FULLROWSELECT = 0x1000, TVS_NOHSCROLL = 0x8000;
inline constexpr DWORD PBS_SMOOTH = 0x1, PBS_VERTICAL = 0x4;

// ---- placement and showing
enum : UINT {
  // The SWP_NO flags switch things off, so 0 means move, resize and restack at once. SWP_NOSIZE |
  // SWP_NOZORDER (5) only moves the window.
  SWP_NOSIZE = 0x1,
  SWP_NOMOVE = 0x2,
  SWP_NOZORDER = 0x4,
  SWP_NOREDRAW = 0x8,
  SWP_NOACTIVATE = 0x10,
  SWP_FRAMECHANGED = 0x20,
  SWP_SHOWWINDOW = 0x40,
  SWP_HIDEWINDOW = 0x80,
  SWP_NOOWNERZORDER = 0x200,
};
enum : int {
  SW_HIDE = 0,
  SW_SHOWNORMAL = 1,
  SW_SHOWMINIMIZED = 2,
  SW_SHOWMAXIMIZED = 3,
  SW_SHOWNOACTIVATE = 4,
  SW_SHOW = 5,
  SW_MINIMIZE = 6,
  SW_SHOWNA = 8,
  SW_RESTORE = 9,
};
// RDW_INVALIDATE only marks the area for a later paint; RDW_UPDATENOW has it painted before the
// call returns.
enum : UINT { RDW_INVALIDATE = 0x1, RDW_ERASE = 0x4, RDW_ALLCHILDREN = 0x80, RDW_UPDATENOW = 0x100, RDW_FRAME = 0x400 };
// Where SetWindowPos puts a window in the z-order (the "insert after" values that are no window).
HWND HwndTop();
HWND HwndBottom();
enum : UINT { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };
// Arrives in the low word of WM_ACTIVATE's wParam, the high word telling whether the window is
// minimized. Both active values are non-zero, so test against WA_INACTIVE.
enum : UINT { WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2 };

// ---- keys and mouse buttons
enum : int {
  VK_LBUTTON = 0x01,
  VK_RBUTTON = 0x02,
  VK_MBUTTON = 0x04,
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_RETURN = 0x0D,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_MENU = 0x12,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_PRIOR = 0x21,
  VK_NEXT = 0x22,
  VK_END = 0x23,
  VK_HOME = 0x24,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_INSERT = 0x2D,
  VK_DELETE = 0x2E,
  // The function keys run without a gap, so Fn is VK_F1 + n - 1: F5 is 0x74.
  VK_F1 = 0x70,
  VK_F2 = 0x71,
  VK_F3 = 0x72,
  VK_F4 = 0x73,
  VK_F5 = 0x74,
  VK_F6 = 0x75,
  VK_F7 = 0x76,
  VK_F8 = 0x77,
  VK_F9 = 0x78,
  VK_F10 = 0x79,
  VK_F11 = 0x7A,
  VK_F12 = 0x7B,
  VK_ADD = 0x6B,
  VK_SUBTRACT = 0x6D,
};
// Bits for the state held during a mouse or drag event, not to be mixed with the VK_ codes: Ctrl
// is 0x8 here and 0x11 there. Ctrl with the left button is 0x9. There is no bit for Alt.
enum : UINT { MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8, MK_MBUTTON = 0x10 };

// ---- system colours and metrics
enum : int {
  COLOR_SCROLLBAR = 0,
  COLOR_BACKGROUND = 1,
  COLOR_ACTIVECAPTION = 2,
  COLOR_WINDOW = 5,
  COLOR_WINDOWFRAME = 6,
  COLOR_WINDOWTEXT = 8,
  COLOR_HIGHLIGHT = 13,
  COLOR_HIGHLIGHTTEXT = 14,
  // The BTN and 3D names share values (15, 16 and 20), so a switch can't list both names of a
  // pair.
  COLOR_BTNFACE = 15,
  COLOR_3DFACE = 15,
  COLOR_BTNSHADOW = 16,
  COLOR_3DSHADOW = 16,
  COLOR_GRAYTEXT = 17,
  COLOR_BTNTEXT = 18,
  COLOR_BTNHIGHLIGHT = 20,
  COLOR_3DHIGHLIGHT = 20,
  COLOR_3DDKSHADOW = 21,
  COLOR_3DLIGHT = 22,
  COLOR_INFOTEXT = 23,
  COLOR_INFOBK = 24,
  COLOR_HOTLIGHT = 26,
};
enum : int {
  SM_CXSCREEN = 0,
  SM_CYSCREEN = 1,
  SM_CXVSCROLL = 2,
  SM_CYHSCROLL = 3,
  SM_CXBORDER = 5,
  SM_CYBORDER = 6,
  SM_CXHTHUMB = 10,
  SM_CXICON = 11,
  SM_CYICON = 12,
  SM_CXEDGE = 45,
  SM_CYEDGE = 46,
  SM_CXSMICON = 49,
  SM_CYSMICON = 50,
};

// ---- drawing
enum : UINT {
  DT_TOP = 0x0,
  DT_LEFT = 0x0,
  DT_CENTER = 0x1,
  DT_RIGHT = 0x2,
  // Vertical centring and DT_BOTTOM take effect only together with DT_SINGLELINE.
  DT_VCENTER = 0x4,
  DT_BOTTOM = 0x8,
  DT_WORDBREAK = 0x10,
  DT_SINGLELINE = 0x20,
  DT_EXPANDTABS = 0x40,
  DT_NOCLIP = 0x100,
  // Measures instead of drawing: the rectangle passed in is changed to fit the text.
  DT_CALCRECT = 0x400,
  DT_NOPREFIX = 0x800,
  DT_EDITCONTROL = 0x2000,
  DT_PATH_ELLIPSIS = 0x4000,
  DT_END_ELLIPSIS = 0x8000,
  DT_WORD_ELLIPSIS = 0x40000,
};
enum : int { OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_DC = 3, OBJ_FONT = 6, OBJ_BITMAP = 7, OBJ_REGION = 8 };
enum : int {
  // Brushes, pens and fonts share one numbering, so the index alone tells the kind of object.
  // NULL_BRUSH and HOLLOW_BRUSH are the same entry.
  WHITE_BRUSH = 0,
  LTGRAY_BRUSH = 1,
  GRAY_BRUSH = 2,
  DKGRAY_BRUSH = 3,
  BLACK_BRUSH = 4,
  NULL_BRUSH = 5,
  HOLLOW_BRUSH = 5,
  WHITE_PEN = 6,
  BLACK_PEN = 7,
  NULL_PEN = 8,
  SYSTEM_FONT = 13,
  DEFAULT_GUI_FONT = 17,
};
enum : UINT {
  // A pen style joins three fields: the line pattern as a number in the low four bits, the end cap
  // and the pen type. PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_DASH is 0x10201, and PS_STYLE_MASK takes
  // the 1 back out.
  PS_SOLID = 0,
  PS_DASH = 1,
  PS_DOT = 2,
  PS_DASHDOT = 3,
  PS_DASHDOTDOT = 4,
  PS_NULL = 5,
  PS_INSIDEFRAME = 6,
  PS_USERSTYLE = 7,
  PS_ALTERNATE = 8,
  PS_STYLE_MASK = 0xF,
  PS_ENDCAP_ROUND = 0x0,
  PS_ENDCAP_SQUARE = 0x100,
  PS_ENDCAP_FLAT = 0x200,
  PS_ENDCAP_MASK = 0xF00,
  PS_COSMETIC = 0x0,
  PS_GEOMETRIC = 0x10000,
};
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
// Drawing the same line twice with R2_XORPEN restores the pixels, as (p ^ c) ^ c is p.
enum : int { R2_BLACK = 1, R2_NOT = 6, R2_XORPEN = 7, R2_MASKPEN = 9, R2_COPYPEN = 13, R2_WHITE = 16 };
// Whole codes, not flags. Bits 16 to 23 are the result table, with 0xCC for the source and 0xAA
// for the destination: SRCAND is 0xCC & 0xAA = 0x88, SRCPAINT 0xEE and SRCINVERT 0x66.
inline constexpr DWORD SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
                       PATCOPY = 0x00F00021, DSTINVERT = 0x00550009, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062;
// NULLREGION is a success with an empty result; only 0 is a failure.
enum : int { RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };
enum : int { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
enum : UINT {
  BDR_RAISEDOUTER = 0x1,
  BDR_SUNKENOUTER = 0x2,
  BDR_RAISEDINNER = 0x4,
  BDR_SUNKENINNER = 0x8,
  // Each edge is an outer border plus an inner one: EDGE_RAISED is 0x1 | 0x4, EDGE_ETCHED 0x2 |
  // 0x4. The BF_ sides reuse the same bits and belong in a separate argument.
  EDGE_RAISED = 0x5,
  EDGE_SUNKEN = 0xA,
  EDGE_ETCHED = 0x6,
  EDGE_BUMP = 0x9,
  BF_LEFT = 0x1,
  BF_TOP = 0x2,
  BF_RIGHT = 0x4,
  BF_BOTTOM = 0x8,
  BF_RECT = 0xF,
};
enum : UINT {
  DFC_BUTTON = 4,
  DFCS_BUTTONCHECK = 0x0,
  DFCS_INACTIVE = 0x100,
  DFCS_PUSHED = 0x200,
  DFCS_CHECKED = 0x400
};
enum : UINT { ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4 };
// The colour values are the bits per pixel (0x18 is 24) and not flags: ILC_COLOR24 contains the
// bit of ILC_COLOR8. Take ILC_MASK off before comparing.
enum : UINT { ILC_MASK = 0x1, ILC_COLOR8 = 0x8, ILC_COLOR24 = 0x18, ILC_COLOR32 = 0x20 };
enum : UINT {
  ILD_NORMAL = 0x0,
  ILD_TRANSPARENT = 0x1,
  ILD_FOCUS = 0x2,
  ILD_BLEND25 = 0x2,
  ILD_SELECTED = 0x4,
  ILD_BLEND50 = 0x4
};
enum : int { FW_NORMAL = 400, FW_BOLD = 700 };

// ---- owner drawing
enum : UINT { ODT_MENU = 1, ODT_LISTBOX = 2, ODT_COMBOBOX = 3, ODT_BUTTON = 4 };
enum : UINT { ODA_DRAWENTIRE = 0x1, ODA_SELECT = 0x2, ODA_FOCUS = 0x4 };
enum : UINT {
  ODS_SELECTED = 0x1,
  ODS_GRAYED = 0x2,
  ODS_DISABLED = 0x4,
  ODS_CHECKED = 0x8,
  ODS_FOCUS = 0x10,
  ODS_COMBOBOXEDIT = 0x1000,
};

struct DRAWITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  // Unsigned, so the customary -1 for "no item" shows up as UINT(-1), and a test for less than
  // zero never holds.
  UINT itemID = 0;
  UINT itemAction = 0;
  UINT itemState = 0;
  HWND hwndItem = nullptr;
  HDC hDC = nullptr;
  Qel::CRect rcItem;
  UINT_PTR itemData = 0;
};

// Works both ways: the sender fills in the item's identity and the handler writes its width and
// height back. There is no device context, so a handler that measures text needs its own.
struct MEASUREITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemWidth = 0;
  UINT itemHeight = 0;
  UINT_PTR itemData = 0;
};

// ---- tree control
enum : UINT {
  TVHT_NOWHERE = 0x1,
  TVHT_ONITEMICON = 0x2,
  TVHT_ONITEMLABEL = 0x4,
  TVHT_ONITEMINDENT = 0x8,
  TVHT_ONITEMBUTTON = 0x10,
  TVHT_ONITEMRIGHT = 0x20,
  TVHT_ONITEMSTATEICON = 0x40,
  // Icon, label and state icon together (0x2 | 0x4 | 0x40). The indent, the button and the space
  // to the right don't count, so test with & and not for equality.
  TVHT_ONITEM = 0x46,
};
enum : UINT { TVIS_SELECTED = 0x2, TVIS_BOLD = 0x10, TVIS_EXPANDED = 0x20 };
// TVE_TOGGLE has the bits of both others, so compare for equality.
enum : UINT { TVE_COLLAPSE = 0x1, TVE_EXPAND = 0x2, TVE_TOGGLE = 0x3 };

// ---- cursors and clipboard formats
enum : int {
  IDC_ARROW = 32512,
  IDC_IBEAM = 32513,
  IDC_WAIT = 32514,
  IDC_CROSS = 32515,
  IDC_SIZEWE = 32644,
  IDC_HAND = 32649
};
// CF_HDROP is a list of files, carried as text/uri-list.
enum : UINT { CF_TEXT = 1, CF_BITMAP = 2, CF_UNICODETEXT = 13, CF_HDROP = 15 };

}  // namespace Wex
