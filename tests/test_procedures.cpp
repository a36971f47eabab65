// The procedure registry: the table, its lookups and its bound records.
#include <string>

#include <gtest/gtest.h>

#include "harness.h"
#include "core/settings_data.h"
#include "printer/metadata.h"
#include "printer/print_data.h"
#include "printer/procedures.h"

using namespace orvane;

namespace {

// Checks the global procedures table against a second, hand-kept list of its rows, then the
// lookups that walk it and the binding of settings and print records to a row. Row lookups are
// compared by address, so a result has to be the table's own row and not an equal copy. The table
// is shared by the tests in the process: some start by expecting an untouched row, so a test that
// binds one of its local records unbinds it before it returns.
struct row_case {
    procedure_key key;
    const char *name;            // service key
    // Null means the row has no step table. Entry 0 alone is compared, so a change further down a
    // table does not show here.
    const char *first_step;      // key of the first step-table entry
    meta_parser parser;
    bool wizard;
    // Compared with poll.in: 0.5 for the firmware update, unload and load rows, 0 for the rest.
    double poll;
};

// A procedure added to the enum needs a row here as well, since the number of rows has to equal
// PROC_LAST: 28 now, from PROC_NONE to PROC_MATERIAL_CHANGE. List each key once: a double would
// keep the count right while another row went uncompared.
const row_case rows[] = {
    {PROC_NONE, nullptr, nullptr, META_PARSER_NONE, false, 0},
    {PROC_BED_MOVE, "MOVE_BED", "MOVING", META_PARSER_NONE, false, 0},
    {PROC_BED_HEATUP, "HEATUP_BED", "BED_HEATING", META_PARSER_CUR_TAR, false, 0},
    {PROC_HOTEND_HEATUP_0, "HEATUP_HOTEND_0", "HOTEND_HEATING", META_PARSER_CUR_TAR, false, 0},
    {PROC_HOTEND_HEATUP_1, "HEATUP_HOTEND_1", "HOTEND_HEATING", META_PARSER_CUR_TAR, false, 0},
    {PROC_HOTEND_ACTIVE_SET, "SWITCH_ACTIVE_HOTEND", "SWITCHING", META_PARSER_CUR_TAR, false, 0},
    {PROC_PRINT_SPEED, "PRINT_SPEED", "PRINT_SPEEDING", META_PARSER_CUR_TAR, false, 0},
    {PROC_FAN_SPEED, "FAN_SPEED", "FAN_SPEEDING", META_PARSER_CUR_TAR, false, 0},
    {PROC_FLOW_RATE, "MATERIAL_FLOW", "MATERIAL_FLOWING", META_PARSER_CUR_TAR, false, 0},
    {PROC_RETRACTION_LENGTH, "RETRACTION_LENGTH", "RETRACTION_LENGTHENING", META_PARSER_CUR_TAR, false, 0},
    {PROC_RETRACTION_SPEED, "RETRACTION_SPEED", "RETRACTION_SPEEDING", META_PARSER_CUR_TAR, false, 0},
    {PROC_RETRACTION_ZHOP, "RETRACTION_ZHOP", "RETRACTION_HOPPING", META_PARSER_CUR_TAR, false, 0},
    {PROC_BED_LEVEL_AUTO, "AUTO_LEVEL_BED", "HOMEING", META_PARSER_CUR_TAR, false, 0},
    {PROC_BED_RAISE, "RAISE_BED", "HOMEING", META_PARSER_CUR_TAR, false, 0},
    {PROC_BED_HOME, "HOME_BED", "HOMEING", META_PARSER_CUR_TAR, false, 0},
    {PROC_HEAD_HOME, "HOME_HEAD", "HOMEING", META_PARSER_CUR_TAR, false, 0},
    {PROC_MATERIAL_MOVE_0, "MOVE_MATERIAL_0", "MOVING", META_PARSER_NONE, false, 0},
    {PROC_MATERIAL_MOVE_1, "MOVE_MATERIAL_1", "MOVING", META_PARSER_NONE, false, 0},
    {PROC_JERK_XY, "JERK_XY", "JERKING", META_PARSER_CUR_TAR, false, 0},
    {PROC_JERK_Z, "JERK_Z", "JERKING", META_PARSER_CUR_TAR, false, 0},
    {PROC_CURRENT_XY, "XY_MAX_CURRENT", "CURRENTING", META_PARSER_CUR_TAR, false, 0},
    {PROC_CURRENT_Z, "Z_MAX_CURRENT", "CURRENTING", META_PARSER_CUR_TAR, false, 0},
    {PROC_CURRENT_E, "E_CURRENT", "CURRENTING", META_PARSER_CUR_TAR, false, 0},
    {PROC_PRINT, "PRINT", "RUN_PRE_PRINT_SETUP", META_PARSER_PROGRESS, false, 0},
    {PROC_FIRMWARE_UPDATE, "FIRMWARE_UPDATE", "FIRMWARE_UPDATE_CHECKING", META_PARSER_PROGRESS, false, 0.5},
    // The wizards' heating page reads their progress while it follows them.
    {PROC_MATERIAL_UNLOAD, "REMOVE_MATERIAL", "HEATING", META_PARSER_PROGRESS, true, 0.5},
    {PROC_MATERIAL_LOAD, "INSERT_MATERIAL", "HEATING", META_PARSER_PROGRESS, true, 0.5},
    {PROC_MATERIAL_CHANGE, "CHANGE_MATERIAL", "SWITCHING", META_PARSER_NONE, true, 0},
};

// Makes null printable and comparable: building a std::string from a null pointer is undefined,
// and two nulls should count as equal, as they do for the key of PROC_NONE.
std::string str(const char *s)
{
    return s ? s : "(null)";
}

}  // namespace

