/*
 * Connects the control's window side to the view kernel and the link manager. The properties are
 * stored with byte-limited narrow copies that the manager reads. OnCreate binds the kernel and
 * then the manager. LoadParameter restarts the link, OnWndMsg turns the link threads' notification
 * codes into repaint regions, and OnClose or the destructor unbinds both. The kernel and manager
 * fall back to the program's singletons when none was handed in, and the input and its manager
 * link are built on first use.
 */
#include "pc/control/PanelController.h"

#include "pc/control/CLCDCtrl.h"
#include "pc/control/Trace.h"

namespace pc {

std::string NarrowCopy(const std::string& text, std::size_t limit) {
  // Texts no longer than the limit are kept whole.
  std::size_t n = std::min(text.size(), limit);
  // Back to the first byte of the character that would be cut.
  while (n < text.size() && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  // With limit 3, "abé" (é is the bytes C3 A9) stops at n 3 on the byte A9 and steps back to 2,
  // giving "ab".
  return text.substr(0, n);
}

PanelController::PanelController(IPanelView& view, IMsgParentWin& window, CRemCtrlKernel* kernel,
                                 CCtrlManager* manager)
    : m_view(view), m_window(window), m_kernel(kernel), m_manager(manager) {
  write_trace("INF: %s() (line %d): %s ActiveX, build-date %s %s\n", "PanelController::PanelController", __LINE__,
              "RV5730D", __DATE__, __TIME__);
}

PanelController::~PanelController() {
  // The flag is set only by OnCreate and cleared by unlink, so a control that was never created,
  // or was already closed, does not unbind again.
  if (m_linkCreated) unlink();
}

// Resolved on first use, so a test-supplied kernel is kept and otherwise the singleton is taken.
CRemCtrlKernel& PanelController::Kernel() {
  if (m_kernel == nullptr) m_kernel = &CRemCtrlKernel::GetInstance();
  return *m_kernel;
}

CCtrlManager& PanelController::Manager() {
  if (m_manager == nullptr) m_manager = &CCtrlManager::GetInstance();
  return *m_manager;
}

std::uint32_t PanelController::GetPictureId() { return static_cast<std::uint32_t>(kPanelPictureId); }
std::int32_t PanelController::GetWidth() { return kLayoutWidth; }
std::int32_t PanelController::GetHeight() { return kLayoutHeight; }

bool PanelController::PostNotify(std::uint32_t code, std::uint32_t value) { return m_window.PostNotify(code, value); }

bool PanelController::SendNotify(std::uint32_t code, std::uint32_t value) { return m_window.SendNotify(code, value); }

void PanelController::SetIPAddress(std::string text) {
  m_ipAddress = std::move(text);
  // The narrow copy is refreshed at once, but the manager reads it only at its next start. A
  // repeated, unchanged text still marks the control modified.
  m_ipNarrow = NarrowCopy(m_ipAddress, kIpAddressMax);
  m_modified = true;
  write_trace("INF: %s() (line %d): %s.\n", "PanelController::OnIPAddressChanged", __LINE__, GetIPAddress());
}

void PanelController::SetPortNumber(std::string text) {
  m_portNumber = std::move(text);
  m_portNarrow = NarrowCopy(m_portNumber, kPortNumberMax);
  m_modified = true;
  write_trace("INF: %s() (line %d): %s.\n", "PanelController::OnPortNumberChanged", __LINE__, GetPortNumber());
}

int PanelController::OnCreate() {
  CRemCtrlKernel& kernel = Kernel();
  CCtrlManager& manager = Manager();
  // The kernel is initialised first because the manager is handed the kernel's GUI control and the
  // kernel itself.
  kernel.Init(this, this);
  manager.Init(&kernel.GuiCtrl(), &kernel, &kernel, this);
  // From here LoadParameter acts and the destructor unbinds.
  m_linkCreated = true;
  return 0;
}

void PanelController::LoadParameter() {
  write_trace("INF: %s() (line %d).\n", "PanelController::LoadParameter", __LINE__);
  if (!m_linkCreated) return;
  CCtrlManager& manager = Manager();
  // Stopping first makes the following start read the current narrow properties.
  if (manager.GetState() != CMR_OFF) manager.Stop();
  // The port starts as "5025", so usually only an empty address leaves the link stopped.
  if (!m_ipNarrow.empty() && !m_portNarrow.empty()) manager.Start();
}

void PanelController::OnWndMsg(std::uint32_t code, std::uint32_t) {
  switch (code) {
    case kNotifyRestoreTitle:
      // Code 2 draws the saved title back, then falls through to repaint the LCD like code 1.
      Kernel().GuiCtrl().RestoreTitle();
      [[fallthrough]];
    case kNotifyLcdChanged:
      m_view.Invalidate(kLcdRect);
      break;
    case kNotifyModeLeds:
    // The LED rows are painted over the picture, so the whole view is repainted.
    case kNotifyChannelLeds:
      m_view.InvalidateAll();
      break;
    case kNotifyRunState: {
      CCtrlManager& manager = Manager();
      write_trace("INF: %s() (line %d): Running-State was Changed to %s\n", "PanelController::OnWndMsg", __LINE__,
                  manager.GetStateName());
      // The state is read from the manager; the message's value is not used.
      switch (manager.GetState()) {
        case CMR_OFF:
          m_view.InvalidateAll();
          break;
        case CMR_ON:
          // The header is drawn only while running and is turned off during start-up and shutdown,
          // and the LCD is repainted in both cases.
          manager.SetHeaderDrawing(true);
          m_view.Invalidate(kLcdRect);
          m_view.InvalidateAll();
          m_view.InvalidateAll();
          break;
        case CMR_STARTUP:
        case CMR_SHUTDWN:
          manager.SetHeaderDrawing(false);
          m_view.Invalidate(kLcdRect);
          break;
        default:
          break;
      }
      break;
    }
    default:
      break;
  }
}

RgbCanvas PanelController::OnDraw() { return Kernel().PaintPanel(); }

PanelInput& PanelController::Input() {
  if (!m_input) {
    // The link holds a reference to m_keyHook, so a hook set later still takes effect.
    m_link.emplace(Manager(), m_keyHook);
    m_input.emplace(Kernel().Layout(), m_view, *m_link);
  }
  return *m_input;
}

void PanelController::OnClose() { unlink(); }

void PanelController::unlink() {
  // The flag is cleared before unbinding, so the destructor does not repeat this.
  m_linkCreated = false;
  Manager().Exit();
  Kernel().Unbind();
}

}  // namespace pc
