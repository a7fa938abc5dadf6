# Which layers each layer may use, by directory. The plugin core uses nothing
# of ours; the adapters (VST, CLAP) and the editor core build on it; the windows build on
# the editor core; the instrument composes them all.
set(layer_core core)
set(layer_vst core vst)
set(layer_clap core clap)
set(layer_graphics core graphics)
set(layer_win core graphics win)
set(layer_x11 core graphics x11)
set(layer_instrument core vst clap graphics win x11 instrument)
set(layers core vst clap graphics win x11 instrument)