TEST(Procedures, TableHoldsEveryRowInKeyOrder)
{
    ASSERT_EQ(std::size(rows), static_cast<size_t>(PROC_LAST));
    for (const row_case &r : rows) {
        const procedure_data &p = procedures[r.key];
        SCOPED_TRACE(str(r.name));
        EXPECT_EQ(str(p.key), str(r.name));
        // The step pointer is tested first because PROC_NONE has no table to index; its null then
        // matches the null first_step as "(null)".
        EXPECT_EQ(str(p._steps ? p._steps[0].key : nullptr), str(r.first_step));
        EXPECT_EQ(p.parser, r.parser);
        EXPECT_EQ(p.wizard, r.wizard);
        EXPECT_DOUBLE_EQ(p.poll.in, r.poll);
        // From here on the expected values are the same for each row: the resting state, with no
        // step active and no timer.
        EXPECT_EQ(p.status, PROC_READY);
        EXPECT_FALSE(p.available || p.executable);
        EXPECT_EQ(p.step_active, nullptr);
        EXPECT_EQ(p.poll.timer, nullptr);
    }
}

// Null and empty keys are tried because PROC_NONE has a null key of its own: a search that took
// two nulls for a match would return that row in place of nothing. For the same reason the closing
// sweep starts at PROC_BED_MOVE.
TEST(Procedures, LookupByKeyFindsEveryKeyedRow)
{
    struct { const char *key; int expected; } cases[] = {
        {"PRINT", PROC_PRINT},
        {"CHANGE_MATERIAL", PROC_MATERIAL_CHANGE},
        // Rows before the print procedure are found too.
        {"HEATUP_BED", PROC_BED_HEATUP},
        {"MOVE_BED", PROC_BED_MOVE},
        {"MOVE_MATERIAL_0", PROC_MATERIAL_MOVE_0},
        {"MOVE_MATERIAL_1", PROC_MATERIAL_MOVE_1},
        {"WAITING", -1},       // a step key
        {"", -1},
        {"print", -1},         // exact case
        {"PRINT ", -1},
        {nullptr, -1},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(str(c.key));
        procedure_data *p = procedure_get(c.key);
        if (c.expected < 0) EXPECT_EQ(p, nullptr);
        else EXPECT_EQ(p, &procedures[c.expected]);
    }
    // Every key is unique, so each row is found as itself.
    for (int k = PROC_BED_MOVE; k < PROC_LAST; k++) EXPECT_EQ(procedure_get(procedures[k].key), &procedures[k]);
}

