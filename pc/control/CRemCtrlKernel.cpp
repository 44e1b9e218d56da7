/*
 * Holds the one kernel behind the control's view. Init binds a message target and display
 * parameters, paints the panel picture, builds the key layout and routes LCD changes to a posted
 * notification. The drawing calls pass through to the LCD and then notify, and PaintPanel composes
 * the panel picture with an LCD snapshot and the LEDs. A process-wide atomic pointer publishes the
 * kernel, so the LCD callback reaches it without holding a reference.
 */
#include "pc/control/CRemCtrlKernel.h"

#include "pc/control/PanelPicture.h"
#include "pc/control/PanelRenderer.h"
#include "pc/control/PcHwApi.h"
#include "pc/control/Trace.h"

namespace pc {
namespace {

// Points at the kernel the LCD change callback reaches; only the destructor of that same kernel
// clears it.
std::atomic<CRemCtrlKernel*> g_published{nullptr};

}  // namespace

std::int32_t PanelDispParams::GetWidth() { return kLayoutWidth; }
std::int32_t PanelDispParams::GetHeight() { return kLayoutHeight; }

CRemCtrlKernel::CRemCtrlKernel() : m_hwCallbacks(PcHwCallbacks()) {}

CRemCtrlKernel::~CRemCtrlKernel() {
  CRemCtrlKernel* self = this;
  // The pointer is cleared only while it still names this kernel, so another published kernel
  // stays in place.
  g_published.compare_exchange_strong(self, nullptr);
}

CRemCtrlKernel& CRemCtrlKernel::GetInstance() {
  static CRemCtrlKernel kernel;
  // The static initialiser runs once, so the first GetInstance publishes the singleton; Init
  // publishes again.
  static const bool published = (g_published = &kernel, true);
  (void)published;
  return kernel;
}

CRemCtrlKernel* CRemCtrlKernel::Published() { return g_published; }

void CRemCtrlKernel::Init(IMsgParentWin* target, IDispParams* params) {
  m_target = target;
  m_params = params;
  const std::uint32_t pictureId = params != nullptr ? params->GetPictureId() : 0;
  // Only the one known picture id is drawn; any other id, including 0 from null parameters, gives
  // an empty canvas and a trace.
  if (pictureId == static_cast<std::uint32_t>(kPanelPictureId)) {
    m_picture = DrawPanelPicture();
  } else {
    m_picture = RgbCanvas(0, 0);
    write_trace("ERR: %s() (line %d): There is no panel picture %u.\n", "CRemCtrlKernel::Init", __LINE__, pictureId);
  }
  // Published before InstallDriver, so a change notified during it already finds this kernel.
  g_published = this;
  m_lcd.InstallDriver([] {
    // The kernel is looked up at each call rather than captured, so after the destructor clears
    // the pointer nothing is posted.
    if (CRemCtrlKernel* kernel = Published()) kernel->PostNotify(kNotifyLcdChanged, 0);
  });
  if (params != nullptr)
    m_layout.BuildKeyRects(params->GetWidth(), params->GetHeight());
  else
    m_layout.BuildKeyRects(m_layout.Width(), m_layout.Height());
  m_initialised = true;
}

void CRemCtrlKernel::Unbind() {
  m_initialised = false;
  m_target = nullptr;
  m_params = nullptr;
}

bool CRemCtrlKernel::PostNotify(std::uint32_t code, std::uint32_t value) {
  // The target is read once, so an Unbind from another thread between the check and the call never
  // leads to calling through null.
  IMsgParentWin* target = m_target;
  return target != nullptr && target->PostNotify(code, value);
}

bool CRemCtrlKernel::SendNotify(std::uint32_t code, std::uint32_t value) {
  IMsgParentWin* target = m_target;
  return target != nullptr && target->SendNotify(code, value);
}

void CRemCtrlKernel::FillRect(std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height,
                              std::uint8_t index) {
  m_lcd.FillRect(x, y, width, height, index);
  NotifyChanged();
}

void CRemCtrlKernel::DrawBlock(std::uint16_t x, std::uint16_t y, const std::uint8_t* indexes, std::uint16_t width,
                               std::uint16_t height) {
  m_lcd.DrawBlock(x, y, indexes, width, height);
  NotifyChanged();
}

void CRemCtrlKernel::DrawBitLine(std::uint16_t x, std::uint16_t y, const std::uint8_t* bytes, std::uint16_t count,
                                 const std::uint8_t* table) {
  m_lcd.DrawBitLine(x, y, bytes, count, table);
  NotifyChanged();
}

void CRemCtrlKernel::DrawWfm(std::uint16_t x, const std::uint16_t* values, std::uint16_t count, std::uint8_t mode,
                             std::uint8_t index) {
  m_lcd.DrawWfm(x, values, count, mode, index);
  NotifyChanged();
}

void CRemCtrlKernel::ResetStartProgress() {
  m_lcd.ResetStartProgress();
  NotifyChanged();
}

RgbCanvas CRemCtrlKernel::PaintPanel() {
  // Taken once, so the whole LCD area of this paint comes from one copy while drawing goes on.
  const LcdFrame frame = m_lcd.Snapshot();
  PanelOverlays overlays;
  // Copies all 320 x 240 pixels from the LCD rectangle's top left corner; the frame is captured by
  // reference, which holds because RenderPanel runs before it goes out of scope.
  overlays.blitLcd = [&frame](RgbCanvas& canvas, const KeyRect& lcd) {
    for (int y = 0; y < kLcdHeight; ++y)
      for (int x = 0; x < kLcdWidth; ++x) canvas.Set(lcd.left + x, lcd.top + y, frame.At(x, y));
  };
  overlays.drawModeLeds = [this](RgbCanvas& canvas) { m_gui.DrawModeLeds(canvas); };
  overlays.drawChannelLeds = [this](RgbCanvas& canvas) { m_gui.DrawChannelLeds(canvas); };
  return RenderPanel(m_picture, m_layout, overlays);
}

}  // namespace pc
