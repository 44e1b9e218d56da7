/*
 * Logs the exception being handled by its type and sets the failure mark when one is given.
 */
#include "firmware/instrument/CFailureMark.h"

#include <exception>

#include "firmware/foundation/Log.h"

void reportCaughtException(const char* className, const char* function, int line, CFailureMark* mark) noexcept {
  try {
    // Rethrowing the active exception lets the catches below sort it by type.
    throw;
  } catch (const std::exception& e) {
    LOG_ERR("%s::%s() (line %d): %s.\n", className, function, line, e.what());
  } catch (...) {
    LOG_ERR("%s::%s() (line %d): unknown exception.\n", className, function, line);
  }
  if (mark != nullptr) mark->set();
}
