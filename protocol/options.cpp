// Option registry: one entry per UCI option, with its declaration and what a new value does.
#include "protocol/options.h"

#include <strings.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "board/setup.h"
#include "eval/network.h"
#include "eval/network_state.h"
#include "protocol/limits.h"
#include "protocol/number.h"
#include "protocol/tablebase_options.h"
#include "protocol/uci.h"
#include "protocol/wdl.h"
#include "search/control.h"
#include "search/limits.h"
#include "search/parameters.h"
#include "search/strength.h"
#include "search/tablebase.h"
#include "search/threads.h"
#include "search/transposition.h"

namespace velkoro {

static_assert(threads_option_maximum <= threads_maximum);

int32_t HASH;
uint8_t PONDER;
int32_t MPH;
int32_t numCPU;
int32_t MOVE_OVERHEAD;
bool strength_pause_wanted = true;

namespace {

// Names and values are compared without regard to case, as the protocol has it; the spelling announced stays.
bool same(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

bool is_one_of(const char* value, const char* const* words) {
    for (; *words; ++words)
        if (same(value, *words)) return true;
    return false;
}

const char* const check_true[] = {"true", "yes", "1", nullptr};
const char* const check_false[] = {"false", "no", "0", nullptr};

void set_ponder(const char* value) {
    if (is_one_of(value, check_true)) PONDER = 1;
    if (is_one_of(value, check_false)) PONDER = 0;
}

// Takes effect at the next position command: the position set up now keeps its castling rights.
void set_chess960(const char* value) {
    if (is_one_of(value, check_true)) chess960 = true;
    if (is_one_of(value, check_false)) chess960 = false;
}

void set_show_wdl(const char* value) {
    if (is_one_of(value, check_true)) show_wdl = true;
    if (is_one_of(value, check_false)) show_wdl = false;
}

void set_move_on_ponderhit(const char* value) {
    if (same(value, "Never")) MPH = 1;
    if (same(value, "Sometimes")) MPH = 2;
    if (same(value, "Always")) MPH = 3;
}

// A whole decimal number within [minimum, maximum], or nothing.
bool parse_spin(const char* value, long minimum, long maximum, long* number) {
    const std::optional<int64_t> read = whole_number(value, minimum, maximum);
    if (read) *number = static_cast<long>(*read);
    return read.has_value();
}

void set_hash(const char* value) {
    long megabytes = 0;
    if (!parse_spin(value, hash_minimum, hash_maximum, &megabytes) || megabytes == HASH) return;
    if (table_resize(megabytes)) {
        HASH = static_cast<int32_t>(megabytes);
        return;
    }
    printf("info string no memory for a %ld MB hash table, keeping the %d MB one\n", megabytes, HASH);
    fflush(stdout);
}

void set_move_overhead(const char* value) {
    long milliseconds = 0;
    if (parse_spin(value, 0, move_overhead_maximum, &milliseconds)) MOVE_OVERHEAD = static_cast<int32_t>(milliseconds);
}

void set_multi_pv(const char* value) {
    long lines = 0;
    if (parse_spin(value, 1, multi_pv_maximum, &lines)) multi_pv = static_cast<int32_t>(lines);
}

void clear_hash(const char*) { forget_learning(); }

// Playing strength. The Skill Level's 20 steps below its top spread evenly over the UCI_Elo range.
constexpr int32_t elo_default = (strength_elo_minimum + strength_elo_maximum) / 2 / 50 * 50;
constexpr int32_t skill_maximum = 20;
constexpr long seed_maximum = 2147483647;
bool limit_strength = false;
int32_t uci_elo = elo_default;
int32_t skill_level = skill_maximum;
uint64_t seed_option = 0;
uint64_t game_seed = 0;

void set_limit_strength(const char* value) {
    if (is_one_of(value, check_true)) limit_strength = true;
    if (is_one_of(value, check_false)) limit_strength = false;
}

void set_uci_elo(const char* value) {
    long elo = 0;
    if (parse_spin(value, strength_elo_minimum, strength_elo_maximum, &elo)) uci_elo = static_cast<int32_t>(elo);
}

void set_skill_level(const char* value) {
    long level = 0;
    if (parse_spin(value, 0, skill_maximum, &level)) skill_level = static_cast<int32_t>(level);
}

void set_strength_pause(const char* value) {
    if (is_one_of(value, check_true)) strength_pause_wanted = true;
    if (is_one_of(value, check_false)) strength_pause_wanted = false;
}

void set_strength_seed(const char* value) {
    long seed = 0;
    if (parse_spin(value, 0, seed_maximum, &seed)) seed_option = static_cast<uint64_t>(seed);
}

// The network is in use when asked for and loaded; a change of evaluation makes every stored score stale.
bool use_network = true;
bool network_loaded = false;
void network_settle() {
    const bool before = network_active;
    network_active = use_network && network_loaded;
    if (network_active != before) forget_learning();
    if (network_active) network_refresh();
}

void set_use_network(const char* value) {
    if (is_one_of(value, check_true)) use_network = true;
    if (is_one_of(value, check_false)) use_network = false;
    network_settle();
}

// A path, or nothing (or "<empty>") for the network built in. A file that is not a network is refused: the
// evaluation of the terms is used until a good one comes.
void set_eval_file(const char* value) {
    std::string path = value;
    while (!path.empty() && path.back() == ' ') path.pop_back();
    std::string error;
    if (path.empty() || same(path.c_str(), "<empty>"))
        network_loaded = network_load_embedded(error);
    else
        network_loaded = network_load_file(path, error);
    if (!network_loaded) {
        printf("info string EvalFile %s refused: %s; the evaluation of the terms is used\n", path.c_str(),
               error.c_str());
        fflush(stdout);
    }
    network_settle();
}

void set_threads(const char* value) {
    long count = 0;
    if (parse_spin(value, 1, threads_option_maximum, &count)) threads_set(static_cast<int>(count));
}

// The tuned set plays; the design set is the search as first built, kept for comparison and its signature.
void set_search(const char* value) {
    if (same(value, "tuned")) parameters_select(parameter_set::tuned);
    if (same(value, "design")) parameters_select(parameter_set::design);
}

// The endgame tables' options exist only when the engine was built with the prober.
void set_syzygy_path(const char* value) {
    if (tablebase_built()) syzygy_path_set(value);
}
void set_syzygy_probe_depth(const char* value) {
    long plies = 0;
    if (!parse_spin(value, 1, 100, &plies)) return;
    tablebase_options.probe_depth = static_cast<int>(plies);
    tablebase_limits_update();
}
void set_syzygy_50_move_rule(const char* value) {
    if (is_one_of(value, check_true)) tablebase_options.rule50 = true;
    if (is_one_of(value, check_false)) tablebase_options.rule50 = false;
}
void set_syzygy_probe_limit(const char* value) {
    long men = 0;
    if (!parse_spin(value, 0, 7, &men)) return;
    tablebase_options.probe_limit = static_cast<int>(men);
    tablebase_limits_update();
}

void declare_hash() {
    printf("option name Hash type spin default %d min %d max %d\n", HASH, hash_minimum, hash_maximum);
}
void declare_ponder() { printf("option name Ponder type check default false\n"); }
void declare_move_overhead() {
    printf("option name Move Overhead type spin default %d min 0 max %d\n", move_overhead_default,
           move_overhead_maximum);
}
void declare_multi_pv() { printf("option name MultiPV type spin default 1 min 1 max %d\n", multi_pv_maximum); }
void declare_clear_hash() { printf("option name Clear Hash type button\n"); }
void declare_threads() { printf("option name Threads type spin default 1 min 1 max %d\n", threads_option_maximum); }
void declare_use_network() { printf("option name Use Network type check default true\n"); }
void declare_eval_file() { printf("option name EvalFile type string default <empty>\n"); }
void declare_search() { printf("option name Search type combo default tuned var tuned var design\n"); }
void declare_limit_strength() { printf("option name UCI_LimitStrength type check default false\n"); }
void declare_uci_elo() {
    printf("option name UCI_Elo type spin default %d min %d max %d\n", elo_default, strength_elo_minimum,
           strength_elo_maximum);
}
void declare_skill_level() {
    printf("option name Skill Level type spin default %d min 0 max %d\n", skill_maximum, skill_maximum);
}
void declare_strength_pause() { printf("option name Strength Pause type check default true\n"); }
void declare_strength_seed() { printf("option name Strength Seed type spin default 0 min 0 max %ld\n", seed_maximum); }
void declare_chess960() { printf("option name UCI_Chess960 type check default false\n"); }
void declare_show_wdl() { printf("option name UCI_ShowWDL type check default false\n"); }
void declare_syzygy_path() {
    if (tablebase_built()) printf("option name SyzygyPath type string default <empty>\n");
}
void declare_syzygy_probe_depth() {
    if (tablebase_built()) printf("option name SyzygyProbeDepth type spin default 1 min 1 max 100\n");
}
void declare_syzygy_50_move_rule() {
    if (tablebase_built()) printf("option name Syzygy50MoveRule type check default true\n");
}
void declare_syzygy_probe_limit() {
    if (tablebase_built()) printf("option name SyzygyProbeLimit type spin default 7 min 0 max 7\n");
}
void declare_move_on_ponderhit() {
    printf("option name Move on Ponderhit type combo var Never var Sometimes var Always default Sometimes\n");
}

struct uci_option {
    const char* name;
    void (*declare)();
    void (*apply)(const char* value);
};

constexpr uci_option registry[] = {
    {"Hash", declare_hash, set_hash},
    {"Ponder", declare_ponder, set_ponder},
    {"Move on Ponderhit", declare_move_on_ponderhit, set_move_on_ponderhit},
    {"Move Overhead", declare_move_overhead, set_move_overhead},
    {"MultiPV", declare_multi_pv, set_multi_pv},
    {"Clear Hash", declare_clear_hash, clear_hash},
    {"Threads", declare_threads, set_threads},
    {"Use Network", declare_use_network, set_use_network},
    {"EvalFile", declare_eval_file, set_eval_file},
    {"UCI_Chess960", declare_chess960, set_chess960},
    {"UCI_ShowWDL", declare_show_wdl, set_show_wdl},
    {"UCI_LimitStrength", declare_limit_strength, set_limit_strength},
    {"UCI_Elo", declare_uci_elo, set_uci_elo},
    {"Skill Level", declare_skill_level, set_skill_level},
    {"Strength Seed", declare_strength_seed, set_strength_seed},
    {"Strength Pause", declare_strength_pause, set_strength_pause},
    {"Search", declare_search, set_search},
    {"SyzygyPath", declare_syzygy_path, set_syzygy_path},
    {"SyzygyProbeDepth", declare_syzygy_probe_depth, set_syzygy_probe_depth},
    {"Syzygy50MoveRule", declare_syzygy_50_move_rule, set_syzygy_50_move_rule},
    {"SyzygyProbeLimit", declare_syzygy_probe_limit, set_syzygy_probe_limit},
};

// A tuning build offers every tuned parameter as a spin option of its own name.
#ifdef VELKORO_TUNE
constexpr bool tuning_build = true;
#else
constexpr bool tuning_build = false;
#endif

bool set_tuned_parameter(const char* name, const char* value) {
    if (same(name, "tune_nodes")) {
        long nodes = 0;
        if (parse_spin(value, 0, 100000000, &nodes)) tuning_nodes = nodes;
        return true;
    }
    for (const parameter_range& range : parameter_ranges) {
        if (!same(name, range.name)) continue;
        long number = 0;
        if (parse_spin(value, range.low, range.high, &number)) {
            tuned_parameters.*range.field = static_cast<int>(number);
            parameters_changed();
        }
        return true;
    }
    return false;
}

}  // namespace

int32_t strength_elo_wanted() {
    if (limit_strength) return uci_elo;
    if (skill_level >= skill_maximum) return 0;
    return strength_elo_minimum + (strength_elo_maximum - strength_elo_minimum) * skill_level / skill_maximum;
}

uint64_t strength_seed() { return seed_option ? seed_option : game_seed; }

void strength_new_game() {
    static std::random_device device;
    game_seed = (static_cast<uint64_t>(device()) << 32) ^ device();
}

void options_initialization() {
    numCPU = get_nprocs_conf();
    if (numCPU < 1) numCPU = 1;
    PONDER = 0;
    MPH = 2;
    HASH = hash_default;
    MOVE_OVERHEAD = move_overhead_default;
    multi_pv = 1;
    use_network = true;
    std::string error;
    network_loaded = network_load_embedded(error);
    network_active = use_network && network_loaded;  // the accumulators follow from the first set-up
    chess960 = false;
    show_wdl = false;
    limit_strength = false;
    uci_elo = elo_default;
    skill_level = skill_maximum;
    seed_option = 0;
    strength_pause_wanted = true;
    strength_new_game();
}

void print_option_declarations() {
    for (const uci_option& option : registry) option.declare();
    if (tuning_build) printf("option name tune_nodes type spin default 0 min 0 max 100000000\n");
    if (tuning_build)
        for (const parameter_range& range : parameter_ranges)
            printf("option name %s type spin default %d min %d max %d\n", range.name, tuned_parameters.*range.field,
                   range.low, range.high);
}

void print_tuning_parameters() {
    for (const parameter_range& range : parameter_ranges) {
        const int step = std::max(1, (range.high - range.low) / 20);
        printf("%s, int, %d, %d, %d, %d, 0.002\n", range.name, tuned_parameters.*range.field, range.low, range.high,
               step);
    }
    fflush(stdout);
}

void setoption(char* line) {
    search_halt(halt_stop);
    char* name = strstr(line, "name ");
    if (!name) return;
    char* name_text = name + 5;
    char* value = strstr(line, "value ");
    if (value && name >= value) return;
    if (value) {
        value[-1] = '\0';
        if (name_text >= value) return;  // "name " and "value " share the blank: the name is empty
        value += 6;
    }
    // A button has no value; an empty one may come as a bare "value" at the end.
    if (!value) {
        const size_t length = strlen(name_text);
        if (length >= 6 && strcmp(name_text + length - 6, " value") == 0) name_text[length - 6] = '\0';
    }
    for (const uci_option& option : registry)
        if (same(name_text, option.name)) option.apply(value ? value : "");
    if (tuning_build) set_tuned_parameter(name_text, value ? value : "");
}

}  // namespace velkoro
