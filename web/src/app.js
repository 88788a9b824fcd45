// The analysis page: the game and its navigation, the engine analysing what the board shows, the game review.
import { board_view } from './board_view.js';
import { engine_client } from './engine.js';
import { draw_move_list, move_note } from './move_list.js';
import { final_score, for_white, judge_loss, lost_chances, score_text, summarise } from './review.js';
import { draw_graph, draw_summary } from './review_view.js';
import * as rules from './rules.js';

window.velkoro_started = true;
const $ = (id) => document.getElementById(id);

// Figures for measurements and tests: when the first line of analysis came, the latest depth and speed.
const stats = (window.velkoro_stats = { first_info_ms: null, depth: 0, nps: 0 });

// ---- Errors: shown to the person, never a blank page --------------------------------------------------------

function show_error(text) {
  $('error').textContent = text;
  $('error').hidden = false;
}
function clear_error() {
  $('error').hidden = true;
  $('error').textContent = '';
}
window.addEventListener('error', (event) => show_error(`Error: ${event.message}`));
window.addEventListener('unhandledrejection', (event) => show_error(`Error: ${event.reason}`));

// ---- The game: the root position and the moves after it; one of its positions is on the board ----------------

// line[0] is the root; line[i] the position after the i-th move, with that move ({ fen, san, uci, from, to }).
let line = [{ fen: rules.start_fen }];
let index = 0;
let results = [];     // per position, once reviewed: { score (White's view), best (UCI) }
let judgements = [];  // per move: { kind, lost, better (SAN) } when it was an inaccuracy or worse, else null
let reviewed = [];    // per move: { white, lost, kind } for the accuracy

const chess960 = () => $('chess960').checked;
const position = (i = index) => rules.position_of(line[i].fen, chess960()).pos;

function set_line(new_line, new_index) {
  line = new_line;
  index = new_index;
  results = [];
  judgements = [];
  reviewed = [];
  draw_summary($('review-summary'), null);
  $('review-status').textContent = '';
  show_position();
}

function go_to(new_index) {
  new_index = Math.max(0, Math.min(line.length - 1, new_index));
  if (new_index == index) return;
  index = new_index;
  show_position();
}

// A move made on the board from the position shown: the game's own next move just goes there, any other
// replaces what followed.
function add_move(entry) {
  if (line[index + 1]?.uci == entry.uci) return setTimeout(() => go_to(index + 1), 0);
  line = [...line.slice(0, index + 1), entry];
  results = results.slice(0, index + 1);
  judgements = judgements.slice(0, index + 1);
  reviewed = reviewed.slice(0, index + 1);
  index = line.length - 1;
  // After the board's own move animation: castling, en passant and promotion change more than the dragged piece.
  setTimeout(show_position, 0);
}

function show_position() {
  const entry = line[index];
  view.show(entry.fen, index ? entry : null);
  $('fen').value = entry.fen;
  draw_game();
  shown_lines = [];
  draw_lines();
  analyse();
}

function draw_game() {
  $('game').hidden = line.length == 1 && !results.length;
  draw_move_list($('moves'), line, index, judgements, go_to);
  $('move-note').textContent = move_note(line, index, judgements);
  draw_graph($('graph'), line, results, judgements, index, go_to);
}

// The same moves in the other castling notation when Chess960 is switched on or off.
function renotate() {
  const renotated = [{ fen: rules.fen_of(rules.position_of(line[0].fen, chess960()).pos) }];
  for (let i = 1; i < line.length; ++i) {
    const pos = rules.position_of(renotated[i - 1].fen, chess960()).pos;
    const move = rules.move_of_uci(pos, line[i].uci);
    if (!move) break;
    renotated.push(rules.play(pos, move, chess960()));
  }
  set_line(renotated, Math.min(index, renotated.length - 1));
}

// ---- The board -------------------------------------------------------------------------------------------------

const view = new board_view($('board'), $('eval-bar'), {
  targets: (square) => (reviewing ? [] : rules.targets_of(position(), square, chess960())),
  play(from, to, promotion) {
    const pos = position();
    const answer = rules.move_of_input(pos, from, to, promotion);
    if (!answer) return null;
    if (answer.promotion) return 'promotion';
    add_move(rules.play(pos, answer.move, chess960()));
    return 'played';
  },
});

// ---- The engine ------------------------------------------------------------------------------------------------

