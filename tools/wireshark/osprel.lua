-- Wireshark dissector for the Osprel switch management protocol of kelv
-- switches: raw 60-byte Ethernet frames of EtherType 0x8899 that discover
-- switches (hello), read a register (get) and write one (set).
--
-- Install: copy this file into Wireshark's personal Lua plugins folder
-- (~/.local/lib/wireshark/plugins/), or load it for one run with
--   wireshark -X lua_script:osprel.lua capture.pcap
-- Filter on "osprel", or on the fields below (osprel.register == 0x0206).
--
-- Frame layout after the Ethernet header (offsets in the frame):
--   14 protocol (1)  15 opcode: bit 7 reply, bits 0-1 operation (0 hello,
--   1 get, 2 set)  16-17 authentication key, high byte first
--   get/set request: 18-19 register, low byte first; set: 20-23 value, low byte first
--   get reply: 18-19 register, 20-23 value
--   hello reply: 18 downlink port, 19 uplink port, 20-25 uplink address,
--   26-27 chip id, 28-31 vendor id (numbers low byte first)
-- Every frame is 60 bytes long; the library ignores any other length.

local osprel = Proto("osprel", "Osprel switch management")

local operations = { [0] = "Hello", [1] = "Get", [2] = "Set", [3] = "Unknown operation" }

local f = osprel.fields
f.protocol = ProtoField.uint8("osprel.protocol", "Protocol", base.HEX)
f.opcode = ProtoField.uint8("osprel.opcode", "Opcode", base.HEX)
f.reply = ProtoField.bool("osprel.reply", "Reply", 8, { "Reply", "Request" }, 0x80)
f.operation = ProtoField.uint8("osprel.operation", "Operation", base.DEC, operations, 0x03)
f.key = ProtoField.uint16("osprel.key", "Authentication key", base.HEX)
f.register = ProtoField.uint16("osprel.register", "Register", base.HEX)
f.value = ProtoField.uint32("osprel.value", "Value", base.HEX)
f.downlink_port = ProtoField.uint8("osprel.downlink_port", "Downlink port (chip port of the replying switch)")
f.uplink_port = ProtoField.uint8("osprel.uplink_port", "Uplink port (chip port of the neighbour)")
f.uplink = ProtoField.ether("osprel.uplink", "Uplink address (the neighbour)")
f.chip = ProtoField.uint16("osprel.chip", "Chip id", base.HEX)
f.vendor = ProtoField.uint32("osprel.vendor", "Vendor id", base.HEX)
f.padding = ProtoField.bytes("osprel.padding", "Padding")
f.request_in = ProtoField.framenum("osprel.request_in", "Request in frame", base.NONE, frametype.REQUEST)
f.reply_in = ProtoField.framenum("osprel.reply_in", "Reply in frame", base.NONE, frametype.RESPONSE)
f.time = ProtoField.relative_time("osprel.time", "Time since the request")

local e_length = ProtoExpert.new("osprel.bad_length", "Not a 60-byte frame: the library ignores it",
    expert.group.MALFORMED, expert.severity.ERROR)
local e_short = ProtoExpert.new("osprel.truncated", "Frame ends inside its fields",
    expert.group.MALFORMED, expert.severity.ERROR)
local e_protocol = ProtoExpert.new("osprel.bad_protocol", "Protocol byte is not 0x01: the library ignores it",
    expert.group.MALFORMED, expert.severity.ERROR)
local e_unused = ProtoExpert.new("osprel.unused_reply", "A reply the library does not use",
    expert.group.PROTOCOL, expert.severity.NOTE)
osprel.experts = { e_length, e_short, e_protocol, e_unused }

local broadcast_address = Address.ether("ff:ff:ff:ff:ff:ff")

-- Requests seen, by what their reply will carry; and the pairs found, so a
-- second pass (and the GUI) shows both directions.
local last_request = {}
local request_time = {}
local request_of = {}
local reply_of = {}

function osprel.init()
    last_request, request_time, request_of, reply_of = {}, {}, {}, {}
end

-- What pairs a request with its reply: the switch, the operation and, for
-- get and set, the register. A broadcast hello pairs with any hello reply.
local function pairing_key(switch, operation, register)
    if operation == 0 then
        return "hello/" .. switch
    end
    return string.format("%d/%s/%04x", operation, switch, register or 0)
end

