-- Ardour's headless Lua tool plays Tamblor on a MIDI track and exports the
-- master bus as a 32-bit float WAV. Everything comes from the environment:
--   RENDER_DIR     folder for the session and the WAV
--   RENDER_FRAMES  length of the export, in frames at 48 kHz
--   RENDER_NOTES   "frame:note:velocity ..." (each note lasts 0.1 s)
--   RENDER_PARAMS  "index:value ..." normalised parameter values
--   RENDER_PRESET  id of the export preset
local rate = 48000
local dir = os.getenv("RENDER_DIR")
local length = tonumber(os.getenv("RENDER_FRAMES"))

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
backend:set_device_name("Silence")
backend:set_sample_rate(rate)
assert(AudioEngine:start(false) == 0, "the dummy audio engine did not start")
assert(create_session(dir .. "/session", "render", rate), "no session")

local info = ARDOUR.LuaAPI.new_plugin_info("Velmoran Dromka", ARDOUR.PluginType.LXVST)
assert(not info:isnil(), "Velmoran Dromka is not in Ardour's plugin cache")
local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
  ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, info, nil, nil, 1, "Drum",
  ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tracks:front()
local plugin = track:nth_plugin(0)
assert(not plugin:isnil(), "the track has no instrument")
for index, value in string.gmatch(os.getenv("RENDER_PARAMS") or "", "(%d+):([%d.]+)") do
  assert(ARDOUR.LuaAPI.set_processor_param(plugin, tonumber(index), tonumber(value)), "parameter " .. index)
end

-- This Ardour has no call that makes a MIDI region: bouncing the still empty
-- track gives an empty one to fill.
local region = track:bounce_range(0, length, ARDOUR.InterThreadInfo(), ARDOUR.LuaAPI.nil_proc(), false, "notes")
assert(not region:isnil(), "no region")
track:playlist():add_region(region, Temporal.timepos_t(0), 1, false)
local model = region:to_midiregion():model()
local tempo = Temporal.TempoMap.read()
local command = model:new_note_diff_command("notes")
for frame, note, velocity in string.gmatch(os.getenv("RENDER_NOTES"), "(%d+):(%d+):(%d+)") do
  local start = tempo:quarters_at_sample(tonumber(frame))
  local stop = tempo:quarters_at_sample(tonumber(frame) + rate // 10)
  command:add(ARDOUR.LuaAPI.new_noteptr(0, start, stop - start, tonumber(note), tonumber(velocity)))
end
model:apply_command(Session, command)

local export = Session:simple_export()
export:set_name("render")
export:set_folder(dir)
export:set_range(0, length)
assert(export:set_preset(os.getenv("RENDER_PRESET")), "no export preset " .. os.getenv("RENDER_PRESET"))
assert(export:check_outputs(), "nothing to export")
assert(export:run_export(), "the export failed")
close_session()
print("rendered")
