-- Plays the plug-in inside Ardour's headless Lua session tool (ardour7-lua) and checks that a real
-- host can use it: the plug-in is in Ardour's list after the scan, it plays a note on a MIDI track,
-- in tune, a chord on it sounds every note, bank select and program change switch it to another
-- sound and back, a saved session reopens with the same parameter values and the same sound,
-- changes made as the editor makes them leave the session modified, and a learned controller kept
-- in the session moves the sound after reopening.
--
-- Run by host_check.sh, which prepares a private home folder (configuration, scan cache, plug-in
-- search path) and reads the summary line. Arguments:
--   arg[1]  plug-in type: vst3, lxvst or lv2
--   arg[2]  what identifies the plug-in in Ardour's list: its path (VST 3 bundle, LXVST file),
--           its unique id (LV2 URI) or its name
--   arg[3]  folder for the session (must not exist yet)
--   arg[4]  optional: comma-separated parameter numbers to change before saving (default: a few
--           spread over the list)
--   arg[5]  optional: sample rate (default 48000)
--   arg[6]  optional: block size in frames (default 256)
--   arg[7]  optional: the program change to try, as program_choice prints it: the start-up
--           sound's bank select MSB, LSB and program, the other sound's, and their offline
--           distance and variation
--   arg[8]  optional: the learn_state tool, which puts a controller map into the saved state
--   arg[9]  optional: the editor hand (editor_hand.so, preloaded), through which changes are
--           made as the editor makes them
--
-- Every line this script prints for the caller starts with "hostcheck"; Ardour's own messages go
-- to the same streams and are left as they are.

local SAMPLE_RATE = tonumber(arg[5] or "") or 48000
local BLOCK_SIZE = tonumber(arg[6] or "") or 256
local SESSION_NAME = "hostcheck"
local TRACK_NAME = "Instrument"
local NOTE = 60
local VELOCITY = 100
local MOD_WHEEL = 100
local PASS_PEAK_DBFS = -30     -- a held note must reach above this at the track's output
local MIN_NOTE_OVER_IDLE_DB = 20 -- ... and stand this far above what the track gives without it
local SAME_SOUND_DB = 6        -- the reopened session's peak may differ by this much (detuned voices
                               -- make a short peak vary by a few dB from one note to the next)
local PARAM_TOLERANCE = 1e-5   -- relative to the parameter's range
local NOTE_HZ = 440 * 2 ^ ((NOTE - 69) / 12)
local HARMONIC_SHARE = 0.8     -- this share of the energy on the note's harmonic series (f0/4 steps),
local PITCH_CENTS = 10         -- or the note's fundamental within this of NOTE_HZ,
local FUNDAMENTAL_BELOW_DB = 12 -- no further than this below the strongest partial,
local FUNDAMENTAL_SHARE = 0.5  -- with this share on the series
local CHORD = { 60, 63, 66, 69 } -- no low partial of one within 15 cents of another's
local CHORD_LOUDER_DB = 3      -- the chord's RMS above its first and its last note alone
local CHORD_NOTE_OVER_DB = 12  -- each note's partial above the level there without that note
local FFT_SIZE = 32768

local kind, target, session_dir, param_list = arg[1], arg[2], arg[3], arg[4]

local passed, failed, skipped = 0, 0, 0

-- Each line is flushed at once, so that the log shows how far a run got if Ardour crashes.
local function say(fmt, ...)
	print("hostcheck " .. string.format(fmt, ...))
	io.stdout:flush()
end

local function result(name, ok, fmt, ...)
	if ok == nil then
		skipped = skipped + 1
		say("%-7s SKIP  " .. fmt, name, ...)
	elseif ok then
		passed = passed + 1
		say("%-7s PASS  " .. fmt, name, ...)
	else
		failed = failed + 1
		say("%-7s FAIL  " .. fmt, name, ...)
	end
end

local function finish()
	-- The caller reads this line: it decides the exit status.
	print(string.format("hostcheck: %d passed, %d failed, %d skipped", passed, failed, skipped))
	io.stdout:flush()
	if Session then close_session() end
	quit()
end

local function db(v)
	if v == -math.huge or v ~= v then return "-inf" end
	return string.format("%.1f", v)
end

local plugin_types = {
	vst3 = ARDOUR.PluginType.VST3,
	lxvst = ARDOUR.PluginType.LXVST,
	lv2 = ARDOUR.PluginType.LV2,
}

if not (kind and target and session_dir) or not plugin_types[kind] then
	say("usage: host_check.lua <vst3|lxvst|lv2> <path, id or name> <session folder> [params]")
	finish()
	return
end

-- Engine: the Dummy backend needs no sound card and runs its own process thread at a fixed rate and
-- block size. Ardour hides it from the list unless asked.
local function start_engine()
	ARDOUR.config():set_hide_dummy_backend(false)
	local backend = AudioEngine:set_backend("None (Dummy)", "", "")
	if backend:isnil() then return false end
	if backend:set_device_name("Silence") ~= 0 or backend:set_sample_rate(SAMPLE_RATE) ~= 0
		or backend:set_buffer_size(BLOCK_SIZE) ~= 0 then
		return false
	end
	if AudioEngine:start(false) ~= 0 then return false end
	say("engine  None (Dummy), %d Hz, %d frames per block", backend:sample_rate(), backend:buffer_size())
	return true
end

-- The plug-in as Ardour lists it after its scan (the scanner process writes a cache that the
-- plug-in manager reads at start-up).
local function find_plugin()
	local wanted = plugin_types[kind]
	local candidates = {}
	for p in ARDOUR.LuaAPI.list_plugins():iter() do
		if p.type == wanted then
			candidates[#candidates + 1] = p
			local path = p.path or ""
			if p.unique_id == target or p.name == target or path == target
				or path:sub(1, #target + 1) == target .. "/" then
				return p
			end
		end
	end
	for _, p in ipairs(candidates) do
		say("listed  %s  id=%s  path=%s", p.name, p.unique_id, p.path)
	end
	return nil
end

-- A MIDI track with the instrument on it. Strict I/O stays off: with it on, Ardour 7.3 now and then
-- registers the new track's output ports twice and aborts.
local function add_track(info)
	local midi = ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1)
	local audio = ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2)
	local tracks = Session:new_midi_track(midi, audio, false, info, nil, nil, 1, TRACK_NAME,
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false)
	if tracks:size() ~= 1 then return nil end
	-- The list's front() is a reference into the list, which goes with the list when Lua collects
	-- it: the track is taken from the session instead, as a pointer of its own.
	return Session:route_by_name(tracks:front():name())
