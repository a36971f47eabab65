// The index of a procedure of the printer service. The same value indexes
// the procedure table, the dial records and the progress records, so the
// screen toolkit's records can name a procedure without knowing the client.
#pragma once

namespace orvane {

// Indexes the procedure table, the dial records and the progress records.
enum procedure_key {
    PROC_NONE = 0,
    PROC_BED_MOVE,
    PROC_BED_HEATUP,
    PROC_HOTEND_HEATUP_0,
    PROC_HOTEND_HEATUP_1,
    PROC_HOTEND_ACTIVE_SET,
    PROC_PRINT_SPEED,
    PROC_FAN_SPEED,
    PROC_FLOW_RATE,
    PROC_RETRACTION_LENGTH,
    PROC_RETRACTION_SPEED,
    PROC_RETRACTION_ZHOP,
    PROC_BED_LEVEL_AUTO,
    PROC_BED_RAISE,
    PROC_BED_HOME,
    PROC_HEAD_HOME,
    PROC_MATERIAL_MOVE_0,
    PROC_MATERIAL_MOVE_1,
    PROC_JERK_XY,
    PROC_JERK_Z,
    PROC_CURRENT_XY,
    PROC_CURRENT_Z,
    PROC_CURRENT_E,
    PROC_PRINT,
    PROC_FIRMWARE_UPDATE,
    PROC_MATERIAL_UNLOAD,
    PROC_MATERIAL_LOAD,
    PROC_MATERIAL_CHANGE,
    PROC_LAST,
};

}  // namespace orvane