TEST(Procedures, StepLookup)
{
    const procedure_step *waiting = procedure_step_get(&procedures[PROC_BED_RAISE], "WAITING");
    ASSERT_NE(waiting, nullptr);
    // Ties WAITING to index 2 of this step table, whose entry 0 is HOMEING, so inserting a step
    // ahead of it fails here.
    EXPECT_EQ(waiting, &procedures[PROC_BED_RAISE]._steps[2]);
    EXPECT_EQ(waiting->step, STEP_WAITING);
    EXPECT_EQ(procedure_step_get(&procedures[PROC_BED_RAISE], "PRINTING"), nullptr);
    EXPECT_EQ(procedure_step_get(&procedures[PROC_BED_RAISE], ""), nullptr);
    // A row without a step table and a null row both give null, so a caller can look up a step
    // without testing for either first.
    EXPECT_EQ(procedure_step_get(&procedures[PROC_NONE], "WAITING"), nullptr);
    EXPECT_EQ(procedure_step_get(nullptr, "WAITING"), nullptr);

    // Pairs of service key and step value. They are not one to one: BED_HEATING and HOTEND_HEATING
    // are different keys that both give STEP_HEATING.
    struct { procedure_key key; const char *step; steps expected; } cases[] = {
        {PROC_PRINT, "RUN_PRE_PRINT_SETUP", PROC_RUN_PRE_PRINT_SETUP},
        {PROC_PRINT, "PRINTING", STEP_PRINTING},
        {PROC_PRINT, "POST_PRINT", PROC_POST_PRINT},
        {PROC_PRINT, "WAIT_FOR_CLEANUP", PROC_WAIT_FOR_CLEANUP},
        {PROC_FIRMWARE_UPDATE, "FIRMWARE_UPDATE_WRITING", STEP_FIRMWARE_UPDATE_WRITING},
        {PROC_FIRMWARE_UPDATE, "FIRMWARE_UPDATE_VERIFYING", STEP_FIRMWARE_UPDATE_VERIFYING},
        {PROC_BED_LEVEL_AUTO, "AUTOMATIC_BED_LEVELING", STEP_AUTOMATIC_BED_LEVELING},
        {PROC_BED_RAISE, "RAISING", STEP_RAISING},
        {PROC_BED_HEATUP, "BED_HEATING", STEP_HEATING},
        {PROC_HOTEND_HEATUP_1, "HOTEND_HEATING", STEP_HEATING},
        {PROC_RETRACTION_ZHOP, "RETRACTION_HOPPING", STEP_HOPPING},
        {PROC_MATERIAL_CHANGE, "SWITCHING", STEP_SWITCHING},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.step);
        const procedure_step *s = procedure_step_get(&procedures[c.key], c.step);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->step, c.expected);
    }

    // Rows sharing a step table hand out the same entry.
    EXPECT_EQ(procedure_step_get(&procedures[PROC_BED_MOVE], "MOVING"),
              procedure_step_get(&procedures[PROC_MATERIAL_MOVE_1], "MOVING"));
    // The entry is shared, so a step pointer alone does not tell which hotend it belongs to; the
    // caller has to keep the procedure beside it.
    EXPECT_EQ(procedure_step_get(&procedures[PROC_HOTEND_HEATUP_0], "HOTEND_HEATING"),
              procedure_step_get(&procedures[PROC_HOTEND_HEATUP_1], "HOTEND_HEATING"));
    EXPECT_EQ(procedure_step_get(&procedures[PROC_CURRENT_XY], "CURRENTING"),
              procedure_step_get(&procedures[PROC_CURRENT_E], "CURRENTING"));
}

// Messages belong to a procedure: the same PROC_MSG_ABORT that finds an entry for the print gives
// null for the bed-home row.
TEST(Procedures, MessagesOfThePrint)
{
    const procedure_msg *cleaned = procedure_msg_get(&procedures[PROC_PRINT], PROC_MSG_PRINTER_CLEANED);
    const procedure_msg *abort = procedure_msg_get(&procedures[PROC_PRINT], PROC_MSG_ABORT);
    ASSERT_NE(cleaned, nullptr);
    ASSERT_NE(abort, nullptr);
    EXPECT_STREQ(cleaned->key, "PRINTER_CLEANED");
    EXPECT_STREQ(abort->key, "ABORT");
    EXPECT_EQ(procedure_msg_get(&procedures[PROC_BED_HOME], PROC_MSG_ABORT), nullptr);
    EXPECT_EQ(procedure_msg_get(nullptr, PROC_MSG_ABORT), nullptr);
}

