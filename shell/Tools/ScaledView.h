#pragma once
// The base of the views that draw a layout measured in points (1/72 inch) at a zoom: exact-fraction zoom with
// five presets, conversions between layout units and device pixels, Ctrl + wheel zoom, scrolling by keys, and
// the zoom kept per kind of view in the settings.

#include "QelGeometry.h"
#include "WexScrollFrame.h"

// The zoom of a preset command; the zero ratio for any other command.
Qel::rational FindScalePreset(Wex::UINT commandId);
// The preset command whose zoom equals the ratio in value; UINT(-1) when none does.
Wex::UINT FindScalePresetKey(const Qel::rational& ratio);
// The preset one step larger or smaller than the ratio's own, staying at either end; UINT(-1) when the ratio is
// no preset.
Wex::UINT StepScalePreset(const Qel::rational& ratio, bool larger);

class CScaledView : public Wex::CScrollFrameWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  // The zoom presets, largest first.
  enum : Wex::UINT { ID_ZOOM_PRESET_FIRST = 40111, ID_ZOOM_PRESET_LAST = 40115 };

  CScaledView();
  ~CScaledView() override;

  // ---- content (layout units at the zoom, in device pixels) and client coordinates
  void ContentToClient(Qel::CPoint& point) const;
  void ClientToContent(Qel::CPoint& point) const;
  void ContentRectToClient(Qel::CRect& rect) const;
  void ClientRectToContent(Qel::CRect& rect) const;

  // ---- layout units and device pixels
  void LayoutToDevice(Qel::CPoint& point);
  void LayoutToDevice(Qel::CSize& size);
  void LayoutRectToDevice(Qel::CRect& rect);
  void DeviceToLayout(Qel::CPoint& point);
  void DeviceToLayout(Qel::CSize& size);
  void DeviceRectToLayout(Qel::CRect& rect);

  Qel::rational GetZoom() const { return m_zoom; }
  Qel::rational GetDeviceScale();
  Qel::rational GetScreenDeviceScale();
  void ResetScaleCache();
  void SetUpdatePending() { m_updatePending = true; }
  bool IsUpdatePending() const { return m_updatePending; }

  void ScrollRectIntoView(const Qel::CRect& contentRect);
  void SetZoomPreset(Wex::UINT commandId);
  void StepZoom(bool zoomIn);

  bool OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) override;
  void OnIdleUpdate() override;

  // The zoom of a preset command; an id that is not a preset is an internal error.
  static Qel::rational GetPresetZoom(Wex::UINT commandId);

  // ---- what the derived views give
  // Size of the content in layout units.
  virtual Qel::CSize GetContentSize() = 0;
  virtual void OnZoomChanged() {}
  virtual Qel::CUnicodeString GetZoomSettingName() const { return "ScaledViewScale"; }
  // Device pixels per layout unit: the window's horizontal resolution × zoom / 72.
  virtual Qel::rational CalcDeviceScale();

protected:
  Wex::LRESULT OnCreate(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnSettingChange(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnKeyDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnMouseWheel(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);

private:
  Qel::rational BaseDeviceScale() const;

  Qel::rational m_zoom{1};
  Qel::rational m_deviceScale{0};
  Qel::rational m_screenDeviceScale{0};
  bool m_updatePending = false;
};