const engine = new engine_client('engine/velkoro.js', {
  name: (text) => ($('engine-name').textContent = text),
  ready: () => {},
  message: (text) => {
    if (/refused|illegal|invalid|failed/i.test(text)) show_error(`Engine: ${text}`);
  },
  error: (text) => {
    show_error(`${text}. Analysis is not available.`);
    $('engine-name').textContent = 'no engine';
  },
});
setTimeout(() => {
  if (!engine.ready) show_error('The engine did not answer within 30 seconds: was velkoro.wasm served with the page?');
}, 30000);

// The "position" command of line[upto]: the root and the moves since, so that the engine sees repetitions.
function position_command(upto) {
  const moves = line.slice(1, upto + 1).map((entry) => entry.uci);
  return `position fen ${line[0].fen}` + (moves.length ? ` moves ${moves.join(' ')}` : '');
}

// ---- Continuous analysis ---------------------------------------------------------------------------------------

let analysing = true;  // the stop/go control
let reviewing = false;
let shown_lines = [];  // the latest complete line of each MultiPV rank

function analyse() {
  $('go-stop').textContent = analysing ? 'Stop' : 'Go';
  if (reviewing) return;
  if (!analysing) return engine.stop();
  const pos = position();
  const end = rules.game_end(pos);
  if (end) {
    engine.stop();
    view.show_evaluation(final_score(end == 'checkmate', pos.turn == 'white'), end == 'checkmate' ? '#' : '½');
    $('depth').textContent = end;
    return;
  }
  engine.option('MultiPV', $('multipv').value);
  const white = pos.turn == 'white';
  engine.submit({
    position: position_command(index),
    go: 'go infinite',
    info(info) {
      if (info.pv === undefined || info.bound) return;
      if (stats.first_info_ms === null) stats.first_info_ms = performance.now();
      shown_lines[info.multipv - 1] = info;
      if (info.multipv == 1) {
        stats.depth = info.depth;
        stats.nps = info.nps;
        $('depth').textContent = `depth ${info.depth}`;
        $('nps').textContent = `${Math.round(info.nps / 1000)} knps`;
        $('nodes').textContent = `${info.nodes} nodes`;
        view.show_evaluation(for_white(info, white));
      }
      draw_lines();
    },
    done() {},
  });
}

// The lines in SAN with their scores, and an arrow for the first move of each.
function draw_lines() {
  const list = $('lines');
  list.replaceChildren();
  const white = line[index].fen.split(' ')[1] == 'w';
  for (const info of shown_lines) {
    if (!info) continue;
    const item = document.createElement('li');
    const score = document.createElement('span');
    score.className = 'score';
    score.textContent = score_text(for_white(info, white));
    item.append(score, ' ', rules.san_line(line[index].fen, info.pv, chess960()));
    list.append(item);
  }
  view.show_lines(shown_lines.map((info) => info?.pv[0]));
}

// ---- Controls --------------------------------------------------------------------------------------------------

function restart() {
  shown_lines = [];
  draw_lines();
  analyse();
}

$('go-stop').addEventListener('click', () => {
  if (reviewing) return cancel_review();
  analysing = !analysing;
  analyse();
});
$('multipv').addEventListener('change', restart);
$('hash').addEventListener('change', () => {
  engine.option('Hash', $('hash').value);
  restart();
});
$('use-network').addEventListener('change', () => {
  engine.option('Use Network', String($('use-network').checked));
  restart();
});
$('chess960').addEventListener('change', () => {
  engine.option('UCI_Chess960', String(chess960()));
  renotate();
});
$('flip').addEventListener('click', () => view.flip());
window.addEventListener('resize', () => draw_graph($('graph'), line, results, judgements, index, go_to));
$('first').addEventListener('click', () => go_to(0));
$('previous').addEventListener('click', () => go_to(index - 1));
$('next').addEventListener('click', () => go_to(index + 1));
$('last').addEventListener('click', () => go_to(line.length - 1));

// The arrow keys step through the game, Home and End go to its ends; typing in a field is left alone.
document.addEventListener('keydown', (event) => {
  if (event.altKey || event.ctrlKey || event.metaKey || event.target.closest?.('input, textarea, select')) return;
  const target = { ArrowLeft: index - 1, ArrowRight: index + 1, Home: 0, End: line.length - 1 }[event.key];
  if (target === undefined) return;
  event.preventDefault();
  go_to(target);
});

