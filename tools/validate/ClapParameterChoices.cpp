/*
 * Builds parameter lists by querying the instance anew on each call, and draws values for them; an
 * index whose query fails is dropped, so positions in a list need not match parameter indexes.
 */
#include "tools/validate/ClapParameterChoices.h"

#include <cmath>

namespace validate {

std::vector<clap_param_info> ParameterInfos(const hostkit::ClapPlugin& plugin)
{
  std::vector<clap_param_info> infos;
  for (uint32_t i = 0; i < plugin.ParameterCount(); ++i) {
    clap_param_info info;
    if (plugin.ParameterInfo(i, &info))
      infos.push_back(info);
  }
  return infos;
}

std::vector<clap_param_info> WritableParameterInfos(const hostkit::ClapPlugin& plugin)
{
  std::vector<clap_param_info> infos;
  for (const clap_param_info& info : ParameterInfos(plugin))
    if (!(info.flags & CLAP_PARAM_IS_READONLY))
      infos.push_back(info);
  return infos;
}

double RandomParameterValue(std::mt19937& random, const clap_param_info& info, uint32_t steps)
{
  // Both ends can be drawn; steps must be at least 1. With steps 4 and range 0 to 10, a draw of 1
  // gives 2.5, or 3 when stepped.
  const double unit = double(random() % (steps + 1)) / double(steps);
  const double value = info.min_value + unit * (info.max_value - info.min_value);
  return (info.flags & CLAP_PARAM_IS_STEPPED) ? std::round(value) : value;
}

}  // namespace validate
