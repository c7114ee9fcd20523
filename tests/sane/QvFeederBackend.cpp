// A SANE backend for the tests only: one device with nothing but a document feeder, which SANE's own test backend
// cannot be made into (its list of sources is fixed). SANE's dll backend loads it as "libsane-qvfeeder.so.1" from a
// folder named in LD_LIBRARY_PATH when a dll.conf names "qvfeeder"; the device is then "qvfeeder:0".
//
// The device: grey, 8 bits, a resolution range, an A5 scan area in mm, and a feeder that holds three sheets each time
// the device is opened; a start with the feeder empty answers SANE_STATUS_NO_DOCS.

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Also bounds the shades in sane_qvfeeder_start: with three sheets they end at 160 + 30 * 2 = 220,
// and a sixth of 310 would no longer fit a byte, nor would a fifth of 280.
constexpr int kSheets = 3;
// Both the size of the string buffers in Device and the size the string options report. A caller
// must offer that many bytes, because reading such an option copies the whole buffer.
constexpr SANE_Int kStringSize = 64;
constexpr double kMmPerInch = 25.4;

// The first entry of each list is the value a newly opened device starts with, and the null
// pointer ends the list for SANE and for InList.
const char* const kModes[] = {SANE_VALUE_SCAN_MODE_GRAY, nullptr};
const char* const kSources[] = {"Automatic Document Feeder", nullptr};
// Minimum, maximum and step. The step of 0 in the two ranges below means that any value between
// the limits is allowed.
const SANE_Range kResolutions = {50, 300, 1};
const SANE_Range kWidth = {SANE_FIX(0.0), SANE_FIX(148.0), 0};
const SANE_Range kHeight = {SANE_FIX(0.0), SANE_FIX(210.0), 0};

// The order matters: SANE wants the option count at index 0, and the four corners must stay last
// and in the order of Device::area, which is indexed by option - O_TlX.
enum Option { O_Count, O_Mode, O_Source, O_Resolution, O_TlX, O_TlY, O_BrX, O_BrY, O_Total };

const SANE_Device kDevice = {"0", "Quorvant", "Feeder-only test device", "sheetfed scanner"};
const SANE_Device* const kDevices[] = {&kDevice, nullptr};

// The state of one open handle. Each open creates its own, so settings and the sheets left are not
// shared between handles.
struct Device {
  SANE_Option_Descriptor options[O_Total];
  char mode[kStringSize];
  char source[kStringSize];
  SANE_Word resolution = 50;
  // Left, top, right and bottom in fixed-point millimetres, the whole A5 area at first.
  SANE_Word area[4] = {SANE_FIX(0.0), SANE_FIX(0.0), SANE_FIX(148.0), SANE_FIX(210.0)};
  int sheets = kSheets;
  bool scanning = false;
  // The page being read: its parameters as they were at the start, all its pixels, and how many of
  // these bytes have already been handed out.
  SANE_Parameters page{};
  std::vector<SANE_Byte> pixels;
  size_t sent = 0;
};

// Stores the pointer to the name and does not copy it, so the name must outlive the device; the
// callers pass string constants. The capabilities let the frontend both read and set the option.
SANE_Option_Descriptor Describe(const char* name, SANE_Value_Type type, SANE_Unit unit, SANE_Int size) {
  SANE_Option_Descriptor d{};
  d.name = name;
  d.title = name;
  d.desc = name;
  d.type = type;
  d.unit = unit;
  d.size = size;
  d.cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
  d.constraint_type = SANE_CONSTRAINT_NONE;
  return d;
}

// The descriptor keeps a pointer to the list, so the list must be static and end in a null
// pointer.
SANE_Option_Descriptor Strings(const char* name, const char* const* list) {
  SANE_Option_Descriptor d = Describe(name, SANE_TYPE_STRING, SANE_UNIT_NONE, kStringSize);
  d.constraint_type = SANE_CONSTRAINT_STRING_LIST;
  d.constraint.string_list = list;
  return d;
}

