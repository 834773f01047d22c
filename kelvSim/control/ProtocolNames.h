// Names the control protocol shares between the simulator and its clients:
// the faults (`fault MAC|all NAME VALUE`, `--fault NAME=VALUE`, a profile's
// `[faults]`), the settings (`set NAME VALUE`, a profile's `[simulator]`),
// and the opcodes and results a request line of the log carries.
#pragma once

namespace kelvsim {

namespace fault {
inline constexpr char Drop[] = "drop";                         // percent of replies not sent
inline constexpr char Duplicate[] = "duplicate";               // percent of replies sent twice
inline constexpr char Late[] = "late";                         // percent of get replies sent after late_ms
inline constexpr char Malformed[] = "malformed";               // percent of replies after a bad frame
inline constexpr char Delay[] = "delay";                       // ms every reply waits
inline constexpr char CopyDelay[] = "copy_delay";              // ms the copy of a duplicated reply follows it
inline constexpr char Silent[] = "silent";                     // 0/1: nothing answered
inline constexpr char DropRequest[] = "drop_request";          // percent of get and set requests lost
inline constexpr char DropNextReply[] = "drop_next_reply";     // the next N get replies not sent
inline constexpr char DropNextRequest[] = "drop_next_request"; // the next N get and set requests lost

// The share faults (percent), which a test turns off with "0".
inline constexpr const char *Shares[] = {Drop, Duplicate, Late, Malformed, DropRequest};
// Every fault; "0" turns each off.
inline constexpr const char *All[] = {Drop,   Duplicate,   Late,          Malformed,      Delay,
                                      Silent, DropRequest, DropNextReply, DropNextRequest};
} // namespace fault

namespace setting {
inline constexpr char RestartMs[] = "restart_ms"; // how long a restarting switch stays silent
inline constexpr char SaveMs[] = "save_ms";       // until the controller has saved ("never": it does not)
inline constexpr char MacAckMs[] = "mac_ack_ms";  // until the controller takes a MAC byte ("never" likewise)
inline constexpr char LateMs[] = "late_ms";       // how late a late get reply goes
inline constexpr char Never[] = "never";
} // namespace setting

// The opcode of a request (RequestRecord::opcode).
namespace opcode {
inline constexpr unsigned char Hello = 0x00;
inline constexpr unsigned char Get = 0x01;
inline constexpr unsigned char Set = 0x02;
} // namespace opcode

namespace result {
inline constexpr char Answered[] = "answered";
inline constexpr char Applied[] = "applied";                // a set the switch took
inline constexpr char Late[] = "late";                      // the get reply went after late_ms
inline constexpr char Dropped[] = "dropped";                // the switch acted, its reply was not sent
inline constexpr char RequestDropped[] = "request_dropped"; // lost before the switch saw it
inline constexpr char Silent[] = "silent";
inline constexpr char WrongKey[] = "wrong_key";
inline constexpr char Restarting[] = "restarting";
inline constexpr char NoSwitch[] = "no_switch";
inline constexpr char Short[] = "short";
inline constexpr char BadOpcode[] = "bad_opcode";
// Added to a get's result when its reply went twice or after a malformed frame.
inline constexpr char PlusDuplicate[] = "+duplicate";
inline constexpr char PlusMalformed[] = "+malformed";
} // namespace result

} // namespace kelvsim
