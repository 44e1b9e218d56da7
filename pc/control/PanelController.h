#pragma once
// The window side of the PC control without a window system: the control's two
// properties (the instrument's address and SCPI port) with their narrow copies, the
// display parameters of its panel, window creation (binding the view kernel and the
// manager, which starts the link when both properties are set), reloading the
// parameters, the notifications of the link's threads (message 1224: what to repaint,
// the run state), painting and closing.
//
// All of it runs on the window thread. The kernel and the manager are the program's
// singletons unless a test hands its own; notifications for the window go to the
// window's message queue, whose thread hands them back to OnWndMsg.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "pc/control/CCtrlManager.h"
#include "pc/control/CRemCtrlKernel.h"
#include "pc/control/IDispParams.h"
#include "pc/control/INetworkParams.h"
#include "pc/control/IPanelView.h"
#include "pc/control/PanelInput.h"
#include "pc/control/RgbCanvas.h"

namespace pc {

// The control's private window message that carries the notifications.
inline constexpr std::uint32_t kNotifyMessage = 1224;

class PanelController final : public IDispParams, public INetworkParams, public IMsgParentWin {
 public:
  // The longest narrow copies of the properties (in bytes; a UTF-8 character is never
  // split).
  static constexpr std::size_t kIpAddressMax = 63;
  static constexpr std::size_t kPortNumberMax = 31;

  PanelController(IPanelView& view, IMsgParentWin& window, CRemCtrlKernel* kernel = nullptr,
                  CCtrlManager* manager = nullptr);
  ~PanelController() override;
  PanelController(const PanelController&) = delete;
  PanelController& operator=(const PanelController&) = delete;

  // The panel picture 239 at the layout's size, 855 x 345.
  std::uint32_t GetPictureId() override;
  std::int32_t GetWidth() override;
  std::int32_t GetHeight() override;

  // The narrow copies, kept until the property changes.
  const char* GetIPAddress() override { return m_ipNarrow.c_str(); }
  const char* GetPortNumber() override { return m_portNarrow.c_str(); }

  // To the window's queue.
  bool PostNotify(std::uint32_t code, std::uint32_t value) override;
  bool SendNotify(std::uint32_t code, std::uint32_t value) override;

  // The properties as UTF-8 texts. A change marks the control modified and is logged; it
  // takes effect at the next start of the link.
  const std::string& IPAddress() const { return m_ipAddress; }
  const std::string& PortNumber() const { return m_portNumber; }
  void SetIPAddress(std::string text);
  void SetPortNumber(std::string text);
  bool IsModified() const { return m_modified; }

  // The window was created: kernel bound to this control, manager bound (and started
  // when both properties are set). 0.
  int OnCreate();
  // While linked: stops the link unless it is off, then starts it when both properties
  // are set. Before the window exists: nothing.
  void LoadParameter();
  // Message 1224: 1 the LCD repainted, 2 the saved title drawn back and the LCD
  // repainted, 3 and 4 the whole panel repainted, 5 the run state changed; other codes
  // are ignored.
  void OnWndMsg(std::uint32_t code, std::uint32_t value);
  // The panel as painted: picture, LCD, pressed key, mode LEDs, channel LEDs.
  RgbCanvas OnDraw();
  // The window closes: link stopped unless off, manager and kernel unbound.
  void OnClose();
  bool IsLinkCreated() const { return m_linkCreated; }

  // The mouse, the horizontal wheel and the keyboard (see PanelInput): keys go to the
  // manager's queue, the power key starts and stops the link.
  void OnLButtonDown(int x, int y) { Input().OnLButtonDown(x, y); }
  void OnLButtonUp(int x, int y) { Input().OnLButtonUp(x, y); }
  void OnMouseHWheel(int delta) { Input().OnMouseHWheel(delta); }
  bool OnSetCursor(bool overClient) { return Input().OnSetCursor(overClient); }
  bool OnKeyDown(std::uint32_t virtualKey, const PcKeyState& state) { return Input().OnKeyDown(virtualKey, state); }
  // Told of every key the input hands to the manager and whether the queue took it.
  using KeyHook = std::function<void(std::uint32_t key, bool accepted)>;
  void SetKeyHook(KeyHook hook) { m_keyHook = std::move(hook); }

  CRemCtrlKernel& Kernel();
  CCtrlManager& Manager();

 private:
  void unlink();
  PanelInput& Input();

  // The manager as the input sees it.
  class ManagerLink final : public IPanelLink {
   public:
    ManagerLink(CCtrlManager& manager, const KeyHook& hook) : m_manager(manager), m_hook(hook) {}
    bool PostKey(std::uint32_t key) override {
      const bool accepted = m_manager.PostKey(key);
      if (m_hook) m_hook(key, accepted);
      return accepted;
    }
    bool IsOn() override { return m_manager.IsOn(); }
    bool Start() override { return m_manager.Start(); }
    bool Stop() override { return m_manager.Stop(); }

   private:
    CCtrlManager& m_manager;
    const KeyHook& m_hook;
  };

  IPanelView& m_view;
  IMsgParentWin& m_window;
  CRemCtrlKernel* m_kernel;
  CCtrlManager* m_manager;
  bool m_linkCreated = false;
  bool m_modified = false;
  std::string m_portNumber = "5025";
  std::string m_ipAddress;
  std::string m_portNarrow = m_portNumber;
  std::string m_ipNarrow;
  KeyHook m_keyHook;
  std::optional<ManagerLink> m_link;
  std::optional<PanelInput> m_input;
};

// The first `limit` bytes of a UTF-8 text, shortened further so that no character is
// split.
std::string NarrowCopy(const std::string& text, std::size_t limit);

}  // namespace pc