// Keeps a pointer to the range, which sane_qvfeeder_control_option later reads back to clamp new
// values.
SANE_Option_Descriptor Ranged(const char* name, SANE_Value_Type type, SANE_Unit unit, const SANE_Range* range) {
  SANE_Option_Descriptor d = Describe(name, type, unit, sizeof(SANE_Word));
  d.constraint_type = SANE_CONSTRAINT_RANGE;
  d.constraint.range = range;
  return d;
}

void SetUp(Device& device) {
  device.options[O_Count] = Describe(SANE_NAME_NUM_OPTIONS, SANE_TYPE_INT, SANE_UNIT_NONE, sizeof(SANE_Word));
  // Without the soft-select flag the number of options can be read but not set.
  device.options[O_Count].cap = SANE_CAP_SOFT_DETECT;
  device.options[O_Mode] = Strings(SANE_NAME_SCAN_MODE, kModes);
  device.options[O_Source] = Strings(SANE_NAME_SCAN_SOURCE, kSources);
  device.options[O_Resolution] = Ranged(SANE_NAME_SCAN_RESOLUTION, SANE_TYPE_INT, SANE_UNIT_DPI, &kResolutions);
  device.options[O_TlX] = Ranged(SANE_NAME_SCAN_TL_X, SANE_TYPE_FIXED, SANE_UNIT_MM, &kWidth);
  device.options[O_TlY] = Ranged(SANE_NAME_SCAN_TL_Y, SANE_TYPE_FIXED, SANE_UNIT_MM, &kHeight);
  device.options[O_BrX] = Ranged(SANE_NAME_SCAN_BR_X, SANE_TYPE_FIXED, SANE_UNIT_MM, &kWidth);
  device.options[O_BrY] = Ranged(SANE_NAME_SCAN_BR_Y, SANE_TYPE_FIXED, SANE_UNIT_MM, &kHeight);
  std::strcpy(device.mode, kModes[0]);
  std::strcpy(device.source, kSources[0]);
}

// Converts a distance in millimetres to whole pixels, rounding down: 148 mm at 50 dpi is 148 * 50
// / 25.4 = 291.3, so 291. Corners that coincide or are swapped give 0, which sane_qvfeeder_start
// refuses.
int Pixels(SANE_Word from, SANE_Word to, SANE_Word resolution) {
  const double mm = SANE_UNFIX(to) - SANE_UNFIX(from);
  return mm > 0 ? int(mm * resolution / kMmPerInch) : 0;
}

// Works out the page from the current settings. Grey comes in a single frame, hence last_frame,
// and at 8 bits a line has as many bytes as pixels.
SANE_Parameters Parameters(const Device& device) {
  SANE_Parameters p{};
  p.format = SANE_FRAME_GRAY;
  p.last_frame = SANE_TRUE;
  p.depth = 8;
  p.pixels_per_line = Pixels(device.area[0], device.area[2], device.resolution);
  p.bytes_per_line = p.pixels_per_line;
  p.lines = Pixels(device.area[1], device.area[3], device.resolution);
  return p;
}

bool InList(const char* const* list, const char* text) {
  for (; *list; ++list)
    if (std::strcmp(*list, text) == 0) return true;
  return false;
}

}  // namespace

