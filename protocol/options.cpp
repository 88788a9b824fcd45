// Option registry: one entry per UCI option, with its declaration and what a new value does.
#include "protocol/options.h"

#include <strings.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>

#include "board/setup.h"
#include "eval/network.h"
#include "eval/network_state.h"
#include "protocol/engine.h"
#include "protocol/limits.h"
#include "protocol/number.h"
#include "protocol/refusal.h"
#include "protocol/tablebase_options.h"
#include "protocol/uci.h"
#include "protocol/wdl.h"
#include "search/control.h"
#include "search/limits.h"
#include "search/modern_parameters.h"
#include "search/parameters.h"
#include "search/strength.h"
#include "search/tablebase.h"
#include "search/threads.h"
#include "search/transposition.h"

namespace velkoro {

// The Threads range offered to the interface has to fit threads_maximum; raising only the option's
// maximum stops the build here.
static_assert(threads_option_maximum <= threads_maximum);

// Megabytes. Changed only after the table has really been resized, so a failed request leaves the
// old size standing.
int32_t HASH;
uint8_t PONDER;
// One more than the index in ponderhit_words: 1 for Never, 2 for Sometimes, 3 for Always.
// request_of_go passes it on in this form.
int32_t MPH;
int32_t numCPU;
// Milliseconds; request_of_go turns them into microseconds when it builds a request.
int32_t MOVE_OVERHEAD;
bool strength_pause_wanted = true;
int32_t MULTI_PV;

namespace {

// Names and values are compared without regard to case, as the protocol has it; the spelling announced stays.
bool same(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// The list must end in nullptr, which is what stops the loop. The position of the first match is
// returned, or -1 when nothing matches.
int index_of(const char* value, const char* const* words) {
    for (int index = 0; words[index]; ++index)
        if (same(value, words[index])) return index;
    return -1;
}

// A value an option cannot take is said in one line, with what it takes; the option keeps what it had.
void refuse_value(const char* name, const char* value, const std::string& wanted, const std::string& kept) {
    refusal("%s value %s refused, not %s: it stays %s", name, shown(value).c_str(), wanted.c_str(), kept.c_str());
}

// Besides the protocol's true and false, the words yes, no, 1 and 0 are accepted.
const char* const check_true[] = {"true", "yes", "1", nullptr};
const char* const check_false[] = {"false", "no", "0", nullptr};

// Nothing comes back for an unknown word, an empty value included, after it has been refused
// aloud. The setters then leave their option alone.
std::optional<bool> check_value(const char* name, const char* value, bool current) {
    if (index_of(value, check_true) >= 0) return true;
    if (index_of(value, check_false) >= 0) return false;
    refuse_value(name, value, "true or false", current ? "true" : "false");
    return std::nullopt;
}

// The index of the value in a combo's list.
std::optional<int> combo_value(const char* name, const char* value, const char* const* words, int current) {
    // `current` indexes the same list for the refusal's text, so callers must translate their
    // stored value into a valid index first.
    const int index = index_of(value, words);
    if (index >= 0) return index;
    std::string list = words[0];
    for (int i = 1; words[i]; ++i) list += std::string(", ") + words[i];
    refuse_value(name, value, "one of " + list, words[current]);
    return std::nullopt;
}

// A whole decimal number within [minimum, maximum].
std::optional<long> spin_value(const char* name, const char* value, long minimum, long maximum, long current) {
    // A value outside the range is refused, not clamped: -1 for a minimum of 0 changes nothing,
    // and neither does 12abc.
    const std::optional<int64_t> read = whole_number(value, minimum, maximum);
    if (read) return static_cast<long>(*read);
    refuse_value(name, value, "a whole number from " + std::to_string(minimum) + " to " + std::to_string(maximum),
                 std::to_string(current));
    return std::nullopt;
}

void set_ponder(const char* value) {
    // The condition tests whether a value was read, not whether it is true; "false" therefore
    // enters the branch and is stored. The other check setters rely on the same thing.
    if (const std::optional<bool> on = check_value("Ponder", value, PONDER)) PONDER = *on;
}

// Takes effect at the next position command: the position set up now keeps its castling rights.
void set_chess960(const char* value) {
    if (const std::optional<bool> on = check_value("UCI_Chess960", value, chess960)) chess960 = *on;
}

void set_show_wdl(const char* value) {
    if (const std::optional<bool> on = check_value("UCI_ShowWDL", value, show_wdl)) show_wdl = *on;
}

const char* const ponderhit_words[] = {"Never", "Sometimes", "Always", nullptr};
void set_move_on_ponderhit(const char* value) {
    // The shift by one goes both ways: MPH 2 is shown as index 1, Sometimes, and a chosen Always
    // at index 2 is stored as 3.
    if (const std::optional<int> index = combo_value("Move on Ponderhit", value, ponderhit_words, MPH - 1))
        MPH = *index + 1;
}

void set_hash(const char* value) {
    const std::optional<long> read = spin_value("Hash", value, hash_minimum, hash_maximum, HASH);
    // A repeat of the present size returns before the table is touched, as does a refused value.
    if (!read || *read == HASH) return;
    const long megabytes = *read;
    // HASH follows only on success. The engine's worker holds its own view of the table, so that
    // view must be taken again after a resize or it would still describe the table as it was
    // before.
    if (engine_shared().table.resize(megabytes)) {
        HASH = static_cast<int32_t>(megabytes);
        engine_worker().table = engine_shared().table.view();
        return;
    }
    printf("info string no memory for a %ld MB hash table, keeping the %d MB one\n", megabytes, HASH);
    fflush(stdout);
}

void set_move_overhead(const char* value) {
    // Takes effect with the next request, since request_of_go copies the value when it reads a go
    // line.
    if (const auto milliseconds = spin_value("Move Overhead", value, 0, move_overhead_maximum, MOVE_OVERHEAD))
        MOVE_OVERHEAD = static_cast<int32_t>(*milliseconds);
}

void set_multi_pv(const char* value) {
    if (const auto lines = spin_value("MultiPV", value, 1, multi_pv_maximum, MULTI_PV))
        MULTI_PV = static_cast<int32_t>(*lines);
}

// A button takes no value; one that comes anyway changes nothing of the press.
void clear_hash(const char*) { forget_learning(); }

// Playing strength. The Skill Level's 20 steps below its top spread evenly over the UCI_Elo range.
constexpr int32_t elo_default = (strength_elo_minimum + strength_elo_maximum) / 2 / 50 * 50;
// At this level the skill setting asks for no weakening at all; strength_elo_wanted answers 0 for
// it.
constexpr int32_t skill_maximum = 20;
// Seeds pass through spin_value as long, and this maximum fits even where long has 32 bits.
constexpr long seed_maximum = 2147483647;
// Decides which setting counts: uci_elo when on, skill_level when off. Both keep their values
// while the other is in charge.
bool limit_strength = false;
int32_t uci_elo = elo_default;
int32_t skill_level = skill_maximum;
// 0 stands for no fixed seed, in which case strength_seed falls back on game_seed.
uint64_t seed_option = 0;
uint64_t game_seed = 0;

void set_limit_strength(const char* value) {
    if (const std::optional<bool> on = check_value("UCI_LimitStrength", value, limit_strength)) limit_strength = *on;
}

void set_uci_elo(const char* value) {
    // Only stored here; without UCI_LimitStrength it has no effect on the strength asked for.
    if (const auto elo = spin_value("UCI_Elo", value, strength_elo_minimum, strength_elo_maximum, uci_elo))
        uci_elo = static_cast<int32_t>(*elo);
}

void set_skill_level(const char* value) {
    if (const auto level = spin_value("Skill Level", value, 0, skill_maximum, skill_level))
        skill_level = static_cast<int32_t>(*level);
}

void set_strength_pause(const char* value) {
    if (const std::optional<bool> on = check_value("Strength Pause", value, strength_pause_wanted))
        strength_pause_wanted = *on;
}

void set_strength_seed(const char* value) {
    const long current = static_cast<long>(seed_option);
    if (const auto seed = spin_value("Strength Seed", value, 0, seed_maximum, current))
        seed_option = static_cast<uint64_t>(*seed);
}

// The network is in use when asked for and loaded; a change of evaluation makes every stored score stale.
bool use_network = true;
// Tells whether the latest load succeeded, apart from whether the user wants the network;
// network_active needs both.
bool network_loaded = false;
// Called after either flag may have changed. Learning is forgotten only when the network switches
// on or off, while the game board is refreshed on each call that leaves the network active,
// because the weights may be new even though the flags are the same.
void network_settle() {
    const bool before = network_active;
    network_active = use_network && network_loaded;
    if (network_active != before) forget_learning();
    if (network_active) network_refresh(game_board());
}

void set_use_network(const char* value) {
    if (const std::optional<bool> on = check_value("Use Network", value, use_network)) use_network = *on;
    // Runs after a refused value too; use_network is then unchanged, so nothing is forgotten.
    network_settle();
}

// A path, or nothing (or "<empty>") for the network built in. A file that is not a network is refused: the
// evaluation of the terms is used until a good one comes.
void set_eval_file(const char* value) {
    // setoption hands over everything after "value ", so trailing spaces are cut here, while
    // spaces inside a path are kept.
    std::string path = value;
    while (!path.empty() && path.back() == ' ') path.pop_back();
    std::string error;
    if (path.empty() || same(path.c_str(), "<empty>"))
        network_loaded = network_load_embedded(error);
    else
        network_loaded = network_load_file(path, error);
    // With network_loaded false, network_settle switches the network off even though use_network
    // may still be true. A later good file brings it back without touching Use Network.
    if (!network_loaded) {
        printf("info string EvalFile %s refused: %s; the evaluation of the terms is used\n", path.c_str(),
               error.c_str());
        fflush(stdout);
    }
    network_settle();
}

void set_threads(const char* value) {
    // The thread count has no variable of its own here: the current number is asked of the shared
    // engine state, which threads_set also changes.
    if (const auto count = spin_value("Threads", value, 1, threads_option_maximum, threads_count(engine_shared())))
        threads_set(engine_shared(), static_cast<int>(*count));
}

// The modern search plays: the node routine of today's engines, beside the design's routines. Those keep the
// tuned set, the default before it, and the design set, the search as first built, kept for comparison and its
// signature.
const char* const search_words[] = {"tuned", "design", "modern", nullptr};
// Runs parallel to search_words: the index found for a word picks the set at the same place, so
// "design" at index 1 selects parameter_set::design. A new set needs an entry in both lists, in
// the mapping in set_search and in declare_search.
constexpr parameter_set search_sets[] = {parameter_set::tuned, parameter_set::design, parameter_set::modern};
void set_search(const char* value) {
    const parameter_set selected = parameters_selected();
    const int current = selected == parameter_set::tuned ? 0 : selected == parameter_set::design ? 1 : 2;
    if (const std::optional<int> index = combo_value("Search", value, search_words, current))
        parameters_select(search_sets[*index]);
}

// The endgame tables' options exist only when the engine was built with the prober.
void set_syzygy_path(const char* value) {
    // The registry knows the name in every build, so without the prober the path is dropped
    // silently and not reported as an unknown option.
    if (tablebase_built()) syzygy_path_set(value);
}
constexpr long probe_depth_maximum = 100;
constexpr long probe_limit_maximum = 7;
void set_syzygy_probe_depth(const char* value) {
    const auto plies = spin_value("SyzygyProbeDepth", value, 1, probe_depth_maximum, tablebase_options.probe_depth);
    if (!plies) return;
    tablebase_options.probe_depth = static_cast<int>(*plies);
    // Must follow the assignment, so that the update works from the new depth; the probe limit is
    // handled the same way.
    tablebase_limits_update();
}
void set_syzygy_50_move_rule(const char* value) {
    if (const std::optional<bool> on = check_value("Syzygy50MoveRule", value, tablebase_options.rule50))
        tablebase_options.rule50 = *on;
}
void set_syzygy_probe_limit(const char* value) {
    const auto men = spin_value("SyzygyProbeLimit", value, 0, probe_limit_maximum, tablebase_options.probe_limit);
    if (!men) return;
    tablebase_options.probe_limit = static_cast<int>(*men);
    tablebase_limits_update();
}

void declare_hash() {
    printf("option name Hash type spin default %d min %d max %d\n", HASH, hash_minimum, hash_maximum);
}
// The default is plain text here, so it has to agree with options_initialization, which sets
// PONDER to 0. The same care is needed for MultiPV, UCI_ShowWDL and the other defaults written out
// in these functions.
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
// options_initialization selects no parameter set, so the default named here has to be the one in
// force at start-up. The words must be those of search_words.
void declare_search() { printf("option name Search type combo default modern var tuned var design var modern\n"); }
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
    // Prints nothing in a build without the prober, so an interface is not offered the option
    // there.
    if (tablebase_built()) printf("option name SyzygyPath type string default <empty>\n");
}
void declare_syzygy_probe_depth() {
    if (tablebase_built())
        printf("option name SyzygyProbeDepth type spin default 1 min 1 max %ld\n", probe_depth_maximum);
}
void declare_syzygy_50_move_rule() {
    if (tablebase_built()) printf("option name Syzygy50MoveRule type check default true\n");
}
void declare_syzygy_probe_limit() {
    if (tablebase_built())
        printf("option name SyzygyProbeLimit type spin default %ld min 0 max %ld\n", probe_limit_maximum,
               probe_limit_maximum);
}
void declare_move_on_ponderhit() {
    // The three words must match ponderhit_words, and the default Sometimes corresponds to the
    // initial MPH of 2.
    printf("option name Move on Ponderhit type combo var Never var Sometimes var Always default Sometimes\n");
}

// One row ties the name that setoption looks for to the function that announces the option and the
// one that takes a new value. `apply` gets an empty string when no value was sent, not a null
// pointer.
struct uci_option {
    const char* name;
    void (*declare)();
    void (*apply)(const char* value);
};

// The order here is the order of the announcement. The name in a row is the one compared, so it
// must agree with the name its declare function prints.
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
// A constant tested with a plain if, not a second #ifdef, so the tuning code is still compiled and
// checked in an ordinary build.
constexpr bool tuning_build = false;
#endif

// True means the name was recognised, even if its value was refused; setoption then does not add a
// second refusal about an unknown option.
bool set_tuned_parameter(const char* name, const char* value) {
    // request_of_go uses this number as the node limit of a go that brings none; 0 turns it off.
    if (same(name, "tune_nodes")) {
        if (const auto nodes = spin_value("tune_nodes", value, 0, 100000000, static_cast<long>(tuning_nodes)))
            tuning_nodes = *nodes;
        return true;
    }
    // The field is a pointer to member, so one loop serves the whole table. This table is searched
    // before the modern one, and a name found here does not reach the second loop.
    for (const parameter_range& range : parameter_ranges) {
        if (!same(name, range.name)) continue;
        if (const auto number = spin_value(range.name, value, range.low, range.high, tuned_parameters.*range.field)) {
            tuned_parameters.*range.field = static_cast<int>(*number);
            // Called only after a value has been accepted and stored, so whatever it works out
            // sees the new number.
            parameters_changed();
        }
        return true;
    }
    for (const modern_parameter_range& range : modern_ranges) {
        if (!same(name, range.name)) continue;
        if (const auto number = spin_value(range.name, value, range.low, range.high, MODERN.*range.field)) {
            MODERN.*range.field = static_cast<int>(*number);
            // The modern table has its own notice, separate from parameters_changed above.
            modern_parameters_changed();
        }
        return true;
    }
    return false;
}

}  // namespace

// 0 means full strength, and request_of_go then sends a zero seed with it. UCI_LimitStrength comes
// first, so the Skill Level counts only while that is off.
int32_t strength_elo_wanted() {
    if (limit_strength) return uci_elo;
    if (skill_level >= skill_maximum) return 0;
    // Multiplying before dividing keeps the fraction: level 0 gives the minimum, level 10 the
    // middle of the range, level 19 nineteen twentieths of the way up, rounded down. Level 20 has
    // already returned above.
    return strength_elo_minimum + (strength_elo_maximum - strength_elo_minimum) * skill_level / skill_maximum;
}

// A fixed seed overrides the one drawn for the game, so the same seed is handed to each limited
// search.
uint64_t strength_seed() { return seed_option ? seed_option : game_seed; }

void strength_new_game() {
    static std::random_device device;
    // Two draws fill the upper and lower halves. The cast has to come before the shift, as
    // shifting a 32-bit value by 32 places is undefined.
    game_seed = (static_cast<uint64_t>(device()) << 32) ^ device();
}

// Writes the variables directly and not through the setters, so no table is resized, no learning
// forgotten and no board refreshed while the engine is starting.
void options_initialization() {
    numCPU = get_nprocs_conf();
    // Guards against a system that reports no processors.
    if (numCPU < 1) numCPU = 1;
    PONDER = 0;
    MPH = 2;
    HASH = hash_default;
    MOVE_OVERHEAD = move_overhead_default;
    MULTI_PV = 1;
    use_network = true;
    std::string error;
    // If this load fails, network_loaded stays false and the network remains inactive, whatever
    // use_network says.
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

// Registry rows come first, then, in a tuning build, tune_nodes and both parameter tables, with
// the current value of each parameter printed as its default.
void print_option_declarations() {
    for (const uci_option& option : registry) option.declare();
    if (tuning_build) printf("option name tune_nodes type spin default 0 min 0 max 100000000\n");
    if (tuning_build)
        for (const parameter_range& range : parameter_ranges)
            printf("option name %s type spin default %d min %d max %d\n", range.name, tuned_parameters.*range.field,
                   range.low, range.high);
    if (tuning_build)
        for (const modern_parameter_range& range : modern_ranges)
            printf("option name %s type spin default %d min %d max %d\n", range.name, MODERN.*range.field, range.low,
                   range.high);
}

// The parameters of the search selected: the modern search's table, or the tuned set.
void print_tuning_parameters() {
    const bool modern = parameters_selected() == parameter_set::modern;
    for (const parameter_range& range : parameter_ranges) {
        if (modern) break;
        // A twentieth of the range, at least 1: a range of 0 to 100 gives 5, while 0 to 10 would
        // give 0 and is raised to 1.
        const int step = std::max(1, (range.high - range.low) / 20);
        printf("%s, int, %d, %d, %d, %d, 0.002\n", range.name, tuned_parameters.*range.field, range.low, range.high,
               step);
    }
    for (const modern_parameter_range& range : modern_ranges) {
        // Mirror image of the break above, so just one of the two tables is printed.
        if (!modern) break;
        const int step = std::max(1, (range.high - range.low) / 20);
        printf("%s, int, %d, %d, %d, %d, 0.002\n", range.name, MODERN.*range.field, range.low, range.high, step);
    }
    fflush(stdout);
}

// Cuts the line up in place, so it must be writable; name and value end up as pointers into it.
void setoption(char* line) {
    // Comes before anything is changed, since the setters may resize the hash table, change the
    // threads or swap the network that a search uses. It happens even if the line is then refused.
    search_halt(engine_worker(), halt_stop);
    char* name = strstr(line, "name ");
    char* value = strstr(line, "value ");
    if (!name || (value && name >= value)) {
        refusal(name ? "setoption with its value before its name: ignored" : "setoption without a name: ignored");
        return;
    }
    char* name_text = name + 5;
    if (value) {
        // The blank before "value " becomes the end of the name: "name Hash value 64" yields
        // "Hash" and, six characters on, "64". The check above guarantees that "name " lies in
        // front, so index -1 stays inside the line.
        value[-1] = '\0';
        if (name_text >= value) name_text = value - 1;  // "name " and "value " share the blank: the name is empty
        value += 6;
    }
    // A button has no value; an empty one may come as a bare "value" at the end.
    if (!value) {
        const size_t length = strlen(name_text);
        // Without a blank after it, a closing "value" escapes the search above. "name EvalFile
        // value" is cut to "EvalFile" here and reaches its setter with an empty value, which loads
        // the built-in network.
        if (length >= 6 && strcmp(name_text + length - 6, " value") == 0) name_text[length - 6] = '\0';
    }
    for (const uci_option& option : registry) {
        if (!same(name_text, option.name)) continue;
        option.apply(value ? value : "");
        return;
    }
    // Tried only after the registry, so a regular option wins over a parameter of the same name.
    if (tuning_build && set_tuned_parameter(name_text, value ? value : "")) return;
    refusal("no option named %s: setoption ignored", shown(name_text).c_str());
}

}  // namespace velkoro
