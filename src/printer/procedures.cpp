#include "printer/procedures.h"

#include <cstring>

#include "core/settings_data.h"

// Marks a text for the catalogue. The keys are the printer's own names and
// go onto the bus as they stand; the print's status line shows them
// through the catalogue.
#define N_(text) text

namespace orvane {

namespace {

// Step tables, each ended by an entry without key. Several procedures share
// one table, so a step lookup hands out the shared entry.
constexpr procedure_step steps_print[] = {
    // TRANSLATORS: a print's step, shown on the print pages' status line.
    {N_("RUN_PRE_PRINT_SETUP"), PROC_RUN_PRE_PRINT_SETUP},
    // TRANSLATORS: a print's step, shown on the print pages' status line.
    {N_("PRINTING"), STEP_PRINTING},
    // TRANSLATORS: a print's step, shown on the print pages' status line.
    {N_("POST_PRINT"), PROC_POST_PRINT},
    // TRANSLATORS: a print's step, shown on the print pages' status line.
    {N_("WAIT_FOR_CLEANUP"), PROC_WAIT_FOR_CLEANUP},
    {nullptr, PROC_RUN_PRE_PRINT_SETUP},
};
constexpr procedure_step steps_firmware_update[] = {
    {"FIRMWARE_UPDATE_CHECKING", STEP_FIRMWARE_UPDATE_CHECKING},
    {"FIRMWARE_UPDATE_WRITING", STEP_FIRMWARE_UPDATE_WRITING},
    {"FIRMWARE_UPDATE_VERIFYING", STEP_FIRMWARE_UPDATE_VERIFYING},
    {nullptr, PROC_RUN_PRE_PRINT_SETUP},
};
constexpr procedure_step steps_bed_temp_set[] = {
    {"BED_HEATING", STEP_HEATING}, {nullptr, PROC_RUN_PRE_PRINT_SETUP}};
constexpr procedure_step steps_hotend_temp_set[] = {
    {"HOTEND_HEATING", STEP_HEATING}, {nullptr, PROC_RUN_PRE_PRINT_SETUP}};
constexpr procedure_step steps_fan_speed_set[] = {
    {"FAN_SPEEDING", STEP_SPEEDING}, {nullptr, PROC_RUN_PRE_PRINT_SETUP}};
constexpr procedure_step steps_flow_rate_set[] = {
    {"MATERIAL_FLOWING", STEP_FLOWING}, {nullptr, PROC_RUN_PRE_PRINT_SETUP}};
constexpr procedure_step steps_print_speed_set[] = {
    {"PRINT_SPEEDING", STEP_SPEEDING}, {nullptr, PROC_RUN_PRE_PRINT_SETUP}};
constexpr procedure_step steps_retraction_length_set[] = {
    {"RETRACTION_LENGTHENING", STEP_LENGTHENING}, {nullptr, PROC_RUN_PRE_PRINT_SETUP}};
constexpr procedure_step steps_retraction_speed_set[] = {
    {"RETRACTION_SPEEDING", STEP_SPEEDING}, {nullptr, PROC_RUN_PRE_PRINT_SETUP}};
constexpr procedure_step steps_retraction_zhop_set[] = {
    {"RETRACTION_HOPPING", STEP_HOPPING}, {nullptr, PROC_RUN_PRE_PRINT_SETUP}};
constexpr procedure_step steps_bed_level_auto[] = {
    {"HOMEING", STEP_HOMEING},
    {"AUTOMATIC_BED_LEVELING", STEP_AUTOMATIC_BED_LEVELING},
    {"WAITING", STEP_WAITING},
    {nullptr, PROC_RUN_PRE_PRINT_SETUP},
};
constexpr procedure_step steps_bed_raise[] = {
    {"HOMEING", STEP_HOMEING},
    {"RAISING", STEP_RAISING},
    {"WAITING", STEP_WAITING},
    {nullptr, PROC_RUN_PRE_PRINT_SETUP},
};
constexpr procedure_step steps_bed_home[] = {
    {"HOMEING", STEP_HOMEING}, {"WAITING", STEP_WAITING}, {nullptr, PROC_RUN_PRE_PRINT_SETUP}};
constexpr procedure_step steps_head_home[] = {
    {"HOMEING", STEP_HOMEING}, {"WAITING", STEP_WAITING}, {nullptr, PROC_RUN_PRE_PRINT_SETUP}};
constexpr procedure_step steps_move[] = {
    {"MOVING", STEP_MOVING}, {"WAITING", STEP_WAITING}, {nullptr, PROC_RUN_PRE_PRINT_SETUP}};
constexpr procedure_step steps_jerk_xyz_set[] = {
    {"JERKING", STEP_JERKING}, {nullptr, PROC_RUN_PRE_PRINT_SETUP}};
constexpr procedure_step steps_current_xyze_set[] = {
    {"CURRENTING", STEP_CURRENTING}, {nullptr, PROC_RUN_PRE_PRINT_SETUP}};
constexpr procedure_step steps_hotend_active_set[] = {
    {"SWITCHING", STEP_SWITCHING}, {nullptr, PROC_RUN_PRE_PRINT_SETUP}};
// The material wizards' procedures heat the chosen nozzle first.
constexpr procedure_step steps_material_unload[] = {
    {"HEATING", STEP_HEATING}, {"SWITCHING", STEP_SWITCHING}, {nullptr, PROC_RUN_PRE_PRINT_SETUP}};
constexpr procedure_step steps_material_load[] = {
    {"HEATING", STEP_HEATING}, {"SWITCHING", STEP_SWITCHING}, {nullptr, PROC_RUN_PRE_PRINT_SETUP}};
constexpr procedure_step steps_material_change[] = {
    {"SWITCHING", STEP_SWITCHING}, {nullptr, PROC_RUN_PRE_PRINT_SETUP}};

// Messages a running print accepts.
constexpr procedure_msg msgs_print[] = {
    {"PRINTER_CLEANED", PROC_MSG_PRINTER_CLEANED},
    {"ABORT", PROC_MSG_ABORT},
    {nullptr, PROC_MSG_PRINTER_CLEANED},
};

Eldbus_Proxy *_proxy;

// A material wizard left on its heating page stops its procedure.
constexpr procedure_msg msgs_material[] = {
    {"ABORT", PROC_MSG_ABORT},
    {nullptr, PROC_MSG_PRINTER_CLEANED},
};

constexpr procedure_data row(const char *key, const procedure_step *steps,
                             meta_parser parser, bool wizard = false, double poll = 0.0,
                             const procedure_msg *msgs = nullptr)
{
    procedure_data p{};
    p.key = key;
    p.status = PROC_READY;
    p.wizard = wizard;
    p.parser = parser;
    p.type = PROC_META_NONE;
    p.msgs = msgs;
    p._steps = steps;
    p.poll.in = poll;
    return p;
}

}  // namespace

// One row per procedure_key, in the enumeration's order.
procedure_data procedures[PROC_LAST] = {
    row(nullptr, nullptr, META_PARSER_NONE),
    row("MOVE_BED", steps_move, META_PARSER_NONE),
    row("HEATUP_BED", steps_bed_temp_set, META_PARSER_CUR_TAR),
    row("HEATUP_HOTEND_0", steps_hotend_temp_set, META_PARSER_CUR_TAR),
    row("HEATUP_HOTEND_1", steps_hotend_temp_set, META_PARSER_CUR_TAR),
    row("SWITCH_ACTIVE_HOTEND", steps_hotend_active_set, META_PARSER_CUR_TAR),
    row("PRINT_SPEED", steps_print_speed_set, META_PARSER_CUR_TAR),
    row("FAN_SPEED", steps_fan_speed_set, META_PARSER_CUR_TAR),
    row("MATERIAL_FLOW", steps_flow_rate_set, META_PARSER_CUR_TAR),
    row("RETRACTION_LENGTH", steps_retraction_length_set, META_PARSER_CUR_TAR),
    row("RETRACTION_SPEED", steps_retraction_speed_set, META_PARSER_CUR_TAR),
    row("RETRACTION_ZHOP", steps_retraction_zhop_set, META_PARSER_CUR_TAR),
    row("AUTO_LEVEL_BED", steps_bed_level_auto, META_PARSER_CUR_TAR),
    row("RAISE_BED", steps_bed_raise, META_PARSER_CUR_TAR),
    row("HOME_BED", steps_bed_home, META_PARSER_CUR_TAR),
    row("HOME_HEAD", steps_head_home, META_PARSER_CUR_TAR),
    row("MOVE_MATERIAL_0", steps_move, META_PARSER_NONE),
    // The second feeder has a key of its own: sharing the first one's key
    // would move the wrong material.
    row("MOVE_MATERIAL_1", steps_move, META_PARSER_NONE),
    row("JERK_XY", steps_jerk_xyz_set, META_PARSER_CUR_TAR),
    row("JERK_Z", steps_jerk_xyz_set, META_PARSER_CUR_TAR),
    row("XY_MAX_CURRENT", steps_current_xyze_set, META_PARSER_CUR_TAR),
    row("Z_MAX_CURRENT", steps_current_xyze_set, META_PARSER_CUR_TAR),
    row("E_CURRENT", steps_current_xyze_set, META_PARSER_CUR_TAR),
    row("PRINT", steps_print, META_PARSER_PROGRESS, false, 0.0, msgs_print),
    row("FIRMWARE_UPDATE", steps_firmware_update, META_PARSER_PROGRESS, false, 0.5),
    // The material wizards' heating page shows their progress, asked for
    // every half second while it follows them.
    row("REMOVE_MATERIAL", steps_material_unload, META_PARSER_PROGRESS, true, 0.5, msgs_material),
    row("INSERT_MATERIAL", steps_material_load, META_PARSER_PROGRESS, true, 0.5, msgs_material),
    row("CHANGE_MATERIAL", steps_material_change, META_PARSER_NONE, true),
};

procedure_data *procedures_init(Eldbus_Proxy *proxy)
{
    _proxy = proxy;
    return procedures;
}

void procedures_shutdown()
{
    for (auto &p : procedures) {
        if (p.poll.timer) ecore_timer_del(p.poll.timer);
        p.poll.timer = nullptr;
    }
    if (_proxy) eldbus_proxy_unref(_proxy);
    _proxy = nullptr;
}

Eldbus_Proxy *procedures_proxy_get()
{
    return _proxy;
}

procedure_data *procedure_get(const char *key)
{
    if (!key) return nullptr;
    // Every row with a key is searched: signals name any procedure.
    for (auto &p : procedures)
        if (p.key && strcmp(p.key, key) == 0) return &p;
    return nullptr;
}

const procedure_step *procedure_step_get(const procedure_data *procedure, const char *key)
{
    if (!procedure || !procedure->_steps || !key) return nullptr;
    for (const procedure_step *s = procedure->_steps; s->key; s++)
        if (strcmp(s->key, key) == 0) return s;
    return nullptr;
}

const procedure_msg *procedure_msg_get(const procedure_data *procedure, enum msgs msg)
{
    if (!procedure || !procedure->msgs) return nullptr;
    for (const procedure_msg *m = procedure->msgs; m->key; m++)
        if (m->msg == msg) return m;
    return nullptr;
}

bool procedure_step_is_last(const procedure_data *procedure, const procedure_step *step)
{
    if (!procedure || !procedure->_steps || !step || !step->key) return false;
    const procedure_step *s = procedure->_steps;
    while (s->key && s[1].key) s++;
    return s == step;
}

void procedure_meta_set(procedure_data *procedure, enum meta_type type, settings_dial_data *dial)
{
    if (!procedure) return;
    bool is_dial = dial && (type == PROC_META_SLIDER || type == PROC_META_SPINNER);
    procedure->type = is_dial ? type : PROC_META_NONE;
    procedure->_dial = is_dial ? dial : nullptr;
    procedure->_progress = nullptr;
}

void procedure_meta_set(procedure_data *procedure, print_data *progress)
{
    if (!procedure) return;
    procedure->type = progress ? PROC_META_PROGRESS : PROC_META_NONE;
    procedure->_dial = nullptr;
    procedure->_progress = progress;
}

enum meta_type procedure_meta_type_get(const procedure_data *procedure)
{
    return procedure ? procedure->type : PROC_META_NONE;
}

const void *procedure_meta_data_get(const procedure_data *procedure)
{
    if (settings_dial_data *dial = procedure_dial(procedure)) return dial;
    return procedure_progress(procedure);
}

settings_dial_data *procedure_dial(const procedure_data *procedure)
{
    if (!procedure || (procedure->type != PROC_META_SLIDER && procedure->type != PROC_META_SPINNER))
        return nullptr;
    return procedure->_dial;
}

print_data *procedure_progress(const procedure_data *procedure)
{
    return procedure && procedure->type == PROC_META_PROGRESS ? procedure->_progress : nullptr;
}

}  // namespace orvane