end

local function instrument_of(route)
	if route:isnil() then return nil end
	local proc = route:nth_plugin(0)
	if proc:isnil() or proc:to_insert():isnil() then return nil end
	return proc
end

-- Events go into the track's input as if played on a keyboard; the track passes its input to the
-- instrument while the transport is stopped, so no region and no roll are needed.
local function send_midi(route, bytes)
	local track = route:to_track():to_midi_track()
	local parser = ARDOUR.RawMidiParser()
	for _, b in ipairs(bytes) do
		if parser:process_byte(b) then
			track:write_immediate_event(Evoral.EventType.MIDI_EVENT, parser:buffer_size(), parser:midi_buffer())
		end
	end
end

-- Highest peak (dBFS) of the track's audio channels over the given time. The track's meter lists
-- its MIDI channels first; it holds peaks with a fall-off, so reading it every few milliseconds
-- catches the maximum.
local function watch_peak(route, seconds)
	local meter = route:peak_meter()
	local streams = meter:input_streams()
	local first_audio = streams:n_midi()
	local peak = -math.huge
	local steps = math.floor(seconds * 200)
	for _ = 1, steps do
		ARDOUR.LuaAPI.usleep(5000)
		for c = first_audio, first_audio + streams:n_audio() - 1 do
			local level = meter:meter_level(c, ARDOUR.MeterType.MeterPeak)
			if level > peak then peak = level end
		end
	end
	return peak
end

local function play_note(route)
	send_midi(route, { 0x90, NOTE, VELOCITY })
	local peak = watch_peak(route, 0.6)
	send_midi(route, { 0x80, NOTE, 0 })
	-- Let the release finish so that the next measurement starts from silence.
	ARDOUR.LuaAPI.usleep(1500000)
	return peak
end

-- The start-up sound's chorus and free-running voices make one note's peak vary by several dB
-- from take to take; a sound compared across a save is taken as the middle of three notes.
local function sound_peak(route)
	local takes = { play_note(route), play_note(route), play_note(route) }
	table.sort(takes)
	return takes[2]
end

-- ---- What the track plays, as samples: Ardour's own scope (a Lua DSP processor that keeps the
-- last seconds of its input in shared memory) sits after the instrument while the sound is
-- measured, then goes again, so that the session saved later is the plain track.

local function add_scope(route)
	local scope = ARDOUR.LuaAPI.new_luaproc(Session, "ACE Inline Scope")
	if scope:isnil() then return nil end
	if route:add_processor_by_index(scope, 1, nil, true) ~= 0 then return nil end
	return scope
end

-- The scope after the instrument and a buffer for what it captured, settled; nil (with the step
-- reported failed) when Ardour would not add the scope.
local function open_scope(route, step)
	local scope = add_scope(route)
	if not scope then
		result(step, false, "could not add Ardour's scope after the instrument")
		return nil
	end
	local mem = ARDOUR.DSP.DspShm(0)
	mem:allocate(2 * FFT_SIZE)
	ARDOUR.LuaAPI.usleep(300000)
	return scope, mem
end

-- The last FFT_SIZE samples of the scope's channels, summed, in a buffer of Ardour's DSP helpers.
local function captured(scope, mem)
	local shmem = scope:to_insert():plugin(0):to_luaproc():shmem()
	local cfg = shmem:to_int(1):array()
	local size, channels = cfg[2], cfg[3]
	local write = shmem:atomic_get_int(0)
	local start = (write - FFT_SIZE + size) % size
	ARDOUR.DSP.memset(mem:to_float(0), 0, FFT_SIZE)
	local chunk = mem:to_float(FFT_SIZE)
	for c = 1, channels do
		local base = 4 + size * (c - 1)
		local first = math.min(FFT_SIZE, size - start)
		ARDOUR.DSP.copy_vector(chunk, shmem:to_float(base + start), first)
		if first < FFT_SIZE then
			ARDOUR.DSP.copy_vector(mem:to_float(FFT_SIZE + first), shmem:to_float(base), FFT_SIZE - first)
		end
		ARDOUR.DSP.mix_buffers_no_gain(mem:to_float(0), chunk, FFT_SIZE)
	end
	return channels
end

-- Spectrum (dB per bin up to 12 kHz) and RMS (dBFS) of the captured samples.
local function analyse(mem, rate)
	local samples = mem:to_float(0):array()
	local sum = 0
	for i = 1, FFT_SIZE do sum = sum + samples[i] * samples[i] end
	local fft = ARDOUR.DSP.FFTSpectrum(FFT_SIZE, rate)
	fft:set_data_hann(mem:to_float(0), FFT_SIZE, 0)
	fft:execute()
	local bin_hz = rate / FFT_SIZE
	local db = {}
	for b = 0, math.floor(12000 / bin_hz) do db[b] = math.max(-200, fft:power_at_bin(b, 1)) end
	return { db = db, bin_hz = bin_hz, rms = 10 * math.log(sum / FFT_SIZE + 1e-30, 10) }
end

-- The strongest bin in [lo, hi], its frequency refined on the parabola through its neighbours.
local function strongest(s, lo, hi)
	local best = lo
	for b = lo, hi do if s.db[b] > s.db[best] then best = b end end
	local a, c = s.db[best - 1] or s.db[best], s.db[best + 1] or s.db[best]
	local d = a - 2 * s.db[best] + c
	local offset = d < 0 and 0.5 * (a - c) / d or 0
	return (best + math.max(-0.5, math.min(0.5, offset))) * s.bin_hz, s.db[best]
end

local function cents(f, reference) return 1200 * math.log(f / reference, 2) end

-- Share of the energy (30 Hz .. 12 kHz) on the multiples of f0/4, each within 10 cents (at most an
-- eighth of their spacing) or the 1.5 bins that hold a steady partial.
local function harmonic_share(s, f0)
	local spacing = f0 / 4
	local total, on = 0, 0
	for b = math.floor(30 / s.bin_hz), #s.db do
		local f = b * s.bin_hz
		local power = 10 ^ (s.db[b] / 10)
		total = total + power
		local h = math.max(1, math.floor(f / spacing + 0.5))
		local tolerance = math.max(1.5 * s.bin_hz, math.min(h * spacing * (2 ^ (10 / 1200) - 1), spacing / 8))
		if math.abs(f - h * spacing) <= tolerance then on = on + power end
	end
	return total > 0 and on / total or 0
