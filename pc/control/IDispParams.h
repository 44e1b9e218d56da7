#pragma once
// What the view kernel asks of the control about its display: the panel picture's id and
// the layout's size.
#include <cstdint>

#include "pc/control/PanelKeyTable.h"

namespace pc {

class IDispParams {
 public:
  virtual ~IDispParams() = default;
  virtual std::uint32_t GetPictureId() = 0;
  virtual std::int32_t GetWidth() = 0;
  virtual std::int32_t GetHeight() = 0;
};

// The control's own display: the RV5730D panel at the layout's size, 855 x 345.
class PanelDispParams final : public IDispParams {
 public:
  std::uint32_t GetPictureId() override { return static_cast<std::uint32_t>(kPanelPictureId); }
  std::int32_t GetWidth() override;
  std::int32_t GetHeight() override;
};

}  // namespace pc
