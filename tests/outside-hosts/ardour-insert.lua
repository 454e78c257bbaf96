-- Run by ardour7-lua with a JACK server up: inserts the plug-in (LV2 by its
-- URI, or VST3 by its unique id, found through the scanner's cache) on a stereo
-- track monitoring its input, reports what Ardour sees of the plug-in, and
-- feeds a JACK source through the track for a while (a recorder outside
-- taps the track's output); then lists the presets Ardour offers for it
-- and, if TAMSEL_LOAD_PRESETS is 1, loads each and reports its values.
local id = os.getenv ("TAMSEL_PLUGIN_ID")
local kind = ARDOUR.PluginType[os.getenv ("TAMSEL_PLUGIN_TYPE")]
local dir = os.getenv ("TAMSEL_SESSION_DIR")
local left_source = os.getenv ("TAMSEL_LEFT_SOURCE")
local right_source = os.getenv ("TAMSEL_RIGHT_SOURCE")
local seconds = tonumber (os.getenv ("TAMSEL_PROCESS_SECONDS"))

AudioEngine:set_backend ("JACK", "", "")
local session = create_session (dir, "tamsel", 48000)
assert (session, "no session")

local tracks = Session:new_audio_track (2, 2, nil, 1, "Voice", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false)
local track = tracks:front ()
track:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)

local proc = ARDOUR.LuaAPI.new_plugin (Session, id, kind, "")
assert (not proc:isnil (), "plug-in not found: " .. id)
assert (track:add_processor_by_index (proc, 0, nil, true) == 0, "plug-in not inserted")

local plug = proc:to_insert ():plugin (0)
print ("name=" .. plug:name ())
print ("maker=" .. plug:maker ())
print ("unique-id=" .. plug:unique_id ())
for j = 0, plug:parameter_count () - 1 do
	if plug:parameter_is_control (j) and plug:parameter_is_input (j) then
		local _, t = plug:get_parameter_descriptor (j, ARDOUR.ParameterDescriptor ())
		local pd = t[2]
		print (string.format ("parameter=%s|%g|%g|%g", plug:parameter_label (j), pd.lower, pd.upper, pd.normal))
	end
end
print ("audio-inputs=" .. track:n_inputs ():n_audio ())
print ("audio-outputs=" .. track:n_outputs ():n_audio ())

track:input ():audio (0):connect (left_source)
track:input ():audio (1):connect (right_source)
print ("output-ports=" .. track:output ():audio (0):name () .. "|" .. track:output ():audio (1):name ())
print ("active=" .. tostring (proc:active ()))
io.stdout:flush ()
ARDOUR.LuaAPI.usleep (seconds * 1000000)

-- Then the presets Ardour offers for it, and when asked each loaded in
-- turn, with the values it leaves.
local labels = {}
for info in ARDOUR.LuaAPI.list_plugins ():iter () do
	if info.unique_id == id and info.type == kind then
		for record in info:get_presets (false):iter () do
			table.insert (labels, record.label)
		end
	end
end
for _, label in ipairs (labels) do
	if os.getenv ("TAMSEL_LOAD_PRESETS") == "1" then
		local record = plug:preset_by_label (label)
		print ("preset=" .. label .. "|" .. tostring (record ~= nil and plug:load_preset (record)))
		local control = 0
		for j = 0, plug:parameter_count () - 1 do
			if plug:parameter_is_control (j) and plug:parameter_is_input (j) then
				local ok
				print (string.format ("value=%s|%s|%.9g", label, plug:parameter_label (j), ARDOUR.LuaAPI.get_processor_param (proc, control, ok)))
				control = control + 1
			end
		end
	else
		print ("preset=" .. label)
	end
end
print ("presets-done")
io.stdout:flush ()

close_session ()