end

-- The frequencies of the strongest local peaks, strongest first (for the log).
local function partials(s, count)
	local peaks = {}
	for b = math.floor(30 / s.bin_hz) + 1, #s.db - 1 do
		if s.db[b] > s.db[b - 1] and s.db[b] >= s.db[b + 1] then peaks[#peaks + 1] = b end
	end
	table.sort(peaks, function(x, y) return s.db[x] > s.db[y] end)
	local text = {}
	for i = 1, math.min(count, #peaks) do text[i] = string.format("%.0f", peaks[i] * s.bin_hz) end
	return table.concat(text, " ")
end

local function hold_and_capture(route, scope, mem, keys, rate)
	for _, k in ipairs(keys) do send_midi(route, { 0x90, k, VELOCITY }) end
	ARDOUR.LuaAPI.usleep(math.floor(1e6 * (FFT_SIZE / rate + 0.3)))
	captured(scope, mem)
	for _, k in ipairs(keys) do send_midi(route, { 0x80, k, 0 }) end
	local s = analyse(mem, rate)
	ARDOUR.LuaAPI.usleep(1500000)
	return s
end

-- Note NOTE for pitch, then the chord for polyphony.
local function check_pitch_and_chord(route)
	local scope, mem = open_scope(route, "pitch")
	if not scope then return end
	local rate = SAMPLE_RATE

	local note = hold_and_capture(route, scope, mem, { NOTE }, rate)
	local semitone = 2 ^ (1 / 12)
	local f, level = strongest(note, math.floor(NOTE_HZ / semitone / note.bin_hz),
		math.ceil(NOTE_HZ * semitone / note.bin_hz))
	local top_hz, top = strongest(note, math.floor(30 / note.bin_hz), #note.db)
	local share = harmonic_share(note, NOTE_HZ)
	local off = cents(f, NOTE_HZ)
	local fundamental_ok = math.abs(off) <= PITCH_CENTS and top - level <= FUNDAMENTAL_BELOW_DB
		and share >= FUNDAMENTAL_SHARE
	result("pitch", fundamental_ok or share >= HARMONIC_SHARE,
		"note %d: fundamental %.1f Hz (%+.1f cents from %.1f Hz, %.1f dB below the strongest partial), "
		.. "%.0f %% of the energy on its harmonic series; strongest partials %s Hz (pass %.0f %% on the series, "
		.. "or within %d cents, %d dB and %.0f %%)", NOTE, f, off, NOTE_HZ, top - level, 100 * share,
		partials(note, 6), 100 * HARMONIC_SHARE, PITCH_CENTS, FUNDAMENTAL_BELOW_DB, 100 * FUNDAMENTAL_SHARE)

	-- The chord is louder than its first and its last note alone (a one-voice sound plays only one
	-- of them), and each of its notes adds the single note's strongest partial, moved to its own
	-- key, over what the last note alone (the first, for the last) has there.
	local ratio = top_hz / NOTE_HZ
	local last = hold_and_capture(route, scope, mem, { CHORD[#CHORD] }, rate)
	local chord = hold_and_capture(route, scope, mem, CHORD, rate)
	local window = 2 ^ (15 / 1200)
	local function level_at(s, f)
		local _, l = strongest(s, math.floor(f / window / s.bin_hz), math.ceil(f * window / s.bin_hz))
		return l
	end
	local weakest, shown = math.huge, {}
	for i, k in ipairs(CHORD) do
		local f = ratio * 440 * 2 ^ ((k - 69) / 12)
		local over = level_at(chord, f) - level_at(i == #CHORD and note or last, f)
		weakest = math.min(weakest, over)
		shown[i] = string.format("%d: %+.1f", k, over)
	end
	local louder = chord.rms - math.max(note.rms, last.rms)
	result("chord", louder >= CHORD_LOUDER_DB and weakest >= CHORD_NOTE_OVER_DB,
		"notes %s: RMS %s dBFS, %+.1f dB over its first and last note alone; each note's partial (x%.2f) "
		.. "over the sound without it: %s dB (pass %d dB louder, every note %d dB over)",
		table.concat(CHORD, " "), db(chord.rms), louder, ratio, table.concat(shown, ", "), CHORD_LOUDER_DB,
		CHORD_NOTE_OVER_DB)

	route:remove_processor(scope, nil, true)
	ARDOUR.LuaAPI.usleep(300000)
end

-- Every control parameter by its number in the plug-in's control list, with its range. A plug-in
-- may declare its parameters read-only for the host; those are read too (and never set).
local function read_params(proc)
	local plugin = proc:to_insert():plugin(0)
	local params = {}
	for n = 0, plugin:parameter_count() - 1 do
		local cid, refs = plugin:nth_parameter(n, false)
		if refs[2] then
			local desc = ARDOUR.ParameterDescriptor()
			local _, drefs = plugin:get_parameter_descriptor(cid, desc)
			local d = drefs[2]
			local value, vrefs = ARDOUR.LuaAPI.get_processor_param(proc, n, false)
			if vrefs[3] then
				params[#params + 1] = {
					n = n, name = plugin:parameter_label(cid), value = value, input = plugin:parameter_is_input(cid),
					lower = d.lower, upper = d.upper, integer = d.integer_step or d.toggled or d.enumeration,
				}
			end
		end
	end
	return params
end

local function choose_changes(params)
	local writable = {}
	for _, p in ipairs(params) do
		if p.input then writable[#writable + 1] = p end
	end
	local chosen = {}
	if param_list and param_list ~= "" then
		for field in string.gmatch(param_list, "[^,]+") do
			local n = tonumber(field)
			for _, p in ipairs(writable) do
				if p.n == n then chosen[#chosen + 1] = p end
			end
		end
		return chosen
	end
	local count = math.min(4, #writable)
	for i = 1, count do
		chosen[#chosen + 1] = writable[math.floor((i - 0.5) * #writable / count) + 1]
	end
	return chosen
end

local function changed_value(p)
	local span = p.upper - p.lower
	local low, high = p.lower + 0.25 * span, p.lower + 0.75 * span
	local v = math.abs(p.value - low) > math.abs(p.value - high) and low or high
	if p.integer then
		v = math.floor(v + 0.5)
		if v == p.value then v = (v + 1 <= p.upper) and v + 1 or v - 1 end
	end
	return v
end

local function same_value(a, b)
	local span = math.abs(a.upper - a.lower)
	if span == 0 then span = 1 end
	return math.abs(a.value - b.value) <= PARAM_TOLERANCE * span
end

-- Parameters whose values differ between two readings (the same plug-in, so the same list).
local function differences(first, second)
	local differ = {}
	if #first ~= #second then
		differ[1] = string.format("%d parameters before, %d after", #first, #second)
		return differ
	end
	for i, p in ipairs(second) do
		if not same_value(p, first[i]) then
			differ[#differ + 1] = string.format("%d %s saved %.6g reopened %.6g", p.n, p.name, first[i].value, p.value)
		end
	end
	return differ
end

-- Saves the session, closes it and opens it again; answers the track and its instrument. The
-- caller holds no object of the session any more (track, processors): Lua lets go of what is left
-- before the session closes, since a route still held keeps Ardour's second reload from ending.
-- `at_once`: the reopened session is handed back the moment it is loaded, as an export tool that
-- renders as soon as the project is open; else after a moment for the restored sound to settle.
local function save_and_reopen(info, at_once)
	if Session:save_state("", false, false, false, false, false) ~= 0 then
		return nil, nil, "saving the session failed"
	end
	collectgarbage()
	close_session()
	if not load_session(session_dir, SESSION_NAME) then
		return nil, nil, "could not reopen the session"
	end
	local route = Session:route_by_name(TRACK_NAME)
	local proc = instrument_of(route)
	if not proc then
		return nil, nil, string.format("the reopened session has no %s on its track", info.name)
	end
	if not at_once then ARDOUR.LuaAPI.usleep(300000) end
	return route, proc
end

-- The peak of CHORD held for the given time, released afterwards until silent.
local function chord_peak(route, seconds)
	for _, k in ipairs(CHORD) do send_midi(route, { 0x90, k, VELOCITY }) end
	local peak = watch_peak(route, seconds)
	for _, k in ipairs(CHORD) do send_midi(route, { 0x80, k, 0 }) end
	ARDOUR.LuaAPI.usleep(1500000)
	return peak
end

-- A chord sent the moment a reopened session is loaded (the plug-in has just restored its state)
-- sounds at the level of the same chord a second later: the notes are not lost while the restored
-- sound is taken.
local function check_chord_at_reopen(info)
	local route, _, why = save_and_reopen(info, true)
	if not route then
		result("atonce", false, "%s", why)
		return
	end
	local at_once = chord_peak(route, 0.6)
	ARDOUR.LuaAPI.usleep(1000000)
	local later = chord_peak(route, 0.6)
	result("atonce", at_once > PASS_PEAK_DBFS and math.abs(at_once - later) <= SAME_SOUND_DB,
		"chord %s sent as the reopened session is loaded: peak %s dBFS, %s dBFS a second later "
		.. "(pass above %d dBFS and within %d dB)", table.concat(CHORD, " "), db(at_once), db(later),
		PASS_PEAK_DBFS, SAME_SOUND_DB)
end

-- ---- A plug-in without host parameters (the VST 2 build): its sound travels only in the state
-- block it gives the host. MIDI changes the sound (modulation wheel, pitch bend); the session is
-- saved, reopened and saved again: the block the reopened plug-in gives back must equal the one
-- it was given, and differ from the block saved before the change; the same note must sound the
-- same.

-- The plug-in state blocks that the saved session file holds (Ardour keeps them as text).
local function saved_state_blocks()
	local file = io.open(session_dir .. "/" .. SESSION_NAME .. ".ardour", "r")
	if not file then return nil end
	local text = file:read("*a")
	file:close()
	local blocks = {}
	for block in text:gmatch("<chunk[^>]*>%s*(.-)%s*</chunk>") do blocks[#blocks + 1] = block end
	return table.concat(blocks, "|")
end

local function save_session()
	return Session:save_state("", false, false, false, false, false) == 0
end

local function check_state_without_parameters(info, track)
	local route = track.route
	track.route = nil
	if not save_session() then
		result("state", false, "saving the session failed")
		return
	end
	local unchanged = saved_state_blocks()
	send_midi(route, { 0xB0, 1, MOD_WHEEL })
	send_midi(route, { 0xE0, 0, 100 })
	ARDOUR.LuaAPI.usleep(300000)
	local peak_saved = sound_peak(route)
	if not save_session() then
		result("state", false, "saving the session failed")
		return
	end
	local saved = saved_state_blocks()
	if not saved or saved == "" then
		result("state", false, "the saved session holds no state block of the plug-in")
		return
	end
	route = nil
	local reopened_route, _, why = save_and_reopen(info)
	if not reopened_route then
		result("state", false, "%s", why)
		return
	end
	if not save_session() then
		result("state", false, "saving the reopened session failed")
		return
	end
	local again = saved_state_blocks()
	result("state", saved ~= unchanged and again == saved,
		"state block (%d characters) %s after reopening; %s from the one saved before the MIDI changes",
		#saved, again == saved and "equal" or "different", saved ~= unchanged and "different" or "equal")
	local peak_reopened = sound_peak(reopened_route)
	result("sound", math.abs(peak_reopened - peak_saved) <= SAME_SOUND_DB,
		"peak %s dBFS after reopening, %s dBFS before saving (each the middle of three notes; pass within %d dB)", db(peak_reopened),
		db(peak_saved), SAME_SOUND_DB)
end
-- ---- end of the block for plug-ins without host parameters

-- ---- Program change: bank select and program change sent as a sequencer does, with the editor
-- closed (Ardour's session tool opens none), to a preset of another bank whose sound differs
-- clearly from the start-up sound (program_choice picks it, by the measure below, from the same
-- preset folder). The held note is measured through the scope before, after the change and after
-- a change back: the sound must move by PROGRAM_DIFFERENT_DB and come back within
-- PROGRAM_SAME_DB; the start-up sound is taken twice, and its two takes must also lie within
-- PROGRAM_SAME_DB (so that the margin stands above what one sound varies). What the host reads of
-- the plug-in must change with it: the parameter values (VST 3), or the state block it saves (a
-- plug-in without host parameters); after the change back, the start-up values again.
--
-- The measure: the power of the captured window (both channels summed, Hann window) in
-- third-octave bands centred on 1 kHz x 2^(k/3), k = -10..10 (100 Hz to 10 kHz), in dB, each
-- band held at least at the louder sound's strongest band less BAND_FLOOR_DB; the distance of two
-- sounds is the RMS over the bands of their difference, so a change of timbre and one of level
-- both count. In Ardour the start-up sound taken twice lies 1.5 to 5.5 dB from itself (its chorus
-- and detuned lines), the start-up sound after the change back 2 to 4 dB from it, and the
-- chosen preset (at present a sine lead) about 24 dB from it: the margins below sit well between.
local PROGRAM_SETTLE_US = 600000 -- the plug-in's housekeeping tick, the preset load and its fade
local PROGRAM_DIFFERENT_DB = 14  -- another sound lies at least this far from the start-up sound
local PROGRAM_SAME_DB = 9        -- the same sound again lies within this
local BAND_FLOOR_DB = 60

local function program_arguments()
	local fields = {}
	for field in string.gmatch(arg[7] or "", "[^,]+") do fields[#fields + 1] = tonumber(field) end
	if #fields < 6 then return nil end
	return { start = { msb = fields[1], lsb = fields[2], program = fields[3] },
		other = { msb = fields[4], lsb = fields[5], program = fields[6] },
		offline = fields[7], offline_varies = fields[8] }
end

local function band_levels(s)
	local bands = {}
	for k = -10, 10 do
		local centre = 1000 * 2 ^ (k / 3)
		local lo = math.floor(centre * 2 ^ (-1 / 6) / s.bin_hz + 0.5)
		local hi = math.min(#s.db, math.floor(centre * 2 ^ (1 / 6) / s.bin_hz + 0.5))
		local power = 0
		for b = lo, hi do power = power + 10 ^ (s.db[b] / 10) end
		bands[#bands + 1] = 10 * math.log(power + 1e-30, 10)
	end
	return bands
end

local function spectrum_distance(a, b)
	local top = -math.huge
	for i = 1, #a do top = math.max(top, a[i], b[i]) end
	local floor = top - BAND_FLOOR_DB
	local sum = 0
	for i = 1, #a do
		local d = math.max(a[i], floor) - math.max(b[i], floor)
		sum = sum + d * d
	end
	return math.sqrt(sum / #a)
end

-- Ardour 7.3 gives a VST 3 plug-in program 0 for every MIDI program change (it reads the number
-- from a third byte that the message does not have; a MIDI program change to program 1 leaves the
-- plug-in's parameters and sound as they were). For a VST 3 plug-in the program is therefore
-- selected through Ardour's program list, which makes the very call its MIDI path means to make
-- (the plug-in's program change parameter, in the next block); bank select still goes as MIDI.
-- The result line says which way the program went.
local PROGRAM_PATH = kind == "vst3" and "bank select as MIDI, program from Ardour's program list"
	or "bank select and program change as MIDI"

local function send_program_change(route, proc, program)
	if kind ~= "vst3" then
		send_midi(route, { 0xC0, program })
		return true
	end
	local plugin = proc:to_insert():plugin(0)
	local uri = string.format("VST3-P:%s:%04d", plugin:unique_id(), program)
	local record = plugin:preset_by_uri(uri)
	if record == nil or record.uri ~= uri then
		say("program no program %s in Ardour's list", uri)
		return false
	end
	return plugin:load_preset(record)
end

local function select_program(route, proc, where)
	send_midi(route, { 0xB0, 0, where.msb })
	send_midi(route, { 0xB0, 32, where.lsb })
	ARDOUR.LuaAPI.usleep(50000) -- the bank select first, as a sequencer sends it
	local sent = send_program_change(route, proc, where.program)
	ARDOUR.LuaAPI.usleep(PROGRAM_SETTLE_US)
	return sent
end

-- What the host reads of the plug-in: its parameter values, else the state block it saves.
local function host_view(proc)
	local params = read_params(proc)
	if #params > 0 then return params, nil end
	if not save_session() then return params, nil end
	return params, saved_state_blocks()
end

local function count_moved(first, second)
	local moved = 0
	for i, p in ipairs(second) do
		if first[i] and not same_value(p, first[i]) then moved = moved + 1 end
	end
	return moved
end

local function check_program_change(route, proc)
	local choice = program_arguments()
	if not choice then
		result("program", nil, "no program change given (program_choice did not run)")
		return
	end
	local scope, mem = open_scope(route, "program")
	if not scope then return end
	local function take()
		local s = hold_and_capture(route, scope, mem, { NOTE }, SAMPLE_RATE)
		return band_levels(s), s.rms
	end
	-- Ardour passes a program change to a VST 3 plug-in only once it has read the plug-in's
	-- program list, which a preset look-up makes it do (the GUI does so when it shows a plug-in).
	local looked, why = pcall(function() return proc:to_insert():plugin(0):preset_by_label("") end)
	if not looked then say("program presets: %s", tostring(why)) end
	say("program start-up bank %d/%d program %d; other bank %d/%d program %d (offline: %s dB apart, "
		.. "each varies up to %s dB)", choice.start.msb, choice.start.lsb, choice.start.program,
		choice.other.msb, choice.other.lsb, choice.other.program, db(choice.offline or -math.huge),
		db(choice.offline_varies or -math.huge))
	local start_params, start_block = host_view(proc)
	local start, start_rms = take()
	local again, again_rms = take()
	local varies = spectrum_distance(start, again)

	local sent = select_program(route, proc, choice.other)
	local other_params, other_block = host_view(proc)
	local other, other_rms = take()
	local moved = count_moved(start_params, other_params)
	local view_changed = (#start_params > 0 and moved > 0) or (start_block ~= nil and other_block ~= start_block)
	local apart = math.min(spectrum_distance(start, other), spectrum_distance(again, other))
	result("program", sent and view_changed and apart >= PROGRAM_DIFFERENT_DB and varies <= PROGRAM_SAME_DB,
		"bank %d/%d program %d (%s): %.1f dB from the start-up sound (pass %d dB; the start-up sound "
		.. "twice: %.1f dB apart, pass within %d dB); RMS %s dBFS, start-up %s and %s dBFS; %s",
		choice.other.msb, choice.other.lsb, choice.other.program, PROGRAM_PATH, apart, PROGRAM_DIFFERENT_DB,
		varies, PROGRAM_SAME_DB, db(other_rms), db(start_rms), db(again_rms),
		#start_params > 0 and string.format("%d of %d parameters changed", moved, #start_params)
			or string.format("saved state block %s", other_block ~= start_block and "changed" or "unchanged"))

	sent = select_program(route, proc, choice.start)
	local back_params = host_view(proc)
	local back, back_rms = take()
	local back_apart = math.min(spectrum_distance(start, back), spectrum_distance(again, back))
	local differ = #start_params > 0 and differences(start_params, back_params) or {}
	local detail = ""
	if #start_params > 0 then
		detail = string.format("; %d of %d parameters as at start-up%s", #start_params - #differ, #start_params,
			#differ > 0 and (": " .. table.concat(differ, "; ", 1, math.min(#differ, 8))) or "")
	end
	result("progback", sent and back_apart <= PROGRAM_SAME_DB and #differ == 0,
		"bank %d/%d program %d again: %.1f dB from the start-up sound (pass within %d dB), %.1f dB from "
		.. "the other; RMS %s dBFS%s", choice.start.msb, choice.start.lsb, choice.start.program, back_apart,
		PROGRAM_SAME_DB, spectrum_distance(other, back), db(back_rms), detail)

	route:remove_processor(scope, nil, true)
	ARDOUR.LuaAPI.usleep(300000)
end
-- ---- end of the program change step

-- ---- Changes made in the editor. Ardour's session tool opens no editor, so the editor hand
-- (editor_hand.so, which host_check.sh preloads; arg[9] names it) makes them through the editor functions
-- that the editor window calls, on this thread, and gives the editor its idle. The hand also
-- follows the session's modified mark, which this Lua cannot ask: set by Session::set_dirty,
-- cleared by a save. Saved, the session is unmodified, and idling keeps it so; a preset chosen in
-- the browser, then a knob turned, must each leave it modified: the plug-in tells Ardour itself
-- (a VST 3 plug-in by setDirty, a VST 2 one by audioMasterUpdateDisplay), which Ardour takes as a
-- change of the plug-in's state (Plugin::state_changed; the hand counts those). The session saved
-- and reopened holds the same state block, and the reopened session is unmodified.
local EDIT_PARAM = 7      -- line 1's low-pass cutoff, an internal id in both builds
local EDIT_VALUE = 0.3
local EDIT_IDLE_TURNS = 6   -- the editor's idle turns a change may take to reach the host

-- The editor hand, or nil when none was preloaded. It answers through os.getenv (see
-- editor_hand.cpp).
local function editor_hand()
	local function ask(what) return os.getenv("editor_hand " .. what) end
	if (arg[9] or "") == "" or ask("modified") == nil then return nil end
	return {
		edit = function(id, value)
			return ask(string.format("edit %d %d", id, math.floor(value * 1e6 + 0.5))) == "1"
		end,
		load = function() return ask("load") == "1" end,
		idle = function() ask("idle") end,
		modified = function() return ask("modified") == "1" end,
		forget = function() ask("forget") end,
		notices = function() return tonumber(ask("notices")) or 0 end,
	}
end

local function check_editor_changes(info)
	local hand = editor_hand()
	if not hand then
		result("modified", nil, "no editor hand preloaded")
		return
	end
	if not Session then
		result("modified", false, "no session is open")
		return
	end
	local function idle()
		for _ = 1, EDIT_IDLE_TURNS do
			hand.idle()
			ARDOUR.LuaAPI.usleep(60000)
		end
	end
	if not save_session() then
		result("modified", false, "saving the session failed")
		return
	end
	local before_changes = saved_state_blocks()
	idle()
	local idle_modified = hand.modified()
	local notices = hand.notices()
	local loaded = hand.load()
	idle()
	local load_modified, load_notices = hand.modified(), hand.notices() - notices
	if not save_session() then
		result("modified", false, "saving the session failed")
		return
	end
	notices = hand.notices()
	local edited = hand.edit(EDIT_PARAM, EDIT_VALUE)
	idle()
	local edit_modified, edit_notices = hand.modified(), hand.notices() - notices
	local saved_modified = not save_session() or hand.modified()
	local saved = saved_state_blocks()
	result("modified", loaded and edited and not idle_modified and load_modified and edit_modified
		and not saved_modified,
		"after a save and %d idle turns the session is %s; another preset chosen in the editor's "
		.. "browser (%s) leaves it %s (%d notices of a change of the plug-in's state); a knob turned "
		.. "in the editor (id %d to %.2f, %s) leaves it %s (%d notices); saved, it is %s",
		EDIT_IDLE_TURNS, idle_modified and "modified" or "unmodified",
		loaded and "loaded" or "not loaded", load_modified and "modified" or "unmodified", load_notices,
		EDIT_PARAM, EDIT_VALUE, edited and "taken" or "not taken", edit_modified and "modified" or "unmodified",
		edit_notices, saved_modified and "still modified" or "unmodified")

	local route, _, why = save_and_reopen(info)
	if not route then
		result("reopen", false, "%s", why)
		return
	end
	route = nil
	hand.forget()
	idle()
	local reopened_modified = hand.modified()
	local again = save_session() and saved_state_blocks()
	result("reopen", again == saved and saved ~= before_changes and not reopened_modified,
		"the session reopened after the editor's changes holds the state block saved with them "
		.. "(%s; %s from the one before them), and is %s after %d idle turns",
		again == saved and "equal" or "different", saved ~= before_changes and "different" or "equal",
		reopened_modified and "modified" or "unmodified", EDIT_IDLE_TURNS)
end
-- ---- end of the editor's changes

-- ---- Controller map: the saved session gets a controller map, as a project saved after learning
-- in the MIDI panel holds it (learn_state, built beside the plug-in, writes it into the plug-in's
-- saved state; Ardour's session tool opens no editor to learn in). The session is opened, saved
-- by Ardour and opened again; then each learned controller is moved and what it moves is heard.
-- Quillon takes controllers as MIDI: controller LEARN_CC moves the output level, and a held
-- note's peak with it at its top and near its bottom must lie LEARN_APART_DB apart. Marlow takes
-- them through Ardour's VST 3 MIDI mapping, which asks the plug-in which parameter a controller
-- moves and hands the processor the controller's value as that parameter's (the parameters are
-- read-only for the host): there the controllers that have a default are learned, each onto
-- another parameter, and their defaults must be gone: pitch bend (129, by default the pitch
-- bend) moves the output level, and at its top the note keeps its pitch; the modulation wheel
-- (1) moves the global tuning, a semitone step, which puts the note off its pitch; the sustain
-- pedal (64) moves the first line's level, and held down it holds no note. The host's own view
-- of the parameters says the same: the learned ones moved, the defaults (123, 124, 212) did not.
-- With the editor hand, the session reopened is unmodified, and modified once a learned
-- controller moved (no editor is open: the plug-in's housekeeping tells Ardour).
local LEARN_CC = 20
local LEARN_PARAM = 107 -- the output level
local LEARN_LOW = 16
local LEARN_APART_DB = 6
local OUTPUT_LEVEL, TUNING, LINE1_LEVEL = 107, 108, 20
local DEFAULTS = { { cc = 129, id = 123 }, { cc = 1, id = 124 }, { cc = 64, id = 212 } }
local LEARNED_VST3 = { { cc = 129, id = OUTPUT_LEVEL }, { cc = 1, id = TUNING }, { cc = 64, id = LINE1_LEVEL } }
local IN_TUNE_SHARE = 0.8 -- the note's energy on its harmonic series when in tune (as the pitch step)
local OFF_TUNE_SHARE = 0.5 -- ... and at most this once the tuning moved it
local TRITONE_STEPS = 32   -- controller steps that move the tuning (24 semitones over 0..127) by 6
local PEDAL_APART_DB = 3   -- the note's peak with the first line's level up and down

local function learn_bindings()
	if kind ~= "vst3" then return { string.format("%d:%d", LEARN_CC, LEARN_PARAM) } end
	local b = {}
	for _, l in ipairs(LEARNED_VST3) do b[#b + 1] = string.format("%d:%d", l.cc, l.id) end
	return b
end

-- A parameter's value as the host sees it (Ardour lists Marlow's parameters in id order).
local function host_value(proc, id)
	local v = ARDOUR.LuaAPI.get_processor_param(proc, id, false)
	return v
end

local function check_learned_defaults(route, proc)
	local before = {}
	for _, d in ipairs(DEFAULTS) do before[d.id] = host_value(proc, d.id) end
	local tuning_at_start = host_value(proc, TUNING)

	-- Pitch bend onto the output level: the level follows, the pitch stays.
	local function bend(lsb, msb)
		send_midi(route, { 0xE0, lsb, msb })
		ARDOUR.LuaAPI.usleep(100000)
	end
	bend(0x7F, 0x7F)
	local loud = play_note(route)
	local level_at_top = host_value(proc, OUTPUT_LEVEL)
	bend(0x00, 0x10)
	local quiet = play_note(route)
	local level_low = host_value(proc, OUTPUT_LEVEL)
	bend(0x7F, 0x7F)
	local scope, mem = open_scope(route, "learn129")
	if not scope then return end
	local bent = harmonic_share(hold_and_capture(route, scope, mem, { NOTE }, SAMPLE_RATE), NOTE_HZ)
	result("learn129", loud > PASS_PEAK_DBFS and loud - quiet >= LEARN_APART_DB and bent >= IN_TUNE_SHARE,
		"pitch bend learned for the output level: note peak %s dBFS bent up (output level %.3f), %s dBFS "
		.. "bent low (%.3f), pass %d dB apart; bent up, %.0f %% of the note's energy on note %d's harmonic "
		.. "series (pass %.0f %%: the pitch bend default is gone)", db(loud), level_at_top, db(quiet), level_low,
		LEARN_APART_DB, 100 * bent, NOTE, 100 * IN_TUNE_SHARE)

	-- The modulation wheel onto the global tuning: where the tuning stood, in tune; half an octave
	-- away, off (its whole range is an octave either way, which keeps the note's harmonic series).
	local in_tune = math.floor(tuning_at_start * 127 + 0.5)
	local far = in_tune < 64 and in_tune + TRITONE_STEPS or in_tune - TRITONE_STEPS
	send_midi(route, { 0xB0, 1, far })
	ARDOUR.LuaAPI.usleep(100000)
	local moved = harmonic_share(hold_and_capture(route, scope, mem, { NOTE }, SAMPLE_RATE), NOTE_HZ)
	local tuning_far = host_value(proc, TUNING)
	send_midi(route, { 0xB0, 1, in_tune })
	ARDOUR.LuaAPI.usleep(100000)
	local back = harmonic_share(hold_and_capture(route, scope, mem, { NOTE }, SAMPLE_RATE), NOTE_HZ)
	route:remove_processor(scope, nil, true)
	ARDOUR.LuaAPI.usleep(300000)
	result("learn1", moved <= OFF_TUNE_SHARE and back >= IN_TUNE_SHARE,
		"modulation wheel learned for the global tuning: at %d (tuning %.3f) %.0f %% of the energy on note "
		.. "%d's series (pass at most %.0f %%), at %d (tuning %.3f, as at start) %.0f %% (pass %.0f %%)", far,
		tuning_far, 100 * moved, NOTE, 100 * OFF_TUNE_SHARE, in_tune, host_value(proc, TUNING), 100 * back,
		100 * IN_TUNE_SHARE)

	-- The sustain pedal onto the first line's level: pressed, the line at its top; let go, silent.
	bend(0x00, 0x40)
	local function pedal(value)
		send_midi(route, { 0xB0, 64, value })
		ARDOUR.LuaAPI.usleep(100000)
		return play_note(route), host_value(proc, LINE1_LEVEL)
	end
	local down, level_down = pedal(127)
	local up, level_up = pedal(0)
	result("learn64", down > PASS_PEAK_DBFS and down - up >= PEDAL_APART_DB and math.abs(level_down - 1) < 1e-3
		and math.abs(level_up) < 1e-3,
		"sustain pedal learned for the first line's level: pressed, line level %.3f and note peak %s dBFS; "
		.. "let go, %.3f and %s dBFS (pass 1 and 0, %d dB apart)", level_down, db(down), level_up, db(up),
		PEDAL_APART_DB)

	local kept = {}
	local ok = true
	for _, d in ipairs(DEFAULTS) do
		local v = host_value(proc, d.id)
		ok = ok and math.abs(v - before[d.id]) <= PARAM_TOLERANCE
		kept[#kept + 1] = string.format("%d: %.4f -> %.4f", d.id, before[d.id], v)
	end
	result("defaults", ok, "the defaults' parameters, which the learned controllers no longer move, as "
		.. "before: %s", table.concat(kept, ", "))
end

local function check_controller_map(info)
	local tool = arg[8] or ""
	if tool == "" then
		result("learn", nil, "no learn_state tool given")
		return
	end
	if not save_session() then
		result("learn", false, "saving the session failed")
		return
	end
	collectgarbage()
	close_session()
	local file = session_dir .. "/" .. SESSION_NAME .. ".ardour"
	local command = string.format("'%s' '%s' %s %s", tool, file, kind, table.concat(learn_bindings(), " "))
	local written = os.execute(command)
	if not load_session(session_dir, SESSION_NAME) then
		result("learn", false, "could not open the session with the controller map")
		return
	end
	if not written then
		result("learn", false, "learn_state could not write the map into the saved state")
		return
	end
	local route, proc, why = save_and_reopen(info)
	if not route then
		result("learn", false, "%s", why)
		return
	end
	-- The reopened session is unmodified; a learned controller moves the sound on the audio
	-- thread, and with no editor open the plug-in's own housekeeping tells Ardour of the change.
	local hand = editor_hand()
	if hand then hand.forget() end
	local function learned_modified()
		if not hand then return end
		ARDOUR.LuaAPI.usleep(300000)
		result("learnmod", hand.modified(), "after the learned controllers moved, the session is %s",
			hand.modified() and "modified" or "unmodified")
	end
	if kind == "vst3" then
		check_learned_defaults(route, proc)
		learned_modified()
		return
	end
	local function peak_at(value)
		send_midi(route, { 0xB0, LEARN_CC, value })
		ARDOUR.LuaAPI.usleep(100000)
		return play_note(route)
	end
	local loud = peak_at(127)
	local quiet = peak_at(LEARN_LOW)
	result("learn", loud > PASS_PEAK_DBFS and loud - quiet >= LEARN_APART_DB,
		"controller %d learned for parameter %d, kept through a save and two reopenings: note peak %s dBFS "
		.. "at 127, %s dBFS at %d (pass %d dB apart)", LEARN_CC, LEARN_PARAM, db(loud), db(quiet), LEARN_LOW,
		LEARN_APART_DB)
	learned_modified()
end
-- ---- end of the controller map step

-- Runs the checks in order; each later one needs the earlier ones.
local function run()
	if not start_engine() then
		result("engine", false, "the Dummy backend did not start at %d Hz, %d frames per block", SAMPLE_RATE,
			BLOCK_SIZE)
		return
	end

	local info = find_plugin()
	if not info then
		result("scan", false, "no %s plug-in matching %s in Ardour's list", kind, target)
		return
	end
	result("scan", info:is_instrument(), "%s (%s, id %s, instrument: %s)", info.name, kind, info.unique_id,
		tostring(info:is_instrument()))

	if not create_session(session_dir, SESSION_NAME, SAMPLE_RATE) then
		result("session", false, "could not create a session in %s", session_dir)
		return
	end
	local route = add_track(info)
	local proc = route and instrument_of(route)
	if not proc then
		result("track", false, "could not add a MIDI track with the plug-in")
		return
	end
	say("track   %s: %d audio outputs", route:name(), route:n_outputs():n_audio())

	ARDOUR.LuaAPI.usleep(300000)
	local idle = watch_peak(route, 0.3)
	local peak = play_note(route)
	result("note", peak > PASS_PEAK_DBFS and peak - idle >= MIN_NOTE_OVER_IDLE_DB,
		"note %d velocity %d: peak %s dBFS (without a note %s dBFS; pass above %d dBFS)", NOTE, VELOCITY,
		db(peak), db(idle), PASS_PEAK_DBFS)
	check_pitch_and_chord(route)
	check_program_change(route, proc)

	-- State: change a few parameters, save, close, reopen, compare every parameter and the sound.
	local before = read_params(proc)
	if #before == 0 then
		local track = { route = route }
		route, proc = nil, nil
		check_state_without_parameters(info, track)
		track = nil
		check_chord_at_reopen(info)
		check_controller_map(info)
		check_editor_changes(info)
		return
	end
	local changes = choose_changes(before)
	for _, p in ipairs(changes) do
		ARDOUR.LuaAPI.set_processor_param(proc, p.n, changed_value(p))
	end
	if #changes == 0 then
		-- Read-only parameters: the host reaches the sound only through MIDI, here the modulation
		-- wheel, which a plug-in may map to one of its parameters.
		say("params  none writable by the host; sending the modulation wheel (CC 1 = %d)", MOD_WHEEL)
		send_midi(route, { 0xB0, 1, MOD_WHEEL })
	end
	ARDOUR.LuaAPI.usleep(300000)
	local saved = read_params(proc)
	local moved = {}
	for i, p in ipairs(saved) do
		if not same_value(p, before[i]) then
			moved[#moved + 1] = string.format("%d %s %.4g -> %.4g", p.n, p.name, before[i].value, p.value)
		end
	end
	say("params  %d parameters; changed before saving: %s", #saved,
		#moved > 0 and table.concat(moved, "; ") or "none")
	local peak_saved = sound_peak(route)

	route, proc = nil, nil
	local reopened_route, reopened_proc, why = save_and_reopen(info)
	if not reopened_route then
		result("state", false, "%s", why)
		return
	end
	route, proc = reopened_route, reopened_proc
	reopened_route, reopened_proc = nil, nil
	local reopened = read_params(proc)
	local differ = differences(saved, reopened)
	if #moved == 0 then
		result("state", false, "no parameter could be changed from the host, so equal values would prove nothing")
	else
		result("state", #differ == 0, "%d of %d parameters equal after reopening%s", #saved - #differ, #saved,
			#differ > 0 and (": " .. table.concat(differ, "; ", 1, math.min(#differ, 8))) or "")
	end

	local peak_reopened = sound_peak(route)
	local both_silent = peak_saved < -90 and peak_reopened < -90
	result("sound", both_silent or math.abs(peak_reopened - peak_saved) <= SAME_SOUND_DB,
		"peak %s dBFS after reopening, %s dBFS before saving (each the middle of three notes; pass within %d dB)", db(peak_reopened),
		db(peak_saved), SAME_SOUND_DB)

	-- Once more from the reopened session: a state that the plug-in restored must save and restore
	-- unchanged (this tells a value the host showed wrongly before the first save from a state
	-- that does not survive the trip).
	route, proc = nil, nil
	route, proc, why = save_and_reopen(info)
	if not route then
		result("resave", false, "%s", why)
		return
	end
	local again = read_params(proc)
	differ = differences(reopened, again)
	result("resave", #differ == 0, "%d of %d parameters equal after a second save and reopening%s",
		#reopened - #differ, #reopened, #differ > 0 and (": " .. table.concat(differ, "; ", 1, math.min(#differ, 8))) or "")
	route, proc = nil, nil
	check_chord_at_reopen(info)
	check_controller_map(info)
	-- Last, since it leaves another sound in the session.
	check_editor_changes(info)
end

run()
finish()