extern "C" {

// SANE's dll backend finds the functions by name, as sane_, the backend's name and the operation,
// so they need C linkage and exactly these names.
SANE_Status sane_qvfeeder_init(SANE_Int* version, SANE_Auth_Callback);
void sane_qvfeeder_exit();
SANE_Status sane_qvfeeder_get_devices(const SANE_Device*** list, SANE_Bool);
SANE_Status sane_qvfeeder_open(SANE_String_Const name, SANE_Handle* handle);
void sane_qvfeeder_close(SANE_Handle handle);
const SANE_Option_Descriptor* sane_qvfeeder_get_option_descriptor(SANE_Handle handle, SANE_Int option);
SANE_Status sane_qvfeeder_control_option(SANE_Handle handle, SANE_Int option, SANE_Action action, void* value,
                                         SANE_Int* info);
SANE_Status sane_qvfeeder_get_parameters(SANE_Handle handle, SANE_Parameters* parameters);
SANE_Status sane_qvfeeder_start(SANE_Handle handle);
SANE_Status sane_qvfeeder_read(SANE_Handle handle, SANE_Byte* data, SANE_Int length, SANE_Int* got);
void sane_qvfeeder_cancel(SANE_Handle handle);
SANE_Status sane_qvfeeder_set_io_mode(SANE_Handle handle, SANE_Bool nonBlocking);
SANE_Status sane_qvfeeder_get_select_fd(SANE_Handle handle, SANE_Int* fd);

SANE_Status sane_qvfeeder_init(SANE_Int* version, SANE_Auth_Callback) {
  if (version) *version = SANE_VERSION_CODE(SANE_CURRENT_MAJOR, 0, 0);
  return SANE_STATUS_GOOD;
}

void sane_qvfeeder_exit() {}

// The list is static, so the caller must not free it. The flag for local devices only makes no
// difference here.
SANE_Status sane_qvfeeder_get_devices(const SANE_Device*** list, SANE_Bool) {
  *list = const_cast<const SANE_Device**>(kDevices);
  return SANE_STATUS_GOOD;
}

SANE_Status sane_qvfeeder_open(SANE_String_Const name, SANE_Handle* handle) {
  if (!name || !handle) return SANE_STATUS_INVAL;
  // An empty name asks for the first device, which is the only one here.
  if (name[0] != '\0' && std::strcmp(name, kDevice.name) != 0) return SANE_STATUS_INVAL;
  // A new Device means a full feeder: reopening is the one way to get sheets again. The caller
  // owns it through the handle until sane_qvfeeder_close deletes it.
  auto* device = new Device;
  SetUp(*device);
  *handle = device;
  return SANE_STATUS_GOOD;
}

void sane_qvfeeder_close(SANE_Handle handle) { delete static_cast<Device*>(handle); }

const SANE_Option_Descriptor* sane_qvfeeder_get_option_descriptor(SANE_Handle handle, SANE_Int option) {
  if (!handle || option < 0 || option >= O_Total) return nullptr;
  // The descriptor lies inside the Device, so the pointer is valid only until the handle is
  // closed.
  return &static_cast<Device*>(handle)->options[option];
}

SANE_Status sane_qvfeeder_control_option(SANE_Handle handle, SANE_Int option, SANE_Action action, void* value,
                                         SANE_Int* info) {
  auto* device = static_cast<Device*>(handle);
  if (info) *info = 0;
  if (!device || !value || option < 0 || option >= O_Total) return SANE_STATUS_INVAL;
  // Settings cannot change while a page is being read, but reading them is still allowed.
  if (device->scanning && action == SANE_ACTION_SET_VALUE) return SANE_STATUS_DEVICE_BUSY;
  // For every option but O_Count exactly one of these two pointers is set, so the code below must
  // deal with O_Count before it uses word. O_BrX, for example, leads to area[2].
  char* text = option == O_Mode ? device->mode : option == O_Source ? device->source : nullptr;
  SANE_Word* word = option == O_Resolution ? &device->resolution
                    : option >= O_TlX      ? &device->area[option - O_TlX]
                                           : nullptr;
  if (action == SANE_ACTION_GET_VALUE) {
    if (option == O_Count)
      *static_cast<SANE_Word*>(value) = O_Total;
    else if (text)
      std::memcpy(value, text, kStringSize);
    else
      *static_cast<SANE_Word*>(value) = *word;
    return SANE_STATUS_GOOD;
  }
  if (action != SANE_ACTION_SET_VALUE || option == O_Count) return SANE_STATUS_INVAL;
  if (text) {
    const char* wanted = static_cast<const char*>(value);
    // Only listed values get past this, and that is also why the copy below fits the buffer.
    if (!InList(option == O_Mode ? kModes : kSources, wanted)) return SANE_STATUS_INVAL;
    std::strcpy(text, wanted);
  } else {
    // The string options took the other branch, so the constraint union holds a range here.
    const SANE_Range& range = *device->options[option].constraint.range;
    const SANE_Word wanted = *static_cast<SANE_Word*>(value);
    *word = std::clamp(wanted, range.min, range.max);
    // A value outside the range is not refused but moved to the nearest limit, and the caller is
    // told so: 600 dpi becomes 300 with SANE_INFO_INEXACT.
    if (info && *word != wanted) *info |= SANE_INFO_INEXACT;
  }
  if (info) *info |= SANE_INFO_RELOAD_PARAMS;
  return SANE_STATUS_GOOD;
}

SANE_Status sane_qvfeeder_get_parameters(SANE_Handle handle, SANE_Parameters* parameters) {
  auto* device = static_cast<Device*>(handle);
  if (!device || !parameters) return SANE_STATUS_INVAL;
  *parameters = device->scanning ? device->page : Parameters(*device);
  return SANE_STATUS_GOOD;
}

SANE_Status sane_qvfeeder_start(SANE_Handle handle) {
  auto* device = static_cast<Device*>(handle);
  if (!device) return SANE_STATUS_INVAL;
  if (device->scanning) return SANE_STATUS_DEVICE_BUSY;
  // Nothing puts sheets back, so every later start on this handle gives the same answer.
  if (device->sheets == 0) return SANE_STATUS_NO_DOCS;
  device->page = Parameters(*device);
  // An empty area is refused before a sheet is taken, so the feeder loses nothing by it.
  if (device->page.pixels_per_line <= 0 || device->page.lines <= 0) return SANE_STATUS_INVAL;
  // A grey sheet whose shade tells the sheets apart, with a dark diagonal band.
  const int sheet = kSheets - device->sheets;
  const int width = device->page.pixels_per_line;
  const int height = device->page.lines;
  device->pixels.assign(size_t(width) * size_t(height), SANE_Byte(160 + 30 * sheet));
  // x * height / width is the diagonal's row at column x, and pixels within height / 20 rows of it
  // turn dark. At 413 lines that is up to 20 rows on either side.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (std::abs(x * height / width - y) < height / 20 + 1)
        device->pixels[size_t(y) * size_t(width) + size_t(x)] = 40;
  device->sent = 0;
  --device->sheets;
  device->scanning = true;
  return SANE_STATUS_GOOD;
}

SANE_Status sane_qvfeeder_read(SANE_Handle handle, SANE_Byte* data, SANE_Int length, SANE_Int* got) {
  auto* device = static_cast<Device*>(handle);
  if (got) *got = 0;
  if (!device || !data || !got || length < 0) return SANE_STATUS_INVAL;
  // Covers a read before the first start, after a cancel and after the end of a page.
  if (!device->scanning) return SANE_STATUS_CANCELLED;
  const size_t left = device->pixels.size() - device->sent;
  // The end is reported by the call after the one that gave the last bytes. It also ends the scan,
  // so the next sheet can be started without a cancel.
  if (left == 0) {
    device->scanning = false;
    return SANE_STATUS_EOF;
  }
  const size_t n = std::min(left, size_t(length));
  std::memcpy(data, device->pixels.data() + device->sent, n);
  device->sent += n;
  *got = SANE_Int(n);
  return SANE_STATUS_GOOD;
}

void sane_qvfeeder_cancel(SANE_Handle handle) {
  // The sheet being read counts as used and does not go back into the feeder.
  if (auto* device = static_cast<Device*>(handle)) device->scanning = false;
}

SANE_Status sane_qvfeeder_set_io_mode(SANE_Handle handle, SANE_Bool nonBlocking) {
  // Only blocking reads are offered, so asking for them succeeds and asking for the other mode
  // does not.
  return nonBlocking ? SANE_STATUS_UNSUPPORTED : SANE_STATUS_GOOD;
}

SANE_Status sane_qvfeeder_get_select_fd(SANE_Handle, SANE_Int*) { return SANE_STATUS_UNSUPPORTED; }

}  // extern "C"
