#pragma once
// The host adapter the instrument derives from, chosen when the instrument
// library is compiled: the same instrument source builds once per plugin
// format. PluginHost is what the format's entry hands to a new instance.
#if defined(TAMBLOR_FORMAT_CLAP)
#include "clap/IAudioPluginClap.h"
using PluginAdapter = IAudioPluginClap;
using PluginHost = const clap_host*;
#else
#include "vst/IAudioPluginVST.h"
using PluginAdapter = IAudioPluginVST;
using PluginHost = audioMasterCallback;
#endif
