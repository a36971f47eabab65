#include "printer/procedures.h"

#include <cstring>

#include "core/settings_data.h"
#include "printer/metadata.h"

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
                             procedure_parser_cb parser, bool wizard = false, double poll = 0.0,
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
    row(nullptr, nullptr, nullptr),
    row("MOVE_BED", steps_move, nullptr),
    row("HEATUP_BED", steps_bed_temp_set, _get_meta_cur_tar),
    row("HEATUP_HOTEND_0", steps_hotend_temp_set, _get_meta_cur_tar),
    row("HEATUP_HOTEND_1", steps_hotend_temp_set, _get_meta_cur_tar),
    row("SWITCH_ACTIVE_HOTEND", steps_hotend_active_set, _get_meta_cur_tar),
    row("PRINT_SPEED", steps_print_speed_set, _get_meta_cur_tar),
    row("FAN_SPEED", steps_fan_speed_set, _get_meta_cur_tar),
    row("MATERIAL_FLOW", steps_flow_rate_set, _get_meta_cur_tar),
    row("RETRACTION_LENGTH", steps_retraction_length_set, _get_meta_cur_tar),
    row("RETRACTION_SPEED", steps_retraction_speed_set, _get_meta_cur_tar),
    row("RETRACTION_ZHOP", steps_retraction_zhop_set, _get_meta_cur_tar),
    row("AUTO_LEVEL_BED", steps_bed_level_auto, _get_meta_cur_tar),
    row("RAISE_BED", steps_bed_raise, _get_meta_cur_tar),
    row("HOME_BED", steps_bed_home, _get_meta_cur_tar),
    row("HOME_HEAD", steps_head_home, _get_meta_cur_tar),
    row("MOVE_MATERIAL_0", steps_move, nullptr),
    // The second feeder has a key of its own: sharing the first one's key
    // would move the wrong material.
    row("MOVE_MATERIAL_1", steps_move, nullptr),
    row("JERK_XY", steps_jerk_xyz_set, _get_meta_cur_tar),
    row("JERK_Z", steps_jerk_xyz_set, _get_meta_cur_tar),
    row("XY_MAX_CURRENT", steps_current_xyze_set, _get_meta_cur_tar),
    row("Z_MAX_CURRENT", steps_current_xyze_set, _get_meta_cur_tar),
    row("E_CURRENT", steps_current_xyze_set, _get_meta_cur_tar),
    row("PRINT", steps_print, _get_meta_progress, false, 0.0, msgs_print),
    row("FIRMWARE_UPDATE", steps_firmware_update, _get_meta_progress, false, 0.5),
    // The material wizards' heating page shows their progress, asked for
    // every half second while it follows them.
    row("REMOVE_MATERIAL", steps_material_unload, _get_meta_progress, true, 0.5, msgs_material),
    row("INSERT_MATERIAL", steps_material_load, _get_meta_progress, true, 0.5, msgs_material),
    row("CHANGE_MATERIAL", steps_material_change, nullptr, true),
};

procedure_data *procedures_init(Eldbus_Proxy *proxy)
{
    _proxy = proxy;
    for (auto &p : procedures)
        if (!p.poll.event) p.poll.event = ecore_event_type_new();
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

void procedure_meta_set(procedure_data *procedure, enum meta_type type, void *data)
{
    if (!procedure) return;
    procedure->type = type;
    procedure->meta = data;
    // A dial page follows the answers through the procedure's event.
    if (type == PROC_META_SLIDER && data)
        static_cast<settings_dial_data *>(data)->answer_event = procedure->poll.event;
}

enum meta_type procedure_meta_type_get(const procedure_data *procedure)
{
    return procedure ? procedure->type : PROC_META_NONE;
}

void *procedure_meta_data_get(const procedure_data *procedure)
{
    return procedure ? procedure->meta : nullptr;
}

}  // namespace orvane
