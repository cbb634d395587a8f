/*
 * Makes a C++ type name readable and drops a leading "wh::"; a name that cannot be demangled is
 * kept raw.
 */
#include "platform/core/object.h"

#include <cxxabi.h>

#include <cstdlib>

namespace wh {

std::string Demangle(const char* mangled) {
  int status = 0;
  char* d = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string out = (status == 0 && d) ? d : mangled;
  // __cxa_demangle allocates its result with malloc, so it is released here; free accepts the null
  // of a failure.
  std::free(d);
  if (out.rfind("wh::", 0) == 0) out = out.substr(4);
  return out;
}

}  // namespace wh
