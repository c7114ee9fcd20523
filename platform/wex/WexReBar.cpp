#include "WexReBar.h"

#include <QEvent>
#include <QMetaObject>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOption>

namespace Wex {

// The bar's widget lays the bands out whenever its width changes and asks for the height they need.
class CReBarWidget : public QWidget {
public:
  CReBarWidget(QWidget* parent, CReBar* bar) : QWidget(parent), m_bar(bar) {
    if (bar->IsVertical())
      setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    else
      setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  // The bar object may be gone before its widget (a widget's deletion can wait for the loop).
  CReBar* Bar() const {
    return CWindow::FromHandlePermanent(const_cast<CReBarWidget*>(this)) == m_bar ? m_bar : nullptr;
  }
  QSize sizeHint() const override {
    CReBar* bar = Bar();
    if (bar && bar->IsVertical()) return QSize(bar->Layout(std::max(height(), 1), false), height());
    return QSize(width(), bar ? bar->Layout(std::max(width(), 1), false) : 0);
  }
  // A band's child that changes its size (icons loaded, buttons hidden) lays the bar out again.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if ((event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show || event->type() == QEvent::Hide) &&
        !m_pending) {
      m_pending = true;
      QMetaObject::invokeMethod(
          this,
          [this] {
            m_pending = false;
            Relayout();
          },
          Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
  }
  void Relayout() {
    CReBar* bar = Bar();
    if (!bar) return;
    if (bar->IsVertical()) {
      const int width = bar->Layout(height(), true);
      if (width != this->width() || maximumWidth() != width) {
        setFixedWidth(width);
        updateGeometry();
      }
    } else {
      const int height = bar->Layout(width(), true);
      if (height != this->height() || maximumHeight() != height) {
        setFixedHeight(height);
        updateGeometry();
      }
    }
    update();
  }

protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    Relayout();
  }
  void paintEvent(QPaintEvent*) override {
    // A thin grip line before every visible band, as rebars show where a band begins.
    if (!Bar()) return;
    QPainter painter(this);
    const QColor line = palette().color(QPalette::Mid);
    painter.setPen(line);
    for (int i = 0; i < m_bar->GetBandCount(); i++) {
      const Qel::CRect r = m_bar->GetBandRect(i);
      if (r.Width() <= 0) continue;
      if (m_bar->IsVertical())
        painter.drawLine(r.left + 4, r.top - 4, r.right - 4, r.top - 4);
      else
        painter.drawLine(r.left - 4, r.top + 4, r.left - 4, r.bottom - 4);
    }
  }

private:
  CReBar* m_bar;
  bool m_pending = false;
};

WEX_MESSAGE_MAP(CReBar, CWindow, {})

CReBar::CReBar() = default;
CReBar::~CReBar() = default;

QWidget* CReBar::CreateHandleWidget(QWidget* parent) { return new CReBarWidget(parent, this); }

HWND CReBar::Create(HWND parent, DWORD style, UINT id) {
  m_vertical = (style & CCS_VERT) != 0;
  HWND hwnd = CWindow::Create(parent, Qel::CRect(), {}, style, 0, id);
  if (hwnd && (style & WS_VISIBLE)) hwnd->show();
  return hwnd;
}

int CReBar::AddBand(CWindow* child, UINT id, UINT style, int cx) {
  QEL_ASSERT(IsWindow() && child && child->IsWindow());
  child->GetSafeHwnd()->setParent(GetSafeHwnd());
  child->GetSafeHwnd()->installEventFilter(GetSafeHwnd());
  m_bands.push_back({id, style, cx, child, {}});
  child->GetSafeHwnd()->setVisible(!(style & RBBS_HIDDEN));
  static_cast<CReBarWidget*>(GetSafeHwnd())->Relayout();
  return GetBandCount() - 1;
}

int CReBar::IDToIndex(UINT id) const {
  for (int i = 0; i < GetBandCount(); i++) {
    if (m_bands[i].id == id) return i;
  }
  return -1;
}

CReBarBandInfo CReBar::GetBandInfo(int index) const {
  QEL_ASSERT(index >= 0 && index < GetBandCount());
  const CBand& band = m_bands[index];
  return {band.id, band.style, band.cx};
}

void CReBar::SetBandInfo(int index, const CReBarBandInfo& info) {
  QEL_ASSERT(index >= 0 && index < GetBandCount());
  CBand& band = m_bands[index];
  band.id = info.id;
  band.style = info.style;
  band.cx = info.cx;
  band.child->GetSafeHwnd()->setVisible(!(band.style & RBBS_HIDDEN));
  static_cast<CReBarWidget*>(GetSafeHwnd())->Relayout();
}

void CReBar::ShowBand(int index, bool show) {
  QEL_ASSERT(index >= 0 && index < GetBandCount());
  CReBarBandInfo info = GetBandInfo(index);
  info.style = show ? (info.style & ~RBBS_HIDDEN) : (info.style | RBBS_HIDDEN);
  SetBandInfo(index, info);
}

bool CReBar::IsBandVisible(int index) const {
  QEL_ASSERT(index >= 0 && index < GetBandCount());
  return !(m_bands[index].style & RBBS_HIDDEN);
}

void CReBar::MoveBand(int from, int to) {
  QEL_ASSERT(from >= 0 && from < GetBandCount() && to >= 0 && to < GetBandCount());
  CBand band = m_bands[from];
  m_bands.erase(m_bands.begin() + from);
  m_bands.insert(m_bands.begin() + to, band);
  static_cast<CReBarWidget*>(GetSafeHwnd())->Relayout();
}

Qel::CRect CReBar::GetBandRect(int index) const {
  QEL_ASSERT(index >= 0 && index < GetBandCount());
  return m_bands[index].rect;
}

CWindow* CReBar::GetBandChild(int index) const {
  QEL_ASSERT(index >= 0 && index < GetBandCount());
  return m_bands[index].child;
}

int CReBar::GetBarHeight() const { return GetBarHeight(GetSafeHwnd()->width()); }

int CReBar::GetBarHeight(int width) const {
  if (m_vertical) return GetSafeHwnd()->height();
  return const_cast<CReBar*>(this)->Layout(width, false);
}

int CReBar::GetBarWidth() const {
  if (!m_vertical) return GetSafeHwnd()->width();
  return const_cast<CReBar*>(this)->Layout(GetSafeHwnd()->height(), false);
}

int CReBar::Layout(int width, bool apply) {
  // A stored width is the caller's business; past this it can only be a damaged value.
  constexpr int kMaxBandWidth = 0x8000;
  constexpr int gap = 9;     // room for the grip line between bands
  constexpr int indent = 2;  // before the first band of a row
  struct CPlaced {
    CBand* band;
    int minWidth;
    int width;
    int height;
  };
  // Rows break where a band asks for it or where the bands no longer fit at their smallest. A band's
  // stored width is what it would like: a row that is too narrow for those widths shrinks its bands
  // (the last ones first) instead of pushing one into a new row, so a stored layout comes back as it was.
  std::vector<std::vector<CPlaced>> rows;
  int rowMinWidth = 0;
  for (CBand& band : m_bands) {
    if (band.style & RBBS_HIDDEN) {
      band.rect = Qel::CRect();
      continue;
    }
    const QSize hint = band.child->GetSafeHwnd()->sizeHint();
    // An upright bar runs its bands along its height; "width" is then the extent along the bar.
    const int along = m_vertical ? hint.height() : hint.width();
    const int across = m_vertical ? hint.width() : hint.height();
    const CPlaced placed{&band, along, std::max(std::min(band.cx, kMaxBandWidth) - 1, along), across};
    if (rows.empty() || (band.style & RBBS_BREAK) || rowMinWidth + gap + placed.minWidth > width) {
      rows.emplace_back();
      rowMinWidth = indent + placed.minWidth;
    } else {
      rowMinWidth += gap + placed.minWidth;
    }
    rows.back().push_back(placed);
  }
  int y = 0;
  for (std::vector<CPlaced>& row : rows) {
    int total = indent + int(row.size() - 1) * gap;
    int rowHeight = 0;
    for (const CPlaced& p : row) {
      total += p.width;
      rowHeight = std::max(rowHeight, p.height);
    }
    for (auto it = row.rbegin(); it != row.rend() && total > width; ++it) {
      const int shrink = std::min(total - width, it->width - it->minWidth);
      it->width -= shrink;
      total -= shrink;
    }
    int x = indent;
    for (const CPlaced& p : row) {
      p.band->rect =
          m_vertical ? Qel::CRect(y, x, y + p.height, x + p.width) : Qel::CRect(x, y, x + p.width, y + p.height);
      x += p.width + gap;
    }
    // The last band of a row takes the rest of the row, as rebars give it.
    Qel::CRect& last = row.back().band->rect;
    if (m_vertical) {
      if (width > last.bottom) last.bottom = width;
    } else if (width > last.right) {
      last.right = width;
    }
    y += rowHeight;
  }
  if (apply) {
    for (CBand& band : m_bands) {
      // Only a real change: a child that is placed again asks for another layout.
      QWidget* child = band.child->GetSafeHwnd();
      if (!(band.style & RBBS_HIDDEN) && child->geometry() != band.rect.Q()) child->setGeometry(band.rect.Q());
    }
  }
  return y;
}

}  // namespace Wex
