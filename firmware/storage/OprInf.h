#pragma once
// The description of an operation handed to a progress monitor at its start; operations
// derive their own descriptions from it.
class OprInf {
 public:
  virtual ~OprInf() = default;
};