$('start-position').addEventListener('click', () => {
  clear_error();
  set_line([{ fen: rules.start_fen }], 0);
});

$('set-fen').addEventListener('click', () => {
  const { pos, error } = rules.position_of($('fen').value, chess960());
  if (error) return show_error(`Bad FEN: ${error}`);
  clear_error();
  set_line([{ fen: rules.fen_of(pos) }], 0);
});
$('fen').addEventListener('keydown', (event) => {
  if (event.key == 'Enter') $('set-fen').click();
});

let loaded_pgn = null;  // the text of the game on the board, so that a review does not load it again

// A game from the PGN box, shown at its last position; a Chess960 game switches Chess960 on.
function load_pgn() {
  const game = rules.game_of_pgn($('pgn').value, chess960());
  if (game.error) {
    show_error(`Bad PGN: ${game.error}`);
    return false;
  }
  if (game.chess960 && !chess960()) {
    $('chess960').checked = true;
    engine.option('UCI_Chess960', 'true');
  }
  clear_error();
  loaded_pgn = $('pgn').value;
  set_line([{ fen: game.root }, ...game.moves], game.moves.length);
  return true;
}
$('load-pgn').addEventListener('click', load_pgn);
$('review').addEventListener('click', () => {
  const text = $('pgn').value;
  if (text.trim() && text != loaded_pgn && !load_pgn()) return;
  review();
});

// ---- Game review: each position searched for a moment, each move judged by the winning chances it lost --------

let review_cancelled = false;

function search_once(upto, milliseconds) {
  return new Promise((resolve) => {
    let last = null;
    engine.submit({
      position: position_command(upto),
      go: `go movetime ${milliseconds}`,
      info(info) {
        if (info.pv !== undefined && !info.bound && info.multipv == 1) last = info;
      },
      done(best, stopped) {
        resolve(stopped ? null : { last, best });
      },
    });
  });
}

function cancel_review() {
  review_cancelled = true;
  engine.stop();
}

function set_reviewing(on) {
  reviewing = on;
  $('review').disabled = on;
  // The review searches the game as it was, with the options it had.
  $('position').disabled = on;
  $('options').disabled = on;
  $('go-stop').textContent = on ? 'Stop review' : analysing ? 'Stop' : 'Go';
}

async function review() {
  if (reviewing || !engine.ready) return;
  set_reviewing(true);
  review_cancelled = false;
  shown_lines = [];
  draw_lines();
  engine.option('MultiPV', '1');
  const seconds = Number($('review-time').value);
  results = [];
  judgements = [];
  reviewed = [];
  draw_summary($('review-summary'), null);
  for (let i = 0; i < line.length && !review_cancelled; ++i) {
    $('review-status').textContent = `reviewing position ${i + 1} of ${line.length}`;
    const pos = position(i);
    const end = rules.game_end(pos);
    if (end) {
      results[i] = { score: final_score(end == 'checkmate', pos.turn == 'white'), best: null };
    } else {
      const result = await search_once(i, Math.round(seconds * 1000));
      if (!result) break;
      results[i] = { score: result.last ? for_white(result.last, pos.turn == 'white') : { cp: 0 }, best: result.best };
    }
    if (i > 0) judge(i);
    draw_game();
  }
  const complete = results.length == line.length;
  $('review-status').textContent = complete
    ? `${line.length - 1} moves reviewed at ${seconds} s a position.`
    : `Review stopped after ${Math.max(0, results.length - 1)} of ${line.length - 1} moves.`;
  draw_summary($('review-summary'), summarise(reviewed.filter(Boolean)));
  set_reviewing(false);
  shown_lines = [];
  draw_lines();
  analyse();
}

// The move into line[i], judged from the positions before and after it; the engine's own choice loses nothing.
function judge(i) {
  const before = results[i - 1];
  const white = line[i - 1].fen.split(' ')[1] == 'w';
  const lost = before.best == line[i].uci ? 0 : lost_chances(before.score, results[i].score, white);
  const kind = judge_loss(lost);
  reviewed[i] = { white, lost, kind };
  judgements[i] = null;
  if (!kind || !before.best) return;
  const pos = position(i - 1);
  const better = rules.move_of_uci(pos, before.best);
  judgements[i] = { kind, lost, better: better ? rules.play(pos, better, chess960()).san : before.best };
}

show_position();