local function pair(pinfo, reply, operation, register)
    local number = pinfo.number
    if not pinfo.visited then
        if not reply then
            local target = pinfo.dl_dst == broadcast_address and "broadcast" or tostring(pinfo.dl_dst)
            last_request[pairing_key(target, operation, register)] = number
            request_time[number] = pinfo.abs_ts
        else
            local request = last_request[pairing_key(tostring(pinfo.dl_src), operation, register)]
            if operation == 0 then
                local broadcast = last_request[pairing_key("broadcast", 0)]
                if broadcast and (not request or broadcast > request) then
                    request = broadcast
                end
            end
            if request then
                request_of[number] = request
                if not reply_of[request] then
                    reply_of[request] = number
                end
            end
        end
    end
    if reply then
        return request_of[number], nil
    end
    return nil, reply_of[number]
end

local function hex32(value)
    return string.format("0x%08X", value)
end

function osprel.dissector(tvb, pinfo, tree)
    pinfo.cols.protocol = "Osprel"
    local length = tvb:len()
    local root = tree:add(osprel, tvb(), "Osprel switch management")
    if pinfo.len ~= 60 then
        root:add_proto_expert_info(e_length, string.format("A %d-byte frame, not 60: the library ignores it", pinfo.len))
    end
    if length < 4 then
        root:add_proto_expert_info(e_short)
        pinfo.cols.info = "Osprel, truncated"
        return length
    end

    local protocol = tvb(0, 1):uint()
    local opcode = tvb(1, 1):uint()
    local reply = bit.band(opcode, 0x80) ~= 0
    local operation = bit.band(opcode, 0x03)
    local protocol_item = root:add(f.protocol, tvb(0, 1))
    if protocol ~= 1 then
        protocol_item:add_proto_expert_info(e_protocol)
    end
    local opcode_item = root:add(f.opcode, tvb(1, 1))
    opcode_item:add(f.reply, tvb(1, 1))
    opcode_item:add(f.operation, tvb(1, 1))
    root:add(f.key, tvb(2, 2))

    -- Bytes the operation uses after the key.
    local body = 0
    if not reply and (operation == 1) then body = 2 end
    if not reply and (operation == 2) then body = 6 end
    if reply and (operation == 1 or operation == 2) then body = 6 end
    if reply and operation == 0 then body = 14 end
    if length < 4 + body then
        root:add_proto_expert_info(e_short)
        pinfo.cols.info = string.format("%s %s, truncated", operations[operation], reply and "reply" or "request")
        return length
    end

    local register
    local info
    local name = operations[operation]
    if operation == 0 and not reply then
        info = "Hello"
    elseif operation == 0 then
        root:add(f.downlink_port, tvb(4, 1))
        root:add(f.uplink_port, tvb(5, 1))
        root:add(f.uplink, tvb(6, 6))
        root:add_le(f.chip, tvb(12, 2))
        root:add_le(f.vendor, tvb(14, 4))
        info = string.format("Hello reply: chip 0x%04X, vendor 0x%08X, port %d on %s port %d",
            tvb(12, 2):le_uint(), tvb(14, 4):le_uint(), tvb(4, 1):uint(), tostring(tvb(6, 6):ether()),
            tvb(5, 1):uint())
    elseif operation == 3 then
        info = reply and "Reply of unknown operation" or "Request of unknown operation"
    else
        register = tvb(4, 2):le_uint()
        root:add_le(f.register, tvb(4, 2))
        if body == 6 then
            root:add_le(f.value, tvb(6, 4))
        end
        if reply then
            info = string.format("%s reply 0x%04X = %s", name, register, hex32(tvb(6, 4):le_uint()))
            if operation == 2 then
                root:add_proto_expert_info(e_unused)
            end
        elseif operation == 2 then
            info = string.format("Set 0x%04X = %s", register, hex32(tvb(6, 4):le_uint()))
        else
            info = string.format("Get 0x%04X", register)
        end
    end
    if length > 4 + body then
        root:add(f.padding, tvb(4 + body))
    end

    if operation ~= 3 then
        local request, answer = pair(pinfo, reply, operation, register)
        if request then
            root:add(f.request_in, request):set_generated()
            local sent = request_time[request]
            if sent then
                local delta = pinfo.abs_ts - sent
                local seconds = math.floor(delta)
                root:add(f.time, NSTime.new(seconds, math.floor((delta - seconds) * 1e9))):set_generated()
            end
            info = info .. string.format(" (request in %d)", request)
        elseif answer then
            root:add(f.reply_in, answer):set_generated()
            info = info .. string.format(" (reply in %d)", answer)
        end
    end
    pinfo.cols.info = info
    return length
end

DissectorTable.get("ethertype"):add(0x8899, osprel)
