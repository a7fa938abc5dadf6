#pragma once
#include <string>

namespace hostkit {

// Any thread. How hostkit's operations fail: what went wrong into *error when
// the caller wants to know (error may be null), then false.
inline bool Fail(std::string* error, const std::string& what)
{
  if (error)
    *error = what;
  return false;
}

}  // namespace hostkit
