#pragma once
// The parameters a CLAP test reads or moves, and the values a host could send
// them. Main thread of the instance.

#include <cstdint>
#include <random>
#include <vector>

#include "tools/hostkit/ClapPlugin.h"

namespace validate {

// Every parameter get_info describes, in index order.
std::vector<clap_param_info> ParameterInfos(const hostkit::ClapPlugin& plugin);
// Those a host may send values to: all but the read-only ones.
std::vector<clap_param_info> WritableParameterInfos(const hostkit::ClapPlugin& plugin);
// A value on a grid of `steps` intervals across the range, whole when stepped.
double RandomParameterValue(std::mt19937& random, const clap_param_info& info, uint32_t steps);

}  // namespace validate