TEST(Procedures, InitKeepsTheProxy)
{
    EXPECT_EQ(procedures_proxy_get(), nullptr);
    // Init hands back the global table itself, not a fresh one, and takes a null proxy, so the
    // table can be used without a bus.
    procedure_data *table = procedures_init(nullptr);
    EXPECT_EQ(table, procedures);
    procedures_shutdown();
    EXPECT_EQ(procedures_proxy_get(), nullptr);
}

TEST(Procedures, MetaSetAndGet)
{
    settings_dial_data record{};
    procedure_data &p = procedures[PROC_BED_HOME];
    EXPECT_EQ(procedure_meta_type_get(&p), PROC_META_NONE);
    EXPECT_EQ(procedure_meta_data_get(&p), nullptr);
    procedure_meta_set(&p, PROC_META_SLIDER, &record);
    EXPECT_EQ(procedure_meta_type_get(&p), PROC_META_SLIDER);
    EXPECT_EQ(procedure_meta_data_get(&p), &record);
    // Unbinds before record goes out of scope; the global row would otherwise keep a pointer to a
    // dead local.
    procedure_meta_set(&p, PROC_META_NONE, nullptr);
    EXPECT_EQ(procedure_meta_type_get(nullptr), PROC_META_NONE);
    EXPECT_EQ(procedure_meta_data_get(nullptr), nullptr);
}

// The record comes back only as the type it was bound as: a dial's record
// is never read as a progress record, nor the other way round.
TEST(Procedures, BoundRecordIsReadOnlyAsItsOwnType)
{
    settings_dial_data dial{};
    print_data progress{};
    procedure_data &p = procedures[PROC_BED_HOME];
    struct {
        const char *name;
        // Captureless lambdas, so that they convert to a plain function pointer. Each is given
        // both records and binds one or neither: the three-argument procedure_meta_set takes a
        // dial record with its type, the two-argument one a progress record whose type is implied.
        void (*bind)(procedure_data *, settings_dial_data *, print_data *);
        meta_type type;
        bool is_dial, is_progress;
    } cases[] = {
        {"slider", [](procedure_data *q, settings_dial_data *d, print_data *) { procedure_meta_set(q, PROC_META_SLIDER, d); },
         PROC_META_SLIDER, true, false},
        {"spinner", [](procedure_data *q, settings_dial_data *d, print_data *) { procedure_meta_set(q, PROC_META_SPINNER, d); },
         PROC_META_SPINNER, true, false},
        {"progress", [](procedure_data *q, settings_dial_data *, print_data *r) { procedure_meta_set(q, r); },
         PROC_META_PROGRESS, false, true},
        {"dial record as progress type", [](procedure_data *q, settings_dial_data *d, print_data *) { procedure_meta_set(q, PROC_META_PROGRESS, d); },
         PROC_META_NONE, false, false},
        {"no progress record", [](procedure_data *q, settings_dial_data *, print_data *) { procedure_meta_set(q, nullptr); },
         PROC_META_NONE, false, false},
        {"no dial record", [](procedure_data *q, settings_dial_data *, print_data *) { procedure_meta_set(q, PROC_META_SLIDER, nullptr); },
         PROC_META_NONE, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Bound to something else first: the new binding replaces it whole.
        if (c.is_dial) procedure_meta_set(&p, &progress);
        else procedure_meta_set(&p, PROC_META_SLIDER, &dial);
        // Traced for "no dial record": is_dial is false, so the dial is bound as a slider first,
        // and the null bind then has to leave PROC_META_NONE and null from both readers. A bind
        // that ignored null would leave the slider in place and fail.
        c.bind(&p, &dial, &progress);
        EXPECT_EQ(procedure_meta_type_get(&p), c.type);
        EXPECT_EQ(procedure_dial(&p), c.is_dial ? &dial : nullptr);
        EXPECT_EQ(procedure_progress(&p), c.is_progress ? &progress : nullptr);
        // The records have unrelated types, so each is cast to const void * to give the
        // conditional one type.
        const void *bound = c.is_dial ? static_cast<const void *>(&dial)
                                      : c.is_progress ? static_cast<const void *>(&progress) : nullptr;
        EXPECT_EQ(procedure_meta_data_get(&p), bound);
    }
    // The last case leaves the row unbound already; this keeps it so when cases are added or
    // reordered, since dial and progress end with the test.
    procedure_meta_set(&p, PROC_META_NONE, nullptr);
    EXPECT_EQ(procedure_dial(nullptr), nullptr);
    EXPECT_EQ(procedure_progress(nullptr), nullptr);
}
